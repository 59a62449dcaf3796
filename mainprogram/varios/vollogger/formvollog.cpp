/*
 * Builds and runs the VolLogger read-out window on top of the generic device window. The
 * constructor adds the command buttons, the speed box, the track list and the name check box, and
 * wires up the port and the operation's progress. Each command checks the port with checkCOM, sets
 * the mode of its answer in m_state, runs one driver operation through run, and passes the answer
 * to Auswerten. Auswerten picks the status, track or hex evaluation by that mode, then sets the
 * mode back to None. Bytes that arrive between commands take the same path as a status answer.
 * After a track download the held lines are listed as tracks, and the checked one is saved as an
 * IGC file.
 */
#include "mainprogram/varios/vollogger/formvollog.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/devicekeys.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/flight/settingskeys/global.h"
#include "mainprogram/flight/settingskeys/vollog.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/varios/vollogger/formsetvlg.h"
#include "mainprogram/varios/vollogger/formvlgaufgabe.h"
#include "mainprogram/varios/vollogger/vollogigc.h"
#include "mainprogram/instruments/vollogger/vollogprotocol.h"
#include "mainprogram/windowbase/handlerguard.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using namespace SettingsKeys;

// The point size setFontSize8 gives Memo1 before every command.
constexpr int MemoFontSize = 8;
constexpr char DefaultLogName[] = "VLGlog.txt";
// Used by hexFileName when the settings name no dump file.
constexpr char DefaultHexName[] = "VolLoggerHex.txt";
constexpr char LogDialogTitle[] = "Filename für LogFile VolLogger";
constexpr char LogDialogFilter[] = "Textdatei|*.txt";
// Said after the lines of a download that broke off as a track began.
constexpr char BrokeOffAfterTrackText[] = "Auslesen abgebrochen nach Track";

DeviceWindowStyle VolLogStyle()
{
    // This style is built and handed to the base window's constructor, so every field is set
    // before TVolLog's own constructor body runs.
    DeviceWindowStyle s = DeviceWindowStyle::Instrument(QString::fromLatin1(VolLog::Section), QString(),
                                                        QStringLiteral("VolLogger"));
    s.CaptionVerb = QStringLiteral("VolLogger auslesen");
    s.WaitingDevice = QStringLiteral(" VolLogger");
    s.Ports = DeviceWindowStyle::PortList::FixedWithErrorItem;
    s.ErrorItemText = QStringLiteral("COM ???");
    s.FixedPorts = VolLogPortCount;
    s.ReportAlmostFull = false;
    s.MemoClearAt = 0;
    // Every evaluated line goes into the log, opened (emptied) when shown;
    // without a chosen name it goes into the private temporary folder.
    s.RawLogName = QString::fromLatin1(VolLog::LogName);
    s.RawLogWhenShown = true;
    s.RawLogPreamble = false;
    s.RawLogDialogTitle = QString::fromUtf8(LogDialogTitle);
    s.RawLogDialogFileName = QString::fromLatin1(DefaultLogName);
    s.RawLogFilter = QString::fromLatin1(LogDialogFilter);
    s.RawLogFallbackName = QString::fromLatin1(DefaultLogName);
    return s;
}

// The lines as one write into the log.
QByteArray LogBytes(const QStringList &lines)
{
    // Each line is encoded with rtl::Encode and ended with CR LF, so two lines become one block
    // with two CR LF pairs; an empty list gives no bytes.
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += rtl::Encode(line) + "\r\n";
    return bytes;
}

// An answer's bytes so far, told as the operation's progress (the window
// shows them in its panels and, with pages known, on the progress bar).
std::function<void(const QByteArray &, qint64)> ReceivedAsProgress(OperationContext &ctx)
{
    // The lambda keeps a reference to ctx, so it must only be called while that operation runs. It
    // drops the bytes and reports the running total as received, with 0 as the second value, which
    // onProgress ignores.
    return [&ctx](const QByteArray &, qint64 total) { ctx.progress(total, 0); };
}

} // namespace

