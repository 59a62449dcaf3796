// The track and point choice of the Garmin read-out and the file made from
// it, without a window.

#include "mainprogram/devices/garmin/garminreadout.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/igcheader.h"
#include "platform/datetime.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Every point lies on this UTC day, so expected dates and times can be built from it.
const rtl::TDateTime Day = rtl::EncodeDate(2011, 7, 26);

// Times are given in seconds of the day and divided by SecsPerDay because TDateTime counts in
// days; latitude is stored in radians, and longitude is fixed at 11°.
GarminTrackPoint Point(int track, double secondsOfDay, double latDeg = 47.0, int alt = 800)
{
    GarminTrackPoint p;
    p.Latitude = latDeg * DegToRad;
    p.Longitude = 11.0 * DegToRad;
    p.Time = Day + secondsOfDay / rtl::SecsPerDay;
    p.Altitude = alt;
    p.Track = track;
    return p;
}

TIgcHeader Header()
{
    // A header with just the pilot set, enough for a file to be produced.
    TIgcHeader h;
    h.IgcPilot = QStringLiteral("Erika Muster");
    return h;
}

} // namespace

TEST(GarminReadout, TrackItemsAndTheTrackOfOnePoint)
{
    GarminDecoder d;
    d.TrackHeaderType = 310;
    d.TrackNames = {QStringLiteral("ACTIVE LOG"), QStringLiteral("SAVED")};
    d.Points = {Point(1, 36000), Point(1, 36010), Point(1, 36020), Point(2, 40000)};
    // Points are grouped by track number into runs, each with the index of its first point: the
    // single track-2 point starts at index 3.
    const QList<GarminTrackRun> runs = GarminTrackRuns(d.Points);
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[1].First, 3);
    // Track names are taken in order of track number; 36000 and 36020 seconds give the span
    // 10:00:00 - 10:00:20, and the run's three points are counted.
    EXPECT_EQ(GarminTrackItemText(d, runs[0]), QStringLiteral("Track 1:    ACTIVE LOG ") + rtl::DateToStr(Day)
                                                   + QStringLiteral(" 10:00:00 - 10:00:20 UTC 3 Punkte"));
    // A run below GarminMinTrackPoints shows no times, only that the track is not valid.
    EXPECT_EQ(GarminTrackItemText(d, runs[1]), QStringLiteral("Track 2:    SAVED  kein gültiger Track"));
    EXPECT_EQ(runs[1].Count < GarminMinTrackPoints, true);
}

TEST(GarminReadout, PointEntriesAndSpeed)
{
    // 0.000005 day apart: the same time, the speed shows 9999.0.
    const QList<GarminTrackPoint> points = {Point(1, 36000, 47.0, 5), Point(1, 36000.432, 47.001, 1500),
                                            Point(1, 36060, 47.01, 0)};
    // The first point has no predecessor, so no speed appears, and its 5 m altitude is
    // right-aligned.
    const QString first = GarminPointEntryText(points, 0, 1);
    EXPECT_TRUE(first.startsWith(QStringLiteral("Nr.    1  ") + rtl::DateTimeToStr(points[0].Time) + QStringLiteral("   N ")));
    EXPECT_FALSE(first.contains(QStringLiteral("km/h")));
    EXPECT_TRUE(first.endsWith(QStringLiteral("    5 m "))) << first.toStdString();
    EXPECT_TRUE(GarminPointEntryText(points, 1, 2).contains(QStringLiteral("9999.0 km/h  1500 m ")));
    // GarminSpeedOfSameTime is the 9999.0 the entry shows when two points share a time.
    EXPECT_DOUBLE_EQ(GarminPointSpeed(points, 1), GarminSpeedOfSameTime);
    const double v = GarminPointSpeed(points, 2);
    // Distance is the 0.009° latitude step along the earth's radius; time is 60 - 0.432 = 59.568
    // s, turned into hours to give km/h.
    EXPECT_NEAR(v, 0.009 * DegToRad * EarthRadiusKm / (59.568 / 3600), 0.01);   // 1 km in 59.6 s
    // With altitude 0 the entry ends after the speed and blanks, with no metres printed.
    EXPECT_TRUE(GarminPointEntryText(points, 2, 3).endsWith(QStringLiteral(" km/h   ")));
}

