/*
 * Reads, waits and the taking of lines and frames for DeviceConversation. Every read from the port
 * goes through receive(), which counts the bytes and reports progress; readUpTo, readFrame,
 * collectAnswer and readLine are built on it. Each wait is measured on clock(), the bound
 * operation's clock or else the application's device clock, and checks cancelled() before it
 * starts and between its steps. readLine keeps unfinished lines in m_lines from call to call, so
 * bytes it has taken are not seen by the byte reads.
 */
#include "mainprogram/instruments/conversation.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/deviceport.h"
#include "platform/codepage.h"

#include <limits>

bool TakeLine(QByteArray &buffer, DeviceLineEnd end, QByteArray &line)
{
    // With CrLf only "\r\n" ends a line and a lone LF stays inside it: "AB\r\nC" gives line "AB"
    // and leaves "C".
    const QByteArray mark = end == DeviceLineEnd::CrLf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    const qsizetype at = buffer.indexOf(mark);
    if (at < 0)
        return false;
    line = buffer.left(at);
    buffer.remove(0, at + mark.size());
    // The LF was found first, so "OK\r\n" yields "OK\r" here and the chop makes it "OK".
    if (end == DeviceLineEnd::Lf && line.endsWith('\r'))
        line.chop(1);
    return true;
}

bool TakeFrame(QByteArray &buffer, const FrameLength &lengthOf, QByteArray &frame)
{
    const int length = lengthOf(buffer);
    // Zero (too few bytes to tell) or a length past the buffer leaves the buffer untouched, so a
    // later call can try again with more bytes.
    if (length <= 0 || length > buffer.size())
        return false;
    frame = buffer.left(length);
    buffer.remove(0, length);
    return true;
}

DeviceConversation::DeviceConversation(DevicePort &port)
    : m_port(port)
{
}

bool DeviceConversation::send(const QByteArray &bytes)
{
    return m_port.write(bytes);
}

bool DeviceConversation::sendText(const QString &text)
{
    return send(rtl::Encode(text));
}

DeviceClock &DeviceConversation::clock() const
{
    return m_operation ? m_operation->clock() : deviceClock();
}

void DeviceConversation::pause(int ms)
{
    // Once cancelled, the pause is skipped altogether.
    if (!cancelled())
        clock().sleep(ms);
}

void DeviceConversation::waitOut(int ms)
{
    // The condition never holds, so this runs the full time unless cancelled(), which waitUntil
    // also tests.
    waitUntil([] { return false; }, ms);
}

QByteArray DeviceConversation::receive(int maxCount)
{
    const QByteArray bytes = m_port.read(maxCount);
    if (!bytes.isEmpty()) {
        // Empty polls neither count nor call the progress callback.
        m_received += bytes.size();
        if (m_progress)
            m_progress(m_received);
    }
    return bytes;
}

QByteArray DeviceConversation::readUpTo(int count, int timeoutMs)
{
    if (count <= 0)
        return {};
    // The wait's result is ignored: what came is read even after a timeout or cancel, possibly
    // fewer than `count` bytes.
    if (!cancelled())
        m_port.waitForBytes(clock(), count, timeoutMs, [this] { return cancelled(); });
    return receive(count);
}

QByteArray DeviceConversation::readFrame(int headerBytes, const FrameLength &lengthOf, int timeoutMs)
{
    QByteArray frame = readUpTo(headerBytes, timeoutMs);
    if (frame.size() < headerBytes)
        return frame;
    const int length = lengthOf(frame);
    // With headerBytes 4 and a length of 20, 16 more bytes are read; a length of 4 or less leaves
    // the header as the whole frame.
    if (length > frame.size())
        frame += readUpTo(length - static_cast<int>(frame.size()), timeoutMs);
    return frame;
}

AnswerEnd DeviceConversation::collectAnswer(const std::function<AnswerPart(const QByteArray &)> &take,
                                            const AnswerTimes &times)
{
    // Chunks that bring None leave this deadline where it is, so stray bytes do not extend the
    // wait.
    qint64 quietAt = clock().nowMs() + times.FirstMs;
    return collectAnswer(
        [&](const QByteArray &chunk) {
            const AnswerPart part = take(chunk);
            // With QuietMs 520, answer bytes taken at device time 1000 move the end to 1520.
            if (part == AnswerPart::Bytes)
                quietAt = clock().nowMs() + times.QuietMs;
            return part;
        },
        [&quietAt] { return quietAt; }, times.LimitMs, times.PollMs);
}

