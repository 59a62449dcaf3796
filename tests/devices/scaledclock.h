#pragma once
// A device clock that runs `Factor` times faster than real time, for the
// tests of whole conversations with a simulated instrument: the bytes travel
// through a real pseudo-terminal, while quiet periods and watchdogs of
// several seconds pass in a fraction of that. Unlike the fake clock its time
// moves by itself, so an instrument that answers after a real delay is seen
// answering after Factor times that delay.

#include "mainprogram/devices/clock.h"
#include "platform/application.h"

#include <QElapsedTimer>
#include <QThread>

namespace testkit {

class ScaledDeviceClock : public DeviceClock {
public:
    static constexpr int Factor = 5;

    ScaledDeviceClock()
    {
        m_real.start();
        setDeviceClock(this);
    }
    ~ScaledDeviceClock() override { setDeviceClock(nullptr); }
    ScaledDeviceClock(const ScaledDeviceClock &) = delete;
    ScaledDeviceClock &operator=(const ScaledDeviceClock &) = delete;

    qint64 nowMs() override { return m_real.elapsed() * Factor; }
    void sleep(int ms) override { QThread::msleep(static_cast<unsigned long>(qMax(ms, 0) / Factor)); }
    void processMessages(int ms) override { rtl::ProcessMessagesExcludingInput(qMax(ms, 0) / Factor); }

private:
    QElapsedTimer m_real;
};

} // namespace testkit
