/*
 * Runs the window that uploads one marked airspace to a flight instrument: Compeo or SKYTRAXX
 * through a PBR upload object, Flymaster SD, MLR or Garmin. DeviceChange is the hub: it stores the
 * chosen device, rewrites both memos, refills the check list from the marked airspace, creates
 * that device's upload object, sets the point limit and then calls applyVisibility. Shared state
 * lives in uploadAirspace() (device, firmware choice, point limit, EraseAll, ListShowsMarked).
 * m_filling mutes the list's itemChanged reaction during fills done by the code, and m_sending
 * blocks re-entry and gathers line errors. The Compeo commands erase, list and counts all end in
 * compeoAnswerComplete, which replaces the list with names read from the instrument.
 */
#include "mainprogram/varios/upload/formuploadairspace.h"

#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/lineerrors.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/instruments/upload/airspacesentences.h"
#include "mainprogram/instruments/upload/wptuploadtext.h"
#include "mainprogram/windowbase/handlerguard.h"
#include "platform/codepage.h"
#include "platform/prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <utility>

namespace {
// Settings keys, all stored under the "Upload" section.
const QString Section = QStringLiteral("Upload");
const QString KeyDevice = QStringLiteral("Device");
const QString KeyFirmware = QStringLiteral("FirmwareVers");
const QString KeyWarnDistance = QStringLiteral("WarnDistanz");
const QString KeyUsb = QStringLiteral("USB");

// Point limit copied into st.PointLimit in DeviceChange: Choice1Limit for firmware choice 1 and
// Choice2Limit for choice 2. SKYTRAXX always takes choice 2.
constexpr int Choice1Limit = 13;
constexpr int Choice2Limit = 100;
// Maximum text length for the PBR comment and name edits; names sent for a selective erase are
// also cut to this length.
constexpr int PbrNameLength = 17;
constexpr int GarminNameLength = 50;
// Widths of the six status panels; this window writes panels 0 to 3.
constexpr std::array<int, UploadPanelCount> PanelWidths = {150, 150, 270, 50, 40, 20};

// The combo index becomes st.UploadDevice and is compared with the AirspaceDevice constants, so
// this order must match them. FormShow and DeviceChange accept indices 0 to 5.
const char *const DeviceItems[] = {"Gerät auswählen", "Compeo, 5030,...", "MLR", "Garmin als Track", "SKYTRAXX",
                                   "Flymaster SD"};
// Index 0 means no firmware chosen, and indices 1 and 2 are the firmware choices stored as
// FirmwareChoice.
const char *const FirmwareItems[] = {"Firmware Vers?", "FW 2.16 - 2.19", "FW 2.20"};

DeviceWindowStyle Style()
{
    DeviceWindowStyle s = TUploadWindow::UploadStyle(Section);
    s.CaptionVerb = QStringLiteral("Upload Airspace in Fluginstrument");
    s.ErrorsToMemo = true;
    s.ClearPanelBeforeErrors = true;
    s.ReportAlmostFull = false;
    return s;
}

bool IsPbrDevice(int device)
{
    // Compeo and SKYTRAXX share the PBR upload path, the warn distance, the name and comment
    // fields, and the point-limit logic.
    return device == AirspaceDeviceCompeo || device == AirspaceDeviceSkytraxx;
}
} // namespace

