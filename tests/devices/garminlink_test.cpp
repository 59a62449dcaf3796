// Garmin serial frames, the driver's USB transport against a scripted
// device, and the IEEE byte images.

#include "fakeclock.h"
#include "mainprogram/instruments/garmin/garmindriver.h"
#include "mainprogram/instruments/garmin/garminlink.h"
#include "mainprogram/instruments/garmin/garminusbport.h"
#include "mainprogram/instruments/ieee.h"
#include "mainprogram/instruments/memoryport.h"

#include <QtEndian>
#include <deque>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Packs each int into one char, keeping its low byte, so tests can write byte values such as 254
// or 0xE8 as plain numbers.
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
    // Id, size and data sum to 6 + 2 + 0x10 + 0 = 0x18, and its negation modulo 256 is 0xE8; the
    // sum is taken over the unstuffed bytes, and only the data byte 0x10 needs doubling.
    EXPECT_EQ(ack, Bytes({0x10, 6, 2, 0x10, 0x10, 0, 0xE8, 0x10, 0x03}));
    // A checksum of 0x10 is doubled too: id 0xEE, size 2, data 0, 0 sums to 0xF0.
    EXPECT_EQ(GarminFrame(0xEE, Bytes({0, 0})), Bytes({0x10, 0xEE, 2, 0, 0, 0x10, 0x10, 0x10, 0x03}));

    // Data holding 0x10 0x03 does not end the frame; two frames in one read
    // both come out.
    QByteArray buffer = GarminFrame(35, Bytes({1, 0x10, 0x03, 4})) + GarminFrame(12, Bytes({7, 0}));
    // A taken record keeps the leading DLE and the unstuffed id, size, data and checksum, but not
    // the closing DLE ETX.
    QByteArray record;
    // Each take cuts exactly one frame off the front of the buffer, which is why the second frame
    // and then an empty buffer follow.
    ASSERT_EQ(GarminTakeRecord(buffer, record), GarminTake::Record);
    EXPECT_EQ(record, Bytes({0x10, 35, 4, 1, 0x10, 0x03, 4, quint8(-(35 + 4 + 1 + 0x10 + 3 + 4))}));
    EXPECT_TRUE(GarminRecordValid(record));
    ASSERT_EQ(GarminTakeRecord(buffer, record), GarminTake::Record);
    EXPECT_EQ(quint8(record[1]), 12);
    EXPECT_TRUE(buffer.isEmpty());
    // A frame still arriving stays in the buffer.
    buffer = GarminFrame(35, Bytes({1, 2, 3}));
    // Dropping the final ETX leaves a frame that cannot yet be told complete.
    QByteArray partial = buffer.left(buffer.size() - 1);
    EXPECT_EQ(GarminTakeRecord(partial, record), GarminTake::Incomplete);
    // An incomplete frame is left in place, byte for byte, for the next read to finish.
    EXPECT_EQ(partial.size(), buffer.size() - 1);
    // Overwriting one byte of the record breaks its sum, so the record no longer validates.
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
    // Malformed starts drop bytes up to the next DLE that may begin a frame: the seven bytes of "a
    // single DLE inside" keep only 0x10 2 3, and leading junk or a stray DLE ETX leaves just the
    // good frame.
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
    // The single 0x7F before the first frame counts as one malformed start; the first three bytes
    // of the second frame wait in the buffer.
    GarminReceived got = rx.Feed(Bytes({0x7F}) + one + two.left(3));
    EXPECT_EQ(got.Records.size(), 1);
    EXPECT_EQ(got.Malformed, 1);
    // The rest of the second frame completes it, and nothing remains buffered.
    got = rx.Feed(two.mid(3));
    ASSERT_EQ(got.Records.size(), 1);
    EXPECT_EQ(quint8(got.Records[0][1]), 12);
    EXPECT_TRUE(rx.Buffer.isEmpty());

    // 1000 bytes of noise are not yet enough; the 1001st gives up.
    got = rx.Feed(QByteArray(1000, char(0x55)));
    EXPECT_FALSE(got.GiveUp);
    // Even a DLE, which could start a frame, does not save the buffer once the limit is passed:
    // giving up empties it.
    got = rx.Feed(QByteArray(1, char(0x10)));
    EXPECT_TRUE(got.GiveUp);
    EXPECT_TRUE(rx.Buffer.isEmpty());
    // After giving up, the receiver takes a fresh frame as usual.
    EXPECT_EQ(rx.Feed(one).Records.size(), 1);
}

