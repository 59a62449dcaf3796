// The message exchange with a simulated SkyTraq chip on a memory port.

#include "mainprogram/instruments/memoryport.h"
#include "mainprogram/instruments/skytraq/skytraqlink.h"
#include "fakeclock.h"
#include "instrumentline.h"
#include "skytraqsim.h"

#include <gtest/gtest.h>

namespace {

struct SkytraqLinkTest : ::testing::Test {
    testkit::FakeDeviceClock clock;
    MemoryPortPair pair;
    testkit::MemoryInstrumentLine line{pair.instrument};
    SkytraqSim sim{line};
    SkytraqLink link{pair.program};

    void SetUp() override { ASSERT_TRUE(pair.program.open()); }

    // A query as the window runs it: acknowledgement, pause, answer.
    void query(const QByteArray &payload)
    {
        ASSERT_TRUE(link.send(payload));
        link.receive();
        link.receive();
        clock.sleep(50);
        link.receive();
    }
};

TEST_F(SkytraqLinkTest, QueriesSetWhatTheRepliesCarry)
{
    // The chip answers at once, so the third receive of a query finds nothing.
    query(SkytraqVersionQuery());
    EXPECT_TRUE(link.DeviceFound);
    EXPECT_EQ(link.FirmwareInfo, "SkyTraq Kernel Version: 1.4.20 Version: 1.8.27 Revision: 2012-3-17");
    EXPECT_EQ(link.PanelText, "");
    EXPECT_EQ(link.takeLines(), QStringList({link.FirmwareInfo, "Break1: 0 "}));
    EXPECT_EQ(pair.instrument.received(), QByteArray::fromHex("A0A10002020103 0D0A"));

    query(SkytraqLogStatusQuery());
    EXPECT_EQ(link.LogStatus.SectorsLeft, 250);
    EXPECT_EQ(SkytraqSectorCount(link.LogStatus), 6);
    EXPECT_EQ(link.takeLines().first(), "Logging: SectorsLeft: 250/255 Adr: 00006000 logging");

    query(SkytraqIdQuery());
    EXPECT_EQ(link.IdString, "NAVIN");
    EXPECT_EQ(link.takeLines().first(), "ID-String: NAVIN");
    EXPECT_EQ(link.BytesReceived, 3 * (7 + 2) + (7 + 14) + (7 + 34) + (7 + 7));
}

// A reply with a wrong checksum is shown, but nothing of it is kept: not the
// firmware text and the ID that go into the file, not the log status that
// sizes the download, and it finds no chip (noise at another rate may frame
// as one).
TEST_F(SkytraqLinkTest, AReplyWithAWrongChecksumIsShownButNotKept)
{
    sim.WrongReplyChecksum = true;
    query(SkytraqVersionQuery());
    EXPECT_FALSE(link.DeviceFound);
    EXPECT_TRUE(link.FirmwareInfo.isEmpty());
    EXPECT_EQ(link.takeLines().first(), "SkyTraq Kernel Version: 1.4.20 Version: 1.8.27 Revision: 2012-3-17");
    EXPECT_EQ(link.PanelText, SkytraqChecksumErrorText);

    link.IdString = QStringLiteral("NAVIN");
    sim.Id = "OTHER";
    query(SkytraqIdQuery());
    EXPECT_EQ(link.IdString, "NAVIN");
    EXPECT_EQ(link.takeLines().first(), "ID-String: OTHER");

    query(SkytraqLogStatusQuery());
    EXPECT_EQ(link.LogStatus.SectorsLeft, -1);   // asked again by the download
}

TEST_F(SkytraqLinkTest, NmeaSentenceIsSkippedAndSwitchedOff)
{
    sim.NmeaChatter = true;
    ASSERT_TRUE(link.send(SkytraqVersionQuery()));
    link.receive();
    EXPECT_EQ(link.BytesReceived, 2);
    EXPECT_TRUE(pair.instrument.received().endsWith(QByteArray::fromHex("A0A10003090000090D0A")));
    ASSERT_FALSE(sim.Commands.empty());
    EXPECT_EQ(sim.Commands.back(), QByteArray::fromHex("090000"));
}

TEST_F(SkytraqLinkTest, EveryReceiveIsBounded)
{
    sim.Silent = true;
    const qint64 t0 = clock.nowMs();
    ASSERT_TRUE(link.send(SkytraqVersionQuery()));
    link.receive();
    EXPECT_LE(clock.nowMs() - t0, SkytraqMessageLimitMs + 20);
    EXPECT_EQ(link.takeLines(), QStringList{"Break1: 0 "});

    // A frame that stops half-way, a line that never ends.
    pair.instrument.send(QByteArray::fromHex("A0A1000E80010002"));
    link.receive();
    pair.instrument.send("garbage without end");
    link.receive();
    EXPECT_EQ(link.takeLines(), QStringList({"Break3: 8 02", "Break Unkown: 2 64"}));

    // A length no message of the chip has: the input is dropped.
    pair.instrument.send(QByteArray::fromHex("A0A1FFFF01020304"));
    link.receive();
    EXPECT_EQ(pair.program.bytesWaiting(), 0);
    EXPECT_TRUE(link.takeLines().isEmpty());
    EXPECT_FALSE(link.DeviceFound);
}

TEST_F(SkytraqLinkTest, LogIsReadWholeAfterTheAcknowledgement)
{
    // A log whose first bytes look like nothing the chip would send as a message.
    for (int i = 0; i < 2 * 4096; ++i)
        sim.Flash.append(char(i * 7 + 0x40));
    std::vector<int> sectors;
    const SkytraqLogRead r = link.readLog(3, [&](int s) { sectors.push_back(s); });
    EXPECT_EQ(sectors, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(r.ReadError);
    EXPECT_TRUE(r.ChecksumOk);
    EXPECT_EQ(r.RawLog, sim.Flash + QByteArray(4096, char(0xFF)));
    EXPECT_EQ(sim.Commands.back(), QByteArray::fromHex("1D00000003"));
}

TEST_F(SkytraqLinkTest, LogFaultsAreReported)
{
    sim.ShortSector = 2;
    const SkytraqLogRead shortRead = link.readLog(3);
    EXPECT_TRUE(shortRead.ReadError);
    EXPECT_EQ(shortRead.RawLog.size(), 3 * 4096);

    sim.ShortSector = 0;
    sim.WrongLogChecksum = true;
    const SkytraqLogRead bad = link.readLog(2);
    EXPECT_FALSE(bad.ReadError);
    EXPECT_FALSE(bad.ChecksumOk);
    EXPECT_EQ(bad.Computed, 0);   // FF XOR FF over the erased sectors
}

TEST_F(SkytraqLinkTest, PulledCableEndsTheWait)
{
    pair.instrument.pullCable();
    link.receive();
    EXPECT_EQ(link.takeLines(), QStringList{"Break1: 0 "});
    EXPECT_FALSE(link.readLog(2).ChecksumOk);
}

TEST_F(SkytraqLinkTest, CablePulledDuringTheLog)
{
    const qint64 t0 = clock.nowMs();
    const SkytraqLogRead r = link.readLog(3, [&](int s) {
        if (s == 2)
            pair.instrument.pullCable();
    });
    EXPECT_TRUE(r.ReadError);
    EXPECT_FALSE(r.ChecksumOk);
    EXPECT_EQ(r.RawLog.left(4096), QByteArray(4096, char(0xFF)));   // the first sector had come
    EXPECT_LT(clock.nowMs() - t0, 1000);
}

} // namespace
