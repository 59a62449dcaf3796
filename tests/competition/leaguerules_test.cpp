/*
 * Tests three competition scoring rules on synthetic tracks: Ostrawind (out and back on a mix of
 * walking and flying), the Eggishorn Cup start and goal cylinders, and the UL 2003 track length.
 * pos turns kilometres north and east of a fixed point at 47°N 12°E into radians on a sphere.
 * Track::fix appends one fix timed in minutes after 08:00 on a fixed day, with an optional mark.
 * Every vector starts with a dummy entry so real fixes are numbered from 1; view() passes
 * positions and times to the scoring, while the marks go in separately.
 */
#include "mainprogram/competition/leaguerules.h"
#include "mainprogram/flight/geodesy.h"
#include "platform/datetime.h"

#include "scoringfixes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const double Lat0 = 47.0 * DegToRad;
const double Lon0 = 12.0 * DegToRad;
const rtl::TDateTime Day = rtl::EncodeDate(2024, 7, 1);

TLatLon pos(double northKm, double eastKm)
{
    // An east offset is also divided by cos(Lat0) because meridians converge; at 47° that factor
    // is about 0.682, so 1 km east is about 1/(0.682·R) radians.
    return {Lat0 + northKm / EarthRadiusKm, Lon0 + eastKm / (EarthRadiusKm * std::cos(Lat0))};
}

struct Track {
    // The leading 0 in each vector fills index 0, so the first real fix is number 1; that index-0
    // time is no real fix time.
    std::vector<double> lat{0}, lon{0}, time{0};
    std::vector<uint8_t> mark{0};
    // Returns *this so that calls can be chained.
    Track &fix(double northKm, double eastKm, double minutes, uint8_t m = MarkNone)
    {
        const TLatLon p = pos(northKm, eastKm);
        lat.push_back(p.Lat);
        lon.push_back(p.Lon);
        // TDateTime counts in days, so dividing minutes by 1440 gives the day fraction.
        time.push_back(Day + rtl::EncodeTime(8, 0, 0, 0) + minutes / 1440.0);
        mark.push_back(m);
        return *this;
    }
    ScoringFixes view() const { return FixesView(lat, lon, time); }
};

OstrawindRace race(int minFly = 20)
{
    OstrawindRace r;
    r.Start = pos(0, 0);
    // Start and goal are the same point, so every race is out and back.
    r.Goal = pos(0, 0);
    r.MinFlyPercent = minFly;
    // The limit is a distance in radians; read per day, 288 km comes to 12 km/h, which lies
    // between the 4 km/h walks the tests count and the 13 km/h lift they do not.
    r.WalkSpeedLimit = 288.0 / EarthRadiusKm;
    r.FileName = QStringLiteral("flight.igc");
    return r;
}

// Out 20 km east on foot at 4 km/h (fixes every 50 m), then flown back
// from 20 km to `homeKm` east of the goal.
Track hikeAndFly(double homeKm, bool flyMark = true)
{
    // The walk ends with fix 401 (k = 400) at 20 km east at minute 300; the scoring tests expect
    // that fix as the turning point.
    Track t;
    for (int k = 0; k <= 400; ++k)
        t.fix(0, k * 0.05, k * 0.75);
    const double startMinute = 400 * 0.75;
    for (int k = 1; k <= 20; ++k) {
        // The 20 flown fixes are spaced evenly from 20 km back toward homeKm, and k = 20 lands
        // exactly on homeKm.
        const double e = 20 - k * (20 - homeKm) / 20;
        // The northing alternates between 0.1 km and 0, so the flight zig-zags slightly; only its
        // first fix carries MarkFly, and only when flyMark is set.
        t.fix(0.1 * (k % 2), e, startMinute + k, k == 1 && flyMark ? MarkFly : MarkNone);
    }
    return t;
}

// Reports are split at newlines so that tests can match whole lines.
QStringList lines(const QString &report)
{
    return report.split(QLatin1Char('\n'));
}

} // namespace

// ---------------------------------------------------------------- Ostrawind

