// The in-memory port pair and the conversation on top of it, on a fake
// device clock: no thread, no real time.

#include "fakeclock.h"
#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/lineerrors.h"
#include "mainprogram/instruments/memoryport.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

class ConversationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pair.program.open()); }

    // Every chunk is part of the answer, which ends once nothing came for
    // longer than `quietMs`.
    AnswerEnd collectUntilQuiet(const std::function<void(const QByteArray &)> &onChunk, int quietMs)
    {
        return c.collectAnswer(
            [&](const QByteArray &chunk) {
                onChunk(chunk);
                return AnswerPart::Bytes;
            },
            {.FirstMs = quietMs + 1, .QuietMs = quietMs + 1});
    }

    testkit::FakeDeviceClock clock;
    MemoryPortPair pair;
    DeviceConversation c{pair.program};
};

TEST_F(ConversationTest, MemoryPairCarriesBytesLineStateAndAPulledCable)
{
    QByteArray heard;
    pair.instrument.onReceived = [&](const QByteArray &bytes) {
        heard += bytes;
        pair.instrument.send("now");
        pair.instrument.send(" later", 50);
    };
    QSignalSpy ready(&pair.program, &DevicePort::readyRead);
    ASSERT_TRUE(pair.program.write("hello"));
    EXPECT_EQ(heard, "hello");
    pair.program.setBaudRate(57600);
    pair.program.setDtr(true);
    EXPECT_EQ(pair.instrument.baudRate(), 57600);
    EXPECT_TRUE(pair.instrument.dtr());
    EXPECT_FALSE(pair.instrument.rts());

    // Only what is due waits; the signal comes from the event loop.
    EXPECT_EQ(pair.program.bytesWaiting(), 3);
    EXPECT_EQ(ready.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(ready.count(), 1);
    clock.advance(50);
    EXPECT_EQ(pair.program.read(), "now later");

    // A closed end takes nothing and writes nothing.
    pair.program.close();
    pair.instrument.send("lost");
    EXPECT_FALSE(pair.program.write("x"));
    ASSERT_TRUE(pair.program.open());
    EXPECT_EQ(pair.program.bytesWaiting(), 0);

    QSignalSpy gone(&pair.program, &DevicePort::cableGone);
    QSignalSpy errors(&pair.program, &DevicePort::lineError);
    pair.instrument.pullCable();
    EXPECT_FALSE(pair.program.isOpen());
    EXPECT_FALSE(pair.program.open());
    EXPECT_FALSE(pair.program.errorText().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(gone.count(), 1);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toUInt(), CE_IOE);
}

TEST(DeviceLines, TakesLinesAndFramesOutOfABuffer)
{
    const struct {
        const char *buffer;
        DeviceLineEnd end;
        bool taken;
        const char *line, *rest;
    } cases[] = {
        {"$A,1\r\n$B", DeviceLineEnd::CrLf, true, "$A,1", "$B"},
        {"$A,1\n\r\n", DeviceLineEnd::CrLf, true, "$A,1\n", ""},
        {"$A,1\r\n$B", DeviceLineEnd::Lf, true, "$A,1", "$B"},
        {"$A,1\n", DeviceLineEnd::Lf, true, "$A,1", ""},
        {"$A,1\r", DeviceLineEnd::CrLf, false, "", "$A,1\r"},
        {"", DeviceLineEnd::Lf, false, "", ""},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.buffer);
        QByteArray buffer(t.buffer), line;
        EXPECT_EQ(TakeLine(buffer, t.end, line), t.taken);
        EXPECT_EQ(line, QByteArray(t.line));
        EXPECT_EQ(buffer, QByteArray(t.rest));
    }

    // Frames of [length][payload]: complete ones come out, a partial one stays.
    const FrameLength lengthOf = [](const QByteArray &b) { return b.isEmpty() ? 0 : 1 + quint8(b[0]); };
    QByteArray buffer("\x02" "ab" "\x03" "cd", 6), frame;
    ASSERT_TRUE(TakeFrame(buffer, lengthOf, frame));
    EXPECT_EQ(frame, QByteArray("\x02" "ab"));
    EXPECT_FALSE(TakeFrame(buffer, lengthOf, frame));
    EXPECT_EQ(buffer, QByteArray("\x03" "cd"));
}

