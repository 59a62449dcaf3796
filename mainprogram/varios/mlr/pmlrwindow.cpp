/*
 * Implements the shared "$PMLR" window. It either owns or borrows a PmlrUnitState, builds a
 * PmlrDriver on the port with the panel's timings, and turns the driver's events (received lines,
 * buffer count, records, passes) into memo lines, labels and log entries. Identification and
 * read-out each run as a stoppable operation. identified() fills the speeds and arms Timer3, which
 * later shows the start button. The read-out records a verdict, and evaluate() decodes the record
 * table into fixes, shows a sample of them and offers the IGC save. Every memo append is trimmed
 * to the state's current limit, which each phase sets.
 */
#include "mainprogram/varios/mlr/pmlrwindow.h"

#include "mainprogram/devices/fixlistpanel.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/devicetimer.h"
#include "mainprogram/windowbase/handlerguard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// The share of decoded fixes that the memo shows: one in (records - 2) *
// 26 / 100.
constexpr int ShownFixesPercent = 26;

} // namespace

// m_ownState is declared before m_state, so it is already built when m_state takes
// m_ownState.get() for a null `state`.
TPmlrWindow::TPmlrWindow(const DeviceWindowStyle &frame, const PmlrPanel &panel, PmlrUnitState *state)
    : TDeviceWindow(frame)
    , m_panel(panel)
    , m_ownState(state ? nullptr : std::make_unique<PmlrUnitState>())
    , m_state(state ? state : m_ownState.get())
{
    // The driver binds to m_state->ReadOut, so it can only be made once m_state is set.
    m_driver = std::make_unique<PmlrDriver>(*Port, m_panel.Timings, m_state->ReadOut);
    m_driver->prepareLine();
    BitBtnRefresh->hide();
    ButtonSN = addButton(QStringLiteral("ButtonSN"), QStringLiteral("S-Nr. auslesen"), [this] { ButtonSNClick(); });
    ButtonStart = addButton(QStringLiteral("ButtonStart"), QStringLiteral("Track auslesen"),
                            [this] { ButtonStartClick(); });
    ButtonAuswertung = addButton(QStringLiteral("ButtonAuswertung"), QStringLiteral("igc-Datei speichern"),
                                 [this] { ButtonAuswertungClick(); });
    ComAbbruch = addButton(QStringLiteral("ComAbbruch"), QStringLiteral("Com Abbruch"), [this] { ComAbbruchClick(); });
    ComboBoxBaud = new QComboBox(this);
    ComboBoxBaud->setObjectName(QStringLiteral("ComboBoxBaud"));
    // Every change of the combo stores its index at once (ComboBoxBaudChange).
    connectGuarded(ComboBoxBaud, &QComboBox::activated, this, [this](int) { ComboBoxBaudChange(); });
    Content->addWidget(ComboBoxBaud);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(QStringLiteral("color: red"));
    Content->addWidget(Label2);
    ShowRx->setText(QStringLiteral("Zeige RX"));

    Timer2 = new DeviceTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    connectGuarded(Timer2, &DeviceTimer::timeout, this, &TPmlrWindow::Timer2Timer);
    Timer3 = new DeviceTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setInterval(m_panel.StartButtonDelayMs);
    connectGuarded(Timer3, &DeviceTimer::timeout, this, &TPmlrWindow::Timer3Timer);

    // Of the window's own commands, only "S-Nr. auslesen" is visible until an instrument is
    // identified.
    for (QWidget *w : std::initializer_list<QWidget *>{ButtonStart, ButtonAuswertung, ComAbbruch, ComboBoxBaud, Label2})
        w->hide();
    // This comes last because the handlers touch Memo1, Label1 and Timer2, which must already
    // exist.
    wireDriver();
}

TPmlrWindow::~TPmlrWindow() = default;

