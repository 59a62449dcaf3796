#include "mainprogram/varios/flytec/formgalileo.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/devicetimer.h"
#include "mainprogram/devices/igcfromfixes.h"
#include "mainprogram/flight/igcfilenames.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/windowbase/formigckonfig.h"
#include "mainprogram/windowbase/handover.h"
#include "platform/codepage.h"
#include "platform/inouterror.h"
#include "platform/paths.h"
#include "platform/prompt.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr char GalileoSection[] = "Galileo";
constexpr char Flytec6015Section[] = "Flytec6015";
constexpr char UploadKey[] = "FilenameUpload";
constexpr char ChooseFlightHint[] = "Zum Auslesen eines Flugs markiere diesen Flug";
constexpr int UploadPauseMs = 200;
constexpr int UploadDeletePauseMs = 3000;

// Both instruments: 57600 baud with XON/XOFF.
DeviceWindowStyle PbrStyle(const char *section, const QString &captionDevice, const QString &deviceText,
                           int readBuffer)
{
    DeviceWindowStyle s = DeviceWindowStyle::Instrument(QString::fromLatin1(section), captionDevice, deviceText);
    s.BaudRate = 57600;
    s.Flow = DeviceFlowControl::XonXoff;
    s.ReceiveBufferSize = readBuffer;
    return s;
}

DeviceWindowStyle GalileoStyle()
{
    return PbrStyle(GalileoSection, QStringLiteral("Bräuniger Galileo/Compeo, Flytec 5030 GPS "),
                    QStringLiteral("Bräuniger Compeo, Flytec 5030"), 32768);
}

DeviceWindowStyle Flytec6015Style()
{
    // Lines are split and echoed as they come; an unended rest waits.
    DeviceWindowStyle s = PbrStyle(Flytec6015Section, QStringLiteral("Bräuniger Flytec6015/Compeo, Flytec 5030 GPS "),
                                   QStringLiteral("Bräuniger IQ Basis GPS, Flytec 6015"), 2048);
    s.ItemWithoutNumber = DeviceWindowStyle::NoNumber::StoredPort;
    s.PollMs = 10;
    s.SplitEachPass = true;
    s.RemainderAsLastLine = false;
    s.EchoLines = true;
    s.BufferCountIsBufferLength = true;
    s.ShowRxVisible = true;
    s.ShowRxChecked = false;
    return s;
}

void ShowHint(QLabel *label, const QString &text, const QString &color)
{
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setStyleSheet(color.isEmpty() ? QString() : QStringLiteral("color: ") + color);
    label->setText(text);
    label->show();
}

QString Instructions(PbrInstrument instrument)
{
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
    ButtonSN = addCommandButton(QStringLiteral("ButtonSN"), QStringLiteral("S-Nr. auslesen"), [this] {
        if (m_instrument == PbrInstrument::Galileo) {
            Command(QStringLiteral("$PBRSNP,"));
        } else if (checkCOM()) {
            Send(QStringLiteral("ACT_BD_00"));
            Send(QStringLiteral("RPA_00"));
            Send(QStringLiteral("RPA_02"));
        }
    });
    ButtonTracklist = addCommandButton(QStringLiteral("ButtonTracklist"), QStringLiteral("Trackliste auslesen"), [this] {
        if (Command(m_instrument == PbrInstrument::Galileo ? QStringLiteral("$PBRTL,") : QStringLiteral("ACT_20_00"))) {
            FlightListRequested = true;
            CheckListBoxFlights->setFont(QFont(QStringLiteral("Courier New")));
        }
    });
    ButtonAuswertung = addButton(QStringLiteral("ButtonAuswertung"), QStringLiteral("igc-Datei speichern"),
                                 [this] { ButtonIGCClick(); });
    ButtonAuswertung->hide();
    CheckListBoxFlights = new QListWidget(this);
    CheckListBoxFlights->setObjectName(QStringLiteral("CheckListBoxFlights"));
    CheckListBoxFlights->hide();
    Content->addWidget(CheckListBoxFlights);
    connect(CheckListBoxFlights, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { CheckListBoxFlightsClick(CheckListBoxFlights->row(item)); });
}

void TPbrInstrumentWindow::FormShow()
{
    TDeviceWindow::FormShow();
    Memo1->setPlainText(T(Instructions(m_instrument)));
    ButtonAuswertung->hide();
    CheckListBoxFlights->hide();
    ButtonEnable();
}

bool TPbrInstrumentWindow::Command(const QString &text)
{
    if (!checkCOM())
        return false;
    Send(text);
    return true;
}

