// Garmin record decoding: protocol arrays, track log, waypoints, names.

#include "mainprogram/instruments/garmin/garminrecords.h"
#include "mainprogram/instruments/ieee.h"

#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

// Each protocol is its tag letter followed by its number as a 16-bit value, low byte first, the
// form in which the array is decoded.
QByteArray Protocols(std::initializer_list<std::pair<char, int>> triples)
{
    QByteArray b;
    for (const auto &[tag, number] : triples)
        b.append(tag).append(char(number & 0xFF)).append(char(number >> 8));
    return b;
}

void Put32(QByteArray &b, int at, quint32 v)
{
    // Writes four bytes low byte first at the offset; the array must already be long enough.
    qToLittleEndian<quint32>(v, b.data() + at);
}

qint32 Semicircles(double degrees)
{
    // 180° maps to 2^31 semicircles, so a latitude becomes its share of 180 times that, rounded to
    // the nearest integer.
    return qint32(std::llround(degrees / 180.0 * 2147483648.0));
}

// Seconds from the Garmin epoch (31.12.1989) to 26.07.2011, 00:00 UTC.
constexpr quint32 FlightDay = 680572800;

// A track point of the given type: position, time (seconds of the flight
// day; 0xFFFFFFFF as it stands), altitude (D301 ..), and the new-track byte
// where the type has one.
QByteArray TrackPoint(int type, double latDeg, quint32 time, float alt = 0, bool newTrack = false)
{
    // Record lengths per type: D300 13, D301 21, D302 25, any other type 20 bytes.
    QByteArray b(type == 300 ? 13 : type == 301 ? 21 : type == 302 ? 25 : 20, '\0');
    // Latitudes above 90, such as Invalid, write 0x7FFFFFFF instead of a position.
    Put32(b, 0, quint32(latDeg > 90 ? 0x7FFFFFFF : Semicircles(latDeg)));
    Put32(b, 4, quint32(Semicircles(11.5)));
    // 0xFFFFFFFF passes through unchanged; any other time is offset from FlightDay.
    Put32(b, 8, time == 0xFFFFFFFFu ? time : FlightDay + time);
    if (type != 300)
        Put32(b, 12, SingleToBytes(alt));
    // Only D300, D301 and D302 carry a new-track byte, as their last one; other types get none.
    const int flag = type == 300 ? 12 : type == 301 ? 20 : type == 302 ? 24 : -1;
    if (flag >= 0)
        b[flag] = newTrack ? 1 : 0;
    return b;
}

// Couples a decoder with the list of every text line RecordAnalyse reports, so tests can check
// state and output together.
struct Decode {
    GarminDecoder d;
    QStringList memo;
    GarminRecordEffects feed(quint8 id, const QByteArray &data)
    {
        return RecordAnalyse(d, id, data, [this](const QString &line) { memo.append(line); });
    }
};

constexpr double Invalid = 1000;   // stands for the largest semicircle value

TEST(GarminRecords, ProtocolArraySetsTrackTypes)
{
    const struct {
        QByteArray array;
        int header, data;
        const char *trackLine;
    } cases[] = {
        {Protocols({{'P', 0}, {'L', 1}, {'A', 10}, {'A', 301}, {'D', 310}, {'D', 301}}), 310, 301,
         "Track Transfer    : A301, Track Header  : D310, Track Data: D301"},
        {Protocols({{'P', 0}, {'L', 1}, {'A', 10}, {'A', 300}, {'D', 300}, {'A', 400}}), 0, 300,
         "Track Transfer    : A300, Track Header  : None, Track Data: D300"},
    };
    for (const auto &c : cases) {
        Decode run;
        // Starting from 312 shows that the array overwrites the header type, even to 0 when A300
        // has no header.
        run.d.TrackHeaderType = 312;
        run.feed(GarminIdProtocolArray, c.array);
        EXPECT_EQ(run.d.TrackHeaderType, c.header);
        EXPECT_EQ(run.d.TrackDataType, c.data);
        EXPECT_TRUE(run.d.ProtocolKnown);
        EXPECT_TRUE(run.memo.contains(QString::fromLatin1(c.trackLine))) << run.memo.join(u'|').toStdString();
    }
    Decode run;
    run.feed(GarminIdProtocolArray,
             Protocols({{'P', 0}, {'L', 1}, {'A', 10}, {'A', 100}, {'D', 108}, {'A', 500}, {'D', 501}}));
    // Waypoint and almanac types come from the D entry that follows A100 and A500.
    EXPECT_EQ(run.d.WaypointType, 108);
    EXPECT_EQ(run.d.AlmanacType, 501);
    EXPECT_EQ(run.memo[0], QStringLiteral("Product Data      : A000, Physical      : P000"));
    EXPECT_EQ(run.memo[1], QStringLiteral("Link              : L001, Command       : A010"));
    // Protocols the array does not list are reported as None.
    EXPECT_TRUE(run.memo.contains(QStringLiteral("Proximity Transfer: None, Proximity Data: None")));
}

