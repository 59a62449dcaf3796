/*
 * Runs the SkyTraq logger window in one of two modes, which pick the caption, the port search and
 * whether the ID button shows. Each button command first prepares the port with NavinCheckCOM,
 * then runs the driver through RunOperation. The driver keeps what the replies set in link(), and
 * showLogStatus copies a newly arrived log status into the interval, the logging box and the
 * download button. A download closes the port, and only a log that came whole with a good checksum
 * goes to Auswerten, which builds Fixes with altitudes above the geoid. Saving writes the fixes
 * the track list lets through, each with its ground speed.
 */
#include "mainprogram/devices/skytraq/formnavin.h"

#include "mainprogram/devices/igcfromfixes.h"
#include "mainprogram/devices/trackchoice.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/instruments/comdeviceport.h"
#include "mainprogram/instruments/comportlists.h"
#include "mainprogram/instruments/portcatalog.h"
#include "mainprogram/windowbase/handlerguard.h"
#include "platform/rtl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>

namespace {

DeviceWindowStyle NavinStyle(int mode)
{
    DeviceWindowStyle s = LoggerStyle(
        QStringLiteral("NAVIN"), mode == NavinMiniHomer ? QStringLiteral("NAVIN miniHomer ") : QStringLiteral("Skytraq Venus 5/6 "),
        QStringLiteral(" NAVIN GPS"));
    // The port's receive buffer is sized to the driver's figure.
    s.ReceiveBufferSize = SkytraqDriver::ReceiveBufferBytes;
    // Any other mode keeps the style's default port search.
    if (mode == NavinMiniHomer)
        s.PortSearch = [] { return FindComPorts(QStringLiteral("Prolific")); };
    else if (mode == NavinSkytraqVenus)
        s.PortSearch = [] { return FindComPortsExcept(QStringLiteral("Silicon"), QStringLiteral("Prolific")); };
    return s;
}

// Only the low byte counts: 0x1AB gives AB and 5 gives 05.
QString Hex2(int value) { return QString::number(value & 0xFF, 16).toUpper().rightJustified(2, QLatin1Char('0')); }

} // namespace

QString NavinSpeedField(int speed)
{
    // Negative speeds become 000: -3 gives 000, 42 gives 042 and 1234 gives 999.
    return QString::number(qBound(0, speed, 999)).rightJustified(3, QLatin1Char('0'));
}

