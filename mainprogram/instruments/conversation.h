#pragma once
// The conversation with an instrument over a DevicePort, without a window.
//
// Every maker's protocol code is written against this: it sends commands,
// reads answers within bounds, takes lines and frames out of what came, and
// reports progress; a window (or a test) only shows what it reports. Every
// wait is bounded, measured on the clock of the operation bound to the
// conversation (OperationScope below; a fake one in tests), and ends at once
// after cancel().
//
//   DeviceConversation c(port);
//   c.setProgress([&](qint64 bytes) { panel->setText(QString::number(bytes)); });
//   if (!c.send("@AL,07,01\r\n")) return fail(port.errorText());
//   const QByteArray id = c.readUpTo(64, 500);                      // one answer
//   QByteArray all;
//   c.collectAnswer([&](const QByteArray &chunk) { all += chunk; return AnswerPart::Bytes; },
//                   {.FirstMs = 520, .QuietMs = 520});
//   for (QByteArray line; TakeLine(all, DeviceLineEnd::CrLf, line);)
//       decode(line);
//
// A download whose packets carry their length reads them one by one with
// readFrame(); one whose packets come on their own takes them out of a
// buffer with TakeFrame(). The watchdog is a deadline the protocol code
// checks between steps (watchdogExpired), restarted with every answer.
//
// The conversation holds no window and no thread: it runs where it is
// called. While it waits, timers and port events are served (so a window
// repaints its progress), never keyboard or mouse input.

#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/instruments/operation.h"

#include <QByteArray>
#include <QString>
#include <functional>

class DevicePort;

// ---- Lines and frames in a receive buffer

enum class DeviceLineEnd { Lf, CrLf };

// Takes the first complete line out of `buffer` (without its end; with Lf a
// CR before the LF goes too). False while no line end is there.
bool TakeLine(QByteArray &buffer, DeviceLineEnd end, QByteArray &line);

// How many bytes the frame at the start of a buffer occupies; 0 while too
// few bytes are there to tell.
using FrameLength = std::function<int(const QByteArray &buffer)>;
// Takes the first complete frame out of `buffer`; false while it is not
// complete.
bool TakeFrame(QByteArray &buffer, const FrameLength &lengthOf, QByteArray &frame);

// ---- Collecting an answer

// What a chunk that came brought to the answer being collected.
enum class AnswerPart {
    None,    // nothing of it (another talker's sentences, flow bytes, bytes
             // past its end): the time runs on as if the line were quiet
    Bytes,   // bytes of it: the quiet time counts from now
    Whole,   // its last byte: the wait ends
};

// How a collecting wait ended.
enum class AnswerEnd {
    Done,        // the answer is whole
    Quiet,       // its time ran out: no first byte, or the line stayed quiet
    Closed,      // the port went away (after what came before was taken)
    Cancelled,   // cancel(), or the bound operation's
    Limit,       // the overall limit passed while the answer kept coming
};

// A collecting wait without an overall limit.
constexpr int NoCollectLimit = -1;

// The times of a collecting wait. A time is over once it has passed: the
// wait ends Quiet when FirstMs have gone by since the call without a byte
// of the answer, or QuietMs since the answer's last byte. (A protocol that
// waits "longer than" its time gives one ms more.)
struct AnswerTimes {
    int FirstMs = 0;
    int QuietMs = 0;
    // Looked at between the waits; NoCollectLimit: none.
    int LimitMs = CollectLimitMs;
    // 0: the wait wakes with the next byte (the port's own wait); else it
    // looks at the line every PollMs, as the window's timer did.
    int PollMs = 0;
};

// ---- The conversation

class DeviceConversation {
public:
    explicit DeviceConversation(DevicePort &port);
    DeviceConversation(const DeviceConversation &) = delete;
    DeviceConversation &operator=(const DeviceConversation &) = delete;

    DevicePort &port() const { return m_port; }

    // The bytes on the port, all of them; false when the port is closed or
    // failed (port().errorText()).
    bool send(const QByteArray &bytes);
    // The text in the program's 8-bit code page.
    bool sendText(const QString &text);
    // A fixed pause on the device clock; what arrives waits in the port.
    void pause(int ms);
    // A pause on the device clock that serves messages meanwhile and ends
    // at once on cancel() (the user's stop); what arrives waits in the port.
    void waitOut(int ms);

