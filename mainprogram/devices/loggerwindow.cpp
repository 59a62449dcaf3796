/*
 * Builds the shared parts of the GPS logger windows on top of TDeviceWindow: transfer buttons, a
 * settings row, baud-rate and interval choices, and the track list, each present only when the
 * maker calls its add function. BaudChoice keeps the combo's index in the settings file under the
 * window's section. It pushes the matching rate to the driver through LineRate, both when the port
 * opens and when the user picks a rate. wireOperation routes the operation's messages, status and
 * progress into the memo, panel 2 and the progress bar, where showFailure and the save and erase
 * helpers also report.
 */
#include "mainprogram/devices/loggerwindow.h"

#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/instruments/comdeviceport.h"
#include "mainprogram/instruments/devicekeys.h"
#include "mainprogram/windowbase/handlerguard.h"
#include "platform/prompt.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// ---- Baud-rate choice

BaudChoice::BaudChoice(QComboBox *combo, LineRate line, std::vector<int> rates, QString section, int defaultIndex)
    : m_combo(combo)
    , m_line(std::move(line))
    , m_rates(std::move(rates))
    , m_section(std::move(section))
    , m_default(defaultIndex)
{
}

void BaudChoice::Restore()
{
    const int stored = settingsObjects().SettingsIni.ReadInteger(
        m_section, QLatin1String(SettingsKeys::Device::Baudrate), m_default);
    // A stored index outside the combo's items falls back to the default: with four items, a
    // stored 7 selects defaultIndex.
    m_combo->setCurrentIndex(stored >= 0 && stored < m_combo->count() ? stored : m_default);
    Apply();
}

void BaudChoice::Apply()
{
    const int index = m_combo->currentIndex();
    // Stops without storing when there is no index, when the index lies past the rates, or when
    // the line already has the rate; otherwise the index is stored before the line switches.
    if (index < 0 || index >= int(m_rates.size()) || m_rates[size_t(index)] == m_line.rate())
        return;
    Store();
    m_line.use(m_rates[size_t(index)]);
}

void BaudChoice::Store()
{
    // Index -1, which the combo has before its first Restore, is never written.
    if (m_combo->currentIndex() >= 0)
        settingsObjects().SettingsIni.WriteInteger(m_section, QLatin1String(SettingsKeys::Device::Baudrate),
                                                   m_combo->currentIndex());
}

// ---- The window

DeviceWindowStyle LoggerStyle(const QString &section, const QString &captionDevice, const QString &waitingDevice)
{
    DeviceWindowStyle s = DeviceWindowStyle::Logger(section, captionDevice);
    s.WaitingDevice = waitingDevice;
    s.WaitingTextInPanel = true;
    s.HideCommandsWhenPortFails = false;
    return s;
}

TLoggerWindow::TLoggerWindow(DeviceWindowStyle style)
    : TDeviceWindow(style)
{
}

TLoggerWindow::~TLoggerWindow() = default;

void TLoggerWindow::addTransferButtons(std::function<void()> download, std::function<void()> config,
                                       std::function<void()> erase)
{
    bnDownload = addCommandButton(QStringLiteral("bnDownload"), QStringLiteral("Tracks auslesen"), std::move(download));
    bnConfig = addCommandButton(QStringLiteral("bnConfig"), QStringLiteral("Logger einstellen"), std::move(config));
    bnErase = addCommandButton(QStringLiteral("bnErase"), QStringLiteral("Logger Trk löschen"), std::move(erase));
    MarkErasingButton(bnErase);
}

void TLoggerWindow::setTransferButtons(bool on)
{
    // Makers without one of the buttons leave it null, and it is skipped.
    for (QPushButton *b : {bnDownload, bnConfig, bnErase})
        if (b)
            b->setEnabled(on);
}

QHBoxLayout *TLoggerWindow::SettingsRow()
{
    // The row is created on first use and added to Content once. Its stretch stays last because
    // controls are inserted before the last item, so they line up left to right in the order they
    // are added.
    if (!m_settingsRow) {
        m_settingsRow = new QHBoxLayout;
        m_settingsRow->addStretch();
        Content->addLayout(m_settingsRow);
    }
    return m_settingsRow;
}

void TLoggerWindow::addBaudChoice(const QStringList &items, std::vector<int> rates, int defaultIndex, LineRate line)
{
    ComboBoxBaud = new QComboBox(this);
    ComboBoxBaud->setObjectName(QStringLiteral("ComboBoxBaud"));
    ComboBoxBaud->addItems(items);
    // No item is chosen until Restore sets the stored one.
    ComboBoxBaud->setCurrentIndex(-1);
    Baud = std::make_unique<BaudChoice>(ComboBoxBaud, std::move(line), std::move(rates), style().SettingsSection,
                                        defaultIndex);
    // activated fires only on the user's choice, not on setCurrentIndex, so Restore's own index
    // change does not call back here.
    connectGuarded(ComboBoxBaud, &QComboBox::activated, this, [this](int) { VaComm1Open(); });
    connectGuarded(VaComm1, &DevicePort::opened, this, &TLoggerWindow::VaComm1Open);
    QHBoxLayout *row = SettingsRow();
    row->insertWidget(row->count() - 1, ComboBoxBaud);
    row->insertSpacing(row->count() - 1, 16);
}

