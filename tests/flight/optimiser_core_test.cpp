#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/optimiser.h"
#include "optimiser_reference.h"
#include "optimiser_testtrack.h"
#include "testkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <numbers>
#include <cmath>
#include <cctype>
#include <string>
#include <thread>
#include <vector>

namespace {

OptimiserSettings Settings(int limit, bool tenKm = false, int threads = 3)
{
    OptimiserSettings s;
    s.pointLimit = limit;
    s.fai10kmCheck = tenKm;
    s.centralAngle = TestCentralAngle;
    s.threads = threads;
    return s;
}

void ExpectSameResult(const OptimiserResult &fast, const OptimiserResult &ref)
{
    EXPECT_EQ(fast.outcome, ref.outcome);
    EXPECT_EQ(fast.sampleStep, ref.sampleStep);
    EXPECT_EQ(fast.sampleCount, ref.sampleCount);
    EXPECT_EQ(fast.freeRoute, ref.freeRoute);
    EXPECT_EQ(fast.triangle, ref.triangle);
    EXPECT_EQ(fast.fai, ref.fai);
    EXPECT_EQ(fast.freeAngle, ref.freeAngle);
    EXPECT_EQ(fast.triangleAngle, ref.triangleAngle);
    EXPECT_EQ(fast.faiAngle, ref.faiAngle);
    EXPECT_EQ(fast.triangleClosingAngle, ref.triangleClosingAngle);
    EXPECT_EQ(fast.faiClosingAngle, ref.faiClosingAngle);
}

// Our route values are never below those of the search as the rules read it
// (the fine pass refines more candidates in wider windows), and both
// searches settle the same start point and sampling.
void ExpectNotBelow(const OptimiserResult &fast, const OptimiserResult &ref)
{
    constexpr double Slack = 1e-12;
    EXPECT_EQ(fast.outcome, ref.outcome);
    EXPECT_EQ(fast.sampleStep, ref.sampleStep);
    EXPECT_EQ(fast.sampleCount, ref.sampleCount);
    EXPECT_GE(fast.freeAngle, ref.freeAngle - Slack);
    EXPECT_GE(fast.triangleAngle - fast.triangleClosingAngle, ref.triangleAngle - ref.triangleClosingAngle - Slack);
    EXPECT_GE(fast.faiAngle - fast.faiClosingAngle, ref.faiAngle - ref.faiClosingAngle - Slack);
}

// The search against the rules read loop by loop: with one sample per fix
// (no fine pass) the very same routes, sampled never below them; and the
// number of threads changes nothing.
void CheckAgainstReference(const TestTrack &t, int limit, bool tenKm, const ReferenceOptions &options = {})
{
    const OptimiserResult ref = ReferenceOptimise(t.view(), Settings(limit, tenKm), options);
    const OptimiserResult fast = OptimiseFlight(t.view(), Settings(limit, tenKm, 3));
    if (ref.sampleStep == 1)
        ExpectSameResult(fast, ref);
    else
        ExpectNotBelow(fast, ref);
    ExpectSameResult(OptimiseFlight(t.view(), Settings(limit, tenKm, 1)), fast);
}

// Every route of a track measured on every fix, and the best of each kind
// found by trying every combination.
class ExactRoutes {
public:
    explicit ExactRoutes(const TestTrack &t) : m_n(t.count())
    {
        m_a.assign(m_n + 2, std::vector<double>(m_n + 2, 0));
        for (int x = 1; x <= m_n; ++x)
            for (int y = 1; y <= m_n; ++y)
                m_a[x][y] = TestCentralAngle(t.lat[x], t.lon[x], t.lat[y], t.lon[y]);
        // m_close[x][y]: shortest distance from a fix at or before x to one at or after y.
        const double inf = std::numeric_limits<double>::infinity();
        m_close.assign(m_n + 2, std::vector<double>(m_n + 2, inf));
        for (int x = 1; x <= m_n; ++x)
            for (int y = m_n; y >= 1; --y)
                m_close[x][y] = std::min({m_a[x][y], m_close[x - 1][y], m_close[x][y + 1]});
    }