void TPbrInstrumentWindow::HideFlightList()
{
    CheckListBoxFlights->hide();
}

bool TPbrInstrumentWindow::TakeRxLine(QByteArray &buffer, QString &line)
{
    // The port keeps XON and XOFF itself: only the lines are left to take.
    return PbrLineCollector::TakeLine(buffer, line, rtl::DefaultCodePage());
}

void TPbrInstrumentWindow::CheckListBoxFlightsClick(int index)
{
    if (index < 0)
        return;
    const QString command = m_instrument == PbrInstrument::Galileo ? GalileoTrackCommand(index)
                                                                   : Flytec6015TrackCommand(index);
    if (Command(command))
        TrackRequested = true;
}

void TPbrInstrumentWindow::Evaluate()
{
    const bool list = FlightListRequested && !RxLines.isEmpty() && RxLines[0].contains(QLatin1String("$PBRTL"));
    if (list) {
        CheckListBoxFlights->clear();
        ShowHint(Label1, T(QString::fromUtf8(ChooseFlightHint)), QString());
    }
    FlightListWords words{T(QStringLiteral("Nr")), T(QStringLiteral("Datum")), T(QStringLiteral("Start")),
                          T(QStringLiteral("Dauer"))};
    if (TrackRequested) {
        m_track = RxLines;
        ButtonAuswertung->show();
    }
    if (list) {
        Memo1->hide();
        CheckListBoxFlights->show();
        for (const QString &line : std::as_const(RxLines))
            CheckListBoxFlights->addItem(FlightListItem(PbrInstrument::Galileo, line, words));
    }
}

void TPbrInstrumentWindow::ButtonIGCClick()
{
    if (InstrumentARecordPos(m_track) < 0) {
        rtl::ShowMessage(T(QStringLiteral("Kein A-Record gefunden")) + QStringLiteral(", ") + T(QStringLiteral("Abbruch"))
                         + QStringLiteral("!!!"));
        return;
    }
    ButtonAuswertung->hide();
    const rtl::TDateTime date = InstrumentIgcNameDate(m_track, m_instrument, rtl::Now());
    // The instrument signs its own file: the dialog asks only the competition values.
    igcKonfig().IgcApprovedRecorder = true;
    const std::optional<TIgcHeader> header = ShowIgcKonfig();
    LoadedFlight &flight = loadedFlight();
    flight.DownloadedIgcFile.clear();
    if (!header)
        return;
    QString name = IgcShortNameProposal(header->IgcPath, date, header->IgcCompId);
    if (!NextFreeIgcName(name))
        return;
    name = rtl::NormalizePath(name);
    const IgcCompetitionValues values{header->IgcCompetitionId, header->IgcClass, header->IgcSite};
    const QStringList lines = InstrumentIgcFileLines(m_track, values, rtl::Now());
    if (!rtl::WriteTextFile(name, lines))
        throw rtl::EInOutError(name + QStringLiteral(": the file cannot be written"));
    flight.DownloadedIgcFile = name;
    Memo1->hide();
    Label1->setStyleSheet(QStringLiteral("color: red"));
    Label1->setText(T(QStringLiteral("igc-Datei geschrieben: ")) + QLatin1Char(' ') + name);
    HandOverDownloadedIgc(name);
    Label1->show();
}

// ---- Galileo, Compeo, 5030

TFormGalileo::TFormGalileo()
    : TPbrInstrumentWindow(PbrInstrument::Galileo, GalileoStyle())
{
    setObjectName(QStringLiteral("TFormGalileo"));
    ButtonStart = addCommandButton(QStringLiteral("ButtonStart"), QStringLiteral("Track auslesen"), [this] {
        if (Command(QStringLiteral("$PBRIGC,")))
            TrackRequested = true;
    });
    ButtonWPTs = addCommandButton(QStringLiteral("ButtonWPTs"), QStringLiteral("WPT auslesen"),
                                  [this] { Command(QStringLiteral("$PBRWPS,")); });
    ButtonRoutes = addCommandButton(QStringLiteral("ButtonRoutes"), QStringLiteral("Routen auslesen"),
                                    [this] { Command(QStringLiteral("$PBRRTS,")); });
    ButtonCTRList = addCommandButton(QStringLiteral("ButtonCTRList"), QStringLiteral("CTR Liste auslesen"),
                                     [this] { Command(QStringLiteral("$PBRCTR,")); });
    ButtonCTRdel = addCommandButton(QStringLiteral("ButtonCTRdel"), QStringLiteral("CTR Liste löschen"),
                                    [this] { ButtonCTRdelClick(); });
    ButtonUpload = addCommandButton(QStringLiteral("ButtonUpload"), QStringLiteral("Datei hochladen"),
                                    [this] { ButtonUploadClick(); });
}