// Points of the ticked tracks are numbered as listed; unticked ones between
// written ones are reported before the next written point.
TEST(GarminReadout, FileOfTheTickedPoints)
{
    QList<GarminTrackPoint> points;
    points.append(Point(1, 30000));
    for (int i = 1; i <= 10; ++i)
        points.append(Point(2, 36000 + 10 * i));
    // Only points of the ticked tracks are listed, by index: track 2 holds the ten points after
    // the single track-1 point at index 0.
    const QList<int> listed = GarminListedPoints(points, {2});
    ASSERT_EQ(listed.size(), 10);
    EXPECT_EQ(listed.first(), 1);
    const struct {
        QList<int> unticked;
        QString dropLine;
        int before;   // number of the point the line precedes
    } cases[] = {
        {{5, 6, 7}, QStringLiteral("LXVT 3 Trackpoints removed by user"), 8},
        {{1, 2}, QString(), 0},
    };
    for (const auto &c : cases) {
        // Ticks follow the listed order while the cases number points from 1, hence n - 1.
        QList<bool> ticked(10, true);
        for (int n : c.unticked)
            ticked[n - 1] = false;
        const QStringList lines = IgcFromFixesLines(GarminIgcLayout(QStringLiteral("eTrex - 130"), false),
                                                    GarminIgcFixes(points, listed, ticked), Header(), Day);
        EXPECT_EQ(lines.first(), QStringLiteral("AXVT eTrex - 130"));
        // Unticking points 1 and 2 drops them with no report line, since no written point came
        // before them; only a gap between written points is reported.
        EXPECT_EQ(lines.filter(QStringLiteral("Trackpoints removed")).size(), c.dropLine.isEmpty() ? 0 : 1);
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^B"))).size(), 10 - c.unticked.size());
        if (!c.dropLine.isEmpty()) {
            const qsizetype at = lines.indexOf(c.dropLine);
            ASSERT_GT(at, 0);
            // Point n of track 2 is at 36000 + 10n seconds, so point 8 is at 10:01:20 and its B
            // record starts B100120, the seconds being 10 × 8 - 60.
            EXPECT_TRUE(lines[at + 1].startsWith(QStringLiteral("B1001%1").arg(10 * c.before - 60, 2, 10, QChar(u'0'))))
                << lines[at + 1].toStdString();
        }
    }
}

// Centimetre resolution: 47° 12.345678' gives 4712345 and LAD 68, without it 4712346.
TEST(GarminReadout, CentimetreResolution)
{
    const QList<GarminTrackPoint> points = {Point(1, 36000, 47 + 12.345678 / 60), Point(1, 36010, 47.5)};
    const QList<bool> ticked{true, true};
    for (bool cm : {true, false}) {
        const QStringList lines = IgcFromFixesLines(GarminIgcLayout(QStringLiteral("GPS"), cm),
                                                    GarminIgcFixes(points, {0, 1}, ticked), Header(), Day);
        const QStringList b = lines.filter(QRegularExpression(QStringLiteral("^B")));
        ASSERT_EQ(b.size(), 2);
        // Latitude digits start at column 7 of the B record.
        EXPECT_EQ(b[0].mid(7, 7), cm ? QStringLiteral("4712345") : QStringLiteral("4712346"));
        EXPECT_EQ(lines.contains(QStringLiteral("I023637LAD3839LOD")), cm);
        if (cm)
            EXPECT_EQ(b[0].mid(35, 2), QStringLiteral("68"));
        else
            EXPECT_EQ(b[0].size(), 35);
    }
}
