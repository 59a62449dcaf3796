/*
 * Provides read-out windows for two groups of Bräuniger and Flytec instruments, built on one base
 * window and one FlytecDriver. Each button wraps a driver call in runCommand. runCommand checks
 * the port and runs the call as the window's operation. It then either stores the answer in
 * RxLines and shows it through the virtual showAnswer, or reports the failure through showFailure,
 * and endCommand re-enables the buttons. A track answer is kept in m_track with its transfer
 * verdict until "igc-Datei speichern" builds and saves the IGC file from it. After an unanswered
 * command the port stays open, and LateAnswerArrives treats bytes that arrive later as that
 * command's answer.
 */
#include "mainprogram/varios/flytec/formgalileo.h"

#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/windowbase/handlerguard.h"
#include "platform/codepage.h"
#include "platform/prompt.h"

#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr char GalileoSection[] = "Galileo";
constexpr char Flytec6015Section[] = "Flytec6015";
// Key in the Galileo section that stores the last uploaded file name.
constexpr char UploadKey[] = "FilenameUpload";
constexpr char ChooseFlightHint[] = "Zum Auslesen eines Flugs markiere diesen Flug";

// The line (57600 baud with XON/XOFF) is the driver's.
DeviceWindowStyle PbrStyle(const char *section, const QString &captionDevice, PbrInstrument instrument,
                           int readBuffer)
{
    // Both instruments share this style. Only the receive buffer size differs: 32768 bytes for the
    // Galileo and 2048 for the 6015.
    DeviceWindowStyle s =
        DeviceWindowStyle::Instrument(QString::fromLatin1(section), captionDevice, PbrInstrumentText(instrument));
    s.ReceiveBufferSize = readBuffer;
    return s;
}

DeviceWindowStyle GalileoStyle()
{
    return PbrStyle(GalileoSection, QStringLiteral("Bräuniger Galileo/Compeo, Flytec 5030 GPS "), PbrInstrument::Galileo,
                    32768);
}

DeviceWindowStyle Flytec6015Style()
{
    // Lines are echoed as they come while "ShowRx" is checked.
    DeviceWindowStyle s = PbrStyle(Flytec6015Section, QStringLiteral("Bräuniger Flytec6015/Compeo, Flytec 5030 GPS "),
                                   PbrInstrument::Flytec6015, 2048);
    // Only the 6015 shows the ShowRx box, and it starts unchecked. onMessage echoes lines only for
    // this instrument.
    s.ItemWithoutNumber = DeviceWindowStyle::NoNumber::StoredPort;
    s.ShowRxVisible = true;
    s.ShowRxChecked = false;
    return s;
}

void ShowHint(QLabel *label, const QString &text, const QString &color)
{
    // Shows the label in bold. An empty colour clears the style sheet, so the label goes back to
    // its default colour.
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setStyleSheet(color.isEmpty() ? QString() : QStringLiteral("color: ") + color);
    label->setText(text);
    label->show();
}

QString Instructions(PbrInstrument instrument)
{
    // Any instrument other than the Galileo gets the 6015 instructions.
    if (instrument == PbrInstrument::Galileo)
        return (QStringLiteral("Gerät in den Menü-Modus schalten und den COM-Port wählen. Zum Auslesen eines Tracks "
                                "den Flug am Gerät in der Flugauswertung wählen, dann <Track auslesen> drücken."));
    return (QStringLiteral("Gerät ausschalten und mit dem USB-Kabel verbinden, den COM-Port wählen, die Trackliste "
                            "auslesen und den gewünschten Flug anklicken."));
}

} // namespace

// ---- The shared window