TEST(GarminSerial, RecordsAreAnsweredByTheirChecksum)
{
    QByteArray buffer = GarminFrame(34, Bytes({1, 2})), record;
    ASSERT_EQ(GarminTakeRecord(buffer, record), GarminTake::Record);
    // A valid record is acknowledged with an ACK frame holding its id and a zero byte.
    EXPECT_EQ(GarminAnswer(record), GarminFrame(GarminAck, Bytes({34, 0})));
    // Byte 3 is the first data byte after DLE, id and size; changing it spoils the checksum, which
    // turns the answer into a NAK for the same id.
    record[3] = char(9);
    EXPECT_EQ(GarminAnswer(record), GarminFrame(GarminNak, Bytes({34, 0})));
    buffer = GarminFrame(GarminAck, Bytes({10, 0}));
    ASSERT_EQ(GarminTakeRecord(buffer, record), GarminTake::Record);
    // An ACK from the device is itself never answered, so no frame goes back.
    EXPECT_TRUE(GarminAnswer(record).isEmpty());
    // A repeat request for an id is the same NAK frame that a bad record of that id gets.
    EXPECT_EQ(GarminRepeatRequest(34), GarminFrame(GarminNak, Bytes({34, 0})));
}

TEST(GarminSerial, ChecksumLeavesOutTheLeadingDle)
{
    const QByteArray record = Bytes({0x10, 10, 2, 7, 0});
    // The length 4 counts the leading DLE, which the sum skips: only 10 + 2 + 7 = 19 add up, and
    // the checksum is its negation modulo 256, 237.
    EXPECT_EQ(GarminChecksum(record, 4), quint8(-(10 + 2 + 7)));
}

// A scripted USB device: interrupt chunks and bulk reads in order; it
// starts sessions and answers the host's packets with what `answer` gives.
class ScriptedGarmin : public GarminUsbDevice {
public:
    // Opening succeeds only while the device is present, and the result also becomes the open
    // state.
    bool open() override { return opened = present; }
    bool isOpen() const override { return opened; }
    // With 64-byte packets a write of exactly 64 bytes ends on a packet boundary, which the
    // zero-length-packet test relies on.
    int packetSize() const override { return 64; }
    // Each read hands out one queued chunk, cut to maxBytes with any rest dropped; with nothing
    // queued it returns empty without reporting failure, so the driver sees silence rather than an
    // error.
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
    // Every write is logged first; a session start of packet type 0 then queues the
    // session-started reply on the interrupt pipe if sessions are confirmed, and application
    // packets go to answer when one is set.
    int write(const QByteArray &bytes, int) override
    {
        writes << bytes;
        TPacket p;
        if (GarminUsbParsePacket(bytes, p)) {
            if (p.PacketType == 0 && p.PacketId == GarminUsbStartSession && confirmsSessions)
                interrupt.push_back(GarminUsbPacketBytes({0, GarminUsbSessionStarted, 4, Bytes({1, 2, 3, 4})}));
            else if (p.PacketType == GarminPacketTypeApplication && answer)
                answer(p);
        }
        // The whole buffer counts as written, so the driver never sees a short write.
        return static_cast<int>(bytes.size());
    }
    // Packets on the bulk pipe, announced on the interrupt pipe.
    void queueBulk(const QList<TPacket> &packets)
    {
        // The data-available notice goes on the interrupt pipe before the packets it announces
        // reach the bulk queue.
        interrupt.push_back(GarminUsbPacketBytes({0, GarminUsbDataAvailable, 0, {}}));
        for (const TPacket &p : packets)
            bulk.push_back(GarminUsbPacketBytes(p));
    }

    // Set false to make open fail, as for an unplugged device.
    bool present = true;
    bool opened = false;
    // When false, the start of a session goes unanswered.
    bool confirmsSessions = true;
    // May be empty; then application packets are logged but get no reply.
    std::function<void(const TPacket &)> answer;
    std::deque<QByteArray> interrupt;
    std::deque<QByteArray> bulk;
    // Every byte array written, in order, including the session start and zero-length writes.
    QList<QByteArray> writes;
};

// The size field is taken from the data, so the header always matches what follows it.
TPacket App(quint16 id, const QByteArray &data = {})
{
    return {GarminPacketTypeApplication, id, quint32(data.size()), data};
}

