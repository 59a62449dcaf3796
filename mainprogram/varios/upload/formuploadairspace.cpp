#include "mainprogram/varios/upload/formuploadairspace.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/devicetimer.h"
#include "mainprogram/instruments/devicewait.h"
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

namespace {
const QString Section = QStringLiteral("Upload");
const QString KeyDevice = QStringLiteral("Device");
const QString KeyFirmware = QStringLiteral("FirmwareVers");
const QString KeyWarnDistance = QStringLiteral("WarnDistanz");
const QString KeyUsb = QStringLiteral("USB");

constexpr int PbrBaud = 57600;
constexpr int MlrBaud = 4800;
constexpr int GarminBaud = 9600;
constexpr int FlymasterBaud = 57600;
constexpr int CompeoPauseMs = 50;
constexpr int CompeoQuietMs = 518;
constexpr int SdWatchdogMs = 2000;
constexpr int SdAnswerMs = 1000;
constexpr int SdAnswerLength = 7;
constexpr int SdPauseMs = 100;
constexpr int Choice1Limit = 13;
constexpr int Choice2Limit = 100;
constexpr int PbrNameLength = 17;
constexpr int GarminNameLength = 50;
constexpr int PanelCount = 6;
const int PanelWidths[PanelCount] = {150, 150, 270, 50, 40, 20};

const char *const DeviceItems[] = {"Gerät auswählen", "Compeo, 5030,...", "MLR", "Garmin als Track", "SKYTRAXX",
                                   "Flymaster SD"};
const char *const FirmwareItems[] = {"Firmware Vers?", "FW 2.16 - 2.19", "FW 2.20"};

DeviceWindowStyle Style()
{
    DeviceWindowStyle s = DeviceWindowStyle::Instrument(Section, QString(), QString());
    s.CaptionVerb = QStringLiteral("Upload Airspace in Fluginstrument");
    s.BaudRate = PbrBaud;
    s.PortStaysOpen = true;
    s.SelectFirstWhenNoMatch = false;
    s.RetestAtEnd = false;
    s.Watch = DeviceWindowStyle::Watchdog::WindowOwned;
    s.Lines = DeviceWindowStyle::LineEnd::None;
    s.ErrorsToMemo = true;
    s.ErrorsToPanel = true;
    s.ClearPanelBeforeErrors = true;
    s.ReportAlmostFull = false;
    s.MemoClearAt = 0;
    s.ClearsDownloadFlag = false;
    return s;
}

bool IsPbrDevice(int device)
{
    return device == AirspaceDeviceCompeo || device == AirspaceDeviceSkytraxx;
}
} // namespace

