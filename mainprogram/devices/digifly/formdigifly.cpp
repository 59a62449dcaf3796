/*
 * The Digifly window reads the device ID, the last track or all tracks through DigiflyDriver over
 * a fixed list of eight ports, decodes the received image and writes a chosen track as an IGC
 * file. Every command goes through command(), which runs one driver member function under
 * RunOperation and then reports the failure or hands the answer to evaluate. An identification
 * reveals the track buttons; a track read-out fills Flights and FlightsVerdict, which
 * ButtonIGCClick later turns into fixes. AllFlights, Flights, FlightsVerdict and GpsProductText
 * carry state from a read-out to the save, so a save needs an earlier read-out that brought at
 * least one flight.
 */
#include "mainprogram/devices/digifly/formdigifly.h"

#include "mainprogram/devices/igcfromfixes.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/instruments/comdeviceport.h"
#include "mainprogram/instruments/devicekeys.h"
#include "mainprogram/windowbase/handlerguard.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Shown in the memo by each FormShow, joined by newlines; the empty strings become blank lines.
const QStringList Instructions = {
    QStringLiteral("Anleitung"),
    QString(),
    QStringLiteral("Zunächst den richtigen COM-Port wählen"),
    QString(),
    QStringLiteral("Geräteeinstellung"),
    QStringLiteral("1. Verbinde PC und Digifly über PC-VL100-Kabel oder FLASHPRO-100-Kabel"),
    QStringLiteral("2. Gerät einschalten, Taste M mindestens 2 sec drücken um Menümodus zu aktivieren"),
    QStringLiteral("3. Mit Pfeiltasten zum Link-Menü gehen"),
    QStringLiteral("4. <enter> Taste drücken, im Display erscheint DIGI, das Gerät ist jetzt bereit"),
    QString(),
    QStringLiteral("Nach dem Auslesen eines Tracks erscheint der Button <igc-Datei speichern>"),
    QString(),
    QStringLiteral("Wenn alles gespeichert ist, <Beenden> anklicken"),
};

// The memo's textChanged handler keeps only this many trailing characters.
constexpr int MemoMaxChars = 5000;
// Number of "ComN" items after the placeholder item, so an item's index equals its port number.
constexpr int FixedPorts = 8;

// Built on the logger family. Commands are hidden rather than disabled while busy, a double-click
// leaves the memo alone, and a raw log whose dialog was cancelled still goes to Digiflylog.txt in
// the temporary folder.
DeviceWindowStyle DigiflyStyle()
{
    DeviceWindowStyle s = LoggerStyle(QStringLiteral("Digifly"), QStringLiteral("Digifly Cartesio "),
                                      QStringLiteral(" Digifly"));
    // Taken from the driver, so the 80 % warning measures against the driver's own buffer.
    s.ReceiveBufferSize = DigiflyDriver::ReceiveBufferBytes;
    s.HideCommandsWhileBusy = true;
    s.MemoDoubleClickClears = false;
    // Line errors and the full buffer go to the memo, panel 2 and the raw log.
    s.ErrorsToPanel = true;
    s.ErrorsToRawLog = true;
    s.ReportAlmostFull = true;
    s.RawLogName = QStringLiteral("Digifly");
    s.RawLogDialogTitle = QStringLiteral("Filename für Log-File Digifly");
    s.RawLogDialogFileName = QStringLiteral("Digiflylog.txt");
    s.RawLogFilter = QStringLiteral("Textdatei (*.txt)|*.txt");
    s.RawLogFallbackName = QStringLiteral("Digiflylog.txt");
    return s;
}

} // namespace

