#include "mainprogram/varios/upload/formwptcomm.h"

#include "mainprogram/devices/clock.h"
#include "mainprogram/devices/comportlists.h"
#include "mainprogram/devices/deviceport.h"
#include "mainprogram/devices/devicetimer.h"
#include "mainprogram/devices/devicewait.h"
#include "mainprogram/devices/ftdiavail.h"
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
    bnGarminTyp = addButton(QStringLiteral("bnGarminTyp"), QStringLiteral("Lies GPS Typ"), [] {});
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
    connect(CheckBoxUSB, &QCheckBox::clicked, this, guarded([this](bool on) {
                SetPanel(2, QString());
                settingsObjects().SettingsIni.WriteBool(QStringLiteral("Upload"), QStringLiteral("USB"), on);
                ComboBoxCom->setVisible(!on);
                BitBtnRefresh->setVisible(!on);
                if (on && VaComm1->isOpen())
                    VaComm1->close();
                ProgressBar1->hide();
                bnSendWPT->setEnabled(false);
                bnSendPilot->setEnabled(false);
                bnPruefen->setEnabled(false);
            }));
    connect(ComboBoxGarminIcon, &QComboBox::activated, this, guarded([](int index) {
                settingsObjects().SettingsIni.WriteInteger(Section, QStringLiteral("GarminIcon"), index);
            }));
}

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
    ComboBoxGarminIcon->setCurrentIndex(ini.ReadInteger(Section, QStringLiteral("GarminIcon"), 24));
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
    const bool found = false;   // the B1 Nav search over the FTDI driver is not part of this window yet
    bnSendWPT->setEnabled(DeviceKind != WptKindNone && !garmin && (!flymasterB1 || found));
    bnSendPilot->setEnabled(DeviceKind != WptKindNone && !garmin && pilot && (!flymasterB1 || found));
    bnPruefen->setEnabled(DeviceKind == WptKindCompeo || DeviceKind == WptKindFlytec6015 || DeviceKind == WptKindMlr
                          || DeviceKind == WptKindFlymasterSd || (flymasterB1 && found));
    bnAskID->setVisible(DeviceKind == WptKindCompeo || DeviceKind == WptKindFlytec6015 || DeviceKind == WptKindMlr
                        || DeviceKind == WptKindFlymasterSd || (flymasterB1 && found));
    bnAskID->setEnabled(bnAskID->isVisibleTo(this));
    bnEraseWPTRT->setVisible(DeviceKind == WptKindCompeo || DeviceKind == WptKindFlytec6015 || DeviceKind == WptKindMlr);
    bnEraseWPTRT->setEnabled(bnEraseWPTRT->isVisibleTo(this));
    bnGarminTyp->setVisible(garmin);
    Label1->setVisible(garmin);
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
    if (DeviceKind == WptKindGarmin)
        CheckBoxUSB->setChecked(settingsObjects().SettingsIni.ReadBool(QStringLiteral("Upload"), QStringLiteral("USB"), false));
    applyButtons();
    if (DeviceKind == WptKindFlymasterB1)
        SetPanel(2, T(QStringLiteral("Flymaster nicht gefunden")));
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

void ShowWPTcomm()
{
    ShowDeviceWindow<TWPTcomm>();
}