TVolLog::TVolLog()
    : TDeviceWindow(VolLogStyle())
    , m_driver(std::make_unique<VolLoggerDriver>(*Port))
{
    setObjectName(QStringLiteral("TVolLog"));
    BitBtnRefresh->hide();

    ButtonOn = addButton(QStringLiteral("ButtonOn"), QStringLiteral("Logger &on"), [this] { ButtonOnClick(); });
    ButtonOff = addButton(QStringLiteral("ButtonOff"), QStringLiteral("Logger o&ff"), [this] { ButtonOffClick(); });
    ButtonBAT = addButton(QStringLiteral("ButtonBAT"), QStringLiteral("Logger &Status lesen"), [this] { ButtonBATClick(); });
    ButtonStart = addButton(QStringLiteral("ButtonStart"), QStringLiteral("Logger &Tracks lesen"),
                            [this] { ButtonStartClick(); });
    ButtonHex = addButton(QStringLiteral("ButtonHex"), QStringLiteral("Logger &Hex Dump"), [this] { ButtonHexClick(); });
    ButtonDel = addButton(QStringLiteral("ButtonDel"), QStringLiteral("Logger Trk &löschen"), [this] { ButtonDelClick(); });
    MarkErasingButton(ButtonDel);
    ButtonSet = addButton(QStringLiteral("ButtonSet"), QStringLiteral("Logger &einstellen"), [this] { ButtonSetClick(); });
    ButtonTask = addButton(QStringLiteral("ButtonTask"), QStringLiteral("Tas&k eingeben"), [this] { ButtonTaskClick(); });
    ButtonAuswertung = addButton(QStringLiteral("ButtonAuswertung"), QStringLiteral("&igc-Datei speichern"),
                                 [this] { ButtonAuswertungClick(); });
    ButtonFertig = addButton(QStringLiteral("ButtonFertig"), QStringLiteral("Fertig"), [this] { ButtonFertigClick(); });
    // The save button is shown later by a track evaluation with enough lines; Fertig appears once
    // a track is checked.
    ButtonAuswertung->hide();
    ButtonFertig->hide();

    ComboBoxBaud = new QComboBox(this);
    ComboBoxBaud->setObjectName(QStringLiteral("ComboBoxBaud"));
    // Only a choice by the user (activated) stores the speed; filling the box in FormShow stores
    // nothing.
    connectGuarded(ComboBoxBaud, &QComboBox::activated, this, [this](int) { ComboBoxBaudClick(); });
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->hide();
    auto *row = new QHBoxLayout;
    row->addWidget(Label3);
    row->addStretch();
    row->addWidget(ComboBoxBaud);
    Content->addLayout(row);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Content->addWidget(Label2);

    CheckListBoxTrack = new QListWidget(this);
    CheckListBoxTrack->setObjectName(QStringLiteral("CheckListBoxTrack"));
    CheckListBoxTrack->hide();
    // A click and a change of the check box both lead to the same one-of-many choice.
    // CheckListBoxTrackClickCheck blocks the list's signals while it sets the states, so its own
    // changes do not call it again.
    connectGuarded(CheckListBoxTrack, &QListWidget::itemClicked, this,
                   [this](QListWidgetItem *item) { CheckListBoxTrackClickCheck(CheckListBoxTrack->row(item)); });
    connectGuarded(CheckListBoxTrack, &QListWidget::itemChanged, this,
                   [this](QListWidgetItem *item) { CheckListBoxTrackClickCheck(CheckListBoxTrack->row(item)); });
    Content->addWidget(CheckListBoxTrack, 1);

    CheckBoxNamen = new QCheckBox(
        QStringLiteral("Übernehmen von Pilotennamen, Glider-Typ und Glider-ID aus dem VolLogger"), this);
    CheckBoxNamen->setObjectName(QStringLiteral("CheckBoxNamen"));
    // Checked by default, so the logger's names are kept unless the pilot unchecks the box.
    CheckBoxNamen->setChecked(true);
    CheckBoxNamen->hide();
    connectGuarded(CheckBoxNamen, &QCheckBox::clicked, this, [this](bool) { CheckBoxNamenClick(); });
    Content->addWidget(CheckBoxNamen);

    Memo2 = new QPlainTextEdit(this);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setReadOnly(true);
    Memo2->setStyleSheet(QStringLiteral("color: red"));
    Memo2->setPlainText(
        QStringLiteral("Achtung: Wenn man diese Namen nicht übernimmt, so wird der G-Record des VolLoggers durch einen "
                       "G-Record von Volantrix\n"
                       "ersetzt. Dies ist für den OLC 2004 des DHV regelkonform. Strengere "
                       "Dokumentationsanforderungen können dadurch eventuell\n"
                       "verletzt und in der Folge die Dokumentation ungültig werden."));
    Memo2->hide();
    Content->addWidget(Memo2);

    // The logger talks when it likes: the answers to "on" and "off".
    connectGuarded(Port, &DevicePort::readyRead, this, &TVolLog::VaComm1RxChar);

    // What the logger sends goes to the panels and the progress bar.
    OperationContext &ctx = Operation();
    ctx.onProgress = [this](qint64 received, qint64) {
        // received counts from the start of the operation; subtracting RxByteCount, zeroed by
        // checkCOM, gives this command's share for the panel. The bar is only driven once a status
        // answer has given the page count.
        ShowReceived(received - RxByteCount, received);
        if (m_state.Pages > 0) {
            ProgressBar1->show();
            ProgressBar1->setValue(VolLogProgressPercent(m_state.Mode, received, m_state.Pages));
        }
    };
}

