// The Flymaster conversation against the simulated instrument on the
// in-memory port pair: the reads of the B1 Nav window, the packet handling
// the SD window shares, wake-up, faults and cancel. No thread, no real time.

#include "fakeclock.h"
#include "flymastersim.h"
#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/flymaster/flymasterconversation.h"
#include "mainprogram/instruments/memoryport.h"
#include "mainprogram/flight/geodesy.h"

#include <gtest/gtest.h>

namespace {

// This is the wait for each download packet. The tests below also use it as a limit on how long a
// whole download may take on the fake clock.
constexpr int PacketTimeoutMs = 200;
// The flight list has no end mark and ends only after this long a silence, so listing always takes
// this much fake time.
constexpr int ListTimeoutMs = 3000;
constexpr int ReplyChunk = 100;
// readReply stops collecting after 1 << 20 = 1048576 bytes.
constexpr int ReplyLimit = 1 << 20;
const QDateTime FirstStart(QDate(2011, 7, 26), QTime(9, 15, 0), Qt::UTC);
const QDateTime SecondStart(QDate(2011, 7, 28), QTime(12, 34, 56), Qt::UTC);

// The fixture stacks the in-memory port pair, the generic conversation and the Flymaster layer.
// The session and conversation are reused across loop cases, so each case must reset what it
// depends on.
class FlymasterConversationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pair.program.open()); }

    // The flight list as the instrument sends it; the command of entry `row`.
    QString ListAndCommand(int row)
    {
        // The flight list is split into lines, one per simulated flight, and the download command
        // is built from line `row`.
        EXPECT_TRUE(fm.sendSentence(QString::fromLatin1(FlymasterListSentence)));
        const QStringList lines = FlymasterReplyLines(fm.readReply(ReplyChunk, ListTimeoutMs, ReplyLimit));
        EXPECT_EQ(lines.size(), int(flights.size()));
        return FlymasterDownloadCommand(lines.value(row));
    }

    // Fixes are counted from 1. Lat in radians divided by DegToRad and times 60000 gives
    // thousandths of a minute, so 0.5° becomes 30000. Lon is negated because the simulation holds
    // west longitude.
    void ExpectFixesOf(const flymastersim::Flight &flight)
    {
        ASSERT_EQ(session.FixCount, int(flight.Fixes.size()));
        for (int i = 1; i <= session.FixCount; ++i) {
            const flymastersim::Fix &r = flight.Fixes[size_t(i - 1)];
            ASSERT_NEAR(session.Fixes[size_t(i)].Lat / DegToRad * 60000, r.Lat, 1e-6) << i;
            ASSERT_NEAR(-session.Fixes[size_t(i)].Lon / DegToRad * 60000, r.LonWest, 1e-6) << i;
            ASSERT_NEAR(session.Fixes[size_t(i)].Time, FlymasterTime(r.Seconds), 1e-9) << i;
        }
    }

    testkit::FakeDeviceClock clock;
    MemoryPortPair pair;
    DeviceConversation c{pair.program};
    FlymasterConversation fm{c};
    FlymasterSession session;
    // Row 1 of the list is the second flight, so the tests expect its fixes.
    std::vector<flymastersim::Flight> flights{flymastersim::MakeFlight(1, FirstStart, 40),
                                              flymastersim::MakeFlight(2, SecondStart, 700, 13)};
};

TEST_F(FlymasterConversationTest, IdentifiesListsAndDownloadsAFlight)
{
    const struct {
        const char *name;
        int deltasPerPacket;
        bool deltaFirst;
    } cases[] = {{"small packets", 20, false}, {"full-size packets, deltas first", 42, true}};
    for (const auto &t : cases) {
        SCOPED_TRACE(t.name);
        flymastersim::Options options;
        options.DeltasPerPacket = t.deltasPerPacket;
        options.DeltaBeforeFirstKey = t.deltaFirst;
        flymastersim::Instrument sim(pair.instrument, options, flights);

        ASSERT_TRUE(fm.sendSentence(QString::fromLatin1(FlymasterIdentifySentence)));
        // The sentence goes out framed with its * checksum and CR LF.
        EXPECT_TRUE(pair.instrument.received().endsWith("$PFMSNP,*3A\r\n"));
        const QString reply = QString::fromLatin1(fm.readReply(ReplyChunk, PacketTimeoutMs, ReplyLimit));
        EXPECT_EQ(FlymasterB1Identification(reply), QStringLiteral("B1NAV,1.0,31337"));

        // The session is reset before each download, since it is shared across the loop cases.
        session.StartDownload();
        ASSERT_TRUE(fm.sendSentence(ListAndCommand(1)));
        int packets = 0;
        FlymasterDownloadSteps steps;
        steps.onPacket = [&](int) { ++packets; };
        const qint64 start = clock.nowMs();
        EXPECT_EQ(fm.download(session, PacketTimeoutMs, steps), FlymasterDownloadEnd::Finished);
        // Every packet answered at once: no time-out was waited out.
        EXPECT_LT(clock.nowMs() - start, PacketTimeoutMs);
        // The end packet does not reach onPacket, which is why the count is one less than the
        // packets sent.
        EXPECT_EQ(packets, sim.packetsSent() - 1);
        EXPECT_EQ(sim.accepts(), packets);
        EXPECT_EQ(sim.downloadsFinished(), 1);
        EXPECT_EQ(session.Device.SerialNumber, 31337u);
        ExpectFixesOf(flights[1]);
        // The handler is cleared so that the instrument built in the next case is the only one
        // listening on the port.
        pair.instrument.onReceived = nullptr;
    }
}

