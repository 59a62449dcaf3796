#include "mainprogram/varios/upload/formwptcomm.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/comportlists.h"
#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/devicetimer.h"
#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/instruments/flymaster/flymasterb1link.h"
#include "mainprogram/instruments/ftdiavail.h"
#include "mainprogram/instruments/garmin/garminsymbols.h"
#include "mainprogram/instruments/garmin/garminwptlink.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/geodata/waypointreader.h"
#include "mainprogram/windowbase/handlerguard.h"
#include "platform/codepage.h"
#include "platform/prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>

const WptDeviceEntry WptDevices[9] = {
    {"Compeo / Flytec 6030", WptKindCompeo, "Galileo", 57600, WptDeviceEntry::Ports::Without},
    {"IQ Basic / Flytec 6015", WptKindFlytec6015, "Flytec6015", 57600, WptDeviceEntry::Ports::Without},
    {"Garmin", WptKindGarmin, "GPS", 9600, WptDeviceEntry::Ports::Without},
    {"XC-Trainer/TNC", WptKindXct, "XCT/TopNav", 0, WptDeviceEntry::Ports::Without},
    {"MLR", WptKindMlr, "MLR", MlrSendBaud, WptDeviceEntry::Ports::Without},
    {"SKYTRAXX", WptKindMlr, "SKYTRAXX", MlrSendBaud, WptDeviceEntry::Ports::Without},
    {"Renschler CoMo", WptKindMlr, "CoMo", MlrSendBaud, WptDeviceEntry::Ports::CoMo},
    {"Flymaster B1nav", WptKindFlymasterB1, "Flymaster B1 Nav", 0, WptDeviceEntry::Ports::Without},
    {"Flymaster SD", WptKindFlymasterSd, "Flymaster SD", 0, WptDeviceEntry::Ports::Flymaster},
};

namespace {
const QString Section = QStringLiteral("WPTcomm");
constexpr int FlymasterBaud = 57600;
constexpr int CompeoPauseMs = 50;
constexpr int CompeoQuietMs = 518;
constexpr int Flytec6015QuietMs = 86;
constexpr int Flytec6015PauseMs = 500;
constexpr int MlrPauseMs = 500;
constexpr int XctWatchdogMs = 1000;
constexpr int XctAnswerLength = 7;
constexpr int SdWatchdogMs = 2000;
constexpr int SdQuietMs = 1000;
constexpr int SdPauseMs = 100;
// The B1 Nav: driver time-outs and pauses of its sentences.
constexpr int B1WriteTimeoutMs = 100;
constexpr int B1ReadTimeoutMs = 500;
constexpr int B1WaypointReadTimeoutMs = 2000;
constexpr int B1WaypointAnswerBytes = 33;
constexpr int B1ReadChunk = 100;
constexpr int B1AnswerPauseMs = 100;
constexpr int B1IdentifyTries = 5;
// A waypoint list longer than this is no list: the reading stops there.
constexpr int B1MaxListBytes = 1 << 20;
constexpr int PanelCount = 6;
const int PanelWidths[PanelCount] = {150, 150, 270, 50, 40, 50};

DeviceWindowStyle Style()
{
    DeviceWindowStyle s = DeviceWindowStyle::Instrument(QStringLiteral("Galileo"), QString(), QString());
    s.BaudRate = 57600;
    s.PortStaysOpen = true;
    s.HideCommandsWhenPortFails = false;
    s.SelectFirstWhenNoMatch = false;
    s.RetestAtEnd = false;
    s.Watch = DeviceWindowStyle::Watchdog::WindowOwned;
    s.Lines = DeviceWindowStyle::LineEnd::None;
    s.ErrorsToMemo = false;
    s.ErrorsToPanel = true;
    s.ClearsDownloadFlag = false;
    return s;
}

const WptDeviceEntry *entryOf(int nDevice)
{
    return nDevice >= 1 && nDevice <= 9 ? &WptDevices[nDevice - 1] : nullptr;
}

bool usesSerialPort(int kind)
{
    return kind != WptKindNone && kind != WptKindFlymasterB1;
}

QString WithoutLineEnd(QString text)
{
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    return text;
}
} // namespace

