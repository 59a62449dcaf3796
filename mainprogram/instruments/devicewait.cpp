/*
 * Polls a condition, serving messages on the given clock between polls, until it holds or the time
 * is up.
 */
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
        // Never longer than what is left, nor under 1 ms: with 4 ms left and steps of 10, it
        // serves 4.
        clock.processMessages(static_cast<int>(qMin<qint64>(left, qMax(stepMs, 1))));
    }
}

bool WaitUntil(const std::function<bool()> &done, int timeoutMs, int stepMs)
{
    return WaitUntil(deviceClock(), done, timeoutMs, stepMs);
}