    // Perimeter less the own closing; -1 when the 20 % (or the 28 %) rule fails.
    double triangle(int i, int b, int j, bool fai) const
    {
        const double l1 = m_a[i][b], l2 = m_a[b][j], l3 = m_a[i][j];
        const double p = l1 + l2 + l3;
        const double close = m_close[i][j];
        if (!(5 * close < p) || (fai && !(l1 > 0.28 * p && l2 > 0.28 * p && l3 > 0.28 * p)))
            return -1;
        return p - close;
    }
    double triangle(const XcRoute &q, bool fai) const { return q.tp1 == 0 ? 0 : triangle(q.tp1, q.tp2, q.tp3, fai); }
    // The same among the samples of every step-th fix only (the first is a sample).
    double sampledTriangle(int i, int b, int j, bool fai, int step) const
    {
        const double l1 = m_a[i][b], l2 = m_a[b][j], l3 = m_a[i][j];
        const double p = l1 + l2 + l3;
        double close = std::numeric_limits<double>::infinity();
        for (int x = 1; x <= i; x += step)
            for (int y = j; y <= m_n; y += step)
                close = std::min(close, m_a[x][y]);
        if (!(5 * close < p) || (fai && !(l1 > 0.28 * p && l2 > 0.28 * p && l3 > 0.28 * p)))
            return -1;
        return p - close;
    }
    double free(const XcRoute &q) const
    {
        return q.tp1 == 0 ? 0 : m_a[q.start][q.tp1] + m_a[q.tp1][q.tp2] + m_a[q.tp2][q.tp3] + m_a[q.tp3][q.finish];
    }

    struct Best {
        double free = 0, tri = 0, fai = 0;
    };
    // With tenKm the free distance's first two legs are more than 10 km,
    // its last two at least.
    Best best(bool tenKm = false) const
    {
        std::vector<double> before(m_n + 1, 0), after(m_n + 1, 0);
        for (int i = 1; i <= m_n; ++i)
            for (int x = 1; x <= m_n; ++x)
                (x <= i ? before[i] : after[i]) = std::max(x <= i ? before[i] : after[i], m_a[x][i]);
        const double tenKmAngle = 10 / TestEarthRadiusKm;
        Best r;
        for (int i = 1; i <= m_n; ++i)
            for (int b = i + 1; b <= m_n; ++b)
                for (int j = b + 1; j <= m_n; ++j) {
                    if (!tenKm
                        || (before[i] > tenKmAngle && m_a[i][b] > tenKmAngle && m_a[b][j] >= tenKmAngle
                            && after[j] >= tenKmAngle))
                        r.free = std::max(r.free, before[i] + m_a[i][b] + m_a[b][j] + std::max(after[j], 0.0));
                    r.tri = std::max(r.tri, triangle(i, b, j, false));
                    r.fai = std::max(r.fai, triangle(i, b, j, true));
                }
        return r;
    }

private:
    int m_n;
    std::vector<std::vector<double>> m_a;
    std::vector<std::vector<double>> m_close;
};

// Distance in the coarse table's units (0.1 m).
int64_t Units(const TestTrack &t, int a, int b)
{
    return std::llround(TestCentralAngle(t.lat[a], t.lon[a], t.lat[b], t.lon[b]) * TestEarthRadiusKm * 10000);
}

// A random track and the optimiser's settings for it.
struct RandomCase {
    TrackShape shape;
    int n;
    int limit;
    bool tenKm;
};

// The track stretched `factor` times around its first fix (long legs for
// the 10 km rule).
TestTrack Stretched(TestTrack t, double factor)
{
    for (int i = t.count(); i >= 1; --i) {
        t.lat[i] = t.lat[1] + (t.lat[i] - t.lat[1]) * factor;
        t.lon[i] = t.lon[1] + (t.lon[i] - t.lon[1]) * factor;
    }
    return t;
}

// Every `step`-th fix of a real flight, a second apart: its shape on a
// hundred or so fixes.
TestTrack Thinned(const TestTrack &t, int step)
{
    TestTrack thin;
    for (int i = 1; i <= t.count(); i += step)
        if (t.valid[i] && t.used[i])
            thin.add(t.lat[i], t.lon[i], thin.count() / 86400.0);
    return thin;
}

// The optimiser's routes are the best of every fix: no route of any kind,
// found by trying every combination, is longer; and the threads change
// nothing.
void ExpectTheOptimumOfEveryFix(const TestTrack &t, int limit, bool tenKm)
{
    const ExactRoutes exact(t);
    const ExactRoutes::Best best = exact.best(tenKm);
    const OptimiserResult r = OptimiseFlight(t.view(), Settings(limit, tenKm));
    ASSERT_GT(r.sampleStep, 1);
    EXPECT_EQ(exact.free(r.freeRoute), best.free);
    EXPECT_EQ(exact.triangle(r.triangle, false), best.tri);
    EXPECT_EQ(exact.triangle(r.fai, true), best.fai);
    ExpectSameResult(OptimiseFlight(t.view(), Settings(limit, tenKm, 1)), r);
}

} // namespace

