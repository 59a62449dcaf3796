#include "mainprogram/instruments/conversation.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/deviceport.h"
#include "platform/codepage.h"

bool TakeLine(QByteArray &buffer, DeviceLineEnd end, QByteArray &line)
{
    const QByteArray mark = end == DeviceLineEnd::CrLf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    const qsizetype at = buffer.indexOf(mark);
    if (at < 0)
        return false;
    line = buffer.left(at);
    buffer.remove(0, at + mark.size());
    if (end == DeviceLineEnd::Lf && line.endsWith('\r'))
        line.chop(1);
    return true;
}

bool TakeFrame(QByteArray &buffer, const FrameLength &lengthOf, QByteArray &frame)
{
    const int length = lengthOf(buffer);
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
    if (!cancelled())
        clock().sleep(ms);
}

QByteArray DeviceConversation::take(int maxCount)
{
    const QByteArray bytes = m_port.read(maxCount);
    if (!bytes.isEmpty()) {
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
    if (!cancelled())
        m_port.waitForBytes(clock(), count, timeoutMs, [this] { return cancelled(); });
    return take(count);
}

QByteArray DeviceConversation::readFrame(int headerBytes, const FrameLength &lengthOf, int timeoutMs)
{
    QByteArray frame = readUpTo(headerBytes, timeoutMs);
    if (frame.size() < headerBytes)
        return frame;
    const int length = lengthOf(frame);
    if (length > frame.size())
        frame += readUpTo(length - static_cast<int>(frame.size()), timeoutMs);
    return frame;
}

QuietCollectResult DeviceConversation::collectUntilQuiet(const std::function<void(const QByteArray &)> &onChunk,
                                                         int quietMs, int limitMs, int stepMs)
{
    QuietCollectResult result = CollectUntilQuiet(
        clock(), [&] { return cancelled() ? QByteArray() : take(-1); },
        [this] { return m_port.isOpen() && !cancelled(); }, onChunk, quietMs, limitMs, stepMs);
    if (cancelled())
        result.end = QuietCollectResult::End::Cancelled;
    return result;
}

DeviceConversation::LineWait DeviceConversation::fillLineBuffer(const std::function<bool()> &complete,
                                                                const std::function<bool()> &partWaits, int idleMs,
                                                                int partialIdleMs)
{
    DeviceClock &clock = this->clock();
    qint64 lastByte = clock.nowMs();
    for (;;) {
        if (complete())
            return LineWait::Line;
        if (cancelled())
            return LineWait::Cancelled;
        const QByteArray got = take(-1);
        if (!got.isEmpty()) {
            m_lines += got;
            lastByte = clock.nowMs();
            continue;
        }
        if (!m_port.isOpen())
            return LineWait::Closed;
        const qint64 limit = partWaits() ? partialIdleMs : idleMs;
        const qint64 left = limit - (clock.nowMs() - lastByte);
        if (left <= 0)
            return LineWait::Quiet;
        m_port.waitForBytes(clock, 1, static_cast<int>(left), [this] { return cancelled(); });
    }
}

DeviceConversation::LineWait DeviceConversation::readLine(QByteArray &line, DeviceLineEnd end, int idleMs,
                                                          int partialIdleMs, int longestLine)
{
    return fillLineBuffer(
        [&] {
            if (TakeLine(m_lines, end, line))
                return true;
            if (m_lines.size() > longestLine)
                m_lines.clear();
            return false;
        },
        [this] { return !m_lines.isEmpty(); }, idleMs, partialIdleMs);
}

DeviceConversation::LineWait DeviceConversation::readBytes(QByteArray &bytes, int count, int idleMs,
                                                           int partialIdleMs)
{
    bytes.clear();
    return fillLineBuffer(
        [&] {
            const qsizetype n = qMin<qsizetype>(count - bytes.size(), m_lines.size());
            bytes += m_lines.left(n);
            m_lines.remove(0, n);
            return bytes.size() >= count;
        },
        [&bytes] { return !bytes.isEmpty(); }, idleMs, partialIdleMs);
}

bool DeviceConversation::waitUntil(const std::function<bool()> &done, int timeoutMs, int stepMs)
{
    WaitUntil(clock(), [&] { return cancelled() || done(); }, timeoutMs, stepMs);
    return done();
}

void DeviceConversation::startWatchdog(int ms)
{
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