TFormUploadAirspace::TFormUploadAirspace()
    : TUploadWindow(Style(), PanelWidths)
{
    setObjectName(QStringLiteral("TFormUploadAirspace"));
    // MemoAirspace is the base window's Memo1 under a second name, not a new widget.
    MemoAirspace = Memo1;
    MemoAirspace->setObjectName(QStringLiteral("MemoAirspace"));
    MemoAirspace->setFont(QFont(QStringLiteral("Courier New")));
    Label1->hide();

    auto *grid = new QGridLayout;
    for (const char *item : DeviceItems)
        ComboBoxDevice->addItem(QString::fromUtf8(item));
    ComboBoxFirmwareVersion = new QComboBox(this);
    ComboBoxFirmwareVersion->setObjectName(QStringLiteral("ComboBoxFirmwareVersion"));
    for (const char *item : FirmwareItems)
        ComboBoxFirmwareVersion->addItem(QString::fromUtf8(item));
    CheckBoxUSB = new QCheckBox(QStringLiteral("USB"), this);
    CheckBoxUSB->setObjectName(QStringLiteral("CheckBoxUSB"));
    rbPolygone = new QRadioButton(QStringLiteral("nur Polygone"), this);
    rbPolygone->setObjectName(QStringLiteral("rbPolygone"));
    rbElemente = new QRadioButton(QStringLiteral("alle Elemente"), this);
    rbElemente->setObjectName(QStringLiteral("rbElemente"));
    rbElemente->setChecked(true);
    grid->addWidget(ComboBoxDevice, 0, 0);
    grid->addWidget(ComboBoxFirmwareVersion, 0, 1);
    grid->addWidget(CheckBoxUSB, 0, 2);
    grid->addWidget(rbPolygone, 0, 3);
    grid->addWidget(rbElemente, 0, 4);

    LabelName = new QLabel(QStringLiteral("Bezeichnung"), this);
    LabelName->setObjectName(QStringLiteral("LabelName"));
    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    LabelKommentar = new QLabel(QStringLiteral("Kommentar"), this);
    LabelKommentar->setObjectName(QStringLiteral("LabelKommentar"));
    EditKommentar = new QLineEdit(this);
    EditKommentar->setObjectName(QStringLiteral("EditKommentar"));
    EditKommentar->setMaxLength(PbrNameLength);
    LabelWarndist = new QLabel(QStringLiteral("Warndistanz"), this);
    LabelWarndist->setObjectName(QStringLiteral("LabelWarndist"));
    ComboBoxWarndist = new QComboBox(this);
    ComboBoxWarndist->setObjectName(QStringLiteral("ComboBoxWarndist"));
    // The warn-distance combo index is what is stored under KeyWarnDistance; DeviceChange clamps
    // it on reading.
    for (const char *item : WarnDistanceItems)
        ComboBoxWarndist->addItem(QString::fromLatin1(item));
    grid->addWidget(LabelName, 1, 0);
    grid->addWidget(EditName, 1, 1, 1, 2);
    grid->addWidget(LabelWarndist, 1, 3);
    grid->addWidget(ComboBoxWarndist, 1, 4);
    grid->addWidget(LabelKommentar, 2, 0);
    grid->addWidget(EditKommentar, 2, 1, 1, 2);
    Content->addLayout(grid);

    auto *row = new QHBoxLayout;
    CheckListBoxAirspace = new QListWidget(this);
    CheckListBoxAirspace->setObjectName(QStringLiteral("CheckListBoxAirspace"));
    CheckListBoxAirspace->setFont(QFont(QStringLiteral("Courier New")));
    auto *previewColumn = new QVBoxLayout;
    CTR = new QLabel(this);
    CTR->setObjectName(QStringLiteral("CTR"));
    CTR->setFixedSize(AirspacePreviewSize, AirspacePreviewSize);
    lbPunkte = new QLabel(this);
    lbPunkte->setObjectName(QStringLiteral("lbPunkte"));
    QFont bold = lbPunkte->font();
    bold.setBold(true);
    lbPunkte->setFont(bold);
    previewColumn->addWidget(CTR);
    previewColumn->addWidget(lbPunkte);
    previewColumn->addStretch();
    row->addWidget(CheckListBoxAirspace, 1);
    row->addLayout(previewColumn);
    Content->addLayout(row);

    MemoDevice = new QPlainTextEdit(this);
    MemoDevice->setObjectName(QStringLiteral("MemoDevice"));
    MemoDevice->setReadOnly(true);
    MemoDevice->setStyleSheet(QStringLiteral("color: red"));
    MemoDevice->setMaximumHeight(90);
    Content->addWidget(MemoDevice);

    bnEraseCompeo = addButton(QStringLiteral("bnEraseCompeo"), QStringLiteral("Lufträume löschen"),
                              [this] { bnEraseCompeoClick(); });
    MarkErasingButton(bnEraseCompeo);
    bnRequestCompeo = addButton(QStringLiteral("bnRequestCompeo"), QStringLiteral("Liste auslesen"),
                                [this] { bnRequestCompeoClick(); });
    bnReqCTRdataCompeo = addButton(QStringLiteral("bnReqCTRdataCompeo"), QStringLiteral("CTR Info lesen"),
                                   [this] { bnReqCTRdataCompeoClick(); });
    bnGarminTyp = addButton(QStringLiteral("bnGarminTyp"), QStringLiteral("Lies GPS Typ"), [this] { bnGarminTypClick(); });
    bnSendCompeoSKYTRAXX = addButton(QStringLiteral("bnSendCompeoSKYTRAXX"), QStringLiteral("Senden"),
                                     [this] { bnSendCompeoSKYTRAXXClick(); });
    bnSendMLR = addButton(QStringLiteral("bnSendMLR"), QStringLiteral("Senden"), [this] { bnSendMLRClick(); });
    bnSendGarmin = addButton(QStringLiteral("bnSendGarmin"), QStringLiteral("Senden"), [this] { bnSendGarminClick(); });
    bnSendFlymasterSD = addButton(QStringLiteral("bnSendFlymasterSD"), QStringLiteral("Senden"),
                                  [this] { bnSendFlymasterSDClick(); });

    // A drained transmit buffer is reported in status panel 2.
    connectGuarded(Port, &DevicePort::transmitEmpty, this, &TFormUploadAirspace::VaComm1TxEmpty);
    // The memo's line errors of a Compeo exchange stay when its answer is
    // evaluated.
    connectGuarded(Port, &DevicePort::lineError, this, [this](quint32 mask) {
        // Errors are collected only while a send or Compeo command runs. The list is cleared at
        // each start, and compeoAnswerComplete appends it to the memo.
        if (m_sending)
            m_lineErrors << LineErrorTexts(mask);
    });
    connectGuarded(ComboBoxDevice, &QComboBox::activated, this, [this](int) { DeviceChange(); });
    connectGuarded(rbPolygone, &QRadioButton::clicked, this, [this](bool) { DeviceChange(); });
    connectGuarded(rbElemente, &QRadioButton::clicked, this, [this](bool) { DeviceChange(); });
    connectGuarded(ComboBoxFirmwareVersion, &QComboBox::activated, this,
                   [this](int) { ComboBoxFirmwareVersionChange(); });
    connectGuarded(ComboBoxWarndist, &QComboBox::activated, this, [this](int) { ComboBoxWarndistChange(); });
    connectGuarded(CheckBoxUSB, &QCheckBox::clicked, this, [this](bool) { CheckBoxUSBClick(); });
    connectGuarded(CheckListBoxAirspace, &QListWidget::itemChanged, this, [this](QListWidgetItem *) {
        // setEntries, reducePoints and the element check set m_filling, so only the user's own
        // check clicks reach the code below.
        if (m_filling)
            return;
        // A check click on the names read from the Compeo: only the checked
        // ones are erased from now on.
        UploadAirspaceState &st = uploadAirspace();
        // While the list shows instrument names (ListShowsMarked false), any check click turns the
        // next erase into a selective one.
        if (!st.ListShowsMarked)
            st.EraseAll = false;
        CheckListBoxAirspaceClickCheck();
    });
}

