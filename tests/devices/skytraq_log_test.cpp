// Decoding a SkyTraq log flash into fixes and the track list.

#include "mainprogram/instruments/fixplausibility.h"
#include "mainprogram/instruments/skytraq/skytraqlog.h"
#include "mainprogram/flight/geodesy.h"
#include "skytraqsim.h"
#include "testkit.h"

#include <QFile>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <cmath>

namespace {

using rtl::EncodeDate;
using rtl::EncodeTime;

using skytraqsim::compactFix;
using skytraqsim::erased;
using skytraqsim::fullFix;

// The whole-metre ECEF position every synthetic full fix in these tests starts from; compact fixes
// then move relative to it.
constexpr int X0 = 4251842, Y0 = 725215, Z0 = 4683404;   // near 47.5 N 9.7 E
// The computer's date handed to the decoder; it decides how far the chip's 10-bit week count is
// rolled forward.
const rtl::TDateTime Today = EncodeDate(2026, 12, 13);

// Week 1548 of the chip's 10-bit count (524) is September 2009.
constexpr int Week2009 = 524;

// Compares a decoded fix with the shared geodetic conversion of the expected ECEF point: latitude
// and longitude are radians held to 1e-12, and the height is held to a micrometre.
void expectAt(const NavinFix &f, double x, double y, double z)
{
    const TVector3 g = EcefToGeodetic({x, y, z});
    EXPECT_NEAR(f.Lat, g[0], 1e-12);
    EXPECT_NEAR(f.Lon, g[1], 1e-12);
    EXPECT_NEAR(f.EllipsoidHeight, g[2], 1e-6);
}

TEST(SkytraqLog, CompactStepsMoveEachAxis)
{
    // A step code 512 is -1 m, 1023 is -512 m, 511 is +511 m.
    for (int metres : {-1, -512, 511, 0, 37}) {
        SCOPED_TRACE(metres);
        // Each compact fix moves one more axis, so fix 1 differs in x only, fix 2 in x and y, and
        // fix 3 in all three; the trailing erased bytes end decoding without adding a fix.
        const QByteArray raw = fullFix(Week2009, 0, X0, Y0, Z0) + compactFix(5, metres, 0, 0)
            + compactFix(5, 0, metres, 0) + compactFix(5, 0, 0, metres, 1023) + erased(4);
        const auto r = SkytraqDecodeLog(raw, Today);
        ASSERT_EQ(r.Fixes.size(), 4u);
        expectAt(r.Fixes[1], X0 + metres, Y0, Z0);
        expectAt(r.Fixes[2], X0 + metres, Y0 + metres, Z0);
        expectAt(r.Fixes[3], X0 + metres, Y0 + metres, Z0 + metres);
        EXPECT_EQ(r.Fixes[3].Speed, 1023);
        // Three compact fixes of 5 s each put the last fix 15 s after the full fix; times are in
        // days, hence the SecsPerDay factor.
        EXPECT_NEAR((r.Fixes[3].Time - r.Fixes[0].Time) * rtl::SecsPerDay, 15.0, 1e-3);
    }
}

TEST(SkytraqLog, LongPauseStartsANewTrack)
{
    // The pauses are timed relative to the previous fix: a 92-minute pause stays in track 1, while
    // a 93-minute pause starts track 2, so the limit lies between them; the final full fix at
    // time-of-week 100000 is far after 12101 and starts track 3.
    const QByteArray raw = fullFix(Week2009, 1000, X0, Y0, Z0) + compactFix(92 * 60, 0, 0, 0)
        + compactFix(93 * 60, 0, 0, 0) + compactFix(1, 0, 0, 0) + fullFix(Week2009, 100000, X0, Y0, Z0);
    const auto r = SkytraqDecodeLog(raw, Today);
    ASSERT_EQ(r.Fixes.size(), 5u);
    const int tracks[] = {1, 1, 2, 2, 3};
    // Fix numbers restart at 1 in each track, and tracks count from 1.
    const int numbers[] = {1, 2, 1, 2, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.Fixes[i].Track, tracks[i]) << i;
        EXPECT_EQ(r.Fixes[i].FixInTrack, numbers[i]) << i;
    }
    // One entry per track; a track holding a single fix is disabled and gets the text checked
    // below.
    const auto entries = TrackEntries(r.Fixes);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_TRUE(entries[0].Enabled);
    EXPECT_TRUE(entries[1].Enabled);
    EXPECT_FALSE(entries[2].Enabled);   // a single fix
    EXPECT_EQ(entries[2].Text, "Track 3:     kein gültiger Track");
    // A track entry's start and end are the times of its first and last fix.
    EXPECT_EQ(entries[1].Start, r.Fixes[2].Time);
    EXPECT_EQ(entries[1].End, r.Fixes[3].Time);
}