TPbrInstrumentWindow::TPbrInstrumentWindow(PbrInstrument instrument, const DeviceWindowStyle &style)
    : TDeviceWindow(style)
    , m_instrument(instrument)
{
    ButtonSN = addCommandButton(QStringLiteral("ButtonSN"), QStringLiteral("S-Nr. auslesen"), [this] { ButtonSNClick(); });
    ButtonTracklist = addCommandButton(QStringLiteral("ButtonTracklist"), QStringLiteral("Trackliste auslesen"),
                                       [this] { ButtonTracklistClick(); });
    // Starts hidden. offerTrack shows it once a track answer is in, and ButtonIGCClick hides it
    // again.
    ButtonAuswertung = addButton(QStringLiteral("ButtonAuswertung"), QStringLiteral("igc-Datei speichern"),
                                 [this] { ButtonIGCClick(); });
    ButtonAuswertung->hide();
    CheckListBoxFlights = new QListWidget(this);
    CheckListBoxFlights->setObjectName(QStringLiteral("CheckListBoxFlights"));
    CheckListBoxFlights->hide();
    Content->addWidget(CheckListBoxFlights);
    // The clicked row is the flight index later passed to downloadTrack, so the list rows must
    // follow the instrument's flight order.
    connectGuarded(CheckListBoxFlights, &QListWidget::itemClicked, this,
                   [this](QListWidgetItem *item) { CheckListBoxFlightsClick(CheckListBoxFlights->row(item)); });
    m_driver = std::make_unique<FlytecDriver>(*Port, FlytecLine::PbrReadOut);
    wireOperation();
    // Bytes that arrive after a command timed out are taken up here.
    connectGuarded(Port, &DevicePort::readyRead, this, &TPbrInstrumentWindow::LateAnswerArrives);
}

TPbrInstrumentWindow::~TPbrInstrumentWindow() = default;

void TPbrInstrumentWindow::wireOperation()
{
    OperationContext &ctx = Operation();
    // Lines are echoed as they come (shown while "ShowRx" is checked).
    ctx.onMessage = [this](const QString &line) {
        // Echoed only for the 6015. The Galileo's lines reach the memo through showAnswer instead.
        if (m_instrument == PbrInstrument::Flytec6015)
            Anzeigen(line);
    };
    // Only the upload of a command file counts what it sent.
    ctx.onProgress = [this](qint64 sent, qint64) {
        SetPanelText(0, T(QStringLiteral("Bytes gesendet")) + QStringLiteral(": ") + QString::number(sent));
    };
    // The conversation reports a running total. For example, totals of 100 and then 250 show 150
    // new bytes out of 250.
    m_driver->conversation().setProgress([this](qint64 received) {
        ShowReceived(received - m_shownReceived, received);
        m_shownReceived = received;
    });
}

void TPbrInstrumentWindow::FormShow()
{
    TDeviceWindow::FormShow();
    // Both counters are reset together, so the difference in the progress callback starts from
    // zero.
    m_driver->conversation().resetReceived();
    m_shownReceived = 0;
    Memo1->setPlainText(T(Instructions(m_instrument)));
    ButtonAuswertung->hide();
    CheckListBoxFlights->hide();
    ButtonEnable();
}

void TPbrInstrumentWindow::HideFlightList()
{
    CheckListBoxFlights->hide();
}

void TPbrInstrumentWindow::runCommand(Request request, const Exchange &exchange)
{
    // A failed port check returns before the request flags are set, so nothing is half-started.
    if (!checkCOM())
        return;
    // showAnswer reads these flags while the answer is shown. endCommand clears them only after
    // that.
    TrackRequested = request == Request::Track;
    FlightListRequested = request == Request::FlightList;
    if (FlightListRequested)
        CheckListBoxFlights->setFont(QFont(QStringLiteral("Courier New")));
    // A track asked for takes back the one offered before, whatever comes.
    if (TrackRequested)
        ButtonAuswertung->hide();
    const DeviceResult<PbrAnswer> answer = RunOperation(exchange);
    if (answer) {
        showAnswerLines(answer->Lines, answer->FlightList, answer->Incomplete);
        // An incomplete track also gets a red hint in Label1, in addition to the panel mark set by
        // endTransfer.
        if (answer->Incomplete && TrackRequested)
            ShowHint(Label1, TransferErrorText(), QStringLiteral("red"));
    } else {
        showFailure(answer.error());
    }
    endCommand();
}

QString TPbrInstrumentWindow::TransferErrorText() const
{
    return T(QStringLiteral("Übertragungsfehler")) + QLatin1Char('!');
}

