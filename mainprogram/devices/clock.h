#pragma once
// Time as the device conversations see it.
//
// Time-outs, quiet periods and pauses of every device window are measured on
// one monotonic clock (never the wall clock, which jumps). The clock is
// replaceable so that a test can run a ten-second time-out in a moment.

#include <QtGlobal>

class DeviceClock {
public:
    virtual ~DeviceClock() = default;
    // Milliseconds since an arbitrary start; never goes back.
    virtual qint64 nowMs() = 0;
    // A fixed pause that serves no window message: answers that arrive
    // meanwhile wait in the port until the next message processing.
    virtual void sleep(int ms) = 0;
    // Lets timers, port events and repaints run for `ms` milliseconds (0: only
    // what is pending), but no keyboard or mouse input, so that a click cannot
    // start a second command inside a wait.
    virtual void processMessages(int ms) = 0;
};

// The steady clock of the operating system with the event loop of the
// application.
class SystemDeviceClock : public DeviceClock {
public:
    qint64 nowMs() override;
    void sleep(int ms) override;
    void processMessages(int ms) override;
};

// The clock in use. Tests install their own; nullptr restores the system
// clock. The caller keeps ownership.
DeviceClock &deviceClock();
void setDeviceClock(DeviceClock *clock);

// The device windows' fixed pause (Sleep, DelayMs) on the clock in use, so
// that tests need not wait it out. (DelayMs of geodesy.h always waits on the
// steady clock.)
void DeviceDelayMs(int ms);