TFormUploadAirspace::TFormUploadAirspace() : TDeviceWindow(Style())
{
    setObjectName(QStringLiteral("TFormUploadAirspace"));
    MemoAirspace = Memo1;
    MemoAirspace->setObjectName(QStringLiteral("MemoAirspace"));
    MemoAirspace->setFont(QFont(QStringLiteral("Courier New")));
    Label1->hide();

    auto *grid = new QGridLayout;
    ComboBoxDevice = new QComboBox(this);
    ComboBoxDevice->setObjectName(QStringLiteral("ComboBoxDevice"));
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

    for (int i = 0; i < 3; ++i)
        if (QLabel *panel = StatusBar1->findChild<QLabel *>(QStringLiteral("Panel%1").arg(i)))
            panel->setMinimumWidth(PanelWidths[i]);
    for (int i = 3; i < PanelCount; ++i)
        AddStatusPanel(PanelWidths[i]);

    TimerFlymasterSD = new DeviceTimer(this);
    TimerFlymasterSD->setObjectName(QStringLiteral("TimerFlymasterSD"));
    TimerFlymasterSD->setInterval(SdWatchdogMs);
    m_quiet = new DeviceTimer(this);
    m_commandWatch = new DeviceTimer(this);
    connect(m_commandWatch, &DeviceTimer::timeout, this, guarded([this] {
                compeoCommandsEnabled(true);
                MemoDevice->appendPlainText(QStringLiteral("Bräuniger Compeo, Flytec 5030 ") + T(QStringLiteral("antwortet nicht"))
                                            + u'!');
            }));
    connect(TimerFlymasterSD, &DeviceTimer::timeout, this, guarded(this, &TFormUploadAirspace::TimerFlymasterSDTimer));
    connect(m_quiet, &DeviceTimer::timeout, this, guarded([this] {
                m_quiet->stop();
                if (uploadAirspace().UploadDevice == AirspaceDeviceCompeo)
                    compeoAnswerComplete();
                else if (uploadAirspace().UploadDevice == AirspaceDeviceFlymasterSd)
                    flymasterSdAnswerComplete();
            }));
    connect(VaComm1, &DevicePort::transmitEmpty, this, guarded(this, &TFormUploadAirspace::VaComm1TxEmpty));
    connect(ComboBoxDevice, &QComboBox::activated, this, guarded([this](int) { DeviceChange(); }));
    connect(rbPolygone, &QRadioButton::clicked, this, guarded([this](bool) { DeviceChange(); }));
    connect(rbElemente, &QRadioButton::clicked, this, guarded([this](bool) { DeviceChange(); }));
    connect(ComboBoxFirmwareVersion, &QComboBox::activated, this,
            guarded([this](int) { ComboBoxFirmwareVersionChange(); }));
    connect(ComboBoxWarndist, &QComboBox::activated, this, guarded([this](int) { ComboBoxWarndistChange(); }));
    connect(CheckBoxUSB, &QCheckBox::clicked, this, guarded([this](bool) { CheckBoxUSBClick(); }));
    connect(CheckListBoxAirspace, &QListWidget::itemChanged, this, guarded([this](QListWidgetItem *) {
                if (!m_filling)
                    CheckListBoxAirspaceClickCheck();
            }));
}

// ---- Showing and layout

void TFormUploadAirspace::FormShow()
{
    UploadAirspaceState &st = uploadAirspace();
    SettingsStore &ini = settingsObjects().SettingsIni;
    MemoDevice->clear();
    int firmware = ini.ReadInteger(Section, KeyFirmware, 1);
    if (firmware < 1 || firmware > 2)
        firmware = 0;
    ComboBoxFirmwareVersion->setCurrentIndex(firmware);
    st.FirmwareChoice = firmware;
    int device = ini.ReadInteger(Section, KeyDevice, 0);
    if (device < 1 || device > 5)
        device = 0;
    ComboBoxDevice->setCurrentIndex(device);
    // The port list selects the stored port and lays the window out for the
    // device; without a matching port the layout still runs once.
    m_portMatched = false;
    TDeviceWindow::FormShow();
    if (!m_portMatched)
        DeviceChange();
    st.ListShowsMarked = true;
    st.EraseAll = true;
    if (st.UploadDevice == AirspaceDeviceGarmin && garminNamedTracks()) {
        EditName->show();
        LabelName->show();
    }
}

void TFormUploadAirspace::PortChanged(bool opened)
{
    if (!opened)
        ComboBoxCom->setCurrentIndex(0);
    m_portMatched = true;
    DeviceChange();
}

void TFormUploadAirspace::ClearPanel()
{
    UploadAirspaceState &st = uploadAirspace();
    st.SentBytes = 0;
    st.ReceivedBytes = 0;
    for (int i = 0; i < 3; ++i)
        SetPanelText(i, QString());
}

bool TFormUploadAirspace::ElementsMode() const
{
    const UploadAirspaceState &st = uploadAirspace();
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
    if (ElementsMode()) {
        for (const TAirspaceElement &e : a.Elements)
            entries << AirspaceElementEntry(e);
        setEntries(entries, true);
        return;
    }
    for (const TLatLon &p : a.Points)
        entries << AirspacePointEntry(p);
    setEntries(entries, true);
    CheckListBoxAirspaceClickCheck();
}

