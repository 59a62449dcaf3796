/*
 * Runs the MTK logger window: the constructor builds the driver on the base window's port and
 * wires it to transfer buttons, a baud list, an interval, a satellites box and a track list. A
 * download copies the firmware release, sector count and raw log from the driver, then Auswerten
 * decodes the raw log into Fixes and lists their tracks. Saving turns the fixes the track list
 * lets through into IGC fixes with MtkIgcFixes. The SIU extension is declared only when a ticked
 * track holds satellite counts. Each command resets the received data of the driver's conversation
 * before it runs.
 */
#include "mainprogram/devices/mtk/formmtk.h"

#include "mainprogram/devices/trackchoice.h"
#include "platform/datetime.h"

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

namespace {

// An index into both lists of addBaudChoice: 4 picks the fifth label and the fifth rate.
constexpr int DefaultBaudIndex = 4;           // 115200 baud

DeviceWindowStyle MtkStyle()
{
    return LoggerStyle(QStringLiteral("MTK"), QStringLiteral("MTK Logger "), QStringLiteral(" MTK GPS"));
}

QString TimeHHMMSS(rtl::TDateTime t) { return rtl::FormatDateTime(QStringLiteral("hhnnss"), t); }

} // namespace

// lastIds starts empty, so the first chosen fix gets an F record unless its ids are empty, and
// only chosen fixes are compared: ids 0412, 0412, 0507 give F records before the first and the
// third fix. A count of 7 becomes 07, while 123 stays three digits.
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
        // The pressure altitude is written as 0, and the fix's altitude goes to the GNSS field.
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
    : TLoggerWindow(MtkStyle())
{
    setObjectName(QStringLiteral("TFormMTK"));
    setMinimumSize(650, 320);
    // The driver talks over the base window's Port, so Port must exist before this line.
    m_driver = std::make_unique<MtkDriver>(*Port);
    addTransferButtons([this] { bnDownloadClick(); }, [this] { bnConfigClick(); }, [this] { bnEraseClick(); });
    addBaudChoice({QStringLiteral("4800 bpi"), QStringLiteral("9600 bpi"), QStringLiteral("19200 bpi"),
                   QStringLiteral("56700 bpi"), QStringLiteral("115200 bpi")},
                  {4800, 9600, 19200, 57600, 115200}, DefaultBaudIndex,
                  {[this] { return m_driver->baudRate(); }, [this](int baud) { m_driver->useBaudRate(baud); }});
    addIntervalChoice();
    cbSat = new QCheckBox(QStringLiteral("Satellitendaten"), this);
    cbSat->setObjectName(QStringLiteral("cbSat"));
    // Inserted before the row's last widget, which stays at the end.
    SettingsRow()->insertWidget(SettingsRow()->count() - 1, cbSat);
    addTrackChoice(TrackChoiceForm::WithSpan, [this] { bnFertigClick(); }, TrackListShown::AtStart);
    wireOperation(&m_driver->conversation());
}

TFormMTK::~TFormMTK() = default;

void TFormMTK::SayGoodbye() { m_driver->restoreOutput(); }

// ---- Commands

void TFormMTK::bnDownloadClick()
{
    RxByteCount = 0;
    LogDecoded = false;
    Tracks->HideAll();
    if (!checkCOM())
        return;
    m_driver->conversation().resetReceived();
    // The verdict comes from the result alone: any failed download marks the read-out incomplete
    // before the error is shown.
    const DeviceResult<MtkDownload> got = RunOperation([this](OperationContext &ctx) { return m_driver->download(ctx); });
    LastReadOut = got ? TransferVerdict::Whole : TransferVerdict::Incomplete;
    if (!got) {
        showFailure(got.error());
        return;
    }
    FirmwareRelease = got->FirmwareRelease;
    SectorCount = got->SectorCount;
    RawLog = got->RawLog;
    if (SectorCount > 0) {
        SetPanelText(0, QStringLiteral("analyzing data"));
        // Repainted so the text shows before the decoding below runs.
        repaint();
    }
    // Runs even when there are no sectors, on whatever RawLog holds.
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
    // A port error gets a fixed panel text, and other errors go to showFailure. The buttons come
    // back in every case once the port was ready.
    if (!sent && sent.error().Kind == DeviceErrorKind::Port)
        SetPanelText(2, T(QStringLiteral("Fehler beim Konigurieren des GPS")));
    else if (!sent)
        showFailure(sent.error());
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
    // The buttons are enabled again here only after a completed erase.
    if (!erased) {
        showFailure(erased.error());
        return;
    }
    EraseCompleted();
    ButtonEnable();
}

void TFormMTK::Auswerten()
{
    QApplication::beep();
    // Set before decoding, so it is true even when the pattern turns out invalid.
    LogDecoded = true;
    AddMemoLine(T(QStringLiteral("Auswerten")));
    const MtkDecodeResult r = MtkDecodeLog(RawLog, rtl::NowUtc());
    if (r.InvalidPattern) {
        // Nothing of the log was listed: the erase warns as after any
        // read-out that did not come whole.
        LastReadOut = TransferVerdict::Incomplete;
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
    // Cleared first, so the memo holds at most the dropped-fixes line.
    Memo1->clear();
    AddDroppedFixesLine(r.Dropped);
}

// ---- IGC file

void TFormMTK::bnFertigClick()
{
    SetPanelText(2, QStringLiteral("saving igc-file..."));
    bool satellites = false;
    // Any fix with a nonzero count in a ticked track turns the extension on for the whole file.
    // This test goes by track only, while the fixes written below are also filtered by Writes with
    // their time.
    for (const TMtkFix &f : Fixes)
        satellites = satellites || (f.Satellites != 0 && Tracks->TrackTicked(f.Track));
    IgcFileLayout layout;
    layout.ARecord = QStringLiteral("AXVT MST-Logger ") + FirmwareRelease;
    if (satellites)
        layout.IRecord = QStringLiteral("I013637SIU");
    const std::vector<TIgcFix> fixes =
        MtkIgcFixes(Fixes, [this](const TMtkFix &f) { return Tracks->Writes(f.Track, f.Time); }, satellites);
    const FlightSaveResult r = SaveTickedTracks(layout, fixes);
    // Only the file's name is shown, and an empty name from the save leaves the text ending after
    // the colon.
    SetPanelText(2, QStringLiteral("file saved: ") + (r.FileName.isEmpty() ? QString() : QFileInfo(r.FileName).fileName()));
}

void ShowMTK(ReadOutRecord &lastReadOut) { ShowDeviceWindowKeeping<TFormMTK>(lastReadOut); }