void TPbrInstrumentWindow::showAnswerLines(const QStringList &lines, bool flightList, bool incomplete)
{
    RxLines = lines;
    // The verdict is kept for each answer, so offerTrack can copy it together with the lines.
    m_answerVerdict = incomplete ? TransferVerdict::Incomplete : TransferVerdict::Whole;
    FlightListAnswer = flightList;
    // Panels are settled before the memo is cleared and refilled by showAnswer.
    endTransfer(incomplete);
    Memo1->clear();
    showAnswer();
}

void TPbrInstrumentWindow::offerTrack()
{
    // A copy is kept, so later commands that overwrite RxLines do not change the track that is
    // offered.
    m_track = RxLines;
    m_trackVerdict = m_answerVerdict;
    ButtonAuswertung->show();
}

void TPbrInstrumentWindow::markTransferError()
{
    // Existing panel 3 text, such as the no-answer line, is kept. Only an empty panel gets the
    // transfer error.
    SetPanelText(2, PanelText(2).isEmpty() ? TransferErrorText() : PanelText(2));
}

void TPbrInstrumentWindow::endTransfer(bool incomplete)
{
    SetPanelText(0, BytesInBufferCaption + QStringLiteral(" 0"));
    // An answer that broke off or came damaged is no finished transfer.
    if (incomplete)
        markTransferError();
    else if (PanelText(2).isEmpty())
        SetPanelText(2, T(QStringLiteral("Datenübertragung abgeschlossen")));
}

// Clears the request flags, so an answer that arrives later is neither offered as a track nor
// listed as flights.
void TPbrInstrumentWindow::endCommand()
{
    ButtonEnable();
    TrackRequested = false;
    FlightListRequested = false;
}

void TPbrInstrumentWindow::releasePort()
{
    Port->close();
    ComboBoxCom->setEnabled(true);
}

QString TPbrInstrumentWindow::noAnswerLine() const
{
    // LateAnswerArrives compares panel 3 with this text to remove it, so both must build the same
    // string.
    return style().DeviceText + QLatin1Char(' ') + T(QStringLiteral("antwortet nicht")) + QLatin1Char('!');
}

void TPbrInstrumentWindow::showFailure(const DeviceError &error)
{
    // A cancel changes nothing. Silence keeps the port open for a late answer. A refusal and every
    // other error close the port through releasePort.
    switch (error.Kind) {
    case DeviceErrorKind::Cancelled:
        return;
    case DeviceErrorKind::NoAnswer: {
        // The status bar gets the no-answer line in place of the completion message.
        SetPanelText(0, BytesInBufferCaption + QStringLiteral(" 0"));
        const QString line = noAnswerLine();
        Memo1->clear();
        Memo1->show();
        // Silence is no finished transfer: the status bar says it, not
        // "Datenübertragung abgeschlossen".
        SetPanelText(2, line);
        if (m_instrument == PbrInstrument::Galileo) {
            // The Galileo's line goes through the echo, which it always shows.
            Anzeigen(line);
        } else {
            // The 6015's line shows whether or not the answers are echoed.
            Memo1->appendPlainText(line);
        }
        // The port stays open: an answer that still comes is evaluated
        // (LateAnswerArrives). Another port can be chosen meanwhile.
        ComboBoxCom->setEnabled(true);
        return;
    }
    case DeviceErrorKind::Refused:
        Memo1->clear();
        // A refusal, for example an instrument outside its menu mode, shows its translated text in
        // the emptied memo.
        Memo1->appendPlainText(T(error.Text));
        break;
    default:
        // Other errors, such as a lost line, go to the port failure report.
        ReportPortFailure(error.Text);
        break;
    }
    releasePort();
}

void TPbrInstrumentWindow::ButtonSNClick()
{
    // The Galileo's identification is an ordinary PbrAnswer. The 6015 has its own answer type, so
    // it repeats checkCOM, the failure path and endCommand here instead of using runCommand.
    if (m_instrument == PbrInstrument::Galileo) {
        runCommand(Request::Other, [this](OperationContext &ctx) { return m_driver->identify(ctx); });
        return;
    }
    if (!checkCOM())
        return;
    const DeviceResult<Flytec6015Answer> answer =
        RunOperation([this](OperationContext &ctx) { return m_driver->identify6015(ctx); });
    if (!answer) {
        showFailure(answer.error());
    } else if (answer->Identified) {
        show6015Identity(*answer);
    } else {
        // Any other answer is shown as the evaluation shows answers.
        showAnswerLines(answer->Lines, false, answer->Incomplete);
    }
    endCommand();
}

