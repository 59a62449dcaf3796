/*
 * Waypoint upload and download window: a combo chooses one of the nine WptDevices entries, each
 * holding a kind, a settings section, a port-search rule, three flags and a factory. Choosing a
 * device closes the port, builds that entry's WaypointUpload and sets up the port list again. Each
 * button runs one operation of that upload through RunUpload. afterOperation then copies the
 * received byte count, and applyButtons rebuilds which controls are visible and enabled from the
 * entry flags and the upload's state. For Garmin a second, typed pointer into the same upload
 * carries the icon and USB settings.
 */
#include "mainprogram/varios/upload/formwptcomm.h"

#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/geodata/waypointreader.h"
#include "mainprogram/instruments/aircotec/topnavupload.h"
#include "mainprogram/instruments/comportlists.h"
#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/instruments/flymaster/flymasterb1link.h"
#include "mainprogram/instruments/flymaster/flymasterupload.h"
#include "mainprogram/instruments/ftdiavail.h"
#include "mainprogram/instruments/flytec/flytecupload.h"
#include "mainprogram/instruments/garmin/garminsymbols.h"
#include "mainprogram/instruments/garmin/garminupload.h"
#include "mainprogram/instruments/mlr/pmlrupload.h"
#include "mainprogram/windowbase/handlerguard.h"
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
#include <QVBoxLayout>

namespace {

// The window's own settings section (nDevice, XCT Delay, GarminIcon); configurePorts also uses it
// as the port section when no device entry is chosen.
const QString Section = QStringLiteral("WPTcomm");
// A closing port is waited for at most this long.
constexpr int PortCloseLimitMs = 1000;
// Polling step of the wait for a closing port.
constexpr int PortCloseStepMs = 20;
// One width per status-bar panel; the array is sized by UploadPanelCount, so it cannot take more
// values than that.
constexpr std::array<int, UploadPanelCount> PanelWidths = {150, 150, 270, 50, 40, 50};

// The combo caption of an entry, decoded from UTF-8; the Compeo, 6015 and B1 Nav uploads get the
// same text as their device name.
QString ItemText(const WptDeviceEntry &e)
{
    return QString::fromUtf8(e.Item);
}

// Each Make function fills an entry's factory slot and receives the setup that
// ComboBoxDeviceChange builds from the port, the B1 link, the listener, the XCT delay and the USB
// box.
std::unique_ptr<WaypointUpload> MakeCompeo(const WptUploadSetup &s, const WptDeviceEntry &e)
{
    return std::make_unique<CompeoWaypointUpload>(s.Serial, s.Listener, ItemText(e));
}

std::unique_ptr<WaypointUpload> MakeFlytec6015(const WptUploadSetup &s, const WptDeviceEntry &e)
{
    return std::make_unique<Flytec6015WaypointUpload>(s.Serial, s.Listener, ItemText(e));
}

// The GPS names itself "GPS" in what it cannot do, as its links do.
std::unique_ptr<WaypointUpload> MakeGarmin(const WptUploadSetup &s, const WptDeviceEntry &)
{
    // The USB flag is the box's state at the moment the upload is made; later toggles reach it
    // through setUsb.
    return std::make_unique<GarminWptUpload>(s.Serial, s.Listener, s.Usb);
}

std::unique_ptr<WaypointUpload> MakeXct(const WptUploadSetup &s, const WptDeviceEntry &e)
{
    // The delay comes from FormShow, where it is read from the settings and kept at XctDelayMinMs
    // or more.
    return std::make_unique<XctWaypointUpload>(s.Serial, s.Listener, s.XctDelay, QString::fromUtf8(e.Section));
}

// MLR without, SKYTRAXX and CoMo with the altitude.
std::unique_ptr<WaypointUpload> MakeMlr(const WptUploadSetup &s, const WptDeviceEntry &e)
{
    const QString section = QString::fromUtf8(e.Section);
    // The last argument is true for every section except "MLR": of the three entries built here,
    // SKYTRAXX and CoMo get it and MLR does not.
    return std::make_unique<MlrWaypointUpload>(s.Serial, s.Listener, section, section != QLatin1String("MLR"));
}

std::unique_ptr<WaypointUpload> MakeFlymasterB1(const WptUploadSetup &s, const WptDeviceEntry &e)
{
    // The B1 Nav upload takes the link's own port and a pointer to the window-owned link (m_b1)
    // instead of the serial port.
    return std::make_unique<FlymasterB1WaypointUpload>(s.B1.port(), s.Listener, &s.B1, ItemText(e));
}

std::unique_ptr<WaypointUpload> MakeFlymasterSd(const WptUploadSetup &s, const WptDeviceEntry &e)
{
    return std::make_unique<FlymasterSdWaypointUpload>(s.Serial, s.Listener, QString::fromUtf8(e.Section));
}

using Ports = WptDeviceEntry::Ports;

} // namespace