void TFormUploadAirspace::DeviceChange()
{
    UploadAirspaceState &st = uploadAirspace();
    const TAirspace &a = st.MarkedAirspace;
    SettingsStore &ini = settingsObjects().SettingsIni;
    lbPunkte->show();
    int device = ComboBoxDevice->currentIndex();
    if (device < 0 || device > 5)
        device = AirspaceDeviceNone;
    st.UploadDevice = device;
    ini.WriteInteger(Section, KeyDevice, device);
    st.ListShowsMarked = true;

    SetPanelText(0, T(QStringLiteral("Bytes im Puffer")));
    SetPanelText(1, T(QStringLiteral("Bytes empfangen")));
    SetPanelText(2, T(QStringLiteral("Fehlermeldungen")));
    st.ReceivedBytes = 0;
    CheckBoxUSB->hide();

    MemoAirspace->clear();
    MemoDevice->clear();
    ComboBoxFirmwareVersion->setVisible(device == AirspaceDeviceCompeo);
    AddMemoLine(T(QStringLiteral("Bezeichnung")) + QStringLiteral(": ") + a.Name);
    AddMemoLine(T(QStringLiteral("Untergrenze")) + QStringLiteral(": ") + a.Lower);
    AddMemoLine(T(QStringLiteral("Obergrenze")) + QStringLiteral(": ") + a.Upper);
    AddMemoLine(T(QStringLiteral("Klasse")) + QStringLiteral(": ") + (a.Class.isNull() ? QString() : QString(a.Class)));

    fillList();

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
        VaComm1->setBaudRate(PbrBaud);
        if (device == AirspaceDeviceCompeo)
            MemoDevice->appendPlainText(T(QStringLiteral("Diese Funktion erfordert Geräte-Firmware 2.16a oder höher"))
                                        + u'.');
        else
            MemoDevice->appendPlainText(T(QStringLiteral("Diese Funktion erfordert SKYTRAXX Firmware 3.20 oder höher"))
                                        + u'.');
        rbPolygone->hide();
        rbElemente->hide();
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
            st.PointLimit = 0;
            MemoDevice->appendPlainText(T(QStringLiteral("Bitte wählen Sie die Firmware Version des Geräts aus")));
        }
        LabelWarndist->show();
        ComboBoxWarndist->show();
        ComboBoxWarndist->setCurrentIndex(
            std::clamp(ini.ReadInteger(Section, KeyWarnDistance, WarnDistanceDefault), 0, ComboBoxWarndist->count() - 1));
        if (ElementsMode())
            lbPunkte->hide();
        st.TxPaused = false;
        m_compeo.Reset();
        st.EraseAll = true;
        EditName->setMaxLength(PbrNameLength);
        CheckListBoxAirspaceClickCheck();
        // Elements are never reduced: they describe the boundary as a whole.
        if (choice > 0 && !ElementsMode())
            reducePoints();
        break;
    }
    case AirspaceDeviceFlymasterSd:
        st.SdWaiting = false;
        MemoDevice->appendPlainText(QStringLiteral(
            "WARNING: Send will erase all airspaces in the Flymaster SD and will only upload a single airspace!"));
        MemoDevice->appendPlainText(QStringLiteral("For more airspaces use Flymaster Designer Software"));
        break;
    case AirspaceDeviceMlr:
        VaComm1->setBaudRate(MlrBaud);
        MemoDevice->appendPlainText(T(QStringLiteral("MLR Einstellung")) + QStringLiteral(": ") + T(QStringLiteral("PLOTTER"))
                                    + QStringLiteral(" -> ") + T(QStringLiteral("MENU")));
        MemoDevice->appendPlainText(QStringLiteral("-> ") + T(QStringLiteral("KARTENMENU")) + QStringLiteral(" -> ")
                                    + T(QStringLiteral("KARTE EINGEBEN")));
        MemoDevice->appendPlainText(T(QStringLiteral("Wenn alle Lufträume übertragen sind")) + QStringLiteral(" -> ")
                                    + T(QStringLiteral("OK")));
        MemoDevice->appendPlainText(T(QStringLiteral("Maximal 1000 Eckpunkte erlaubt")) + u'.');
        break;
    case AirspaceDeviceGarmin:
        VaComm1->setBaudRate(GarminBaud);
        CheckBoxUSB->setChecked(ini.ReadBool(Section, KeyUsb, false));
        CheckBoxUSB->show();
        EditName->setMaxLength(GarminNameLength);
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
    const bool onCom = ComboBoxCom->currentText().toUpper().startsWith(QStringLiteral("COM"));
    const bool usb = CheckBoxUSB->isChecked();
    bnSendCompeoSKYTRAXX->setVisible(IsPbrDevice(device) && onCom);
    bnEraseCompeo->setVisible(device == AirspaceDeviceCompeo && onCom);
    bnRequestCompeo->setVisible(device == AirspaceDeviceCompeo && onCom);
    bnReqCTRdataCompeo->setVisible(device == AirspaceDeviceCompeo && onCom && st.FirmwareChoice == 2);
    bnGarminTyp->setVisible(device == AirspaceDeviceGarmin && (usb || onCom));
    bnSendGarmin->setVisible(bnGarminTyp->isVisibleTo(this));
    bnSendMLR->setVisible(device == AirspaceDeviceMlr && onCom);
    bnSendFlymasterSD->setVisible(device == AirspaceDeviceFlymasterSd && onCom);
    ComboBoxCom->setVisible(!(device == AirspaceDeviceGarmin && usb));
    BitBtnRefresh->setVisible(ComboBoxCom->isVisibleTo(this));

    LabelName->setText(T(QStringLiteral("Bezeichnung")) + QStringLiteral(" (") + QString::number(EditName->maxLength())
                       + u' ' + T(QStringLiteral("Zeichen")) + u')');
    const bool named = IsPbrDevice(device) || (device == AirspaceDeviceGarmin && garminNamedTracks());
    LabelName->setVisible(named);
    EditName->setVisible(named);
    LabelKommentar->setVisible(IsPbrDevice(device));
    EditKommentar->setVisible(IsPbrDevice(device));
    EditName->setText(a.Name.trimmed() + u' ' + a.Lower.trimmed() + u'>' + a.Upper.trimmed());
    if (device == AirspaceDeviceSkytraxx || (device == AirspaceDeviceCompeo && st.FirmwareChoice == 2))
        EditKommentar->setText(a.Lower.trimmed() + u'>' + a.Upper.trimmed());
}