QString TFormGalileo::Checksum(const QString &text) const
{
    return QLatin1Char('*') + PbrChecksum(text);
}

void TFormGalileo::ButtonCTRdelClick()
{
    if (rtl::Confirm(T(QStringLiteral("Wollen Sie wirklich alle Airspaces im angeschlossenen Gerät löschen"))
                     + QLatin1Char('?'))
        != rtl::Yes)
        return;
    if (!checkCOM())
        return;
    Timer1->stop();
    Send(QStringLiteral("$PBRCTRD,,"));
}

void TFormGalileo::ButtonUploadClick()
{
    SettingsStore &ini = settingsObjects().SettingsIni;
    Memo1->clear();
    Memo1->show();
    CheckListBoxFlights->hide();
    rtl::FileDialogRequest request;
    request.fileName = ini.ReadString(QString::fromLatin1(GalileoSection), QString::fromLatin1(UploadKey), QString());
    const rtl::FileDialogResult chosen = rtl::prompts().openFile(request);
    if (!chosen.accepted || chosen.fileName.isEmpty())
        return;
    QStringList lines;
    if (!rtl::ReadTextFile(chosen.fileName, lines)) {
        rtl::ShowMessage(chosen.fileName + QStringLiteral(": ") + T(QStringLiteral("Datei kann nicht gelesen werden")));
        return;
    }
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    const QString question = T(QStringLiteral("Bist Du absolut sicher, daß diese Datei zum Compeo/5030 übertragen werden soll"))
                             + QStringLiteral("?\n") + T(QStringLiteral("Warnung")) + QStringLiteral("!!! ")
                             + T(QStringLiteral("Falsche Daten können zum völligen Ausfall des Geräts führen"))
                             + QLatin1Char('!');
    if (rtl::Confirm(question) != rtl::Yes)
        return;
    ini.WriteString(QString::fromLatin1(GalileoSection), QString::fromLatin1(UploadKey), chosen.fileName);
    if (!checkCOM())
        return;
    Timer1->stop();
    SetPanelText(0, QString());
    SetPanelText(1, QString());
    qint64 sent = 0;
    for (const QString &line : std::as_const(lines)) {
        deviceClock().processMessages(0);
        if (!line.startsWith(QLatin1String("$PBR")))
            continue;
        Send(line);
        sent += line.size() + 5;
        SetPanelText(0, T(QStringLiteral("Bytes gesendet")) + QStringLiteral(": ") + QString::number(sent));
        repaint();
        DeviceDelayMs(line.startsWith(QLatin1String("$PBRCTRD")) ? UploadDeletePauseMs : UploadPauseMs);
    }
    ButtonEnable();
}

// ---- 6015, IQ Basic

TFormFlytec6015::TFormFlytec6015()
    : TPbrInstrumentWindow(PbrInstrument::Flytec6015, Flytec6015Style())
{
    setObjectName(QStringLiteral("TFormFlytec6015"));
}

void TFormFlytec6015::Evaluate()
{
    Flytec6015Identity identity;
    if (ParseFlytec6015Identity(RxLines, identity)) {
        Memo1->clear();
        Memo1->appendPlainText(Flytec6015IdentityText(RxLines[0], identity, T(QStringLiteral("Seriennummer")),
                                                      T(QStringLiteral("Firmware Version"))));
        if (identity.Unsupported)
            ShowHint(Label1, T(QStringLiteral("Firmware nicht unterstützt, bitte Firmware Update durchführen")),
                     QStringLiteral("red"));
        return;
    }
    CheckListBoxFlights->clear();
    if (!RxLines.isEmpty() && RxLines.last().contains(QLatin1String("Done")))
        ShowHint(Label1, T(QString::fromUtf8(ChooseFlightHint)), QStringLiteral("black"));
    if (TrackRequested) {
        m_track = RxLines;
        ButtonAuswertung->show();
    }
    if (FlightListRequested) {
        const FlightListWords words{T(QStringLiteral("Nr")), T(QStringLiteral("Datum")), T(QStringLiteral("Start")),
                                    T(QStringLiteral("Dauer"))};
        Memo1->hide();
        CheckListBoxFlights->show();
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