TEST(Optimiser, NeverBelowTheLiteralSearchOnRandomTracks)
{
    const RandomCase cases[] = {
        {TrackShape::Wander, 90, 90, false},   {TrackShape::Wander, 120, 40, false},
        {TrackShape::Wander, 130, 30, true},   {TrackShape::Wander, 100, 20, false},
        {TrackShape::Grid, 80, 80, false},     {TrackShape::Grid, 110, 36, false},
        {TrackShape::Grid, 100, 20, true},     {TrackShape::Triangle, 120, 60, false},
        {TrackShape::Triangle, 140, 35, false}, {TrackShape::Triangle, 90, 18, true},
        {TrackShape::Line, 60, 60, false},     {TrackShape::Line, 80, 20, false},
        {TrackShape::Wander, 25, 5, false},    {TrackShape::Grid, 30, 6, false},
    };
    unsigned seed = 1;
    for (const RandomCase &c : cases)
        for (int round = 0; round < 3; ++round, ++seed) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " n " << c.n << " limit " << c.limit);
            CheckAgainstReference(RandomTrack(seed, c.n, c.shape), c.limit, c.tenKm);
        }
}

// From 512 samples on, a search of every fourth sample first sets the values
// below which the full search leaves pairs out, and pairs whose bound cannot
// beat them are skipped: with one sample per fix the routes are still the
// very ones of the search as the rules read it (ties, and the middle
// turnpoint a pair carries over from the one before it, on the straight
// line). Sampled, a candidate is refined only where its windows may beat the
// best so far.
TEST(Optimiser, LeftOutPairsAndCandidatesChangeNoResult)
{
    const RandomCase cases[] = {
        {TrackShape::Triangle, 600, 600, false}, {TrackShape::Wander, 560, 560, false},
        {TrackShape::Line, 540, 540, false},     {TrackShape::Wander, 530, 530, true},
        {TrackShape::Triangle, 1400, 700, false}, {TrackShape::Wander, 1300, 520, false},
    };
    unsigned seed = 900;
    for (const RandomCase &c : cases) {
        ++seed;
        SCOPED_TRACE(testing::Message() << "seed " << seed << " n " << c.n << " limit " << c.limit);
        ReferenceOptions remembered;
        remembered.fullClosingRescan = false;
        CheckAgainstReference(RandomTrack(seed, c.n, c.shape), c.limit, c.tenKm, remembered);
    }
}

// The program's own distance is measured with the stored cosines of the
// latitudes: to the same bits as the distance function called for every
// pair, so the same routes.
TEST(Optimiser, StoredCosinesMeasureAsTheDistanceFunction)
{
    const auto called = [](double lat1, double lon1, double lat2, double lon2) {
        return CentralAngle(lat1, lon1, lat2, lon2);
    };
    for (const int limit : {300, 120}) {
        SCOPED_TRACE(testing::Message() << "limit " << limit);
        const TestTrack t = RandomTrack(77, 300, TrackShape::Triangle);
        OptimiserSettings own = Settings(limit);
        own.centralAngle = nullptr;
        OptimiserSettings each = Settings(limit);
        each.centralAngle = +called;
        ExpectSameResult(OptimiseFlight(t.view(), own), OptimiseFlight(t.view(), each));
    }
}