TEST(GarminRecords, SymbolAndClassNames)
{
    EXPECT_EQ(GarminSymbolName(8193), QStringLiteral("us hwy symbol"));
    EXPECT_EQ(GarminSymbolName(8195), QStringLiteral("mile marker symbol"));
    EXPECT_EQ(GarminSymbolName(0), QStringLiteral("white anchor symbol"));
    EXPECT_EQ(GarminSymbolName(16402), QStringLiteral("Seaplane Base"));
    // Numbers outside the known symbols give an empty name.
    EXPECT_EQ(GarminSymbolName(14), QString());
    EXPECT_EQ(GarminSymbolName(8220), QString());
    // GarminSymbolName16 looks up a separate table: 15 is named there, 16 is not.
    EXPECT_EQ(GarminSymbolName16(15), QStringLiteral("back track symbol"));
    EXPECT_EQ(GarminSymbolName16(16), QString());
    EXPECT_EQ(GarminClassName(4), QStringLiteral("user defined waypoint class"));
    EXPECT_EQ(GarminClassName(9), QString());
}

TEST(GarminRecords, D300PointWithoutPositionStartsTrackForTheNext)
{
    Decode run;
    run.d.TrackDataType = 300;
    // A point without position but with the new-track flag opens a track yet adds no point.
    run.feed(GarminIdTrackPoint, TrackPoint(300, Invalid, 1000, 0, true));
    EXPECT_EQ(run.d.Tracks, 1);
    EXPECT_TRUE(run.d.Points.isEmpty());
    run.feed(GarminIdTrackPoint, TrackPoint(300, 47.0, 1001));
    ASSERT_EQ(run.d.Points.size(), 1);
    EXPECT_EQ(run.d.Points[0].Track, 1);
    // Both records are counted as received, though only one became a point.
    EXPECT_EQ(run.d.PointsReceived, 2);
}

TEST(GarminRecords, D303PointAtTheSameTimeReplacesThePrevious)
{
    Decode run;
    run.d.TrackDataType = 303;
    run.feed(GarminIdTrackHeader, {});
    // Two points with the same time: the later replaces the earlier rather than adding a second.
    run.feed(GarminIdTrackPoint, TrackPoint(303, 47.0, 5000, 800));
    run.feed(GarminIdTrackPoint, TrackPoint(303, 47.5, 5000, 810));
    ASSERT_EQ(run.d.Points.size(), 1);
    EXPECT_NEAR(run.d.Points[0].Latitude, 47.5 * std::numbers::pi / 180, 1e-8);
    EXPECT_EQ(run.d.Points[0].Altitude, 810);
    run.feed(GarminIdTrackPoint, TrackPoint(303, 47.6, 5001, 820));
    EXPECT_EQ(run.d.Points.size(), 2);
    // The header alone opened the one track; the later point at a new time only appended.
    EXPECT_EQ(run.d.Tracks, 1);
}

TEST(GarminRecords, D304HeaderWaitsForAPointWithPosition)
{
    Decode run;
    run.d.TrackHeaderType = 310;
    run.d.TrackDataType = 304;
    run.feed(GarminIdTrackHeader, QByteArray("\x00\x01" "ACTIVE LOG\x00", 13));
    // A point without position does not open the track the header announced.
    run.feed(GarminIdTrackPoint, TrackPoint(304, Invalid, 100, 500));
    EXPECT_EQ(run.d.Tracks, 0);
    run.feed(GarminIdTrackPoint, TrackPoint(304, 46.0, 101, 500));
    EXPECT_EQ(run.d.Tracks, 1);
    EXPECT_EQ(run.d.TrackNames, QStringList{QStringLiteral("ACTIVE LOG")});
    ASSERT_EQ(run.d.Points.size(), 1);
    EXPECT_EQ(run.d.Points[0].Track, 1);
    // The first point with a position opens the track, and its memo line says so.
    EXPECT_TRUE(run.memo.last().endsWith(QStringLiteral("neuer Track")));
}

