// The airspace boundary for an MLR ("$GPWPL" chain) and a Garmin GPS (a
// track), as sentences and packets and against the simulated instruments
// on an in-memory line and behind the fake USB layer.

#include "fakeclock.h"
#include "fakeusb.h"
#include "instrumentline.h"
#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/garmin/garminlink.h"
#include "mainprogram/instruments/garmin/garminrecords.h"
#include "mainprogram/instruments/memoryport.h"
#include "mainprogram/instruments/garmin/airspacegarmin.h"
#include "mainprogram/instruments/garmin/airspacegarminlink.h"
#include "mainprogram/instruments/mlr/airspacemlr.h"
#include "mainprogram/instruments/mlr/pmlrupload.h"
#include "mainprogram/instruments/upload/wptuploadtext.h"
#include "tests/devices/garminsim.h"
#include "tests/varios/sims/mlrmapsim.h"

#include <QMap>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>

namespace {

// Deg turns degrees into radians: every TLatLon here holds radians, so points go in multiplied by
// Deg and come back out divided by it.
constexpr double Deg = std::numbers::pi / 180;

// `n` points on a small circle around 47.5° N 11.25° E.
TAirspace Ring(int n, const QString &lower = QStringLiteral("GND"), const QString &upper = QStringLiteral("FL 95"))
{
    TAirspace a;
    a.Name = QStringLiteral("TEST CTR");
    a.Lower = lower;
    a.Upper = upper;
    a.Class = u'D';
    a.Color = 16711680;
    for (int i = 0; i < n; ++i) {
        // The angle t cuts the circle into n equal steps, with the sine on latitude and the cosine
        // on longitude, so point 0 lies at 47.5° N 11.35° E.
        const double t = 2 * std::numbers::pi * i / n;
        a.Points.push_back({(47.5 + 0.1 * std::sin(t)) * Deg, (11.25 + 0.1 * std::cos(t)) * Deg});
    }
    // PointCount is set apart from Points; All counts up to it and not to the vector size.
    a.PointCount = n;
    return a;
}

// Every index from 0 to PointCount - 1, the selection with all points checked.
QList<int> All(const TAirspace &a)
{
    QList<int> out;
    for (int i = 0; i < a.PointCount; ++i)
        out << i;
    return out;
}

// Little-endian fields of a packet, read independently of the builder.
qint32 I32(const QByteArray &b, int at)
{
    quint32 v = 0;
    // Builds the value from the highest byte (at + 3) down to the lowest, so the bytes 01 00 00 00
    // read as 1; the final cast restores the sign.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(b[at + i]);
    return qint32(v);
}

float F32(const QByteArray &b, int at)
{
    // Copies the 32 raw bits into a float, so the field is read as an IEEE single without a
    // pointer cast.
    const quint32 raw = quint32(I32(b, at));
    float f;
    std::memcpy(&f, &raw, 4);
    return f;
}

qint32 Semicircles(double deg)
{
    // 2^31 semicircles per 180°, rounded to the nearest; going through quint32 lets exactly 180°
    // (2^31) wrap to the qint32 minimum, the value FieldsAndLimits expects.
    return qint32(quint32(std::llround(deg * 2147483648.0 / 180.0)));
}

} // namespace

// ---- MLR

TEST(MlrAirspace, FourPointsCloseTheChainWithTheFirst)
{
    TAirspace a;
    a.Points = {{47.5 * Deg, 11.25 * Deg}, {47.6 * Deg, 11.3 * Deg}, {-7.5 * Deg, -0.5 * Deg}, {0, 0},
                {48 * Deg, 12 * Deg}};
    a.PointCount = 5;
    // The fifth point is not checked.
    const QStringList s = MlrAirspaceSentences(a, {0, 1, 2, 3});
    // Four checked points give five sentences: the chain closes by repeating the first point, so
    // s[4] matches s[0] apart from its name.
    ASSERT_EQ(s.size(), 5);
    // Only s[0] is compared as NmeaText renders it, with the *4A checksum; the others are compared
    // as the builder returns them.
    EXPECT_EQ(NmeaText(s[0]), QStringLiteral("$GPWPL,4730.000,N,01115.000,E,------FC*4A"));
    // 47.6° is 47°36' and 11.3° is 11°18', hence 4736.000 and 01118.000.
    EXPECT_EQ(s[1], QStringLiteral("$GPWPL,4736.000,N,01118.000,E,------FA"));
    // -7.5° gives 07°30' S, and -0.5° gives 00°30' W, so the sign picks the hemisphere letter and
    // the field holds the magnitude.
    EXPECT_EQ(s[2], QStringLiteral("$GPWPL,0730.000,S,00030.000,W,------FA"));
    // On the equator and the zero meridian: "S" and "W".
    EXPECT_EQ(s[3], QStringLiteral("$GPWPL,0000.000,S,00000.000,W,------FA"));
    EXPECT_EQ(s[4], QStringLiteral("$GPWPL,4730.000,N,01115.000,E,------FA"));
    // An empty selection yields no sentence at all, not even a closing one.
    EXPECT_TRUE(MlrAirspaceSentences(a, {}).isEmpty());
}

