/*
 * Runs the flight optimiser's rules on small synthetic tracks, each built so that one case sits
 * exactly on a threshold or just past it. The helpers in the anonymous namespace place fixes by
 * exact central angles, either along a meridian or on the equator. This makes leg lengths,
 * measured by Units in ten-thousandths of a kilometre, come out as chosen whole numbers. Each test
 * builds a fresh TestTrack, passes its view to OptimiseFlight, or a LoadedFlight to
 * OptimiseLoadedFlight, and checks the outcome, the routes, the angles or the German message
 * texts. Fix times are fractions of a day, so fix i of a helper-built track lies at i - 1 seconds.
 */
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/optimiser.h"
#include "optimiser_reference.h"
#include "optimiser_testtrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

namespace {

// TestTrack::add takes radians, so every position given in degrees goes through this factor.
constexpr double Deg = std::numbers::pi / 180;
// Track times are in days: one second is 1/86400.
constexpr double Second = 1 / 86400.0;

// The optimiser measures with TestCentralAngle here, the same function Units uses, so the lengths
// asserted in the tests are the lengths the optimiser compares.
OptimiserSettings Settings(int limit = 2048, bool tenKm = false)
{
    OptimiserSettings s;
    s.pointLimit = limit;
    s.fai10kmCheck = tenKm;
    s.centralAngle = TestCentralAngle;
    return s;
}

// The length of leg a-b in units of 0.1 m, rounded to the nearest unit: 10 km gives 100000 and 1
// km gives 10000.
int64_t Units(const TestTrack &t, int a, int b)
{
    return std::llround(TestCentralAngle(t.lat[a], t.lon[a], t.lat[b], t.lon[b]) * TestEarthRadiusKm * 10000);
}

// A fix `km` north of the last one (along the meridian the angle is exact).
void North(TestTrack &t, double km)
{
    // The new fix gets count() seconds, which is one second after the fix before it.
    t.add(t.lat.back() + km / TestEarthRadiusKm, t.lon.back(), t.count() * Second);
}
void East(TestTrack &t, double km)
{
    // Dividing by cos(latitude) turns km along the parallel into a longitude step. A great circle
    // is not a parallel, so this length is only close to km, and it is used only for legs whose
    // exact length does not matter.
    t.add(t.lat.back(), t.lon.back() + km / TestEarthRadiusKm / std::cos(t.lat.back()), t.count() * Second);
}

// Fixes one second apart: `still` at one place, then `moving` fixes 10 m
// apart (36 km/h).
TestTrack TakeOff(int still, int moving)
{
    TestTrack t;
    // The still fixes all share one position, and fix i + 1 lies at i seconds, which matches the
    // times North gives afterwards.
    for (int i = 0; i < still; ++i)
        t.add(47 * Deg, 8 * Deg, i * Second);
    for (int i = 0; i < moving; ++i)
        North(t, 0.01);
    return t;
}

} // namespace

// Only the exact text "ja" together with a flight start of 1 moves the automatic start. In every
// other case autoStartPoint stays 1.
TEST(OptimiserRules, AutomaticStartPoint)
{
    struct Case {
        const char *setting;
        int firstPoint;
        int still;
        int expected;
    };
    // In the cases below, the start lands three fixes before the first fast leg (fix 40 gives 37).
    // A track that never moves gets N - 13, here 100 - 13 = 87.
    const Case cases[] = {
        {"ja", 1, 40, 37},    // the leg 40-41 is the first fast one
        {"Ja", 1, 40, 1},     // "ja" only, case-sensitive
        {"j", 1, 40, 1},
        {"ja", 2, 40, 1},     // a flight start set by the user wins
        {"ja", 1, 100, 87},   // never five fast legs: N - 13
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.setting << " first " << c.firstPoint << " still " << c.still);
        // Every case has 100 fixes in all, so the N - 13 case expects 87.
        TestTrack t = TakeOff(c.still, 100 - c.still);
        t.firstPoint = c.firstPoint;
        OptimiserSettings s = Settings(40);
        s.autoStart = QString::fromLatin1(c.setting);
        EXPECT_EQ(OptimiseFlight(t.view(), s).autoStartPoint, c.expected);
    }
}