void TPmlrWindow::FormShow()
{
    TDeviceWindow::FormShow();
    Memo1->clear();
    for (const QString &line : std::as_const(m_panel.Instructions))
        Memo1->appendPlainText(line.isEmpty() ? line : T(line));
    PmlrReadOutState &st = m_state->ReadOut;
    st.Receiver.Error = false;
    // Clearing the A record keeps evaluate from showing the identified commands until a new
    // identification has built it again.
    st.ARecord.clear();
    LastReadOut = m_state->ReadOutVerdict;
}

// ---- What the driver reports

void TPmlrWindow::wireDriver()
{
    PmlrEvents &e = m_driver->events;
    e.Line = [this](const QByteArray &line) {
        // Raw lines are echoed only during a conversation and only while "Zeige RX" is checked.
        if (m_state->Echoing && ShowRx->isChecked()) {
            Memo1->appendPlainText(QString::fromLatin1(line));
            trimMemo();
        }
        if (m_panel.ReadOutLog)
            RawLog(QStringLiteral("von COM: ") + QString::fromLatin1(line));
        // A line carrying the identification tag cancels the pending NMEA hint.
        if (line.contains(PmlrIdentificationTag))
            Timer2->stop();
    };
    e.Waiting = [this](qsizetype waiting) {
        Label1->setText(T(QStringLiteral("Bytes im Puffer")) + QStringLiteral(": ") + QString::number(waiting));
    };
    e.Record = [this](const PmlrLineResult &r) { onRecord(r); };
    // Each pass starts with an empty memo, hidden commands, "Com Abbruch" visible and the read-out
    // memo limit.
    e.Pass = [this](int) {
        Memo1->clear();
        Label1->setText(m_panel.WaitingReadOut);
        HideButtons();
        ComAbbruch->show();
        m_state->MemoLimit = m_panel.MemoLimitReadOut;
    };
}

void TPmlrWindow::onRecord(const PmlrLineResult &r)
{
    // Cut lines count too, so "Records gelesen" counts every received record line.
    ++m_recordLines;
    if (r.Cut)
        return;
    if (r.Damaged)
        Anzeigen(QStringLiteral("Checksummenfehler"));
    if (r.EndChecksumIgnored)
        Anzeigen(QStringLiteral("Checksumme unvollständig, Fehler ignoriert"));
    const bool echoing = m_state->Echoing;
    if (echoing)
        Anzeigen(T(QStringLiteral("Satz empfangen")) + QStringLiteral(": ") + QString::number(r.Wrap) + QLatin1Char('/')
                 + QString::number(r.Low));
    switch (r.Special) {
    case PmlrSpecial::None:
        break;
    case PmlrSpecial::Start:
        Memo1->clear();
        if (echoing)
            Anzeigen(T(QStringLiteral("StartRecord empfangen")));
        break;
    case PmlrSpecial::End:
        Anzeigen(T(QStringLiteral("EndeRecord empfangen")));
        // The missing record numbers are only written to the log, never to the memo.
        if (!r.Missing.empty() && m_panel.ReadOutLog) {
            QString list = QStringLiteral("Fehlende Records:");
            for (const int n : r.Missing)
                list += QStringLiteral(" #") + QString::number(n);
            RawLog(list + QStringLiteral(" *Ende Liste"));
        }
        break;
    case PmlrSpecial::Empty:
        Anzeigen(QStringLiteral("Fehler: Leeren Record empfangen. Abbruch!!"));
        break;
    }
    if (r.Stored && m_panel.ReadOutLog)
        RawLog(QStringLiteral("Record akzeptiert: ") + QString::number(r.Number));
    if (m_panel.RecordsReadLabel)
        Label1->setText(T(QStringLiteral("Records gelesen")) + QStringLiteral(": ") + QString::number(m_recordLines));
}

// ---- Port and memo

void TPmlrWindow::PortChanged(bool opened)
{
    if (opened && m_panel.ReadOutLog)
        RawLog(QStringLiteral("Open Port Com") + QString::number(VaComm1->portNumber()));
}