TFormUploadAirspace::~TFormUploadAirspace() = default;

// ---- Showing and layout

void TFormUploadAirspace::FormShow()
{
    UploadAirspaceState &st = uploadAirspace();
    SettingsStore &ini = settingsObjects().SettingsIni;
    MemoDevice->clear();
    // The default is firmware 1. Stored values outside 1 and 2 become 0 ("Firmware Vers?"), for
    // example 3 gives 0, which later sets a point limit of 0 and a prompt to choose.
    int firmware = ini.ReadInteger(Section, KeyFirmware, 1);
    if (firmware < 1 || firmware > 2)
        firmware = 0;
    ComboBoxFirmwareVersion->setCurrentIndex(firmware);
    st.FirmwareChoice = firmware;
    // Device indices outside 1 to 5 become 0, the "choose a device" entry.
    int device = ini.ReadInteger(Section, KeyDevice, 0);
    if (device < 1 || device > 5)
        device = 0;
    ComboBoxDevice->setCurrentIndex(device);
    // The port list selects the stored port and lays the window out for the
    // device; without a matching port the layout still runs once.
    m_portMatched = false;
    TUploadWindow::FormShow();
    // PortChanged sets m_portMatched and has already run DeviceChange; this avoids laying the
    // window out twice.
    if (!m_portMatched)
        DeviceChange();
    // Each showing starts with the list on the marked airspace and an erase meaning all airspaces,
    // whatever the last showing left.
    st.ListShowsMarked = true;
    st.EraseAll = true;
    if (st.UploadDevice == AirspaceDeviceGarmin && garminNamedTracks()) {
        EditName->show();
        LabelName->show();
    }
}

void TFormUploadAirspace::PortChanged(bool opened)
{
    // A closed port resets the port chooser to its first entry. Either way DeviceChange rebuilds
    // the layout and the upload object for the device.
    if (!opened)
        ComboBoxCom->setCurrentIndex(0);
    m_portMatched = true;
    DeviceChange();
}

void TFormUploadAirspace::ClearPanel()
{
    // Resets the PBR object's byte counters together with panels 0 to 2; panel 3 is left as it is.
    if (m_pbr)
        m_pbr->resetCounts();
    for (int i = 0; i < 3; ++i)
        SetPanelText(i, QString());
}

void TFormUploadAirspace::ShowUploadError(const DeviceError &error)
{
    // Port failures go to the base report. A lost cable shows the error label and a memo line with
    // optional detail. A cancel shows nothing, and other errors add their text only when it is
    // non-empty.
    switch (error.Kind) {
    case DeviceErrorKind::Port:
        ReportPortFailure(error.Text);
        break;
    case DeviceErrorKind::CableGone:
        LabelComErr->show();
        MemoDevice->appendPlainText(T(QStringLiteral("Verbindung zum Gerät unterbrochen"))
                                    + (error.Text.isEmpty() ? QString() : QStringLiteral(": ") + error.Text));
        break;
    case DeviceErrorKind::Cancelled:
        break;
    default:
        if (!error.Text.isEmpty())
            MemoDevice->appendPlainText(error.Text);
        break;
    }
}

void TFormUploadAirspace::DeviceMemoLine(const QString &line)
{
    MemoDevice->appendPlainText(line);
}

void TFormUploadAirspace::ClearDeviceMemo()
{
    MemoDevice->clear();
}

bool TFormUploadAirspace::ElementsMode() const
{
    const UploadAirspaceState &st = uploadAirspace();
    // True only for a Compeo with firmware choice 2 and "alle Elemente" checked. SKYTRAXX never
    // uses elements, even though it takes choice 2 for its limits.
    return st.UploadDevice == AirspaceDeviceCompeo && st.FirmwareChoice == 2 && rbElemente->isChecked();
}

std::vector<bool> TFormUploadAirspace::CheckedEntries() const
{
    std::vector<bool> checked;
    for (int i = 0; i < CheckListBoxAirspace->count(); ++i)
        checked.push_back(CheckListBoxAirspace->item(i)->checkState() == Qt::Checked);
    return checked;
}

