// The Digifly memory image without a window: the bit reader, the points'
// running values, the flight chain and its ends, the checksum.

#include "digiflysim.h"
#include "mainprogram/instruments/digifly/digiflymemory.h"

#include <gtest/gtest.h>

using digiflysim::BitWriter;
using digiflysim::Point;
using digiflysim::PointerBase;

namespace {

// The moment of the read-out: fixes up to a day after it can be real.
const rtl::TDateTime Now = rtl::EncodeDate(2030, 1, 1);

DigiflyDecodeResult Decode(const QByteArray &image, bool all = false)
{
    return DecodeDigiflyImage(DigiflyImageFromReception(image).Bytes, all, Now);
}

TEST(DigiflyBits, ReadsLsbFirstAndUnalignedBytes)
{
    QByteArray buffer(DigiflyBufferSize, '\0');
    buffer[4] = char(0b10110001);
    buffer[5] = char(0xAB);
    DigiflyBitReader r(buffer, 4);
    EXPECT_TRUE(r.ReadBit());
    EXPECT_EQ(r.ReadBits(3), 0);
    EXPECT_EQ(r.ReadBits(4), 0b1011);
    r.Seek(4);
    r.ReadBits(4);
    EXPECT_EQ(r.ReadByte(), 0xBB);   // high nibble of 4, low nibble of 5
    EXPECT_EQ(r.ByteIndex, 5);
    EXPECT_EQ(r.BitPosition, 4);
    r.NextByte();
    EXPECT_EQ(r.ByteIndex, 6);
    EXPECT_EQ(r.BitPosition, 0);
    r.NextByte();   // already on a byte
    EXPECT_EQ(r.ByteIndex, 6);

    // Past the last index the reading continues at the start + 3.
    buffer[DigiflyLastIndex] = char(0x0F);
    buffer[7] = char(0xF0);
    r.Seek(DigiflyLastIndex);
    EXPECT_EQ(r.ReadByte(), 0x0F);
    EXPECT_EQ(r.ByteIndex, 7);
    EXPECT_EQ(r.ReadByte(), 0xF0);
}

// One point after a first point with absolute values (format 0: no time or
// position groups).
TDigiflyPoint SecondPoint(const BitWriter &w)
{
    QByteArray flight = QByteArray("\x04\x07\x1A\0\0\0\0\x00\x00\x02", 10);
    BitWriter first;
    Point p;
    p.Altitude = 1000;
    p.Vario = 0;
    p.Airspeed = 30;
    digiflysim::WritePoint(first, p, 0);
    const DigiflyDecodeResult r = Decode(QByteArray("z") + flight + first.bytes + w.bytes + QByteArray(8, '\0'));
    EXPECT_EQ(r.Flights.size(), 1u);
    return r.Flights.empty() ? TDigiflyPoint() : r.Flights[0].Points[2];
}

TEST(DigiflyPoints, FlagsAndRunningValues)
{
    {   // flags 0x01: altitude from the next two bytes, low byte first
        BitWriter w;
        w.byte(0x01);
        w.byte(0x34);
        w.byte(0x12);
        EXPECT_EQ(SecondPoint(w).PressureAlt, 0x1234);
    }
    {   // flags 0x00: altitude + the next three bits
        BitWriter w;
        w.byte(0x00);
        w.bits(6, 3);
        EXPECT_EQ(SecondPoint(w).PressureAlt, 1006);
    }
    {   // flags 0x10 (sign of the altitude), bits 1, 0, 1: -5
        BitWriter w;
        w.byte(0x10);
        w.bit(true);
        w.bit(false);
        w.bit(true);
        const TDigiflyPoint p = SecondPoint(w);
        EXPECT_EQ(p.PressureAlt, 995);
        EXPECT_EQ(p.Airspeed, 30);
        EXPECT_EQ(p.HasPosition, 0);
        EXPECT_EQ(p.Lat, 0);
    }
    EXPECT_EQ(DigiflyVarioText(-12), QStringLiteral("-012"));
    EXPECT_EQ(DigiflyVarioText(12), QStringLiteral("0012"));
    TDigiflyPoint p;
    p.Vario = -3;
    p.Airspeed = 41;
    p.GroundSpeed = 7;
    EXPECT_EQ(DigiflyBExtensions(p), QStringLiteral("-003041007"));
}

TEST(DigiflyPoints, EveryPointStartsOnAByteAndCoordinatesRunInSingles)
{
    // Ten latitude steps of 1 from 0.8 rad: every sum is rounded to a float.
    QList<Point> points = digiflysim::SimpleTrack(11, 0.8f, 0.1f);
    for (int i = 1; i < 11; ++i) {
        points[i].LatSteps = 1;
        points[i].LonSteps = 0;
    }
    const QByteArray flight = digiflysim::Flight(4, 7, 2026, points);
    const DigiflyDecodeResult r = Decode(digiflysim::LastFlightImage(flight));
    ASSERT_EQ(r.Flights.size(), 1u);
    const TFlug &f = r.Flights[0];
    ASSERT_EQ(f.PointCount, 11);
    ASSERT_EQ(f.Points.size(), 13u);
    EXPECT_DOUBLE_EQ(f.Points[1].Lat, double(0.8f));
    EXPECT_NEAR(f.Points[11].Lat - double(0.8f), 1.1920929e-6, 1e-13);
    EXPECT_EQ(f.Points[11].PressureAlt, 1010);
    EXPECT_EQ(f.Points[11].GroundSpeed, 30);
    EXPECT_NEAR(f.Points[11].Time, rtl::EncodeDate(2026, 7, 4) + (36000 + 10) / 86400.0, 1e-9);
    EXPECT_EQ(r.Memo.size(), 1);
    EXPECT_TRUE(r.Memo[0].startsWith(QStringLiteral("Flug Nr. 1: ")));
    EXPECT_TRUE(r.Memo[0].endsWith(QStringLiteral(" 11 Trackpunkte")));
}

TEST(DigiflyChain, FlightsEndsAndChecksum)
{
    const QByteArray a = digiflysim::Flight(1, 7, 2026, digiflysim::SimpleTrack(5));
    const QByteArray b = digiflysim::Flight(2, 7, 2026, digiflysim::SimpleTrack(7));
    const QByteArray c = digiflysim::Flight(3, 7, 2026, digiflysim::SimpleTrack(3));
    const QByteArray image = digiflysim::ChainImage({a, b, c});
    const DigiflyImage received = DigiflyImageFromReception(image);
    EXPECT_TRUE(DigiflyChecksumOk(received));
    const DigiflyDecodeResult r = DecodeDigiflyImage(received.Bytes, true, Now);
    ASSERT_EQ(r.Flights.size(), 3u);
    EXPECT_EQ(r.Flights[1].Day, 2);
    EXPECT_EQ(r.Flights[1].PointCount, 7);
    EXPECT_EQ(r.Memo.last(), QStringLiteral("EOR gefunden"));
    EXPECT_TRUE(r.Error.isEmpty());

    QByteArray bad = image;
    bad[10] = char(bad[10] ^ 0x40);
    EXPECT_FALSE(DigiflyChecksumOk(DigiflyImageFromReception(bad)));

    // A chain whose first pointer is FFFFFF holds no flight.
    EXPECT_EQ(Decode(QByteArray("y\xFF\xFF\xFF", 4)).Flights.size(), 0u);
    EXPECT_EQ(Decode(QByteArray("y\xFF\xFF\xFF", 4)).Memo, QStringList{QStringLiteral("EOR gefunden")});
    // A pointer outside the image ends the chain.
    const DigiflyDecodeResult outside = Decode(QByteArray("y\x00\x00\x01", 4));
    EXPECT_EQ(outside.Flights.size(), 0u);
    EXPECT_EQ(outside.Memo, QStringList{QString::fromUtf8(DigiflyChainOutsideText)});
    // A chain that points back at itself stops after 100 flights.
    QByteArray loop = digiflysim::ChainImage({a});
    loop[4] = loop[1];
    loop[5] = loop[2];
    loop[6] = loop[3];
    const DigiflyDecodeResult looped = Decode(loop);
    EXPECT_EQ(looped.Flights.size(), size_t(DigiflyMaxFlights));
    EXPECT_EQ(looped.Memo.last(), QString::fromUtf8(DigiflyTooManyText));
    // An impossible date is a decoding error with the position.
    const DigiflyDecodeResult dated = Decode(digiflysim::LastFlightImage(digiflysim::Flight(31, 2, 2026, {})));
    EXPECT_TRUE(dated.Flights.empty());
    EXPECT_FALSE(dated.Error.isEmpty());
    EXPECT_EQ(dated.ErrorIndex, 11);

    // More than the buffer holds is dropped.
    const DigiflyImage big = DigiflyImageFromReception(QByteArray(DigiflyBufferSize + 10, 'x'));
    EXPECT_EQ(big.Received, DigiflyBufferSize);
    EXPECT_EQ(big.Dropped, 10);
}

TEST(DigiflyChain, FlightOverTheEndContinuesAtTheWrapIndex)
{
    const QByteArray flight = digiflysim::Flight(4, 7, 2026, digiflysim::SimpleTrack(40));
    const QByteArray whole = digiflysim::Flight(4, 7, 2026, digiflysim::SimpleTrack(40));
    QByteArray buffer(DigiflyBufferSize, '\0');
    buffer[0] = 'y';
    const int start = DigiflyBufferSize - 50;   // the flight's pointer here, its points run over the end
    const int p = start + PointerBase;
    buffer[1] = char(p >> 16);
    buffer[2] = char((p >> 8) & 0xFF);
    buffer[3] = char(p & 0xFF);
    // Next-flight pointer FFFFFF after the flight, found by the chain.
    const QByteArray body = QByteArray("\x00\x00\x00", 3) + flight;
    for (int i = 0; i < body.size(); ++i) {
        int at = start + i;
        if (at > DigiflyLastIndex)
            at = 4 + (at - DigiflyBufferSize);
        buffer[at] = body[i];
    }
    const int end = 4 + int(start + body.size() - DigiflyBufferSize);
    const int next = end + PointerBase;
    buffer[start] = char(next >> 16);
    buffer[start + 1] = char((next >> 8) & 0xFF);
    buffer[start + 2] = char(next & 0xFF);
    buffer[end] = buffer[end + 1] = buffer[end + 2] = char(0xFF);

    const DigiflyDecodeResult r = DecodeDigiflyImage(buffer, true, Now);
    ASSERT_EQ(r.Flights.size(), 1u);
    const DigiflyDecodeResult plain = Decode(digiflysim::LastFlightImage(whole));
    ASSERT_EQ(plain.Flights.size(), 1u);
    for (int i = 1; i <= 40; ++i) {
        EXPECT_EQ(r.Flights[0].Points[i].PressureAlt, plain.Flights[0].Points[i].PressureAlt) << i;
        EXPECT_EQ(r.Flights[0].Points[i].Lat, plain.Flights[0].Points[i].Lat) << i;
    }
    EXPECT_EQ(r.Memo.last(), QStringLiteral("EOR gefunden"));
}

// A point with a position that cannot be a fix on the earth loses it (it
// is neither listed nor written) and is counted; so are all points of a
// flight dated after the read-out.
TEST(DigiflyChain, PointsOutsideTheEarthsRangesLoseTheirPosition)
{
    QList<Point> points = digiflysim::SimpleTrack(6);
    points[2].Lat = -1.7f;         // beyond the south pole (radians)
    points[3].Lat = 0.8f;
    points[4].Altitude = 25000;
    points[5].Altitude = 1005;
    const DigiflyDecodeResult r = Decode(digiflysim::LastFlightImage(digiflysim::Flight(1, 7, 2026, points)));
    ASSERT_EQ(r.Flights.size(), 1u);
    EXPECT_EQ(r.Dropped, 2);
    const std::vector<TDigiflyPoint> &p = r.Flights[0].Points;
    for (const int i : {1, 2, 4, 6})
        EXPECT_EQ(p[size_t(i)].HasPosition, 1) << i;
    for (const int i : {3, 5}) {
        EXPECT_EQ(p[size_t(i)].HasPosition, 0) << i;
        EXPECT_EQ(p[size_t(i)].Lat, 0.0) << i;
    }
    // A date beyond the latest a fix may have.
    EXPECT_EQ(Decode(digiflysim::LastFlightImage(digiflysim::Flight(1, 7, 2039, points))).Dropped, 6);
}

TEST(DigiflyIdentification, FirstLineIsTheDeviceText)
{
    EXPECT_TRUE(IsDigiflyIdentification("DIGIFLY CARTESIO V2.3\r\nSN 1234\r\n"));
    EXPECT_EQ(DigiflyDeviceText("DIGIFLY CARTESIO V2.3\r\nSN 1234\r\n"), QStringLiteral("DIGIFLY CARTESIO V2.3"));
    EXPECT_EQ(DigiflyDeviceText("DIGIFLY X"), QStringLiteral("DIGIFLY X"));
    EXPECT_FALSE(IsDigiflyIdentification("z\x01\x02"));
}

} // namespace
