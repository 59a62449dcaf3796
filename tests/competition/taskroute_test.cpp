/*
 * Tests UpdateTaskRoute on tasks laid out in kilometres around 46 N, 8 E. Under the centre method
 * the route runs through the waypoints; under the shortest method it touches cylinder edges, and
 * the distances, speed-section index and texts follow from that. Tasks are built by appending
 * points in order, so they sit at indices 1 to n. A random test checks the shortest route against
 * a separate grid-and-descent search.
 */
#include "mainprogram/competition/taskroute.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// A point `eastKm` east and `northKm` north of 46 N, 8 E.
TTurnpoint pointAt(double northKm, double eastKm, int radius, int kind = KindTurnpoint, const QString &name = "W")
{
    // North kilometres over the earth radius give radians of latitude. East kilometres are also
    // divided by cos 46°, about 0.69, because a radian of longitude is shorter there.
    TTurnpoint p;
    const double lat0 = 46.0 * DegToRad;
    p.Wpt.Lat = lat0 + northKm / EarthRadiusKm;
    p.Wpt.Lon = 8.0 * DegToRad + eastKm / (EarthRadiusKm * std::cos(lat0));
    p.Wpt.Name = name;
    p.Radius = radius;
    p.Kind = kind;
    return p;
}

CompetitionState taskOf(const std::vector<TTurnpoint> &points, int method)
{
    CompetitionState s;
    for (const TTurnpoint &p : points)
        AppendTaskPoint(s, p);
    s.TaskMethod = method;
    return s;
}

double fromCentreM(const TTurnpoint &p)
{
    // Metres from the cylinder centre to the route's touch point, for checking that the touch lies
    // on or inside the radius.
    return CentralAngle(p.Wpt.Lat, p.Wpt.Lon, p.TouchLat, p.TouchLon) * EarthRadiusM;
}

} // namespace

TEST(TaskRoute, ShortestRouteTouchesTwoCylindersFacingEachOther)
{
    // The centres are 10 km apart with radii 0.4 and 1 km, so touching the facing edges leaves 10
    // − 0.4 − 1.0 = 8.6 km. The bracket keeps the 10 km centre distance.
    CompetitionState s = taskOf({pointAt(0, 0, 400, KindTakeOff), pointAt(0, 10, 1000, KindSsEnd)}, MethodShortest);
    const std::vector<double> legs = UpdateTaskRoute(s);
    EXPECT_EQ(TaskDistanceText(s), "Gesamtstrecke 8.60 km  (10.00 km)");
    EXPECT_NEAR(fromCentreM(s.TaskPoints[1]), 400, 0.5);
    EXPECT_NEAR(fromCentreM(s.TaskPoints[2]), 1000, 0.5);
    // legs holds one entry per point plus index 0. Entry 1 is zero, and with a single leg entry 2
    // equals the whole distance.
    EXPECT_NEAR(legs[2], s.TaskDistance, 1e-9);
    EXPECT_DOUBLE_EQ(legs[1], 0);
}

TEST(TaskRoute, CentreMethodRunsThroughTheCentres)
{
    CompetitionState s = taskOf({pointAt(0, 0, 400, KindTakeOff), pointAt(0, 10, 1000, KindSsStart),
                                 pointAt(5, 10, 1000), pointAt(5, 0, 1000, KindSsEnd), pointAt(0, 0, 400)},
                                MethodCentres);
    UpdateTaskRoute(s);
    for (int i = 1; i <= s.TaskPointCount; ++i) {
        EXPECT_EQ(s.TaskPoints[i].TouchLat, s.TaskPoints[i].Wpt.Lat);
        EXPECT_EQ(s.TaskPoints[i].TouchLon, s.TaskPoints[i].Wpt.Lon);
    }
    EXPECT_DOUBLE_EQ(s.TaskDistance, s.TaskCentreDistance);
    // The speed section runs from point 2 to point 4: 5 km north, then 10 km west. That west leg
    // lies 5 km north of 46° but was laid out with cos 46°, so it is about 9.99 km. The text
    // therefore shows 14.99, while the value stays within 0.01 of 15.
    EXPECT_NEAR(s.TaskSsDistance, 15.0, 0.01);
    // Also under this method the start of the speed section is known.
    EXPECT_EQ(s.TaskSsIndex, 2);
    EXPECT_EQ(SpeedSectionText(s), "Geschwindigkeitsbereich 14.99 km");
}

TEST(TaskRoute, OnePointAndNoSpeedSection)
{
    CompetitionState s = taskOf({pointAt(0, 0, 400, KindTakeOff)}, MethodShortest);
    s.TaskSsIndex = 7;   // left from an earlier task
    const std::vector<double> legs = UpdateTaskRoute(s);
    ASSERT_EQ(legs.size(), 2u);
    EXPECT_EQ(TaskDistanceText(s), "Gesamtstrecke 0.00 km  (0.00 km)");
    EXPECT_EQ(SpeedSectionText(s), "Geschwindigkeitsbereich 0.00 km");
    EXPECT_EQ(s.TaskSsIndex, 0);
}

TEST(TaskRoute, GoalLineEndsAtItsCentreAndIdenticalEndsStayInside)
{
    TTurnpoint goal = pointAt(0, 10, 1000, KindSsEnd);
    goal.Shape = ShapeLine;
    CompetitionState s = taskOf({pointAt(0, 0, 400, KindTakeOff), goal}, MethodShortest);
    UpdateTaskRoute(s);
    EXPECT_EQ(s.TaskPoints[2].TouchLat, goal.Wpt.Lat);
    // A goal line is reached at its centre, so only the take-off radius comes off: 10 − 0.4 = 9.6
    // km.
    EXPECT_NEAR(s.TaskDistance, 9.6, 0.01);

    // Take-off and goal at the same place: the turnpoint range would leave
    // the task; it is held inside and the route stays finite.
    CompetitionState same = taskOf({pointAt(0, 0, 400), pointAt(0, 0, 400)}, MethodShortest);
    UpdateTaskRoute(same);
    EXPECT_TRUE(std::isfinite(same.TaskDistance));
    // Each touch point lies within 400 m of the shared centre, so the route cannot exceed 0.8 km.
    EXPECT_LE(same.TaskDistance, 0.81);
}