AnswerEnd DeviceConversation::collectAnswer(const std::function<AnswerPart(const QByteArray &)> &take,
                                            const std::function<qint64()> &quietAt, int limitMs, int pollMs)
{
    DeviceClock &clock = this->clock();
    const qint64 start = clock.nowMs();
    for (;;) {
        if (cancelled())
            return AnswerEnd::Cancelled;
        // The port is read before isOpen() is asked, so the last bytes before a close still reach
        // `take`.
        const QByteArray chunk = receive(-1);
        if (!chunk.isEmpty()) {
            if (take(chunk) == AnswerPart::Whole)
                return AnswerEnd::Done;
        } else if (!m_port.isOpen()) {
            return AnswerEnd::Closed;
        }
        // Checked after every chunk too: bytes that are no answer, arriving
        // without a pause, must not hold the wait open.
        const qint64 now = clock.nowMs();
        const qint64 left = quietAt() - now;
        if (left <= 0)
            return AnswerEnd::Quiet;
        if (limitMs != NoCollectLimit && now - start >= limitMs)
            return AnswerEnd::Limit;
        // After a chunk the port is read again at once instead of waiting.
        if (!chunk.isEmpty())
            continue;
        // With 300 ms left and PollMs 50 the wait is 50; with PollMs 0 it is the whole 300, ended
        // early by the port when a byte comes.
        const int wait = static_cast<int>(qMin<qint64>(left, pollMs > 0 ? pollMs : std::numeric_limits<int>::max()));
        if (pollMs > 0)
            clock.processMessages(wait);
        else
            m_port.waitForBytes(clock, 1, wait, [this] { return cancelled(); });
    }
}

DeviceConversation::LineWait DeviceConversation::readLine(QByteArray &line, DeviceLineEnd end, int idleMs,
                                                          int longestLine)
{
    const auto lineCame = [&] {
        if (TakeLine(m_lines, end, line))
            return true;
        // Without a line end, a buffer longer than longestLine is dropped so stray bytes cannot
        // grow it without bound.
        if (m_lines.size() > longestLine)
            m_lines.clear();
        return false;
    };
    // Lines left over from an earlier chunk are returned without touching the port.
    if (lineCame())
        return LineWait::Line;
    const AnswerEnd wait = collectAnswer(
        [&](const QByteArray &chunk) {
            m_lines += chunk;
            return lineCame() ? AnswerPart::Whole : AnswerPart::Bytes;
        },
        AnswerTimes{.FirstMs = idleMs, .QuietMs = idleMs, .LimitMs = NoCollectLimit});
    switch (wait) {
    case AnswerEnd::Done:
        return LineWait::Line;
    case AnswerEnd::Closed:
        return LineWait::Closed;
    case AnswerEnd::Cancelled:
        return LineWait::Cancelled;
    case AnswerEnd::Quiet:
    // No limit is given, so Limit only maps with Quiet for completeness.
    case AnswerEnd::Limit:
        break;
    }
    return LineWait::Quiet;
}

bool DeviceConversation::waitUntil(const std::function<bool()> &done, int timeoutMs, int stepMs)
{
    WaitUntil(clock(), [&] { return cancelled() || done(); }, timeoutMs, stepMs);
    // done() is asked again, so a cancelled wait returns true only if the condition happened to
    // hold.
    return done();
}

void DeviceConversation::startWatchdog(int ms)
{
    // A negative time is clamped to 0 and expires at the next check; the deadline -1 marks a
    // stopped watchdog.
    m_watchdogDeadline = clock().nowMs() + qMax(ms, 0);
}

void DeviceConversation::stopWatchdog()
{
    m_watchdogDeadline = -1;
}

bool DeviceConversation::watchdogExpired() const
{
    return m_watchdogDeadline >= 0 && clock().nowMs() >= m_watchdogDeadline;
}