TFormDigifly::TFormDigifly()
    : TLoggerWindow(DigiflyStyle())
{
    setObjectName(QStringLiteral("TFormDigifly"));
    ButtonSN = addCommandButton(QStringLiteral("ButtonSN"), QStringLiteral("Geräte-ID auslesen"), [this] { ButtonSNClick(); });
    bnLastTrack = addButton(QStringLiteral("bnLastTrack"), QStringLiteral("Letzten Track auslesen"),
                            [this] { bnLastTrackClick(); });
    bnAllTracks = addButton(QStringLiteral("bnAllTracks"), QStringLiteral("Alle Tracks auslesen"),
                            [this] { bnAllTracksClick(); });
    ButtonAuswertung = addButton(QStringLiteral("ButtonAuswertung"), QStringLiteral("igc-Datei speichern"),
                                 [this] { ButtonIGCClick(); });
    LabelTrkNr = new QLabel(QStringLiteral("Wähle Track Nr"), this);
    LabelTrkNr->setObjectName(QStringLiteral("LabelTrkNr"));
    SpinEditTrkNr = new QSpinBox(this);
    SpinEditTrkNr->setObjectName(QStringLiteral("SpinEditTrkNr"));
    // Stays 1..1 until a read-out sets the upper end to the number of flights.
    SpinEditTrkNr->setRange(1, 1);
    Content->addWidget(LabelTrkNr);
    Content->addWidget(SpinEditTrkNr);
    // The port list is fixed: nothing to refresh.
    BitBtnRefresh->hide();
    Label1->setWordWrap(true);
    QFont fixed(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    Memo1->setFont(fixed);
    connectGuarded(Memo1, &QPlainTextEdit::textChanged, this, [this] {
        // The memo keeps its last 5000 characters.
        const QString text = Memo1->toPlainText();
        if (text.size() > MemoMaxChars) {
            // Without the blocker, setPlainText would raise textChanged again inside this handler.
            // Example: 5200 characters keep the last 5000, and the first 200 go.
            const QSignalBlocker block(Memo1);
            Memo1->setPlainText(text.right(MemoMaxChars));
        }
    });

    // The driver works on Port, the same object as VaComm1, so it reads the port that checkCOM
    // opened; each command it sends is echoed into the raw log with a "Tx: " prefix.
    m_driver = std::make_unique<DigiflyDriver>(*Port);
    m_driver->setSent([this](const QByteArray &command) { RawLog(QStringLiteral("Tx: ") + QString::fromLatin1(command)); });
    wireOperation(&m_driver->conversation());
    // Panel 1 shows the index of the last byte that came.
    m_driver->conversation().setProgress([this](qint64 received) {
        // Example: with RxByteCount 100 and received 350, panel 0 shows 250 new bytes, panel 1
        // shows 349, and RxByteCount becomes 350 for the next report.
        SetPanelText(0, BytesInBufferCaption + QStringLiteral(": ") + QString::number(received - RxByteCount));
        SetPanelText(1, BytesReceivedCaption + QStringLiteral(": ") + QString::number(received - 1));
        RxByteCount = received;
    });
}

TFormDigifly::~TFormDigifly() = default;

void TFormDigifly::FormShow()
{
    TLoggerWindow::FormShow();
    // The instructions replace the memo, and every track and save control stays hidden until a
    // command reveals it.
    Memo1->setPlainText(Instructions.join(QLatin1Char('\n')));
    bnLastTrack->hide();
    bnAllTracks->hide();
    ButtonAuswertung->hide();
    SpinEditTrkNr->hide();
    LabelTrkNr->hide();
    Label1->clear();
    Label1->hide();
    SpinEditTrkNr->setMinimum(1);
}

// ---- Port choice: "ComPort auswählen", "Com1" .. "Com8"

void TFormDigifly::BitBtnRefreshClick()
{
    int stored = storedPort();
    // A stored port outside 1..8 falls back to 1, so the initial choice is never the placeholder
    // item 0. Example: a stored 12 selects "Com1".
    if (stored < 1 || stored > FixedPorts)
        stored = 1;
    ComboBoxCom->clear();
    ComboBoxCom->addItem(T(QStringLiteral("ComPort auswählen")));
    for (int i = 1; i <= FixedPorts; ++i)
        ComboBoxCom->addItem(QStringLiteral("Com%1").arg(i));
    ComboBoxCom->setCurrentIndex(stored);
    // Runs the port test for the item just chosen.
    ComboBoxComChange();
}

void TFormDigifly::ComboBoxComChange()
{
    // Closes first so that the test reopens the port afresh; the port is closed again at the end,
    // leaving it open only through checkCOM.
    VaComm1->close();
    LabelComErr->hide();
    // An empty chooser (index -1) becomes 0, the placeholder, and that 0 is stored in the settings
    // like any other number.
    const int number = qMax(ComboBoxCom->currentIndex(), 0);
    VaComm1->setPortNumber(number);
    settingsObjects().SettingsIni.WriteInteger(style().SettingsSection, QLatin1String(SettingsKeys::Device::COM_Port),
                                               number);
    // Item 0 stands for no port: port 0 never opens.
    if (number < 1 || !VaComm1->open())
        LabelComErr->show();
    VaComm1->close();
}

// ---- Commands

void TFormDigifly::showCommands(bool identified)
{
    ButtonSN->show();
    // ButtonSN is always offered; the track buttons only with true, which evaluate passes after
    // any answer.
    bnLastTrack->setVisible(identified);
    bnAllTracks->setVisible(identified);
}

// `request` is a pointer to a DigiflyDriver member taking the context and a callback. The driver
// calls the callback when data start to arrive, which hides the save button and puts "Empfange
// Daten..." into panel 2. Resetting the conversation's received count makes its progress reports
// start from zero.
void TFormDigifly::command(Request request)
{
    if (!checkCOM())
        return;
    bnLastTrack->hide();
    bnAllTracks->hide();
    ButtonAuswertung->hide();
    SetPanelText(1, QString());
    m_driver->conversation().resetReceived();
    const DeviceResult<DigiflyAnswer> answer = RunOperation([this, request](OperationContext &ctx) {
        return (*m_driver.*request)(ctx, [this] {
            ButtonAuswertung->hide();
            SetPanelText(2, T(QStringLiteral("Empfange Daten")) + QStringLiteral("..."));
        });
    });
    if (!answer) {
        // A cancel returns with the track and save buttons still hidden; a port failure shows only
        // ButtonSN again; every other error counts as no answer.
        switch (answer.error().Kind) {
        case DeviceErrorKind::Cancelled:
            return;
        case DeviceErrorKind::Port:
            ReportPortFailure(answer.error().Text);
            ButtonSN->show();
            return;
        default:
            noAnswer();
            return;
        }
    }
    evaluate(*answer);
}

void TFormDigifly::ButtonSNClick()
{
    command(&DigiflyDriver::identify);
}

void TFormDigifly::bnLastTrackClick()
{
    // Set before the command because the decode in evaluateImage reads it.
    AllFlights = false;
    command(&DigiflyDriver::readLastFlight);
}

void TFormDigifly::bnAllTracksClick()
{
    AllFlights = true;
    command(&DigiflyDriver::readAllFlights);
}

void TFormDigifly::noAnswer()
{
    SetPanelText(0, BytesInBufferCaption + QStringLiteral(" 0"));
    Memo1->clear();
    AddMemoLine(QStringLiteral("Digifly ") + T(QStringLiteral("antwortet nicht")) + QLatin1Char('!'));
    SetPanelText(2, T(QStringLiteral("keine Daten")));
    // Leaves only ButtonSN to try again.
    showCommands(false);
}

void TFormDigifly::evaluate(const DigiflyAnswer &answer)
{
    Memo1->clear();
    SetPanelText(0, BytesInBufferCaption + QStringLiteral(": 0"));
    SetPanelText(2, T(QStringLiteral("Empfange Daten")) + QStringLiteral("..."));
    // The whole answer goes into the raw log before anything is shown from it.
    RawLogBytes(answer.Bytes);
    if (answer.Identification) {
        AddMemoLine(QString::fromLatin1(answer.Bytes));
        // Kept for the A record of a later IGC file.
        GpsProductText = answer.DeviceText;
        SetPanelText(2, QString());
    } else {
        FlightsVerdict = answer.Complete ? TransferVerdict::Whole : TransferVerdict::Incomplete;
        evaluateImage(answer.Image);
    }
    showCommands(true);
}

void TFormDigifly::evaluateImage(const DigiflyImage &image)
{
    if (image.Dropped > 0) {
        const QString text = QString::number(image.Dropped) + QLatin1Char(' ')
                             + T(QStringLiteral("Bytes über die Puffergröße hinaus verworfen"));
        AddMemoLine(text);
        RawLog(text);
    }
    // Panel 2 choice: whole and matching gives "Checksumme OK"; any mismatching checksum gives
    // "Checksumme fehlerhaft"; cut but matching gives the broke-off text.
    const bool whole = FlightsVerdict == TransferVerdict::Whole;
    // A cut image may still end in a byte that matches its checksum: it is
    // no finished transfer all the same.
    if (!whole && image.ChecksumOk)
        SetPanelText(2, T(QString::fromUtf8(TransferBrokeOffText)));
    else
        SetPanelText(2, T(image.ChecksumOk ? QStringLiteral("Checksumme OK") : QStringLiteral("Checksumme fehlerhaft")));
    // The decoder gets the current UTC time and writes its own lines into the raw log.
    const DigiflyDecodeResult r =
        DecodeDigiflyImage(image.Bytes, AllFlights, rtl::NowUtc(), [this](const QString &line) { RawLog(line); });
    for (const QString &line : r.Memo) {
        // "Flug Nr." lines stay untranslated and, after a transfer that did not come whole, carry
        // the incomplete mark; all other lines are translated.
        if (!line.startsWith(QLatin1String("Flug Nr.")))
            AddMemoLine(T(line));
        else
            AddMemoLine(whole ? line : line + QStringLiteral("  ") + IncompleteMark());
    }
    if (r.Dropped > 0) {
        const QString text = DroppedFixesNote(r.Dropped);
        AddMemoLine(text);
        RawLog(text);
    }
    if (!r.Error.isEmpty()) {
        const QString text = T(QStringLiteral("Fehler beim Auswerten der Daten")) + QLatin1Char('\n') + r.Error
                             + QLatin1Char('\n') + T(QStringLiteral("Position")) + QStringLiteral(": ")
                             + QString::number(r.ErrorIndex) + QStringLiteral("  ") + QString::number(r.ErrorBit);
        AddMemoLine(text);
        RawLog(text);
    }
    // Replaced even when empty; with no flights, the save button stays hidden from command() and
    // the spin range is left as it was.
    Flights = r.Flights;
    const int count = int(r.Flights.size());
    if (count == 0)
        return;
    ButtonAuswertung->show();
    SpinEditTrkNr->setRange(1, count);
    // For a chain the spin box preselects the last flight and is shown for choosing; otherwise it
    // stays hidden at 1, so the save writes the first flight.
    if (r.Chain) {
        SpinEditTrkNr->setValue(count);
        SpinEditTrkNr->show();
        LabelTrkNr->show();
    } else {
        SpinEditTrkNr->setValue(1);
    }
}

// ---- IGC file

void TFormDigifly::ButtonIGCClick()
{
    const int k = SpinEditTrkNr->value();
    // A number outside 1..Flights.size() does nothing, as after a read-out that brought no flights
    // under a stale spin range.
    if (k < 1 || k > int(Flights.size()))
        return;
    const TFlug &flight = Flights[size_t(k - 1)];
    IgcFileLayout layout;
    layout.ARecord = QStringLiteral("AXVT ") + GpsProductText;
    layout.DeviceHLines << QStringLiteral("HFFXA100") << QStringLiteral("HFGPSGPS:XXXXXXXXXXX");
    layout.HoDatumLine = false;
    layout.IRecord = QStringLiteral("I033639VAR4042IAS4345GSP");
    std::vector<TIgcFix> fixes;
    // Points run from index 1 to PointCount, so index 0 is never read; points without a position
    // are skipped, and the GNSS altitude is always written as 0.
    for (int p = 1; p <= flight.PointCount; ++p) {
        const TDigiflyPoint &point = flight.Points[size_t(p)];
        if (!point.HasPosition)
            continue;
        TIgcFix f;
        f.Lat = point.Lat;
        f.Lon = point.Lon;
        f.Time = point.Time;
        f.PressureAlt = point.PressureAlt;
        f.GnssAlt = 0;
        f.Extensions = DigiflyBExtensions(point);
        fixes.push_back(f);
    }
    // The label turns red before the save; a save that was not written returns and leaves the
    // label as it was.
    Label1->setStyleSheet(QStringLiteral("color: red"));
    const FlightSaveResult r = WriteIgcFromFixes(layout, fixes, FlightsVerdict);
    if (r.Status != FlightSaveStatus::Written)
        return;
    // A file without G record stays red.
    if (r.Signed)
        Label1->setStyleSheet(QString());
    Label1->setText(WrittenFileWords(r.Signed, T(QStringLiteral("IGC-Datei geschrieben mit G-Record"))) + QLatin1Char(' ')
                    + r.FileName);
    Label1->show();
}

void ShowDigifly()
{
    // The window lives only for this modal showing, so no read-out outlives it.
    ShowDeviceWindow<TFormDigifly>();
}
