#include "mainprogram/devices/mtk/formmtk.h"

#include "mainprogram/instruments/devicekeys.h"
#include "mainprogram/devices/loggerwindow.h"
#include "mainprogram/instruments/devicetimer.h"
#include "mainprogram/instruments/comdeviceport.h"
#include "mainprogram/devices/trackchoice.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/windowbase/handlerguard.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr char Section[] = "MTK";
constexpr int DefaultBaudIndex = 4;           // 115200 baud

DeviceWindowStyle MtkStyle()
{
    DeviceWindowStyle s = DeviceWindowStyle::Logger(QString::fromLatin1(Section), QStringLiteral("MTK Logger "));
    s.WaitingDevice = QStringLiteral(" MTK GPS");
    s.BaudRate = 57600;
    s.Watch = DeviceWindowStyle::Watchdog::Driver;
    s.WaitingTextInPanel = true;
    s.HideCommandsWhenPortFails = false;
    s.ClosingCommand = QStringLiteral("$PMTK314,-1");
    return s;
}

QString TimeHHMMSS(rtl::TDateTime t) { return rtl::FormatDateTime(QStringLiteral("hhnnss"), t); }

} // namespace

std::vector<TIgcFix> MtkIgcFixes(const std::vector<TMtkFix> &fixes, const std::function<bool(const TMtkFix &)> &chosen,
                                 bool satellites)
{
    std::vector<TIgcFix> out;
    QString lastIds;
    for (const TMtkFix &f : fixes) {
        if (!chosen(f))
            continue;
        TIgcFix fix;
        fix.Lat = f.Lat;
        fix.Lon = f.Lon;
        fix.Time = f.Time;
        fix.PressureAlt = 0;
        fix.GnssAlt = f.Alt;
        if (f.SatelliteIds != lastIds) {
            fix.LinesBefore << QStringLiteral("F") + TimeHHMMSS(f.Time) + f.SatelliteIds;
            lastIds = f.SatelliteIds;
        }
        if (satellites)
            fix.Extensions = QString::number(f.Satellites).rightJustified(2, QLatin1Char('0'));
        out.push_back(fix);
    }
    return out;
}

TFormMTK::TFormMTK()
    : TDeviceWindow(MtkStyle())
{
    setObjectName(QStringLiteral("TFormMTK"));
    setMinimumSize(650, 320);
    bnDownload = addCommandButton(QStringLiteral("bnDownload"), QStringLiteral("Tracks auslesen"), [this] { bnDownloadClick(); });
    bnConfig = addCommandButton(QStringLiteral("bnConfig"), QStringLiteral("Logger einstellen"), [this] { bnConfigClick(); });
    bnErase = addCommandButton(QStringLiteral("bnErase"), QStringLiteral("Logger Trk löschen"), [this] { bnEraseClick(); });

    auto *row = new QHBoxLayout;
    ComboBoxBaud = new QComboBox(this);
    ComboBoxBaud->setObjectName(QStringLiteral("ComboBoxBaud"));
    ComboBoxBaud->addItems({QStringLiteral("4800 bpi"), QStringLiteral("9600 bpi"), QStringLiteral("19200 bpi"),
                            QStringLiteral("56700 bpi"), QStringLiteral("115200 bpi")});
    ComboBoxBaud->setCurrentIndex(-1);
    Baud = std::make_unique<BaudChoice>(ComboBoxBaud, VaComm1, std::vector<int>{4800, 9600, 19200, 57600, 115200}, QString::fromLatin1(Section),
                                        DefaultBaudIndex);
    connect(ComboBoxBaud, &QComboBox::activated, this, guarded([this](int) { VaComm1Open(); }));
    connect(VaComm1, &DevicePort::opened, this, guarded(this, &TFormMTK::VaComm1Open));
    SpinEditSec = new QSpinBox(this);
    SpinEditSec->setObjectName(QStringLiteral("SpinEditSec"));
    SpinEditSec->setRange(1, 20);
    SpinEditSec->setValue(5);
    Label1->setText(QStringLiteral("sec"));   // the base's label line serves as the unit
    cbSat = new QCheckBox(QStringLiteral("Satellitendaten"), this);
    cbSat->setObjectName(QStringLiteral("cbSat"));
    row->addWidget(ComboBoxBaud);
    row->addSpacing(16);
    row->addWidget(SpinEditSec);
    row->addWidget(Label1);
    row->addWidget(cbSat);
    row->addStretch();
    Content->addLayout(row);

    Tracks = new TTrackChoice(this);
    connect(Tracks->bnFertig, &QPushButton::clicked, this, guarded(this, &TFormMTK::bnFertigClick));

    m_driver = std::make_unique<MtkDriver>(*Port);
    wireOperation();
}

TFormMTK::~TFormMTK() = default;

void TFormMTK::FormShow()
{
    TDeviceWindow::FormShow();
    Memo1->clear();
    LogDecoded = false;
    Tracks->HideAll();
    Tracks->show();
    Tracks->CheckListBoxTrack->show();
}

QString TFormMTK::Checksum(const QString &text) const { return MtkChecksum(text); }

void TFormMTK::PortChanged(bool opened)
{
    if (opened)
        Baud->Restore();
}

void TFormMTK::VaComm1Open()
{
    Baud->Apply();
}