// The SD window's way: packets taken out of what came, a faulty one asked
// for again and the download carried on.
TEST_F(FlymasterConversationTest, ResendsFaultyPacketsTakenOutOfTheStream)
{
    flymastersim::Options options;
    // One bad checksum and one packet with differing ids give exactly two rejects. The packets are
    // asked for again, so the fixes still come out complete.
    options.BadChecksumOnce = 5;
    options.DifferingIdsOnce = 2;
    flymastersim::Instrument sim(pair.instrument, options, flights);
    session.StartDownload();
    ASSERT_TRUE(fm.sendSentence(ListAndCommand(1)));
    QByteArray buffer;
    bool ended = false;
    int rejected = 0;
    c.collectUntilQuiet([&](const QByteArray &chunk) {
        buffer += chunk;
        // TakeFrame cuts whole fixed-length packets from the front of the buffer and leaves any
        // partial tail for the next chunk. Once the end of the flight has come, no further packets
        // are handled.
        for (QByteArray packet; !ended && TakeFrame(buffer, FlymasterPacketLength, packet);) {
            FlymasterDecodeResult decoded;
            const FlymasterPacketVerdict v = fm.handlePacket(session, packet, decoded);
            ended = v == FlymasterPacketVerdict::EndOfFlight;
            rejected += v == FlymasterPacketVerdict::Rejected ? 1 : 0;
        }
    }, 520);
    EXPECT_TRUE(ended);
    EXPECT_EQ(rejected, 2);
    EXPECT_EQ(sim.rejects(), 2);
    ExpectFixesOf(flights[1]);
}

TEST_F(FlymasterConversationTest, EndsADownloadThatGoesWrong)
{
    const struct {
        const char *name;
        int badChecksum, stopAfter, cancelAtPacket;
        FlymasterDownloadEnd end;
        int rejects;
    } cases[] = {
        {"faulty packet", 4, -1, -1, FlymasterDownloadEnd::Rejected, 1},
        {"instrument stops inside a packet", -1, 6, -1, FlymasterDownloadEnd::Interrupted, 0},
        {"cancelled", -1, -1, 3, FlymasterDownloadEnd::Cancelled, 0},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.name);
        flymastersim::Options options;
        options.BadChecksumOnce = t.badChecksum;
        options.StopAfterPackets = t.stopAfter;
        options.HalfPacketAtStop = true;
        flymastersim::Instrument sim(pair.instrument, options, flights);
        // A cancel or leftover bytes from the previous case would otherwise end or corrupt this
        // download.
        c.resetCancel();
        pair.program.purge();
        session.StartDownload();
        ASSERT_TRUE(fm.sendSentence(ListAndCommand(1)));
        int packets = 0;
        QByteArray last;
        FlymasterDownloadSteps steps;
        steps.packetBuffer = &last;
        steps.onPacket = [&](int) {
            // In the cancel case the cancel is raised inside the third packet's callback, and
            // download then returns Cancelled.
            if (++packets == t.cancelAtPacket)
                c.cancel();
        };
        const qint64 start = clock.nowMs();
        EXPECT_EQ(fm.download(session, PacketTimeoutMs, steps), t.end);
        EXPECT_EQ(sim.rejects(), t.rejects);
        EXPECT_EQ(sim.downloadsFinished(), 0);
        // Silence costs one time-out, no more.
        EXPECT_LE(clock.nowMs() - start, PacketTimeoutMs + 20);
        if (t.stopAfter >= 0) {
            EXPECT_EQ(packets, t.stopAfter);
            // The partial packet received before the stop stays in packetBuffer.
            EXPECT_GT(last.size(), 0);   // the half packet, kept for the dump
        }
        // In every case, fixes from the packets accepted before the fault stay in the session.
        EXPECT_GT(session.FixCount, 0);
        pair.instrument.onReceived = nullptr;
    }
}

TEST_F(FlymasterConversationTest, WakesASleepingInstrumentAtItsBaudRate)
{
    flymastersim::Options options;
    options.NeedsWakeUp = true;
    flymastersim::Instrument sim(pair.instrument, options, flights);
    fm.sendSentence(QString::fromLatin1(FlymasterIdentifySentence));
    // A sleeping instrument leaves the first sentence unanswered, so the read runs out its
    // time-out and returns nothing.
    EXPECT_TRUE(fm.readReply(ReplyChunk, PacketTimeoutMs, ReplyLimit).isEmpty());

    const qint64 start = clock.nowMs();
    // wakeUp sets the baud rate, sends two wake-ups and waits exactly FlymasterWakeUpPauseMs on
    // the fake clock, after which identification works.
    fm.wakeUp();
    EXPECT_EQ(clock.nowMs() - start, FlymasterWakeUpPauseMs);
    EXPECT_EQ(pair.instrument.baudRate(), FlymasterBaudRate);
    EXPECT_EQ(sim.wakeUps(), 2);
    fm.sendSentence(QString::fromLatin1(FlymasterIdentifySentence));
    EXPECT_TRUE(fm.readReply(ReplyChunk, PacketTimeoutMs, ReplyLimit).startsWith("$PFMSNP,B1NAV,"));
}

} // namespace
