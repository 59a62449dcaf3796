// Garmin serial frames, the USB transport against a scripted device, and
// the IEEE byte images.

#include "mainprogram/instruments/garmin/garminlink.h"
#include "mainprogram/instruments/ieee.h"

#include <QtEndian>
#include <deque>
#include <gtest/gtest.h>
#include <limits>

namespace {

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

TEST(GarminSerial, FramesAreStuffedAndTakenApartAgain)
{
    // Product request: id 254, no data.
    EXPECT_EQ(GarminFrame(254, {}), Bytes({0x10, 254, 0, 2, 0x10, 0x03}));
    // ACK of record 0x10: the data byte is doubled.
    const QByteArray ack = GarminFrame(GarminAck, Bytes({0x10, 0}));
    EXPECT_EQ(ack, Bytes({0x10, 6, 2, 0x10, 0x10, 0, 0xE8, 0x10, 0x03}));
    // A checksum of 0x10 is doubled too: id 0xEE, size 2, data 0, 0 sums to 0xF0.
    EXPECT_EQ(GarminFrame(0xEE, Bytes({0, 0})), Bytes({0x10, 0xEE, 2, 0, 0, 0x10, 0x10, 0x10, 0x03}));

    // Data holding 0x10 0x03 does not end the frame; two frames in one read
    // both come out.
    QByteArray buffer = GarminFrame(35, Bytes({1, 0x10, 0x03, 4})) + GarminFrame(12, Bytes({7, 0}));
    QByteArray record;
    ASSERT_EQ(GarminTakeRecord(buffer, record), GarminTake::Record);
    EXPECT_EQ(record, Bytes({0x10, 35, 4, 1, 0x10, 0x03, 4, quint8(-(35 + 4 + 1 + 0x10 + 3 + 4))}));
    EXPECT_TRUE(GarminRecordValid(record));
    ASSERT_EQ(GarminTakeRecord(buffer, record), GarminTake::Record);
    EXPECT_EQ(quint8(record[1]), 12);
    EXPECT_TRUE(buffer.isEmpty());
    // A frame still arriving stays in the buffer.
    buffer = GarminFrame(35, Bytes({1, 2, 3}));
    QByteArray partial = buffer.left(buffer.size() - 1);
    EXPECT_EQ(GarminTakeRecord(partial, record), GarminTake::Incomplete);
    EXPECT_EQ(partial.size(), buffer.size() - 1);
    record[4] = 9;
    EXPECT_FALSE(GarminRecordValid(record));
}

TEST(GarminSerial, MalformedStartsAreSkippedToTheNextDle)
{
    const QByteArray good = GarminFrame(34, Bytes({1, 2, 3}));
    const struct {
        const char *what;
        QByteArray bytes;
        GarminTake take;
        int left;   // bytes left in the buffer
    } cases[] = {
        {"cut short", good.left(good.size() - 2), GarminTake::Incomplete, int(good.size()) - 2},
        {"cut before the ETX", good.left(good.size() - 1), GarminTake::Incomplete, int(good.size()) - 1},
        {"no DLE ETX at its end", good.left(good.size() - 2) + Bytes({0x55, 0x10, 0x03}), GarminTake::Malformed, 2},
        {"a single DLE inside", Bytes({0x10, 34, 3, 1, 0x10, 2, 3}), GarminTake::Malformed, 3},
        {"bytes before the DLE", Bytes({0x41, 0x42}) + good, GarminTake::Malformed, int(good.size())},
        {"a frame end first", Bytes({0x10, 0x03}) + good, GarminTake::Malformed, int(good.size())},
    };
    for (const auto &c : cases) {
        QByteArray buffer = c.bytes, record;
        EXPECT_EQ(GarminTakeRecord(buffer, record), c.take) << c.what;
        EXPECT_EQ(buffer.size(), c.left) << c.what;
    }
}

TEST(GarminSerial, ReceiverTakesFramesAndGivesUpOnGarbage)
{
    GarminSerialReceiver rx;
    const QByteArray one = GarminFrame(34, Bytes({1, 0x10, 3}));
    const QByteArray two = GarminFrame(12, Bytes({6, 0}));
    GarminReceived got = rx.Feed(Bytes({0x7F}) + one + two.left(3));
    EXPECT_EQ(got.Records.size(), 1);
    EXPECT_EQ(got.Malformed, 1);
    got = rx.Feed(two.mid(3));
    ASSERT_EQ(got.Records.size(), 1);
    EXPECT_EQ(quint8(got.Records[0][1]), 12);
    EXPECT_TRUE(rx.Buffer.isEmpty());

    // 1000 bytes of noise are not yet enough; the 1001st gives up.
    got = rx.Feed(QByteArray(1000, char(0x55)));
    EXPECT_FALSE(got.GiveUp);
    got = rx.Feed(QByteArray(1, char(0x10)));
    EXPECT_TRUE(got.GiveUp);
    EXPECT_TRUE(rx.Buffer.isEmpty());
    EXPECT_EQ(rx.Feed(one).Records.size(), 1);
}

TEST(GarminSerial, RecordsAreAnsweredByTheirChecksum)
{
    QByteArray buffer = GarminFrame(34, Bytes({1, 2})), record;
    ASSERT_EQ(GarminTakeRecord(buffer, record), GarminTake::Record);
    EXPECT_EQ(GarminAnswer(record), GarminFrame(GarminAck, Bytes({34, 0})));
    record[3] = char(9);
    EXPECT_EQ(GarminAnswer(record), GarminFrame(GarminNak, Bytes({34, 0})));
    buffer = GarminFrame(GarminAck, Bytes({10, 0}));
    ASSERT_EQ(GarminTakeRecord(buffer, record), GarminTake::Record);
    EXPECT_TRUE(GarminAnswer(record).isEmpty());
    EXPECT_EQ(GarminRepeatRequest(34), GarminFrame(GarminNak, Bytes({34, 0})));
}

TEST(GarminSerial, ChecksumLeavesOutTheLeadingDle)
{
    const QByteArray record = Bytes({0x10, 10, 2, 7, 0});
    EXPECT_EQ(GarminChecksum(record, 4), quint8(-(10 + 2 + 7)));
}

// A scripted USB device: interrupt chunks and bulk reads in order.
class ScriptedGarmin : public GarminUsbDevice {
public:
    bool open() override { return opened = present; }
    bool isOpen() const override { return opened; }
    int packetSize() const override { return 64; }
    QByteArray readInterrupt(int maxBytes, int, bool &failed) override
    {
        failed = false;
        if (interrupt.empty())
            return {};
        QByteArray b = interrupt.front().left(maxBytes);
        interrupt.pop_front();
        return b;
    }
    QByteArray readBulk(int maxBytes, int, bool &failed) override
    {
        failed = false;
        if (bulk.empty())
            return {};
        QByteArray b = bulk.front().left(maxBytes);
        bulk.pop_front();
        return b;
    }
    int write(const QByteArray &bytes, int) override
    {
        writes << bytes;
        if (bytes.size() >= GarminUsbHeaderSize && quint8(bytes[0]) == 0
            && qFromLittleEndian<quint16>(bytes.constData() + 4) == GarminUsbStartSession)
            interrupt.push_back(GarminUsbPacketBytes({0, GarminUsbSessionStarted, 4, Bytes({1, 2, 3, 4})}));
        return static_cast<int>(bytes.size());
    }

