#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/optimiser.h"
#include "optimiser_reference.h"
#include "optimiser_testtrack.h"
#include "testkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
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
    double free(const XcRoute &q) const
    {
        return q.tp1 == 0 ? 0 : m_a[q.start][q.tp1] + m_a[q.tp1][q.tp2] + m_a[q.tp2][q.tp3] + m_a[q.tp3][q.finish];
    }

    struct Best {
        double free = 0, tri = 0, fai = 0;
    };
    Best best() const
    {
        std::vector<double> before(m_n + 1, 0), after(m_n + 1, 0);
        for (int i = 1; i <= m_n; ++i)
            for (int x = 1; x <= m_n; ++x)
                (x <= i ? before[i] : after[i]) = std::max(x <= i ? before[i] : after[i], m_a[x][i]);
        Best r;
        for (int i = 1; i <= m_n; ++i)
            for (int b = i + 1; b <= m_n; ++b)
                for (int j = b + 1; j <= m_n; ++j) {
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

// Sampled coarsely, the two passes still find the best route of every kind
// among all fixes, as trying every combination does, on tracks that move on
// like flights (the jumps of the grid tracks defeat any sampling).
TEST(Optimiser, FinePassReachesTheOptimumOfEveryFix)
{
    for (unsigned seed = 500; seed < 530; ++seed) {
        const int n = 40 + static_cast<int>(seed * 13 % 50);
        const TrackShape shape = seed % 2 == 0 ? TrackShape::Triangle : TrackShape::Wander;
        const TestTrack t = RandomTrack(seed, n, shape);
        const int limit = n / (2 + static_cast<int>(seed % 4));
        SCOPED_TRACE(testing::Message() << "seed " << seed << " n " << n << " limit " << limit);
        const ExactRoutes exact(t);
        const ExactRoutes::Best best = exact.best();
        const OptimiserResult r = OptimiseFlight(t.view(), Settings(limit));
        ASSERT_GT(r.sampleStep, 1);
        EXPECT_NEAR(exact.free(r.freeRoute), best.free, 1e-12);
        EXPECT_NEAR(exact.triangle(r.triangle, false), best.tri, 1e-12);
        EXPECT_NEAR(exact.triangle(r.fai, true), best.fai, 1e-12);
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
