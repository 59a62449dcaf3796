/*
 * Runs the Syride dialog. A DeviceTimer rescans the HID devices and the Syride ones are listed; a
 * click selects one in the shared driver, and the buttons drive the driver's track list, deletion
 * and flight download. Commands go through runOperation, which shares one OperationContext and one
 * InputGate across nested calls and leaves only the close button usable. A downloaded flight is
 * written raw to the temp folder, expanded into a second file, decoded and saved as IGC. The
 * driver comes from the show routine and keeps its device and flights from one showing to the
 * next, while the history list logs each step.
 */
#include "mainprogram/devices/syride/formsysnav.h"

#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/devices/igcfromfixes.h"
#include "mainprogram/devices/inputgate.h"
#include "mainprogram/instruments/devicetimer.h"
#include "mainprogram/instruments/fixplausibility.h"
#include "mainprogram/instruments/syride/syrideflight.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/windowbase/formtranslation.h"
#include "mainprogram/windowbase/handlerguard.h"
#include "platform/inouterror.h"
#include "platform/paths.h"
#include "platform/prompt.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

constexpr char NoDeviceText[] = "Kein Gerät ausgewählt";
constexpr char Kind3Text[] =
    "Die Speicheradresse der Flüge dieses Geräts ist nicht bekannt, der Flug kann nicht gespeichert werden";
constexpr char NoFixText[] = "Der Flug enthält keine Trackpunkte, keine IGC-Datei geschrieben";

// True only when the file opens and every byte is written, so an empty array counts as written.
bool WriteWholeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