TEST(Ostrawind, FewerThanTenFixesBeforeTheFinishEndTheScoring)
{
    // Only nine fixes, under the ten required, so scoring stops with the clock-check message; cell
    // 0 still holds the file name.
    Track t;
    for (int k = 0; k < 9; ++k)
        t.fix(0, k, k);
    const OstrawindResult r = ScoreOstrawind(t.view(), t.mark.data(), race());
    EXPECT_TRUE(r.Message.startsWith("Die Überprüfung der Uhrzeiten in der igc-Datei ergab einen Fehler.\n\n"));
    EXPECT_TRUE(r.Message.endsWith("Die Berechnung wird abgebrochen!"));
    EXPECT_EQ(r.Cells.value(0), "flight.igc");
}

TEST(Ostrawind, NoFlyMarkMissesTheShareOfFlyingUnlessItIsZero)
{
    // Without a fly mark nothing counts as flown, so the flown count and distance are 0, the 20%
    // rule fails and the score drops to 0.00.
    const Track t = hikeAndFly(0.1, false);
    const OstrawindResult r20 = ScoreOstrawind(t.view(), t.mark.data(), race(20));
    EXPECT_EQ(r20.Cells[2], "0");
    EXPECT_EQ(r20.Cells[3], "0.00");
    EXPECT_TRUE(lines(r20.Report).contains("20% Regel verfehlt, zurückgelegte Strecke wird reduziert auf 0.00 km"));
    EXPECT_EQ(r20.Cells[5], "0.00");

    // With a minimum share of 0 the same track meets the rule, and cell 1 shows the 20.00 km
    // reached out east.
    const OstrawindResult r0 = ScoreOstrawind(t.view(), t.mark.data(), race(0));
    EXPECT_TRUE(lines(r0.Report).contains("0% Regel erfüllt"));
    EXPECT_EQ(r0.Cells[1], "20.00");
}

TEST(Ostrawind, GoalBonusWithin200Metres)
{
    struct Case {
        double homeKm;
        bool bonus;
    };
    // 0.1995 km lies just inside 200 m and 0.201 km just outside; the missing 0.201 km shows as
    // 0.20 in cell 4.
    for (const Case &c : {Case{0.1995, true}, Case{0.201, false}}) {
        const Track t = hikeAndFly(c.homeKm);
        const OstrawindResult r = ScoreOstrawind(t.view(), t.mark.data(), race(20));
        const QStringList report = lines(r.Report);
        EXPECT_EQ(report.contains("Zielradius 200 m erreicht, 20% Bonus"), c.bonus) << c.homeKm;
        EXPECT_EQ(report.contains("Zur Heimkehr fehlten 0.20 km"), !c.bonus) << c.homeKm;
        EXPECT_EQ(r.Cells[4], c.bonus ? "0.00" : "0.20");
        EXPECT_EQ(r.TurnIdx, 401);
        EXPECT_EQ(r.HomeIdx, t.view().Count);
        // One flown stretch home from its mark, 1 km after the turning point.
        EXPECT_EQ(r.Cells[2], "1");
        const double flown = std::stod(r.Cells[3].toStdString());
        // The stretch runs from the marked fix at 19 + homeKm/20 km down to homeKm, giving about
        // 19 - 0.95·homeKm; for 0.1995 that is 18.81 km.
        EXPECT_NEAR(flown, 19 - 0.95 * c.homeKm, 0.02);
        // D is 20 km out plus the way back; W takes off the missing homeKm unless the goal was
        // reached, and the bonus multiplies by 1.2. For 0.201: D = 39.799, W = 39.598; for 0.1995:
        // 39.8005 × 1.2 = 47.76.
        const double D = 20 + (20 - c.homeKm);
        const double W = D - (c.bonus ? 0 : c.homeKm);
        EXPECT_NEAR(std::stod(r.Cells[5].toStdString()), c.bonus ? W * 1.2 : W, 0.02) << c.homeKm;
        EXPECT_NEAR(std::stod(r.Cells[6].toStdString()), 20, 0.01);   // walked out
        ASSERT_EQ(r.Stretches.size(), 1u);
    }
}