    bool present = true;
    bool opened = false;
    std::deque<QByteArray> interrupt;
    std::deque<QByteArray> bulk;
    QList<QByteArray> writes;
};

class GarminUsbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto d = std::make_unique<ScriptedGarmin>();
        dev = d.get();
        garminUsb() = GarminUsbState();
        garminUsb().Device = std::move(d);
    }
    void TearDown() override { garminUsb() = GarminUsbState(); }
    ScriptedGarmin *dev = nullptr;
};

TEST_F(GarminUsbTest, SessionDataAvailableAndTheBulkQueue)
{
    ASSERT_TRUE(GarminUsbOpen());
    ASSERT_EQ(dev->writes.size(), 1);
    EXPECT_EQ(dev->writes[0], Bytes({0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0}));

    // An application packet in two interrupt chunks (64 bytes, then the rest).
    TPacket big{GarminPacketTypeApplication, 35, 100, QByteArray(100, 'x')};
    const QByteArray bytes = GarminUsbPacketBytes(big);
    dev->interrupt.push_back(bytes.left(64));
    dev->interrupt.push_back(bytes.mid(64));
    TAppPacket a = GarminUsbReadAppPacket();
    EXPECT_EQ(a.PacketId, 35);
    EXPECT_EQ(a.Data, QByteArray(100, 'x'));

    // Data available: the bulk packets come out one per read, in order.
    dev->interrupt.push_back(GarminUsbPacketBytes({0, GarminUsbDataAvailable, 0, {}}));
    for (quint16 id : {12, 34, 12})
        dev->bulk.push_back(GarminUsbPacketBytes({GarminPacketTypeApplication, id, 1, Bytes({id})}));
    QList<quint16> ids;
    for (int i = 0; i < 3; ++i)
        ids << GarminUsbReadAppPacket().PacketId;
    EXPECT_EQ(ids, (QList<quint16>{12, 34, 12}));
    // Nothing more: an empty packet, not a wait without end.
    EXPECT_EQ(GarminUsbReadAppPacket().PacketId, 0);
    // A protocol packet is no application packet.
    dev->interrupt.push_back(GarminUsbPacketBytes({0, 99, 0, {}}));
    EXPECT_EQ(GarminUsbReadAppPacket().PacketId, 0);
}