TEST(SkytraqLog, OldWeeksRollForwardAsOftenAsNeeded)
{
    // Week 0 is 1999-08-22; seen from 2040 it is two roll-overs later.
    const auto r = SkytraqDecodeLog(fullFix(0, 3600, X0, Y0, Z0), EncodeDate(2040, 1, 1));
    ASSERT_EQ(r.Fixes.size(), 1u);
    // Week 0 plus two roll-overs of 1024 weeks lands on 2038-11-21; 3600 s into the week is
    // 01:00:00 GPS, and removing 18 leap seconds gives 00:59:42 UTC.
    EXPECT_NEAR(r.Fixes[0].Time, EncodeDate(2038, 11, 21) + EncodeTime(0, 59, 42, 0), 1e-8);
    // Seen from 2010 it stays where it is.
    const auto early = SkytraqDecodeLog(fullFix(0, 3600, X0, Y0, Z0), EncodeDate(2010, 1, 1));
    // The same fix near 1999 takes the offset of 13 s, giving 00:59:47.
    EXPECT_NEAR(early.Fixes[0].Time, EncodeDate(1999, 8, 22) + EncodeTime(0, 59, 47, 0), 1e-8);
}

TEST(SkytraqLog, GpsTimeBecomesUtc)
{
    struct Case {
        rtl::TDateTime Gps;
        int Seconds;
    };
    // The dates sit on both sides of leap seconds: 2012-06-30 still differs by 15 s and 2012-07-02
    // by 16 s, while from 2017 on the difference stays 18 s.
    const Case cases[] = {
        {EncodeDate(2000, 5, 1), 13},  {EncodeDate(2006, 6, 1), 14},  {EncodeDate(2009, 9, 10), 15},
        {EncodeDate(2012, 6, 30), 15}, {EncodeDate(2012, 7, 2), 16},  {EncodeDate(2016, 1, 1), 17},
        {EncodeDate(2017, 1, 2), 18},  {EncodeDate(2030, 1, 1), 18},
    };
    for (const Case &c : cases)
        EXPECT_NEAR((c.Gps - GpsToUtc(c.Gps)) * rtl::SecsPerDay, c.Seconds, 1e-6) << qPrintable(rtl::DateToStr(c.Gps));
}

TEST(SkytraqLog, ErasedMemoryGivesOneDisabledEntry)
{
    // Two sectors of FF bytes yield no fixes and are not flagged as an unknown entry, yet the list
    // still shows one disabled entry numbered 0.
    const auto r = SkytraqDecodeLog(erased(2 * 4096), Today);
    EXPECT_TRUE(r.Fixes.empty());
    EXPECT_FALSE(r.UnknownEntry);
    const auto entries = TrackEntries(r.Fixes);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Text, "Track 0:     kein gültiger Track");
    EXPECT_FALSE(entries[0].Enabled);
}

TEST(SkytraqLog, DecodingEndsAtUnknownOrCutEntries)
{
    const QByteArray two = fullFix(Week2009, 0, X0, Y0, Z0) + compactFix(5, 1, 1, 1);
    // Two zero bytes are no known entry: decoding stops there, so the compact fix after them is
    // not decoded.
    const auto unknown = SkytraqDecodeLog(two + QByteArray(2, '\0') + compactFix(5, 1, 1, 1), Today);
    EXPECT_TRUE(unknown.UnknownEntry);
    EXPECT_EQ(unknown.Fixes.size(), 2u);

    // Entries that would run past the data are not read.
    const auto cutFull = SkytraqDecodeLog(two + fullFix(Week2009, 100, X0, Y0, Z0).left(17), Today);
    EXPECT_FALSE(cutFull.UnknownEntry);
    EXPECT_EQ(cutFull.Fixes.size(), 2u);
    EXPECT_EQ(cutFull.LeftOver, 17);
    // A compact fix is 8 bytes; 7 of them are left over.
    const auto cutCompact = SkytraqDecodeLog(two + compactFix(5, 1, 1, 1).left(7), Today);
    EXPECT_EQ(cutCompact.Fixes.size(), 2u);
    EXPECT_EQ(cutCompact.LeftOver, 7);
    EXPECT_EQ(SkytraqDecodeLog(two, Today).LeftOver, 0);
}