// Reads end as soon as the bytes are there and no later than their bound.
TEST_F(ConversationTest, ReadsAreBoundedAndEndWhenTheBytesAreThere)
{
    pair.instrument.onReceived = [&](const QByteArray &) { pair.instrument.send("ANSWER", 120); };
    std::vector<qint64> progress;
    c.setProgress([&](qint64 n) { progress.push_back(n); });
    const qint64 start = clock.nowMs();
    ASSERT_TRUE(c.send("ask"));
    EXPECT_EQ(c.readUpTo(6, 1000), "ANSWER");
    EXPECT_GE(clock.nowMs() - start, 120);
    EXPECT_LT(clock.nowMs() - start, 200);
    EXPECT_EQ(progress, std::vector<qint64>{6});

    // Silence: what came, after the whole time-out.
    const qint64 silent = clock.nowMs();
    pair.instrument.onReceived = [&](const QByteArray &) { pair.instrument.send("AN", 10); };
    c.send("ask");
    EXPECT_EQ(c.readUpTo(6, 300), "AN");
    EXPECT_GE(clock.nowMs() - silent, 300);
    EXPECT_LT(clock.nowMs() - silent, 320);

    // A frame with its length in the header; one cut short comes back short.
    const FrameLength lengthOf = [](const QByteArray &b) { return 2 + quint8(b[1]); };
    pair.instrument.send(QByteArray("\xA1\x03xyz\xA1\x05" "ab", 9), 5);
    EXPECT_EQ(c.readFrame(2, lengthOf, 200), QByteArray("\xA1\x03xyz", 5));
    EXPECT_EQ(c.readFrame(2, lengthOf, 200), QByteArray("\xA1\x05" "ab", 4));
}

TEST_F(ConversationTest, CollectsUntilQuietCancelledOrTheCableIsGone)
{
    pair.instrument.send("$PFM", 0);
    pair.instrument.send("SNP,", 200);
    pair.instrument.send("B1*12\r\n", 400);
    const qint64 start = clock.nowMs();
    QByteArray got;
    AnswerEnd r = collectUntilQuiet([&](const QByteArray &chunk) { got += chunk; }, 520);
    EXPECT_EQ(r, AnswerEnd::Quiet);
    EXPECT_EQ(got, "$PFMSNP,B1*12\r\n");
    EXPECT_GT(clock.nowMs() - start, 920);
    EXPECT_LE(clock.nowMs() - start, 940);
    EXPECT_EQ(c.received(), got.size());

    // Cancelled from inside (a slot run by the wait): every wait ends at once.
    for (int i = 0; i < 100; ++i)
        pair.instrument.send("x", 10 * i);
    int chunks = 0;
    r = collectUntilQuiet([&](const QByteArray &) {
        if (++chunks == 3)
            c.cancel();
    }, 520);
    EXPECT_EQ(r, AnswerEnd::Cancelled);
    EXPECT_EQ(chunks, 3);
    const qint64 cancelledAt = clock.nowMs();
    EXPECT_TRUE(c.readUpTo(10, 5000).size() <= 10);
    EXPECT_FALSE(c.waitUntil([] { return false; }, 5000));
    EXPECT_EQ(clock.nowMs(), cancelledAt);
    c.resetCancel();

    pair.program.purge();
    pair.instrument.send("tail", 0);
    pair.instrument.send("never", 300);
    clock.onAdvance = [&](qint64 now) {
        if (now - cancelledAt >= 100 && pair.program.isOpen())
            pair.instrument.pullCable();
    };
    got.clear();
    r = collectUntilQuiet([&](const QByteArray &chunk) { got += chunk; }, 5000);
    clock.onAdvance = nullptr;
    EXPECT_EQ(r, AnswerEnd::Closed);
    EXPECT_TRUE(got.contains("tail"));
    EXPECT_FALSE(got.contains("never"));
    EXPECT_LT(clock.nowMs() - cancelledAt, 200);
}

