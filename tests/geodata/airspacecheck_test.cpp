/*
 * Tests the airspace check. PointInAirspace decides whether a position lies inside an airspace
 * polygon. AirspacePunkte marks each track fix with the colour, lowest floor, highest ceiling and
 * in-band flag of the airspaces over it, and returns how many fixes lie inside such a band.
 * SmallestAirspaceAt picks the airspace with the least area under a position. Positions and
 * polygons are in radians, built from degrees by the helpers, and fixes and airspaces are both
 * counted from index 1. The last test loads a real airspace file and checks every fix against a
 * plain reference that tests each airspace within AirspaceCheckRadius of its centre.
 */
#include "mainprogram/geodata/airspaces.h"

#include "mainprogram/geodata/airspacelimit.h"
#include "platform/rtl.h"
#include "qtprint.h"
#include "testkit.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Degrees to radians; every position handed to the airspace code is in radians.
constexpr double kDeg = 3.14159265358979323846 / 180.0;

TLatLon deg(double lat, double lon) { return {lat * kDeg, lon * kDeg}; }

// A square airspace of `size` degrees with its south-west corner at (lat, lon).
TAirspace square(double lat, double lon, double size, const char *lower, const char *upper, int32_t color)
{
    TAirspace a;
    a.Name = QStringLiteral("SQ");
    a.Lower = QString::fromLatin1(lower);
    a.Upper = QString::fromLatin1(upper);
    a.Class = u'R';
    // Corners run south-west, north-west, north-east, south-east, so the boundary goes once round
    // the square without crossing itself.
    a.Points = {deg(lat, lon), deg(lat + size, lon), deg(lat + size, lon + size), deg(lat, lon + size)};
    a.PointCount = 4;
    // The centre is set by hand because the distance filter measures from CentreLat and CentreLon;
    // Area keeps its default, and the SmallestAirspaceAt test sets it itself.
    a.CentreLat = (lat + size / 2) * kDeg;
    a.CentreLon = (lon + size / 2) * kDeg;
    a.Color = color;
    return a;
}

void addFix(LoadedFlight &f, double lat, double lon, int alt)
{
    // Pre-increment, so fixes are stored from index 1 to match the loops over 1..TrackPointCount,
    // and index 0 is never written.
    const int i = ++f.TrackPointCount;
    f.TrackLat[i] = lat * kDeg;
    f.TrackLon[i] = lon * kDeg;
    f.TrackAlt[i] = alt;
}

} // namespace

TEST(AirspaceCheck, PointInPolygon)
{
    const TAirspace a = square(47, 8, 1, "GND", "FL100", 1);
    EXPECT_TRUE(PointInAirspace(a, deg(47.5, 8.5)));
    // Close to the south-east corner, but still inside.
    EXPECT_TRUE(PointInAirspace(a, deg(47.01, 8.99)));
    // North of, west of and south-east of the square: all three are outside.
    EXPECT_FALSE(PointInAirspace(a, deg(48.5, 8.5)));
    EXPECT_FALSE(PointInAirspace(a, deg(47.5, 7.5)));
    EXPECT_FALSE(PointInAirspace(a, deg(46.5, 9.5)));
    // A concave boundary: the notch of a U is outside.
    TAirspace u = a;
    // A U that opens to the north: arms at longitudes 8–8.3 and 8.7–9 reach up to 48°, and a base
    // from 47° to 47.3° joins them; the notch between 8.3 and 8.7 above 47.3 is not part of the
    // airspace.
    u.Points = {deg(47, 8), deg(48, 8), deg(48, 8.3), deg(47.3, 8.3), deg(47.3, 8.7), deg(48, 8.7), deg(48, 9), deg(47, 9)};
    u.PointCount = 8;
    EXPECT_FALSE(PointInAirspace(u, deg(47.8, 8.5)));
    EXPECT_TRUE(PointInAirspace(u, deg(47.8, 8.1)));
    EXPECT_TRUE(PointInAirspace(u, deg(47.1, 8.5)));
    // An airspace without points contains nothing.
    TAirspace empty;
    EXPECT_FALSE(PointInAirspace(empty, deg(0, 0)));
}