void TPbrInstrumentWindow::show6015Identity(const Flytec6015Answer &answer)
{
    // A damaged identification still shows, with panel 3 marked as a transfer error.
    if (answer.Incomplete)
        markTransferError();
    Memo1->clear();
    Memo1->appendPlainText(Flytec6015IdentityText(answer.Lines[0], answer.Identity, T(QStringLiteral("Seriennummer")),
                                                  T(QStringLiteral("Firmware Version"))));
    // Firmware the identity marks as unsupported adds a red hint asking for an update.
    if (answer.Identity.Unsupported)
        ShowHint(Label1, T(QStringLiteral("Firmware nicht unterstützt, bitte Firmware Update durchführen")),
                 QStringLiteral("red"));
}

void TPbrInstrumentWindow::LateAnswerArrives()
{
    // awaitsLateAnswer limits this to the time after an unanswered command. The other tests skip
    // signals while an operation runs or when nothing can be read.
    if (OperationRunning() || !Port->isOpen() || !m_driver->awaitsLateAnswer() || Port->bytesWaiting() == 0)
        return;
    const DeviceResult<PbrAnswer> answer =
        RunOperation([this](OperationContext &ctx) { return m_driver->lateAnswer(ctx); });
    if (!answer) {
        // Bytes that hold no answer change nothing on the screen.
        if (answer.error().Kind != DeviceErrorKind::NoAnswer)
            showFailure(answer.error());
        return;
    }
    // The silence it ended is over.
    if (PanelText(2) == noAnswerLine())
        SetPanelText(2, QString());
    // The command's request ended with its time: the answer is shown as
    // answers are (the 6015's identification as such).
    if (m_instrument == PbrInstrument::Flytec6015) {
        // On the 6015, a late identification is shown as an identity, not as plain lines.
        const Flytec6015Answer id = Flytec6015Identification(*answer);
        if (id.Identified) {
            show6015Identity(id);
            endCommand();
            return;
        }
    }
    // The request flags were cleared when the command ended, so the late answer only goes to the
    // memo, not to the flight list or the save button.
    showAnswerLines(answer->Lines, answer->FlightList, answer->Incomplete);
    endCommand();
}

void TPbrInstrumentWindow::ButtonTracklistClick()
{
    runCommand(Request::FlightList,
               [this](OperationContext &ctx) { return m_driver->trackList(ctx, m_instrument); });
}

void TPbrInstrumentWindow::CheckListBoxFlightsClick(int index)
{
    // QListWidget::row gives -1 for an item not in the list, and that is ignored.
    if (index < 0)
        return;
    // A flight the instrument's command cannot name is not swapped for another.
    if (!PbrFlightAddressable(m_instrument, index)) {
        rtl::ShowMessage(T(PbrUnreachableFlightText()));
        return;
    }
    runCommand(Request::Track,
               [this, index](OperationContext &ctx) { return m_driver->downloadTrack(ctx, m_instrument, index); });
}

void TPbrInstrumentWindow::showAnswer()
{
    // The list is built only when a list was asked for and the answer is one.
    const bool list = FlightListRequested && FlightListAnswer;
    if (list) {
        CheckListBoxFlights->clear();
        ShowHint(Label1, T(QString::fromUtf8(ChooseFlightHint)), QString());
    }
    // The lines also go to the memo, which is then hidden when a list is shown.
    for (const QString &line : std::as_const(RxLines))
        Memo1->appendPlainText(line);
    if (TrackRequested)
        offerTrack();
    if (list) {
        const FlightListWords words{T(QStringLiteral("Nr")), T(QStringLiteral("Datum")), T(QStringLiteral("Start")),
                                    T(QStringLiteral("Dauer"))};
        Memo1->hide();
        CheckListBoxFlights->show();
        for (const QString &line : std::as_const(RxLines))
            CheckListBoxFlights->addItem(FlightListItem(PbrInstrument::Galileo, line, words));
    }
}

