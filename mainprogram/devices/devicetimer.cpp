#include "mainprogram/devices/devicetimer.h"

#include "mainprogram/devices/clock.h"

#include <QTimer>

namespace {

// With the system clock the Qt timer runs for the remaining time itself.
// Another clock (a test's) moves only while waits run; then the deadline is
// looked at on every pass of the event loop, which is what those waits drive.
bool RealTimeClock()
{
    return dynamic_cast<SystemDeviceClock *>(&deviceClock()) != nullptr;
}

} // namespace

DeviceTimer::DeviceTimer(QObject *parent)
    : QObject(parent)
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &DeviceTimer::check);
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
    m_active = true;
    m_deadline = deviceClock().nowMs() + m_interval;
    m_timer->start(RealTimeClock() ? m_interval : 0);
}

void DeviceTimer::stop()
{
    m_active = false;
    m_timer->stop();
}

void DeviceTimer::check()
{
    if (!m_active)
        return;
    const qint64 left = m_deadline - deviceClock().nowMs();
    if (left > 0) {
        m_timer->start(RealTimeClock() ? static_cast<int>(left) : 0);
        return;
    }
    m_active = false;
    emit timeout();
}