TEST(Ostrawind, WalkingCountsOnlyAtWalkingSpeedAndForward)
{
    struct Case {
        const char *name;
        double kmPerHour;
        double stepKm;
        bool backInTime;
        double walkedKm;
    };
    const Case cases[] = {{"4 km/h", 4, 0.05, false, 2.0},
                          {"13 km/h, a lift", 13, 0.05, false, 0},
                          {"steps of 10 m add up to 20 m", 4, 0.01, false, 2.0},
                          {"clock running backwards", 4, 0.05, true, 0}};
    for (const Case &c : cases) {
        Track t;
        // lround keeps 2.0/0.05 from landing just under 40 through floating point, which a
        // truncating cast would turn into 39.
        const int n = static_cast<int>(std::lround(2.0 / c.stepKm));
        for (int k = 0; k <= n; ++k) {
            // At 4 km/h a 50 m step takes 0.75 min; a backward clock negates the minutes so that
            // each fix is earlier than the one before.
            const double minutes = k * c.stepKm / c.kmPerHour * 60;
            t.fix(0, k * c.stepKm, c.backInTime ? -minutes : minutes);
        }
        const OstrawindResult r = ScoreOstrawind(t.view(), t.mark.data(), race());
        EXPECT_NEAR(std::stod(r.Cells[6].toStdString()), c.walkedKm, 0.011) << c.name;
    }
}

TEST(Ostrawind, FlownStretchesAreMeasuredAlongTheirCourse)
{
    // Walk 2 km out, fly 16 km on (with a zig-zag), walk 2 km to the turn,
    // fly 18 km back, land 2 km out and walk in.
    Track t;
    int m = 0;
    t.fix(0, 0, m++);
    for (int k = 1; k <= 40; ++k)
        t.fix(0, k * 0.05, m++ * 1.0);
    for (int k = 1; k <= 16; ++k)
        t.fix(k % 2 ? 1 : -1, 2 + k, m++ * 1.0, k == 1 ? MarkFly : MarkNone);
    // MarkWalk on the first fix of each walking part ends the flown stretch before it.
    for (int k = 1; k <= 40; ++k)
        t.fix(0, 18 + k * 0.05, m++ * 1.0, k == 1 ? MarkWalk : MarkNone);
    for (int k = 1; k <= 18; ++k)
        t.fix(0, 20 - k, m++ * 1.0, k == 1 ? MarkFly : MarkNone);
    for (int k = 1; k <= 40; ++k)
        t.fix(0, 2 - k * 0.05, m++ * 1.0, k == 1 ? MarkWalk : MarkNone);
    const OstrawindResult r = ScoreOstrawind(t.view(), t.mark.data(), race(20));
    ASSERT_EQ(r.Stretches.size(), 2u);
    EXPECT_EQ(r.Cells[2], "2");
    // Stretch lengths are in radians, so multiplying by EarthRadiusKm compares them in km.
    EXPECT_NEAR(r.Stretches[0].Length * EarthRadiusKm, 15.05, 0.05);
    EXPECT_NEAR(r.Stretches[1].Length * EarthRadiusKm, 17.05, 0.05);
    EXPECT_TRUE(lines(r.Report).contains("20% Regel erfüllt"));
    // The walked path: out 2 km, 1.95 km to the turning point, 1.95 km home.
    EXPECT_NEAR(std::stod(r.Cells[6].toStdString()), 5.9, 0.02);
    EXPECT_EQ(r.Walked.size(), 3u);
    // The turning point lies 20 km out, above 15 km, so the no-score line must be absent.
    EXPECT_FALSE(lines(r.Report).contains("Wendepunkt weniger als 15 km => keine Wertung"));
}

TEST(Ostrawind, FixesAfterTheFinishTimeAreIgnored)
{
    Track t = hikeAndFly(0.1);
    OstrawindRace r = race();
    // FinishTime is a time of day only, while fixes carry the full day.
    r.FinishTime = rtl::EncodeTime(15, 0, 0, 0);
    // A last fix after 15:00 UTC, back at the goal.
    t.fix(0, 0, 500);
    const OstrawindResult result = ScoreOstrawind(t.view(), t.mark.data(), r);
    EXPECT_EQ(result.LastFix, t.view().Count - 1);
}

// Out 1 km every 20 minutes, the farthest point at 14:59 just before the
// finish: the turning point is that last fix, not one before it nor one
// farther out after 15:00.
TEST(Ostrawind, TheTurningPointCanBeTheLastFixBeforeTheFinish)
{
    Track t;
    // Fixes 1 to 20 lie at 0 to 19 km, one every 20 minutes up to 14:20.
    for (int k = 0; k <= 19; ++k)
        t.fix(0, k, k * 20);
    t.fix(0, 20, 6 * 60 + 59);
    t.fix(0, 25, 7 * 60 + 1);
    t.fix(0, 0, 7 * 60 + 30);
    // race() sets no FinishTime, yet the fix at 15:01 and the one after it are left out.
    const OstrawindResult r = ScoreOstrawind(t.view(), t.mark.data(), race());
    ASSERT_TRUE(r.Message.isEmpty());
    EXPECT_EQ(r.LastFix, 21);
    EXPECT_EQ(r.TurnIdx, 21);
    EXPECT_EQ(r.HomeIdx, 21);
    // Fix 21 at 20 km is the last, the turn and the home fix at once, so 20.00 km is both reached
    // and missing home.
    EXPECT_EQ(r.Cells[1], "20.00");
    EXPECT_EQ(r.Cells[4], "20.00");
}

// ---------------------------------------------------------------- Eggishorn Cup

TEST(Eggishorn, StartAndGoalCylinders)
{
    // The start lies at the origin and the goal 6 km east; each fix takes one more minute.
    const TLatLon start = pos(0, 0), goal = pos(0, 6);
    struct Case {
        const char *name;
        std::vector<std::array<double, 2>> fixes;
        int S, G;
        const char *lines;
    };
    const Case cases[] = {
        {"first fix inside, goal landing, relaunch, landing outside",
         {{0, 0.1}, {3, 3}, {0, 6}, {0, 6.1}, {1, 8}, {2, 9}},
         1,
         4,
         "Startzylinder: gültig|Zielzylinder: gültig|Wertungsstrecke "},
        {"start missed", {{2, 0}, {3, 3}, {0, 6}}, 0, 3, "Startzylinder: ungültig|Wertungsstrecke "},
        {"goal missed", {{0, 0}, {3, 3}, {1, 6}}, 1, 0, "Startzylinder: gültig|Zielzylinder: ungültig"},
    };
    for (const Case &c : cases) {
        Track t;
        double minute = 0;
        for (const auto &f : c.fixes)
            t.fix(f[0], f[1], minute++);
        // The cases treat 0.4 as km: fixes 100 m off a centre are inside, 1 km or 2 km off are
        // outside.
        const EggishornResult r = ScoreEggishorn(t.view(), start, goal, 0.4);
        EXPECT_EQ(r.StartIdx, c.S) << c.name;
        EXPECT_EQ(r.GoalIdx, c.G) << c.name;
        // The title line and empty lines are dropped, and the distance line is cut to its prefix
        // because its number is checked separately.
        QStringList got = r.Text.split('\n', Qt::SkipEmptyParts).mid(1);
        if (!got.isEmpty() && got.last().startsWith("Wertungsstrecke "))
            got.last() = "Wertungsstrecke ";
        EXPECT_EQ(got.join('|'), c.lines) << c.name;
        EXPECT_TRUE(r.Text.startsWith("Wertung im Eggishorn-Cup:\n"));
        // True for the missed start too (0 < 3), so the farthest fix and the distance are still
        // worked out there.
        if (c.S < c.G) {
            EXPECT_EQ(r.FarthestIdx, 2) << c.name;
            // (3, 3) lies about 4.24 + 4.24 km from both.
            EXPECT_NEAR(r.DistanceKm, 2 * std::hypot(3.0, 3.0), 0.02) << c.name;
        }
    }
}

// ---------------------------------------------------------------- UL 2003

TEST(Ul2003, TrackLengthBetweenTwoFixNumbers)
{
    Track t;
    for (int k = 0; k < 6; ++k)
        t.fix(0, k, k);
    const ScoringFixes f = t.view();
    EXPECT_NEAR(Ul2003LengthKm(f, 1, f.Count - 1), 5, 0.001);   // the defaults: every leg
    EXPECT_NEAR(Ul2003LengthKm(f, 2, 3), 2, 0.001);
    // A range whose first number is past the second gives 0.
    EXPECT_EQ(Ul2003LengthKm(f, 4, 2), 0);
    EXPECT_NEAR(Ul2003LengthKm(f, -5, 99), 5, 0.001);   // kept within the track
    EXPECT_EQ(Ul2003Text(0), "Gesamtlänge des Tracks [km]: 0.000");
    // The length is printed to three decimals, so 12.3456 rounds to 12.346.
    EXPECT_EQ(Ul2003Text(12.3456), "Gesamtlänge des Tracks [km]: 12.346");
}