TEST(MlrAirspace, SentencesReachTheInstrumentHalfASecondApart)
{
    testkit::FakeDeviceClock clock;
    // The program end and the instrument end of one in-memory line; the sim listens on the
    // instrument end.
    MemoryPortPair pair;
    MlrMapSim sim(pair.instrument);
    pair.instrument.open();
    pair.program.open();
    const TAirspace a = Ring(4);
    QStringList memo;
    OperationContext ctx;
    // Each sentence the upload reports lands in memo, one entry per sentence.
    ctx.onMessage = [&](const QString &line) { memo << line; };
    QString panel0;
    UploadListener out;
    out.Panel = [&](int panel, const QString &text) {
        if (panel == 0)
            panel0 = text;
    };
    MlrAirspaceUpload upload(pair.program, out);
    const qint64 start = clock.nowMs();
    EXPECT_TRUE(upload.send(ctx, MlrAirspaceSentences(a, All(a))));
    // Ring(4) gives five sentences, and the fake clock must show at least one pause for each of
    // them.
    EXPECT_GE(clock.nowMs() - start, 5 * PmlrSentencePauseMs);
    // The upload sets the port speed itself, so the speed is checked on the instrument end.
    EXPECT_EQ(pair.instrument.baudRate(), MlrAirspaceBaud);
    EXPECT_TRUE(sim.faults().isEmpty()) << sim.faults().join(u'\n').toStdString();
    const QList<MlrMapSim::Point> got = sim.points();
    ASSERT_EQ(got.size(), 5);
    for (int i = 0; i < 5; ++i) {
        // i % 4 maps the fifth received point back onto point 0, the closing copy.
        const TLatLon &p = a.Points[size_t(i % 4)];
        EXPECT_NEAR(got[i].LatDeg, p.Lat / Deg, 1e-5);
        EXPECT_NEAR(got[i].LonDeg, p.Lon / Deg, 1e-5);
        EXPECT_EQ(got[i].Name, i == 0 ? "------FC" : "------FA");
    }
    EXPECT_EQ(memo.size(), 5);
    // Every byte sent arrived, and panel 0 reports that same count.
    EXPECT_EQ(upload.sentBytes(), pair.instrument.received().size());
    EXPECT_EQ(panel0, QStringLiteral("Bytes gesendet: %1").arg(pair.instrument.received().size()));

    // The cable is pulled after the second sentence: the upload stops there.
    MlrMapSim again(pair.instrument);
    // Counts the message callbacks; the second one pulls the cable, so only two sentences can
    // reach the new sim.
    int lines = 0;
    ctx.onMessage = [&](const QString &) {
        if (++lines == 2)
            pair.program.pullCable();
    };
    // DeviceStatus tests false on failure, and error() then carries the kind.
    const DeviceStatus cut = upload.send(ctx, MlrAirspaceSentences(a, All(a)));
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().Kind, DeviceErrorKind::CableGone);
    EXPECT_EQ(again.points().size(), 2);
}

// ---- Garmin packets