// Sampled coarsely, the search still finds the best route of every kind
// among all fixes, as trying every combination does: on tracks that move on
// like flights, with ties everywhere (the grid), on a straight line where
// every free distance is as long as any other, zig-zags and flat drifts
// whose corners fall between samples, with the 10 km rule, and on the
// shapes of real flights.
TEST(Optimiser, SearchReachesTheOptimumOfEveryFix)
{
    for (unsigned seed = 500; seed < 530; ++seed) {
        const int n = 40 + static_cast<int>(seed * 13 % 50);
        const TrackShape shape = seed % 2 == 0 ? TrackShape::Triangle : TrackShape::Wander;
        const int limit = n / (2 + static_cast<int>(seed % 4));
        SCOPED_TRACE(testing::Message() << "seed " << seed << " n " << n << " limit " << limit);
        ExpectTheOptimumOfEveryFix(RandomTrack(seed, n, shape), limit, false);
    }
    const RandomCase cases[] = {
        {TrackShape::ZigZag, 120, 30, false}, {TrackShape::ZigZag, 150, 16, false},
        {TrackShape::Flat, 140, 20, false},   {TrackShape::Flat, 160, 40, false},
        {TrackShape::Grid, 90, 15, false},    {TrackShape::Line, 150, 25, false},
        {TrackShape::Wander, 130, 20, true},  {TrackShape::ZigZag, 140, 35, true},
        {TrackShape::Triangle, 120, 24, true},
    };
    unsigned seed = 700;
    for (const RandomCase &c : cases)
        for (int round = 0; round < 3; ++round, ++seed) {
            SCOPED_TRACE(testing::Message() << "shape " << static_cast<int>(c.shape) << " seed " << seed << " n "
                                            << c.n << " limit " << c.limit << (c.tenKm ? " 10 km" : ""));
            // Legs of tens of kilometres for the 10 km rule.
            const TestTrack t = RandomTrack(seed, c.n, c.shape);
            ExpectTheOptimumOfEveryFix(c.tenKm ? Stretched(t, 12) : t, c.limit, c.tenKm);
        }
    struct RealCase {
        const char *file;
        int step;
        int limit;
        bool tenKm;
    };
    const RealCase real[] = {
        {"igc/0167.igc", 30, 40, false},
        {"igc/2008-05-02_Martin_Saleve-Tessin.igc", 20, 30, false},
        {"igc/2023-10-28-XNA-150420-01.igc", 350, 25, false},
        {"igc/45bvafx1.igc", 200, 30, true},
    };
    for (const RealCase &c : real) {
        const QString path = testkit::testDataFile(QString::fromLatin1(c.file));
        if (path.isEmpty())
            continue;   // the shapes of real flights need the test data
        SCOPED_TRACE(testing::Message() << c.file << " every " << c.step << "th fix");
        ExpectTheOptimumOfEveryFix(Thinned(TestTrack::fromFile(path), c.step), c.limit, c.tenKm);
    }
}

// Seven loops flown one after another, 25 km apart, each an equilateral
// triangle of 90 fixes with its corners between the samples of every sixth
// fix. In the last loop a single fix at each corner reaches 300 m further
// out: on the samples it is the smallest loop, among all fixes by far the
// best FAI triangle. The six before it are a little larger on the samples,
// the first the largest. The rules' search refines only the best coarse
// triangle and misses it; refining the best few (up to five) would miss it
// too; the bounds find it.
TEST(Optimiser, BoundsFindTheTriangleThatTheBestCoarseOnesHide)
{
    constexpr int Loop = 90;
    constexpr int Loops = 7;
    constexpr int Step = 6;   // sample step: 630 fixes, limit 105
    const double kmLat = 1 / 111.2, kmLon = 1 / 75.8;
    TestTrack t;
    for (int l = 0; l < Loops; ++l) {
        const bool spiked = l == Loops - 1;
        const double side = spiked ? 3.0 : 3.16 - 0.02 * l;
        const double cx = 25.0 * l;
        double corner[3][2];
        for (int c = 0; c < 3; ++c) {
            const double a = std::numbers::pi / 2 - c * 2 * std::numbers::pi / 3;
            corner[c][0] = cx + side / std::sqrt(3.0) * std::cos(a);
            corner[c][1] = side / std::sqrt(3.0) * std::sin(a);
        }
        for (int local = 0; local < Loop; ++local) {
            // Corners at 3, 33 and 63: never a multiple of the sample step.
            const int along = (local - 3 + Loop) % Loop;
            const int c = along / 30;
            const double f = (along % 30) / 30.0;
            double x = corner[c][0] + (corner[(c + 1) % 3][0] - corner[c][0]) * f;
            double y = corner[c][1] + (corner[(c + 1) % 3][1] - corner[c][1]) * f;
            if (spiked && along % 30 == 0) {
                const double out = 0.3 / std::hypot(x - cx, y);
                x += (x - cx) * out;
                y += y * out;
            }
            t.addDeg(47.0 + y * kmLat, 8.0 + x * kmLon);
        }
    }
    const int limit = t.count() / Step;
    const ExactRoutes exact(t);
    const double best = exact.best().fai;
    const int spikedFirst = (Loops - 1) * Loop + 1;

    // On the samples every other loop holds a larger FAI triangle.
    const auto sampledFai = [&](int first) {
        double most = 0;
        for (int i = first; i < first + Loop; ++i)
            for (int b = i + 1; b < first + Loop; ++b)
                for (int j = b + 1; j < first + Loop; ++j)
                    if ((i - 1) % Step == 0 && (b - 1) % Step == 0 && (j - 1) % Step == 0)
                        most = std::max(most, exact.sampledTriangle(i, b, j, true, Step));
        return most;
    };
    const double hidden = sampledFai(spikedFirst);
    for (int l = 0; l + 1 < Loops; ++l)
        EXPECT_GT(sampledFai(l * Loop + 1), hidden) << "loop " << l;

    const OptimiserResult r = OptimiseFlight(t.view(), Settings(limit));
    ASSERT_EQ(r.sampleStep, Step);
    EXPECT_EQ(exact.triangle(r.fai, true), best);
    EXPECT_GE(r.fai.tp1, spikedFirst);
    const OptimiserResult rules = ReferenceOptimise(t.view(), Settings(limit));
    EXPECT_LT(exact.triangle(rules.fai, true), best - 0.5 / TestEarthRadiusKm);
}

