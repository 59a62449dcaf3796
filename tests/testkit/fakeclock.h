#pragma once
// A device clock for tests: virtual time that moves only when the code under
// test waits or pauses, or when the test runs the schedule. Timed calls (the
// watchdog timers, bytes an in-memory instrument sends later) wait in the
// clock's schedule; a wait that moves the clock past them runs them, and
// runUntil() jumps from one to the next while nothing else is pending. A
// ten-second time-out therefore takes no real time, and the order of events
// is the same on every run, however busy the machine. Installed for the
// life of the object.
//
//   testkit::FakeDeviceClock clock;
//   w.bnDownload->click();                        // runs on virtual time
//   ASSERT_TRUE(clock.runUntil([&] { return w.bnDownload->isEnabled(); }));

#include "mainprogram/instruments/clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <functional>
#include <map>
#include <utility>

namespace testkit {

class FakeDeviceClock : public DeviceClock {
public:
    FakeDeviceClock() { setDeviceClock(this); }
    ~FakeDeviceClock() override { setDeviceClock(nullptr); }
    FakeDeviceClock(const FakeDeviceClock &) = delete;
    FakeDeviceClock &operator=(const FakeDeviceClock &) = delete;

    qint64 nowMs() override { return m_now; }
    // A pause serves no message: what falls due meanwhile runs at the next
    // message processing.
    void sleep(int ms) override
    {
        sleptMs += qMax(ms, 0);
        advance(ms);
    }
    void processMessages(int ms) override
    {
        QCoreApplication::processEvents(waitFlags());
        processedMs += qMax(ms, 0);
        advance(ms);
        runDue();
        QCoreApplication::processEvents(waitFlags());
    }

    int callAt(qint64 atMs, QObject *context, std::function<void()> call) override
    {
        const int handle = nextCallHandle();
        m_calls.emplace(std::make_pair(atMs, m_sequence++), Call{handle, context, context != nullptr, std::move(call)});
        return handle;
    }
    void cancelCall(int handle) override
    {
        for (auto it = m_calls.begin(); it != m_calls.end(); ++it) {
            if (it->second.Handle == handle) {
                m_calls.erase(it);
                return;
            }
        }
    }

    // Moves the time on and tells the observer (a scripted byte source);
    // the calls that fell due run at the next message processing.
    void advance(qint64 ms)
    {
        m_now += qMax<qint64>(ms, 0);
        if (onAdvance)
            onAdvance(m_now);
    }

    // Processes events until `done` holds. While nothing is pending, the
    // clock jumps to the next timed call and runs it. False when `done`
    // still does not hold after `limitMs` of virtual time, or when nothing
    // at all is left to happen.
    bool runUntil(const std::function<bool()> &done, qint64 limitMs = 10 * 60 * 1000)
    {
        const qint64 end = m_now + limitMs;
        int idle = 0;
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (done())
                return true;
            if (runDue()) {
                idle = 0;
                continue;
            }
            // Posted events may have queued more; look twice before jumping.
            if (++idle < 3)
                continue;
            if (m_calls.empty() || m_calls.begin()->first.first > end)
                return done();
            m_now = qMax(m_now, m_calls.begin()->first.first);
            if (onAdvance)
                onAdvance(m_now);
            idle = 0;
        }
    }
    // Lets `ms` of virtual time pass with everything that falls due.
    void runFor(qint64 ms)
    {
        const qint64 end = m_now + qMax<qint64>(ms, 0);
        runUntil([&] { return m_calls.empty() || m_calls.begin()->first.first > end; }, ms);
        m_now = qMax(m_now, end);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // Timed calls still waiting.
    int pendingCalls() const { return static_cast<int>(m_calls.size()); }

    std::function<void(qint64 nowMs)> onAdvance;
    qint64 sleptMs = 0;
    qint64 processedMs = 0;

private:
    struct Call {
        int Handle = 0;
        QPointer<QObject> Context;
        bool HasContext = false;
        std::function<void()> Run;
    };

    // Runs the calls that are due, in order of their time; whether any ran.
    bool runDue()
    {
        bool ran = false;
        while (!m_calls.empty() && m_calls.begin()->first.first <= m_now) {
            Call call = std::move(m_calls.begin()->second);
            m_calls.erase(m_calls.begin());
            if (call.HasContext && !call.Context)
                continue;   // its owner is gone
            ran = true;
            call.Run();
        }
        return ran;
    }

    qint64 m_now = 1000;
    quint64 m_sequence = 0;
    std::map<std::pair<qint64, quint64>, Call> m_calls;
};

} // namespace testkit