TEST(GarminAirspace, PacketsByProtocols)
{
    // The serial defaults, which the case table treats as A300/D300.
    GarminTrackProtocols plain = GarminSerialTrackDefaults();
    GarminTrackProtocols named = plain;
    named.A301 = named.D301 = true;
    // Starts from default-constructed flags rather than the serial defaults, then sets only D302
    // and A300.
    GarminTrackProtocols temperature;
    temperature.D302 = temperature.A300 = true;
    const struct {
        const char *name;
        GarminTrackProtocols flags;
        // records is the announced count: 20 points plus the closing copy make 21, and a header
        // makes 22. packets adds the records packet and the closing packet. pointSize is the
        // length of the point data: 13, 21 or 25 bytes.
        int records, packets, pointSize;
    } cases[] = {
        {"A300/D300", plain, 21, 23, 13},
        {"A301/D301", named, 22, 24, 21},
        {"A300/D302", temperature, 21, 23, 25},
    };
    const TAirspace a = Ring(20, QStringLiteral("GND"), QStringLiteral("FL 95"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const GarminAirspaceTrack t = GarminAirspaceTrackPackets(a, All(a), c.flags, QStringLiteral("TEST CTR"));
        ASSERT_TRUE(t.Error.isEmpty());
        ASSERT_EQ(t.Packets.size(), c.packets);
        EXPECT_EQ(t.Packets[0].Id, GarminIdRecords);
        // The records packet carries two bytes: the count, then a zero.
        EXPECT_EQ(t.Packets[0].Data, QByteArray(1, char(c.records)) + '\0');
        // Point packets start after the records packet, and also after the header when A301 is
        // set.
        const int first = c.flags.A301 ? 2 : 1;
        if (c.flags.A301) {
            EXPECT_EQ(t.Packets[1].Id, GarminIdTrackHeader);
            // Display on, blue is colour 12, the name, NUL.
            EXPECT_EQ(t.Packets[1].Data, QByteArray("\x01\x0cTEST CTR\0", 11));
        }
        // Stops before the last packet, which is the transfer-complete packet.
        for (int i = first; i < c.packets - 1; ++i) {
            const QByteArray &d = t.Packets[i].Data;
            ASSERT_EQ(t.Packets[i].Id, GarminIdTrackPoint);
            ASSERT_EQ(d.size(), c.pointSize);
            const int k = i - first;
            // k % 20 maps k = 20, the closing copy, back onto point 0.
            const TLatLon &p = a.Points[size_t(k % 20)];
            EXPECT_EQ(I32(d, 0), Semicircles(p.Lat / Deg));
            EXPECT_EQ(I32(d, 4), Semicircles(p.Lon / Deg));
            // Bytes 8 to 11 are zero in all three layouts.
            EXPECT_EQ(I32(d, 8), 0);
            // The last byte is 1 only on the first point, k = 0; the closing copy of that same
            // point carries 0.
            EXPECT_EQ(d.back(), char(k == 0 ? 1 : 0));
            if (c.pointSize > 13) {
                // Lower, upper, lower ...; the closing copy (k 20) the lower limit.
                const float expected = (k % 2 == 0 || k == 20) ? 0.0f : float(9500 / 3.2808);
                EXPECT_FLOAT_EQ(F32(d, 12), expected) << k;
                EXPECT_FLOAT_EQ(F32(d, 16), expected) << k;
            }
            if (c.pointSize == 25) {
                // The D302 layout adds a float at offset 20 that holds 1.0e25.
                EXPECT_FLOAT_EQ(F32(d, 20), 1.0e25f);
            }
        }
        EXPECT_EQ(t.Packets.back().Id, GarminIdTransferComplete);
        EXPECT_EQ(t.Packets.back().Data, QByteArray("\x06\x00", 2));
    }
}

TEST(GarminAirspace, FieldsAndLimits)
{
    GarminTrackProtocols f = GarminSerialTrackDefaults();
    // 47.5° N: 2^31 · 47.5 / 180 rounded; 180° E is the same meridian as 180° W.
    const QByteArray d = GarminTrackPointData({47.5 * Deg, std::numbers::pi}, 0, f, true);
    // 47.5 · 2147483648 / 180 = 566697073.78, which rounds to 566697074.
    EXPECT_EQ(I32(d, 0), 566697074);
    // 180° is 2^31 semicircles, which wraps to the qint32 minimum, the same value as 180° W.
    EXPECT_EQ(I32(d, 4), std::numeric_limits<qint32>::min());

    // Pairs of a colour integer and the expected track colour number; the last pair maps to 0.
    const std::pair<qint32, int> colours[] = {{255, 9},     {3198000, 10}, {6336767, 3},  {4247807, 11},
                                              {16711680, 12}, {8388608, 4}, {13369548, 13}, {0xFFFFFF, 0}};
    for (const auto &[color, number] : colours)
        EXPECT_EQ(GarminTrackColour(color), number) << color;

    // 9500 ft and 3000 ft each divided by 3.2808 give metres; GND is 0.
    EXPECT_FLOAT_EQ(GarminAirspaceLimitM(QStringLiteral("FL 95")), float(9500 / 3.2808));
    EXPECT_FLOAT_EQ(GarminAirspaceLimitM(QStringLiteral("3000 ft")), float(3000 / 3.2808));
    EXPECT_FLOAT_EQ(GarminAirspaceLimitM(QStringLiteral("GND")), 0.0f);

    // A limit that does not read, or no checked point: nothing goes out.
    const TAirspace bad = Ring(5, QStringLiteral("1000M MSL"));
    const GarminAirspaceTrack t = GarminAirspaceTrackPackets(bad, All(bad), f, QString());
    EXPECT_TRUE(t.Packets.isEmpty());
    EXPECT_TRUE(t.Error.contains(QStringLiteral("1000M"))) << t.Error.toStdString();
    // No checked point also gives an error instead of packets.
    EXPECT_FALSE(GarminAirspaceTrackPackets(Ring(5), {}, f, QString()).Error.isEmpty());

    // The protocol array: the serial link reads no D302.
    const QByteArray array("A\x2d\x01" "D\x2e\x01" "D\x36\x01", 9);
    GarminTrackProtocols serial;
    // false reads the array as the serial link does: A301 is taken, but D302 and D310 are not. The
    // USB reading below (true) takes all three.
    GarminReadTrackProtocols(array, false, serial);
    EXPECT_TRUE(serial.A301);
    EXPECT_FALSE(serial.D302);
    EXPECT_FALSE(serial.D310);
    GarminTrackProtocols usb;
    GarminReadTrackProtocols(array, true, usb);
    EXPECT_TRUE(usb.D302 && usb.D310 && usb.A301);
}

// A data byte 16 goes out twice; the checksum is taken before the doubling.
TEST(GarminAirspace, RecordsCountOfSixteenIsDoubledInTheFrame)
{
    GarminTrackProtocols f = GarminSerialTrackDefaults();
    f.A301 = true;
    // Ring(14) with a header gives 14 points, the closing copy and the header, so 16 records; that
    // count byte equals the frame's escape byte.
    const TAirspace a = Ring(14);
    const GarminAirspaceTrack t = GarminAirspaceTrackPackets(a, All(a), f, QStringLiteral("X"));
    ASSERT_FALSE(t.Packets.isEmpty());
    // 27 + 2 + 16 + 0 = 45; 256 - 45 = 211.
    EXPECT_EQ(GarminFrame(t.Packets[0].Id, t.Packets[0].Data), QByteArray("\x10\x1b\x02\x10\x10\x00\xd3\x10\x03", 9));
}

// ---- Garmin link against the simulated GPS

namespace {

// One GarminSim serves both the in-memory line and the fake USB device, so a link finds it on
// whichever transport it uses. Every event callback writes into a field of the fixture.
class GarminAirspaceLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim.ServeLine(line);
        pair.program.open();
        sim.AttachUsb(usb.device);
        events.Memo = [this](const QString &line) { memo << line; };
        events.DeviceMemo = [this](const QString &line) { deviceMemo << line; };
        events.ClearDeviceMemo = [this] { deviceMemo.clear(); };
        // Panels are keyed by number, so a test reads panels[3] directly.
        events.Panel = [this](int panel, const QString &text) { panels[panel] = text; };
        events.SendEnabled = [this](bool on) { sendEnabled = on; };
        events.NamedTracks = [this](bool on) { named = on; };
    }
    // The track packets the GPS should have stored: id, then data.
    static QList<QByteArray> Expected(const GarminAirspaceTrack &t)
    {
        // Each packet becomes its id byte followed by its data, the form in which the sim records
        // sim.TrackUpload.
        QList<QByteArray> out;
        for (const GarminOutPacket &p : t.Packets)
            out << QByteArray(1, char(p.Id)) + p.Data;
        return out;
    }

    testkit::FakeDeviceClock clock;
    fakeusb::Layer usb;
    MemoryPortPair pair;
    testkit::MemoryInstrumentLine line{pair.instrument};
    GarminSim sim;   // after the line: it lets go of the line first
    GarminAirspaceEvents events;
    OperationContext ctx;
    // Filled by ReadType; the other tests pass these flags to the packet builder.
    GarminTrackProtocols flags;
    QStringList memo;
    QStringList deviceMemo;
    QMap<int, QString> panels;
    bool sendEnabled = false;
    bool named = false;
};

} // namespace