TEST(GarminRecords, TimeWithoutValueAndFloatsNotAvailable)
{
    // The no-time value maps to the epoch itself; other values count seconds from it, so one day
    // plus 3661 s is 1 January 1990, 01:01:01.
    EXPECT_EQ(GarminTime(0xFFFFFFFFu), rtl::EncodeDate(1989, 12, 31));
    EXPECT_EQ(GarminTime(86400 + 3661), rtl::EncodeDate(1990, 1, 1) + 3661 / 86400.0);
    // Floats of huge magnitude such as 1e25 or -1e21 read as 0.0; an ordinary value stays as it
    // is.
    EXPECT_EQ(GarminFloat(SingleToBytes(1.0e25f)), 0.0);
    EXPECT_EQ(GarminFloat(SingleToBytes(-1.0e21f)), 0.0);
    EXPECT_EQ(GarminFloat(SingleToBytes(1234.5f)), 1234.5);

    Decode run;
    run.d.TrackDataType = 301;
    run.feed(GarminIdTrackPoint, TrackPoint(301, 47.0, 100, 1.0e25f, true));
    ASSERT_EQ(run.d.Points.size(), 1);
    // The unusable altitude becomes 0, but the point is kept.
    EXPECT_EQ(run.d.Points[0].Altitude, 0);
    // A point without time is shown at the epoch, but no fix of a flight.
    run.feed(GarminIdTrackPoint, TrackPoint(301, 47.0, 0xFFFFFFFFu, 800));
    // The line of the timeless point shows the epoch date and numbers it as the second point of
    // the first track.
    EXPECT_TRUE(run.memo[1].contains(QStringLiteral("31.12.1989   0:00:00 UTC  N "))) << run.memo[1].toStdString();
    EXPECT_TRUE(run.memo[1].startsWith(QStringLiteral("1. Track:    2. Punkt:  "))) << run.memo[1].toStdString();
    EXPECT_EQ(run.d.Points.size(), 1);
    // The timeless point is counted as dropped and not added.
    EXPECT_EQ(run.d.Dropped, 1);
}

// A point that cannot be a fix on the earth (its time before 1990 or after
// the latest a fix may have, its height beyond 20 km) is neither listed nor written: it is
// dropped like a point without position and counted, and the end of the
// track log says how many went.
TEST(GarminRecords, ImpossibleFixesAreDroppedAndCounted)
{
    Decode run;
    // Now bounds the latest time a fix may have; the 2039 point lies beyond it.
    run.d.Now = rtl::EncodeDate(2011, 7, 27);
    run.d.TrackDataType = 304;
    run.feed(GarminIdTrackHeader, {});
    run.feed(GarminIdTrackPoint, TrackPoint(304, 46.0, 100, 25000));   // 25 km up
    run.feed(GarminIdTrackPoint, TrackPoint(304, 46.0, 101, 500));
    run.feed(GarminIdTrackPoint, TrackPoint(304, 46.0, 50u * 365 * 86400, 500));   // in 2039
    // A height of -5000 m is dropped as well.
    run.feed(GarminIdTrackPoint, TrackPoint(304, 46.0, 102, -5000));
    run.feed(GarminIdTrackPoint, TrackPoint(304, 46.0, 103, 510));
    EXPECT_EQ(run.d.Tracks, 1);
    ASSERT_EQ(run.d.Points.size(), 2);
    EXPECT_EQ(run.d.Points[0].Altitude, 500);
    EXPECT_EQ(run.d.Points[1].Altitude, 510);
    EXPECT_EQ(run.d.Dropped, 3);
    const GarminRecordEffects fx = run.feed(GarminIdTransferComplete, QByteArray("\x06\x00", 2));
    // The completion line counts only the kept points.
    EXPECT_EQ(fx.Panel2, QStringLiteral("transfer track log complete (2 Punkte)"));
    EXPECT_EQ(run.memo.last(), QStringLiteral("3 Punkte mit unmöglicher Position, Höhe oder Zeit verworfen"));

    // Starting a new download clears the dropped count.
    run.d.ResetDownload();
    EXPECT_EQ(run.d.Dropped, 0);
}

TEST(GarminRecords, ShortD154RecordReadsAltitudeAndSymbolAsZero)
{
    Decode run;
    run.d.WaypointType = 154;
    QByteArray full(126, '\0');
    full.replace(0, 6, "GIPFEL");
    // In the full 126-byte D154 record the altitude sits at offset 118 and the symbol at 124.
    qToLittleEndian<quint16>(1234, full.data() + 118);
    qToLittleEndian<quint16>(8193, full.data() + 124);
    run.feed(GarminIdWaypoint, full);
    EXPECT_TRUE(run.memo[0].endsWith(QStringLiteral("1234 us hwy symbol"))) << run.memo[0].toStdString();

    // A 60-byte record ends before those fields, yet still gives a line, with blanks where
    // altitude and symbol would stand, and counts as a waypoint.
    run.feed(GarminIdWaypoint, full.left(60));
    ASSERT_EQ(run.memo.size(), 2);
    EXPECT_TRUE(run.memo[1].startsWith(QStringLiteral("GIPFEL  ")));
    EXPECT_TRUE(run.memo[1].endsWith(QString(40, u' '))) << run.memo[1].toStdString();
    EXPECT_EQ(run.d.Waypoints, 2);
}