TEST(AirspaceCheck, BandIsAccumulatedAndBothLimitsAreOutside)
{
    AirspaceData data;
    // 1000 ft = 305 m, 3000 ft = 914 m; 6562 ft = 2000 m, 9843 ft = 3000 m.
    data.AirspaceList.push_back(square(47, 8, 1, "GND", "1000ft MSL", 0x111111));
    // Overlaps the northern half of the first square, from 47.5° to 48°, at 2000–3000 m.
    data.AirspaceList.push_back(square(47.5, 8, 1, "6562ft MSL", "9843ft MSL", 0x222222));
    // Far to the south, with both limits at the ground: a fix under it gets its colour but can
    // never be in its band.
    data.AirspaceList.push_back(square(40, 8, 1, "GND", "SFC", 0x333333));
    data.AirspaceCount = 3;

    LoadedFlight f;
    addFix(f, 47.2, 8.5, 200);    // inside the first only
    addFix(f, 47.7, 8.5, 1500);   // under both: band 0 .. 3000 m
    addFix(f, 47.7, 8.5, 3000);   // exactly at the ceiling
    addFix(f, 47.2, 8.5, 0);      // exactly at the floor
    addFix(f, 49.0, 8.5, 1000);   // outside every airspace
    addFix(f, 40.5, 8.5, 0);      // limits both 0
    addFix(f, 40.5, 8.5, -10);

    // Only fixes 1 and 2 are in a band. Fix 2 at 1500 m lies within neither airspace's own limits
    // (0–305 m and 2000–3000 m), yet it counts, because the band runs from the lowest floor, 0, to
    // the highest ceiling, 3000. Both limits are strict, so fixes 3 and 4 are out.
    EXPECT_EQ(AirspacePunkte(f, data, true), 2);
    // Entry 0 fills the place of the unused fix 0; where two airspaces cover a fix, the expected
    // colour is that of the later one in the list.
    const struct {
        int color, floor, ceiling;
        bool in;
    } expected[] = {{0, 0, 0, false},
                    {0x111111, 0, 305, true},   {0x222222, 0, 3000, true}, {0x222222, 0, 3000, false},
                    {0x111111, 0, 305, false},  {0, 0, 0, false},          {0x333333, 0, 0, false},
                    {0x333333, 0, 0, false}};
    for (int i = 1; i <= f.TrackPointCount; ++i) {
        EXPECT_EQ(f.TrackAirspaceColor[i], expected[i].color) << i;
        EXPECT_EQ(f.TrackAirspaceFloor[i], expected[i].floor) << i;
        EXPECT_EQ(f.TrackAirspaceCeiling[i], expected[i].ceiling) << i;
        EXPECT_EQ(f.TrackInAirspace[i] != 0, expected[i].in) << i;
        // TrackAirspaceHit mirrors TrackInAirspace for every fix.
        EXPECT_EQ(f.TrackAirspaceHit[i], f.TrackInAirspace[i]) << i;
    }

    // Switched off, the results of the earlier check are gone.
    EXPECT_EQ(AirspacePunkte(f, data, false), 0);
    for (int i = 1; i <= f.TrackPointCount; ++i) {
        EXPECT_EQ(f.TrackAirspaceColor[i], 0);
        EXPECT_EQ(f.TrackAirspaceCeiling[i], 0);
        EXPECT_FALSE(f.TrackInAirspace[i]);
    }
}

TEST(AirspaceCheck, UnlimitedCeilingAndTheDistanceFilter)
{
    AirspaceData data;
    // FL 100 is 10000 ft, about 3048 m, so the fix at 9000 m is inside as long as the unlimited
    // ceiling lies above it.
    data.AirspaceList.push_back(square(47, 8, 1, "FL 100", "UNLIM", 5));
    // Larger than the filter radius: only fixes near its centre are tested.
    data.AirspaceList.push_back(square(0, 0, 10, "GND", "FL 50", 6));
    data.AirspaceCount = 2;
    LoadedFlight f;
    addFix(f, 47.5, 8.5, 9000);
    // At the big square's centre and at 100 m, below its FL 50 ceiling: in.
    addFix(f, 5, 5, 100);
    // Inside the big square's polygon but near its corner, far from its centre: the distance
    // filter leaves it untested, so it gets no colour.
    addFix(f, 0.5, 0.5, 100);
    EXPECT_EQ(AirspacePunkte(f, data, true), 2);
    // The unlimited ceiling is stored in metres, converted with the library's own constants.
    EXPECT_EQ(f.TrackAirspaceCeiling[1], rtl::Round(AirspaceUnlimitedFeet / AirspaceFeetPerMetre));
    EXPECT_TRUE(f.TrackInAirspace[2]);
    EXPECT_EQ(f.TrackAirspaceColor[3], 0);
}

