#include "mainprogram/devices/syride/formsysnav.h"

#include "mainprogram/instruments/conversation.h"
#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/instruments/syride/syrideflight.h"
#include "mainprogram/instruments/syride/syridelink.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/windowbase/formtranslation.h"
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
#include <QSet>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr char NoDeviceText[] = "Kein Gerät ausgewählt";
constexpr char Kind3Text[] =
    "Die Speicheradresse der Flüge dieses Geräts ist nicht bekannt, der Flug kann nicht gespeichert werden";

bool WriteWholeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

SyrideState &syride()
{
    static SyrideState state;
    return state;
}

TFormSysnav::TFormSysnav()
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
    for (const int width : {250, 50}) {
        auto *panel = new QLabel(StatusBar1);
        panel->setMinimumWidth(width);
        StatusBar1->addWidget(panel, width == 50 ? 1 : 0);
        m_panels << panel;
    }
    BitBtnClose = new QPushButton(QStringLiteral("Schließen"), this);
    BitBtnClose->setObjectName(QStringLiteral("BitBtnClose"));
    HidCtl = new QTimer(this);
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

    connect(ListBoxDevices, &QListWidget::itemClicked, this, [this] { ListBoxDevicesClick(); });
    connect(bnDevInfo, &QPushButton::clicked, this, [this] { bnDevInfoClick(); });
    connect(bnDeleteSession, &QPushButton::clicked, this, [this] { bnDeleteSessionClick(); });
    connect(bnSaveIGC, &QPushButton::clicked, this, [this] { bnSaveIGCClick(); });
    connect(HistoryListBox, &QListWidget::itemDoubleClicked, this, [this] { HistoryListBoxDblClick(); });
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(HidCtl, &QTimer::timeout, this, [this] { HidCtlPoll(); });

    FlightFileFolder = rtl::TempFolder();
    MemoTrack->clear();
}

TFormSysnav::~TFormSysnav() = default;

QString TFormSysnav::T(const QString &german) const
{
    return TranslateText(QString::fromLatin1(SyrideTextSection), german);
}

QString TFormSysnav::PanelText(int index) const
{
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
    m_present = ListHidDevices(0);
    HidCtlDeviceChange();
    HidCtl->start();
}

// ---- Device list

void TFormSysnav::HidCtlDeviceChange()
{
    ListBoxDevices->clear();
    m_listed.clear();
    for (const HidDeviceEntry &d : std::as_const(m_present)) {
        AddHistoryLine(QStringLiteral("%1").arg(d.VendorId, 4, 16, QLatin1Char('0')).toUpper());
        if (d.VendorId != SyrideVendorId)
            continue;
        auto *item = new QListWidgetItem(SyrideDeviceItemText(d), ListBoxDevices);
        item->setData(Qt::UserRole, d.Path);
        m_listed << d;
    }
}

void TFormSysnav::HidCtlPoll()
{
    const QList<HidDeviceEntry> now = ListHidDevices(0);
    QSet<QString> before, after;
    for (const HidDeviceEntry &d : std::as_const(m_present))
        before << d.Path;
    for (const HidDeviceEntry &d : now)
        after << d.Path;
    if (before == after)
        return;
    for (const HidDeviceEntry &d : now)
        if (!before.contains(d.Path))
            AddHistoryLine(QStringLiteral("Arrival of ") + HidDeviceName(d));
    for (const HidDeviceEntry &d : std::as_const(m_present))
        if (!after.contains(d.Path)) {
            AddHistoryLine(QStringLiteral("Removal of ") + HidDeviceName(d));
            setPanel(0, QString());
            // The flights of a device that went away are no longer offered.
            SyrideState &s = syride();
            if (s.CurrentHidDevice && s.CurrentHidDevice->Path == d.Path) {
                s.CurrentHidDevice.reset();
                clearFlightList();
            }
        }
    m_present = now;
    HidCtlDeviceChange();
}

