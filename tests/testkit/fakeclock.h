#pragma once
// A device clock for tests: time moves only when a wait or pause asks for
// it, so a ten-second time-out takes no real time. Installed for the life of
// the object (tests of programs that link the device library).

#include "mainprogram/devices/clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <functional>

namespace testkit {

class FakeDeviceClock : public DeviceClock {
public:
    FakeDeviceClock() { setDeviceClock(this); }
    ~FakeDeviceClock() override { setDeviceClock(nullptr); }
    FakeDeviceClock(const FakeDeviceClock &) = delete;
    FakeDeviceClock &operator=(const FakeDeviceClock &) = delete;

    qint64 nowMs() override { return m_now; }
    void sleep(int ms) override
    {
        sleptMs += qMax(ms, 0);
        advance(ms);
    }
    void processMessages(int ms) override
    {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        processedMs += qMax(ms, 0);
        advance(ms);
    }
    // Moves the time on and tells the observer (a scripted byte source).
    void advance(qint64 ms)
    {
        m_now += qMax<qint64>(ms, 0);
        if (onAdvance)
            onAdvance(m_now);
    }

    std::function<void(qint64 nowMs)> onAdvance;
    qint64 sleptMs = 0;
    qint64 processedMs = 0;

private:
    qint64 m_now = 1000;
};

} // namespace testkit