// Table order is combo order: combo index i is device number i + 1, the value stored as nDevice.
// Three entries share WptKindMlr and differ only in caption, section and port rule.
const WptDeviceEntry WptDevices[9] = {
    {"Compeo / Flytec 6030", WptKindCompeo, "Galileo", Ports::Without, true, true, true, MakeCompeo},
    {"IQ Basic / Flytec 6015", WptKindFlytec6015, "Flytec6015", Ports::Without, true, true, true,
     MakeFlytec6015},
    {"Garmin", WptKindGarmin, "GPS", Ports::Without, false, true, false, MakeGarmin},
    {"XC-Trainer/TNC", WptKindXct, "XCT/TopNav", Ports::Without, false, false, false, MakeXct},
    {"MLR", WptKindMlr, "MLR", Ports::Without, true, true, true, MakeMlr},
    {"SKYTRAXX", WptKindMlr, "SKYTRAXX", Ports::Without, true, true, true, MakeMlr},
    {"Renschler CoMo", WptKindMlr, "CoMo", Ports::CoMo, true, true, true, MakeMlr},
    {"Flymaster B1nav", WptKindFlymasterB1, "Flymaster B1 Nav", Ports::FtdiBus, true, true, false,
     MakeFlymasterB1},
    {"Flymaster SD", WptKindFlymasterSd, "Flymaster SD", Ports::Flymaster, true, true, false, MakeFlymasterSd},
};

namespace {

const WptDeviceEntry *EntryOf(int nDevice)
{
    // Maps the 1-based device number to its entry; 0 (combo index -1) or anything above 9 gives
    // null, which callers treat as no device.
    return nDevice >= 1 && nDevice <= 9 ? &WptDevices[nDevice - 1] : nullptr;
}

} // namespace

