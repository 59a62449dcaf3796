#include "mainprogram/devices/skytraq/formnavin.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/comportlists.h"
#include "mainprogram/instruments/devicekeys.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/devices/igcfromfixes.h"
#include "mainprogram/devices/loggerwindow.h"
#include "mainprogram/instruments/portcatalog.h"
#include "mainprogram/instruments/comdeviceport.h"
#include "mainprogram/devices/trackchoice.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/windowbase/handlerguard.h"
#include "platform/prompt.h"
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
#include <QVBoxLayout>

namespace {

constexpr char Section[] = "NAVIN";
constexpr int DefaultBaudIndex = 4;           // 57600 baud
constexpr int Baud115200Index = 5;
constexpr int StartBaud = 38400;
constexpr int ReceiveBuffer = 32768;
constexpr int QueryPauseMs = 50;
constexpr int AttemptPauseMs = 600;
constexpr int Attempts = 4;
constexpr int SearchPauseMs = 100;
constexpr int SearchClosePauseMs = 50;
constexpr int IdPauseMs = 100;
constexpr int MinFirmwareText = 5;
constexpr int MinIdText = 2;

DeviceWindowStyle NavinStyle(int mode)
{
    DeviceWindowStyle s = DeviceWindowStyle::Logger(
        QString::fromLatin1(Section),
        mode == NavinMiniHomer ? QStringLiteral("NAVIN miniHomer ") : QStringLiteral("Skytraq Venus 5/6 "));
    s.WaitingDevice = QStringLiteral(" NAVIN GPS");
    s.BaudRate = StartBaud;
    s.ReceiveBufferSize = ReceiveBuffer;
    s.HideCommandsWhenPortFails = false;
    if (mode == NavinMiniHomer)
        s.PortSearch = [] { return FindComPorts(QStringLiteral("Prolific")); };
    else if (mode == NavinSkytraqVenus)
        s.PortSearch = [] { return FindComPortsExcept(QStringLiteral("Silicon"), QStringLiteral("Prolific")); };
    return s;
}

QString Hex2(int value) { return QString::number(value & 0xFF, 16).toUpper().rightJustified(2, QLatin1Char('0')); }

} // namespace

NavinState &navinState()
{
    static NavinState state;
    return state;
}

QString NavinSpeedField(int speed)
{
    return QString::number(qBound(0, speed, 999)).rightJustified(3, QLatin1Char('0'));
}