int TFormUploadAirspace::CheckedCount() const
{
    int n = 0;
    for (bool c : CheckedEntries())
        n += c ? 1 : 0;
    return n;
}

void TFormUploadAirspace::setEntries(const QStringList &entries, bool checked)
{
    // m_filling covers the clear and every insert, so the itemChanged handler ignores this fill.
    m_filling = true;
    CheckListBoxAirspace->clear();
    for (const QString &e : entries) {
        auto *item = new QListWidgetItem(e, CheckListBoxAirspace);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
}

void TFormUploadAirspace::fillList()
{
    const TAirspace &a = uploadAirspace().MarkedAirspace;
    QStringList entries;
    // In elements mode the list is filled and the function returns without refreshing counts; the
    // PBR branch of DeviceChange does that later.
    if (ElementsMode()) {
        for (const TAirspaceElement &e : a.Elements)
            entries << AirspaceElementEntry(e);
        setEntries(entries, true);
        return;
    }
    for (const TLatLon &p : a.Points)
        entries << AirspacePointEntry(p);
    setEntries(entries, true);
    // In point mode the counts, send state and preview are refreshed right away.
    CheckListBoxAirspaceClickCheck();
}

void TFormUploadAirspace::DeviceChange()
{
    UploadAirspaceState &st = uploadAirspace();
    const TAirspace &a = st.MarkedAirspace;
    SettingsStore &ini = settingsObjects().SettingsIni;
    lbPunkte->show();
    int device = ComboBoxDevice->currentIndex();
    // An index of -1 (nothing selected) or one out of range is treated as no device.
    if (device < 0 || device > 5)
        device = AirspaceDeviceNone;
    st.UploadDevice = device;
    // Written at once so the next FormShow restores this device.
    ini.WriteInteger(Section, KeyDevice, device);
    st.ListShowsMarked = true;

    SetPanelText(0, T(QStringLiteral("Bytes im Puffer")));
    SetPanelText(1, T(QStringLiteral("Bytes empfangen")));
    SetPanelText(2, T(QStringLiteral("Fehlermeldungen")));
    CheckBoxUSB->hide();

    MemoAirspace->clear();
    MemoDevice->clear();
    // Only the Compeo asks for a firmware version; SKYTRAXX is fixed to choice 2 below.
    ComboBoxFirmwareVersion->setVisible(device == AirspaceDeviceCompeo);
    AddMemoLine(T(QStringLiteral("Bezeichnung")) + QStringLiteral(": ") + a.Name);
    AddMemoLine(T(QStringLiteral("Untergrenze")) + QStringLiteral(": ") + a.Lower);
    AddMemoLine(T(QStringLiteral("Obergrenze")) + QStringLiteral(": ") + a.Upper);
    // A null class character gives an empty text instead of a stray character.
    AddMemoLine(T(QStringLiteral("Klasse")) + QStringLiteral(": ") + (a.Class.isNull() ? QString() : QString(a.Class)));

    // fillList sees the device just stored in st.UploadDevice, so ElementsMode is already right
    // for this device.
    fillList();

    // Non-PBR devices lose the warn-distance and element/polygon controls; the PBR branch shows
    // its own controls again.
    const bool hideExtras = !IsPbrDevice(device);
    if (hideExtras) {
        LabelWarndist->hide();
        ComboBoxWarndist->hide();
        rbPolygone->hide();
        rbElemente->hide();
    }
    switch (device) {
    case AirspaceDeviceCompeo:
    case AirspaceDeviceSkytraxx: {
        // A new upload: no XOFF holds it; the SKYTRAXX's bytes are not read.
        m_pbr = std::make_unique<PbrAirspaceUpload>(*Port, Listener(), device == AirspaceDeviceCompeo);
        if (device == AirspaceDeviceCompeo)
            MemoDevice->appendPlainText(T(QStringLiteral("Diese Funktion erfordert Geräte-Firmware 2.16a oder höher"))
                                        + u'.');
        else
            MemoDevice->appendPlainText(T(QStringLiteral("Diese Funktion erfordert SKYTRAXX Firmware 3.20 oder höher"))
                                        + u'.');
        // The radio buttons are hidden, and shown again only for a Compeo with firmware choice 2.
        rbPolygone->hide();
        rbElemente->hide();
        // SKYTRAXX is treated as choice 2: it gets the limit of 100 but no Compeo limit lines in
        // the memo.
        const int choice = device == AirspaceDeviceSkytraxx ? 2 : st.FirmwareChoice;
        const QString limits = T(QStringLiteral("Maximale Anzahl Lufträume"));
        const QString corners = T(QStringLiteral("Maximale Anzahl von Eckpunkten je Luftraum"));
        if (choice == 1) {
            st.PointLimit = Choice1Limit;
            if (device == AirspaceDeviceCompeo)
                MemoDevice->appendPlainText(limits + QStringLiteral(": 10  ") + corners + QStringLiteral(": 13"));
        } else if (choice == 2) {
            st.PointLimit = Choice2Limit;
            if (device == AirspaceDeviceCompeo) {
                MemoDevice->appendPlainText(limits + QStringLiteral(": 300  ") + corners + QStringLiteral(": 100"));
                rbPolygone->show();
                rbElemente->show();
            }
        } else {
            // With no firmware chosen the limit is 0, so the fit test n >= 1 && n <= 0 fails and
            // Send stays disabled.
            st.PointLimit = 0;
            MemoDevice->appendPlainText(T(QStringLiteral("Bitte wählen Sie die Firmware Version des Geräts aus")));
        }
        LabelWarndist->show();
        ComboBoxWarndist->show();
        ComboBoxWarndist->setCurrentIndex(
            std::clamp(ini.ReadInteger(Section, KeyWarnDistance, WarnDistanceDefault), 0, ComboBoxWarndist->count() - 1));
        if (ElementsMode())
            lbPunkte->hide();
        // Each new layout makes the erase button erase all again.
        st.EraseAll = true;
        EditName->setMaxLength(PbrNameLength);
        CheckListBoxAirspaceClickCheck();
        // Elements are never reduced: they describe the boundary as a whole.
        if (choice > 0 && !ElementsMode())
            reducePoints();
        break;
    }
    case AirspaceDeviceFlymasterSd:
        m_sd = std::make_unique<FlymasterSdAirspaceUpload>(*Port, Listener());
        MemoDevice->appendPlainText(QStringLiteral(
            "WARNING: Send will erase all airspaces in the Flymaster SD and will only upload a single airspace!"));
        MemoDevice->appendPlainText(QStringLiteral("For more airspaces use Flymaster Designer Software"));
        break;
    case AirspaceDeviceMlr:
        m_mlr = std::make_unique<MlrAirspaceUpload>(*Port, Listener());
        MemoDevice->appendPlainText(T(QStringLiteral("MLR Einstellung")) + QStringLiteral(": ") + T(QStringLiteral("PLOTTER"))
                                    + QStringLiteral(" -> ") + T(QStringLiteral("MENU")));
        MemoDevice->appendPlainText(QStringLiteral("-> ") + T(QStringLiteral("KARTENMENU")) + QStringLiteral(" -> ")
                                    + T(QStringLiteral("KARTE EINGEBEN")));
        MemoDevice->appendPlainText(T(QStringLiteral("Wenn alle Lufträume übertragen sind")) + QStringLiteral(" -> ")
                                    + T(QStringLiteral("OK")));
        MemoDevice->appendPlainText(T(QStringLiteral("Maximal 1000 Eckpunkte erlaubt")) + u'.');
        break;
    case AirspaceDeviceGarmin:
        CheckBoxUSB->setChecked(ini.ReadBool(Section, KeyUsb, false));
        m_garmin = std::make_unique<GarminAirspaceUpload>(*Port, Listener(), CheckBoxUSB->isChecked());
        // Called back by the Garmin object; shows or hides the name fields to match named-track
        // support.
        m_garmin->onNamedTracks = [this](bool named) {
            LabelName->setVisible(named);
            EditName->setVisible(named);
        };
        CheckBoxUSB->show();
        EditName->setMaxLength(GarminNameLength);
        // Visibility is applied before the type query and again after the switch.
        applyVisibility();
        bnGarminTypClick();
        break;
    default:
        break;
    }
    applyVisibility();
}

void TFormUploadAirspace::applyVisibility()
{
    const UploadAirspaceState &st = uploadAirspace();
    const TAirspace &a = st.MarkedAirspace;
    const int device = st.UploadDevice;
    // A COM port is recognised by a case-insensitive "COM" prefix, so "com3" counts. The COM-based
    // send buttons appear only then.
    const bool onCom = ComboBoxCom->currentText().toUpper().startsWith(QStringLiteral("COM"));
    const bool usb = CheckBoxUSB->isChecked();
    bnSendCompeoSKYTRAXX->setVisible(IsPbrDevice(device) && onCom);
    bnEraseCompeo->setVisible(device == AirspaceDeviceCompeo && onCom);
    bnRequestCompeo->setVisible(device == AirspaceDeviceCompeo && onCom);
    bnReqCTRdataCompeo->setVisible(device == AirspaceDeviceCompeo && onCom && st.FirmwareChoice == 2);
    // Garmin works over USB or COM; its send button follows the type button's visibility.
    bnGarminTyp->setVisible(device == AirspaceDeviceGarmin && (usb || onCom));
    bnSendGarmin->setVisible(bnGarminTyp->isVisibleTo(this));
    bnSendMLR->setVisible(device == AirspaceDeviceMlr && onCom);
    bnSendFlymasterSD->setVisible(device == AirspaceDeviceFlymasterSd && onCom);
    // With Garmin over USB the port chooser and its refresh button are hidden.
    ComboBoxCom->setVisible(!(device == AirspaceDeviceGarmin && usb));
    BitBtnRefresh->setVisible(ComboBoxCom->isVisibleTo(this));

    // The label shows the current limit, for example "Bezeichnung (17 Zeichen)" for PBR devices or
    // 50 for Garmin.
    LabelName->setText(T(QStringLiteral("Bezeichnung")) + QStringLiteral(" (") + QString::number(EditName->maxLength())
                       + u' ' + T(QStringLiteral("Zeichen")) + u')');
    const bool named = IsPbrDevice(device) || (device == AirspaceDeviceGarmin && garminNamedTracks());
    LabelName->setVisible(named);
    EditName->setVisible(named);
    LabelKommentar->setVisible(IsPbrDevice(device));
    EditKommentar->setVisible(IsPbrDevice(device));
    // The name is rebuilt from the airspace on every call and overwrites edits: name "CTR A",
    // lower "GND", upper "FL100" give "CTR A GND>FL100".
    EditName->setText(a.Name.trimmed() + u' ' + a.Lower.trimmed() + u'>' + a.Upper.trimmed());
    // Only SKYTRAXX, and a Compeo with firmware 2, get the limits as a comment.
    if (device == AirspaceDeviceSkytraxx || (device == AirspaceDeviceCompeo && st.FirmwareChoice == 2))
        EditKommentar->setText(a.Lower.trimmed() + u'>' + a.Upper.trimmed());
}

void TFormUploadAirspace::reducePoints()
{
    const UploadAirspaceState &st = uploadAirspace();
    std::vector<bool> checked = CheckedEntries();
    // ReduceAirspacePoints works on the current check flags against the point limit; the flags it
    // leaves in checked are written back to the rows.
    ReduceAirspacePoints(st.MarkedAirspace.Points, checked, st.PointLimit);
    // m_filling keeps these writes from being taken for user clicks. The loop stops at whichever
    // of the rows or flags runs out first.
    m_filling = true;
    for (int i = 0; i < CheckListBoxAirspace->count() && i < int(checked.size()); ++i)
        CheckListBoxAirspace->item(i)->setCheckState(checked[i] ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
    CheckListBoxAirspaceClickCheck();
}

void TFormUploadAirspace::ComboBoxFirmwareVersionChange()
{
    // The choice is stored in state and settings first, because DeviceChange reads it for the
    // limit, the memo lines and the radio buttons.
    uploadAirspace().FirmwareChoice = ComboBoxFirmwareVersion->currentIndex();
    settingsObjects().SettingsIni.WriteInteger(Section, KeyFirmware, ComboBoxFirmwareVersion->currentIndex());
    DeviceChange();
}

void TFormUploadAirspace::ComboBoxWarndistChange()
{
    settingsObjects().SettingsIni.WriteInteger(Section, KeyWarnDistance, ComboBoxWarndist->currentIndex());
}

void TFormUploadAirspace::CheckBoxUSBClick()
{
    SetPanelText(2, QString());
    const bool usb = CheckBoxUSB->isChecked();
    settingsObjects().SettingsIni.WriteBool(Section, KeyUsb, usb);
    // Switching to USB closes an open COM port so the Garmin path does not use it.
    if (usb && Port->isOpen())
        Port->close();
    applyVisibility();
}

void TFormUploadAirspace::VaComm1TxEmpty()
{
    SetPanelText(2, T(QStringLiteral("Tx-Puffer leer")));
}

// ---- The check list and the preview

void TFormUploadAirspace::CheckListBoxAirspaceClickCheck()
{
    UploadAirspaceState &st = uploadAirspace();
    const TAirspace &a = st.MarkedAirspace;
    // The all-elements rule applies only while the list shows the marked airspace, not the
    // instrument's names.
    const bool elements = ElementsMode() && st.ListShowsMarked;
    if (elements) {
        // Elements describe the boundary together: none may be left out.
        bool unchecked = false;
        m_filling = true;
        for (int i = 0; i < CheckListBoxAirspace->count(); ++i) {
            QListWidgetItem *item = CheckListBoxAirspace->item(i);
            if (item->checkState() != Qt::Checked) {
                unchecked = true;
                item->setCheckState(Qt::Checked);
            }
        }
        m_filling = false;
        if (unchecked) {
            MemoDevice->clear();
            MemoDevice->appendPlainText(QStringLiteral("Entfernen von Punkten ist nur im Polygonmodus erlaubt!"));
        }
    }
    // Instrument names have no geometry: the preview is blanked and the label says the erase will
    // hit only selected airspaces.
    if (!st.ListShowsMarked) {
        QPixmap blank(CTR->size());
        blank.fill(palette().button().color());
        CTR->setPixmap(blank);
        lbPunkte->setText(T(QStringLiteral("Lösche nur selektierte Lufträume")));
        return;
    }
    const int checked = CheckedCount();
    // In elements mode the count comes from CompeoAirspaceEntryCount, otherwise it is the number
    // of checked points. With limit 13, 14 checked points disable Send, and so do 0.
    const int n = elements ? CompeoAirspaceEntryCount(a, checked, true) : checked;
    const bool fits = n >= 1 && n <= st.PointLimit;
    bnSendCompeoSKYTRAXX->setEnabled(fits && !m_sending);
    // The limit line is added only when it is not already in the memo, so repeated clicks do not
    // pile it up.
    if (elements && n > st.PointLimit && st.PointLimit > 0) {
        const QString line = T(QStringLiteral("Maximale Anzahl von Eckpunkten je Luftraum")) + QStringLiteral(": ")
            + QString::number(st.PointLimit);
        if (!MemoDevice->toPlainText().contains(line))
            MemoDevice->appendPlainText(line);
    }
    if (st.UploadDevice == AirspaceDeviceMlr)
        bnSendMLR->setEnabled(checked >= 1);
    if (st.UploadDevice == AirspaceDeviceGarmin)
        garminSendUpdate();
    lbPunkte->setText(QString::number(checked) + u'/' + QString::number(a.PointCount) + u' '
                      + T(QStringLiteral("Eckpunkte")));
    // An empty flag vector draws no blue polygon in elements mode.
    drawPreview(elements ? std::vector<bool>() : CheckedEntries());
}

void TFormUploadAirspace::drawPreview(const std::vector<bool> &checked)
{
    const std::vector<TLatLon> &points = uploadAirspace().MarkedAirspace.Points;
    QPixmap picture(CTR->size());
    picture.fill(palette().button().color());
    // The frame is fitted to all points, not just the checked ones, and kept in m_frame.
    m_frame = MakePreviewFrame(points);
    if (!points.empty()) {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing, false);
        const int w = picture.width(), h = picture.height();
        p.setPen(QPen(QColor(128, 0, 0), 5));
        // A dark-red circle marks the first point.
        p.drawEllipse(PreviewXy(m_frame, points[0], w, h), 5, 5);
        p.setPen(QPen(Qt::red, 2));
        // Starting from the last point closes the red outline back to the first point.
        QPoint from = PreviewXy(m_frame, points.back(), w, h);
        for (const TLatLon &pt : points) {
            const QPoint to = PreviewXy(m_frame, pt, w, h);
            p.drawLine(from, to);
            from = to;
        }
        QPolygon chosen;
        // The blue polygon joins only checked points and stops at the shorter of the points and
        // flags.
        for (size_t i = 0; i < points.size() && i < checked.size(); ++i)
            if (checked[i])
                chosen << PreviewXy(m_frame, points[i], w, h);
        if (!chosen.isEmpty()) {
            p.setPen(QPen(Qt::blue, 2));
            p.drawPolygon(chosen);
        }
    }
    CTR->setPixmap(picture);
}

// ---- Sending

void TFormUploadAirspace::bnSendCompeoSKYTRAXXClick()
{
    UploadAirspaceState &st = uploadAirspace();
    // Blocks a second send while one runs; there is no PBR object until DeviceChange has selected
    // Compeo or SKYTRAXX.
    if (m_sending || !m_pbr)
        return;
    CompeoAirspaceUpload upload;
    upload.Skytraxx = st.UploadDevice == AirspaceDeviceSkytraxx;
    upload.FirmwareChoice = upload.Skytraxx ? 2 : st.FirmwareChoice;
    upload.ElementsMode = ElementsMode();
    upload.Name = EditName->text();
    upload.Comment = EditKommentar->text();
    upload.WarnDistance = WarnDistanceText(ComboBoxWarndist->currentText());
    // The sentences are built from the current checks before the memo and panels are reset.
    const QStringList sentences = CompeoAirspaceSentences(st.MarkedAirspace, CheckedEntries(), upload);

    ClearPanel();
    MemoAirspace->clear();
    // m_sending makes the line-error handler collect errors and keeps
    // CheckListBoxAirspaceClickCheck from enabling Send during the run.
    m_sending = true;
    m_lineErrors.clear();
    bnSendCompeoSKYTRAXX->setEnabled(false);
    const DeviceResult<PbrAirspaceAnswer> answered =
        RunUpload([&](OperationContext &ctx) { return m_pbr->send(ctx, sentences); });
    m_sending = false;
    bnSendCompeoSKYTRAXX->setEnabled(true);
    // The Compeo's answers are evaluated as every answer of it is.
    if (answered && !answered->Answers.isEmpty())
        compeoAnswerComplete(*answered);
    else
        CheckListBoxAirspaceClickCheck();
}

void TFormUploadAirspace::compeoCommandsEnabled(bool on)
{
    bnRequestCompeo->setEnabled(on);
    bnReqCTRdataCompeo->setEnabled(on);
    bnEraseCompeo->setEnabled(on);
}

void TFormUploadAirspace::compeoCommand(const CompeoCommand &command, bool lockCommands)
{
    if (!m_pbr)
        return;
    // Disabled until the instrument's answer has come, or its time is up.
    if (lockCommands)
        compeoCommandsEnabled(false);
    m_sending = true;
    m_lineErrors.clear();
    const DeviceResult<PbrAirspaceAnswer> answered =
        RunUpload([&](OperationContext &ctx) { return command(*m_pbr, ctx); });
    m_sending = false;
    if (answered)
        compeoAnswerComplete(*answered);
    compeoCommandsEnabled(true);
}

void TFormUploadAirspace::bnEraseCompeoClick()
{
    UploadAirspaceState &st = uploadAirspace();
    ClearPanel();
    // A selective erase with an empty list falls back to erasing all.
    if (!st.EraseAll && CheckListBoxAirspace->count() == 0)
        st.EraseAll = true;
    const QString question = st.EraseAll
        ? T(QStringLiteral("Wollen Sie wirklich alle Airspaces im angeschlossenen Gerät löschen"))
        : T(QStringLiteral("Wollen Sie wirklich die selektierten Airspaces im angeschlossenen Gerät löschen"));
    if (rtl::Confirm(question + u'?') != rtl::Yes)
        return;
    QStringList names;
    if (!st.EraseAll) {
        const std::vector<bool> checked = CheckedEntries();
        for (int i = 0; i < int(checked.size()); ++i)
            if (checked[i])
                names << CheckListBoxAirspace->item(i)->text().left(PbrNameLength);
    }
    MemoAirspace->clear();
    // From here the list shows what the instrument answers, not the marked airspace.
    st.ListShowsMarked = false;
    // Nothing checked: nothing to erase, and no answer to wait for.
    if (st.EraseAll || !names.isEmpty())
        compeoCommand([&names](PbrAirspaceUpload &pbr, OperationContext &ctx) { return pbr.erase(ctx, names); },
                      st.FirmwareChoice == 2);
    // With firmware 1 the erase is followed by a list request, without a lock, so the list shows
    // what remains.
    if (st.FirmwareChoice == 1)
        bnRequestCompeoClick();
    // Send stays off because the list no longer shows the marked airspace's points.
    bnSendCompeoSKYTRAXX->setEnabled(false);
}

void TFormUploadAirspace::bnRequestCompeoClick()
{
    UploadAirspaceState &st = uploadAirspace();
    ClearPanel();
    MemoAirspace->clear();
    st.ListShowsMarked = false;
    bnSendCompeoSKYTRAXX->setEnabled(false);
    compeoCommand([](PbrAirspaceUpload &pbr, OperationContext &ctx) { return pbr.list(ctx); },
                  st.FirmwareChoice == 2);
    bnSendCompeoSKYTRAXX->setEnabled(false);
}

void TFormUploadAirspace::bnReqCTRdataCompeoClick()
{
    UploadAirspaceState &st = uploadAirspace();
    ClearPanel();
    MemoAirspace->clear();
    st.ListShowsMarked = false;
    bnSendCompeoSKYTRAXX->setEnabled(false);
    // The counts request never locks the other Compeo buttons.
    compeoCommand([](PbrAirspaceUpload &pbr, OperationContext &ctx) { return pbr.counts(ctx); }, false);
    bnSendCompeoSKYTRAXX->setEnabled(false);
}

void TFormUploadAirspace::bnSendFlymasterSDClick()
{
    if (!m_sd)
        return;
    QStringList sentences;
    QString error;
    // "$PFMCTR" erases the instrument's airspaces: nothing goes out before
    // the limits have been read.
    if (!FlymasterAirspaceSentences(uploadAirspace().MarkedAirspace, sentences, error)) {
        MemoDevice->appendPlainText(error);
        return;
    }
    bnSendFlymasterSD->setEnabled(false);
    m_sending = true;
    // m_sdSending makes done() defer a close until this run has ended.
    m_sdSending = true;
    RunUpload([&](OperationContext &ctx) { return m_sd->send(ctx, sentences); });
    m_sending = false;
    m_sdSending = false;
    // A close requested during the send is taken once through exchange and carried out only after
    // the run has returned.
    if (const std::optional<int> close = std::exchange(m_closeAfterSend, std::nullopt)) {
        // The memo goes with the window: what the stop left behind is said
        // in a box.
        if (m_sd->leftErased())
            rtl::ShowMessage(T(QString::fromUtf8(FlymasterAirspacesErasedText)));
        done(*close);
    }
}

void TFormUploadAirspace::done(int result)
{
    if (m_sdSending) {
        // During a Flymaster send the close result is stored and the operation stopped;
        // bnSendFlymasterSDClick then completes the close.
        m_closeAfterSend = result;
        StopOperation();
        return;
    }
    TUploadWindow::done(result);
}

// ---- Receiving

void TFormUploadAirspace::compeoAnswerComplete(const PbrAirspaceAnswer &answer)
{
    UploadAirspaceState &st = uploadAirspace();
    SetPanelText(0, T(QStringLiteral("Bytes im Puffer")) + QStringLiteral(": 0"));
    SetPanelText(3, QString());
    CompeoAnswerWords words;
    // The answer words are translated before evaluation, so the memo and counts appear in the UI
    // language.
    words.CtrCount = T(words.CtrCount);
    words.FreeElements = T(words.FreeElements);
    // The memo holds what went out, the answer as evaluated, and the line
    // errors reported meanwhile.
    const CompeoAnswerResult r = EvaluateCompeoAirspaceAnswer(answer.Answers, st.FirmwareChoice, words);
    // The memo holds the sent lines, then the evaluated answer, then the collected line errors,
    // one per line.
    MemoAirspace->setPlainText((answer.Sent + r.Memo + m_lineErrors).join(u'\n'));
    // Names read from the instrument replace the list, all unchecked; setEntries keeps the handler
    // from treating this as a click.
    setEntries(r.Names, false);
    if (!r.Error.isEmpty())
        MemoDevice->appendPlainText(r.Error);
    if (answer.Incomplete)
        MemoDevice->appendPlainText(UploadTransferErrorText());
    // With ListShowsMarked false this refresh blanks the preview and shows the selective-erase
    // hint.
    CheckListBoxAirspaceClickCheck();
}

void ShowUploadAirspace()
{
    ShowDeviceWindow<TFormUploadAirspace>();
}