TWPTcomm::TWPTcomm()
    : TUploadWindow(
          [] {
              // Starts from the upload style of the "Galileo" section and changes two fields, so
              // errors are not written into the memo.
              DeviceWindowStyle s = UploadStyle(QStringLiteral("Galileo"));
              s.ErrorsToMemo = false;
              // Line errors go on in panel 3, after what it shows.
              s.ClearPanelBeforeErrors = false;
              return s;
          }(),
          PanelWidths)
{
    setObjectName(QStringLiteral("TWPTcomm"));
    Memo1->setFont(QFont(QStringLiteral("Courier New")));

    auto *row = new QHBoxLayout;
    // Filled in table order, so that combo index + 1 is always the table position that EntryOf
    // expects.
    for (const WptDeviceEntry &e : WptDevices)
        ComboBoxDevice->addItem(ItemText(e));
    CheckBoxUSB = new QCheckBox(QStringLiteral("USB"), this);
    CheckBoxUSB->setObjectName(QStringLiteral("CheckBoxUSB"));
    SpinEditPilotNr = new QSpinBox(this);
    SpinEditPilotNr->setObjectName(QStringLiteral("SpinEditPilotNr"));
    // A value of 0 keeps pilot-ID sending disabled, because applyButtons requires a value above 0.
    SpinEditPilotNr->setRange(0, 99999);
    row->addWidget(ComboBoxDevice);
    row->addWidget(CheckBoxUSB);
    row->addWidget(SpinEditPilotNr);
    Content->addLayout(row);
    ComboBoxGarminIcon = new QComboBox(this);
    ComboBoxGarminIcon->setObjectName(QStringLiteral("ComboBoxGarminIcon"));
    // Editable so that a text can be typed; NoInsert keeps typed texts out of the item list, so
    // stored indices still match GarminSymbolItems.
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
    MarkErasingButton(bnEraseWPTRT);
    bnSendPilot = addButton(QStringLiteral("bnSendPilot"), QStringLiteral("Sende Pilot-ID"), [this] { bnSendPilotClick(); });
    bnAskID = addButton(QStringLiteral("bnAskID"), QStringLiteral("Lies Seriennummer"), [this] { bnAskIDClick(); });
    bnPruefen = addButton(QStringLiteral("bnPruefen"), QStringLiteral("Pilot-ID prüfen"), [this] { bnPruefenClick(); });
    bnGarminTyp = addButton(QStringLiteral("bnGarminTyp"), QStringLiteral("Lies GPS Typ"), [this] { bnGarminTypClick(); });
    // These three start disabled; applyButtons enables them only once an upload reports that it is
    // ready or knows the type.
    bnSendWPT->setEnabled(false);
    bnSendPilot->setEnabled(false);
    bnPruefen->setEnabled(false);

    // The refresh re-runs the device change, which lists the ports again.
    BitBtnRefresh->disconnect();
    // Refresh runs the whole device change: the port is closed, the upload is made again and any
    // type already read is lost.
    connectGuarded(BitBtnRefresh, &QPushButton::clicked, this, &TWPTcomm::ComboBoxDeviceChange);
    connectGuarded(ComboBoxDevice, &QComboBox::activated, this, [this](int) { ComboBoxDeviceChange(); });
    connectGuarded(SpinEditPilotNr, &QSpinBox::valueChanged, this, [this](int) { SpinEditPilotNrChange(); });
    connectGuarded(CheckBoxUSB, &QCheckBox::clicked, this, [this](bool) { CheckBoxUSBClick(); });
    // A chosen item, or a typed text once it is confirmed.
    connectGuarded(ComboBoxGarminIcon, &QComboBox::activated, this, [this](int) { ComboBoxGarminIconChange(); });
    // editingFinished covers a typed text confirmed by Enter or by leaving the field; the handler
    // drops the repeat when activated fires as well.
    connectGuarded(ComboBoxGarminIcon->lineEdit(), &QLineEdit::editingFinished, this,
                   &TWPTcomm::ComboBoxGarminIconChange);

    // One link for the window's whole life; every setup passes it by reference, and the B1 Nav
    // upload keeps its address.
    m_b1 = std::make_unique<FlymasterB1Link>();
}

TWPTcomm::~TWPTcomm()
{
    // The upload talks through the ports below it: it goes first.
    m_garmin = nullptr;
    // m_garmin points into the object m_upload owns, so it is cleared first and never outlives
    // that object.
    m_upload.reset();
}

void TWPTcomm::FormShow()
{
    const int count = waypointData().WptCount;
    const QString title = QCoreApplication::applicationName();
    SettingsStore &ini = settingsObjects().SettingsIni;
    // The ports listed when shown are already those of the chosen device: no
    // other instrument's port is opened on the way.
    ComboBoxDevice->setCurrentIndex(ini.ReadInteger(Section, QStringLiteral("nDevice"), 1) - 1);
    // Ports are set up for the restored device before the base FormShow lists them.
    configurePorts(EntryOf(ComboBoxDevice->currentIndex() + 1));
    TUploadWindow::FormShow();
    setWindowTitle(TranslateText(QStringLiteral("Volantrix2"), QStringLiteral("Wegpunkte upload/download"))
                   + QStringLiteral("    ") + title + QStringLiteral("  (") + QString::number(count) + u' '
                   + T(QStringLiteral("Wegpunkte")) + u')');
    // Never below XctDelayMinMs, whatever the settings hold.
    XctDelay = std::max(XctDelayMinMs, ini.ReadInteger(Section, QStringLiteral("XCT Delay"), XctDelayDefaultMs));
    ComboBoxGarminIcon->setCurrentIndex(ini.ReadInteger(Section, QStringLiteral("GarminIcon"), GarminSymbolDefaultItem));
    // If the restored item's text yields no symbol, GarminSymbol keeps its current value.
    GarminSymbol = quint16(GarminSymbolOfItem(ComboBoxGarminIcon->currentText()).value_or(GarminSymbol));
    // Recording the text makes the icon handler ignore a later signal that carries the same text.
    m_lastIconText = ComboBoxGarminIcon->currentText();
    ComboBoxDeviceChange();
}

