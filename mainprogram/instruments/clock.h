#pragma once
// Time as the device conversations see it.
//
// Time-outs, quiet periods, pauses and the watchdog timers of every
// instrument conversation are measured on one monotonic clock (never the
// wall clock, which jumps). The clock is replaceable so that a test can run
// a ten-second time-out in a moment: its clock keeps the timed calls in a
// schedule and jumps from one to the next (tests/testkit/fakeclock.h).
//
// Input during waits: a wait serves timers, port events and repaints, but no
// keyboard or mouse input, so that a click cannot start a second command in
// the middle of a send. While an operation runs that the user may stop, the
// window opens an input gate (devices/inputgate.h): waits then serve input
// too, and the gate lets through only what reaches the stop control or
// closes the window.

#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QtGlobal>
#include <functional>

class DeviceClock {
public:
    virtual ~DeviceClock() = default;
    // Milliseconds since an arbitrary start; never goes back.
    virtual qint64 nowMs() = 0;
    // A fixed pause that serves no window message: answers that arrive
    // meanwhile wait in the port until the next message processing.
    virtual void sleep(int ms) = 0;
    // Lets timers, port events and repaints run for `ms` milliseconds (0: only
    // what is pending); input only through an open input gate.
    virtual void processMessages(int ms) = 0;

    // Runs `call` from the event loop once this clock has reached `atMs`
    // (at once when it has already); dropped when `context` is destroyed
    // first. The handle is unique in the process, so cancelling a call of
    // another clock, or one that has run, does nothing.
    virtual int callAt(qint64 atMs, QObject *context, std::function<void()> call) = 0;
    virtual void cancelCall(int handle) = 0;

    // The input gate (see above); gates nest.
    void openInputGate() { ++m_inputGates; }
    void closeInputGate() { m_inputGates = qMax(m_inputGates - 1, 0); }
    bool inputGateOpen() const { return m_inputGates > 0; }

protected:
    // What a wait's message processing serves.
    QEventLoop::ProcessEventsFlags waitFlags() const
    {
        return inputGateOpen() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
    }
    static int nextCallHandle();

private:
    int m_inputGates = 0;
};

// The steady clock of the operating system with the event loop of the
// application.
class SystemDeviceClock : public DeviceClock {
public:
    qint64 nowMs() override;
    void sleep(int ms) override;
    void processMessages(int ms) override;
    int callAt(qint64 atMs, QObject *context, std::function<void()> call) override;
    void cancelCall(int handle) override;

private:
    QHash<int, QPointer<QTimer>> m_calls;   // pending calls by handle
};

// The clock in use. Tests install their own; nullptr restores the system
// clock. The caller keeps ownership.
DeviceClock &deviceClock();
void setDeviceClock(DeviceClock *clock);

// The device windows' fixed pause (Sleep, DelayMs) on the clock in use, so
// that tests need not wait it out. (DelayMs of geodesy.h always waits on the
// steady clock.)
void DeviceDelayMs(int ms);
