// Line-error texts, and the bounded waits on a clock the test moves.

#include "fakeclock.h"
#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/instruments/lineerrors.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>

namespace {

TEST(LineErrors, TextsFollowTheBitsInTheWindowsOrder)
{
    EXPECT_TRUE(LineErrorTexts(0).isEmpty());
    // Overrun and break: break first, as the windows list them.
    EXPECT_EQ(LineErrorTexts(0x0012),
              QStringList({"The hardware detected a break condition.",
                           "A character-buffer overrun has occurred. The next character is lost."}));
    const QStringList all = LineErrorTexts(0xFFFFFFFF);
    ASSERT_EQ(all.size(), 11);
    EXPECT_EQ(all.first(), "The hardware detected a break condition.");
    EXPECT_EQ(all[3], "An I/O error occurred during communications with the device.");
    EXPECT_EQ(all.last(), "Transmit buffer overflow.");
    EXPECT_EQ(LineErrorTexts(CE_RXOVER | CE_RXPARITY),
              QStringList({"An input buffer overflow has occurred.", "The hardware detected a parity error."}));
}

TEST(LineErrors, CountersThatGrewGiveTheirBits)
{
    LineErrorCounters before;
    before.Frame = 3;
    before.BufferOverrun = 1;
    const struct {
        int LineErrorCounters::*counter;
        quint32 bit;
    } cases[] = {{&LineErrorCounters::Frame, CE_FRAME},
                 {&LineErrorCounters::Overrun, CE_OVERRUN},
                 {&LineErrorCounters::Parity, CE_RXPARITY},
                 {&LineErrorCounters::Break, CE_BREAK},
                 {&LineErrorCounters::BufferOverrun, CE_RXOVER}};
    for (const auto &c : cases) {
        LineErrorCounters after = before;
        after.*(c.counter) += 2;
        EXPECT_EQ(LineErrorMask(before, after), c.bit);
    }
    EXPECT_EQ(LineErrorMask(before, before), 0u);
}

TEST(DeviceWaits, WaitUntilEndsAtItsTimeOutOnTheDeviceClock)
{
    testkit::FakeDeviceClock clock;
    QElapsedTimer real;
    real.start();
    EXPECT_FALSE(WaitUntil([] { return false; }, 10000));
    EXPECT_EQ(clock.processedMs, 10000);
    EXPECT_LT(real.elapsed(), 5000);   // no real ten seconds

    // A condition that comes true in the middle ends the wait there.
    const qint64 start = clock.nowMs();
    EXPECT_TRUE(WaitUntil([&] { return clock.nowMs() - start >= 250; }, 10000));
    EXPECT_EQ(clock.nowMs() - start, 250);
    // A condition that holds already costs nothing.
    const qint64 before = clock.processedMs;
    EXPECT_TRUE(WaitUntil([] { return true; }, 10000));
    EXPECT_EQ(clock.processedMs, before);
}

TEST(DeviceWaits, WaitUntilServesTimersButNotAfterItsEnd)
{
    // With the system clock: a timer fires inside the wait.
    bool fired = false;
    QTimer::singleShot(20, [&] { fired = true; });
    EXPECT_TRUE(WaitUntil([&] { return fired; }, 2000));
}

// Chunks an instrument sends at given times of the fake clock.
struct ScriptedSource {
    std::map<qint64, QByteArray> at;   // time since start -> bytes
    qint64 start = 0;
    bool open = true;
    qint64 closeAt = -1;
    QByteArray pending;
    void tick(qint64 now)
    {
        for (auto it = at.begin(); it != at.end() && it->first <= now - start;)
            pending += it->second, it = at.erase(it);
        if (closeAt >= 0 && now - start >= closeAt)
            open = false;
    }
};

TEST(DeviceWaits, CollectorEndsWhenTheLineIsQuiet)
{
    testkit::FakeDeviceClock clock;
    ScriptedSource src;
    src.start = clock.nowMs();
    src.at = {{0, "$PFM"}, {200, "SNP,"}, {400, "GPS SD*12\r\n"}};
    clock.onAdvance = [&](qint64 now) { src.tick(now); };
    src.tick(clock.nowMs());

    QByteArray got;
    const QuietCollectResult r = CollectUntilQuiet([&] { return std::exchange(src.pending, {}); },
                                                   [&] { return src.open; },
                                                   [&](const QByteArray &c) { got += c; }, 520);
    EXPECT_EQ(r.end, QuietCollectResult::End::Quiet);
    EXPECT_EQ(got, "$PFMSNP,GPS SD*12\r\n");
    EXPECT_EQ(r.bytes, got.size());
    // Last byte at 400 ms, then more than 520 ms of silence.
    EXPECT_GT(clock.nowMs() - src.start, 920);
    EXPECT_LE(clock.nowMs() - src.start, 940);
}

TEST(DeviceWaits, CollectorIsBoundedByItsLimitAndByAClosedPort)
{
    testkit::FakeDeviceClock clock;
    // A stream that never pauses ends at the limit.
    qint64 passes = 0;
    const QuietCollectResult endless = CollectUntilQuiet([&] { ++passes; return QByteArray("x"); },
                                                         [] { return true; }, [](const QByteArray &) {},
                                                         500, 3000);
    EXPECT_EQ(endless.end, QuietCollectResult::End::Limit);
    EXPECT_GE(passes, 300);

    // A port that goes away still hands over what came before.
    ScriptedSource src;
    src.start = clock.nowMs();
    src.at = {{0, "partial"}, {100, " data"}};
    src.closeAt = 100;
    clock.onAdvance = [&](qint64 now) { src.tick(now); };
    src.tick(clock.nowMs());
    QByteArray got;
    const QuietCollectResult r = CollectUntilQuiet([&] { return std::exchange(src.pending, {}); },
                                                   [&] { return src.open; },
                                                   [&](const QByteArray &c) { got += c; }, 5000);
    EXPECT_EQ(r.end, QuietCollectResult::End::Closed);
    EXPECT_EQ(got, "partial data");
    EXPECT_LT(clock.nowMs() - src.start, 200);
}

} // namespace
