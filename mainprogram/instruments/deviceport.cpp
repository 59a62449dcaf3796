/*
 * Gives every DevicePort its shared behaviour: the default wait on the clock for ports whose bytes
 * come by themselves, line settings that refuse and change nothing, taking bytes off a buffer's
 * front, and the sliced wait that ports reading through a driver build on.
 */
#include "mainprogram/instruments/deviceport.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/devicewait.h"

bool DevicePort::waitForBytes(DeviceClock &clock, int count, int timeoutMs, const std::function<bool()> &stop)
{
    // The condition also ends the wait on a closed port or a stop; the count is asked again
    // afterwards, so only enough bytes give true.
    WaitUntil(clock, [&] { return bytesWaiting() >= count || !isOpen() || (stop && stop()); }, timeoutMs);
    return bytesWaiting() >= count;
}

bool DevicePort::waitForBytes(int count, int timeoutMs, const std::function<bool()> &stop)
{
    return waitForBytes(deviceClock(), count, timeoutMs, stop);
}

bool DevicePort::setBaudRate(int)
{
    return false;
}

bool DevicePort::setDtr(bool)
{
    return false;
}

bool DevicePort::setRts(bool)
{
    return false;
}

void DevicePort::setFlowControl(DeviceFlowControl) {}

void DevicePort::setReceiveBufferSize(int) {}

QByteArray DevicePort::takeBytes(QByteArray &buffer, int maxCount)
{
    // For maxCount -1 everything goes; a buffer of 5 bytes with maxCount 3 gives 3 and keeps 2.
    const qsizetype n = maxCount < 0 ? buffer.size() : qMin<qsizetype>(maxCount, buffer.size());
    const QByteArray out = buffer.left(n);
    buffer.remove(0, n);
    return out;
}

bool DevicePort::waitInSlices(DeviceClock &clock, int timeoutMs, const std::function<bool()> &satisfied, const std::function<bool()> &stop,
                              const std::function<void(int sliceMs)> &fetch)
{
    // Equal slices whose time-outs add up to the whole wait.
    const int slices = qMax(1, (timeoutMs + DeviceWaitSliceMs - 1) / DeviceWaitSliceMs);
    // Rounded up: 250 ms gives 3 slices of 84 ms; a zero or negative time-out still gives one
    // slice of 0 ms.
    const int sliceMs = (qMax(timeoutMs, 0) + slices - 1) / slices;
    for (int i = 0; i < slices && isOpen() && !satisfied(); ++i) {
        // The first fetch runs at once; messages are served only between slices, where a cableGone
        // or a stop may have come.
        if (i > 0) {
            clock.processMessages(0);
            if (!isOpen() || (stop && stop()))
                break;
        }
        fetch(sliceMs);
    }
    return satisfied();
}