TEST(AirspaceCheck, SmallestAirspaceUnderTheCursor)
{
    AirspaceData data;
    // small lies wholly inside big; same repeats small with another colour and an equal area.
    TAirspace big = square(47, 8, 1, "GND", "FL100", 1), small = square(47.2, 8.2, 0.2, "GND", "FL100", 2);
    big.Area = 1e-4;
    small.Area = 1e-5;
    TAirspace same = small;
    same.Color = 3;
    // Index 0 is an empty entry, and AirspaceCount = 3 covers big, small and same.
    data.AirspaceList = {TAirspace(), big, small, same};
    data.AirspaceCount = 3;
    // Inside all three: the smaller area wins, and of the two equal areas the one at index 2 is
    // returned.
    EXPECT_EQ(SmallestAirspaceAt(data, deg(47.3, 8.3)), 2);
    // Only big covers this point.
    EXPECT_EQ(SmallestAirspaceAt(data, deg(47.8, 8.8)), 1);
    EXPECT_EQ(SmallestAirspaceAt(data, deg(46, 8)), 0);
}

// The box test before the polygon test must not change a single result:
// the German airspaces against fixes spread over the country, compared with
// the plain test of every airspace within the distance limit.
TEST(AirspaceCheck, BoxFilterKeepsEveryResultOfThePlainTest)
{
    VTX_REQUIRE_TESTDATA(path, "openair/2026_03_Airspace_Germany_OA1.txt");
    AirspaceData data;
    data.AirspaceFileName = path;
    // AirInit returns its messages; an empty list means the file was read.
    ASSERT_TRUE(AirInit(data).empty());

    LoadedFlight f;
    // A grid of fixes about 0.11° by 0.13° apart over the area. The altitude, (lat·1000) mod 4000,
    // changes from fix to fix: near 47.3° it is about 3300 m.
    for (double lat = 47.3; lat < 55.0; lat += 0.11)
        for (double lon = 6.0; lon < 15.0; lon += 0.13)
            addFix(f, lat, lon, static_cast<int>(lat * 1000) % 4000);
    const int inside = AirspacePunkte(f, data, true);
    EXPECT_GT(inside, 100);

    // The reference tests every airspace whose centre lies within AirspaceCheckRadius and that
    // contains the fix, with no box test in front.
    int reference = 0, colored = 0;
    for (int i = 1; i <= f.TrackPointCount; ++i) {
        const TLatLon p{f.TrackLat[i], f.TrackLon[i]};
        // floor starts above any limit and is reset to 0 when no airspace matched, the value
        // AirspacePunkte reports then.
        int32_t color = 0, ceiling = 0, floor = 100000;
        bool in = false;
        for (int k = 1; k <= data.AirspaceCount; ++k) {
            const TAirspace &a = data.AirspaceList[k];
            // Haversine: h is the squared half-chord, and 2·atan2(√h, √(1−h)) is the central angle
            // in radians, which is compared with AirspaceCheckRadius.
            const double s1 = std::sin((p.Lat - a.CentreLat) / 2), s2 = std::sin((p.Lon - a.CentreLon) / 2);
            const double h = s1 * s1 + std::cos(p.Lat) * std::cos(a.CentreLat) * s2 * s2;
            if (2 * std::atan2(std::sqrt(h), std::sqrt(1 - h)) > AirspaceCheckRadius || !PointInAirspace(a, p))
                continue;
            // 3.2808 feet per metre. The band grows to the highest ceiling and lowest floor seen
            // so far, so a fix can fall in it only after a later airspace widens it; the colour is
            // that of the last match.
            ceiling = std::max<int32_t>(ceiling, rtl::Round(AirspaceLimitFeet(a.Upper) / 3.2808));
            floor = std::min<int32_t>(floor, rtl::Round(AirspaceLimitFeet(a.Lower) / 3.2808));
            color = a.Color;
            in = in || (floor < f.TrackAlt[i] && f.TrackAlt[i] < ceiling);
        }
        if (floor == 100000)
            floor = 0;
        reference += in;
        colored += color != 0;
        // ASSERT stops at the first fix that differs and names its index.
        ASSERT_EQ(f.TrackAirspaceColor[i], color) << i;
        ASSERT_EQ(f.TrackAirspaceCeiling[i], ceiling) << i;
        ASSERT_EQ(f.TrackAirspaceFloor[i], floor) << i;
        ASSERT_EQ(f.TrackInAirspace[i] != 0, in) << i;
    }
    EXPECT_EQ(inside, reference);
    // More fixes lie under some airspace than inside its band, so the grid also covers fixes that
    // are coloured but out.
    EXPECT_GT(colored, inside);
}
