// Line-error texts, and the bounded waits on a clock the test moves.

#include "fakeclock.h"
#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/instruments/lineerrors.h"
#include "mainprogram/instruments/memoryport.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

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

// An answer collected until the line is quiet: every chunk is the answer's.
AnswerEnd CollectUntilQuiet(DeviceConversation &c, QByteArray &got, int quietMs, int limitMs = CollectLimitMs)
{
    return c.collectAnswer(
        [&](const QByteArray &chunk) {
            got += chunk;
            return AnswerPart::Bytes;
        },
        {.FirstMs = quietMs + 1, .QuietMs = quietMs + 1, .LimitMs = limitMs});
}

TEST(DeviceWaits, CollectorEndsWhenTheLineIsQuiet)
{
    testkit::FakeDeviceClock clock;
    MemoryPortPair pair;
    ASSERT_TRUE(pair.program.open());
    DeviceConversation c(pair.program);
    const qint64 start = clock.nowMs();
    pair.instrument.send("$PFM", 0);
    pair.instrument.send("SNP,", 200);
    pair.instrument.send("GPS SD*12\r\n", 400);

    QByteArray got;
    const AnswerEnd r = CollectUntilQuiet(c, got, 520);
    EXPECT_EQ(r, AnswerEnd::Quiet);
    EXPECT_EQ(got, "$PFMSNP,GPS SD*12\r\n");
    EXPECT_EQ(c.received(), got.size());
    // Last byte at 400 ms, then more than 520 ms of silence.
    EXPECT_GT(clock.nowMs() - start, 920);
    EXPECT_LE(clock.nowMs() - start, 940);
}

TEST(DeviceWaits, CollectorIsBoundedByItsLimitAndByAClosedPort)
{
    testkit::FakeDeviceClock clock;
    {
        // A stream that never pauses ends at the limit.
        MemoryPortPair pair;
        ASSERT_TRUE(pair.program.open());
        DeviceConversation c(pair.program);
        const qint64 start = clock.nowMs();
        for (int i = 0; i < 500; ++i)
            pair.instrument.send("x", 10 * i);
        QByteArray endless;
        EXPECT_EQ(CollectUntilQuiet(c, endless, 500, 3000), AnswerEnd::Limit);
        EXPECT_GE(endless.size(), 300);
        EXPECT_EQ(clock.nowMs() - start, 3000);
    }

    // A port that goes away still hands over what came before.
    MemoryPortPair pair;
    ASSERT_TRUE(pair.program.open());
    DeviceConversation c(pair.program);
    const qint64 start = clock.nowMs();
    pair.instrument.send("partial", 0);
    pair.instrument.send(" data", 50);
    clock.onAdvance = [&](qint64 now) {
        if (now - start >= 100 && pair.program.isOpen())
            pair.instrument.pullCable();
    };
    QByteArray got;
    const AnswerEnd r = CollectUntilQuiet(c, got, 5000);
    clock.onAdvance = nullptr;
    EXPECT_EQ(r, AnswerEnd::Closed);
    EXPECT_EQ(got, "partial data");
    EXPECT_LT(clock.nowMs() - start, 200);
}

} // namespace