// OptimiseLoadedFlight writes its findings back into the LoadedFlight: the automatic start, the
// TrackUsed marks before it, and the gap statistics.
TEST(OptimiserRules, LoadedFlightKeepsTheStartPointAndTheGapCount)
{
    const TestTrack t = TakeOff(40, 60);
    LoadedFlight lf;
    lf.TrackPointCount = t.count();
    // LoadedFlight arrays are 1-based like TestTrack's, so index i copies fix i.
    for (int i = 1; i <= t.count(); ++i) {
        lf.TrackLat[i] = t.lat[i];
        lf.TrackLon[i] = t.lon[i];
        lf.TrackTime[i] = t.time[i];
        lf.TrackValid[i] = lf.TrackUsed[i] = 1;
    }
    // Fix 80 and every fix after it move by 70 s. Only the interval 79-80 changes, from 1 s to 71
    // s, so there is exactly one long gap and its index is the fix before it, 79.
    lf.TrackTime[80] += 70 * Second;   // one gap above 60.1 s
    for (int i = 81; i <= t.count(); ++i)
        lf.TrackTime[i] += 70 * Second;
    lf.FlightFirstPoint = 1;
    lf.FlightLastPoint = t.count();
    OptimiserSettings s = Settings(40);
    s.autoStart = QStringLiteral("ja");
    const OptimiserResult r = OptimiseLoadedFlight(lf, s);
    EXPECT_EQ(r.outcome, OptimiserOutcome::Done);
    EXPECT_EQ(lf.AutoStartPoint, 37);
    // Fixes before the automatic start are marked unused; the start fix itself stays used.
    EXPECT_EQ(lf.TrackUsed[36], 0);
    EXPECT_EQ(lf.TrackUsed[37], 1);
    EXPECT_EQ(lf.LongGapCount, 1);
    EXPECT_EQ(lf.LargestGapIndex, 79);
    // The free route may not begin before the automatic start.
    EXPECT_GE(r.freeRoute.start, 37);
}

// A single gap decides at 900 s (899 passes, 901 is refused). Separately, more than a tenth of the
// intervals lasting over a minute makes the record sparse.
TEST(OptimiserRules, GapsRefuseTheFlight)
{
    struct Case {
        int gapSeconds;   // one gap in 1000 fixes
        int longGaps;     // intervals of 61 s
        OptimiserOutcome expected;
    };
    const Case cases[] = {
        {899, 0, OptimiserOutcome::Done},
        {901, 0, OptimiserOutcome::LongGap},
        {10, 100, OptimiserOutcome::Done},          // 100 / 1000 is not above 0.1
        {10, 101, OptimiserOutcome::SparseRecord},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.gapSeconds << " s, " << c.longGaps << " long");
        TestTrack t;
        double time = 0;
        // Loop index i becomes fix i + 1. The interval before fix 501 becomes gapSeconds long, and
        // the intervals before fixes 2 .. longGaps + 1 become 61 s each.
        for (int i = 0; i < 1000; ++i) {
            if (i == 500)
                time += c.gapSeconds - 1;
            if (i > 0 && i <= c.longGaps)
                time += 60;
            t.add((47 + i * 0.001) * Deg, 8 * Deg, time * Second);
            time += 1;
        }
        // A refused track yields no route, whatever the point limit.
        const OptimiserResult r = OptimiseFlight(t.view(), Settings(100));
        EXPECT_EQ(r.outcome, c.expected);
        if (c.expected != OptimiserOutcome::Done) {
            EXPECT_EQ(r.freeRoute, XcRoute());
        }
        if (c.expected == OptimiserOutcome::LongGap) {
            // The gap lies between fixes 500 and 501, and the index names the fix before it.
            EXPECT_EQ(r.largestGapIndex, 500);
            const QString text = OptimiserMessage(r);
            EXPECT_TRUE(text.startsWith(QStringLiteral(
                "Dieser Track enthält eine Lücke von mehr als 900 Sekunden (15 min). Laut Reglement")));
            EXPECT_TRUE(text.contains(QStringLiteral("Die größte Lücke beginnt am 30.12.1899 um 00:08:19 "
                                                     "und endet am 30.12.1899 um 00:23:20 UTC. ")));
        }
        if (c.expected == OptimiserOutcome::SparseRecord) {
            EXPECT_EQ(OptimiserMessage(r),
                      QStringLiteral("Bei diesem Track sind weniger als 1 Trackpunkt alle 60 Sekunden aufgezeichnet. "
                                     "Laut Reglement wird er deshalb im OLC für HG und GS nicht gewertet. "
                                     "Die Routinen zum Optimieren des Fluges sind deshalb blockiert."));
        }
    }
}