TEST_F(GarminAirspaceLinkTest, TypeAndTrackOverSerialAndUsb)
{
    const TAirspace a = Ring(20, QStringLiteral("2000 FT AMSL"), QStringLiteral("FL 95"));
    // Four rounds: serial and USB, each with a GPS with named tracks and one without.
    for (bool overUsb : {false, true}) {
        for (bool plain : {false, true}) {
            SCOPED_TRACE(std::string(overUsb ? "USB" : "serial") + (plain ? ", A300" : ", A301"));
            // With PlainTracks the sim offers no A301/D301, as the checks on f below show.
            sim.PlainTracks = plain;
            sim.TrackUpload.clear();
            memo.clear();
            // A fresh link each round, while the sim and the callbacks persist; that is why
            // TrackUpload and memo are cleared first.
            GarminAirspaceLink link(pair.program, overUsb, events);
            ASSERT_TRUE(link.ReadType(ctx, flags));
            EXPECT_TRUE(link.ProtocolsSeen);
            EXPECT_TRUE(sendEnabled);
            EXPECT_TRUE(memo.contains(QStringLiteral("Product Data Record erhalten: Outdoor GPS Software Version 3.10")));
            EXPECT_TRUE(memo.contains(QStringLiteral("Protokoll Array Record erhalten")));
            const GarminTrackProtocols &f = flags;
            EXPECT_EQ(f.A301, !plain);
            EXPECT_EQ(f.D301, !plain);
            EXPECT_EQ(named, !plain);
            // A GPS with named tracks adds two lines to the device memo; a plain one adds none.
            EXPECT_EQ(deviceMemo.size(), plain ? 0 : 2);

            memo.clear();
            const GarminAirspaceTrack t = GarminAirspaceTrackPackets(a, All(a), f, QStringLiteral("TEST CTR"));
            const GarminAirspaceResult r = link.Send(ctx, t.Packets);
            EXPECT_TRUE(r.Complete);
            EXPECT_TRUE(r.Error.isEmpty());
            EXPECT_EQ(r.Unacknowledged, 0);
            // 20 points plus the closing copy make 21 announced records; the header makes 22.
            EXPECT_EQ(sim.AnnouncedUpload, plain ? 21 : 22);
            EXPECT_EQ(sim.TrackUpload, Expected(t));
            // ACKs are counted and logged only on the serial link.
            if (!overUsb) {
                EXPECT_EQ(r.Acks, t.Packets.size());
                EXPECT_EQ(memo.last(), QStringLiteral("ACK erhalten %1").arg(t.Packets.size()));
            }
        }
    }
}