// An answer among unrelated sentences: only its own bytes hold the line
// open, the first byte has its own time, and a window's poll rhythm is kept.
TEST_F(ConversationTest, CollectsAnAnswerUntilQuietAfterItsLastOwnByte)
{
    // "$" chunks are another talker's and bring nothing of the answer.
    const auto judge = [](QByteArray &answer) {
        return [&answer](const QByteArray &chunk) {
            if (chunk.startsWith('$'))
                return AnswerPart::None;
            answer += chunk;
            return AnswerPart::Bytes;
        };
    };
    const struct {
        const char *what;
        int pollMs;
        int firstAt;   // -1: no answer at all
        AnswerEnd end;
        qint64 endsAfter;
    } cases[] = {
        {"woken by each byte", 0, 150, AnswerEnd::Quiet, 150 + 300},
        {"looking every 100 ms", 100, 150, AnswerEnd::Quiet, 200 + 300},
        {"no first byte", 0, -1, AnswerEnd::Quiet, 250},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.what);
        pair.program.purge();
        if (t.firstAt >= 0)
            pair.instrument.send("answer", t.firstAt);
        pair.instrument.send("$GPGGA,1*00\r\n", 350);
        pair.instrument.send("$GPGGA,2*00\r\n", 420);
        pair.instrument.send("late", 2000);
        const qint64 start = clock.nowMs();
        QByteArray answer;
        const AnswerEnd end =
            c.collectAnswer(judge(answer), {.FirstMs = 250, .QuietMs = 300, .PollMs = t.pollMs});
        EXPECT_EQ(end, t.end);
        EXPECT_EQ(clock.nowMs() - start, t.endsAfter);
        EXPECT_EQ(answer, t.firstAt >= 0 ? QByteArray("answer") : QByteArray());
        clock.runFor(2000);
    }

    // Another talker's bytes waiting at every look (reading them takes
    // longer than the talker's pauses) still end the wait at its time.
    pair.program.purge();
    for (int i = 1; i <= 400; ++i)
        pair.instrument.send("$GPGSV", 5 * i);
    const qint64 start = clock.nowMs();
    const AnswerEnd end = c.collectAnswer(
        [&](const QByteArray &) {
            clock.runFor(10);
            return AnswerPart::None;
        },
        {.FirstMs = 250, .QuietMs = 300});
    EXPECT_EQ(end, AnswerEnd::Quiet);
    EXPECT_LT(clock.nowMs() - start, 300);
    clock.runFor(2500);
}

TEST_F(ConversationTest, AnAnswerEndsWholeClosedCancelledOrAtTheLimit)
{
    // Whole: at once, without waiting for the quiet time.
    QByteArray got;
    const auto untilLineEnd = [&got](const QByteArray &chunk) {
        got += chunk;
        return got.contains('\n') ? AnswerPart::Whole : AnswerPart::Bytes;
    };
    pair.instrument.send("OK", 40);
    pair.instrument.send("\r\n", 80);
    qint64 start = clock.nowMs();
    EXPECT_EQ(c.collectAnswer(untilLineEnd, {.FirstMs = 500, .QuietMs = 500}), AnswerEnd::Done);
    EXPECT_EQ(clock.nowMs() - start, 80);

    // Cancelled inside the wait, and an answer that never ends.
    got.clear();
    for (int i = 1; i <= 40; ++i)
        pair.instrument.send("x", 25 * i);
    start = clock.nowMs();
    clock.callAt(start + 130, nullptr, [&] { c.cancel(); });
    EXPECT_EQ(c.collectAnswer(untilLineEnd, {.FirstMs = 500, .QuietMs = 500}), AnswerEnd::Cancelled);
    EXPECT_EQ(clock.nowMs() - start, 130);
    c.resetCancel();
    start = clock.nowMs();
    EXPECT_EQ(c.collectAnswer(untilLineEnd, {.FirstMs = 500, .QuietMs = 500, .LimitMs = 300}), AnswerEnd::Limit);
    EXPECT_EQ(clock.nowMs() - start, 300);

    // The cable pulled right after the last bytes came: they still count.
    clock.runFor(1000);
    pair.program.purge();
    got.clear();
    pair.instrument.send("last", 100);
    clock.callAt(clock.nowMs() + 100, nullptr, [&] { pair.instrument.pullCable(); });
    start = clock.nowMs();
    EXPECT_EQ(c.collectAnswer(untilLineEnd, {.FirstMs = 500, .QuietMs = 500}), AnswerEnd::Closed);
    EXPECT_EQ(got, "last");
    EXPECT_EQ(clock.nowMs() - start, 100);
}

TEST_F(ConversationTest, WatchdogRunsOnTheDeviceClock)
{
    EXPECT_FALSE(c.watchdogExpired());
    c.startWatchdog(3000);
    EXPECT_TRUE(c.watchdogRunning());
    clock.advance(2999);
    EXPECT_FALSE(c.watchdogExpired());
    clock.advance(1);
    EXPECT_TRUE(c.watchdogExpired());
    c.startWatchdog(3000);   // an answer restarts it
    EXPECT_FALSE(c.watchdogExpired());
    c.stopWatchdog();
    clock.advance(10000);
    EXPECT_FALSE(c.watchdogExpired());
}

} // namespace