// A zig-zag of four legs, each 30 km but one of 9.99 km, with a fix every
// 2 km: its best free distance turns at every corner and takes the short
// leg. With the 10 km rule no leg of the route returned is shorter than the
// rule allows (the first two more than 10 km, the last two at least 10 km,
// measured as the search measures: in whole tenths of a metre with one
// sample per fix, as angles over every fix), and sampled it is the best
// such route of all.
TEST(Optimiser, TenKilometreRuleHoldsForEveryLegReturned)
{
    const double lat0 = 47 * std::numbers::pi / 180, lon0 = 8 * std::numbers::pi / 180;
    const double tenKm = 10 / TestEarthRadiusKm;
    for (int shortLeg = 1; shortLeg <= 4; ++shortLeg) {
        TestTrack t;
        double x = 0, y = 0;   // km east and north
        const auto fix = [&] {
            t.add(lat0 + y / TestEarthRadiusKm, lon0 + x / (TestEarthRadiusKm * std::cos(lat0)), t.count() / 86400.0);
        };
        fix();
        for (int leg = 1; leg <= 4; ++leg) {
            const double km = leg == shortLeg ? 9.99 : 30;
            const int fixes = leg == shortLeg ? 5 : 15;
            const double bearing = (leg % 2 ? 20 : 160) * std::numbers::pi / 180;
            for (int f = 1; f <= fixes; ++f) {
                x += std::sin(bearing) * km / fixes;
                y += std::cos(bearing) * km / fixes;
                fix();
            }
        }
        const ExactRoutes exact(t);
        for (const int limit : {2048, t.count() / 3}) {
            SCOPED_TRACE(testing::Message() << "leg " << shortLeg << " of 9.99 km, limit " << limit);
            const OptimiserResult plain = OptimiseFlight(t.view(), Settings(limit, false));
            const OptimiserResult ruled = OptimiseFlight(t.view(), Settings(limit, true));
            ASSERT_EQ(ruled.sampleStep > 1, limit < t.count());
            const auto legs = [&](const XcRoute &r) {
                const int at[] = {r.start, r.tp1, r.tp2, r.tp3, r.finish};
                std::array<double, 4> l{};
                for (int k = 0; k < 4; ++k)
                    l[k] = ruled.sampleStep == 1 ? Units(t, at[k], at[k + 1]) / 10000.0 / TestEarthRadiusKm
                                                 : TestCentralAngle(t.lat[at[k]], t.lon[at[k]], t.lat[at[k + 1]],
                                                                    t.lon[at[k + 1]]);
                return l;
            };
            ASSERT_NE(plain.freeRoute.tp1, 0);
            EXPECT_LT(legs(plain.freeRoute)[shortLeg - 1], tenKm);
            ASSERT_NE(ruled.freeRoute.tp1, 0);
            const std::array<double, 4> l = legs(ruled.freeRoute);
            EXPECT_GT(l[0], tenKm);
            EXPECT_GT(l[1], tenKm);
            EXPECT_GE(l[2], tenKm);
            EXPECT_GE(l[3], tenKm);
            if (ruled.sampleStep > 1)
                EXPECT_EQ(exact.free(ruled.freeRoute), exact.best(true).free);
        }
    }
}