// ---- The device and the port

void TWPTcomm::applyButtons()
{
    const WptDeviceEntry *e = m_entry;
    // With no upload, ready and typed are both false; with no entry, every device-specific control
    // is hidden.
    const bool ready = m_upload && m_upload->sendReady();
    const bool typed = m_upload && m_upload->typeKnown();
    const bool garmin = e && e->Kind == WptKindGarmin;
    const bool flymasterB1 = e && e->PortSearch == Ports::FtdiBus;
    bnSendWPT->setEnabled(ready && !m_sending);
    bnSendPilot->setEnabled(typed && SpinEditPilotNr->value() > 0);
    bnPruefen->setEnabled(e && e->ReadBack && typed);
    bnAskID->setVisible(e && e->Identify && typed);
    // Enabled exactly when visible to the window, so a hidden button is also disabled.
    bnAskID->setEnabled(bnAskID->isVisibleTo(this));
    bnEraseWPTRT->setVisible(e && e->Erase);
    bnEraseWPTRT->setEnabled(bnEraseWPTRT->isVisibleTo(this));
    bnGarminTyp->setVisible(garmin);
    // Label1 is the icon chooser's caption, or the B1 Nav's missing-driver notice.
    Label1->setVisible(garmin || (flymasterB1 && m_b1LibraryMissing));
    Label2->setVisible(garmin);
    ComboBoxGarminIcon->setVisible(garmin);
    CheckBoxUSB->setVisible(garmin);
    // Garmin over USB and the B1 Nav use no serial port, so the port combo and refresh button are
    // hidden for them.
    const bool usb = garmin && CheckBoxUSB->isChecked();
    ComboBoxCom->setVisible(!flymasterB1 && !usb);
    BitBtnRefresh->setVisible(!flymasterB1 && !usb);
    if (flymasterB1)
        LabelComErr->hide();
}

void TWPTcomm::afterOperation()
{
    if (m_upload)
        RxByteCount = m_upload->receivedBytes();
    applyButtons();
}

void TWPTcomm::ComboBoxDeviceChange()
{
    // Clears panels 0 to 2; the byte captions are put back at the end for serial devices.
    for (int i = 0; i < 3; ++i)
        SetPanel(i, QString());
    Memo1->clear();
    // The port is closed and the window waits up to PortCloseLimitMs for it, before another
    // device's upload can use it.
    if (Port->isOpen()) {
        Port->close();
        WaitUntil([this] { return !Port->isOpen(); }, PortCloseLimitMs, PortCloseStepMs);
    }
    const int nDevice = ComboBoxDevice->currentIndex() + 1;
    // Saved at once, so the next FormShow restores this device.
    settingsObjects().SettingsIni.WriteInteger(Section, QStringLiteral("nDevice"), nDevice);
    ProgressBar1->hide();
    m_entry = EntryOf(nDevice);
    const WptDeviceEntry *e = m_entry;
    DeviceKind = e ? e->Kind : WptKindNone;
    DeviceSection = e ? QString::fromUtf8(e->Section) : QString();
    // Both the typed pointer and the upload are dropped, along with any type read or ready state,
    // so the buttons fall back until the new upload reports.
    m_garmin = nullptr;
    m_upload.reset();
    FlymasterFound = false;
    m_b1LibraryMissing = false;
    Label1->setStyleSheet(QString());
    if (!e) {
        applyButtons();
        return;
    }
    if (DeviceKind == WptKindGarmin) {
        // The USB flag is restored from the "Upload" section before the upload is made, since Make
        // reads the box.
        CheckBoxUSB->setChecked(
            settingsObjects().SettingsIni.ReadBool(QStringLiteral("Upload"), QStringLiteral("USB"), false));
        Label1->setText(T(QStringLiteral("Icon für Wegpunkte im Garmin GPS auswählen")));
    }
    m_upload = e->Make({*Port, *m_b1, Listener(), XctDelay, CheckBoxUSB->isChecked()}, *e);
    if (DeviceKind == WptKindGarmin) {
        // The static_cast holds because the only Garmin entry's factory, MakeGarmin, builds a
        // GarminWptUpload.
        m_garmin = static_cast<GarminWptUpload *>(m_upload.get());
        m_garmin->setSymbol(GarminSymbol);
    }
    applyButtons();
    // The B1 Nav is searched through prepare at once; port setup and refresh are skipped because
    // it has no serial port.
    if (e->PortSearch == Ports::FtdiBus) {
        showB1Search(RunUpload([this](OperationContext &ctx) { return m_upload->prepare(ctx); }));
        return;
    }

    configurePorts(e);
    // Garmin over USB skips the refresh, so no serial port is opened for it.
    if (!(DeviceKind == WptKindGarmin && CheckBoxUSB->isChecked()))
        BitBtnRefreshClick();
    SetPanel(0, BytesInBufferCaption);
    SetPanel(1, BytesReceivedCaption);
}