void TLoggerWindow::addIntervalChoice()
{
    SpinEditSec = new QSpinBox(this);
    SpinEditSec->setObjectName(QStringLiteral("SpinEditSec"));
    SpinEditSec->setRange(1, 20);
    SpinEditSec->setValue(5);
    // Label1 moves into the row as the unit label.
    Label1->setText(QStringLiteral("sec"));   // the base's label line serves as the unit
    QHBoxLayout *row = SettingsRow();
    row->insertWidget(row->count() - 1, SpinEditSec);
    row->insertWidget(row->count() - 1, Label1);
}

void TLoggerWindow::addTrackChoice(TrackChoiceForm form, std::function<void()> save, TrackListShown shown)
{
    m_listShown = shown;
    Tracks = new TTrackChoice(this, form);
    connectGuarded(Tracks->bnFertig, &QPushButton::clicked, this, [save = std::move(save)] { save(); });
}

void TLoggerWindow::FormShow()
{
    TDeviceWindow::FormShow();
    Memo1->clear();
    LogDecoded = false;
    if (!Tracks)
        return;
    // Every part of the track list starts hidden; only AtStart shows the empty list at once.
    Tracks->HideAll();
    if (m_listShown == TrackListShown::AtStart) {
        Tracks->show();
        Tracks->CheckListBoxTrack->show();
    }
}

void TLoggerWindow::VaComm1Open()
{
    if (Baud)
        Baud->Apply();
}

void TLoggerWindow::PortChanged(bool opened)
{
    if (opened && Baud)
        Baud->Restore();
}

void TLoggerWindow::wireOperation(DeviceConversation *conversation, bool translateStatus)
{
    OperationContext &ctx = Operation();
    ctx.onMessage = [this](const QString &line) { AddMemoLine(line); };
    ctx.onStatus = [this, translateStatus](const QString &text) {
        // An empty status skips T() and empties panel 2.
        SetPanelText(2, translateStatus && !text.isEmpty() ? T(text) : text);
    };
    ctx.onProgress = [this](qint64 done, qint64 total) {
        ProgressBar1->setRange(0, int(total));
        ProgressBar1->setValue(int(done));
        ProgressBar1->show();
    };
    if (conversation)
        conversation->setProgress([this](qint64 received) { ShowReceived(received - RxByteCount, received); });
}

void TLoggerWindow::showTimeout()
{
    SetPanelText(0, BytesInBufferCaption + QStringLiteral(" 0"));
    // A status already in panel 2, or a decoded log, keeps the time-out text out.
    if (PanelText(2).isEmpty() && !LogDecoded)
        SetPanelText(2, T(QStringLiteral("Datenübertragung Timeout")));
}

void TLoggerWindow::showFailure(const DeviceError &error, bool corruptToMemo)
{
    switch (error.Kind) {
    case DeviceErrorKind::Corrupt:
        SetPanelText(2, error.Text);
        if (corruptToMemo)
            AddMemoLine(error.Text);
        break;
    case DeviceErrorKind::Port:
        ReportPortFailure(error.Text);
        break;
    // A stop shows no text, but the bar still hides and the buttons come back below.
    case DeviceErrorKind::Cancelled:
        break;
    case DeviceErrorKind::Refused:
        // The instrument said it cannot: its words, not a time-out.
        SetPanelText(2, error.Text);
        break;
    default:
        // Silence or a lost line, as the idle watchdog reports it.
        showTimeout();
        break;
    }
    ProgressBar1->hide();
    setTransferButtons(true);
}

FlightSaveResult TLoggerWindow::SaveTickedTracks(const IgcFileLayout &layout, const std::vector<TIgcFix> &fixes)
{
    // The tracks listed are the last read-out's.
    const FlightSaveResult r = WriteIgcFromFixes(layout, fixes, LastReadOut.Verdict.value_or(TransferVerdict::Whole));
    ReportWrittenIgc(*this, r);
    // After a cancelled header dialog, every track is unticked so that none stays ticked.
    if (r.Status == FlightSaveStatus::Cancelled)
        Tracks->UntickAll();
    Tracks->HideSave();
    return r;
}

bool ConfirmTrackErase(const TDeviceWindow &window)
{
    return rtl::Confirm(EraseQuestion(window.T(QStringLiteral("Sollen alle Trackdaten im GPS wirklich gelöscht werden"))
                                          + QLatin1Char('?'),
                                      window.LastReadOut),
                        rtl::Ok | rtl::Cancel, window.T(QStringLiteral("Löschen bestätigen")))
        == rtl::Ok;
}

void ReportWrittenIgc(TDeviceWindow &window, const FlightSaveResult &result)
{
    // Only a written file is reported; a cancel or an empty selection leaves the memo and panel as
    // they are.
    if (result.Status != FlightSaveStatus::Written)
        return;
    const QString written = WrittenFileWords(result.Signed, window.T(QStringLiteral("IGC-Datei geschrieben mit G-Record")));
    window.AddMemoLine(written);
    window.AddMemoLine(result.FileName);
    window.SetPanelText(2, written);
}
