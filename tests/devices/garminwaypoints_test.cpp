// Garmin waypoint records, record type choice and the upload packets.

#include "mainprogram/instruments/garmin/garminlink.h"
#include "mainprogram/instruments/garmin/garminrecords.h"
#include "mainprogram/instruments/garmin/garminwaypoints.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <numbers>

namespace {

// Radians per degree; every position in these tests is given to the code in radians.
constexpr double Deg = std::numbers::pi / 180;

// One waypoint with a six-letter name, a description, latitude 45°, longitude 11.25° and altitude
// 2100; the semicircle and text checks below are worked from these values.
GarminUploadWaypoint Gipfel()
{
    return {QStringLiteral("Gipfel"), QStringLiteral("Hoher Kamm"), 45 * Deg, 11.25 * Deg, 2100};
}

// Reads the four bytes at offset at as a little-endian signed integer, the byte order the records
// are written in.
qint32 Int32At(const QByteArray &b, int at)
{
    return qFromLittleEndian<qint32>(b.constData() + at);
}

TEST(GarminWaypoints, D103RecordAndFrame)
{
    // The 5 passed here ends up in neither of the two bytes checked at offset 58.
    const QByteArray r = GarminWaypointRecord(103, Gipfel(), 5);
    ASSERT_EQ(r.size(), 60);
    // Name and description are upper-cased; the description is padded with spaces to its 40-byte
    // field.
    EXPECT_EQ(r.left(6), QByteArray("GIPFEL"));
    EXPECT_EQ(r.mid(18, 40), QByteArray("HOHER KAMM") + QByteArray(30, ' '));
    // 45° is a quarter of 180°, so in semicircles it is 2^31 / 4 = 536870912.
    EXPECT_EQ(Int32At(r, 6), 536870912);
    // 11.25° is 180° / 16, giving 2^31 / 16 = 134217728.
    EXPECT_EQ(Int32At(r, 10), 134217728);
    EXPECT_EQ(r.mid(58), QByteArray(2, '\0'));   // symbol and display stay 0
    const QByteArray frame = GarminFrame(GarminIdWaypoint, r);
    // The frame adds six bytes around the 60 record bytes.
    EXPECT_EQ(frame.size(), 66);
    EXPECT_EQ(frame.right(3), QByteArray("\x46\x10\x03", 3));
}

TEST(GarminWaypoints, RecordSizesAndFixedBytes)
{
    // Expected byte length of each record type for the same waypoint.
    const struct {
        int type, size;
    } sizes[] = {{100, 58}, {101, 63}, {102, 64}, {103, 60}, {104, 64}, {107, 65},
                 {108, 60}, {109, 64}, {154, 126}, {155, 127}};
    for (const auto &s : sizes)
        EXPECT_EQ(GarminWaypointRecord(s.type, Gipfel(), 8193).size(), s.size) << s.type;
    // Type 105 is not in the table above, and the record builder returns an empty array for it.
    EXPECT_TRUE(GarminWaypointRecord(105, Gipfel(), 0).isEmpty());

    const QByteArray d108 = GarminWaypointRecord(108, Gipfel(), 8193);
    // The symbol 8193 is 0x2001 and shows up little-endian as the bytes 01 20 at offsets 4 and 5.
    EXPECT_EQ(d108.left(6), QByteArray("\x00\x09\x00\x60\x01\x20", 6));
    EXPECT_EQ(d108.mid(12, 12), QByteArray(12, char(0xFF)));
    // D108 stores the altitude as a little-endian float at offset 32.
    EXPECT_EQ(qFromLittleEndian<float>(d108.constData() + 32), 2100.0f);
    // The ident is upper-cased and followed by zero bytes rather than spaces.
    EXPECT_EQ(d108.mid(48), QByteArray("GIPFEL") + QByteArray(6, '\0'));
    const QByteArray d109 = GarminWaypointRecord(109, Gipfel(), 0);
    // D109 differs from D108 here: four 0xFF bytes come before the ident.
    EXPECT_EQ(d109.mid(48, 10), QByteArray("\xFF\xFF\xFF\xFFGIPFEL", 10));
    EXPECT_EQ(GarminWaypointRecord(104, Gipfel(), 0).right(2), QByteArray("\x00\x03", 2));
    EXPECT_EQ(GarminWaypointRecord(102, Gipfel(), 0).right(2), QByteArray(2, '\0'));
    const QByteArray d155 = GarminWaypointRecord(155, Gipfel(), 16384);
    // D155 keeps the altitude as a 16-bit integer at offset 118, not as a float.
    EXPECT_EQ(qFromLittleEndian<quint16>(d155.constData() + 118), 2100);
    // The symbol 16384 is 0x4000, the bytes 00 40 at offsets 124 and 125 inside this fixed tail.
    EXPECT_EQ(d155.mid(122, 5), QByteArray("\x00\x04\x00\x40\x03", 5));
    // With no second description line the 30 bytes from offset 62 stay blank.
    EXPECT_EQ(d155.mid(62, 30), QByteArray(30, ' '));

    // What the device sends back decodes to the same ident.
    EXPECT_EQ(GarminReceivedWaypointName(108, d108), QStringLiteral("GIPFEL"));
    // The type passed to GarminReceivedWaypointName picks where the ident is read from.
    EXPECT_EQ(GarminReceivedWaypointName(103, GarminWaypointRecord(103, Gipfel(), 0)), QStringLiteral("GIPFEL"));
}

TEST(GarminWaypoints, D110KeepsTheNameAndStaysWithin255Bytes)
{
    // Empty description and zero position and altitude, so only the name drives the record length.
    GarminUploadWaypoint start{QStringLiteral("Start"), QString(), 0, 0, 0};
    QByteArray r = GarminWaypointRecord(110, start, 0);
    EXPECT_EQ(r.size(), 73);
    // D110 keeps the name's case and ends it with a zero byte instead of padding it.
    EXPECT_EQ(r.mid(62, 6), QByteArray("Start\0", 6));
    EXPECT_EQ(GarminReceivedWaypointName(110, r), QStringLiteral("Start"));

    start.Name = QString(300, u'x');
    start.Description = QStringLiteral("  ") + QString(50, u'd');
    r = GarminWaypointRecord(110, start, 0);
    // A 300-character name would overflow one packet; the record is held to 255 bytes.
    EXPECT_EQ(r.size(), 255);
    // Even with the overlong name the description survives, ended by its zero byte.
    EXPECT_TRUE(r.contains(QByteArray(32, 'd') + '\0'));
}

TEST(GarminWaypoints, SemicirclesAndUploadText)
{
    // +180° is 2^31 semicircles, one past the int32 range, and comes out as INT32_MIN, the same
    // value as -180°.
    EXPECT_EQ(GarminSemicircles(180 * Deg), -2147483647 - 1);
    EXPECT_EQ(GarminSemicircles(-180 * Deg), -2147483647 - 1);
    EXPECT_EQ(GarminSemicircles(-45 * Deg), -536870912);
    EXPECT_EQ(GarminSemicircles(0), 0);
    // Upper-cased; ö and the underscore are dropped, and the rest is padded with spaces to six
    // characters.
    EXPECT_EQ(GarminUploadText(QStringLiteral("Höhe_1"), 6), QByteArray("HHE1  "));
    // Minus sign, digits and space are kept, and the text is cut to the four characters asked for.
    EXPECT_EQ(GarminUploadText(QStringLiteral("-12 ab"), 4), QByteArray("-12 "));
}

TEST(GarminWaypoints, TypesFromTheProtocolArray)
{
    // Builds a protocol array: each entry is a tag character and a 16-bit little-endian number,
    // here P0, L1, A10, A100 and then one D entry per data type.
    auto array = [](std::initializer_list<int> ds) {
        QByteArray b;
        auto add = [&b](char tag, int n) { b.append(tag).append(char(n & 0xFF)).append(char(n >> 8)); };
        add('P', 0);
        add('L', 1);
        add('A', 10);
        add('A', 100);
        for (int d : ds)
            add('D', d);
        return b;
    };
    // The chosen upload type and the reported line are separate results: 104 uploads as 104 but
    // reports D103, and 100 with 110 uploads 110 but reports D100.
    const struct {
        QByteArray array;
        int upload;
        const char *line;
    } cases[] = {
        {array({108}), 108, "D108_Wpt_Type,"},
        {array({103, 200, 210}), 103, "D103_Wpt_Type"},
        {array({104}), 104, "D103_Wpt_Type"},
        {array({100, 110}), 110, "D100_Wpt_Type"},
        {array({200, 201}), 0, "Wpt_Type unbekannt"},
    };
    for (const auto &c : cases) {
        const QList<int> types = GarminWaypointTypes(c.array);
        // 0 stands for no usable waypoint type; the {200, 201} case gives it.
        EXPECT_EQ(GarminUploadType(types), c.upload) << c.line;
        EXPECT_EQ(GarminWaypointTypeLine(types), QString::fromUtf8(c.line));
    }
}

TEST(GarminWaypoints, UploadPackets)
{
    // Even an empty list is sent as a records packet with count 0 followed by the
    // transfer-complete packet.
    GarminUpload up = GarminWaypointUpload({}, 108, 0);
    ASSERT_EQ(up.Packets.size(), 2);
    EXPECT_EQ(up.Packets[0].Id, GarminIdRecords);
    EXPECT_EQ(up.Packets[0].Data, QByteArray(2, '\0'));
    EXPECT_EQ(up.Packets[1].Id, GarminIdTransferComplete);
    EXPECT_EQ(up.Packets[1].Data, QByteArray("\x00\x07", 2));

    up = GarminWaypointUpload(QList<GarminUploadWaypoint>(3, Gipfel()), 108, 0);
    ASSERT_EQ(up.Packets.size(), 5);
    // The records packet carries the waypoint count as a little-endian 16-bit number.
    EXPECT_EQ(up.Packets[0].Data, QByteArray("\x03\x00", 2));
    // Packet 2 is the second of the three waypoints; every waypoint packet holds a 60-byte D108
    // record.
    EXPECT_EQ(up.Packets[2].Id, GarminIdWaypoint);
    EXPECT_EQ(up.Packets[2].Data.size(), 60);

    // Type 0 yields no packets and the same error text as the type line.
    up = GarminWaypointUpload({Gipfel()}, 0, 0);
    EXPECT_TRUE(up.Packets.isEmpty());
    EXPECT_EQ(up.Error, QStringLiteral("Wpt_Type unbekannt"));
    // The count must fit in 16 bits: 65536 is refused, while 65535 gives 65535 waypoints plus the
    // two framing packets, 65537.
    up = GarminWaypointUpload(QList<GarminUploadWaypoint>(65536), 100, 0);
    EXPECT_TRUE(up.Packets.isEmpty());
    EXPECT_FALSE(up.Error.isEmpty());
    EXPECT_EQ(GarminWaypointUpload(QList<GarminUploadWaypoint>(65535), 100, 0).Packets.size(), 65537);
}

TEST(GarminWaypoints, SerialSendResendsANakedPacketThreeTimesAtMost)
{
    GarminUpload up = GarminWaypointUpload(QList<GarminUploadWaypoint>(2, Gipfel()), 103, 0);
    // Packets in order: records, two waypoints, transfer complete; Index() points at the one in
    // flight.
    GarminSerialSender send(up.Packets);
    // Current() is the framed bytes of the packet now due.
    EXPECT_EQ(send.Current(), GarminFrame(GarminIdRecords, QByteArray("\x02\x00", 2)));
    send.Ack();
    // One NAK: the same waypoint again, then its ACK.
    const QByteArray first = send.Current();
    send.Nak();
    EXPECT_EQ(send.Current(), first);
    // After the NAK and ACK the sender stands at the second waypoint, index 2.
    send.Ack();
    // Endless NAKs: three resends, then the next packet; the loss is counted.
    for (int i = 0; i < GarminMaxResends; ++i) {
        send.Nak();
        // Up to GarminMaxResends NAKs the sender stays on the same packet.
        EXPECT_EQ(send.Index(), 2);
    }
    send.Nak();
    // One NAK past the limit gives up on the packet and moves on.
    EXPECT_EQ(send.Index(), 3);
    // No answer at all: go on, counted.
    send.Timeout();
    // A timeout on the last packet also moves on, which leaves nothing to send.
    EXPECT_TRUE(send.Done());
    EXPECT_TRUE(send.Current().isEmpty());
    // Two ACKs came in, for the records packet and the first waypoint. The second waypoint and the
    // transfer-complete packet went unacknowledged.
    EXPECT_EQ(send.Acks(), 2);
    EXPECT_EQ(send.Unacknowledged(), 2);
}

} // namespace