    // Waits until `count` bytes have come or `timeoutMs` passed, and returns
    // what came (at most `count` bytes). Bytes that wait already count.
    QByteArray readUpTo(int count, int timeoutMs);
    // A frame whose length shows in its first bytes: reads `headerBytes`,
    // asks `lengthOf` for the whole length, reads the rest; each read within
    // `timeoutMs`. Whatever came is returned; a frame shorter than its length
    // means the instrument stopped (or the wait was cancelled).
    QByteArray readFrame(int headerBytes, const FrameLength &lengthOf, int timeoutMs);
    // Collects an answer: hands every chunk that comes to `take`, which
    // says what it brought, until the answer is whole, its times ran out,
    // the port closed, cancel() was called or the limit passed. What waits
    // on the port is read before the port's state is looked at, so that
    // the bytes that came just before a pulled cable still count; after a
    // chunk the port is read again before anything else is looked at.
    AnswerEnd collectAnswer(const std::function<AnswerPart(const QByteArray &chunk)> &take, const AnswerTimes &times);
    // The same for a protocol whose quiet end is its own: `quietAt` gives,
    // after every look, the device time at which the wait ends Quiet (the
    // chunks' None and Bytes are alike to it).
    AnswerEnd collectAnswer(const std::function<AnswerPart(const QByteArray &chunk)> &take,
                            const std::function<qint64()> &quietAt, int limitMs, int pollMs = 0);

    // The next line (without its end) of a text protocol. Lines are taken
    // out of the conversation's own line buffer, which the wait fills with
    // what the port brings (do not mix with the byte reads above). The wait
    // ends Quiet when no byte came for `idleMs`; Closed when the port went
    // away (after the lines that came before); Cancelled after cancel(). A
    // part of a line longer than `longestLine` is no answer and is dropped.
    enum class LineWait { Line, Quiet, Closed, Cancelled };
    LineWait readLine(QByteArray &line, DeviceLineEnd end, int idleMs, int longestLine);
    // Drops what waits in the line buffer.
    void clearLines() { m_lines.clear(); }

    // Serves messages until `done` holds, `timeoutMs` passed or cancel();
    // whether `done` held.
    bool waitUntil(const std::function<bool()> &done, int timeoutMs, int stepMs = WaitStepMs);

    // ---- Watchdog: a deadline on the device clock.
    void startWatchdog(int ms);
    void stopWatchdog();
    bool watchdogRunning() const { return m_watchdogDeadline >= 0; }
    bool watchdogExpired() const;

    // ---- Cancel: every wait returns at once and no new one starts, until
    // resetCancel(). Safe to call from a timer or a slot that runs inside a
    // wait. The operation bound by an OperationScope cancels it too.
    void cancel() { m_cancelled = true; }
    void resetCancel() { m_cancelled = false; }
    bool cancelled() const { return m_cancelled || (m_operation && m_operation->cancelled()); }

    // Binds an operation to the conversation for the scope's life: the
    // operation's cancel() ends the conversation's waits, and its clock is
    // the one they are measured on.
    class OperationScope {
    public:
        OperationScope(DeviceConversation &conversation, const OperationContext &operation)
            : m_conversation(conversation)
            , m_outer(conversation.m_operation)
        {
            conversation.m_operation = &operation;
        }
        ~OperationScope() { m_conversation.m_operation = m_outer; }
        OperationScope(const OperationScope &) = delete;
        OperationScope &operator=(const OperationScope &) = delete;

    private:
        DeviceConversation &m_conversation;
        const OperationContext *m_outer;
    };

    // The clock of the bound operation; outside an operation the
    // application's device clock (a window that talks between operations).
    DeviceClock &clock() const;

    // ---- Progress: called with the bytes received so far after every read
    // that brought some.
    void setProgress(std::function<void(qint64 received)> progress) { m_progress = std::move(progress); }
    qint64 received() const { return m_received; }
    void resetReceived() { m_received = 0; }

private:
    // What waits on the port (at most `maxCount`; -1: all), counted.
    QByteArray receive(int maxCount);

    DevicePort &m_port;
    bool m_cancelled = false;
    const OperationContext *m_operation = nullptr;
    qint64 m_watchdogDeadline = -1;
    qint64 m_received = 0;
    std::function<void(qint64)> m_progress;
    QByteArray m_lines;   // what readLine has taken from the port
};