void TPbrInstrumentWindow::ButtonIGCClick()
{
    // A track without an A record cannot become an IGC file, so nothing is saved.
    if (InstrumentARecordPos(m_track) < 0) {
        rtl::ShowMessage(T(QStringLiteral("Kein A-Record gefunden")) + QStringLiteral(", ") + T(QStringLiteral("Abbruch"))
                         + QStringLiteral("!!!"));
        return;
    }
    // The button stays hidden after any outcome. Only a new track download offers it again.
    ButtonAuswertung->hide();
    DownloadedFlight flight;
    flight.Verdict = m_trackVerdict;
    // The file date comes from the track, with the current time passed along for the helper to
    // use.
    flight.Date = InstrumentIgcNameDate(m_track, m_instrument, rtl::Now());
    // The instrument signs its own file: the dialog asks only the competition values.
    flight.ApprovedRecorder = true;
    // Build takes the competition id, class and site from the header and returns the track's IGC
    // lines with them for the given time.
    flight.Build = [this](const TIgcHeader &header, rtl::TDateTime now) {
        const IgcCompetitionValues values{header.IgcCompetitionId, header.IgcClass, header.IgcSite};
        return FlightFile{InstrumentIgcFileLines(m_track, values, now), true};
    };
    const FlightSaveResult r = SaveDownloadedFlight(flight);
    // A save that was cancelled or failed leaves the screen as it is.
    if (r.Status != FlightSaveStatus::Written)
        return;
    Memo1->hide();
    Label1->setStyleSheet(QStringLiteral("color: red"));
    Label1->setText(WrittenFileWords(r.Signed, T(QStringLiteral("igc-Datei geschrieben: "))) + QLatin1Char(' ')
                    + r.FileName);
    Label1->show();
}

// ---- Galileo, Compeo, 5030

TFormGalileo::TFormGalileo()
    : TPbrInstrumentWindow(PbrInstrument::Galileo, GalileoStyle())
{
    setObjectName(QStringLiteral("TFormGalileo"));
    ButtonStart = addCommandButton(QStringLiteral("ButtonStart"), QStringLiteral("Track auslesen"), [this] {
        runCommand(Request::Track, [this](OperationContext &ctx) {
            // -1 stands in for a list row. The Galileo instructions have the pilot choose the
            // flight on the instrument.
            return m_driver->downloadTrack(ctx, PbrInstrument::Galileo, -1);
        });
    });
    // Returns a click handler for one list kind, so the three list buttons differ only in the
    // GalileoList they pass.
    const auto list = [this](GalileoList which) {
        return [this, which] {
            runCommand(Request::Other, [this, which](OperationContext &ctx) { return m_driver->readList(ctx, which); });
        };
    };
    ButtonWPTs = addCommandButton(QStringLiteral("ButtonWPTs"), QStringLiteral("WPT auslesen"), list(GalileoList::Waypoints));
    ButtonRoutes =
        addCommandButton(QStringLiteral("ButtonRoutes"), QStringLiteral("Routen auslesen"), list(GalileoList::Routes));
    ButtonCTRList = addCommandButton(QStringLiteral("ButtonCTRList"), QStringLiteral("CTR Liste auslesen"),
                                     list(GalileoList::Airspaces));
    ButtonCTRdel = addCommandButton(QStringLiteral("ButtonCTRdel"), QStringLiteral("CTR Liste löschen"),
                                    [this] { ButtonCTRdelClick(); });
    MarkErasingButton(ButtonCTRdel);
    ButtonUpload = addCommandButton(QStringLiteral("ButtonUpload"), QStringLiteral("Datei hochladen"),
                                    [this] { ButtonUploadClick(); });
}

void TFormGalileo::ButtonCTRdelClick()
{
    // Erasing all airspaces runs only after an explicit Yes.
    if (rtl::Confirm(T(QStringLiteral("Wollen Sie wirklich alle Airspaces im angeschlossenen Gerät löschen"))
                     + QLatin1Char('?'))
        != rtl::Yes)
        return;
    runCommand(Request::Other, [this](OperationContext &ctx) { return m_driver->eraseAirspaces(ctx); });
}

