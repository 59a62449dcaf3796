/*
 * Tests BestTurnpoints, which picks n fixes in flight order whose summed leg distance is longest.
 * Each test builds a TestTrack, calls BestTurnpoints with the shared Settings, and checks the
 * outcome and the returned fix indices. The reference results come from a brute-force search that
 * measures legs in the same rounded integer units as Units. Further tests cover the refusal for
 * fewer than two points and for a table larger than the memory limit.
 */
#include "mainprogram/flight/bestturnpoints.h"
#include "optimiser_reference.h"
#include "optimiser_testtrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

BestTurnpointsSettings Settings(int threads = 3)
{
    BestTurnpointsSettings s;
    s.centralAngle = TestCentralAngle;
    s.threads = threads;
    return s;
}

int64_t Units(const TestTrack &t, int a, int b)
{
    // Legs are measured in tenths of a metre: angle times Earth radius in km times 10000, rounded,
    // so 1 km gives 10000. The sums then compare exactly with the search's own values.
    return std::llround(TestCentralAngle(t.lat[a], t.lon[a], t.lat[b], t.lon[b]) * TestEarthRadiusKm * 10000);
}

int64_t Length(const TestTrack &t, const std::vector<int> &route)
{
    // Legs are summed in route order, so a route of zero or one fix gives 0.
    int64_t sum = 0;
    for (std::size_t i = 1; i < route.size(); ++i)
        sum += Units(t, route[i - 1], route[i]);
    return sum;
}

} // namespace

TEST(OptimiserBestTurnpoints, TwoPointsAreTheFarthestPairInFlightOrder)
{
    TestTrack t;
    // The fixes are 1 to 6, all on one meridian. The latitudes 47.0 and 47.3 lie farthest apart,
    // so the result is fixes 1 and 3.
    for (double lat : {47.0, 47.05, 47.3, 47.1, 47.02, 47.2})
        t.addDeg(lat, 8.0);
    const BestTurnpointsResult r = BestTurnpoints(t.view(), 2, Settings());
    ASSERT_EQ(r.outcome, BestTurnpointsOutcome::Done);
    EXPECT_EQ(r.route, (std::vector<int>{1, 3}));
}

TEST(OptimiserBestTurnpoints, OutAndBackWithThreePoints)
{
    TestTrack t;
    // Fixes 1 to 21 go north to 47.2. Fixes 22 to 41 come back south on a slightly shifted
    // longitude, so 1, 21 and 41 give the longest route.
    for (int i = 0; i <= 20; ++i)
        t.addDeg(47.0 + 0.01 * i, 8.0);
    for (int i = 19; i >= 0; --i)
        t.addDeg(47.0 + 0.01 * i, 8.0 + 0.0001);
    const BestTurnpointsResult r = BestTurnpoints(t.view(), 3, Settings());
    EXPECT_EQ(r.route, (std::vector<int>{1, 21, 41}));
}

// The longest route through n points in flight order, by trying them all.
TEST(OptimiserBestTurnpoints, LongestRouteAgainstBruteForce)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        const TestTrack t = RandomTrack(seed, 14, TrackShape::Wander);
        for (int n : {2, 3, 4}) {
            int64_t best = 0;
            std::vector<int> route;
            // Every increasing choice of n fixes from `from` to count() is tried. The first fix
            // adds no leg.
            std::function<void(int, int64_t)> walk = [&](int from, int64_t sum) {
                if (static_cast<int>(route.size()) == n) {
                    best = std::max(best, sum);
                    return;
                }
                for (int p = from; p <= t.count(); ++p) {
                    const int64_t leg = route.empty() ? 0 : Units(t, route.back(), p);
                    route.push_back(p);
                    walk(p + 1, sum + leg);
                    route.pop_back();
                }
            };
            walk(1, 0);
            // The thread count cycles through 1, 2 and 3, so the length must not depend on it.
            const BestTurnpointsResult r = BestTurnpoints(t.view(), n, Settings(1 + seed % 3));
            ASSERT_EQ(static_cast<int>(r.route.size()), n);
            EXPECT_EQ(Length(t, r.route), best) << "seed " << seed << " n " << n;
            EXPECT_TRUE(std::is_sorted(r.route.begin(), r.route.end()));
        }
    }
}

TEST(OptimiserBestTurnpoints, FewerThanTwoComputesNothing)
{
    const TestTrack t = RandomTrack(3, 10, TrackShape::Wander);
    for (int n : {-2, 0, 1}) {
        const BestTurnpointsResult r = BestTurnpoints(t.view(), n, Settings());
        EXPECT_EQ(r.outcome, BestTurnpointsOutcome::Cancelled);
        EXPECT_TRUE(r.route.empty());
    }
}

TEST(OptimiserBestTurnpoints, RefusesATableBeyondMemory)
{
    const TestTrack t = RandomTrack(4, 3000, TrackShape::Wander);
    BestTurnpointsSettings s = Settings();
    s.memoryLimit = 1000000;   // 3000 points need 18 MB
    const BestTurnpointsResult r = BestTurnpoints(t.view(), 10, s);
    EXPECT_EQ(r.outcome, BestTurnpointsOutcome::TooLarge);
    EXPECT_TRUE(r.route.empty());
    // The message repeats the point count passed to BestTurnpointsMessage.
    EXPECT_EQ(BestTurnpointsMessage(r, 3000),
              QStringLiteral("Zu viele Trackpunkte für diese Berechnung (3000): Der Arbeitsspeicher reicht nicht aus."));
}
