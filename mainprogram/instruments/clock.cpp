/*
 * Implements the system clock on the steady clock and the Qt event loop, and the process-wide
 * choice of clock. deviceClock() returns an installed clock or a static SystemDeviceClock.
 * callAt() backs each timed call with a single-shot QTimer kept in m_calls by handle, so
 * cancelCall() can stop it until it fires.
 */
#include "mainprogram/instruments/clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <limits>

int DeviceClock::nextCallHandle()
{
    static std::atomic<int> next{0};
    // Atomic and pre-incremented: handles start at 1 and differ across clocks and threads.
    return ++next;
}

qint64 SystemDeviceClock::nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemDeviceClock::sleep(int ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

void SystemDeviceClock::processMessages(int ms)
{
    const QEventLoop::ProcessEventsFlags flags = waitFlags();
    if (ms <= 0) {
        QCoreApplication::processEvents(flags);
        return;
    }
    QEventLoop loop;
    // The loop ends after `ms`, serving meanwhile only what waitFlags allows.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(flags);
}

int SystemDeviceClock::callAt(qint64 atMs, QObject *context, std::function<void()> call)
{
    const int handle = nextCallHandle();
    auto *timer = new QTimer(context);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this, handle, timer, call = std::move(call)] {
        // The entry goes before the call runs, so cancelling this handle from inside `call` does
        // nothing.
        m_calls.remove(handle);
        timer->deleteLater();
        call();
    });
    m_calls.insert(handle, timer);
    // A time already past gives 0, the next loop pass; a delay beyond int's range is capped.
    timer->start(static_cast<int>(qBound<qint64>(0, atMs - nowMs(), qint64(std::numeric_limits<int>::max()))));
    return handle;
}

void SystemDeviceClock::cancelCall(int handle)
{
    // The QPointer is null when `context` already destroyed the timer.
    const QPointer<QTimer> timer = m_calls.take(handle);
    if (timer) {
        timer->stop();
        timer->deleteLater();
    }
}

namespace {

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