TVolLog::~TVolLog() = default;

// ---- Showing

void TVolLog::FormShow()
{
    SettingsStore &ini = settingsObjects().SettingsIni;
    const QString section = QString::fromLatin1(VolLog::Section);
    // m_test decides in PortChanged and showCommands whether the dump button appears.
    m_test = ini.ReadBool(section, QString::fromLatin1(VolLog::Test), false);
    m_hiddenFeatures = ini.ReadBool(QString::fromLatin1(Global::Section), QString::fromLatin1(Global::HiddenFeatures), false);
    VolLogState &st = m_state;
    // Page count, USB flag and mode start afresh with each showing; until a status answer gives
    // pages, onProgress leaves the bar alone.
    st.Pages = 0;
    st.Usb = false;
    st.Mode = VolLogMode::None;

    // Translation, the log file, the port list with its test, the status
    // panels.
    TDeviceWindow::FormShow();

    ComboBoxBaud->clear();
    for (int i = 0; i < VolLogSpeedCount; ++i)
        ComboBoxBaud->addItem(VolLogSpeedText(i));
    int speed = ini.ReadInteger(section, QString::fromLatin1(VolLog::COM_Speed), 0);
    // A stored index outside the list, such as -1, falls back to VolLogDefaultSpeedIndex.
    if (speed < 0 || speed >= VolLogSpeedCount)
        speed = VolLogDefaultSpeedIndex;
    ComboBoxBaud->setCurrentIndex(speed);

    Label1->clear();
    Memo1->clear();
    // The unfinished declaration is offered at first only with the hidden
    // features; a port change and every evaluation show it.
    ButtonTask->setVisible(m_hiddenFeatures);
}

void TVolLog::ComboBoxComChange()
{
    // The logger's adapter gets half a second after closing, before and
    // after the test.
    if (Port->isOpen())
        closePortAndRest();
    TDeviceWindow::ComboBoxComChange();
    Operation().clock().sleep(VolLogPortPauseMs);
}

void TVolLog::closePortAndRest()
{
    Port->close();
    Operation().clock().sleep(VolLogPortPauseMs);
}

void TVolLog::PortChanged(bool opened)
{
    m_portOk = opened;
    // The command buttons follow the result of the port test; the dump button also needs the test
    // setting.
    for (QPushButton *b : {ButtonOn, ButtonOff, ButtonBAT, ButtonTask, ButtonStart, ButtonSet, ButtonDel})
        b->setVisible(opened);
    ButtonHex->setVisible(opened && m_test);
}

void TVolLog::showCommands()
{
    // Brings the command set back after a command, whatever the port state; the save button is
    // left to evaluateTracks.
    for (QPushButton *b : {ButtonDel, ButtonStart, ButtonBAT, ButtonSet, ButtonTask, ButtonOn, ButtonOff})
        b->show();
    ComboBoxBaud->show();
    ButtonHex->setVisible(m_test);
}

void TVolLog::setFontSize8()
{
    QFont f = Memo1->font();
    f.setPointSize(MemoFontSize);
    Memo1->setFont(f);
}

void TVolLog::ComboBoxBaudClick()
{
    settingsObjects().SettingsIni.WriteInteger(QString::fromLatin1(VolLog::Section),
                                               QString::fromLatin1(VolLog::COM_Speed), ComboBoxBaud->currentIndex());
    Memo1->clear();
    // Choosing the last entry of the speed list shows the firmware notice, which replaces whatever
    // Memo1 held.
    if (ComboBoxBaud->currentIndex() == VolLogSpeedCount - 1)
        Memo1->appendPlainText(
            QStringLiteral("*** ")
            + T(QStringLiteral("Baudrate 115200 erfordert VolLogger Firmware Version 2.2 oder höher"))
            + QStringLiteral(" ***"));
}

// ---- Commands

bool TVolLog::checkCOM()
{
    // Every call sets the mode back to None, so a command with an answer mode of its own must set
    // it after checkCOM, as the track and dump reads do.
    m_state.Mode = VolLogMode::None;
    // Starts the byte count shown in the panels from zero for this command.
    RxByteCount = 0;
    if (!Port->isOpen()) {
        if (!Port->open()) {
            // The port box stays for another choice.
            LabelComErr->show();
            SetPanelText(2, Port->errorText());
            return false;
        }
        // Only a port opened here gets the wake-up; a port that is already open is used as it is.
        m_driver->wakeUp();
    }
    LabelComErr->hide();
    // On success the port box gives way to the "Verbunden mit" label.
    ComboBoxCom->hide();
    Label3->setText(T(QStringLiteral("Verbunden mit")) + QLatin1Char(' ') + ComboBoxCom->currentText());
    Label3->show();
    return true;
}

void TVolLog::ButtonDisable()
{
    // Hides every command while one runs; showCommands, reached from Auswerten or a port failure
    // in run, brings them back.
    for (QPushButton *b : {ButtonOn, ButtonOff, ButtonBAT, ButtonStart, ButtonHex, ButtonDel, ButtonSet, ButtonTask,
                           ButtonAuswertung})
        b->hide();
    ComboBoxBaud->hide();
    Label2->hide();
}

void TVolLog::Startlesen()
{
    Memo1->clear();
    ButtonDisable();
    Label1->clear();
    Label2->clear();
    SetPanelText(0, T(QStringLiteral("Warten auf Antwort von VolLogger")));
    SetPanelText(2, QString());
}

bool TVolLog::run(VolLogCmd command, int speedIndex, int watchdogMs)
{
    // One driver operation with the given speed index and watchdog; the bytes received go to the
    // progress handler while it runs.
    const DeviceResult<VolLogAnswer> answer = RunOperation([&](OperationContext &ctx) {
        return m_driver->command(ctx, command, speedIndex, watchdogMs, ReceivedAsProgress(ctx));
    });
    // There are three outcomes. Cancelled returns at once without touching the widgets. A port
    // failure is reported and brings the commands back without any evaluation. Any other result,
    // error or answer, goes to Auswerten.
    if (!answer && answer.error().Kind == DeviceErrorKind::Cancelled)
        return false;   // the window closes
    if (!answer && answer.error().Kind == DeviceErrorKind::Port) {
        ReportPortFailure(answer.error().Text);
        showCommands();
        return false;
    }
    Auswerten(answer);
    // True only for an answer marked Complete; ButtonDelClick calls EraseCompleted only then.
    return answer && answer->Complete;
}