bool TPmlrWindow::checkPort()
{
    if (Port->isOpen())
        return true;
    ComboBoxCom->hide();
    ShowRx->show();
    if (!Port->open()) {
        // Nothing can be sent: the chooser comes back for another port.
        ComboBoxCom->show();
        ComboBoxCom->setEnabled(true);
        LabelComErr->show();
        SetPanelText(2, Port->errorText());
        return false;
    }
    LabelComErr->hide();
    // The wake-up is sent only after a fresh open, not when the port was already open.
    if (m_panel.WakeUpOnOpen)
        m_driver->wakeUp();
    return true;
}

void TPmlrWindow::HideButtons()
{
    for (QWidget *w : std::initializer_list<QWidget *>{ButtonStart, ButtonAuswertung, ButtonSN, Label2})
        w->hide();
    if (m_panel.HidePortChooserWhenBusy)
        ComboBoxCom->hide();
}

void TPmlrWindow::ShowIdentifiedButtons()
{
    ButtonStart->show();
}

void TPmlrWindow::Anzeigen(const QString &text)
{
    Memo1->appendPlainText(text);
    trimMemo();
    if (m_panel.ReadOutLog)
        RawLog(text);
}

void TPmlrWindow::trimMemo()
{
    QTextDocument *doc = Memo1->document();
    const int limit = m_state->MemoLimit;
    // The last block is never removed. In character mode, the document's final separator is
    // excluded from the count.
    const auto tooLong = [&] {
        if (doc->blockCount() <= 1)
            return false;
        return m_panel.MemoLimitInLines ? doc->blockCount() > limit : doc->characterCount() - 1 > limit;
    };
    // Example: with a limit of 50 lines and 52 blocks, the loop removes the two oldest lines.
    while (tooLong()) {
        // The selection runs from the first block to the start of the next, so each pass removes
        // one line together with its break.
        QTextCursor c(doc->firstBlock());
        c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
}

// ---- Identification

void TPmlrWindow::ButtonSNClick()
{
    if (OperationRunning() || !checkPort())
        return;
    Memo1->clear();
    HideButtons();
    // Stops a pending start-button delay, so "Track auslesen" cannot reappear during
    // identification.
    Timer3->stop();
    if (m_panel.NmeaHintMs > 0)
        Timer2->start(m_panel.NmeaHintMs);
    Label1->setText(T(QStringLiteral("Warten auf Antwort von")) + m_panel.WaitingIdentify);
    Label1->show();
    ComAbbruch->show();
    m_state->Echoing = true;
    m_state->MemoLimit = m_panel.MemoLimitIdentify;
    // Clears any earlier abort request, so that only a "Com Abbruch" pressed during this
    // identification counts.
    m_abortRequested = false;
    const DeviceResult<PmlrIdentification> id =
        RunOperation([this](OperationContext &ctx) { return m_driver->identify(ctx); }, {ComAbbruch});
    if (id) {
        identified(*id);
        return;
    }
    if (stopped(id.error()))
        return;
    // An unanswered identification is evaluated as a failed read-out. Passing true makes evaluate
    // end the communication itself.
    evaluate(DeviceResult<PmlrReadOut>(id.error()), true);
}

void TPmlrWindow::identified(const PmlrIdentification &id)
{
    const PmlrReadOutState &st = m_state->ReadOut;
    Timer2->stop();
    // The checksum report applies only to the Renschler flavour.
    if (m_panel.Timings.Flavour == PmlrFlavour::Renschler && !id.ChecksumOk)
        Anzeigen(PmlrChecksumReport(id));
    if (m_panel.ReadOutLog)
        RawLog(QStringLiteral("ARecord erzeugt: ") + st.ARecord);
    FillSpeeds(id.Kind);
    ComboBoxBaud->show();
    Label1->setText(QStringLiteral("ARecord: ") + st.ARecord);
    if (!m_panel.HidePortChooserWhenBusy)
        ComboBoxCom->hide();
    // The instrument takes the next sentence a moment later.
    Timer3->start(m_panel.StartButtonDelayMs);
}

void TPmlrWindow::Timer3Timer()
{
    Timer3->stop();
    ShowIdentifiedButtons();
}

void TPmlrWindow::Timer2Timer()
{
    Timer2->stop();
    Memo1->appendPlainText(
        QLatin1Char(' ')
        + T(QStringLiteral("Bitte SERIELLER PORT, DATENEINGANG auf NMEA stellen und noch einmal versuchen")));
}

// ---- Read-out

void TPmlrWindow::ButtonStartClick()
{
    if (OperationRunning() || !checkPort())
        return;
    Timer3->stop();
    m_recordLines = 0;
    // The window prepares itself exactly as for a pass the driver reports.
    m_driver->events.Pass(1);
    // A read-out after one with gaps keeps the table, so that this pass
    // fills them.
    if (!m_state->ReadOut.Receiver.Error)
        m_state->Echoing = true;
    m_abortRequested = false;
    const int baud = ChosenSpeed();
    const DeviceResult<PmlrReadOut> r =
        RunOperation([this, baud](OperationContext &ctx) { return m_driver->readOut(ctx, baud); }, {ComAbbruch});
    // Stopped, silent or with records missing: the memory was read only in part.
    m_state->ReadOutVerdict = r && r->Complete && !m_state->ReadOut.Receiver.Error ? TransferVerdict::Whole
                                                                                   : TransferVerdict::Incomplete;
    LastReadOut = m_state->ReadOutVerdict;
    if (!r && stopped(r.error()))
        return;
    evaluate(r, false);
}

bool TPmlrWindow::stopped(const DeviceError &error)
{
    switch (error.Kind) {
    case DeviceErrorKind::Cancelled:
        // "Com Abbruch" ends the communication; a closing window only stops.
        if (m_abortRequested)
            abortShown();
        return true;
    case DeviceErrorKind::Port:
    case DeviceErrorKind::Failed:
        Timer2->stop();
        ComAbbruch->hide();
        ReportPortFailure(error.Text);
        // After a port failure the only command offered is a new identification.
        ButtonSN->show();
        return true;
    default:
        // Other errors are not handled here; the caller passes them on to evaluate.
        return false;
    }
}

// ---- Evaluation

void TPmlrWindow::evaluate(const DeviceResult<PmlrReadOut> &r, bool identification)
{
    PmlrUnitState &st = *m_state;
    const PmlrReceiver &rx = st.ReadOut.Receiver;
    Label2->hide();
    // The broke-off note appears only when some record lines actually arrived.
    if (r && (!r->Complete || rx.Error) && r->RecordLines > 0) {
        Label2->setText(T(QString::fromUtf8(TransferBrokeOffText)));
        Label2->show();
    }
    ComAbbruch->hide();
    st.MemoLimit = m_panel.MemoLimitEvaluation;
    Label1->clear();
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    if (m_panel.PleaseWait)
        Anzeigen(T(QStringLiteral("bitte warten")));
    ButtonSN->show();
    ComboBoxBaud->hide();
    if (m_panel.HidePortChooserWhenBusy)
        ComboBoxCom->hide();

    if (!r) {
        // The read-out has ended the communication; an identification that
        // got no answer ends it here.
        if (identification && Port->isOpen())
            m_driver->abort();
        Anzeigen(m_panel.DeviceText + T(QStringLiteral("antwortet nicht")) + QStringLiteral("!!!"));
        if (r.error().Kind == DeviceErrorKind::CableGone)
            ReportPortFailure(r.error().Text);
        // Cleared so the fixes of an earlier read-out cannot be saved after a failure.
        st.Fixes.clear();
    } else {
        const int maxRecord = rx.MaxRecord;
        // Keeps the progress callback from dividing by zero: with MaxRecord 0, n * 100 / 1 is
        // used.
        const int last = std::max(maxRecord, 1);
        PmlrDecodedFixes decoded = DecodePmlrRecords(rx.Table, maxRecord, m_panel.Timings.Flavour, rtl::NowUtc(),
                                                     [this, last](int n) { ProgressBar1->setValue(n * 100 / last); });
        st.Fixes = std::move(decoded.Fixes);
        const int every = std::max((maxRecord - 2) * ShownFixesPercent / 100, 1);
        if (every > 1) {
            const QString interval = T(QStringLiteral("Intervall der angezeigten Trackpunkte")) + QStringLiteral(": ")
                                     + QString::number(every);
            Memo1->clear();
            // The interval goes into Label2 unless Label2 already shows the broke-off note; in
            // that case it goes into the memo.
            if (Label2->isHidden()) {
                Label2->setText(interval);
                Label2->show();
            } else {
                Anzeigen(interval);
            }
        }
        const QString point = T(QStringLiteral("Punkt"));
        // Shows fixes 0, every, 2 * every and so on, so the first fix is always shown.
        for (size_t i = 0; i < st.Fixes.size(); i += static_cast<size_t>(every))
            Anzeigen(PmlrFixMemoLine(st.Fixes[i], point));
        if (decoded.Dropped > 0)
            Anzeigen(DroppedFixesNote(decoded.Dropped));
    }
    // Also after "antwortet nicht": the list stays empty.
    if (st.Fixes.size() < 2) {
        Label2->setText(T(QStringLiteral("Dieser Track enthält keine Datenpunkte")) + QStringLiteral("!!"));
        Label2->show();
    } else {
        ButtonAuswertung->show();
    }
    ProgressBar1->hide();
    // A non-trivial A record means an identification succeeded, so the start button comes back for
    // another read-out.
    if (st.ReadOut.ARecord.size() > 1)
        ShowIdentifiedButtons();
}

// ---- Abort, speed, listing

void TPmlrWindow::ComAbbruchClick()
{
    if (OperationRunning()) {
        // The running operation then ends as Cancelled, and stopped() sees the flag and calls
        // abortShown.
        m_abortRequested = true;
        StopOperation();
        return;
    }
    // When idle, the abort still needs an open port to send its command.
    if (!checkPort())
        return;
    abortShown();
}

void TPmlrWindow::abortShown()
{
    m_abortRequested = false;
    Memo1->clear();
    m_driver->abort();
    Label1->setText(m_panel.AbortText);
    Label1->show();
    ComAbbruch->hide();
    Timer3->stop();
    ButtonSN->show();
    ButtonStart->hide();
    // The derived-class hook runs last, after the base has reset its own controls.
    CommunicationEnded();
}

void TPmlrWindow::CommunicationEnded() {}

void TPmlrWindow::ComboBoxBaudChange()
{
    // Stores the list position, which FillSpeeds reads back and range-checks.
    settingsObjects().SettingsIni.WriteInteger(style().SettingsSection, m_panel.SpeedKey, ComboBoxBaud->currentIndex());
}

QList<QWidget *> TPmlrWindow::ListingHides() const
{
    return {ButtonStart, ButtonAuswertung, ButtonSN, Label2};
}

void TPmlrWindow::ButtonAuswertungClick()
{
    // Deleting a null pointer does nothing, so the first listing needs no check.
    delete ListPanel;
    ListPanel = new TFixListPanel(this, ListKind(), m_state->Fixes, ListingHides());
    ListPanel->ARecord = m_state->ReadOut.ARecord;
    // A state without a recorded verdict is listed as a whole flight.
    ListPanel->Verdict = m_state->ReadOutVerdict.Verdict.value_or(TransferVerdict::Whole);
    // The listing starts the IGC save at once instead of waiting for a further click.
    ListPanel->ButtonIGCClick();
    // The transfer error stays said beside the fixes it cut short.
    if (ListPanel->Verdict == TransferVerdict::Incomplete) {
        Label2->setText(T(QString::fromUtf8(TransferBrokeOffText)));
        Label2->show();
    }
}