// Five fixes: start, three turnpoints, finish; only this one free distance
// can meet the 10 km rule. The leg under test runs along a meridian (its
// length is exact), the others zigzag 12 km east.
TEST(OptimiserRules, TenKilometreRuleAtExactlyTenKilometres)
{
    struct Case {
        int exactLeg;
        double km;
        bool taken;
    };
    const Case cases[] = {
        {1, 10.0, false}, {1, 10.0001, true}, {2, 10.0, false}, {3, 10.0, true}, {4, 10.0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "leg " << c.exactLeg << " " << c.km << " km");
        TestTrack t;
        t.add(47 * Deg, 8 * Deg, 0);
        for (int leg = 1; leg <= 4; ++leg) {
            if (leg == c.exactLeg) {
                North(t, c.km);
            } else {
                East(t, 12);
                // Alternating by +3 km and -3 km makes the 12 km east legs zigzag, so each of them
                // is longer than 12 km and only the exact leg can be at 10 km.
                t.lat.back() += (leg % 2 ? 3 : -3) / TestEarthRadiusKm;
            }
        }
        // This checks that the exact leg really is km * 10000 units (100000 for 10.0 km, 100001
        // for 10.0001 km), so rounding cannot move a case off the threshold.
        ASSERT_EQ(Units(t, c.exactLeg, c.exactLeg + 1), std::llround(c.km * 10000));
        // With the check on, a leg of exactly 10 km in position 1 or 2 rejects the route, while
        // the same leg in position 3 or 4 does not. Just past 10 km (10.0001) it is accepted.
        const OptimiserResult r = OptimiseFlight(t.view(), Settings(2048, true));
        EXPECT_EQ(r.freeRoute, c.taken ? (XcRoute{1, 2, 3, 4, 5}) : XcRoute());
        // With the check off, the only five-fix route is always taken.
        EXPECT_EQ(OptimiseFlight(t.view(), Settings(2048, false)).freeRoute, (XcRoute{1, 2, 3, 4, 5}));
    }
}

// Turnpoints tp1 = (0, -d), tp3 = (0, +d) on the equator and tp2 north of
// them: a side of `base` units and two legs of `leg` units each.
TestTrack Isosceles(int base, int leg, bool closedAtTp1)
{
    // d is half the base as a central angle. north follows from the spherical Pythagorean rule cos
    // c = cos a cos b, so that tp2 lies exactly `leg` units from both base ends.
    const double d = base / 2.0 / 10000 / TestEarthRadiusKm;
    const double legAngle = leg / 10000.0 / TestEarthRadiusKm;
    const double north = std::acos(std::cos(legAngle) / std::cos(d));
    TestTrack t;
    // The extra fixes at tp1, before and after, make the track start and end there and shift the
    // turnpoint indices to 2, 3 and 4.
    if (closedAtTp1)
        t.add(0, -d, 0);
    t.add(0, -d, t.count() * Second);
    t.add(north, 0, t.count() * Second);
    t.add(0, d, t.count() * Second);
    if (closedAtTp1)
        t.add(0, -d, t.count() * Second);
    return t;
}