TFormNAVIN::TFormNAVIN(int mode)
    : TLoggerWindow(NavinStyle(mode))
    , Mode(mode)
    , m_driver(std::make_unique<SkytraqDriver>(*Port))
{
    setObjectName(QStringLiteral("TFormNAVIN"));
    setMinimumSize(650, 320);
    // Purging drops the bytes waiting in the port, so that data is lost instead of overflowing the
    // buffer.
    connectGuarded(VaComm1, &DevicePort::receiveBufferAlmostFull, this, [this] {
        Port->purge();
        SetPanelText(2, QStringLiteral("Rx Buffer overfow, data lost!"));
    });
    // BitBtnAuto is created further down, and the handler reads it only when clicked. The auto
    // search is offered only when the list's first item names a port number.
    connectGuarded(BitBtnRefresh, &QPushButton::clicked, this, [this] {
        int n = 0;
        BitBtnAuto->setEnabled(ComPortNumberFromName(ComboBoxCom->itemText(0), n));
    });

    addTransferButtons([this] { bnDownloadClick(); }, [this] { bnConfigClick(); }, [this] { bnEraseClick(); });
    bnGetFirmwareVersion = addButton(QStringLiteral("bnGetFirmwareVersion"), QStringLiteral("FW?"),
                                     [this] { bnGetFirmwareVersionClick(); });
    bnSet115200 = addButton(QStringLiteral("bnSet115200"), QStringLiteral("115200"), [this] { bnSet115200Click(); });
    bnGetLogStatus = addButton(QStringLiteral("bnGetLogStatus"), QStringLiteral("L-status?"), [this] { bnGetLogStatusClick(); });
    bnGetID = addButton(QStringLiteral("bnGetID"), QStringLiteral("ID?"), [this] { bnGetIDClick(); });
    bn0x76 = addButton(QStringLiteral("bn0x76"), QStringLiteral("0x76"), [this] { bn0x76Click(); });

    // One item for each of the driver's rates.
    addBaudChoice({QStringLiteral("4800 bpi"), QStringLiteral("9600 bpi"), QStringLiteral("19200 bpi"),
                   QStringLiteral("38400 bpi"), QStringLiteral("56700 bpi"), QStringLiteral("115200 bpi")},
                  {SkytraqDriver::Rates.begin(), SkytraqDriver::Rates.end()}, SkytraqDriver::DefaultRateIndex,
                  {[this] { return m_driver->baudRate(); }, [this](int baud) { m_driver->useBaudRate(baud); }});
    BitBtnAuto = new QPushButton(QStringLiteral("Auto"), this);
    BitBtnAuto->setObjectName(QStringLiteral("BitBtnAuto"));
    connectGuarded(BitBtnAuto, &QPushButton::clicked, this, &TFormNAVIN::bnAutoClick);
    // Index 1 puts the Auto button right after the row's first widget.
    SettingsRow()->insertWidget(1, BitBtnAuto);
    addIntervalChoice();
    cbLog = new QCheckBox(QStringLiteral("Logging enable"), this);
    cbLog->setObjectName(QStringLiteral("cbLog"));
    cbLog->setChecked(true);
    SettingsRow()->insertWidget(SettingsRow()->count() - 1, cbLog);
    addTrackChoice(TrackChoiceForm::WithSpan, [this] { bnFertigClick(); });

    Panel3 = new QLabel(StatusBar1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    StatusBar1->addWidget(Panel3, 1);

    wireOperation(nullptr, true);
    // The captions used here are filled in by FormShow and are empty before it.
    m_driver->setBytesShown([this](qint64 waiting, qint64 received) {
        SetPanelText(0, BytesInBufferText + QStringLiteral(": ") + QString::number(waiting));
        SetPanelText(1, BytesReceivedText + QStringLiteral(": ") + QString::number(received));
    });
}

TFormNAVIN::~TFormNAVIN() = default;

void TFormNAVIN::FormShow()
{
    // The driver session starts before the base class shows the window.
    m_driver->startSession();
    TLoggerWindow::FormShow();
    int n = 0;
    BitBtnAuto->setEnabled(ComPortNumberFromName(ComboBoxCom->itemText(0), n));
    BytesInBufferText = BytesInBufferCaption;
    BytesReceivedText = BytesReceivedCaption;
    WaitText = WaitingText;
    // The panel tells which altitude the fixes will carry: MSL when the geoid loads, otherwise
    // ellipsoid heights.
    Panel3->setText(LoadGeoid() ? T(QStringLiteral("Höhen MSL")) : T(QStringLiteral("Ellipsoid-Höhen")));
    bn0x76->hide();
    bnGetID->setVisible(Mode == NavinMiniHomer);
}

// ---- Port

bool TFormNAVIN::NavinCheckCOM()
{
    // The port combo is disabled while the port is open. It is re-enabled here only when opening
    // fails, and elsewhere when a download closes the port or the auto search ends with the port
    // closed.
    if (!Port->isOpen()) {
        ComboBoxCom->setEnabled(false);
        if (!Port->open()) {
            ComboBoxCom->setEnabled(true);
            LabelComErr->show();
            SetPanelText(2, Port->errorText());
            return false;
        }
    }
    Memo1->show();
    SetPanelText(2, QString());
    SetPanelText(0, WaitText);
    return true;
}

// ---- Commands

DeviceStatus TFormNAVIN::runCommand(const QByteArray &payload, bool query)
{
    const DeviceStatus sent =
        RunOperation([&](OperationContext &ctx) { return m_driver->command(ctx, payload, query); });
    // Called after every command, failed or not, and it changes nothing unless a new log status
    // reply has come.
    showLogStatus();
    // Only port errors are reported here. Any other error is left in the returned status, which
    // the callers in this window ignore.
    if (!sent && sent.error().Kind == DeviceErrorKind::Port)
        ReportPortFailure(sent.error().Text);
    return sent;
}

void TFormNAVIN::singleCommand(const QByteArray &payload, bool query)
{
    if (!NavinCheckCOM())
        return;
    Memo1->clear();
    runCommand(payload, query);
}

void TFormNAVIN::showLogStatus()
{
    const SkytraqLink &replies = link();
    // Compares the driver's count of log status replies with the last count applied, so each
    // status is applied once and commands without one leave the controls alone.
    if (replies.LogStatusReplies == m_statusReplies)
        return;
    m_statusReplies = replies.LogStatusReplies;
    // The interval is clamped to 1 to 20 seconds: 0 gives 1 and 60 gives 20.
    SpinEditSec->setValue(int(qBound<uint32_t>(1, replies.LogStatus.MinLogTimeSec, 20)));
    cbLog->setChecked(replies.LogStatus.Logging);
    bnDownload->setEnabled(true);
}

void TFormNAVIN::bnGetFirmwareVersionClick() { singleCommand(SkytraqVersionQuery(), true); }
void TFormNAVIN::bnGetLogStatusClick() { singleCommand(SkytraqLogStatusQuery(), true); }
void TFormNAVIN::bnGetIDClick() { singleCommand(SkytraqIdQuery(), true); }
void TFormNAVIN::bn0x76Click() { singleCommand(SkytraqQuery76(), true); }

void TFormNAVIN::bnSet115200Click()
{
    if (!NavinCheckCOM())
        return;
    Memo1->clear();
    runCommand(SkytraqSet115200(), false);
    // The open port keeps its rate; the next opening applies the choice.
    ComboBoxBaud->setCurrentIndex(SkytraqDriver::FastRateIndex);
}

void TFormNAVIN::bnConfigClick()
{
    if (!NavinCheckCOM())
        return;
    Tracks->Label2->hide();
    Memo1->clear();
    runCommand(SkytraqLogConfig(uint32_t(SpinEditSec->value()), cbLog->isChecked()), false);
}

void TFormNAVIN::bnEraseClick()
{
    setTransferButtons(false);
    if (!ConfirmTrackErase(*this) || !NavinCheckCOM()) {
        // Nothing was sent: the buttons come back at once.
        setTransferButtons(true);
        return;
    }
    const DeviceStatus erased = RunOperation([this](OperationContext &ctx) { return m_driver->erase(ctx); });
    // EraseCompleted follows only a successful erase.
    if (erased)
        EraseCompleted();
    if (!erased && erased.error().Kind == DeviceErrorKind::Port) {
        ReportPortFailure(erased.error().Text);
        setTransferButtons(true);
    }
    // Otherwise the buttons stay disabled until a log status or a decoding.
}

// ---- Auto search

void TFormNAVIN::bnAutoClick()
{
    // The driver tries the ports of the list, freshly built, at every rate.
    VaComm1->close();
    // Closing first frees the port, and the list is then rebuilt before the ports are collected.
    BitBtnRefreshClick();
    QList<int> ports;
    QList<int> items;
    // ports and items run in step: the port number at one index belongs to the combo row at the
    // same index.
    for (int i = 0; i < ComboBoxCom->count(); ++i) {
        int number = 0;
        if (ComPortNumberFromName(ComboBoxCom->itemText(i), number)) {
            ports << number;
            items << i;
        }
    }
    SkytraqSearchSteps steps;
    steps.trying = [&](int port, int rateIndex) {
        // A port not in the list gives indexOf -1, value(-1, -1) gives -1, and the combo shows no
        // choice.
        ComboBoxCom->setCurrentIndex(items.value(ports.indexOf(port), -1));
        ComboBoxBaud->setCurrentIndex(rateIndex);
        Memo1->clear();
    };
    steps.missed = [this] { AddMemoLine(T(QStringLiteral("bitte warten"))); };
    const DeviceResult<SkytraqFound> found = RunOperation([&](OperationContext &ctx) {
        return m_driver->search(ctx, ports, [this](int port) { return VaComm1->setPortNumber(port); }, steps);
    });
    // A cancelled search stores nothing. Any other outcome, a failure included, stores the port
    // and rate the search ended on.
    if (!found && found.error().Kind == DeviceErrorKind::Cancelled)
        return;
    // Port and rate stay chosen as the search left them.
    int number = 0;
    if (ComPortNumberFromName(ComboBoxCom->currentText(), number))
        writePort(number);
    Baud->Store();
    ComboBoxCom->setEnabled(!VaComm1->isOpen());
    if (!found)
        AddMemoLine(found.error().Text);
}

// ---- Download

void TFormNAVIN::bnDownloadClick()
{
    if (!NavinCheckCOM())
        return;
    Fixes.clear();
    Tracks->HideAll();
    setTransferButtons(false);
    const DeviceResult<SkytraqDownload> got = RunOperation([this](OperationContext &ctx) {
        // Every command of the download starts on an empty memo, as the
        // single commands do.
        return m_driver->download(ctx, Mode == NavinMiniHomer, [this] { Memo1->clear(); });
    });
    // Applied before the result is checked, so a status that came before a failure still shows.
    showLogStatus();
    // A sector that came short or a wrong checksum leaves the log read only in part.
    LastReadOut = got && !got->Read.ReadError && got->Read.ChecksumOk ? TransferVerdict::Whole
                                                                      : TransferVerdict::Incomplete;
    if (!got) {
        // A cancel returns at once, leaving the progress bar and the transfer buttons as they are.
        switch (got.error().Kind) {
        case DeviceErrorKind::Cancelled:
            return;
        case DeviceErrorKind::Port:
            ReportPortFailure(got.error().Text);
            break;
        default:
            SetPanelText(2, T(got.error().Text));
            break;
        }
        ProgressBar1->hide();
        setTransferButtons(true);
        return;
    }
    SectorCount = got->SectorCount;
    const SkytraqLogRead &read = got->Read;
    if (read.ReadError)
        SetPanelText(2, QStringLiteral("Read error, data lost"));
    // Every download that returned data, whole or not, closes the port and makes the port list
    // usable again.
    VaComm1->close();
    ComboBoxCom->setEnabled(true);

    // A sector that came short has shifted every byte after it: the read
    // error is what went wrong, whatever the checksum says.
    if (read.ReadError) {
        AddMemoLine(QStringLiteral("Read error!"));
        setTransferButtons(true);
        return;
    }
    if (!read.ChecksumOk) {
        AddMemoLine(QStringLiteral("ChecksumError $") + Hex2(read.Computed));
        setTransferButtons(true);
        return;
    }
    ProgressBar1->hide();
    Auswerten(read.RawLog);
}

void TFormNAVIN::Auswerten(const QByteArray &raw)
{
    QApplication::beep();
    AddMemoLine(T(QStringLiteral("Auswerten")));
    SetPanelText(0, QString());
    SetPanelText(2, QString());
    // The range is capped at INT_MAX for raw logs larger than an int.
    ProgressBar1->setRange(0, int(qMin<qsizetype>(raw.size(), INT_MAX)));
    ProgressBar1->show();

    const SkytraqDecodeResult decoded = SkytraqDecodeLog(raw, rtl::NowUtc());
    Fixes.clear();
    Fixes.reserve(decoded.Fixes.size());
    for (const NavinFix &f : decoded.Fixes) {
        TNavinFix fix;
        fix.Lat = f.Lat;
        fix.Lon = f.Lon;
        fix.Time = f.Time;
        // The ellipsoid height is rounded before the geoid height is taken away: 512.6 rounds to
        // 513, and a geoid height of 47 leaves 466.
        fix.Alt = int32_t(rtl::Round(f.EllipsoidHeight) - GeoidHeight(f.Lat, f.Lon));
        fix.Track = f.Track;
        fix.FixInTrack = f.FixInTrack;
        fix.Speed = f.Speed;
        Fixes.push_back(fix);
    }
    // Set only here, after the fixes are in place.
    LogDecoded = true;
    Tracks->SetEntries(TrackEntries(Fixes));
    Tracks->ShowList();
    setTransferButtons(true);
    ProgressBar1->hide();
    // Cleared first, so the memo holds at most the unknown-entry and dropped-fixes lines.
    Memo1->clear();
    if (decoded.UnknownEntry)
        AddMemoLine(QStringLiteral("unkown storage header type"));
    AddDroppedFixesLine(decoded.Dropped);
}

// ---- IGC file

void TFormNAVIN::bnFertigClick()
{
    IgcFileLayout layout;
    // The A record and the firmware H line carry the ID and the firmware info that the replies set
    // in the link.
    layout.ARecord = QStringLiteral("AXVT MiniHomer ") + link().IdString;
    layout.DeviceHLines << QStringLiteral("HFRFW: ") + link().FirmwareInfo;
    layout.IRecord = QStringLiteral("I013638GSP");
    std::vector<TIgcFix> fixes;
    for (const TNavinFix &f : Fixes) {
        // Writes decides for each fix by its track and time.
        if (!Tracks->Writes(f.Track, f.Time))
            continue;
        TIgcFix fix;
        fix.Lat = f.Lat;
        fix.Lon = f.Lon;
        fix.Time = f.Time;
        fix.PressureAlt = 0;
        fix.GnssAlt = f.Alt;
        fix.Extensions = NavinSpeedField(f.Speed);
        fixes.push_back(fix);
    }
    SaveTickedTracks(layout, fixes);
}

void ShowNAVIN(ReadOutRecord &lastReadOut)
{
    // Both show routines open this window class, and only the mode differs.
    ShowDeviceWindowKeeping<TFormNAVIN>(lastReadOut, NavinMiniHomer);
}

void ShowSkytraq(ReadOutRecord &lastReadOut)
{
    ShowDeviceWindowKeeping<TFormNAVIN>(lastReadOut, NavinSkytraqVenus);
}