// With one sample per fix the coarse search is exhaustive: an O(n^5) search
// over the same rules on the same integer distances finds the same values.
TEST(Optimiser, CoarseSearchMatchesBruteForce)
{
    for (unsigned seed = 100; seed < 120; ++seed) {
        const int n = 20 + static_cast<int>(seed * 7 % 41);
        const TestTrack t = RandomTrack(seed, n, seed % 3 == 0 ? TrackShape::Triangle : TrackShape::Wander);
        SCOPED_TRACE(testing::Message() << "seed " << seed << " n " << n);
        std::vector<std::vector<int64_t>> D(n + 1, std::vector<int64_t>(n + 1, 0));
        for (int a = 1; a <= n; ++a)
            for (int b = a; b <= n; ++b)
                D[a][b] = D[b][a] = Units(t, a, b);

        int64_t bestFree = 0, bestTri = 0, bestFai = 0;
        for (int i = 1; i <= n; ++i)
            for (int b = i + 1; b <= n; ++b)
                for (int j = b + 1; j <= n; ++j) {
                    const int64_t P = D[i][b] + D[b][j] + D[i][j];
                    const bool faiShape = 25 * D[i][b] > 7 * P && 25 * D[b][j] > 7 * P && 25 * D[i][j] > 7 * P;
                    for (int x = 1; x <= i; ++x)
                        for (int y = j; y <= n; ++y) {
                            const int64_t close = D[x][y];
                            // start x .. finish y also spans a free distance
                            bestFree = std::max(bestFree, D[x][i] + D[i][b] + D[b][j] + D[j][y]);
                            if (5 * close >= P)
                                continue;
                            bestTri = std::max(bestTri, P - close);
                            if (faiShape)
                                bestFai = std::max(bestFai, P - close);
                        }
                }

        const OptimiserResult r = OptimiseFlight(t.view(), Settings(n));
        ASSERT_EQ(r.sampleStep, 1);
        const auto triangleValue = [&](const XcRoute &q) -> int64_t {
            if (q.tp1 == 0)
                return 0;
            int64_t close = D[1][n];
            for (int x = 1; x <= q.tp1; ++x)
                for (int y = q.tp3; y <= n; ++y)
                    close = std::min(close, D[x][y]);
            return D[q.tp1][q.tp2] + D[q.tp2][q.tp3] + D[q.tp1][q.tp3] - close;
        };
        const XcRoute &f = r.freeRoute;
        EXPECT_EQ(D[f.start][f.tp1] + D[f.tp1][f.tp2] + D[f.tp2][f.tp3] + D[f.tp3][f.finish], bestFree);
        EXPECT_EQ(triangleValue(r.triangle), bestTri);
        EXPECT_EQ(triangleValue(r.fai), bestFai);
    }
}

// The fine pass keeps a triangle only when it is closed by a start and
// finish of its own within a fifth of its perimeter (and, for the FAI
// triangle, every leg is above 28 %); the literal search may not.
TEST(Optimiser, RefinedTrianglesKeepTheirOwnClosingRule)
{
    int literalBroken = 0;
    for (unsigned seed = 300; seed < 316; ++seed) {
        const TestTrack t = RandomTrack(seed, 150, seed % 2 ? TrackShape::Triangle : TrackShape::Wander);
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const int n = t.count();
        const auto check = [&](const XcRoute &q, bool fai) {
            if (q.tp1 == 0)
                return true;
            const auto a = [&](int x, int y) { return TestCentralAngle(t.lat[x], t.lon[x], t.lat[y], t.lon[y]); };
            double close = a(q.tp1, q.tp3);
            for (int x = 1; x <= q.tp1; ++x)
                for (int y = q.tp3; y <= n; ++y)
                    close = std::min(close, a(x, y));
            const double l1 = a(q.tp1, q.tp2), l2 = a(q.tp2, q.tp3), l3 = a(q.tp3, q.tp1);
            const double p = l1 + l2 + l3;
            const bool legs = !fai || (l1 > 0.28 * p && l2 > 0.28 * p && l3 > 0.28 * p);
            return 5 * close < p && legs;
        };
        const OptimiserResult r = OptimiseFlight(t.view(), Settings(25));
        ASSERT_GT(r.sampleStep, 1);
        EXPECT_TRUE(check(r.triangle, false));
        EXPECT_TRUE(check(r.fai, true));
        ReferenceOptions literal;
        literal.mended = false;
        literal.fullClosingRescan = false;
        const OptimiserResult old = ReferenceOptimise(t.view(), Settings(25), literal);
        literalBroken += !check(old.triangle, false) + !check(old.fai, true);
    }
    // The fault is real: the unmended search breaks the rule on some of them.
    EXPECT_GT(literalBroken, 0);
}