// The triangle is refused when five times the closing is not below the perimeter. For the FAI
// triangle, its shortest side must exceed 28 % of the perimeter.
TEST(OptimiserRules, ClosingOfExactlyTwentyPercentAndLegsOfExactlyTwentyEightPercent)
{
    // Three fixes: the closing is the side tp1-tp3 itself.
    {
        const TestTrack t = Isosceles(10000, 20000, false);
        // These lines prove the sides come out as exact units, so each case lies on its threshold:
        // perimeter 50000 with closing 10000, then perimeter 100000 with a shortest side of 28000.
        ASSERT_EQ(Units(t, 1, 3), 10000);
        ASSERT_EQ(Units(t, 1, 2), 20000);
        ASSERT_EQ(Units(t, 2, 3), 20000);
        EXPECT_EQ(OptimiseFlight(t.view(), Settings()).triangle, XcRoute());   // 5 * 10000 = 50000: not below
        const TestTrack longer = Isosceles(10000, 20001, false);
        // With legs of 20001 the perimeter is 50002, which is above 5 * 10000, so the flat
        // triangle is found, with tp2 at fix 2.
        EXPECT_EQ(OptimiseFlight(longer.view(), Settings()).triangle.tp2, 2);
    }
    // Closed at tp1: the side of 28000 of a perimeter of 100000 is no FAI leg.
    {
        const TestTrack t = Isosceles(28000, 36000, true);
        ASSERT_EQ(Units(t, 2, 4), 28000);
        ASSERT_EQ(Units(t, 2, 3), 36000);
        const OptimiserResult r = OptimiseFlight(t.view(), Settings());
        EXPECT_NE(r.triangle.tp2, 0);
        EXPECT_EQ(r.fai, XcRoute());
        // With legs of 35999 the perimeter is 99998, and 28000 / 99998 is just above 28 %, so the
        // FAI triangle appears with tp2 at fix 3.
        const TestTrack wider = Isosceles(28000, 35999, true);
        EXPECT_EQ(OptimiseFlight(wider.view(), Settings()).fai.tp2, 3);
    }
}

// Legs of 13343 km: 25 times a leg no longer fits 32 bits.
TEST(OptimiserRules, FaiTestOfHugeTrianglesInSixtyFourBits)
{
    // Three 120-degree legs on the equator, with the last fix back on the first one.
    TestTrack t;
    for (double lon : {0.0, 120.0, -120.0, 0.0})
        t.addDeg(0, lon);
    const OptimiserResult r = OptimiseFlight(t.view(), Settings());
    // The route reads start 1 = tp1 1, tp2 2, tp3 3, finish 4. One leg is about 133,430,000 units,
    // and 25 times that is about 3.3e9, which is above 2^31 - 1.
    EXPECT_EQ(r.fai, (XcRoute{1, 1, 2, 3, 4}));
    EXPECT_NEAR(r.faiAngle, 2 * std::numbers::pi, 1e-9);
    // Fixes 1 and 4 are the same point, so the closing angle is exactly 0.
    EXPECT_EQ(r.faiClosingAngle, 0);
}

// Two places 10 km apart, visited in turn: equal routes everywhere.
TEST(OptimiserRules, EqualRoutesKeepTheFirstInSearchOrder)
{
    // About 0.09 degrees of latitude separate the two places, roughly 10 km; fixes 1, 3 and 5 lie
    // at one of them and fixes 2, 4 and 6 at the other.
    TestTrack t;
    for (int i = 0; i < 6; ++i)
        t.addDeg(i % 2 ? 47.09 : 47.0, 8.0);
    const OptimiserResult r = OptimiseFlight(t.view(), Settings());
    // (2, 3, 4, 5, 6) is as long; start candidates take the last of equal ones.
    EXPECT_EQ(r.freeRoute, (XcRoute{1, 2, 3, 4, 5}));
    // The triangle's sides are 10, 10 and 0 km, because tp1 and tp3 coincide. Its shortest side of
    // 0 cannot be an FAI leg, so there is no FAI route.
    EXPECT_EQ(r.triangle, (XcRoute{1, 1, 2, 3, 3}));
    EXPECT_EQ(r.fai, XcRoute());
}