void TFormSysnav::ListBoxDevicesClick()
{
    SyrideState &s = syride();
    const std::optional<HidDeviceEntry> before = s.CurrentHidDevice;
    s.CurrentHidDevice.reset();
    const int row = ListBoxDevices->currentRow();
    if (row >= 0 && row < m_listed.size()) {
        const HidDeviceEntry &d = m_listed[row];
        s.CurrentHidDevice = d;
        s.SyrideDeviceKind = SyrideDeviceKind(d.ProductId);
        AddHistoryLine(QStringLiteral("Selection of ") + HidDeviceName(d));
        setPanel(0, HidDeviceName(d));
    }
    if (!before || !s.CurrentHidDevice || before->Path != s.CurrentHidDevice->Path)
        clearFlightList();
}

void TFormSysnav::clearFlightList()
{
    ListBoxSessions->clear();
    syride().SyrideFlights.clear();
}

bool TFormSysnav::selectedPresent()
{
    const SyrideState &s = syride();
    bool present = false;
    if (s.CurrentHidDevice)
        for (const HidDeviceEntry &d : std::as_const(m_present))
            present = present || d.Path == s.CurrentHidDevice->Path;
    if (!present)
        MemoTrack->appendPlainText(T(QString::fromUtf8(NoDeviceText)));
    return present;
}

std::unique_ptr<HidDevicePort> TFormSysnav::openPort()
{
    auto port = std::make_unique<HidDevicePort>();
    port->setPath(syride().CurrentHidDevice->Path);
    if (!port->open()) {
        AddHistoryLine(QStringLiteral("OPEN ERROR: ") + port->errorText());
        fail(T(QStringLiteral("Das Gerät lässt sich nicht öffnen")) + QStringLiteral(": ") + port->errorText());
        return nullptr;
    }
    return port;
}

void TFormSysnav::fail(const QString &text)
{
    MemoTrack->appendPlainText(text);
    rtl::ShowMessage(text);
}

// ---- Log

void TFormSysnav::AddHistoryLine(const QString &line)
{
    AddHistoryLines({line});
}

