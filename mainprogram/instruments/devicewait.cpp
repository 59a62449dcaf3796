#include "mainprogram/instruments/devicewait.h"

#include "mainprogram/instruments/clock.h"

bool WaitUntil(DeviceClock &clock, const std::function<bool()> &done, int timeoutMs, int stepMs)
{
    const qint64 start = clock.nowMs();
    for (;;) {
        if (done())
            return true;
        const qint64 left = timeoutMs - (clock.nowMs() - start);
        if (left <= 0)
            return false;
        clock.processMessages(static_cast<int>(qMin<qint64>(left, qMax(stepMs, 1))));
    }
}

QuietCollectResult CollectUntilQuiet(DeviceClock &clock, const std::function<QByteArray()> &readAvailable,
                                     const std::function<bool()> &isOpen,
                                     const std::function<void(const QByteArray &)> &onChunk,
                                     int quietMs, int limitMs, int stepMs)
{
    QuietCollectResult result;
    const qint64 start = clock.nowMs();
    qint64 lastData = start;
    for (;;) {
        // Read before looking at the port's state, so that what arrived just
        // before the cable was pulled is still handed over.
        const QByteArray chunk = readAvailable();
        const qint64 now = clock.nowMs();
        if (!chunk.isEmpty()) {
            lastData = now;
            result.bytes += chunk.size();
            onChunk(chunk);
        }
        if (!isOpen()) {
            result.end = QuietCollectResult::End::Closed;
            return result;
        }
        if (now - lastData > quietMs) {
            result.end = QuietCollectResult::End::Quiet;
            return result;
        }
        if (now - start >= limitMs) {
            result.end = QuietCollectResult::End::Limit;
            return result;
        }
        clock.processMessages(qMax(stepMs, 1));
    }
}

bool WaitUntil(const std::function<bool()> &done, int timeoutMs, int stepMs)
{
    return WaitUntil(deviceClock(), done, timeoutMs, stepMs);
}

QuietCollectResult CollectUntilQuiet(const std::function<QByteArray()> &readAvailable,
                                     const std::function<bool()> &isOpen,
                                     const std::function<void(const QByteArray &)> &onChunk,
                                     int quietMs, int limitMs, int stepMs)
{
    return CollectUntilQuiet(deviceClock(), readAvailable, isOpen, onChunk, quietMs, limitMs, stepMs);
}