void TFormMTK::wireOperation()
{
    OperationContext &ctx = Operation();
    ctx.onMessage = [this](const QString &line) { AddMemoLine(line); };
    ctx.onStatus = [this](const QString &text) { SetPanelText(2, text); };
    ctx.onProgress = [this](qint64 done, qint64 total) {
        ProgressBar1->setRange(0, int(total));
        ProgressBar1->setValue(int(done));
        ProgressBar1->show();
    };
    m_driver->conversation().setProgress([this](qint64 received) { ShowReceived(received - RxByteCount, received); });
}

// ---- Commands

void TFormMTK::bnDownloadClick()
{
    RxByteCount = 0;
    LogDecoded = false;
    Tracks->HideAll();
    if (!checkCOM())
        return;
    m_driver->conversation().resetReceived();
    const DeviceResult<MtkDownload> got = RunOperation([this](OperationContext &ctx) { return m_driver->download(ctx); });
    if (!got) {
        showFailure(got.error());
        return;
    }
    FirmwareRelease = got->FirmwareRelease;
    SectorCount = got->SectorCount;
    RawLog = got->RawLog;
    if (SectorCount > 0) {
        SetPanelText(0, QStringLiteral("analyzing data"));
        repaint();
    }
    Auswerten();
}

void TFormMTK::bnConfigClick()
{
    LogDecoded = false;
    RxByteCount = 0;
    Tracks->Label2->hide();
    ButtonDisable();
    if (!checkCOM()) {
        ButtonEnable();
        return;
    }
    m_driver->conversation().resetReceived();
    const uint32_t format = cbSat->isChecked() ? MtkFormatWithSatellites : MtkFormatBasic;
    const DeviceStatus sent = RunOperation(
        [&](OperationContext &ctx) { return m_driver->configure(ctx, format, SpinEditSec->text()); });
    if (!sent && sent.error().Kind == DeviceErrorKind::Port)
        SetPanelText(2, T(QStringLiteral("Fehler beim Konigurieren des GPS")));
    ButtonEnable();
}

void TFormMTK::bnEraseClick()
{
    LogDecoded = false;
    ButtonDisable();
    const bool confirmed = ConfirmTrackErase(*this);
    if (!confirmed || !checkCOM()) {
        // Nothing was sent: the buttons come back at once.
        ButtonEnable();
        return;
    }
    m_driver->conversation().resetReceived();
    AddMemoLine(QStringLiteral("Erasing flash, please wait..."));
    const DeviceStatus erased = RunOperation([this](OperationContext &ctx) { return m_driver->erase(ctx); });
    if (!erased) {
        showFailure(erased.error());
        return;
    }
    ButtonEnable();
}

void TFormMTK::showFailure(const DeviceError &error)
{
    switch (error.Kind) {
    case DeviceErrorKind::Corrupt:
        SetPanelText(2, error.Text);
        AddMemoLine(error.Text);
        break;
    case DeviceErrorKind::Port:
        ReportPortFailure(error.Text);
        break;
    case DeviceErrorKind::Cancelled:
        break;
    default:
        // Silence or a lost line, as the idle watchdog reports it.
        SetPanelText(0, BytesInBufferCaption + QStringLiteral(" 0"));
        if (PanelText(2).isEmpty() && !LogDecoded)
            SetPanelText(2, T(QStringLiteral("Datenübertragung Timeout")));
        break;
    }
    ProgressBar1->hide();
    ButtonEnable();
}

void TFormMTK::Auswerten()
{
    QApplication::beep();
    LogDecoded = true;
    DecodingStarted = true;
    AddMemoLine(T(QStringLiteral("Auswerten")));
    const MtkDecodeResult r = MtkDecodeLog(RawLog);
    if (r.InvalidPattern) {
        SetPanelText(2, QStringLiteral("invalid pattern"));
        ProgressBar1->hide();
        ButtonEnable();
        return;
    }
    Fixes = r.Fixes;
    Tracks->SetEntries(TrackEntries(Fixes));
    Tracks->ShowList();
    ButtonEnable();
    ProgressBar1->hide();
    Memo1->clear();
}

// ---- IGC file

void TFormMTK::bnFertigClick()
{
    SetPanelText(2, QStringLiteral("saving igc-file..."));
    bool satellites = false;
    for (const TMtkFix &f : Fixes)
        satellites = satellites || (f.Satellites != 0 && Tracks->TrackTicked(f.Track));
    IgcFileLayout layout;
    layout.ARecord = QStringLiteral("AXVT MST-Logger ") + FirmwareRelease;
    if (satellites)
        layout.IRecord = QStringLiteral("I013637SIU");
    const std::vector<TIgcFix> fixes =
        MtkIgcFixes(Fixes, [this](const TMtkFix &f) { return Tracks->Writes(f.Track, f.Time); }, satellites);
    const IgcFromFixesResult r = WriteIgcFromFixes(layout, fixes);
    ReportWrittenIgc(*this, r);
    if (r.Status == IgcFromFixesStatus::Cancelled) {
        Tracks->UntickAll();
    }
    SetPanelText(2, QStringLiteral("file saved: ") + (r.FileName.isEmpty() ? QString() : QFileInfo(r.FileName).fileName()));
    Tracks->HideSave();
}

void ShowMTK() { ShowDeviceWindow<TFormMTK>(); }
