/*
 * Supplies the operating system's steady clock and the application's input-free message pump. It
 * also keeps one replaceable clock pointer; deviceClock() hands out the installed clock, or a
 * function-local SystemDeviceClock when none is set.
 */
#include "mainprogram/devices/clock.h"

#include "platform/desktop/application.h"

#include <QThread>
#include <chrono>

qint64 SystemDeviceClock::nowMs()
{
    using namespace std::chrono;
    // The steady clock's epoch is arbitrary, so only differences between readings mean anything.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemDeviceClock::sleep(int ms)
{
    // Zero or negative pauses return at once.
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

void SystemDeviceClock::processMessages(int ms)
{
    rtl::ProcessMessagesExcludingInput(ms);
}

namespace {

// The pointer is a function-local static returned by reference, so setDeviceClock writes the same
// variable deviceClock reads.
DeviceClock *&installedClock()
{
    static DeviceClock *clock = nullptr;
    return clock;
}

} // namespace

DeviceClock &deviceClock()
{
    static SystemDeviceClock systemClock;
    DeviceClock *c = installedClock();
    return c ? *c : systemClock;
}

void setDeviceClock(DeviceClock *clock)
{
    installedClock() = clock;
}

void DeviceDelayMs(int ms)
{
    deviceClock().sleep(ms);
}