// The driver on USB with the scripted device (its serial port unused).
class GarminUsbTest : public ::testing::Test {
protected:
    GarminUsbTest()
        : driver(pair.program, GarminLineUse::ReadOut, [this] {
            // The factory keeps a plain pointer to the device it creates before handing ownership
            // to the driver, letting tests script the very device the driver uses.
            auto d = std::make_unique<ScriptedGarmin>();
            dev = d.get();
            return d;
        })
    {
        driver.setUsb(true);
        // By the end of construction dev points at the scripted device; the tests use it straight
        // away without checking for null.
        driver.usbPort();
    }

    testkit::FakeDeviceClock clock;
    MemoryPortPair pair;
    ScriptedGarmin *dev = nullptr;
    GarminDriver driver;
    OperationContext ctx;
};

TEST_F(GarminUsbTest, SessionProductAndATransferThroughTheBulkQueue)
{
    // The scripted replies key on the packet id the host sends: a product request and a command
    // each get their own set of queued packets.
    dev->answer = [this](const TPacket &p) {
        if (p.PacketId == GarminIdProductRequest) {
            // The product data comes in two interrupt chunks (64 bytes, then the rest).
            const QByteArray product = GarminUsbPacketBytes(App(GarminIdProductData, Bytes({0x9a, 1, 0x36, 1}) + "eTrex Legend" + QByteArray(60, '\0')));
            // Header, four id bytes, the name and 60 NULs exceed 64 bytes, so the product packet
            // arrives as two interrupt reads the driver must join.
            dev->interrupt.push_back(product.left(64));
            dev->interrupt.push_back(product.mid(64));
            dev->queueBulk({App(GarminIdExtProductData, "X"), App(GarminIdProtocolArray, Bytes({'A', 100, 0, 'D', 108, 0}))});
        } else if (p.PacketId == GarminIdCommand) {
            // A packet of the protocol layer among the application's ones.
            dev->queueBulk({App(GarminIdRecords, Bytes({2, 0})), App(GarminIdWaypoint, "one"),
                            {GarminPacketTypeProtocol, 99, 0, {}}, App(GarminIdWaypoint, "two"),
                            App(GarminIdTransferComplete, Bytes({7, 0}))});
        }
    };
    const DeviceResult<GarminIdentity> id = driver.identify(ctx);
    ASSERT_TRUE(id) << id.error().Text.toStdString();
    // USB packets start with a 12-byte header, low bytes first: packet type in byte 0, id from
    // byte 4, data size from byte 8; the session start is type 0, id 5, no data, and the product
    // request follows as type 20, id 254.
    EXPECT_EQ(dev->writes[0], Bytes({0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(dev->writes[1], Bytes({20, 0, 0, 0, 254, 0, 0, 0, 0, 0, 0, 0}));
    // Product id and software version are the first two 16-bit values, low byte first: 0x9A 0x01
    // is 410 and 0x36 0x01 is 310; the description stops at the first NUL.
    EXPECT_EQ(id->ProductId, 410);
    EXPECT_EQ(id->SoftwareVersion, 310);
    EXPECT_EQ(id->Description, QStringLiteral("eTrex Legend"));
    ASSERT_TRUE(id->ProtocolsSeen);
    EXPECT_EQ(id->ProtocolArray, Bytes({'A', 100, 0, 'D', 108, 0}));

    QList<quint16> ids;
    const DeviceResult<GarminRecord> end =
        driver.transfer(ctx, GarminCommandTransferWaypoints, [&](const GarminRecord &r) { ids << r.Id; });
    ASSERT_TRUE(end) << end.error().Text.toStdString();
    // The transfer command goes out as application packet id 10 with the two data bytes 7, 0 after
    // the header.
    EXPECT_EQ(dev->writes.last(), Bytes({20, 0, 0, 0, 10, 0, 0, 0, 2, 0, 0, 0, 7, 0}));
    // The protocol-layer packet between the waypoints still reaches the callback, with id 0, and
    // the closing transfer-complete record (12) is both passed to it and returned.
    EXPECT_EQ(ids, (QList<quint16>{27, 35, 0, 35, 12}));
    EXPECT_EQ(end->Data, Bytes({7, 0}));

    // Nothing more: the next transfer ends with a time-out, not an endless wait.
    dev->answer = nullptr;
    // The fake clock measures how long the driver waits; the time-out may overrun by at most one
    // wait slice.
    const qint64 start = clock.nowMs();
    const DeviceResult<GarminRecord> none = driver.transfer(ctx, GarminCommandTransferWaypoints, {});
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().Kind, DeviceErrorKind::NoAnswer);
    EXPECT_EQ(none.error().Text, QString::fromUtf8(GarminTimeoutText));
    EXPECT_LE(clock.nowMs() - start, GarminUsbTimeoutMs + DeviceWaitSliceMs);
}

TEST_F(GarminUsbTest, ZeroLengthPacketAfterAWholeNumberOfPacketSizes)
{
    GarminSendReport report;
    GarminSend send;
    send.Packets = {{GarminIdWaypoint, QByteArray(52, 'w')}, {GarminIdCommand, Bytes({7, 0})},
                    {GarminIdWaypoint, QByteArray(255, 'w')}};
    ASSERT_TRUE(driver.send(ctx, send, report));
    // The first packet is 12 header bytes plus 52 data, exactly one 64-byte packet, so a
    // zero-length write marks its end; 14 and 267 bytes are no multiples of 64 and get none.
    ASSERT_EQ(dev->writes.size(), 1 + 4);   // the session's start first
    EXPECT_EQ(dev->writes[1].size(), 64);
    EXPECT_EQ(dev->writes[2].size(), 0);
    EXPECT_EQ(dev->writes[3].size(), 14);
    EXPECT_EQ(dev->writes[4].size(), 12 + 255);
    // Sent counts packets, not writes, so the zero-length write is not counted.
    EXPECT_EQ(report.Sent, 3);
    // More than a record cannot be.
    send.Packets = {{GarminIdWaypoint, QByteArray(256, 'w')}};
    EXPECT_FALSE(driver.send(ctx, send, report));
}

TEST_F(GarminUsbTest, NoDeviceOrNoSession)
{
    dev->present = false;
    // Without a device the driver fails with the no-USB text before writing anything.
    const DeviceResult<GarminIdentity> none = driver.identify(ctx);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().Text, QString::fromUtf8(GarminNoUsbText));
    EXPECT_TRUE(dev->writes.isEmpty());

    // A device that takes the start but never confirms the session.
    dev->present = true;
    dev->confirmsSessions = false;
    // Forty packets of an unknown id fill the interrupt queue, so the driver has something to read
    // while it waits for a confirmation that never comes.
    for (int i = 0; i < 40; ++i)
        dev->interrupt.push_back(GarminUsbPacketBytes({0, 99, 0, {}}));
    const DeviceResult<GarminIdentity> mute = driver.identify(ctx);
    ASSERT_FALSE(mute);
    EXPECT_EQ(mute.error().Text, QString::fromUtf8(GarminNoUsbText));
    // Each session read takes one queued packet, so exactly GarminUsbSessionReads are used before
    // the driver gives up.
    EXPECT_EQ(dev->interrupt.size(), size_t(40 - GarminUsbSessionReads));

    // A header that announces more than was read is no packet.
    TPacket p;
    const QByteArray bytes = GarminUsbPacketBytes({20, 1, 8, QByteArray(8, 'a')});
    // The header announces 8 data bytes; 15 bytes give the 12 header bytes and only 3 of them, so
    // parsing fails, while the full 20 bytes parse.
    EXPECT_FALSE(GarminUsbParsePacket(bytes.left(15), p));
    EXPECT_TRUE(GarminUsbParsePacket(bytes, p));
}

TEST(Ieee, ByteImages)
{
    // SingleToBytes yields the IEEE single bit pattern as an integer; 0x3F800000 is 1.0, and the
    // round trip keeps -12.5 exactly.
    EXPECT_EQ(SingleToBytes(1.0f), 0x3F800000u);
    EXPECT_DOUBLE_EQ(BytesToSingle(0x3F800000u), 1.0);
    EXPECT_DOUBLE_EQ(BytesToSingle(SingleToBytes(-12.5f)), -12.5);
    // Builds the 8-byte little-endian image of a double, the form BytesToDouble reads.
    auto image = [](double v) {
        QByteArray b(8, '\0');
        qToLittleEndian<double>(v, b.data());
        return b;
    };
    EXPECT_DOUBLE_EQ(BytesToDouble(image(1.5)), 1.5);
    // NaN, infinity and a magnitude as large as 1e19 all read back as 0.0, as does an image of
    // only 4 bytes.
    EXPECT_EQ(BytesToDouble(image(std::numeric_limits<double>::quiet_NaN())), 0.0);
    EXPECT_EQ(BytesToDouble(image(std::numeric_limits<double>::infinity())), 0.0);
    EXPECT_EQ(BytesToDouble(image(1e19)), 0.0);
    EXPECT_EQ(BytesToDouble(QByteArray(4, '\0')), 0.0);
}

} // namespace