void TWPTcomm::configurePorts(const WptDeviceEntry *e)
{
    DeviceWindowStyle &s = editStyle();
    s.SettingsSection = e ? QString::fromUtf8(e->Section) : Section;
    // With no entry the FtdiBus branch is taken, so no serial ports are listed.
    switch (e ? e->PortSearch : Ports::FtdiBus) {
    case Ports::CoMo:
        s.PortSearch = [] { return FindFtdiComPorts(QStringLiteral("FT245R")); };
        break;
    case Ports::Flymaster:
        s.PortSearch = [] { return FindComPorts(QStringLiteral("Flymaster")); };
        break;
    case Ports::Without:
        s.PortSearch = [] { return FindComPortsWithout(QStringLiteral("Flymaster")); };
        break;
    case Ports::FtdiBus:
        // No serial port: the B1 Nav is reached through the FTDI driver.
        s.PortSearch = [] { return QStringList(); };
        break;
    }
}

void TWPTcomm::showB1Search(const DeviceStatus &found)
{
    FlymasterFound = found.ok();
    // Only a Refused error that carries text counts as a missing driver library; any other failure
    // just leaves FlymasterFound false.
    if (!found && found.error().Kind == DeviceErrorKind::Refused && !found.error().Text.isEmpty()) {
        // The driver library is missing: said in red where the icon caption stands.
        m_b1LibraryMissing = true;
        Label1->setText(found.error().Text);
        Label1->setStyleSheet(QStringLiteral("color: red"));
    }
    applyButtons();
}

void TWPTcomm::SpinEditPilotNrChange()
{
    applyButtons();
}

void TWPTcomm::CheckBoxUSBClick()
{
    if (DeviceKind != WptKindGarmin || !m_garmin)
        return;
    const bool on = CheckBoxUSB->isChecked();
    SetPanel(2, QString());
    settingsObjects().SettingsIni.WriteBool(QStringLiteral("Upload"), QStringLiteral("USB"), on);
    // Turning USB on frees the serial port; the setting is written first, so it survives even if
    // the close fails.
    if (on && Port->isOpen())
        Port->close();
    // Back on the serial link: the stored port is listed and opened again.
    if (!on && !Port->isOpen())
        BitBtnRefreshClick();
    ProgressBar1->hide();
    // The type is read again over the other link.
    m_garmin->setUsb(on);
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
    // The index is stored only when the text is one of the items; a typed symbol that is valid
    // still takes effect but is not saved.
    if (index >= 0)
        settingsObjects().SettingsIni.WriteInteger(Section, QStringLiteral("GarminIcon"), index);
    const std::optional<int> symbol = GarminSymbolOfItem(text);
    if (!symbol) {
        // An invalid text is reported and GarminSymbol keeps its previous value; m_lastIconText
        // already holds the bad text, so the same text does not raise the message twice.
        rtl::ErrorMessage(QStringLiteral("'%1' is not a valid integer value").arg(text));
        return;
    }
    GarminSymbol = quint16(*symbol);
    if (m_garmin)
        m_garmin->setSymbol(GarminSymbol);
}

