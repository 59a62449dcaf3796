/*
 * Runs the Wintec logger window: download reads and decodes the log, configure sends the logging
 * interval from the spin box, and erase clears the track memory after confirmation. A successful
 * download stores Model, SecondText and the decoded Fixes, fills the tick-only track choice and
 * marks LastReadOut; the save button then writes the fixes of the ticked tracks as an IGC file.
 * Every command runs through RunOperation on the driver, which talks over the window's Port.
 */
#include "mainprogram/devices/wintec/formwintec.h"

#include "mainprogram/devices/flightsave.h"
#include "mainprogram/devices/igcfromfixes.h"
#include "mainprogram/devices/trackchoice.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

TFormWintec::TFormWintec()
    : TLoggerWindow(LoggerStyle(QStringLiteral("Wintec"), QStringLiteral("Wintec 201/202 "), QStringLiteral(" Wintec 201")))
{
    setObjectName(QStringLiteral("TFormWintec"));
    // The driver must exist before wireOperation, which is given its conversation.
    m_driver = std::make_unique<WintecDriver>(*Port);
    addTransferButtons([this] { bnDownloadClick(); }, [this] { bnConfigClick(); }, [this] { bnEraseClick(); });
    addIntervalChoice();
    addTrackChoice(TrackChoiceForm::TicksOnly, [this] { ButtonFertigClick(); }, TrackListShown::AtStart);
    // ButtonFertig is the same button as the track choice's bnFertig, so it can only be taken
    // after addTrackChoice has created it.
    ButtonFertig = Tracks->bnFertig;
    wireOperation(&m_driver->conversation());
}

TFormWintec::~TFormWintec() = default;

// ---- Commands

void TFormWintec::bnDownloadClick()
{
    RxByteCount = 0;
    LogDecoded = false;
    // Clearing the previous list also empties its entries, so a later save writes no fix of an
    // earlier download even though Fixes still holds it.
    Tracks->HideAll();
    if (!checkCOM())
        return;
    // Bytes left from an earlier exchange are dropped before the download starts.
    m_driver->conversation().resetReceived();
    const DeviceResult<WintecDownload> got = RunOperation([this](OperationContext &ctx) { return m_driver->download(ctx); });
    // A model that read on past a bad block holds wrong bytes somewhere.
    LastReadOut = got && got->BadBlocks == 0 ? TransferVerdict::Whole : TransferVerdict::Incomplete;
    if (!got) {
        // The second argument is false only when the failure text is the Wintec checksum error
        // text.
        showFailure(got.error(), got.error().Text != QLatin1String(WintecChecksumErrorText));
        return;
    }
    Model = got->Model;
    SecondText = got->SecondText;
    // An empty log skips the evaluation, and the track choice stays hidden.
    if (!got->Plan.HasData()) {
        SetPanelText(2, T(QStringLiteral("keine Daten")));
        setTransferButtons(true);
        return;
    }
    Auswerten(*got);
}

void TFormWintec::bnConfigClick()
{
    LogDecoded = false;
    RxByteCount = 0;
    Tracks->Label2->hide();
    setTransferButtons(false);
    if (!checkCOM()) {
        setTransferButtons(true);
        return;
    }
    const DeviceStatus sent =
        RunOperation([this](OperationContext &ctx) { return m_driver->configure(ctx, SpinEditSec->value()); });
    if (sent)
        SetPanelText(2, T(QStringLiteral("GPS konfiguriert")));
    else if (sent.error().Kind != DeviceErrorKind::Cancelled)
        SetPanelText(2, T(QStringLiteral("Fehler beim Konigurieren des GPS")));
    // The transfer buttons come back on every path, also after a failure or cancellation.
    setTransferButtons(true);
}

void TFormWintec::bnEraseClick()
{
    LogDecoded = false;
    setTransferButtons(false);
    // The port is checked only after the user confirms the erase.
    if (!ConfirmTrackErase(*this) || !checkCOM()) {
        setTransferButtons(true);
        return;
    }
    const DeviceStatus erased = RunOperation([this](OperationContext &ctx) { return m_driver->erase(ctx); });
    if (!erased) {
        showFailure(erased.error());
        return;
    }
    EraseCompleted();
    AddMemoLine(T(QString::fromUtf8(WintecErasedText)));
    setTransferButtons(true);
}

// ---- Evaluation

void TFormWintec::Auswerten(const WintecDownload &log)
{
    QApplication::beep();
    LogDecoded = true;
    AddMemoLine(T(QStringLiteral("Auswerten")));
    // The record count of the download plan limits how much of the data is decoded.
    const WintecDecodeResult r = WintecDecode(log.Data, log.Plan.RecordCount(), rtl::NowUtc());
    for (const QString &report : r.Reports)
        AddMemoLine(report);
    AddDroppedFixesLine(r.Dropped);
    Fixes = r.Fixes;
    std::vector<TrackEntry> entries = TrackEntries(Fixes, TrackEntryForm::WithoutEndDate);
    // Read on past a bad block: which tracks hold its wrong bytes is not
    // known, and none of them is saved signed.
    if (log.BadBlocks > 0)
        for (TrackEntry &e : entries)
            e.Text += QStringLiteral("  ") + IncompleteMark();
    Tracks->SetEntries(entries);
    Tracks->ShowList();
    if (log.BadBlocks > 0)
        SetPanelText(2, T(QString::fromUtf8(TransferBrokeOffText)));
    setTransferButtons(true);
    ProgressBar1->hide();
}

// ---- IGC file

void TFormWintec::ButtonFertigClick()
{
    IgcFileLayout layout;
    layout.ARecord = QStringLiteral("AXVT Wintec ")
        + (Model.isEmpty() ? QStringLiteral("unknown device type")
                           : Model + (SecondText.isEmpty() ? QString() : QLatin1Char(' ') + SecondText));
    std::vector<TIgcFix> fixes;
    for (const TWintecFix &f : Fixes)
        if (Tracks->Writes(f.Track, f.Time))
            fixes.push_back(IgcFixFrom(f));
    SaveTickedTracks(layout, fixes);
}

void ShowWintec(ReadOutRecord &lastReadOut)
{
    ShowDeviceWindowKeeping<TFormWintec>(lastReadOut);
}
