/*
 * Default behaviour of DevicePort: a byte wait built on WaitUntil, line setters that report false,
 * and a helper that takes bytes off the front of a buffer.
 */
#include "mainprogram/devices/deviceport.h"

#include "mainprogram/devices/devicewait.h"

bool DevicePort::waitForBytes(int count, int timeoutMs, const std::function<bool()> &stop)
{
    // The wait also ends when the port closes or stop returns true. The count is checked again
    // afterwards, so those cases return false unless enough bytes came.
    WaitUntil([&] { return bytesWaiting() >= count || !isOpen() || (stop && stop()); }, timeoutMs);
    return bytesWaiting() >= count;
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

QByteArray DevicePort::takeBytes(QByteArray &buffer, int maxCount)
{
    // A negative maxCount takes everything. With 10 bytes and maxCount 4, four are returned and
    // six stay in buffer.
    const qsizetype n = maxCount < 0 ? buffer.size() : qMin<qsizetype>(maxCount, buffer.size());
    const QByteArray out = buffer.left(n);
    buffer.remove(0, n);
    return out;
}
