#include "mainprogram/devices/deviceport.h"

#include "mainprogram/devices/devicewait.h"

bool DevicePort::waitForBytes(int count, int timeoutMs, const std::function<bool()> &stop)
{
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