void TFormSysnav::AddHistoryLines(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    HistoryListBox->addItems(lines);
    const QFontMetrics metrics(HistoryListBox->font());
    int widest = 0;
    // The widest of many lines is the longest one, near enough.
    const QString *longest = &lines.first();
    for (const QString &l : lines)
        if (l.size() > longest->size())
            longest = &l;
    widest = metrics.horizontalAdvance(*longest) + 16;
    if (widest > HistoryListBox->property("scrollRange").toInt()) {
        HistoryListBox->setProperty("scrollRange", widest);
        HistoryListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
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
    clearFlightList();
    std::unique_ptr<HidDevicePort> port = openPort();
    if (!port)
        return;
    SyrideState &s = syride();
    SyrideLink link(*port, [this](const QString &line) { AddHistoryLine(line); });
    const SyrideListing list = link.readFlightList(s.SyrideDeviceKind);
    if (list.Failure != SyrideFailure::None) {
        fail(T(SyrideFailureText(list.Failure)));
        return;
    }
    s.SyrideSerial = list.Serial;
    s.SyrideFirmwareMajor = list.Major;
    s.SyrideFirmwareMinor = list.Minor;
    s.QneRecorded = list.Qne;
    s.SyrideFlights = list.Flights;
    ListBoxSessions->addItems(list.Items);
}

void TFormSysnav::bnDeleteSessionClick()
{
    const int row = ListBoxSessions->currentRow();
    if (ListBoxSessions->count() == 0 || row < 0)
        return;
    if (!selectedPresent())
        return;
    {
        std::unique_ptr<HidDevicePort> port = openPort();
        if (!port)
            return;
        SyrideLink link(*port, [this](const QString &line) { AddHistoryLine(line); });
        SyrideFailure failure = SyrideFailure::None;
        if (!link.deleteFlight(quint8(row), failure)) {
            fail(T(failure == SyrideFailure::None ? QStringLiteral("Der Track wurde nicht gelöscht")
                                                  : SyrideFailureText(failure)));
            return;
        }
    }
    bnDevInfoClick();
}

void TFormSysnav::bnSaveIGCClick()
{
    const int row = ListBoxSessions->currentRow();
    if (ListBoxSessions->count() == 0 || row < 0 || row >= syride().SyrideFlights.size())
        return;
    MemoTrack->clear();
    if (!selectedPresent())
        return;
    const TSyrideFlight flight = syride().SyrideFlights[row];
    if (!flight.AddressKnown) {
        MemoTrack->appendPlainText(T(QString::fromUtf8(Kind3Text)));
        return;
    }
    USB_ReadFlight_NAVV3(flight);
}

void TFormSysnav::USB_ReadFlight_NAVV3(const TSyrideFlight &flight)
{
    SyrideState &s = syride();
    setPanel(1, QString());
    ProgressBar1->setValue(0);
    ProgressBar1->setMaximum(int(qMin<quint32>(flight.FlightSize, INT_MAX)));
    AddHistoryLine(QStringLiteral("Read flight  %1  %2").arg(flight.FlightAddress).arg(flight.FlightSize));

    std::unique_ptr<HidDevicePort> port = openPort();
    if (!port)
        return;
    SyrideLink link(*port, [this](const QString &line) { AddHistoryLine(line); });
    const SyrideDownload d = link.download(flight.FlightAddress, flight.FlightSize, [this](quint32 requested) {
        ProgressBar1->setValue(int(qMin<quint32>(requested, INT_MAX)));
        ProgressBar1->repaint();
    });
    port.reset();
    if (d.Failure != SyrideFailure::None) {
        fail(T(SyrideFailureText(d.Failure)));
        return;
    }

    const QString srdName = QDir(FlightFileFolder).filePath(QString::fromLatin1(SyrideSrdName));
    const QString sreName = QDir(FlightFileFolder).filePath(QString::fromLatin1(SyrideSreName));
    if (!WriteWholeFile(srdName, d.Data))
        throw rtl::EInOutError(srdName + QStringLiteral(": the file cannot be written"));

    // Expansion (its lines into the memo), then the decoding.
    const SyrideExpansion e = ExpandSyrideFlight(d.Data, s.SyrideDeviceKind, flight.StartTime);
    MemoTrack->clear();
    MemoTrack->setPlainText(e.Lines.join(QLatin1Char('\n')));
    if (!WriteWholeFile(sreName, e.Expanded))
        throw rtl::EInOutError(sreName + QStringLiteral(": the file cannot be written"));
    AddHistoryLine(QString::number(e.Expanded.size()));
    const SyrideDecoded decoded = DecodeSyrideFlight(e.Expanded, s.QneRecorded);
    if (!decoded.HasHeader || decoded.Fixes.empty()) {
        fail(T(QStringLiteral("Der Flug enthält keine Trackpunkte, keine IGC-Datei geschrieben")));
        return;
    }
    AddHistoryLine(rtl::DateTimeToStr(decoded.Start));
    AddHistoryLine(QString::number(decoded.HeaderRest));
    AddHistoryLines(decoded.Lines);

    std::vector<TIgcFix> fixes;
    fixes.reserve(decoded.Fixes.size());
    for (const TSyrideFix &f : decoded.Fixes)
        fixes.push_back(SyrideIgcFix(f));
    const IgcFromFixesResult r =
        WriteIgcFromFixes(SyrideIgcLayout(s.SyrideDeviceKind, s.SyrideSerial, decoded.Version, cbPrec->isChecked()), fixes);
    if (r.Status != IgcFromFixesStatus::Written)
        return;
    setPanel(1, QStringLiteral("IGC-Datei geschrieben mit G-Record:  ") + QFileInfo(r.FileName).fileName());
}

void ShowSyrideV3()
{
    TFormSysnav window;
    window.FormShow();
    RunDeviceWindow(window);
}
