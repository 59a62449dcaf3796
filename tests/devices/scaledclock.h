#pragma once
// A device clock that runs `factor` times faster than real time, for the
// tests of whole conversations with a simulated instrument: the bytes travel
// through a real pseudo-terminal, while quiet periods and watchdogs of
// several seconds pass in a fraction of that. Unlike the fake clock its time
// moves by itself, so an instrument that answers after a real delay is seen
// answering after factor times that delay: conversations whose watchdog is
// short (500 ms) use a small factor, so that a busy machine's scheduling
// delays do not look like a silent instrument.

#include "mainprogram/devices/clock.h"
#include <QCoreApplication>
#include <QEventLoop>

#include <QElapsedTimer>
#include <QThread>

namespace testkit {

class ScaledDeviceClock : public DeviceClock {
public:
    static constexpr int DefaultFactor = 5;

    explicit ScaledDeviceClock(int factor = DefaultFactor)
        : Factor(qMax(factor, 1))
    {
        m_real.start();
        setDeviceClock(this);
    }
    ~ScaledDeviceClock() override { setDeviceClock(nullptr); }
    ScaledDeviceClock(const ScaledDeviceClock &) = delete;
    ScaledDeviceClock &operator=(const ScaledDeviceClock &) = delete;

    qint64 nowMs() override { return m_real.elapsed() * Factor; }
    void sleep(int ms) override { QThread::msleep(static_cast<unsigned long>(qMax(ms, 0) / Factor)); }
    // Serves what is pending, then sleeps: the watchdog's polling (which
    // checks this clock on every pass of the event loop) does not spin.
    void processMessages(int ms) override
    {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(static_cast<unsigned long>(qMax(ms, 0) / Factor));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    const int Factor;

private:
    QElapsedTimer m_real;
};

} // namespace testkit
