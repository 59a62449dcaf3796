/*
 * Arms a one-shot deadline in the device clock's schedule and raises timeout when the clock
 * reaches it.
 */
#include "mainprogram/instruments/devicetimer.h"

#include "mainprogram/instruments/clock.h"

DeviceTimer::DeviceTimer(QObject *parent)
    : QObject(parent)
{
}

DeviceTimer::~DeviceTimer()
{
    stop();
}

void DeviceTimer::setInterval(int ms)
{
    m_interval = qMax(ms, 0);
}

void DeviceTimer::start(int ms)
{
    setInterval(ms);
    start();
}

void DeviceTimer::start()
{
    // Cancels a pending deadline first, so a restart replaces it instead of adding a second.
    stop();
    DeviceClock &clock = deviceClock();
    m_call = clock.callAt(clock.nowMs() + m_interval, this, [this] {
        // Cleared before the signal, so isActive is false in the handler and the handler may start
        // the timer again.
        m_call = 0;
        emit timeout();
    });
}

void DeviceTimer::stop()
{
    if (m_call != 0)
        deviceClock().cancelCall(m_call);
    m_call = 0;
}