TWPTcomm::TWPTcomm() : TDeviceWindow(Style())
{
    setObjectName(QStringLiteral("TWPTcomm"));
    Memo1->setFont(QFont(QStringLiteral("Courier New")));

    auto *row = new QHBoxLayout;
    ComboBoxDevice = new QComboBox(this);
    ComboBoxDevice->setObjectName(QStringLiteral("ComboBoxDevice"));
    for (const WptDeviceEntry &e : WptDevices)
        ComboBoxDevice->addItem(QString::fromUtf8(e.Item));
    CheckBoxUSB = new QCheckBox(QStringLiteral("USB"), this);
    CheckBoxUSB->setObjectName(QStringLiteral("CheckBoxUSB"));
    SpinEditPilotNr = new QSpinBox(this);
    SpinEditPilotNr->setObjectName(QStringLiteral("SpinEditPilotNr"));
    SpinEditPilotNr->setRange(0, 99999);
    row->addWidget(ComboBoxDevice);
    row->addWidget(CheckBoxUSB);
    row->addWidget(SpinEditPilotNr);
    Content->addLayout(row);
    ComboBoxGarminIcon = new QComboBox(this);
    ComboBoxGarminIcon->setObjectName(QStringLiteral("ComboBoxGarminIcon"));
    ComboBoxGarminIcon->setEditable(true);
    ComboBoxGarminIcon->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxGarminIcon->addItems(GarminSymbolItems());
    Label2 = new QLabel(QStringLiteral("Wenn ein Icon ausgewählt wird, das im GPS nicht verfügbar ist, setzt das GPS "
                                       "ein Standard-Icon."),
                        this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Content->addWidget(ComboBoxGarminIcon);
    Content->addWidget(Label2);

    bnSendWPT = addButton(QStringLiteral("bnSendWPT"), QStringLiteral("Sende Wegpunkte"), [this] { bnSendWPTClick(); });
    bnEraseWPTRT = addButton(QStringLiteral("bnEraseWPTRT"), QStringLiteral("Lösche alles"), [this] { bnEraseWPTRTClick(); });
    bnSendPilot = addButton(QStringLiteral("bnSendPilot"), QStringLiteral("Sende Pilot-ID"), [this] { bnSendPilotClick(); });
    bnAskID = addButton(QStringLiteral("bnAskID"), QStringLiteral("Lies Seriennummer"), [this] { bnAskIDClick(); });
    bnPruefen = addButton(QStringLiteral("bnPruefen"), QStringLiteral("Pilot-ID prüfen"), [this] { bnPruefenClick(); });
    bnGarminTyp = addButton(QStringLiteral("bnGarminTyp"), QStringLiteral("Lies GPS Typ"), [this] { bnGarminTypClick(); });
    bnSendWPT->setEnabled(false);
    bnSendPilot->setEnabled(false);
    bnPruefen->setEnabled(false);

    for (int i = 3; i < PanelCount; ++i) {
        auto *l = new QLabel(this);
        l->setMinimumWidth(PanelWidths[i]);
        StatusBar1->addWidget(l);
        m_morePanels << l;
    }

    TimerXCT = new DeviceTimer(this);
    TimerXCT->setObjectName(QStringLiteral("TimerXCT"));
    TimerXCT->setInterval(XctWatchdogMs);
    TimerFlymasterSD = new DeviceTimer(this);
    TimerFlymasterSD->setObjectName(QStringLiteral("TimerFlymasterSD"));
    TimerFlymasterSD->setInterval(SdWatchdogMs);
    m_quiet = new DeviceTimer(this);
    connect(TimerXCT, &DeviceTimer::timeout, this, guarded(this, &TWPTcomm::TimerXCTTimer));
    connect(TimerFlymasterSD, &DeviceTimer::timeout, this, guarded(this, &TWPTcomm::TimerFlymasterSDTimer));
    connect(m_quiet, &DeviceTimer::timeout, this, guarded(this, &TWPTcomm::quietTimeout));

    BitBtnRefresh->disconnect();
    connect(BitBtnRefresh, &QPushButton::clicked, this, guarded(this, &TWPTcomm::ComboBoxDeviceChange));
    connect(ComboBoxDevice, &QComboBox::activated, this, guarded([this](int) { ComboBoxDeviceChange(); }));
    connect(SpinEditPilotNr, &QSpinBox::valueChanged, this, guarded([this](int) { SpinEditPilotNrChange(); }));
    connect(CheckBoxUSB, &QCheckBox::clicked, this, guarded(this, &TWPTcomm::CheckBoxUSBClick));
    // A chosen item, or a typed text once it is confirmed.
    connect(ComboBoxGarminIcon, &QComboBox::activated, this, guarded(this, &TWPTcomm::ComboBoxGarminIconChange));
    connect(ComboBoxGarminIcon->lineEdit(), &QLineEdit::editingFinished, this,
            guarded(this, &TWPTcomm::ComboBoxGarminIconChange));

    m_b1 = std::make_unique<FlymasterB1Link>();
}

TWPTcomm::~TWPTcomm() = default;

void TWPTcomm::FormShow()
{
    const int count = waypointData().WptCount;
    const QString title = QCoreApplication::applicationName();
    TDeviceWindow::FormShow();
    setWindowTitle(TranslateText(QStringLiteral("Volantrix2"), QStringLiteral("Wegpunkte upload/download"))
                   + QStringLiteral("    ") + title + QStringLiteral("  (") + QString::number(count) + u' '
                   + T(QStringLiteral("Wegpunkte")) + u')');
    SettingsStore &ini = settingsObjects().SettingsIni;
    ComboBoxDevice->setCurrentIndex(ini.ReadInteger(Section, QStringLiteral("nDevice"), 1) - 1);
    ComboBoxDeviceChange();
    ComboBoxGarminIcon->setCurrentIndex(ini.ReadInteger(Section, QStringLiteral("GarminIcon"), GarminSymbolDefaultItem));
    GarminSymbol = quint16(GarminSymbolOfItem(ComboBoxGarminIcon->currentText()).value_or(GarminSymbol));
    m_lastIconText = ComboBoxGarminIcon->currentText();
    XctDelay = std::max(XctDelayMinMs, ini.ReadInteger(Section, QStringLiteral("XCT Delay"), XctDelayDefaultMs));
    m_compeo.Reset();
    m_mlr.Restart();
}

QString TWPTcomm::Panel(int index) const
{
    return index < 3 ? PanelText(index) : m_morePanels[index - 3]->text();
}

void TWPTcomm::SetPanel(int index, const QString &text)
{
    if (index < 3)
        SetPanelText(index, text);
    else
        m_morePanels[index - 3]->setText(text);
}

void TWPTcomm::applyButtons()
{
    const bool pilot = SpinEditPilotNr->value() > 0;
    const bool garmin = DeviceKind == WptKindGarmin;
    const bool flymasterB1 = DeviceKind == WptKindFlymasterB1;
    const bool found = FlymasterFound;
    bnSendWPT->setEnabled(DeviceKind != WptKindNone && (!garmin || m_garminSendOk) && (!flymasterB1 || found));
    bnSendPilot->setEnabled(DeviceKind != WptKindNone && (!garmin || m_garminTypeKnown) && pilot
                            && (!flymasterB1 || found));
    bnPruefen->setEnabled(DeviceKind == WptKindCompeo || DeviceKind == WptKindFlytec6015 || DeviceKind == WptKindMlr
                          || DeviceKind == WptKindFlymasterSd || (flymasterB1 && found)
                          || (garmin && m_garminTypeKnown));
    bnAskID->setVisible(DeviceKind == WptKindCompeo || DeviceKind == WptKindFlytec6015 || DeviceKind == WptKindMlr
                        || DeviceKind == WptKindFlymasterSd || (flymasterB1 && found));
    bnAskID->setEnabled(bnAskID->isVisibleTo(this));
    bnEraseWPTRT->setVisible(DeviceKind == WptKindCompeo || DeviceKind == WptKindFlytec6015 || DeviceKind == WptKindMlr);
    bnEraseWPTRT->setEnabled(bnEraseWPTRT->isVisibleTo(this));
    bnGarminTyp->setVisible(garmin);
    // Label1 is the icon chooser's caption, or the B1 Nav's missing-driver notice.
    Label1->setVisible(garmin || (flymasterB1 && m_b1LibraryMissing));
    Label2->setVisible(garmin);
    ComboBoxGarminIcon->setVisible(garmin);
    CheckBoxUSB->setVisible(garmin);
    const bool usb = garmin && CheckBoxUSB->isChecked();
    ComboBoxCom->setVisible(!flymasterB1 && !usb);
    BitBtnRefresh->setVisible(!flymasterB1 && !usb);
    if (flymasterB1)
        LabelComErr->hide();
}

void TWPTcomm::ComboBoxDeviceChange()
{
    for (int i = 0; i < 3; ++i)
        SetPanel(i, QString());
    Memo1->clear();
    if (VaComm1->isOpen()) {
        VaComm1->close();
        WaitUntil([this] { return !VaComm1->isOpen(); }, WptWaitLimitMs, 20);
    }
    const int nDevice = ComboBoxDevice->currentIndex() + 1;
    settingsObjects().SettingsIni.WriteInteger(Section, QStringLiteral("nDevice"), nDevice);
    ProgressBar1->hide();
    const WptDeviceEntry *e = entryOf(nDevice);
    DeviceKind = e ? e->Kind : WptKindNone;
    DeviceSection = e ? QString::fromUtf8(e->Section) : QString();
    CheckMode = false;
    XctBusy = false;
    SdBusy = false;
    m_compeo.Reset();
    m_b1LibraryMissing = false;
    m_garminSendOk = m_garminTypeKnown = false;
    Label1->setStyleSheet(QString());
    if (DeviceKind == WptKindGarmin) {
        CheckBoxUSB->setChecked(settingsObjects().SettingsIni.ReadBool(QStringLiteral("Upload"), QStringLiteral("USB"), false));
        Label1->setText(T(QStringLiteral("Icon für Wegpunkte im Garmin GPS auswählen")));
        makeGarminLink();
    }
    if (DeviceKind == WptKindFlymasterSd)
        FlymasterFound = false;
    applyButtons();
    if (DeviceKind == WptKindFlymasterB1) {
        findD2XXdevice();
        applyButtons();
    }
    if (!e || !usesSerialPort(DeviceKind))
        return;

    DeviceWindowStyle &s = editStyle();
    s.SettingsSection = DeviceSection;
    if (e->Baud > 0)
        s.BaudRate = e->Baud;
    switch (e->PortSearch) {
    case WptDeviceEntry::Ports::CoMo:
        s.PortSearch = [] { return FindFtdiComPorts(QStringLiteral("FT245R")); };
        break;
    case WptDeviceEntry::Ports::Flymaster:
        s.PortSearch = [] { return FindComPorts(QStringLiteral("Flymaster")); };
        break;
    case WptDeviceEntry::Ports::Without:
        s.PortSearch = [] { return FindComPortsWithout(QStringLiteral("Flymaster")); };
        break;
    }
    if (e->Baud > 0)
        VaComm1->setBaudRate(e->Baud);
    if (!(DeviceKind == WptKindGarmin && CheckBoxUSB->isChecked()))
        BitBtnRefreshClick();
    SetPanel(0, BytesInBufferCaption);
    SetPanel(1, BytesReceivedCaption);
}

void TWPTcomm::SpinEditPilotNrChange()
{
    applyButtons();
}

void TWPTcomm::CheckBoxUSBClick()
{
    if (DeviceKind != WptKindGarmin)
        return;
    const bool on = CheckBoxUSB->isChecked();
    SetPanel(2, QString());
    settingsObjects().SettingsIni.WriteBool(QStringLiteral("Upload"), QStringLiteral("USB"), on);
    ComboBoxCom->setVisible(!on);
    BitBtnRefresh->setVisible(!on);
    if (on && VaComm1->isOpen())
        VaComm1->close();
    // Back on the serial link: the stored port is listed and opened again.
    if (!on && !VaComm1->isOpen())
        BitBtnRefreshClick();
    ProgressBar1->hide();
    // The type is read again over the other link.
    m_garminSendOk = m_garminTypeKnown = false;
    makeGarminLink();
    applyButtons();
}

void TWPTcomm::ComboBoxGarminIconChange()
{
    const QString text = ComboBoxGarminIcon->currentText();
    // A confirmed typed text raises both the line's and the chooser's signal.
    if (text == m_lastIconText)
        return;
    m_lastIconText = text;
    const int index = ComboBoxGarminIcon->findText(text);
    if (index >= 0)
        settingsObjects().SettingsIni.WriteInteger(Section, QStringLiteral("GarminIcon"), index);
    const std::optional<int> symbol = GarminSymbolOfItem(text);
    if (!symbol) {
        rtl::ErrorMessage(QStringLiteral("'%1' is not a valid integer value").arg(text));
        return;
    }
    GarminSymbol = quint16(*symbol);
}

// ---- Sending

bool TWPTcomm::write(const QByteArray &bytes)
{
    if (m_writeFailed)
        return false;
    if (Port->write(bytes))
        return true;
    // A refused write (closed port, pulled cable) ends the command.
    m_writeFailed = true;
    LabelComErr->show();
    const QString why = Port->errorText().isEmpty() ? VaComm1->errorText() : Port->errorText();
    AddMemoLine(why.isEmpty() ? T(QStringLiteral("ComPort nicht verfügbar")) : why);
    return false;
}

bool TWPTcomm::waitFor(const std::function<bool()> &done)
{
    if (WaitUntil(done, WptWaitLimitMs))
        return true;
    TimeoutAbort = true;
    return false;
}

void TWPTcomm::countSent(qint64 bytes)
{
    TxByteCount += bytes;
    SetPanel(0, T(QStringLiteral("Bytes gesendet")) + QStringLiteral(": ") + QString::number(TxByteCount));
}

void TWPTcomm::sendCompeo(const QString &sentence)
{
    if (!waitFor([this] { return !m_compeo.Xoff(); }))
        return;
    const QByteArray line = PbrCommandLine(sentence);
    if (!write(line))
        return;
    countSent(line.size());
    DeviceDelayMs(CompeoPauseMs);
}

void TWPTcomm::sendFlytec6015(const QString &line)
{
    const QByteArray bytes = Flytec6015CommandLine(line);
    if (write(bytes))
        countSent(bytes.size());
}

void TWPTcomm::ansMlr(const QString &sentence)
{
    const QByteArray line = NmeaLine(sentence);
    if (!write(line))
        return;
    AddMemoLine(NmeaText(sentence));
    countSent(line.size());
    // The write returns once the bytes have left: the transmit buffer is empty.
    SetPanel(2, T(QStringLiteral("Tx-Puffer leer")));
    SetPanel(3, T(QStringLiteral("warten")));
    QCoreApplication::processEvents();
    DeviceDelayMs(MlrPauseMs);
    SetPanel(3, QString());
}

void TWPTcomm::sendXct(const QByteArray &record)
{
    if (!waitFor([this] { return !XctBusy; }))
        return;
    XctBusy = true;
    TimerXCT->start(XctWatchdogMs);
    if (!write(record))
        return;
    countSent(record.size());
    DeviceDelayMs(30);
}

void TWPTcomm::sendFlymasterSd(const QString &sentence)
{
    VaComm1->setBaudRate(FlymasterBaud);
    SetPanel(0, QString());
    if (!waitFor([this] { return !SdBusy; }))
        return;
    SdBusy = true;
    if (!write(NmeaLine(sentence)))
        return;
    TimerFlymasterSD->start(SdWatchdogMs);
    DeviceDelayMs(SdPauseMs);
}

void TWPTcomm::progress(int i, bool clearMemo)
{
    if (clearMemo)
        Memo1->clear();
    AddMemoLine(T(QStringLiteral("Sende WPT")) + u' ' + QString::number(i) + u' ' + T(QStringLiteral("von")) + u' '
                + QString::number(waypointData().WptCount));
    ProgressBar1->setValue(i);
}

void TWPTcomm::abortSend()
{
    AddMemoLine(QStringLiteral("***Abbruch wegen Timeout***"));
    ProgressBar1->hide();
    bnSendWPT->setEnabled(true);
}

void TWPTcomm::endOfSend()
{
    WaitUntil([this] { return !XctBusy; }, WptWaitLimitMs);
    if (m_writeFailed) {
        // the refused write has been reported
    } else if (TimeoutAbort) {
        AddMemoLine(QStringLiteral("***") + T(QStringLiteral("Abbruch wegen Timeout")) + QStringLiteral("***"));
    } else {
        AddMemoLine(QStringLiteral("***") + T(QStringLiteral("Fertig")) + QStringLiteral("***"));
    }
    ProgressBar1->hide();
    bnSendWPT->setEnabled(true);
}

void TWPTcomm::sendAll()
{
    const WaypointData &data = waypointData();
    const int count = data.WptCount;
    CheckMode = false;
    TimeoutAbort = false;
    m_writeFailed = false;
    m_sdReadBack = false;
    m_mlr.Restart();
    bnSendWPT->setEnabled(false);
    ProgressBar1->setRange(0, count);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    Memo1->clear();
    switch (DeviceKind) {
    case WptKindCompeo:
        for (int i = 1; i <= count && !m_writeFailed && !TimeoutAbort; ++i) {
            progress(i, true);
            sendCompeo(CompeoWaypointSentence(data.WptList[i]));
        }
        break;
    case WptKindFlytec6015:
        QCoreApplication::processEvents();
        m_flytec.Restart();
        Memo1->clear();
        for (int i = 1; i <= count && !m_writeFailed; ++i) {
            m_flytec.Restart();
            sendFlytec6015(QStringLiteral("ACT_32_00"));
            progress(i, false);
            sendFlytec6015(Flytec6015WaypointLine(data.WptList[i]));
            DeviceDelayMs(Flytec6015PauseMs);
            QCoreApplication::processEvents();
        }
        break;
    case WptKindMlr:
        VaComm1->setBaudRate(MlrSendBaud);
        DeviceDelayMs(20);
        for (int i = 1; i <= count && !m_writeFailed; ++i) {
            progress(i, true);
            ansMlr(GpwplSentence(data.WptList[i], DeviceSection != QLatin1String("MLR")));
        }
        break;
    case WptKindXct:
        VaComm1->setBaudRate(XctBaud);
        DeviceDelayMs(20);
        for (int i = 1; i <= count && !m_writeFailed; ++i) {
            progress(i, true);
            const QByteArray record = XctWaypointRecord(data.WptList[i]);
            if (TimeoutAbort)
                return abortSend();
            sendXct(record);
            DeviceDelayMs(XctDelay);
        }
        break;
    case WptKindFlymasterSd:
        for (int i = 1; i <= count && !m_writeFailed; ++i) {
            progress(i, true);
            if (TimeoutAbort)
                return abortSend();
            sendFlymasterSd(PfmwprSentence(data.WptList[i]));
            DeviceDelayMs(SdPauseMs);
        }
        break;
    case WptKindFlymasterB1:
        sendFlymasterB1();
        break;
    case WptKindGarmin:
        sendGarmin();
        break;
    default:
        break;
    }
    endOfSend();
}

void TWPTcomm::bnSendWPTClick()
{
    sendAll();
}

void TWPTcomm::bnSendPilotClick()
{
    CheckMode = false;
    m_mlr.Restart();
    RxByteCount = 0;
    Memo1->clear();
    WaypointData &data = waypointData();
    // The list is lent for one entry and given back on every way out.
    struct Restore {
        WaypointData &data;
        std::vector<TWpt> saved;
        int count;
        ~Restore()
        {
            data.WptList = std::move(saved);
            data.WptCount = count;
        }
    } restore{data, data.WptList, data.WptCount};
    data.WptList.resize(2);
    data.WptList[1] = PilotIdWaypoint(DeviceKind, SpinEditPilotNr->value());
    data.WptCount = 1;
    sendAll();
}

void TWPTcomm::bnAskIDClick()
{
    Memo1->clear();
    CheckMode = false;
    m_writeFailed = false;
    switch (DeviceKind) {
    case WptKindCompeo:
        sendCompeo(QStringLiteral("$PBRSNP,"));
        break;
    case WptKindFlytec6015:
        m_flytec.Restart();
        sendFlytec6015(QStringLiteral("ACT_BD_00"));
        sendFlytec6015(QStringLiteral("RPA_00"));
        sendFlytec6015(QStringLiteral("RPA_02"));
        break;
    case WptKindMlr:
        m_mlr.Restart();
        VaComm1->setBaudRate(MlrSendBaud);
        RxByteCount = 0;
        write(QByteArray(MlrIdentify) + "\r\n");
        AddMemoLine(T(QStringLiteral("Warten auf Antwort von")) + u' ' + DeviceSection);
        break;
    case WptKindFlymasterSd:
        m_sdReadBack = false;
        sendFlymasterSd(QString::fromLatin1(FlymasterIdentify));
        DeviceDelayMs(SdPauseMs);
        break;
    case WptKindFlymasterB1:
        readFlymasterB1Id();
        break;
    default:
        break;
    }
}

void TWPTcomm::bnPruefenClick()
{
    Tally = ReadBackTally();
    RxByteCount = 0;
    Memo1->clear();
    m_writeFailed = false;
    switch (DeviceKind) {
    case WptKindCompeo:
        CheckMode = true;
        sendCompeo(QStringLiteral("$PBRWPS,"));
        break;
    case WptKindFlytec6015:
        m_flytec.Restart();
        CheckMode = true;
        sendFlytec6015(QStringLiteral("ACT_31_00"));
        break;
    case WptKindMlr:
        m_mlr.Restart();
        VaComm1->setBaudRate(MlrSendBaud);
        write(QByteArray(MlrWaypointList) + "\r\n");
        AddMemoLine(T(QStringLiteral("Warten auf Antwort von")) + u' ' + DeviceSection);
        DeviceDelayMs(100);
        VaComm1->setBaudRate(MlrListBaud);
        break;
    case WptKindFlymasterSd:
        m_sdReadBack = true;
        m_answer.clear();
        sendFlymasterSd(QString::fromLatin1(FlymasterWaypointList));
        DeviceDelayMs(SdPauseMs);
        break;
    case WptKindFlymasterB1:
        readBackFlymasterB1();
        break;
    case WptKindGarmin:
        if (!m_garmin)
            makeGarminLink();
        RunOperation([this](OperationContext &ctx) { return m_garmin->ReadBack(ctx); });
        break;
    default:
        break;
    }
}

void TWPTcomm::bnEraseWPTRTClick()
{
    CheckMode = false;
    m_mlr.Restart();
    Memo1->clear();
    RxByteCount = 0;
    m_writeFailed = false;
    const QString question = DeviceKind == WptKindMlr
        ? T(QStringLiteral("Diese Aktion stellt alle Einstellungen des MLR zurück und löscht alle Wegpunkte, Routen "
                           "und Karten"))
        : T(QStringLiteral("Diese Aktion löscht alle Routen und Wegpunkte"));
    if (rtl::Confirm(question + QStringLiteral("!\n") + T(QStringLiteral("Wollen Sie das wirklich")) + u'?')
        != rtl::Yes)
        return;
    switch (DeviceKind) {
    case WptKindCompeo:
        AddMemoLine(T(QStringLiteral("Lösche Routen")) + QStringLiteral(" ..."));
        sendCompeo(QStringLiteral("$PBRRTX,,"));
        QCoreApplication::processEvents();
        AddMemoLine(T(QStringLiteral("Lösche Wegpunkte")) + QStringLiteral(" ..."));
        sendCompeo(QStringLiteral("$PBRWPX,,"));
        break;
    case WptKindFlytec6015:
        AddMemoLine(T(QStringLiteral("Lösche Routen")) + QStringLiteral(" ..."));
        m_flytec.Restart();
        sendFlytec6015(QStringLiteral("ACT_40_00"));
        DeviceDelayMs(1000);
        QCoreApplication::processEvents();
        AddMemoLine(T(QStringLiteral("Lösche Wegpunkte")) + QStringLiteral(" ..."));
        m_flytec.Restart();
        sendFlytec6015(QStringLiteral("ACT_30_00"));
        break;
    case WptKindMlr:
        VaComm1->setBaudRate(MlrSendBaud);
        DeviceDelayMs(100);
        write(QByteArray(MlrResetAndErase) + "\r\n");
        DeviceDelayMs(500);
        AddMemoLine(QStringLiteral("***") + T(QStringLiteral("Fertig")) + QStringLiteral("***"));
        break;
    default:
        break;
    }
    ProgressBar1->hide();
}

// ---- Receiving

void TWPTcomm::memo(const QStringList &lines)
{
    for (const QString &l : lines)
        AddMemoLine(l);
}

void TWPTcomm::showVerdict()
{
    memo(PilotIdVerdict(Tally));
}

void TWPTcomm::RxData()
{
    const QByteArray chunk = RxBuffer;
    RxBuffer.clear();
    if (chunk.isEmpty())
        return;
    QStringList lines;
    switch (DeviceKind) {
    case WptKindCompeo: {
        SetPanel(3, QStringLiteral("rcv"));
        const PbrLineCollector::Piece r = m_compeo.Feed(chunk);
        if (r.XoffChanges > 0)
            SetPanel(4, r.Xoff ? QStringLiteral("Xoff") : QStringLiteral("Xon"));
        if (r.NotInMenuMode) {
            Memo1->clear();
            AddMemoLine(T(QStringLiteral("Das Gerät ist möglicherweise nicht im Menü-Modus!")));
        }
        for (const QString &line : r.Lines)
            EvaluateCompeoLine(line, Tally, lines);
        memo(lines);
        if (r.DataBytes > 0) {
            SetPanel(3, T(QStringLiteral("warten")));
            m_quiet->start(CompeoQuietMs);
        }
        break;
    }
    case WptKindFlytec6015:
        SetPanel(3, QStringLiteral("empfangen"));
        m_flytec.Feed(chunk, CheckMode, Tally, lines);
        memo(lines);
        m_quiet->start(Flytec6015QuietMs);
        break;
    case WptKindMlr: {
        SetPanel(3, T(QStringLiteral("rcv")));
        const MlrAnswerReader::Result r = m_mlr.Feed(chunk, Tally);
        if (r.EndRecord)
            VaComm1->setBaudRate(MlrSendBaud);
        for (int i = 0; i < r.EndOfCommunication; ++i)
            write(QByteArray(MlrEndOfCommunication) + "\r\n");
        memo(r.Memo);
        if (r.EndRecord)
            showVerdict();
        break;
    }
    case WptKindXct:
        TimerXCT->stop();
        SetPanel(3, QStringLiteral("rcv"));
        m_answer += chunk;
        if (m_answer.size() >= XctAnswerLength)
            evaluateXct();
        else
            m_quiet->start(XctWatchdogMs);
        break;
    case WptKindFlymasterSd:
        TimerFlymasterSD->stop();
        SetPanel(3, QStringLiteral("rcv"));
        m_answer += chunk;
        if (m_sdReadBack) {
            SdBusy = false;
            m_quiet->start(SdQuietMs);
        } else if (m_answer.contains("\r\n")) {
            evaluateSd();
        } else {
            m_quiet->start(SdQuietMs);
        }
        break;
    case WptKindGarmin:
        if (m_garmin && !CheckBoxUSB->isChecked())
            m_garmin->Feed(chunk);
        break;
    default:
        break;
    }
}

void TWPTcomm::quietTimeout()
{
    m_quiet->stop();
    switch (DeviceKind) {
    case WptKindCompeo:
        TxByteCount = 0;
        SetPanel(0, BytesInBufferCaption + QStringLiteral(": 0"));
        SetPanel(3, QString());
        if (CheckMode)
            showVerdict();
        CheckMode = false;
        break;
    case WptKindFlytec6015:
        TxByteCount = 0;
        SetPanel(0, BytesInBufferCaption + QStringLiteral(": 0"));
        SetPanel(3, QString());
        if (CheckMode)
            showVerdict();
        break;
    case WptKindXct:
        evaluateXct();
        break;
    case WptKindFlymasterSd:
        if (m_sdReadBack) {
            // Every line of the list, once the instrument has been quiet.
            QStringList lines;
            EvaluatePfmwplText(m_answer, Tally, lines);
            m_answer.clear();
            memo(lines);
            showVerdict();
            m_sdReadBack = false;
        } else {
            evaluateSd();
        }
        break;
    default:
        break;
    }
}

void TWPTcomm::evaluateXct()
{
    m_quiet->stop();
    TxByteCount = m_answer.size();
    SetPanel(0, rtl::Decode(m_answer, rtl::CodePage::Cp1252));
    SetPanel(1, BytesReceivedCaption + QStringLiteral(": ") + QString::number(m_answer.size()));
    SetPanel(3, XctAnswerOk(m_answer) ? QStringLiteral("Wpt OK") : QStringLiteral("Wpt Transfer error"));
    m_answer.clear();
    XctBusy = false;
}

void TWPTcomm::evaluateSd()
{
    m_quiet->stop();
    TxByteCount = m_answer.size();
    SetPanel(0, rtl::Decode(m_answer, rtl::CodePage::Cp1252));
    SetPanel(1, BytesReceivedCaption + QStringLiteral(": ") + QString::number(m_answer.size()));
    const qsizetype end = m_answer.indexOf("\r\n");
    const QString line = end < 0 ? QString() : rtl::Decode(m_answer.left(std::max<qsizetype>(0, end - 3)), rtl::CodePage::Cp1252);
    const QString id = PfmsnpMemoLine(line);
    if (!id.isEmpty())
        AddMemoLine(id);
    QStringList lines;
    EvaluatePfmwplLine(line, Tally, lines);
    memo(lines);
    m_answer.clear();
    SdBusy = false;
}

void TWPTcomm::TimerXCTTimer()
{
    TimerXCT->stop();
    XctBusy = false;
    TimeoutAbort = true;
    SetPanel(1, DeviceSection + QStringLiteral(" Timeout"));
}

void TWPTcomm::TimerFlymasterSDTimer()
{
    TimerFlymasterSD->stop();
    SdBusy = false;
    TimeoutAbort = true;
    SetPanel(1, DeviceSection + QStringLiteral(" Timeout"));
}

// ---- Flymaster B1 Nav

void TWPTcomm::findD2XXdevice()
{
    FlymasterFound = false;
    if (!m_b1->bus().present()) {
        m_b1LibraryMissing = true;
        Label1->setText(m_b1->driverMissingText());
        Label1->setStyleSheet(QStringLiteral("color: red"));
        Label1->show();
        return;
    }
    m_b1->bus().load();
    // The driver's own error boxes stay silent while the bus is searched.
    m_b1->bus().setReportErrors(false);
    const FlymasterB1Search found = m_b1->search(QStringLiteral(" | "), QStringLiteral(" | "));
    if (found.FailedStep != 0) {
        m_b1->bus().setReportErrors(true);
        return;
    }
    if (found.Matches > 0) {
        int step = 0;
        QString error;
        if (!m_b1->takeDevice(found.MatchIndex, step, error)) {
            m_b1->bus().setReportErrors(true);
            return;
        }
        m_b1->port().purge();
        m_b1->close();
        FlymasterFound = true;
    }
    if (!FlymasterFound) {
        m_b1->bus().setReportErrors(true);
        SetPanel(2, T(QStringLiteral("Flymaster nicht gefunden")));
        return;
    }
    AddMemoLine(found.MatchText + QStringLiteral(": ") + T(QStringLiteral("Flymaster gefunden")));
    BitBtnRefresh->hide();
    if (found.Matches > 1) {
        SetPanel(2, T(QStringLiteral("mehr als ein Gerät angeschlossen")));
        FlymasterFound = false;
    }
    m_b1->bus().setReportErrors(true);
    // A sleeping instrument is woken and asked again.
    QByteArray answer;
    for (int attempt = 0; attempt < B1IdentifyTries && answer.isEmpty(); ++attempt) {
        SendFlymaster(QString::fromLatin1(FlymasterIdentify));
        DeviceDelayMs(B1AnswerPauseMs);
        answer = m_b1->conversation().readUpTo(B1ReadChunk, B1ReadTimeoutMs);
        SetPanel(0, QString());
        SetPanel(1, BytesReceivedCaption + QStringLiteral(": ") + QString::number(answer.size()));
        if (answer.isEmpty())
            UnlockFlymaster();
    }
    AddMemoLine(WithoutLineEnd(rtl::Decode(answer, rtl::CodePage::Cp1252)));
    m_b1->close();
    if (answer.isEmpty()) {
        SetPanel(2, T(QStringLiteral("Communication error")));
        FlymasterFound = false;
    }
}

void TWPTcomm::UnlockFlymaster()
{
    m_b1->wakeUp();
    m_b1->close();
}

bool TWPTcomm::SendFlymaster(const QString &sentence)
{
    SetPanel(0, QString());
    repaint();
    if (!m_b1->openForSentence(B1WriteTimeoutMs)) {
        SetPanel(2, m_b1->openError());
        return false;
    }
    if (!m_b1->writeSentence(sentence)) {
        SetPanel(2, QStringLiteral("Write error"));
        return false;
    }
    return true;
}

void TWPTcomm::sendFlymasterB1()
{
    const WaypointData &data = waypointData();
    TimeoutAbort = false;
    for (int i = 1; i <= data.WptCount; ++i) {
        progress(i, true);
        if (!SendFlymaster(PfmwprSentence(data.WptList[i]))) {
            // An instrument that cannot be opened or written ends the send.
            m_writeFailed = true;
            AddMemoLine(Panel(2));
            m_b1->close();
            return;
        }
        const QByteArray answer = m_b1->conversation().readUpTo(B1WaypointAnswerBytes, B1WaypointReadTimeoutMs);
        TxByteCount = answer.size();
        AddMemoLine(WithoutLineEnd(rtl::Decode(answer, rtl::CodePage::Cp1252)));
        m_b1->close();
    }
}

void TWPTcomm::readFlymasterB1Id()
{
    if (SendFlymaster(QString::fromLatin1(FlymasterIdentify)))
        DeviceDelayMs(B1AnswerPauseMs);
    const QByteArray answer = m_b1->conversation().readUpTo(B1ReadChunk, B1ReadTimeoutMs);
    SetPanel(0, QString());
    SetPanel(1, BytesReceivedCaption + QStringLiteral(": ") + QString::number(answer.size()));
    AddMemoLine(WithoutLineEnd(rtl::Decode(answer, rtl::CodePage::Cp1252)));
    m_b1->close();
}

void TWPTcomm::readBackFlymasterB1()
{
    if (SendFlymaster(QString::fromLatin1(FlymasterWaypointList)))
        DeviceDelayMs(B1AnswerPauseMs);
    // The list ends when the instrument has been silent for a read's time-out.
    qint64 before = 0;
    const QByteArray text =
        m_b1->driver().readReply(B1ReadChunk, B1ReadTimeoutMs, B1MaxListBytes, [&](qint64 total) {
            RxByteCount += total - before;
            SetPanel(0, BytesInBufferCaption + QStringLiteral(": ") + QString::number(total - before));
            SetPanel(1, BytesReceivedCaption + QStringLiteral(": ") + QString::number(RxByteCount));
            before = total;
            repaint();
        });
    m_b1->close();
    SetPanel(0, QString());
    AddMemoLine(WithoutLineEnd(rtl::Decode(text, rtl::CodePage::Cp1252)));
    QStringList lines;
    EvaluatePfmwplText(text, Tally, lines);
    memo(lines);
    showVerdict();
}

// ---- Garmin

void TWPTcomm::makeGarminLink()
{
    GarminWptEvents ev;
    ev.Memo = [this](const QString &line) { AddMemoLine(line); };
    ev.Panel = [this](int panel, const QString &text) { SetPanel(panel - 1, text); };
    ev.Progress = [this](int maximum, int position, bool visible) {
        if (maximum >= 0)
            ProgressBar1->setMaximum(maximum);
        if (position >= 0)
            ProgressBar1->setValue(position);
        ProgressBar1->setVisible(visible);
    };
    ev.SendEnabled = [this](bool on) {
        m_garminSendOk = on;
        applyButtons();
    };
    ev.TypeKnown = [this] {
        m_garminSendOk = m_garminTypeKnown = true;
        applyButtons();
    };
    ev.TransferComplete = [this] {
        Tally.WptReadCount = m_garmin->WptReadCount;
        Tally.PilotIdCount = m_garmin->PilotIdCount;
        showVerdict();
    };
    ev.Sending = [this](int i) { progress(i, true); };
    m_garmin = std::make_unique<GarminWaypointLink>(*Port, CheckBoxUSB->isChecked(), std::move(ev));
}

void TWPTcomm::bnGarminTypClick()
{
    if (DeviceKind != WptKindGarmin)
        return;
    Memo1->clear();
    if (!m_garmin)
        makeGarminLink();
    RunOperation([this](OperationContext &ctx) { return m_garmin->ReadType(ctx); });
}

void TWPTcomm::sendGarmin()
{
    const WaypointData &data = waypointData();
    QList<GarminUploadWaypoint> list;
    list.reserve(data.WptCount);
    for (int i = 1; i <= data.WptCount; ++i) {
        const TWpt &w = data.WptList[i];
        list.append({w.Name, w.Description, w.Lat, w.Lon, double(w.Altitude)});
    }
    if (!m_garmin)
        makeGarminLink();
    const GarminWptSendResult sent = RunOperation(
        [&](OperationContext &ctx) { return m_garmin->SendWaypoints(ctx, list, GarminSymbol); });
    if (!CheckBoxUSB->isChecked() && !Port->isOpen()) {
        // The line went away during the send.
        LabelComErr->show();
        const QString why = Port->errorText().isEmpty() ? VaComm1->errorText() : Port->errorText();
        AddMemoLine(why.isEmpty() ? T(QStringLiteral("ComPort nicht verfügbar")) : why);
        m_writeFailed = true;
    }
    // Packets the GPS did not take have been reported: no "done".
    if (!sent.Sent || sent.Unacknowledged > 0)
        m_writeFailed = true;
}

void ShowWPTcomm()
{
    ShowDeviceWindow<TWPTcomm>();
}
