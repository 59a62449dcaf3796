/*
 * Runs the B1 Nav window. TimerD2XX ticks run findD2XXdevice until a search finds exactly one
 * instrument; that instrument is then identified and the two command buttons are enabled. Commands
 * go through runCommand, which wraps RunOperation and restarts the command watchdog Timer1 if it
 * fired during the operation. The track-list command fills the shared flight list from the reply,
 * and a click on an entry downloads that flight. Meanwhile ByteCounter and the three panels follow
 * the driver's progress and block hooks. Closing stops the timer and the operation, then closes
 * the link.
 */
#include "mainprogram/devices/flymaster/formflymasterb1.h"
#include "mainprogram/windowbase/handlerguard.h"

#include "mainprogram/instruments/devicetimer.h"
#include "mainprogram/flight/settingskeys/flymaster.h"
#include "platform/codepage.h"
#include "platform/prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <typeinfo>

namespace {

constexpr int FirstSearchMs = 100;
constexpr int SearchIntervalMs = 500;
constexpr int CommandTimerMs = 500;
constexpr int LabelTextLimit = 100;
constexpr int MemoLineLimit = 50;
// The diagnostic dump of the packet buffer.
constexpr int DumpBytes = 261;
constexpr int DumpBytesPerLine = 20;

const QStringList Instructions = {
    QStringLiteral("Anleitung"),
    QString(),
    QStringLiteral("Das Gerät einschalten und über USB Kabel verbinden"),
    QStringLiteral("Gerät wird automatisch erkannt"),
    QStringLiteral("Trackliste auslesen, Track zum Auslesen in der Liste anklicken"),
    QStringLiteral("Nach dem Auslesen eines Tracks erscheint der Button <igc-Datei speichern>"),
    QString(),
    QStringLiteral("Wenn alles gespeichert ist, <Beenden> anklicken"),
};

DeviceWindowStyle B1Style()
{
    DeviceWindowStyle s = DeviceWindowStyle::Logger(QString::fromLatin1(SettingsKeys::Flymaster::Section),
                                                    QStringLiteral("Flymaster B1 Nav "));
    s.WaitingDevice = QStringLiteral(" Flymaster B1 nav");
    // No serial port: the instrument is reached on the FTDI bus.
    s.PortSearch = [] { return QStringList(); };
    s.HideCommandsWhileBusy = true;
    s.MemoDoubleClickClears = false;
    return s;
}

// An empty QTextDocument still counts one block, so an empty memo is checked first and gives zero.
int MemoLines(const QPlainTextEdit *memo)
{
    return memo->document()->isEmpty() ? 0 : memo->document()->blockCount();
}

QString WithoutLineEnd(QString text)
{
    // Strips any run of trailing CR and LF characters, e.g. "ok\r\n" gives "ok", so the memo line
    // has no empty line after it.
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

} // namespace

TFormFlymaster::TFormFlymaster()
    : TFlymasterWindow(B1Style(), Instructions)
    , m_b1(std::make_unique<FlymasterB1Link>())
{
    setObjectName(QStringLiteral("TFormFlymaster"));
    // This window has no port choice: the link finds the device on the FTDI bus by itself.
    ComboBoxCom->hide();
    BitBtnRefresh->hide();
    LabelComErr->hide();
    // Both wait until the instrument has been found.
    ButtonSN->setEnabled(false);
    ButtonTracklist->setEnabled(false);
    Label1->setWordWrap(true);

    TimerD2XX = new DeviceTimer(this);
    TimerD2XX->setObjectName(QStringLiteral("TimerD2XX"));
    // The first search comes after FirstSearchMs; the searching callback then sets
    // SearchIntervalMs for the ticks that follow.
    TimerD2XX->setInterval(FirstSearchMs);
    connectGuarded(TimerD2XX, &DeviceTimer::timeout, this, &TFormFlymaster::findD2XXdevice);

    Operation().onStatus = [this](const QString &text) { SetPanelText(2, text); };
    FlymasterListener listener;
    // No prefix, and every stored fix (key positions and deltas alike) is echoed while Zeige RxTx
    // is ticked.
    wireDriver(listener, QString(), false);
    listener.identifyAttempt = [this](const QByteArray &reply) {
        // An empty reply sets the notice; ButtonSNClick clears it only when an attempt identifies
        // the instrument.
        if (reply.isEmpty())
            SetPanelText(2, QStringLiteral("Flymaster ") + T(QStringLiteral("antwortet nicht")) + QLatin1Char('!'));
        SetPanelText(0, QString());
        AddMemoLine(WithoutLineEnd(rtl::Decode(reply)));
        SetPanelText(1, BytesReceivedCaption + QStringLiteral(": ") + QString::number(reply.size()));
    };
    listener.block = [this](int, int payload) {
        // Each block adds its payload plus the fixed per-packet overhead to ByteCounter, and panel
        // 0 shows payload + 1; e.g. a payload of 100 shows "101".
        ByteCounter += payload + FlymasterPacketOverhead;
        SetPanelText(0, BytesInBufferCaption + QStringLiteral(": ") + QString::number(payload + 1));
        SetPanelText(1, BytesReceivedCaption + QStringLiteral(": ") + QString::number(ByteCounter));
        showBlockCount();
    };
    driver().setListener(std::move(listener));
    driver().conversation().setProgress([this](qint64 received) {
        // The progress hook counts only while the flight list is read; during a download, the
        // block hook keeps ByteCounter instead.
        if (!m_listing)
            return;
        ByteCounter = received;
        SetPanelText(1, BytesReceivedCaption + QStringLiteral(": ") + QString::number(ByteCounter));
    });
}

TFormFlymaster::~TFormFlymaster()
{
    // The search timer is stopped before the link is closed.
    TimerD2XX->stop();
    m_b1->close();
}

void TFormFlymaster::FormShow()
{
    TDeviceWindow::FormShow();
    resetReadout();
    // Every showing starts the search afresh. SearchCount 0 makes the first search set its hint
    // text and not ask discover to wake the instrument.
    SearchCount = 0;
    Found = false;
    LastSearch = FlymasterB1Search();
    ByteCounter = 0;
    ButtonEnable();
    Label1->clear();
    for (int i = 0; i < 3; ++i)
        SetPanelText(i, QString());
    TimerD2XX->start();
}

void TFormFlymaster::done(int result)
{
    TimerD2XX->stop();
    // Any running command is stopped before the link closes and panel 0 shows "Close".
    StopOperation();
    m_b1->close();
    SetPanelText(0, QStringLiteral("Close"));
    TDeviceWindow::done(result);
}

void TFormFlymaster::setLabelColour(bool red)
{
    Label1->setStyleSheet(red ? QStringLiteral("color: red") : QString());
}

template <class Op>
auto TFormFlymaster::runCommand(Op &&op)
{
    auto result = RunOperation(std::forward<Op>(op));
    // Timer1Timer sets this flag when it ticks during an operation. Restarting Timer1 at 0 ms lets
    // it give the buttons back right after the operation has ended.
    if (m_watchdogDeferred) {
        m_watchdogDeferred = false;
        Timer1->start(0);
    }
    return result;
}

// ---- The device

void TFormFlymaster::searchFailed(const QString &reason, int step)
{
    // A failed search step is shown with its step number, e.g. "Error: <reason> @3", and the
    // search goes on at the next tick.
    SetPanelText(2, QStringLiteral("Error: ") + reason + QStringLiteral(" @") + QString::number(step));
    TimerD2XX->start();
}

void TFormFlymaster::findD2XXdevice()
{
    // Stopped so that no tick comes during the search. Only the paths that search again (a failed
    // step, nothing found) restart it; every other path leaves it stopped.
    TimerD2XX->stop();
    const auto searching = [this] {
        TimerD2XX->setInterval(SearchIntervalMs);
        SetPanelText(2, QString());
        Found = false;
        // The hint is reset on the first search, or when the '>' marks appended per search have
        // made it longer than LabelTextLimit characters.
        if (SearchCount == 0 || Label1->text().size() > LabelTextLimit)
            Label1->setText(T(QStringLiteral("Suche Flymaster")));
        Label1->show();
        repaint();
    };
    // An instrument that was not there at the first search may be asleep.
    const DeviceResult<FlymasterB1Search> discovered = RunOperation([&](OperationContext &ctx) {
        return m_b1->discover(ctx, {QStringLiteral(" | DevString: "), QStringLiteral(" | DevDescription: ")},
                              SearchCount > 0, searching);
    });
    // An operation error ends the search: the timer is not restarted. A refused search shows its
    // text in red.
    if (!discovered) {
        if (discovered.error().Kind == DeviceErrorKind::Refused) {
            Label1->setText(discovered.error().Text);
            setLabelColour(true);
            Label1->show();
        }
        return;
    }
    LastSearch = *discovered;
    if (LastSearch.FailedStep != 0)
        return searchFailed(LastSearch.Reason, LastSearch.FailedStep);
    Found = LastSearch.Found;
    // One '>' per completed search, so the label shows how many searches have run.
    Label1->setText(Label1->text() + QLatin1Char('>'));
    ++SearchCount;
    // Nothing found yet: the label turns red and the search repeats after SearchIntervalMs.
    if (!Found) {
        setLabelColour(true);
        TimerD2XX->start();
        return;
    }
    setLabelColour(false);
    QString found = T(QStringLiteral("Flymaster gefunden")) + QStringLiteral(": ") + LastSearch.MatchText;
    if (LastSearch.Matches > 1)
        found += QStringLiteral(" *****") + T(QStringLiteral("mehr als ein Gerät angeschlossen")) + QStringLiteral("*****");
    Label1->setText(found);
    // With more than one match, the warning stays and both buttons stay disabled; only exactly one
    // match goes on to identification.
    if (LastSearch.Matches != 1)
        return;
    repaint();
    // The instrument is identified before the buttons are enabled, and link errors are reported
    // only from here on.
    ButtonSNClick();
    ButtonSN->setEnabled(true);
    ButtonTracklist->setEnabled(true);
    m_b1->setReportErrors(true);
}

// ---- Commands

void TFormFlymaster::checkNeu()
{
    // Gets a command ready: the memo replaces the list, the buttons are disabled, the save button
    // is hidden, and Timer1 becomes the watchdog after CommandTimerMs.
    CheckListBoxFlights->hide();
    Memo1->show();
    Memo1->clear();
    SetPanelText(2, QString());
    ButtonDisable();
    ButtonAuswertung->hide();
    Timer1->start(CommandTimerMs);
    SetPanelText(0, WaitingText);
    repaint();
}

void TFormFlymaster::ButtonSNClick()
{
    AddMemoLine(QString());
    const DeviceResult<FlymasterTextReply> id =
        runCommand([this](OperationContext &ctx) { return driver().identify(ctx); });
    // After three unanswered attempts the notice stays.
    if (id && id->Identified)
        SetPanelText(2, QString());
}

void TFormFlymaster::ButtonTracklistClick()
{
    ByteCounter = 0;
    SetPanelText(1, QStringLiteral("..."));
    checkNeu();
    // m_listing lets the progress hook update ByteCounter only during this read; resetReceived
    // starts the driver's count at zero for it.
    m_listing = true;
    driver().conversation().resetReceived();
    const DeviceResult<FlymasterTextReply> reply =
        runCommand([this](OperationContext &ctx) { return driver().listFlights(ctx); });
    m_listing = false;
    // An error here means the window is closing, so the buttons are not given back.
    if (!reply)
        return;   // stopped: the window closes
    AddMemoLine(WithoutLineEnd(rtl::Decode(reply->Bytes)));
    SetPanelText(0, QString());
    // A list that lacks something, or holds what is not the instrument's,
    // is shown as it came and said to be so.
    if (!reply->Whole && !reply->Lines.isEmpty())
        SetPanelText(2, T(QString::fromUtf8(FlymasterInterruptedText)));
    // Only a reply that contains FlymasterListReply clears the list; otherwise its lines are
    // appended to the entries already shown.
    if (reply->Bytes.contains(FlymasterListReply))
        startFlightList();
    if (reply->Lines.isEmpty()) {
        AddMemoLine(QStringLiteral("Flymaster ") + T(QStringLiteral("antwortet nicht")) + QLatin1Char('!'));
        // Repeated unanswered attempts pile up in the memo until it passes MemoLineLimit lines,
        // and then it is cleared.
        if (MemoLines(Memo1) > MemoLineLimit)
            Memo1->clear();
    }
    for (const QString &line : reply->Lines) {
        AddMemoLine(line);
        // A download that ended without failure leaves SaveButtonFlag set until the watchdog runs,
        // so a list reply before that shows the save button again.
        if (SaveButtonFlag)
            ButtonAuswertung->show();
        addFlightListLine(line);
    }
    ButtonEnable();
    SetPanelText(1, BytesReceivedCaption + QStringLiteral(": ") + QString::number(ByteCounter));
}

void TFormFlymaster::CheckListBoxFlightsClick(int row)
{
    const std::optional<QString> line = takeClickedFlight(row);
    if (!line)
        return;
    checkNeu();
    const QString command = FlymasterDownloadCommand(*line);
    SetPanelText(0, QString());
    SaveButtonFlag = true;
    // Starts as a failure with the interrupted text, so a download that throws is still reported
    // as not reaching its end.
    DeviceStatus end = DeviceError{DeviceErrorKind::Failed, QString::fromUtf8(FlymasterInterruptedText)};
    try {
        end = runCommand([this, &line](OperationContext &ctx) { return driver().download(ctx, *line); });
    } catch (const std::exception &e) {
        showReadError(e, command);
    }
    // Dropped fixes are reported after a success and after every failure except a cancel.
    if (end || end.error().Kind != DeviceErrorKind::Cancelled)
        AddDroppedFixesLine(driver().session().Dropped);
    // What came of a download that did not reach its end packet is no flight
    // to offer, neither now nor with the next flight list.
    if (!end)
        SaveButtonFlag = false;
    if (end) {
        ButtonAuswertung->show();
        AddMemoLine(QStringLiteral("OK"));
        return;
    }
    if (end.error().Kind != DeviceErrorKind::Cancelled)
        reportDownloadEnd(T(end.error().Text));
}

void TFormFlymaster::showReadError(const std::exception &e, const QString &command)
{
    // The packet is cut to DumpBytes, and a shorter packet is padded with zero bytes up to
    // DumpBytes.
    QByteArray buffer = driver().lastPacket().left(DumpBytes);
    buffer.append(QByteArray(DumpBytes - buffer.size(), '\0'));
    QString dump;
    for (int i = 0; i < buffer.size(); ++i) {
        dump += QStringLiteral("%1 ").arg(static_cast<quint8>(buffer[i]), 2, 16, QLatin1Char('0')).toUpper();
        // A line break follows byte 0 and then every 20th byte (20, 40, ...), so the first dump
        // line holds one byte and the later lines twenty each.
        if (i % DumpBytesPerLine == 0)
            dump += QLatin1Char('\n');
    }
    // The message names the exception's dynamic type and text, the download command and the count
    // of fixes read so far.
    rtl::ErrorMessage(T(QStringLiteral("Fehler Flymaster Track lesen")) + QLatin1Char('\n')
                      + QString::fromLatin1(typeid(e).name()) + QStringLiteral(":  ") + QString::fromLocal8Bit(e.what())
                      + QLatin1Char('\n') + T(QStringLiteral("Kommando")) + QStringLiteral(": ") + command
                      + QLatin1Char('\n') + T(QStringLiteral("Trackpunkt Nr")) + QStringLiteral(".: ")
                      + QString::number(driver().session().FixCount) + QLatin1Char('\n') + T(QStringLiteral("BinData"))
                      + QStringLiteral(": \n") + dump);
}

void TFormFlymaster::ButtonIGCClick()
{
    // The memo is cleared so that the shared save leaves only its own line.
    Memo1->clear();
    TFlymasterWindow::ButtonIGCClick();
}

void TFormFlymaster::Timer1Timer()
{
    // A tick during an operation is deferred; runCommand restarts the timer once the operation has
    // returned.
    if (OperationRunning()) {
        m_watchdogDeferred = true;
        return;
    }
    Timer1->stop();
    SetPanelText(0, BytesInBufferCaption + QStringLiteral(" 0"));
    ButtonEnable();
    // The watchdog's interval or the operation's end, whichever comes later, gives the buttons
    // back and withdraws the save offer for the next list reply.
    SaveButtonFlag = false;
}

void ShowFlymaster()
{
    ShowDeviceWindow<TFormFlymaster>();
}