// A fix that cannot lie on the earth is neither kept nor does it start a
// track; the decoder counts it.
TEST(SkytraqLog, FixesOutsideTheEarthsRangesAreDropped)
{
    // The far-off full fix, the compact fix relative to it and the fix more than 20 km up are the
    // three dropped fixes; the remaining full fix and compact fix continue track 1.
    const QByteArray raw = fullFix(Week2009, 1000, X0, Y0, Z0)
        + fullFix(Week2009, 1005, 2000000000, Y0, Z0)            // far out in space
        + compactFix(5, 1, 1, 1)                                 // ... and still there
        + fullFix(Week2009, 1015, X0, Y0, Z0 + 30000)            // 20 km up and more
        + fullFix(Week2009, 1020, X0, Y0, Z0) + compactFix(5, 1, 1, 1);
    const auto r = SkytraqDecodeLog(raw, Today);
    EXPECT_EQ(r.Dropped, 3);
    ASSERT_EQ(r.Fixes.size(), 3u);
    for (const NavinFix &f : r.Fixes) {
        EXPECT_EQ(f.Track, 1);
        EXPECT_LT(f.EllipsoidHeight, 1000);
    }
    // The last kept fix is number 3, so dropped fixes take no numbers and do not split the track.
    EXPECT_EQ(r.Fixes[2].FixInTrack, 3);

    // Seen from before the fix's own week (a computer whose clock is
    // behind), it is kept: the clock is no bound of a fix's time.
    const auto ahead = SkytraqDecodeLog(fullFix(Week2009, 1000, X0, Y0, Z0), EncodeDate(2009, 9, 1));
    EXPECT_EQ(ahead.Fixes.size(), 1u);
    EXPECT_EQ(ahead.Dropped, 0);

    // Random bytes give no impossible fix.
    QByteArray noise;
    // A linear congruential generator with a fixed seed gives the same 1 MiB of bytes on every
    // run, taking bits 16 to 23 of each state.
    quint32 x = 4711;
    for (int i = 0; i < 1 << 20; ++i) {
        x = x * 1103515245u + 12345u;
        noise.append(char(x >> 16));
    }
    // Each 4096-byte slice is decoded on its own, so every slice starts a fresh decode.
    for (qsizetype at = 0; at < noise.size(); at += 4096) {
        const auto garbage = SkytraqDecodeLog(noise.mid(at, 4096), Today);
        for (const NavinFix &f : garbage.Fixes)
            ASSERT_TRUE(IsPlausibleFixRadians(f.Lat, f.Lon, f.EllipsoidHeight, f.Time, Today)) << SkytraqDumpLine(f).toStdString();
    }
}

// One reference track point; the time stays text so it can be compared with the start of the dump
// line.
struct GpxPoint {
    double Lat, Lon, Ele;
    QString Time;
};

// Streams the XML: each trkpt element starts a point, and the ele and time elements that follow
// fill in the latest point; those seen before any trkpt are ignored. A file that does not open is
// recorded as a test failure.
std::vector<GpxPoint> readGpx(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    std::vector<GpxPoint> points;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("trkpt"))
            points.push_back({xml.attributes().value("lat").toDouble(), xml.attributes().value("lon").toDouble(), 0,
                              QString()});
        else if (xml.name() == QLatin1String("ele") && !points.empty())
            points.back().Ele = xml.readElementText().toDouble();
        else if (xml.name() == QLatin1String("time") && !points.empty())
            points.back().Time = xml.readElementText();
    }
    return points;
}

TEST(SkytraqLog, SharedDumpMatchesItsTrack)
{
    VTX_REQUIRE_TESTDATA(bin, "devices/skytraq.bin");
    VTX_REQUIRE_TESTDATA(gpx, "devices/skytraq.gpx");
    // From November 2028 the roll-over rule would move a 2009 log.
    const auto r = SkytraqDecodeLog(testkit::readFile(bin), EncodeDate(2026, 12, 13));
    const auto expected = readGpx(gpx);
    ASSERT_EQ(r.Fixes.size(), 217u);
    ASSERT_EQ(expected.size(), 217u);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const NavinFix &f = r.Fixes[i];
        // The shared ECEF conversion takes b = 6356752.31414 m, 0.1 mm short of
        // WGS84's; that moves the latitude by up to 1.5e-9 degrees.
        EXPECT_NEAR(f.Lat / DegToRad, expected[i].Lat, 2e-9);
        EXPECT_NEAR(f.Lon / DegToRad, expected[i].Lon, 1e-9);
        EXPECT_NEAR(f.EllipsoidHeight, expected[i].Ele, 1e-3);
        // The first 20 characters of a dump line are its UTC time, as in "2009-09-10T05:19:37Z".
        EXPECT_EQ(SkytraqDumpLine(f).left(20), expected[i].Time);
    }
    const auto entries = TrackEntries(r.Fixes);
    // A dump line holds the time, latitude and longitude in degrees to six places, and the height
    // to one decimal.
    EXPECT_EQ(SkytraqDumpLine(r.Fixes[0]), "2009-09-10T05:19:37Z 47.547750 9.679500 435.4");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Text, "Track 1:   10.09.2009 05:19:37 - 10.09.2009 05:37:37 UTC 217 Punkte");
    EXPECT_TRUE(entries[0].Enabled);
}

} // namespace