TEST(GarminRecords, D108WaypointLineAndUnsupportedType)
{
    Decode run;
    run.d.WaypointType = 108;
    QByteArray b(60, '\0');
    // D108 keeps its altitude as a float at offset 32 and its ident from offset 48.
    Put32(b, 32, SingleToBytes(1500.25f));
    b.replace(48, 5, "START");
    run.feed(GarminIdWaypoint, b);
    EXPECT_TRUE(run.memo[0].startsWith(QStringLiteral("START ")));
    // 1500.25 lies halfway between two one-decimal values, so either rounding is accepted.
    EXPECT_TRUE(run.memo[0].contains(QStringLiteral("alt: 1500.2m  ")) ||
                run.memo[0].contains(QStringLiteral("alt: 1500.3m  ")));
    b.fill('\0');
    run.feed(GarminIdWaypoint, b);
    EXPECT_TRUE(run.memo[1].startsWith(u' '));   // empty ident

    // With no waypoint type known the record is not decoded, only reported as unsupported.
    run.d.WaypointType = 0;
    run.feed(GarminIdWaypoint, b);
    EXPECT_EQ(run.memo[2], QStringLiteral("WPT-Format nicht unterstützt"));
}

TEST(GarminRecords, CountsCompletionAndQuietDecoding)
{
    Decode run;
    run.d.Usb = true;
    // The count is a 16-bit value, low byte first: 0x2C 0x01 is 300, which also becomes the
    // progress maximum; with Usb set, the effects also ask for packets to be collected.
    GarminRecordEffects fx = run.feed(GarminIdRecords, QByteArray("\x2C\x01", 2));
    EXPECT_EQ(run.d.RecordsExpected, 300);
    EXPECT_TRUE(fx.CollectPackets);
    EXPECT_EQ(fx.ProgressMax, 300);
    EXPECT_EQ(run.memo.last(), QStringLiteral("Anzahl der folgenden Records: 300"));

    run.d.Quiet = true;
    run.d.TrackDataType = 301;
    run.feed(GarminIdTrackPoint, TrackPoint(301, 47.0, 10, 100, true));
    run.feed(GarminIdTrackPoint, TrackPoint(301, 47.0, 11, 100));
    // In quiet mode the track points add no memo lines; only the earlier count line remains.
    EXPECT_EQ(run.memo.size(), 1);
    run.d.Quiet = false;
    // The completion with data 6 closes the track log; the effects show the save action and stop
    // the timer.
    fx = run.feed(GarminIdTransferComplete, QByteArray("\x06\x00", 2));
    EXPECT_TRUE(fx.ShowSave);
    EXPECT_TRUE(fx.StopTimer);
    EXPECT_EQ(fx.Panel2, QStringLiteral("transfer track log complete (2 Punkte)"));

    // An unknown record id is reported by its number.
    run.feed(77, {});
    EXPECT_EQ(run.memo.last(), QStringLiteral("Unbekannter RecordTyp 77"));
    // Product id 0x019A is 410 and software version 0x01F4 is 500; each following NUL-terminated
    // string gets its own memo line, and the product text joins the first string with the product
    // id.
    run.feed(GarminIdProductData, QByteArray("\x9A\x01\xF4\x01" "Outdoor GPS\0" "VERBMAP\0", 24));
    EXPECT_EQ(run.d.GpsProductText, QStringLiteral("Outdoor GPS - 410"));
    EXPECT_EQ(run.memo.mid(run.memo.size() - 4),
              (QStringList{QStringLiteral("ProductID: 410  SoftwareVers.: 500"), QStringLiteral("Outdoor GPS"),
                           QStringLiteral("VERBMAP"), QStringLiteral(" ")}));

    // USB packets: id and size count modulo 256.
    TAppPacket packet{0x100 + GarminIdRecords, 0x100 + 2, QByteArray("\x05\x00\x09", 3)};
    AppPacketAnalyse(run.d, packet, {});
    EXPECT_EQ(run.d.RecordsExpected, 5);
}

} // namespace