TEST(TaskRoute, StartInsideTheStartCylinderKeepsTheCentre)
{
    // The take-off lies 1 km from the start's centre, inside its 3 km radius. The start's touch
    // point must then stay on the centre.
    CompetitionState s = taskOf({pointAt(0, 0, 400, KindTakeOff), pointAt(0, 1, 3000, KindSsStart),
                                 pointAt(0, 20, 1000, KindSsEnd)},
                                MethodShortest);
    UpdateTaskRoute(s);
    EXPECT_EQ(s.TaskSsIndex, 2);
    EXPECT_EQ(s.TaskPoints[2].TouchLat, s.TaskPoints[2].Wpt.Lat);
    EXPECT_EQ(s.TaskPoints[2].TouchLon, s.TaskPoints[2].Wpt.Lon);
}

namespace {

// An independent shortest route through the cylinders: every touch point is
// an angle and a fraction of the radius, found by a coarse grid and then a
// coordinate descent with shrinking steps.
double independentShortest(const CompetitionState &s)
{
    const int n = s.TaskPointCount;
    // Slot 0 is unused. Every point starts at bearing 0 and on its edge, fraction 1, which turns
    // the radius into an angular distance for DestinationPoint.
    std::vector<double> ang(n + 1, 0), frac(n + 1, 1.0);
    auto pos = [&](int i) {
        const TTurnpoint &p = s.TaskPoints[i];
        return DestinationPoint(p.Wpt.Lat, p.Wpt.Lon, p.Radius / EarthRadiusM * frac[i], ang[i]);
    };
    auto length = [&]() {
        double sum = 0;
        for (int i = 2; i <= n; ++i) {
            const TLatLon a = pos(i - 1), b = pos(i);
            sum += CentralAngle(a.Lat, a.Lon, b.Lat, b.Lon);
        }
        return sum * EarthRadiusKm;
    };
    // Three sweeps try 36 bearings 10° apart for each point in turn, keeping a bearing only when
    // the total shrinks.
    double best = length();
    for (int sweep = 0; sweep < 3; ++sweep)
        for (int i = 1; i <= n; ++i)
            for (int g = 0; g < 36; ++g) {
                const double keep = ang[i];
                ang[i] = g * 10 * DegToRad;
                const double l = length();
                if (l < best) best = l; else ang[i] = keep;
            }
    // Steps halve from 0.2 while above 1e-5, giving fifteen levels. Each level is tried four
    // times, in both signs, on the bearing in radians and on the fraction. The fraction is clamped
    // to 0..1 so the touch point stays inside the cylinder.
    for (double step = 0.2; step > 1e-5; step /= 2)
        for (int rep = 0; rep < 4; ++rep)
            for (int i = 1; i <= n; ++i)
                for (double d : {step, -step}) {
                    ang[i] += d;
                    double l = length();
                    if (l < best) best = l; else ang[i] -= d;
                    const double keep = frac[i];
                    frac[i] = std::clamp(frac[i] + d, 0.0, 1.0);
                    l = length();
                    if (l < best) best = l; else frac[i] = keep;
                }
    return best;
}

} // namespace

TEST(TaskRoute, RandomTasksMatchAnIndependentShortestRoute)
{
    std::mt19937 rng(30);
    std::uniform_real_distribution<double> km(-30, 30);
    std::uniform_int_distribution<int> radius(200, 3000), count(3, 6);
    for (int t = 0; t < 12; ++t) {
        std::vector<TTurnpoint> pts;
        const int n = count(rng);
        while (static_cast<int>(pts.size()) < n) {
            TTurnpoint p = pointAt(km(rng), km(rng), radius(rng));
            bool separated = true;
            for (const TTurnpoint &q : pts)
                separated = separated
                            && CentralAngle(p.Wpt.Lat, p.Wpt.Lon, q.Wpt.Lat, q.Wpt.Lon) * EarthRadiusM
                                   > p.Radius + q.Radius + 500;
            // A point is kept only when its cylinder is more than 500 m clear of each earlier one,
            // so no two cylinders overlap.
            if (separated)
                pts.push_back(p);
        }
        CompetitionState centres = taskOf(pts, MethodCentres);
        CompetitionState shortest = taskOf(pts, MethodShortest);
        UpdateTaskRoute(centres);
        UpdateTaskRoute(shortest);
        SCOPED_TRACE(t);
        EXPECT_LE(shortest.TaskDistance, centres.TaskDistance + 1e-9);
        double radii = 0;
        for (int i = 1; i <= n; ++i) {
            const TTurnpoint &p = shortest.TaskPoints[i];
            radii += p.Radius / 1000.0;
            // The first and last touch points must lie on their edges; those in between may lie
            // inside.
            if (i == 1 || i == n)
                EXPECT_NEAR(fromCentreM(p), p.Radius, 0.5);
            else
                EXPECT_LE(fromCentreM(p), p.Radius + 0.5);
        }
        // The reference search is approximate, so the tolerance is 1% of the summed radii in km;
        // radii totalling 6 km allow 0.06 km.
        EXPECT_NEAR(shortest.TaskDistance, independentShortest(shortest), 0.01 * radii);
    }
}