void TFormGalileo::ButtonUploadClick()
{
    SettingsStore &ini = settingsObjects().SettingsIni;
    Memo1->clear();
    Memo1->show();
    CheckListBoxFlights->hide();
    rtl::FileDialogRequest request;
    // The previously uploaded file is offered again.
    request.fileName = ini.ReadString(QString::fromLatin1(GalileoSection), QString::fromLatin1(UploadKey), QString());
    const rtl::FileDialogResult chosen = rtl::prompts().openFile(request);
    if (!chosen.accepted || chosen.fileName.isEmpty())
        return;
    QStringList lines;
    if (!rtl::ReadTextFile(chosen.fileName, lines)) {
        rtl::ShowMessage(chosen.fileName + QStringLiteral(": ") + T(QStringLiteral("Datei kann nicht gelesen werden")));
        return;
    }
    // The file is shown before the question, so the pilot can read what would be sent.
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    const QString question = T(QStringLiteral("Bist Du absolut sicher, daß diese Datei zum Compeo/5030 übertragen werden soll"))
                             + QStringLiteral("?\n") + T(QStringLiteral("Warnung")) + QStringLiteral("!!! ")
                             + T(QStringLiteral("Falsche Daten können zum völligen Ausfall des Geräts führen"))
                             + QLatin1Char('!');
    if (rtl::Confirm(question) != rtl::Yes)
        return;
    // The name is remembered once it is confirmed, even if the port check that follows fails.
    ini.WriteString(QString::fromLatin1(GalileoSection), QString::fromLatin1(UploadKey), chosen.fileName);
    if (!checkCOM())
        return;
    // Clears the panels. Panel 1 then counts the bytes sent through onProgress.
    SetPanelText(0, QString());
    SetPanelText(1, QString());
    const DeviceResult<PbrSendResult> sent =
        RunOperation([&](OperationContext &ctx) { return m_driver->uploadCommandFile(ctx, lines); });
    if (!sent) {
        showFailure(sent.error());
    } else {
        // The instrument's answers, as far as they came.
        for (const QString &answer : sent->Answers)
            Memo1->appendPlainText(answer);
        // Answers that broke off still show what arrived, with panel 3 marked.
        if (sent->Incomplete)
            markTransferError();
    }
    endCommand();
}

// ---- 6015, IQ Basic

TFormFlytec6015::TFormFlytec6015()
    : TPbrInstrumentWindow(PbrInstrument::Flytec6015, Flytec6015Style())
{
    setObjectName(QStringLiteral("TFormFlytec6015"));
}

void TFormFlytec6015::showAnswer()
{
    // The list is always emptied, even for answers that are not a flight list.
    CheckListBoxFlights->clear();
    // A final line containing "Done" marks a complete flight list and brings up the
    // choose-a-flight hint.
    if (!RxLines.isEmpty() && RxLines.last().contains(QLatin1String("Done")))
        ShowHint(Label1, T(QString::fromUtf8(ChooseFlightHint)), QStringLiteral("black"));
    for (const QString &line : std::as_const(RxLines))
        Memo1->appendPlainText(line);
    if (TrackRequested)
        offerTrack();
    if (FlightListRequested) {
        const FlightListWords words{T(QStringLiteral("Nr")), T(QStringLiteral("Datum")), T(QStringLiteral("Start")),
                                    T(QStringLiteral("Dauer"))};
        Memo1->hide();
        CheckListBoxFlights->show();
        // The last line is left out of the list. For 3 lines, rows 0 and 1 are added; for an empty
        // answer, none.
        for (qsizetype i = 0; i + 1 < RxLines.size(); ++i)
            CheckListBoxFlights->addItem(FlightListItem(PbrInstrument::Flytec6015, RxLines[i], words));
    }
}

void ShowGalileo()
{
    ShowDeviceWindow<TFormGalileo>();
}

void ShowFlytec6015()
{
    ShowDeviceWindow<TFormFlytec6015>();
}