TFormSysnav::TFormSysnav(std::shared_ptr<SyrideDriver> driver)
    : m_driver(std::move(driver))
{
    setObjectName(QStringLiteral("TFormSysnav"));
    resize(690, 428);
    setWindowTitle(T(QStringLiteral("Syride sys'nav V3 auslesen")) + QStringLiteral("    ")
                   + QCoreApplication::applicationName());

    auto *grid = new QGridLayout;
    Label1 = new QLabel(QStringLiteral("Wähle ein Gerät aus"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ListBoxDevices = new QListWidget(this);
    ListBoxDevices->setObjectName(QStringLiteral("ListBoxDevices"));
    bnDevInfo = new QPushButton(QStringLiteral("Trackliste lesen"), this);
    bnDevInfo->setObjectName(QStringLiteral("bnDevInfo"));
    MemoTrack = new QPlainTextEdit(this);
    MemoTrack->setObjectName(QStringLiteral("MemoTrack"));
    MemoTrack->setReadOnly(true);
    MemoTrack->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Label2 = new QLabel(QStringLiteral("Wähle einen Track aus"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    ListBoxSessions = new QListWidget(this);
    ListBoxSessions->setObjectName(QStringLiteral("ListBoxSessions"));
    cbPrec = new QCheckBox(QStringLiteral("Speichere cm Auflösung"), this);
    cbPrec->setObjectName(QStringLiteral("cbPrec"));
    bnDeleteSession = new QPushButton(QStringLiteral("Track löschen"), this);
    bnDeleteSession->setObjectName(QStringLiteral("bnDeleteSession"));
    MarkErasingButton(bnDeleteSession);
    bnSaveIGC = new QPushButton(QStringLiteral("IGC Datei speichern"), this);
    bnSaveIGC->setObjectName(QStringLiteral("bnSaveIGC"));
    HistoryListBox = new QListWidget(this);
    HistoryListBox->setObjectName(QStringLiteral("HistoryListBox"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setValue(0);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // The first panel, 250 wide, shows the chosen device's name. The second, 50 wide, takes the
    // stretch and shows the saved file's name.
    for (const int width : {250, 50}) {
        auto *panel = new QLabel(StatusBar1);
        panel->setMinimumWidth(width);
        StatusBar1->addWidget(panel, width == 50 ? 1 : 0);
        m_panels << panel;
    }
    BitBtnClose = new QPushButton(QStringLiteral("Schließen"), this);
    BitBtnClose->setObjectName(QStringLiteral("BitBtnClose"));
    HidCtl = new DeviceTimer(this);
    HidCtl->setObjectName(QStringLiteral("HidCtl"));
    HidCtl->setInterval(SyrideEnumerateMs);

    grid->addWidget(Label1, 0, 0);
    grid->addWidget(ListBoxDevices, 1, 0);
    grid->addWidget(bnDevInfo, 2, 0);
    grid->addWidget(MemoTrack, 3, 0);
    grid->addWidget(Label2, 0, 1);
    grid->addWidget(ListBoxSessions, 1, 1, 2, 1);
    grid->addWidget(HistoryListBox, 3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cbPrec);
    buttons->addStretch();
    buttons->addWidget(bnDeleteSession);
    buttons->addWidget(bnSaveIGC);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(ProgressBar1, 1);
    bottom->addWidget(BitBtnClose);
    auto *main = new QVBoxLayout(this);
    main->addLayout(grid, 1);
    main->addLayout(buttons);
    main->addLayout(bottom);
    main->addWidget(StatusBar1);

    connectGuarded(ListBoxDevices, &QListWidget::itemClicked, this, [this] { ListBoxDevicesClick(); });
    connectGuarded(bnDevInfo, &QPushButton::clicked, this, [this] { bnDevInfoClick(); });
    connectGuarded(bnDeleteSession, &QPushButton::clicked, this, [this] { bnDeleteSessionClick(); });
    connectGuarded(bnSaveIGC, &QPushButton::clicked, this, [this] { bnSaveIGCClick(); });
    connectGuarded(HistoryListBox, &QListWidget::itemDoubleClicked, this, [this] { HistoryListBoxDblClick(); });
    connectGuarded(BitBtnClose, &QPushButton::clicked, this, [this] { accept(); });
    // The timer is started again after each poll.
    connectGuarded(HidCtl, &DeviceTimer::timeout, this, [this] {
        HidCtlPoll();
        HidCtl->start();
    });

    m_operation.onMessage = [this](const QString &line) { AddHistoryLine(line); };
    m_operation.onProgress = [this](qint64 done, qint64 total) {
        // Sizes beyond INT_MAX are capped to fit the int progress bar.
        ProgressBar1->setMaximum(int(qMin<qint64>(total, INT_MAX)));
        ProgressBar1->setValue(int(qMin<qint64>(done, INT_MAX)));
        ProgressBar1->repaint();
    };

    // The raw and expanded flight files are written into this folder.
    FlightFileFolder = rtl::TempFolder();
    MemoTrack->clear();
}

TFormSysnav::~TFormSysnav()
{
    // Cancelled so that no operation is left running on a window that is going away.
    m_operation.cancel();
}

QString TFormSysnav::T(const QString &german) const
{
    return TranslateText(QString::fromLatin1(SyrideTextSection), german);
}

QString TFormSysnav::PanelText(int index) const
{
    // value() gives nullptr for an index outside the list, so a bad index reads as empty text, and
    // setPanel ignores it.
    return m_panels.value(index) ? m_panels[index]->text() : QString();
}

void TFormSysnav::setPanel(int index, const QString &text)
{
    if (m_panels.value(index))
        m_panels[index]->setText(text);
}

void TFormSysnav::FormShow()
{
    TranslateForm(QString::fromLatin1(SyrideTextSection), this);
    HistoryListBox->hide();
    loadedFlight().IgcDownloaded = false;
    // The first device change comes once the window exists.
    m_driver->scanDevices();
    // The scan above fills the driver's devices, so the list shows them before the first poll.
    HidCtlDeviceChange();
    HidCtl->start();
}

void TFormSysnav::done(int result)
{
    // The cancel and the stop come before closing, so neither a running command nor a poll
    // outlasts the dialog.
    m_operation.cancel();
    HidCtl->stop();
    QDialog::done(result);
}

template <class Op>
auto TFormSysnav::runOperation(Op &&op)
{
    std::unique_ptr<InputGate> gate;
    // Only the outermost call resets the context and gates input. Nested calls share both, so one
    // cancel stops the whole chain.
    if (m_operationDepth == 0) {
        m_operation.reset();
        gate = std::make_unique<InputGate>(QList<QWidget *>{BitBtnClose});
    }
    ++m_operationDepth;
    // Leave runs on return or on an exception. It is destroyed before the gate, so the depth drops
    // before input is released.
    struct Leave {
        int &depth;
        ~Leave() { --depth; }
    } leave{m_operationDepth};
    return op(m_operation);
}

// ---- Device list

void TFormSysnav::HidCtlDeviceChange()
{
    ListBoxDevices->clear();
    m_listed.clear();
    for (const SyrideDevice &d : m_driver->devices()) {
        // Every device's vendor id is logged as four hex digits, Syride or not: 0x1A2 shows as
        // 01A2.
        AddHistoryLine(QStringLiteral("%1").arg(d.VendorId, 4, 16, QLatin1Char('0')).toUpper());
        if (!d.isSyride())
            continue;
        auto *item = new QListWidgetItem(d.ItemText, ListBoxDevices);
        // m_listed holds the devices in list order, so a row indexes it directly.
        item->setData(Qt::UserRole, d.Path);
        m_listed << d;
    }
}

void TFormSysnav::HidCtlPoll()
{
    const SyrideDeviceChange change = m_driver->scanDevices();
    if (!change.changed())
        return;
    for (const SyrideDevice &d : change.Arrived)
        AddHistoryLine(QStringLiteral("Arrival of ") + d.Name);
    if (!change.Removed.isEmpty()) {
        for (const SyrideDevice &d : change.Removed)
            AddHistoryLine(QStringLiteral("Removal of ") + d.Name);
        // Any removal clears the device name from the first panel, even the removal of a device
        // that was not chosen.
        setPanel(0, QString());
    }
    // The flights of a device that went away are no longer offered.
    if (change.ChosenRemoved)
        clearFlightList();
    // The list is rebuilt from the driver's devices after every change.
    HidCtlDeviceChange();
}

void TFormSysnav::ListBoxDevicesClick()
{
    const std::optional<SyrideDevice> before = m_driver->device();
    const int row = ListBoxDevices->currentRow();
    // A row outside m_listed, such as -1 when there is no current row, selects no device.
    if (row >= 0 && row < m_listed.size()) {
        const SyrideDevice &d = m_listed[row];
        m_driver->selectDevice(d.Path);
        AddHistoryLine(QStringLiteral("Selection of ") + d.Name);
        setPanel(0, d.Name);
    } else {
        m_driver->selectNone();
    }
    const std::optional<SyrideDevice> now = m_driver->device();
    // The flights are kept only when the same device is chosen again. A change, or no device
    // before or after, clears them.
    if (!before || !now || before->Path != now->Path)
        clearFlightList();
}

void TFormSysnav::clearFlightList()
{
    ListBoxSessions->clear();
    m_driver->clearFlights();
}

bool TFormSysnav::selectedPresent()
{
    const bool present = m_driver->devicePresent();
    // The message goes to the memo only, and the caller returns.
    if (!present)
        MemoTrack->appendPlainText(T(QString::fromUtf8(NoDeviceText)));
    return present;
}

void TFormSysnav::fail(const DeviceError &error)
{
    // A command stopped by closing the window says nothing.
    if (error.Kind != DeviceErrorKind::Cancelled)
        fail(T(error.Text));
}

void TFormSysnav::fail(const QString &text)
{
    MemoTrack->appendPlainText(text);
    // Every failure shows in the memo and also as a message box.
    rtl::ShowMessage(text);
}

// ---- Log

void TFormSysnav::AddHistoryLine(const QString &line)
{
    AddHistoryLines({line});
}

void TFormSysnav::AddHistoryLines(const QStringList &lines)
{
    // An empty list returns early, because the loop below needs a first line.
    if (lines.isEmpty())
        return;
    HistoryListBox->addItems(lines);
    const QFontMetrics metrics(HistoryListBox->font());
    // The widest of many lines is the longest one, near enough.
    const QString *longest = &lines.first();
    for (const QString &l : lines)
        if (l.size() > longest->size())
            longest = &l;
    const int widest = metrics.horizontalAdvance(*longest) + 16;
    // The dynamic property remembers the widest line so far, so the scroll range only grows. 16 is
    // added to the text's width.
    if (widest > HistoryListBox->property("scrollRange").toInt()) {
        HistoryListBox->setProperty("scrollRange", widest);
        HistoryListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    // Selecting the last row scrolls the list to the newest line.
    HistoryListBox->setCurrentRow(HistoryListBox->count() - 1);
}

void TFormSysnav::HistoryListBoxDblClick()
{
    HistoryListBox->clear();
}

// ---- Commands

void TFormSysnav::bnDevInfoClick()
{
    if (!selectedPresent())
        return;
    // Cleared before reading, so a failure leaves no stale flights.
    clearFlightList();
    const DeviceResult<QStringList> items = runOperation([this](OperationContext &ctx) -> DeviceResult<QStringList> {
        // The device info is read before the sessions. When it fails, the sessions are not read
        // and its error is returned.
        const DeviceStatus info = m_driver->readDeviceInfo(ctx);
        if (!info)
            return info.error();
        return m_driver->readSessions(ctx);
    });
    if (!items)
        return fail(items.error());
    ListBoxSessions->addItems(*items);
}

void TFormSysnav::bnDeleteSessionClick()
{
    const int row = ListBoxSessions->currentRow();
    if (ListBoxSessions->count() == 0 || row < 0)
        return;
    if (!selectedPresent())
        return;
    const DeviceStatus deleted =
        runOperation([this, row](OperationContext &ctx) { return m_driver->deleteSession(ctx, quint8(row)); });
    if (!deleted) {
        fail(deleted.error());
        // Whether the flight went is not known: the list as the device has
        // it now.
        const DeviceErrorKind kind = deleted.error().Kind;
        // Other errors return with the list unchanged. A success, no answer or a corrupt reply
        // reads the list again.
        if (kind != DeviceErrorKind::NoAnswer && kind != DeviceErrorKind::Corrupt)
            return;
    }
    bnDevInfoClick();
}

void TFormSysnav::bnSaveIGCClick()
{
    const int row = ListBoxSessions->currentRow();
    // The row is checked against the driver's flights as well, since the list widget and the
    // driver can differ in size.
    if (ListBoxSessions->count() == 0 || row < 0 || row >= m_driver->flights().size())
        return;
    MemoTrack->clear();
    if (!selectedPresent())
        return;
    const TSyrideFlight flight = m_driver->flights()[row];
    if (!flight.AddressKnown) {
        MemoTrack->appendPlainText(T(QString::fromUtf8(Kind3Text)));
        return;
    }
    USB_ReadFlight_NAVV3(flight);
}

void TFormSysnav::USB_ReadFlight_NAVV3(const TSyrideFlight &flight)
{
    setPanel(1, QString());
    ProgressBar1->setValue(0);
    // The bar counts the flight's bytes and is capped at INT_MAX.
    ProgressBar1->setMaximum(int(qMin<quint32>(flight.FlightSize, INT_MAX)));
    AddHistoryLine(QStringLiteral("Read flight  %1  %2").arg(flight.FlightAddress).arg(flight.FlightSize));

    const DeviceResult<QByteArray> data =
        runOperation([this, &flight](OperationContext &ctx) { return m_driver->download(ctx, flight); });
    if (!data)
        return fail(data.error());

    const QString srdName = QDir(FlightFileFolder).filePath(QString::fromLatin1(SyrideSrdName));
    const QString sreName = QDir(FlightFileFolder).filePath(QString::fromLatin1(SyrideSreName));
    // A failed write throws instead of returning, so the flight goes no further.
    if (!WriteWholeFile(srdName, *data))
        throw rtl::EInOutError(srdName + QStringLiteral(": the file cannot be written"));

    // Expansion (its lines into the memo), then the decoding.
    const SyrideExpansion e = ExpandSyrideFlight(*data, m_driver->kind(), flight.StartTime);
    MemoTrack->clear();
    MemoTrack->setPlainText(e.Lines.join(QLatin1Char('\n')));
    if (!WriteWholeFile(sreName, e.Expanded))
        throw rtl::EInOutError(sreName + QStringLiteral(": the file cannot be written"));
    AddHistoryLine(QString::number(e.Expanded.size()));
    // Decoding reads the expanded bytes, not the raw ones, together with the driver's qneRecorded
    // flag.
    const SyrideDecoded decoded = DecodeSyrideFlight(e.Expanded, m_driver->qneRecorded());
    if (decoded.Dropped > 0) {
        const QString dropped = DroppedFixesLine(decoded.Dropped, [this](const QString &german) { return T(german); });
        MemoTrack->appendPlainText(dropped);
        AddHistoryLine(dropped);
    }
    // A flight with no header or no fixes fails here, after any dropped-fixes line has been shown.
    if (!decoded.HasHeader || decoded.Fixes.empty())
        return fail(T(QString::fromUtf8(NoFixText)));
    AddHistoryLine(rtl::DateTimeToStr(decoded.Start));
    AddHistoryLine(QString::number(decoded.HeaderRest));
    AddHistoryLines(decoded.Lines);

    std::vector<TIgcFix> fixes;
    fixes.reserve(decoded.Fixes.size());
    for (const TSyrideFix &f : decoded.Fixes)
        fixes.push_back(SyrideIgcFix(f));
    // cbPrec chooses the centimetre layout of the IGC file.
    const FlightSaveResult r = WriteIgcFromFixes(
        SyrideIgcLayout(m_driver->kind(), m_driver->serial(), decoded.Version, cbPrec->isChecked()), fixes);
    // Any status other than Written leaves the panel as it was cleared at the start.
    if (r.Status != FlightSaveStatus::Written)
        return;
    setPanel(1, QStringLiteral("IGC-Datei geschrieben mit G-Record:  ") + QFileInfo(r.FileName).fileName());
}

void ShowSyrideV3(const std::shared_ptr<SyrideDriver> &kept)
{
    // FormShow runs before RunDeviceWindow, so the device list is filled when the window appears.
    TFormSysnav window(kept);
    window.FormShow();
    RunDeviceWindow(window);
}