// The GPS refuses packets: three resends are allowed, then the upload stops.
TEST_F(GarminAirspaceLinkTest, NaksMissingAcksAndAPulledCable)
{
    // With the serial defaults, 6 points plus the closing copy plus the records and
    // transfer-complete packets give 9 packets.
    const TAirspace a = Ring(6);
    const struct {
        const char *name;
        int naks;
        bool nakAlways, noAck;
        int pullAfter;   // host frames before the cable goes
        bool complete, error;
        // Three NAKs cost three resends, so 9 + 3 = 12 frames. A NAK forever gives the first
        // packet once plus three resends, 4 frames, with 1 left unacknowledged. No ACK sends all 9
        // frames and leaves all 9 unacknowledged.
        int hostFrames, unacknowledged;
    } cases[] = {
        {"three NAKs: the fourth write is taken", 3, false, false, -1, true, false, 12, 0},
        {"NAK forever: stop after the third resend", 0, true, false, -1, false, true, 4, 1},
        {"no ACK: counted, the upload runs to its end", 0, false, true, -1, true, false, 9, 9},
        {"cable pulled half-way", 0, false, false, 5, false, true, 5, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPortPair wire;
        testkit::MemoryInstrumentLine gpsLine(wire.instrument);
        GarminSim gps;
        gps.ServeLine(gpsLine);
        // Runs after each host frame and pulls the cable once HostFrames reaches pullAfter; the
        // isOpen check keeps it to a single pull.
        gps.AfterReceive = [&] {
            if (c.pullAfter >= 0 && gps.HostFrames >= c.pullAfter && wire.instrument.isOpen())
                gpsLine.pullCable();
        };
        wire.program.open();
        GarminAirspaceLink link(wire.program, false, events);
        // The fixture keeps flags between cases, so each case resets them to the serial defaults.
        flags = GarminSerialTrackDefaults();
        gps.NakHostFrames = c.naks;
        gps.NakForever = c.nakAlways;
        gps.NoAck = c.noAck;
        memo.clear();
        const qint64 start = clock.nowMs();
        const GarminAirspaceTrack t = GarminAirspaceTrackPackets(a, All(a), flags, QString());
        const GarminAirspaceResult r = link.Send(ctx, t.Packets);
        EXPECT_EQ(r.Complete, c.complete);
        EXPECT_EQ(!r.Error.isEmpty(), c.error) << r.Error.toStdString();
        EXPECT_EQ(gps.HostFrames, c.hostFrames);
        EXPECT_EQ(r.Unacknowledged, c.unacknowledged);
        if (c.nakAlways) {
            // Four NAK lines, one for the first write and one for each of the three resends; the
            // records packet is never taken, so nothing is announced.
            EXPECT_EQ(memo.count(QStringLiteral("NAK erhalten ")), 4);
            EXPECT_EQ(gps.AnnouncedUpload, -1);
        }
        if (c.noAck) {
            // Each of the 9 packets waits the full ACK time on the fake clock.
            EXPECT_GE(clock.nowMs() - start, 9 * GarminAckWaitMs);
        }
        if (c.pullAfter >= 0) {
            // The sim stores no track from an upload cut short.
            EXPECT_TRUE(gps.TrackUpload.isEmpty());
        }
    }
}

TEST_F(GarminAirspaceLinkTest, UsbWithoutGpsAndUnpluggedHalfWay)
{
    // Without a device, ReadType fails, panel 3 says so, and sending stays disabled.
    usb.device.Present = false;
    GarminAirspaceLink none(pair.program, true, events);
    EXPECT_FALSE(none.ReadType(ctx, flags));
    EXPECT_EQ(panels[3], QStringLiteral("Kein GPS auf USB gefunden"));
    EXPECT_FALSE(sendEnabled);

    usb.device.Present = true;
    GarminAirspaceLink link(pair.program, true, events);
    ASSERT_TRUE(link.ReadType(ctx, flags));
    // Wraps the sim's own bulk-out handler, so the sim still gets each write; the fifth write then
    // marks the device unplugged.
    const auto inner = usb.device.onBulkOut;
    int writes = 0;
    usb.device.onBulkOut = [&](fakeusb::Device &self, const QByteArray &bytes) {
        inner(self, bytes);
        if (++writes == 5)
            self.Unplugged = true;
    };
    const TAirspace a = Ring(10);
    const GarminAirspaceResult r =
        link.Send(ctx, GarminAirspaceTrackPackets(a, All(a), flags, QStringLiteral("X")).Packets);
    EXPECT_FALSE(r.Complete);
    EXPECT_FALSE(r.Error.isEmpty());
    EXPECT_TRUE(sim.TrackUpload.isEmpty());
}

// A serial type request starts from a plain track but keeps D302, as a GPS
// on USB named it: the track points keep their temperature field.
TEST_F(GarminAirspaceLinkTest, SerialTypeRequestKeepsD302)
{
    // The flags start as a USB GPS would have set them; the sim answers as a plain-track GPS.
    sim.PlainTracks = true;
    flags.D302 = true;
    flags.D301 = true;
    flags.A301 = true;
    GarminAirspaceLink link(pair.program, false, events);
    ASSERT_TRUE(link.ReadType(ctx, flags));
    // The serial answer sets D300 and clears D301 and A301, but leaves D302 as it was.
    EXPECT_TRUE(flags.D300);
    EXPECT_FALSE(flags.D301);
    EXPECT_FALSE(flags.A301);
    EXPECT_TRUE(flags.D302);
    const TAirspace a = Ring(4);
    const GarminAirspaceTrack t = GarminAirspaceTrackPackets(a, All(a), flags, QString());
    // Without A301 there is no header, so Packets[1] is the first point; 25 bytes is the D302
    // size.
    ASSERT_EQ(t.Packets[1].Id, GarminIdTrackPoint);
    EXPECT_EQ(t.Packets[1].Data.size(), 25);
}