TEST(OptimiserRules, SamplingAndSummary)
{
    // 8000 fixes at step 4 give 2000 samples, within the limit of 2048; step 3 would give about
    // 2667. When the fix count equals the limit, the step is 1, and no fixes give no samples.
    const OptimiserSampling s = SampleSpacing(8000, 2048);
    EXPECT_EQ(s.step, 4);
    EXPECT_EQ(s.count, 2000);
    EXPECT_EQ(SampleSpacing(2048, 2048).step, 1);
    EXPECT_EQ(SampleSpacing(0, 2048).count, 0);

    OptimiserResult r;
    r.sampleCount = 2000;
    r.tableSeconds = 0.25;
    r.searchSeconds = 1.5;
    r.fineSeconds = 0;
    const OptimiserSummary text = OptimiserSummaryTexts(r);
    EXPECT_EQ(text.label1, QStringLiteral("optimale Strecken für 2000 TrPkte o.k."));
    EXPECT_EQ(text.label2, QStringLiteral("Zeit Felderaufbau:  0.25 s"));
    EXPECT_EQ(text.label3, QStringLiteral("Zeit Optimierung: 1.5 s"));
    EXPECT_EQ(text.label4, QStringLiteral("Zeit Feinoptimierung: 0 s"));
    // The callback receives the stage's base text, and the stage number is appended after the
    // translated text.
    EXPECT_EQ(OptimiserStageText(3, [](const QString &s) { return s + QStringLiteral("!"); }),
              QStringLiteral("Optimieren...! (3)"));
}

// Even with four worker threads, the progress callback must only run on the caller's thread. The
// stages must arrive as 1, 2, 3, 4, with position never above maximum.
TEST(OptimiserRules, StagesAreReportedOnTheCallingThread)
{
    const TestTrack t = RandomTrack(7, 300, TrackShape::Wander);
    std::vector<int> stages;
    const auto caller = std::this_thread::get_id();
    bool elsewhere = false;
    OptimiserSettings s = Settings(100);
    s.threads = 4;
    OptimiseFlight(t.view(), s, [&](int stage, int position, int maximum) {
        elsewhere |= std::this_thread::get_id() != caller;
        EXPECT_LE(position, maximum);
        // A stage is recorded only when it differs from the one before, so repeated reports within
        // a stage collapse to one entry.
        if (stages.empty() || stages.back() != stage)
            stages.push_back(stage);
    });
    EXPECT_FALSE(elsewhere);
    EXPECT_EQ(stages, (std::vector<int>{1, 2, 3, 4}));
}

// A memory limit too small for 100 samples stops the run with OutOfMemory. The run then leaves
// empty routes and zero angles, not partial results.
TEST(OptimiserRules, TooLittleMemoryLeavesNoRoute)
{
    const TestTrack t = RandomTrack(8, 200, TrackShape::Triangle);
    OptimiserSettings s = Settings(100);
    s.memoryLimit = 10000;
    const OptimiserResult r = OptimiseFlight(t.view(), s);
    EXPECT_EQ(r.outcome, OptimiserOutcome::OutOfMemory);
    EXPECT_EQ(r.freeRoute, XcRoute());
    EXPECT_EQ(r.triangle, XcRoute());
    EXPECT_EQ(r.freeAngle, 0);
    EXPECT_EQ(OptimiserMessage(r), QStringLiteral("Nicht genug Arbeitsspeicher für die Optimierung mit 100 Punkten. "
                                                  "Bitte in den Einstellungen weniger Punkte für die Optimierung "
                                                  "wählen."));
    s.memoryLimit = 0;
    // With memoryLimit 0 the same track is optimised to the end.
    EXPECT_EQ(OptimiseFlight(t.view(), s).outcome, OptimiserOutcome::Done);
}