// ---- Commands

void TWPTcomm::sendList(const std::vector<TWpt> &list)
{
    if (!m_upload)
        return;
    m_sending = true;
    bnSendWPT->setEnabled(false);
    // The progress range is the waypoint count: 25 waypoints give 0 to 25, and an empty list gives
    // 0 to 0.
    ProgressBar1->setRange(0, int(list.size()));
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    Memo1->clear();
    const DeviceStatus sent = RunUpload([&](OperationContext &ctx) { return m_upload->send(ctx, list); });
    if (sent)
        AddMemoLine(UploadDoneText());
    ProgressBar1->hide();
    // m_sending is cleared before afterOperation, so applyButtons can enable Send again.
    m_sending = false;
    afterOperation();
}

void TWPTcomm::bnSendWPTClick()
{
    const WaypointData &data = waypointData();
    // Slot 0 of WptList is skipped: with WptCount 3, slots 1 to 3 are copied, and with WptCount 0
    // an empty list goes out.
    const std::vector<TWpt> list(data.WptList.begin() + 1, data.WptList.begin() + 1 + data.WptCount);
    sendList(list);
}

void TWPTcomm::bnSendPilotClick()
{
    // The pilot-identification waypoint goes alone; the program's list stays
    // as it is.
    RxByteCount = 0;
    Memo1->clear();
    // A one-element list built from the device kind and the spin value; sendList resets and
    // refills the memo and progress bar as for a full list.
    sendList({PilotIdWaypoint(DeviceKind, SpinEditPilotNr->value())});
}

void TWPTcomm::bnAskIDClick()
{
    if (!m_upload)
        return;
    Memo1->clear();
    RunUpload([this](OperationContext &ctx) { return m_upload->identify(ctx); });
    afterOperation();
}

void TWPTcomm::bnPruefenClick()
{
    if (!m_upload)
        return;
    RxByteCount = 0;
    Memo1->clear();
    const DeviceResult<ReadBackTally> tally =
        RunUpload([this](OperationContext &ctx) { return m_upload->readBack(ctx); });
    if (tally)
        for (const QString &line : PilotIdVerdict(*tally))
            AddMemoLine(line);
    ProgressBar1->hide();
    afterOperation();
}

void TWPTcomm::bnEraseWPTRTClick()
{
    if (!m_upload)
        return;
    Memo1->clear();
    RxByteCount = 0;
    const QString question = DeviceKind == WptKindMlr
        ? T(QStringLiteral("Diese Aktion stellt alle Einstellungen des MLR zurück und löscht alle Wegpunkte, Routen "
                           "und Karten"))
        : T(QStringLiteral("Diese Aktion löscht alle Routen und Wegpunkte"));
    // Only an explicit Yes erases; for the MLR kind the question also warns that settings and maps
    // go.
    if (rtl::Confirm(question + QStringLiteral("!\n") + T(QStringLiteral("Wollen Sie das wirklich")) + u'?')
        != rtl::Yes)
        return;
    RunUpload([this](OperationContext &ctx) { return m_upload->erase(ctx); });
    ProgressBar1->hide();
    afterOperation();
}

void TWPTcomm::bnGarminTypClick()
{
    if (!m_garmin)
        return;
    Memo1->clear();
    // For Garmin, prepare is the type request; afterOperation then enables Send once the upload
    // reports that it is ready.
    RunUpload([this](OperationContext &ctx) { return m_garmin->prepare(ctx); });
    afterOperation();
}

void ShowWPTcomm()
{
    // ShowDeviceWindow is given TWPTcomm as the window type to show.
    ShowDeviceWindow<TWPTcomm>();
}