void TVolLog::switchLogger(bool on)
{
    // checkCOM leaves the mode at None, so the answer that comes later through VaComm1RxChar is
    // evaluated as a status.
    if (OperationRunning() || !checkCOM())
        return;
    setFontSize8();
    Memo1->setPlainText(on ? QStringLiteral("Schalte VolLogger ein / Reset\n") : QStringLiteral("Schalte VolLogger aus"));
    // No watchdog: a logger that is off says nothing, and its answer is
    // evaluated whenever it comes.
    const DeviceStatus sent =
        RunOperation([&](OperationContext &ctx) { return m_driver->switchLogger(ctx, on); });
    // Only a port failure is reported; other results of the send are dropped.
    if (!sent && sent.error().Kind == DeviceErrorKind::Port)
        ReportPortFailure(sent.error().Text);
}

void TVolLog::ButtonOnClick()
{
    switchLogger(true);
}

void TVolLog::ButtonOffClick()
{
    switchLogger(false);
}

void TVolLog::VaComm1RxChar()
{
    // While an operation runs it takes the bytes itself; a closed port or an empty buffer leaves
    // nothing to read.
    if (OperationRunning() || !Port->isOpen() || Port->bytesWaiting() == 0)
        return;
    const DeviceResult<VolLogAnswer> answer = RunOperation([&](OperationContext &ctx) {
        return m_driver->receive(ctx, ReceivedAsProgress(ctx));
    });
    // Stopped by closing, the line gone, or nothing but other talkers'
    // sentences.
    if (!answer)
        return;
    // The mode is None between commands, so these bytes go through the status evaluation.
    Auswerten(answer);
}

void TVolLog::ButtonBATClick()
{
    if (OperationRunning())
        return;
    setFontSize8();
    // Until a status answer names the glider ID.
    const auto enable = [this](bool on) {
        for (QPushButton *b : {ButtonStart, ButtonSet, ButtonDel, ButtonHex, ButtonTask})
            b->setEnabled(on);
    };
    // The buttons stay disabled, even when no status comes, until evaluateStatus sees a glider ID;
    // only a port that will not open gives them back here.
    enable(false);
    if (!checkCOM()) {
        enable(true);
        return;
    }
    Startlesen();
    // The status command gets speed index 0, whatever the box shows.
    run(VolLogCmd::Status, 0, VolLogStatusWatchdogMs);
}

void TVolLog::ButtonStartClick()
{
    if (OperationRunning())
        return;
    setFontSize8();
    if (!checkCOM())
        return;
    // Cleared so the download starts a new list; status answers add to the held lines instead.
    m_state.Lines.clear();
    // Set after checkCOM, which resets the mode.
    m_state.Mode = VolLogMode::Tracks;
    // Not whole until its evaluation finds it so: a read-out that never gets
    // there (the cable gone as its command goes out) has read nothing.
    LastReadOut = TransferVerdict::Incomplete;
    Startlesen();
    run(VolLogCmd::Tracks, ComboBoxBaud->currentIndex(), VolLogTracksWatchdogMs);
}

QString TVolLog::hexFileName() const
{
    return settingsObjects().SettingsIni.ReadString(QString::fromLatin1(VolLog::Section),
                                                    QString::fromLatin1(VolLog::Filename_HexDaten),
                                                    QString::fromLatin1(DefaultHexName));
}

void TVolLog::ButtonHexClick()
{
    if (OperationRunning())
        return;
    setFontSize8();
    QFile hex(rtl::NormalizePath(hexFileName()));
    // Opening with truncation checks that the file can be written before the logger is asked, and
    // empties the previous dump; evaluateHex opens it again to write.
    if (!hex.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Label2->setText(hexFileName() + QStringLiteral(": ") + hex.errorString());
        Label2->show();
        return;
    }
    hex.close();
    if (!checkCOM())
        return;
    m_state.Lines.clear();
    m_state.Mode = VolLogMode::Hex;
    Startlesen();
    run(VolLogCmd::Hex, ComboBoxBaud->currentIndex(), VolLogHexWatchdogMs);
}

void TVolLog::ButtonDelClick()
{
    if (OperationRunning())
        return;
    setFontSize8();
    // LastReadOut is passed along, so the question can depend on whether the last track read-out
    // came whole.
    const rtl::Button answer =
        rtl::Confirm(EraseQuestion(T(QStringLiteral("Sollen alle Trackdaten im Logger wirklich gelöscht werden"))
                                       + QLatin1Char('?'),
                                   LastReadOut),
                     rtl::Ok | rtl::Cancel, T(QStringLiteral("Löschen bestätigen")));
    if (answer != rtl::Ok)
        return;
    if (!checkCOM())
        return;
    // The mode stays None after checkCOM, so the erase answer goes through the status evaluation.
    m_state.Lines.clear();
    Memo1->clear();
    ButtonDisable();
    SetPanelText(0, QStringLiteral("Warten auf Antwort von VolLogger"));
    // EraseCompleted runs only when the erase answer came whole.
    if (run(VolLogCmd::Erase, 0, VolLogEraseWatchdogMs))
        EraseCompleted();
}

void TVolLog::ButtonSetClick()
{
    if (OperationRunning())
        return;
    setFontSize8();
    // The settings window opens its own port on the same number, so this one is closed and rested
    // first. ButtonOnClick then reopens it through checkCOM, wakes the logger and switches it on.
    closePortAndRest();
    ShowSetVLG();
    ButtonOnClick();
}

void TVolLog::ButtonTaskClick()
{
    if (OperationRunning())
        return;
    setFontSize8();
    closePortAndRest();
    // Same close, dialog and switch-on sequence as ButtonSetClick, for the declaration window.
    ShowVLGAufgabe();
    ButtonOnClick();
}

// ---- Evaluation

void TVolLog::Auswerten(const DeviceResult<VolLogAnswer> &answer)
{
    // The panel's byte count goes back to 0 before anything else is shown.
    SetPanelText(0, BytesInBufferCaption + QStringLiteral(": 0"));
    ProgressBar1->show();
    // A track read-out that got nothing, or not all, read the logger's
    // memory only in part.
    if (m_state.Mode == VolLogMode::Tracks)
        LastReadOut = answer && answer->Complete ? TransferVerdict::Whole : TransferVerdict::Incomplete;
    if (!answer) {
        Memo1->appendPlainText(T(QStringLiteral("VolLogger antwortet nicht")) + QStringLiteral("!!!\n"));
    } else {
        switch (m_state.Mode) {
        case VolLogMode::None:
            evaluateStatus(answer->Bytes);
            break;
        case VolLogMode::Tracks:
            evaluateTracks(*answer);
            break;
        case VolLogMode::Hex:
            evaluateHex(answer->Bytes);
            break;
        }
        // Said before anything of it can be saved.
        if (!answer->Complete) {
            // A text Label2 already shows, such as the B-record step note, is kept on a new line
            // below the broke-off notice.
            const QString shown = Label2->isVisibleTo(this) ? QStringLiteral("\n") + Label2->text() : QString();
            Label2->setText(T(QString::fromUtf8(TransferBrokeOffText)) + shown);
            Label2->show();
        }
    }
    // Back to None, so bytes that arrive before the next command are evaluated as a status.
    m_state.Mode = VolLogMode::None;
    showCommands();
    ProgressBar1->hide();
}