TEST_F(GarminUsbTest, ZeroLengthPacketAfterAWholeNumberOfPacketSizes)
{
    ASSERT_TRUE(GarminUsbOpen());
    dev->writes.clear();
    EXPECT_TRUE(GarminUsbWritePacket({GarminPacketTypeApplication, 35, 52, QByteArray(52, 'w')}));   // 64 bytes
    EXPECT_TRUE(GarminUsbWriteCommand({GarminPacketTypeApplication, 10, 2, Bytes({7, 0})}));       // 14 bytes
    ASSERT_EQ(dev->writes.size(), 3);
    EXPECT_EQ(dev->writes[0].size(), 64);
    EXPECT_EQ(dev->writes[1].size(), 0);
    EXPECT_EQ(dev->writes[2].size(), 14);
    // A full waypoint record fits; more than a record cannot be.
    EXPECT_TRUE(GarminUsbWritePacket({GarminPacketTypeApplication, 35, 255, QByteArray(255, 'w')}));
    ASSERT_EQ(dev->writes.size(), 4);
    EXPECT_EQ(dev->writes[3].size(), 12 + 255);
    EXPECT_FALSE(GarminUsbWritePacket({GarminPacketTypeApplication, 35, 256, QByteArray(256, 'w')}));
    EXPECT_FALSE(GarminUsbWriteCommand({GarminPacketTypeApplication, 10, 3, Bytes({7, 0, 0})}));
}

// A device that takes the start but never confirms the session.
class MuteGarmin : public ScriptedGarmin {
public:
    int write(const QByteArray &bytes, int) override
    {
        writes << bytes;
        return static_cast<int>(bytes.size());
    }
};

TEST_F(GarminUsbTest, NoDeviceOrNoSession)
{
    dev->present = false;
    EXPECT_FALSE(GarminUsbOpen());
    EXPECT_FALSE(GarminUsbWriteCommand({}));

    auto mute = std::make_unique<MuteGarmin>();
    MuteGarmin *m = mute.get();
    garminUsb().Device = std::move(mute);
    for (int i = 0; i < 40; ++i)
        m->interrupt.push_back(GarminUsbPacketBytes({0, 99, 0, {}}));
    EXPECT_FALSE(GarminUsbOpen());
    EXPECT_EQ(m->interrupt.size(), size_t(40 - GarminUsbSessionReads));

    // A header that announces more than was read is no packet.
    TPacket p;
    const QByteArray bytes = GarminUsbPacketBytes({20, 1, 8, QByteArray(8, 'a')});
    EXPECT_FALSE(GarminUsbParsePacket(bytes.left(15), p));
    EXPECT_TRUE(GarminUsbParsePacket(bytes, p));
}

TEST(Ieee, ByteImages)
{
    EXPECT_EQ(SingleToBytes(1.0f), 0x3F800000u);
    EXPECT_DOUBLE_EQ(BytesToSingle(0x3F800000u), 1.0);
    EXPECT_DOUBLE_EQ(BytesToSingle(SingleToBytes(-12.5f)), -12.5);
    auto image = [](double v) {
        QByteArray b(8, '\0');
        qToLittleEndian<double>(v, b.data());
        return b;
    };
    EXPECT_DOUBLE_EQ(BytesToDouble(image(1.5)), 1.5);
    EXPECT_EQ(BytesToDouble(image(std::numeric_limits<double>::quiet_NaN())), 0.0);
    EXPECT_EQ(BytesToDouble(image(std::numeric_limits<double>::infinity())), 0.0);
    EXPECT_EQ(BytesToDouble(image(1e19)), 0.0);
    EXPECT_EQ(BytesToDouble(QByteArray(4, '\0')), 0.0);
}

} // namespace