TFormNAVIN::TFormNAVIN(int mode)
    : TDeviceWindow(NavinStyle(mode))
    , Mode(mode)
    , Link(*Port)
{
    setObjectName(QStringLiteral("TFormNAVIN"));
    setMinimumSize(650, 320);
    // The window polls the port itself.
    disconnect(Port, &DevicePort::readyRead, this, nullptr);
    connect(VaComm1, &DevicePort::opened, this, guarded(this, &TFormNAVIN::VaComm1Open));
    connect(VaComm1, &DevicePort::receiveBufferAlmostFull, this, guarded([this] {
                Port->purge();
                SetPanelText(2, QStringLiteral("Rx Buffer overfow, data lost!"));
            }));
    connect(BitBtnRefresh, &QPushButton::clicked, this, guarded([this] {
                int n = 0;
                BitBtnAuto->setEnabled(ComPortNumberFromName(ComboBoxCom->itemText(0), n));
            }));

    bnDownload = addButton(QStringLiteral("bnDownload"), QStringLiteral("Tracks auslesen"), [this] { bnDownloadClick(); });
    bnConfig = addButton(QStringLiteral("bnConfig"), QStringLiteral("Logger einstellen"), [this] { bnConfigClick(); });
    bnErase = addButton(QStringLiteral("bnErase"), QStringLiteral("Logger Trk löschen"), [this] { bnEraseClick(); });
    bnGetFirmwareVersion = addButton(QStringLiteral("bnGetFirmwareVersion"), QStringLiteral("FW?"),
                                     [this] { bnGetFirmwareVersionClick(); });
    bnSet115200 = addButton(QStringLiteral("bnSet115200"), QStringLiteral("115200"), [this] { bnSet115200Click(); });
    bnGetLogStatus = addButton(QStringLiteral("bnGetLogStatus"), QStringLiteral("L-status?"), [this] { bnGetLogStatusClick(); });
    bnGetID = addButton(QStringLiteral("bnGetID"), QStringLiteral("ID?"), [this] { bnGetIDClick(); });
    bn0x76 = addButton(QStringLiteral("bn0x76"), QStringLiteral("0x76"), [this] { bn0x76Click(); });

    auto *row = new QHBoxLayout;
    ComboBoxBaud = new QComboBox(this);
    ComboBoxBaud->setObjectName(QStringLiteral("ComboBoxBaud"));
    ComboBoxBaud->addItems({QStringLiteral("4800 bpi"), QStringLiteral("9600 bpi"), QStringLiteral("19200 bpi"),
                            QStringLiteral("38400 bpi"), QStringLiteral("56700 bpi"), QStringLiteral("115200 bpi")});
    ComboBoxBaud->setCurrentIndex(-1);
    Baud = std::make_unique<BaudChoice>(ComboBoxBaud, VaComm1, std::vector<int>{4800, 9600, 19200, 38400, 57600, 115200}, QString::fromLatin1(Section),
                                        DefaultBaudIndex);
    connect(ComboBoxBaud, &QComboBox::activated, this, guarded([this](int) { VaComm1Open(); }));
    BitBtnAuto = new QPushButton(QStringLiteral("Auto"), this);
    BitBtnAuto->setObjectName(QStringLiteral("BitBtnAuto"));
    connect(BitBtnAuto, &QPushButton::clicked, this, guarded(this, &TFormNAVIN::bnAutoClick));
    SpinEditSec = new QSpinBox(this);
    SpinEditSec->setObjectName(QStringLiteral("SpinEditSec"));
    SpinEditSec->setRange(1, 20);
    SpinEditSec->setValue(5);
    Label1->setText(QStringLiteral("sec"));   // the base's label line serves as the unit
    cbLog = new QCheckBox(QStringLiteral("Logging enable"), this);
    cbLog->setObjectName(QStringLiteral("cbLog"));
    cbLog->setChecked(true);
    row->addWidget(ComboBoxBaud);
    row->addWidget(BitBtnAuto);
    row->addSpacing(16);
    row->addWidget(SpinEditSec);
    row->addWidget(Label1);
    row->addWidget(cbLog);
    row->addStretch();
    Content->addLayout(row);

    Tracks = new TTrackChoice(this);
    connect(Tracks->bnFertig, &QPushButton::clicked, this, guarded(this, &TFormNAVIN::bnFertigClick));

    Panel3 = new QLabel(StatusBar1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    StatusBar1->addWidget(Panel3, 1);
}

TFormNAVIN::~TFormNAVIN() = default;

void TFormNAVIN::FormShow()
{
    Link.FirmwareInfo.clear();
    Link.IdString.clear();
    TDeviceWindow::FormShow();
    int n = 0;
    BitBtnAuto->setEnabled(ComPortNumberFromName(ComboBoxCom->itemText(0), n));
    Link.LogStatus = SkytraqLogStatus();
    Memo1->clear();
    BytesInBufferText = BytesInBufferCaption;
    BytesReceivedText = BytesReceivedCaption;
    WaitText = WaitingText;
    Link.BytesReceived = 0;
    Link.IdString = QStringLiteral("NAVIN");
    Tracks->HideAll();
    Panel3->setText(LoadGeoid() ? T(QStringLiteral("Höhen MSL")) : T(QStringLiteral("Ellipsoid-Höhen")));
    bn0x76->hide();
    bnGetID->setVisible(Mode == NavinMiniHomer);
}

// ---- Port and baud rate

void TFormNAVIN::PortChanged(bool opened)
{
    if (opened)
        Baud->Restore();
}

void TFormNAVIN::VaComm1Open()
{
    Baud->Apply();
}

bool TFormNAVIN::NavinCheckCOM()
{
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

// ---- The exchange

void TFormNAVIN::sendNavin(const QByteArray &payload)
{
    SetPanelText(2, QString());
    Link.send(payload);
}

void TFormNAVIN::receive()
{
    Link.receive();
    for (const QString &line : Link.takeLines())
        AddMemoLine(line);
    if (!Link.PanelText.isEmpty())
        SetPanelText(2, Link.PanelText);
    SetPanelText(0, BytesInBufferText + QStringLiteral(": 0"));
    SetPanelText(1, BytesReceivedText + QStringLiteral(": ") + QString::number(Link.BytesReceived));
    if (Link.LogStatusReplies != m_statusReplies) {
        m_statusReplies = Link.LogStatusReplies;
        SpinEditSec->setValue(int(qBound<uint32_t>(1, Link.LogStatus.MinLogTimeSec, 20)));
        cbLog->setChecked(Link.LogStatus.Logging);
        bnDownload->setEnabled(true);
    }
}

void TFormNAVIN::command(const QByteArray &payload, bool query)
{
    sendNavin(payload);
    receive();
    receive();
    if (query) {
        deviceClock().sleep(QueryPauseMs);
        receive();
    }
}

void TFormNAVIN::setTransferButtons(bool on)
{
    bnDownload->setEnabled(on);
    bnConfig->setEnabled(on);
    bnErase->setEnabled(on);
}

// ---- Single commands

void TFormNAVIN::bnGetFirmwareVersionClick()
{
    if (!NavinCheckCOM())
        return;
    Memo1->clear();
    command(SkytraqVersionQuery(), true);
}

void TFormNAVIN::bnSet115200Click()
{
    if (!NavinCheckCOM())
        return;
    Memo1->clear();
    command(SkytraqSet115200(), false);
    // The open port keeps its rate; the next opening applies the choice.
    ComboBoxBaud->setCurrentIndex(Baud115200Index);
}

void TFormNAVIN::bnGetLogStatusClick()
{
    if (!NavinCheckCOM())
        return;
    Memo1->clear();
    command(SkytraqLogStatusQuery(), true);
}

void TFormNAVIN::bnGetIDClick()
{
    if (!NavinCheckCOM())
        return;
    Memo1->clear();
    command(SkytraqIdQuery(), true);
}

void TFormNAVIN::bn0x76Click()
{
    if (!NavinCheckCOM())
        return;
    Memo1->clear();
    command(SkytraqQuery76(), true);
}

void TFormNAVIN::bnConfigClick()
{
    if (!NavinCheckCOM())
        return;
    Tracks->Label2->hide();
    Memo1->clear();
    command(SkytraqLogConfig(uint32_t(SpinEditSec->value()), cbLog->isChecked()), false);
}

void TFormNAVIN::bnEraseClick()
{
    setTransferButtons(false);
    const bool confirmed = ConfirmTrackErase(*this);
    if (!confirmed) {
        // Nothing was sent: the buttons come back at once.
        setTransferButtons(true);
        return;
    }
    if (!NavinCheckCOM()) {
        setTransferButtons(true);
        return;
    }
    sendNavin(SkytraqClearLog());
    AddMemoLine(QStringLiteral("Erasing flash, please wait..."));
    receive();
    receive();
}

// ---- Auto search

void TFormNAVIN::bnAutoClick()
{
    Link.DeviceFound = false;
    VaComm1->close();
    BitBtnRefreshClick();
    for (int p = 0; p < ComboBoxCom->count(); ++p) {
        ComboBoxCom->setCurrentIndex(p);
        ComboBoxComChange();
        for (int b = 0; b < ComboBoxBaud->count(); ++b) {
            ComboBoxBaud->setCurrentIndex(b);
            if (Port->isOpen())
                Port->purge();
            deviceClock().processMessages(SearchPauseMs);
            VaComm1Open();
            VaComm1->close();
            deviceClock().sleep(SearchClosePauseMs);
            if (!NavinCheckCOM())
                break;   // this port cannot be opened: the next one
            Memo1->clear();
            command(SkytraqVersionQuery(), true);
            if (Link.DeviceFound)
                return;
            AddMemoLine(T(QStringLiteral("bitte warten")));
            deviceClock().processMessages(SearchPauseMs);
        }
    }
    AddMemoLine(QStringLiteral("miniHomer nicht gefunden"));
}

// ---- Download

void TFormNAVIN::bnDownloadClick()
{
    for (int attempt = 0; Link.FirmwareInfo.size() < MinFirmwareText; ++attempt) {
        if (attempt == Attempts) {
            SetPanelText(2, T(QStringLiteral("Fehler: Kann Firmware-Info nicht lesen")));
            return;
        }
        bnGetFirmwareVersionClick();
        if (!Port->isOpen())
            return;
        deviceClock().processMessages(AttemptPauseMs);
    }
    if (Mode == NavinMiniHomer) {
        bn0x76Click();
        deviceClock().sleep(IdPauseMs);
        Link.IdString.clear();
        for (int attempt = 0; Link.IdString.size() < MinIdText; ++attempt) {
            if (attempt == Attempts) {
                SetPanelText(2, T(QStringLiteral("Fehler: Kann ID-String nicht lesen")));
                Link.IdString = QStringLiteral("no ID-String");
                break;
            }
            bnGetIDClick();
            deviceClock().processMessages(0);
        }
        deviceClock().sleep(AttemptPauseMs);
    }
    for (int attempt = 0; Link.LogStatus.SectorsLeft < 0; ++attempt) {
        if (attempt == Attempts) {
            SetPanelText(2, T(QStringLiteral("Fehler: Kann Log-Status nicht lesen")));
            return;
        }
        bnGetLogStatusClick();
        deviceClock().processMessages(AttemptPauseMs);
    }
    SectorCount = SkytraqSectorCount(Link.LogStatus);

    Fixes.clear();
    Link.BytesReceived = 0;
    Tracks->HideAll();
    if (!NavinCheckCOM())
        return;
    setTransferButtons(false);
    readLog();
}

void TFormNAVIN::readLog()
{
    ProgressBar1->setRange(0, SectorCount);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    const SkytraqLogRead read = Link.readLog(SectorCount, [this](int sector) {
        ProgressBar1->setValue(sector);
        SetPanelText(0, BytesInBufferText + QStringLiteral(": ") + QString::number(Port->bytesWaiting()));
        SetPanelText(1, BytesReceivedText + QStringLiteral(": ") + QString::number(Link.BytesReceived));
        deviceClock().processMessages(0);
    });
    for (const QString &line : Link.takeLines())
        AddMemoLine(line);
    SetPanelText(1, BytesReceivedText + QStringLiteral(": ") + QString::number(Link.BytesReceived));
    if (read.ReadError)
        SetPanelText(2, QStringLiteral("Read error, data lost"));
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
        fix.Alt = int32_t(rtl::Round(f.EllipsoidHeight) - GeoidHeight(f.Lat, f.Lon));
        fix.Track = f.Track;
        fix.FixInTrack = f.FixInTrack;
        fix.Speed = f.Speed;
        Fixes.push_back(fix);
    }
    Tracks->SetEntries(TrackEntries(Fixes));
    Tracks->ShowList();
    setTransferButtons(true);
    ProgressBar1->hide();
    Memo1->clear();
    if (decoded.UnknownEntry)
        AddMemoLine(QStringLiteral("unkown storage header type"));
}

// ---- IGC file

void TFormNAVIN::bnFertigClick()
{
    IgcFileLayout layout;
    layout.ARecord = QStringLiteral("AXVT MiniHomer ") + Link.IdString;
    layout.DeviceHLines << QStringLiteral("HFRFW: ") + Link.FirmwareInfo;
    layout.IRecord = QStringLiteral("I013638GSP");
    std::vector<TIgcFix> fixes;
    for (const TNavinFix &f : Fixes) {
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
    const IgcFromFixesResult r = WriteIgcFromFixes(layout, fixes);
    ReportWrittenIgc(*this, r);
    if (r.Status == IgcFromFixesStatus::Cancelled) {
        Tracks->UntickAll();
    }
    Tracks->HideSave();
}

void ShowNAVIN()
{
    navinState().NavinDeviceMode = NavinMiniHomer;
    ShowDeviceWindow<TFormNAVIN>();
}

void ShowSkytraq()
{
    navinState().NavinDeviceMode = NavinSkytraqVenus;
    ShowDeviceWindow<TFormNAVIN>();
}