void TVolLog::evaluateStatus(const QByteArray &answer)
{
    VolLogState &st = m_state;
    const VolLogStatusResult r = VolLogEvaluateStatus(answer);
    // Added to the lines already held: status answers accumulate until a track or dump read or an
    // erase clears the list.
    st.Lines += r.Lines;
    // A status without a page count keeps the one from before.
    if (r.Pages)
        st.Pages = *r.Pages;
    if (r.GliderId)
        for (QPushButton *b : {ButtonStart, ButtonSet, ButtonDel, ButtonHex, ButtonTask})
            b->setEnabled(true);
    // The line that ended the evaluation is neither shown nor logged.
    const QStringList shown = r.Error.isEmpty() ? r.Lines : r.Lines.mid(0, r.Lines.size() - 1);
    Label1->setText(T(QStringLiteral("Records ausgewertet")) + QStringLiteral(": ") + QString::number(st.Lines.size()));
    for (const QString &line : shown)
        Memo1->appendPlainText(line);
    RawLogBytes(LogBytes(shown));
    ProgressBar1->setValue(100);
    if (!r.Error.isEmpty())
        rtl::ErrorMessage(r.Error);
}

void TVolLog::evaluateTracks(const VolLogAnswer &answer)
{
    VolLogState &st = m_state;
    const VolLogTrackResult r = VolLogEvaluateTracks(answer.Bytes, answer.Cut);
    // Kept for ButtonAuswertungClick, which lists the tracks with it.
    st.CutAfter = r.CutAfter;
    // With Step 3 the label reads "nur jeder 3. B-Record wird hier angezeigt!". Memo1 gets only
    // the thinned MemoLines, while the log and st.Lines get every line.
    if (r.Step > 1) {
        Label2->setText(T(QStringLiteral("nur jeder")) + QLatin1Char(' ') + QString::number(r.Step)
                        + QStringLiteral(". ") + T(QStringLiteral("B-Record wird hier angezeigt")) + QLatin1Char('!'));
        Label2->show();
    }
    st.Lines += r.Lines;
    Label1->setText(T(QStringLiteral("Records ausgewertet")) + QStringLiteral(": ") + QString::number(st.Lines.size()));
    ProgressBar1->setValue(100);
    Memo1->setPlainText(r.MemoLines.join(QLatin1Char('\n')));
    // The tracks before came whole; the one that had begun is not listed.
    if (r.BrokeOffAfterTrack > 0)
        Memo1->appendPlainText(T(QString::fromUtf8(BrokeOffAfterTrackText)) + QLatin1Char(' ')
                               + QString::number(r.BrokeOffAfterTrack) + QLatin1Char('!'));
    RawLogBytes(LogBytes(r.Lines));
    // With VolLogMinTrackLines at 15, a download of 15 held lines keeps the save button hidden and
    // 16 show it.
    ButtonAuswertung->setVisible(st.Lines.size() > VolLogMinTrackLines);
}

void TVolLog::evaluateHex(const QByteArray &answer)
{
    const QString name = hexFileName();
    QFile hex(rtl::NormalizePath(name));
    // A failed open, or a write that returns an error, shows the file's error text under the name
    // from the settings rather than the normalized path.
    if (!hex.open(QIODevice::WriteOnly | QIODevice::Truncate) || hex.write(VolLogHexDump(answer)) < 0) {
        Label2->setText(name + QStringLiteral(": ") + hex.errorString());
    } else {
        Label2->setText(T(QStringLiteral("HexDump gespeichert in")) + QLatin1Char(' ') + name);
    }
    Label2->show();
}

// ---- Track list and file

void TVolLog::ButtonAuswertungClick()
{
    // The view switches from the commands to the track list; commands and speed box stay hidden
    // until Fertig.
    for (QWidget *w : std::initializer_list<QWidget *>{Memo1, Label1, Label2, Label3})
        w->hide();
    CheckListBoxTrack->show();
    for (QPushButton *b : {ButtonOn, ButtonOff, ButtonBAT, ButtonStart, ButtonHex, ButtonDel, ButtonSet, ButtonTask,
                           ButtonAuswertung})
        b->hide();
    ComboBoxBaud->hide();

    VolLogState &st = m_state;
    // The track list is built from all held lines and the cut position of the last download.
    m_tracks = VolLogListTracks(st.Lines, st.CutAfter);
    st.ARecord = m_tracks.ARecord;
    st.Usb = m_tracks.Usb;
    // TrackStart is rebuilt in step with the list, one start per row.
    st.TrackStart.clear();
    // Blocks itemChanged while items are added and unchecked, so filling the list chooses nothing.
    const QSignalBlocker block(CheckListBoxTrack);
    CheckListBoxTrack->clear();
    for (size_t i = 0; i < m_tracks.Tracks.size(); ++i) {
        st.TrackStart.push_back(m_tracks.Tracks[i].Start);
        // The entry text numbers the rows from 1.
        auto *item = new QListWidgetItem(VolLogTrackEntry(m_tracks.Tracks[i], int(i) + 1), CheckListBoxTrack);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    Label1->setText(T(QStringLiteral(
        "Jetzt bitte einen Track auswählen, obige CheckBox prüfen und dann <Fertig> anklicken")));
    Label1->show();
    if (!m_tracks.Error.isEmpty())
        rtl::ErrorMessage(m_tracks.Error);
}

void TVolLog::CheckListBoxTrackClickCheck(int row)
{
    // A row outside the list, such as -1, is ignored.
    if (row < 0 || row >= CheckListBoxTrack->count())
        return;
    const QSignalBlocker block(CheckListBoxTrack);
    // Exactly one item ends up checked, the one at row; the blocker keeps these changes from
    // calling back here.
    for (int i = 0; i < CheckListBoxTrack->count(); ++i)
        CheckListBoxTrack->item(i)->setCheckState(i == row ? Qt::Checked : Qt::Unchecked);
    CheckListBoxTrack->setCurrentRow(row);
    // Fertig and the name box appear only once a track is checked, so Fertig always has a choice
    // to save.
    ButtonFertig->show();
    CheckBoxNamen->show();
}

void TVolLog::CheckBoxNamenClick()
{
    // The warning shows only for an unchecked box with a USB logger, the flag taken from the track
    // listing.
    Memo2->setVisible(!CheckBoxNamen->isChecked() && m_state.Usb);
}

void TVolLog::ButtonFertigClick()
{
    CheckListBoxTrack->hide();
    CheckBoxNamen->hide();
    const bool keepNames = CheckBoxNamen->isChecked();
    Memo2->hide();
    // The current row is the fallback and the last checked item wins. The number passed is
    // 1-based, so row 0 becomes track 1.
    int chosen = CheckListBoxTrack->currentRow();
    for (int i = 0; i < CheckListBoxTrack->count(); ++i)
        if (CheckListBoxTrack->item(i)->checkState() == Qt::Checked)
            chosen = i;

    // A track the download was cut in is no whole flight: the save path
    // says so before the header dialog, and the file gets no signature.
    const VolLogSaveResult r = VolLogSaveTrack(m_state.Lines, m_tracks, chosen + 1, keepNames);
    switch (r.Status) {
    case VolLogSaveStatus::Written:
    case VolLogSaveStatus::WrittenIncomplete:
        // Both kinds of written file are reported; WrittenFileWords gets true only for the Written
        // status.
        Label1->setStyleSheet(QStringLiteral("color: red"));
        Label1->setText(WrittenFileWords(r.Status == VolLogSaveStatus::Written, QStringLiteral("igc-File geschrieben (signiert)"))
                        + QLatin1Char(' ') + r.FileName);
        break;
    case VolLogSaveStatus::EmptyTrack:
        Label1->setText(T(QString::fromUtf8(EmptyTrackText)) + QLatin1Char('!'));
        break;
    case VolLogSaveStatus::Cancelled:
    // Cancelled and NoFreeName leave Label1 as it was.
    case VolLogSaveStatus::NoFreeName:
        break;
    }
    // Only the switch buttons and the save button come back, so the same download can be listed
    // again and another track saved.
    for (QWidget *w : std::initializer_list<QWidget *>{Memo1, Label1, ButtonOn, ButtonOff, ButtonAuswertung})
        w->show();
    ButtonFertig->hide();
}

void ShowVolLogger(ReadOutRecord &lastReadOut)
{
    ShowDeviceWindowKeeping<TVolLog>(lastReadOut);
}