// A candidate counts with its own closing: on this flight the best flat
// triangle near the take-off needs a closing of 19.9 % of its perimeter,
// longer than the closing another candidate of the same window had found
// before it. A closing carried over from candidate to candidate left it out
// (2.835 km instead of 2.896 km).
TEST(Optimiser, FineTriangleIsClosedByItsOwnStartAndFinish)
{
    VTX_REQUIRE_TESTDATA(path, "igc/2023-10-28-XNA-150420-01.igc");
    const TestTrack t = TestTrack::fromFile(path);
    const OptimiserResult r = OptimiseFlight(t.view(), Settings(2048, false, 0));
    ASSERT_EQ(r.sampleStep, 21);
    EXPECT_EQ(r.triangle.tp1, 2748);
    EXPECT_EQ(r.triangle.tp2, 5126);
    EXPECT_EQ(r.triangle.tp3, 5622);
    EXPECT_NEAR((r.triangleAngle - r.triangleClosingAngle) * TestEarthRadiusKm, 2.896, 0.001);
    const double share = r.triangleClosingAngle / r.triangleAngle;
    EXPECT_GT(share, 0.19);
    EXPECT_LT(share, 0.2);
}

// The literal search costs minutes on the long flights without compiler
// optimisation (debug and sanitizer builds): those builds compare the flights
// up to 10000 fixes at the limit 512, an optimised build all of them at both.
#if defined(__OPTIMIZE__)
constexpr bool FullComparison = true;
#else
constexpr bool FullComparison = false;
#endif

class OptimiserRealFlight : public testing::TestWithParam<const char *> {};

TEST_P(OptimiserRealFlight, NeverBelowTheLiteralSearch)
{
    VTX_REQUIRE_TESTDATA(path, GetParam());
    const TestTrack t = TestTrack::fromFile(path);
    ASSERT_GT(t.count(), 0);
    if (!FullComparison && t.count() > 10000)
        GTEST_SKIP() << "compared in optimised builds only";
    for (int limit : {512, 2048}) {
        if (!FullComparison && limit > 512)
            continue;
        SCOPED_TRACE(testing::Message() << "limit " << limit);
        // Remembering the scanned closing pairs changes nothing (the random
        // tracks prove it against the full rescan) and saves hours here.
        ReferenceOptions remembered;
        remembered.fullClosingRescan = false;
        const OptimiserResult allCores = OptimiseFlight(t.view(), Settings(limit, false, 0));
        ExpectNotBelow(allCores, ReferenceOptimise(t.view(), Settings(limit), remembered));
        // Side by side or one after the other, the same routes.
        ExpectSameResult(OptimiseFlight(t.view(), Settings(limit, false, 1)), allCores);
    }
}

INSTANTIATE_TEST_SUITE_P(TestData, OptimiserRealFlight,
                         testing::Values("igc/0102.igc", "igc/0167.igc", "igc/0237.igc",
                                         "igc/2006-06-10-XXX-3XI-01.IGC", "igc/2008-05-02_Martin_Saleve-Tessin.igc",
                                         "igc/2008-06-07-FLY-6113-01.igc", "igc/2008-09-05-CGP-XAGC-01-ebessos.igc",
                                         "igc/2023-10-28-XNA-150420-01.igc", "igc/45bvafx1.igc",
                                         "igc/example.igc", "igc/skytraxx21-2023-04-15.igc",
                                         "igc/xctrack-2022-04-07.igc"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             std::string name;
                             for (const char *c = info.param + 4; *c && *c != '.'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });
