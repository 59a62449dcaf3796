/*
 * Checks the scoring layer. ComputeScores turns the central angles in ScoreInput back into
 * kilometres, subtracts closings, rounds to 10 m before applying each factor, tests the minimum
 * distance in whole hundredths of a kilometre and sets the claim flags. The same file covers the
 * small text and setting helpers: submission enabling, the point limit read from a setting, menu
 * and minimum texts, score panel lines, and the straight distance and track length. Input builds
 * angles as km / R, so each case can be written in kilometres.
 */
#include "mainprogram/flight/scoring.h"
#include "optimiser_testtrack.h"
#include "platform/rtl.h"

#include <gtest/gtest.h>

namespace {

// ScoreInput holds central angles, so Input divides by this radius, and ComputeScores must use the
// same radius to give the kilometres back.
constexpr double R = 6371.0;

ScoreInput Input(double freeKm, double triKm, double triClosingKm, double faiKm, double faiClosingKm)
{
    ScoreInput in;
    in.freeAngle = freeKm / R;
    in.triangleAngle = triKm / R;
    in.triangleClosingAngle = triClosingKm / R;
    in.faiAngle = faiKm / R;
    in.faiClosingAngle = faiClosingKm / R;
    return in;
}

} // namespace

TEST(OptimiserScoring, DistanceRoundedToTenMetresBeforeTheFactor)
{
    // 101.236 km perimeter less 1.230 km closing: 100.01 km x 2.0.
    const ScoreResult s = ComputeScores(Input(0, 0, 0, 101.236, 1.230));
    // 101.236 - 1.230 = 100.006 km, which rounds to 100.01 and doubles to 200.02. Applying the
    // factor first would give 200.012, which is 200.01.
    EXPECT_EQ(rtl::FloatToStrFixed(s.faiScore, 2, 10), QStringLiteral("200.02"));
    EXPECT_DOUBLE_EQ(s.faiScore, 200.02);
    EXPECT_TRUE(s.bestIsFai);

    // 50.004 km rounds to 50.00, and times 1.23 that is 61.5.
    ScoreInput free = Input(50.004, 0, 0, 0, 0);
    free.factorFree = 1.23;
    EXPECT_DOUBLE_EQ(ComputeScores(free).freeScore, 50.0 * 1.23);
}

TEST(OptimiserScoring, ClosingOfTwentyPercentStillScores)
{
    // A flat closing of exactly 20 % still scores: 100 - 20 = 80 km times 1.75. An FAI closing of
    // 20.01 % scores 0 and does not reach the minimum.
    ScoreInput in = Input(0, 100, 0, 100, 0);
    in.triangleClosingAngle = 0.2 * in.triangleAngle;
    in.faiClosingAngle = 0.2001 * in.faiAngle;
    const ScoreResult s = ComputeScores(in);
    EXPECT_DOUBLE_EQ(s.triangleScore, 80.0 * 1.75);
    EXPECT_EQ(s.faiScore, 0);
    EXPECT_FALSE(s.faiReachesMinimum);
}

// score / factor compared in floating point would put 15.00 km at factor
// 1.1 below 15 km; whole hundredths do not.
TEST(OptimiserScoring, MinimumInWholeHundredths)
{
    struct Case {
        double km;
        double factor;
        bool reaches;
    };
    // Rounding to 10 m decides the cases: 14.994 km becomes 14.99, below 15, while 14.995 km
    // becomes 15.00, which reaches it. At 15.0 km the result must not depend on the factor.
    const Case cases[] = {{15.0, 1.1, true}, {15.0, 2.2, true}, {14.994, 1.5, false}, {14.995, 1.5, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.km << " km at " << c.factor);
        ScoreInput in = Input(c.km, 0, 0, 0, 0);
        in.factorFree = c.factor;
        const ScoreResult s = ComputeScores(in);
        EXPECT_EQ(s.freeReachesMinimum, c.reaches);
        // belowMinimum() is the exact negation of freeReachesMinimum in every case here.
        EXPECT_EQ(s.belowMinimum(), !c.reaches);
        EXPECT_TRUE(s.bestIsFree);   // the free distance stays the claim below the minimum
    }
}

TEST(OptimiserScoring, ClaimFlags)
{
    struct Case {
        const char *what;
        double freeKm, triKm, faiKm;
        bool free, tri, fai;
    };
    // Worked scores for the rows below, with the factors 1.5, 1.75 and 2.0. Equal: 15, 56, 56, so
    // flat and FAI are both claimed. Third row: FAI 29 is short; flat 28 reaches the minimum and
    // beats free 15. Fourth: free 28.5 beats flat 28. Fifth: flat 24.5 is short; free 16 km
    // reaches it with 24. Last: free 10 km and flat 14 km are both short, so nothing is claimed.
    const Case cases[] = {
        // default factors 1.5, 1.75, 2.0 and minimum 15 km
        {"nothing found: free stays", 0, 0, 0, true, false, false},
        {"equal scores: both claimed", 10, 32, 28, false, true, true},
        {"FAI best but short, flat reaches and beats free", 10, 16, 14.5, false, true, false},
        {"FAI best but short, free scores more than flat", 19, 16, 14.5, true, false, false},
        {"flat best but short, free reaches", 16, 14, 0, true, false, false},
        {"flat best but short, free short too", 10, 14, 0, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ScoreResult s = ComputeScores(Input(c.freeKm, c.triKm, 0, c.faiKm, 0));
        EXPECT_EQ(s.bestIsFree, c.free);
        EXPECT_EQ(s.bestIsTriangle, c.tri);
        EXPECT_EQ(s.bestIsFai, c.fai);
    }
}

TEST(OptimiserScoring, SubmissionEntries)
{
    struct Case {
        bool claim, valiValid, forceVali, enabled;
    };
    // Without a claim, submission stays off. With a claim, it is off only when validation failed
    // and forceVali is set.
    const Case cases[] = {
        {true, true, true, true},    {true, false, true, false}, {true, true, false, true},
        {true, false, false, true},  {false, true, false, false}, {false, true, true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SubmissionEnabled(c.claim, c.valiValid, c.forceVali), c.enabled)
            << c.claim << c.valiValid << c.forceVali;
}

TEST(OptimiserScoring, PointLimitAndCaption)
{
    // Settings 0 to 4 give 512 shifted left by the setting; anything else (7 and -1 here) gives
    // 4096.
    const int expected[][2] = {{0, 512}, {1, 1024}, {2, 2048}, {3, 4096}, {4, 8192}, {7, 4096}, {-1, 4096}};
    for (const auto &e : expected)
        EXPECT_EQ(OptimiserPointLimitFromSetting(e[0]), e[1]) << e[0];
    EXPECT_EQ(OptimiserMenuCaption(4096), QStringLiteral("optimiere Wendepunkte (max 4096 Punkte)"));
    EXPECT_EQ(MinimumDistanceMessage(15), QStringLiteral("Minimumstrecke wird nicht erreicht (15km)"));
}

TEST(OptimiserScoring, PanelLines)
{
    // The FAI title shows the scored distance (100.01, after the 1.230 km closing) and then the
    // perimeter in brackets (101.24).
    const ScoreInput in = Input(123.456, 80, 1, 101.236, 1.230);
    const ScoreResult s = ComputeScores(in);
    ScorePanelRoutes routes;
    routes.fai = {1, 10, 20, 30, 40};
    routes.free = {2, 11, 21, 31, 41};
    // The last argument chooses the model line at index 16: false gives "FAI sphere", true gives
    // "WGS84 ellipsoid".
    const auto lines = ScorePanelLines(in, s, routes, false);
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[0].text, QStringLiteral("FAI - Dreieckstrecke [km]: 100.01 (101.24)"));
    EXPECT_EQ(lines[0].style, ScorePanelLine::Title);
    EXPECT_EQ(lines[2].text, QStringLiteral("WP 2: 20"));
    EXPECT_EQ(lines[2].y, 35);
    EXPECT_EQ(lines[4].text, QStringLiteral("Wertungspunkte: 200.02"));
    EXPECT_EQ(lines[4].style, ScorePanelLine::BestScore);
    EXPECT_EQ(lines[9].style, ScorePanelLine::Score);
    EXPECT_EQ(lines[10].text, QStringLiteral("freie Strecke [km]: 123.46"));
    EXPECT_EQ(lines[14].text, QStringLiteral("ZielP: 41"));
    EXPECT_EQ(lines[15].style, ScorePanelLine::Score);
    EXPECT_EQ(lines[16].text, QStringLiteral("FAI sphere"));
    EXPECT_EQ(ScorePanelLines(in, s, routes, true)[16].text, QStringLiteral("WGS84 ellipsoid"));
}

TEST(OptimiserScoring, StraightDistanceAndTrackLength)
{
    TestTrack t;
    t.addDeg(47.0, 8.0);
    t.addDeg(47.1, 8.0);
    // The invalid third fix still enters the track length. The legs are 0.1, 0.1 and 0.2 degrees
    // of latitude, four times 0.1 in all.
    t.add(47.2 * std::numbers::pi / 180, 8.0 * std::numbers::pi / 180, 2, false);   // invalid fixes count too
    t.addDeg(47.0, 8.0);
    t.firstPoint = 1;
    // The straight distance runs from the flight's first point to its last, here fixes 1 and 2, so
    // it is one 0.1-degree leg.
    t.lastPoint = 2;
    const double leg = 0.1 * std::numbers::pi / 180 * R;
    EXPECT_NEAR(StraightDistanceKm(t.view()), leg, 1e-9);
    EXPECT_NEAR(TrackLengthKm(t.view()), 4 * leg, 1e-9);
    // The texts use three decimals: 11.1195 prints as 11.120.
    EXPECT_EQ(StraightDistanceText(11.1195), QStringLiteral("Start bis Ziel direkt [km]: 11.120"));
    EXPECT_EQ(TrackLengthText(44.478), QStringLiteral("Gesamtlänge des Tracks [km]: 44.478"));
}
