#pragma once
// Helpers of the device-window tests (also for the vario windows' tests:
// #include "tests/devices/devicetestkit.h").
//
// ScaledDeviceClock: a device clock that runs `factor` times faster than
// real time, for whole conversations with a simulated instrument: the bytes
// travel through a real pseudo-terminal, while quiet periods and watchdogs of
// several seconds pass in a fraction of that. Its time moves by itself, so an
// instrument that answers after a real delay is seen answering after factor
// times that delay: conversations whose watchdog is short (500 ms) use a
// small factor, so that a busy machine's scheduling delays do not look like
// a silent instrument.
//
// TimedAnswer: where the timing of an answer is what a test is about, the
// instrument's bytes are sent at fixed times of a fake device clock.
//
// AnswerIgcHeaderDialog: the pilot fills in the IGC header dialog and saves.
// FileLines, ExpectValidIgcSignature: what a test reads of a written file.

#include "fakeclock.h"
#include "mainprogram/instruments/clock.h"
#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/flight/gsigner.h"
#include "platform/codepage.h"
#include "ptyinstrument.h"
#include "scriptedprompt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDialog>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace testkit {

class ScaledDeviceClock : public DeviceClock {
public:
    static constexpr int DefaultFactor = 2;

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
        QCoreApplication::processEvents(waitFlags());
        QThread::msleep(static_cast<unsigned long>(qMax(ms, 0) / Factor));
        QCoreApplication::processEvents(waitFlags());
    }

    // A timer of the system clock for the real part of the time.
    int callAt(qint64 atMs, QObject *context, std::function<void()> call) override
    {
        const qint64 realDelay = qMax<qint64>(atMs - nowMs(), 0) / Factor;
        return m_system.callAt(m_system.nowMs() + realDelay, context, std::move(call));
    }
    void cancelCall(int handle) override { m_system.cancelCall(handle); }

    const int Factor;

private:
    QElapsedTimer m_real;
    SystemDeviceClock m_system;
};

// Instrument bytes sent at given times of a fake device clock: each piece is
// sent when a wait moves the clock past its time, and the wait goes on only
// once the bytes are in the port, so that reads see them at that time. For
// the answer to one command of a window that has received nothing before.
class TimedAnswer {
public:
    TimedAnswer(FakeDeviceClock &clock, PtyInstrument &sim, TDeviceWindow &w)
        : m_clock(clock)
    {
        clock.onAdvance = [this, &sim, &w](qint64 now) {
            while (!m_pieces.empty() && now >= m_pieces.front().first) {
                const QByteArray bytes = m_pieces.front().second;
                m_pieces.pop_front();
                m_sent += bytes.size();
                sim.send(bytes);
                QElapsedTimer t;
                t.start();
                while (w.RxByteCount + w.VaComm1->bytesWaiting() < m_sent && t.elapsed() < 3000)
                    QThread::msleep(1);
            }
        };
    }
    ~TimedAnswer() { m_clock.onAdvance = nullptr; }
    TimedAnswer(const TimedAnswer &) = delete;
    TimedAnswer &operator=(const TimedAnswer &) = delete;

    void at(qint64 deviceMs, const QByteArray &bytes) { m_pieces.push_back({deviceMs, bytes}); }

private:
    FakeDeviceClock &m_clock;
    std::deque<std::pair<qint64, QByteArray>> m_pieces;
    qint64 m_sent = 0;
};

// The header dialog, when shown, gets the test pilot's values with `folder`
// for the files and is saved (or cancelled). `shown` counts the showings;
// `afterSave` runs once the dialog has closed with its save button.
inline void AnswerIgcHeaderDialog(const QString &folder, int *shown = nullptr, bool save = true,
                                  std::function<void()> afterSave = {})
{
    prompt().onDialog(QStringLiteral("TFormIGCKonfig"), [=](QDialog &d) {
        if (shown)
            ++*shown;
        if (!save) {
            d.findChild<QPushButton *>(QStringLiteral("bnAbbrechen"))->click();
            return d.result();
        }
        auto set = [&d](const char *name, const QString &text) {
            d.findChild<QLineEdit *>(QString::fromLatin1(name))->setText(text);
        };
        set("EditPilot", QStringLiteral("Erika Muster"));
        set("EditGliderType", QStringLiteral("Alpha 7"));
        set("EditGliderId", QStringLiteral("A7-123"));
        set("EditSite", QStringLiteral("Brauneck"));
        set("EditCompetitionId", QStringLiteral("DHV-XC-2011"));
        set("EditCompId", QStringLiteral("XABC"));
        set("EditPath", folder);
        d.findChild<QPushButton *>(QStringLiteral("bnIgcSpeichern"))->click();
        if (afterSave)
            afterSave();
        return d.result();
    });
}

inline QStringList FileLines(const QString &fileName)
{
    QStringList lines;
    EXPECT_TRUE(rtl::ReadTextFile(fileName, lines)) << fileName.toStdString();
    return lines;
}

// The file carries a G record the program's own key confirms.
inline void ExpectValidIgcSignature(const QString &fileName)
{
    QByteArray content;
    ASSERT_TRUE(rtl::ReadFileBytes(fileName, content)) << fileName.toStdString();
    EXPECT_EQ(VerifyIgcSignature(content, DefaultPublicKey()).Status, IgcVerifyStatus::Valid);
}

} // namespace testkit