void TFormUploadAirspace::reducePoints()
{
    const UploadAirspaceState &st = uploadAirspace();
    std::vector<bool> checked = CheckedEntries();
    ReduceAirspacePoints(st.MarkedAirspace.Points, checked, st.PointLimit);
    m_filling = true;
    for (int i = 0; i < CheckListBoxAirspace->count() && i < int(checked.size()); ++i)
        CheckListBoxAirspace->item(i)->setCheckState(checked[i] ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
    CheckListBoxAirspaceClickCheck();
}

void TFormUploadAirspace::ComboBoxFirmwareVersionChange()
{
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
    if (usb && VaComm1->isOpen())
        VaComm1->close();
    applyVisibility();
}

void TFormUploadAirspace::VaComm1TxEmpty()
{
    SetPanelText(2, T(QStringLiteral("Tx-Puffer leer")));
    uploadAirspace().TxEmpty = true;
}

// ---- The check list and the preview

void TFormUploadAirspace::CheckListBoxAirspaceClickCheck()
{
    UploadAirspaceState &st = uploadAirspace();
    const TAirspace &a = st.MarkedAirspace;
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
    if (!st.ListShowsMarked) {
        QPixmap blank(CTR->size());
        blank.fill(palette().button().color());
        CTR->setPixmap(blank);
        lbPunkte->setText(T(QStringLiteral("Lösche nur selektierte Lufträume")));
        st.EraseAll = false;
        return;
    }
    const int checked = CheckedCount();
    const int n = elements ? CompeoAirspaceEntryCount(a, checked, true) : checked;
    const bool fits = n >= 1 && n <= st.PointLimit;
    bnSendCompeoSKYTRAXX->setEnabled(fits && !m_sending);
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
    drawPreview(elements ? std::vector<bool>() : CheckedEntries());
}

void TFormUploadAirspace::drawPreview(const std::vector<bool> &checked)
{
    const std::vector<TLatLon> &points = uploadAirspace().MarkedAirspace.Points;
    QPixmap picture(CTR->size());
    picture.fill(palette().button().color());
    m_frame = MakePreviewFrame(points);
    if (!points.empty()) {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing, false);
        const int w = picture.width(), h = picture.height();
        p.setPen(QPen(QColor(128, 0, 0), 5));
        p.drawEllipse(PreviewXy(m_frame, points[0], w, h), 5, 5);
        p.setPen(QPen(Qt::red, 2));
        QPoint from = PreviewXy(m_frame, points.back(), w, h);
        for (const TLatLon &pt : points) {
            const QPoint to = PreviewXy(m_frame, pt, w, h);
            p.drawLine(from, to);
            from = to;
        }
        QPolygon chosen;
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

bool TFormUploadAirspace::write(const QByteArray &bytes)
{
    // A refused write (closed port, pulled cable) ends the upload.
    if (m_writeFailed || !WriteOrReport(bytes)) {
        m_writeFailed = true;
        return false;
    }
    return true;
}

void TFormUploadAirspace::stopUpload(const QString &memoDeviceLine)
{
    m_writeFailed = true;
    MemoDevice->appendPlainText(memoDeviceLine);
}

bool TFormUploadAirspace::sendCompeo(const QString &sentence, QString *sent)
{
    UploadAirspaceState &st = uploadAirspace();
    // An XOFF that has arrived meanwhile holds this sentence back: the line
    // is read here, not only when the receive event comes round.
    auto paused = [this, &st] {
        if (Port->isOpen() && Port->bytesWaiting() > 0)
            VaComm1RxChar();
        return st.TxPaused;
    };
    deviceClock().processMessages(0);
    if (m_writeFailed)
        return false;
    if (!WaitUntil([&paused] { return !paused(); }, AirspaceWaitLimitMs)) {
        stopUpload(T(QStringLiteral("Abbruch wegen Timeout")));
        return false;
    }
    const QByteArray line = NmeaLine(sentence);
    if (!write(line))
        return false;
    if (sent)
        *sent = NmeaText(sentence);
    st.SentBytes += line.size();
    SetPanelText(0, T(QStringLiteral("Bytes gesendet")) + QStringLiteral(": ") + QString::number(st.SentBytes));
    DeviceDelayMs(CompeoPauseMs);
    return true;
}

void TFormUploadAirspace::bnSendCompeoSKYTRAXXClick()
{
    UploadAirspaceState &st = uploadAirspace();
    if (m_sending)
        return;
    CompeoAirspaceUpload upload;
    upload.Skytraxx = st.UploadDevice == AirspaceDeviceSkytraxx;
    upload.FirmwareChoice = upload.Skytraxx ? 2 : st.FirmwareChoice;
    upload.ElementsMode = ElementsMode();
    upload.Name = EditName->text();
    upload.Comment = EditKommentar->text();
    upload.WarnDistance = WarnDistanceText(ComboBoxWarndist->currentText());
    const QStringList sentences = CompeoAirspaceSentences(st.MarkedAirspace, CheckedEntries(), upload);

    ClearPanel();
    MemoAirspace->clear();
    m_sending = true;
    m_writeFailed = false;
    bnSendCompeoSKYTRAXX->setEnabled(false);
    for (const QString &s : sentences) {
        QString sent;
        if (!sendCompeo(s, &sent))
            break;
        AddMemoLine(sent);
        repaint();
    }
    m_sending = false;
    bnSendCompeoSKYTRAXX->setEnabled(true);
    CheckListBoxAirspaceClickCheck();
}

void TFormUploadAirspace::compeoCommandsEnabled(bool on)
{
    // Disabled until the instrument's "$PBRANS" comes, at most for the
    // wait limit: an instrument that never answers does not lock them.
    if (on)
        m_commandWatch->stop();
    else
        m_commandWatch->start(AirspaceWaitLimitMs);
    bnRequestCompeo->setEnabled(on);
    bnReqCTRdataCompeo->setEnabled(on);
    bnEraseCompeo->setEnabled(on);
}

void TFormUploadAirspace::bnEraseCompeoClick()
{
    UploadAirspaceState &st = uploadAirspace();
    ClearPanel();
    if (!st.EraseAll && CheckListBoxAirspace->count() == 0)
        st.EraseAll = true;
    const QString question = st.EraseAll
        ? T(QStringLiteral("Wollen Sie wirklich alle Airspaces im angeschlossenen Gerät löschen"))
        : T(QStringLiteral("Wollen Sie wirklich die selektierten Airspaces im angeschlossenen Gerät löschen"));
    if (rtl::Confirm(question + u'?') != rtl::Yes)
        return;
    if (st.FirmwareChoice == 2)
        compeoCommandsEnabled(false);
    MemoAirspace->clear();
    st.ListShowsMarked = false;
    m_writeFailed = false;
    if (st.EraseAll) {
        sendCompeo(QStringLiteral("$PBRCTRD,,"));
    } else {
        const std::vector<bool> checked = CheckedEntries();
        for (int i = 0; i < int(checked.size()); ++i)
            if (checked[i] && !sendCompeo(QStringLiteral("$PBRCTRD,")
                                          + UploadSafeText(CheckListBoxAirspace->item(i)->text().left(PbrNameLength))))
                break;
    }
    if (st.FirmwareChoice == 1)
        bnRequestCompeoClick();
    bnSendCompeoSKYTRAXX->setEnabled(false);
    if (m_writeFailed)
        compeoCommandsEnabled(true);
}

void TFormUploadAirspace::bnRequestCompeoClick()
{
    UploadAirspaceState &st = uploadAirspace();
    if (st.FirmwareChoice == 2)
        compeoCommandsEnabled(false);
    ClearPanel();
    MemoAirspace->clear();
    m_writeFailed = false;
    sendCompeo(QStringLiteral("$PBRCTR,"));
    bnSendCompeoSKYTRAXX->setEnabled(false);
    st.ListShowsMarked = false;
    if (m_writeFailed)
        compeoCommandsEnabled(true);
}

void TFormUploadAirspace::bnReqCTRdataCompeoClick()
{
    UploadAirspaceState &st = uploadAirspace();
    ClearPanel();
    MemoAirspace->clear();
    m_writeFailed = false;
    sendCompeo(QStringLiteral("$PBRCTRI,"));
    bnSendCompeoSKYTRAXX->setEnabled(false);
    st.ListShowsMarked = false;
}

bool TFormUploadAirspace::sendFlymasterSd(const QString &sentence)
{
    UploadAirspaceState &st = uploadAirspace();
    VaComm1->setBaudRate(FlymasterBaud);
    SetPanelText(0, QString());
    repaint();
    AddMemoLine(NmeaText(sentence));
    // The time-out of the previous sentence clears the flag after 2 s at
    // the latest; the bound only guards against a stopped timer.
    WaitUntil([&st] { return !st.SdWaiting; }, AirspaceWaitLimitMs);
    st.SdWaiting = true;
    if (!write(NmeaLine(sentence)))
        return false;
    TimerFlymasterSD->start(SdWatchdogMs);
    DeviceDelayMs(SdPauseMs);
    return true;
}

void TFormUploadAirspace::bnSendFlymasterSDClick()
{
    QStringList sentences;
    QString error;
    // "$PFMCTR" erases the instrument's airspaces: nothing goes out before
    // the limits have been read.
    if (!FlymasterAirspaceSentences(uploadAirspace().MarkedAirspace, sentences, error)) {
        MemoDevice->appendPlainText(error);
        return;
    }
    bnSendFlymasterSD->setEnabled(false);
    m_writeFailed = false;
    m_sending = true;
    for (int i = 0; i < sentences.size(); ++i) {
        if (!sendFlymasterSd(sentences[i]))
            break;
        if (i == 0)
            DeviceDelayMs(SdPauseMs);
    }
    m_sending = false;
}

void TFormUploadAirspace::TimerFlymasterSDTimer()
{
    TimerFlymasterSD->stop();
    uploadAirspace().SdWaiting = false;
    SetPanelText(1, QStringLiteral("Flymaster SD Timeout"));
}

// ---- Receiving

void TFormUploadAirspace::RxData()
{
    const QByteArray chunk = RxBuffer;
    RxBuffer.clear();
    if (chunk.isEmpty())
        return;
    switch (uploadAirspace().UploadDevice) {
    case AirspaceDeviceCompeo:
        compeoAnswer(chunk);
        break;
    case AirspaceDeviceGarmin:
        garminReceive(chunk);
        break;
    case AirspaceDeviceFlymasterSd:
        flymasterSdAnswer(chunk);
        break;
    default:
        break;   // the MLR and the SKYTRAXX answer nothing the window reads
    }
}

void TFormUploadAirspace::compeoAnswer(const QByteArray &chunk)
{
    UploadAirspaceState &st = uploadAirspace();
    if (!m_quiet->isActive()) {
        ClearPanel();
        SetPanelText(3, QStringLiteral("empfangen"));
    }
    const PbrLineCollector::Piece r = m_compeo.Feed(chunk);
    if (r.XoffChanges > 0) {
        st.TxPaused = r.Xoff;
        SetPanelText(4, r.Xoff ? QStringLiteral("Xoff") : QStringLiteral("Xon"));
    }
    if (r.NotInMenuMode) {
        MemoDevice->clear();
        MemoDevice->appendPlainText(T(QStringLiteral("Das Gerät ist möglicherweise nicht im Menü-Modus!")));
    }
    if (r.DataBytes > 0) {
        st.ReceivedBytes += r.DataBytes;
        SetPanelText(0, T(QStringLiteral("Bytes im Puffer")) + QStringLiteral(": ") + QString::number(m_compeo.Pending().size()));
        SetPanelText(1, T(QStringLiteral("Bytes empfangen")) + QStringLiteral(": ") + QString::number(st.ReceivedBytes));
        for (const QString &line : r.Lines)
            AddMemoLine(line);
    }
    SetPanelText(3, T(QStringLiteral("warten")));
    m_quiet->start(CompeoQuietMs);
}

void TFormUploadAirspace::compeoAnswerComplete()
{
    UploadAirspaceState &st = uploadAirspace();
    SetPanelText(0, T(QStringLiteral("Bytes im Puffer")) + QStringLiteral(": 0"));
    SetPanelText(3, QString());
    CompeoAnswerWords words;
    words.CtrCount = T(words.CtrCount);
    words.FreeElements = T(words.FreeElements);
    const QString text = MemoAirspace->toPlainText();
    const QStringList memo = text.isEmpty() ? QStringList() : text.split(u'\n');
    const CompeoAnswerResult r = EvaluateCompeoAirspaceAnswer(memo, st.FirmwareChoice, words);
    MemoAirspace->setPlainText(r.Memo.join(u'\n'));
    setEntries(r.Names, false);
    if (r.CommandsBack)
        compeoCommandsEnabled(true);
    if (!r.Error.isEmpty())
        MemoDevice->appendPlainText(r.Error);
    CheckListBoxAirspaceClickCheck();
}

void TFormUploadAirspace::flymasterSdAnswer(const QByteArray &chunk)
{
    TimerFlymasterSD->stop();
    SetPanelText(3, QStringLiteral("rcv"));
    m_answer += chunk;
    if (m_answer.size() >= SdAnswerLength)
        flymasterSdAnswerComplete();
    else if (!m_quiet->isActive())
        m_quiet->start(SdAnswerMs);
}

void TFormUploadAirspace::flymasterSdAnswerComplete()
{
    m_quiet->stop();
    SetPanelText(0, rtl::Decode(m_answer, rtl::CodePage::Cp1252));
    SetPanelText(1, T(QStringLiteral("Bytes empfangen")) + QStringLiteral(": ") + QString::number(m_answer.size()));
    const qsizetype end = m_answer.indexOf("\r\n");
    MemoDevice->appendPlainText(end < 0 ? QString() : rtl::Decode(m_answer.left(end), rtl::CodePage::Cp1252));
    m_answer.clear();
    uploadAirspace().SdWaiting = false;
}

void ShowUploadAirspace()
{
    ShowDeviceWindow<TFormUploadAirspace>();
}
