#include "mainprogram/flight/fixthinning.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/trackreader.h"
#include "testkit.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {

struct Point {
    double Lat, Lon;
    int Id;
};

// The rule as it reads: at capacity, search the pairs (k, k+1), k = 2 ..
// N-1 (1-based), from 100 radians for a strictly smaller angle, remove fix
// k+1 by moving the later fixes down, append the new fix. The angle of each
// pair is kept in a parallel list that is updated where fixes move, which
// is the same number the search would compute again.
std::vector<int> literalThinning(const std::vector<Point> &input, int capacity)
{
    std::vector<Point> fixes;        // 0-based: fix k is fixes[k-1]
    std::vector<double> pairAngle;   // pairAngle[k-1] = angle(fix k, fix k+1)
    const auto angle = [](const Point &a, const Point &b) { return CentralAngle(a.Lat, a.Lon, b.Lat, b.Lon); };
    for (const Point &p : input) {
        if (static_cast<int>(fixes.size()) == capacity) {
            const int n = capacity;
            double best = 100;
            int bestK = 0;
            for (int k = 2; k <= n - 1; ++k) {
                if (pairAngle[k - 1] < best) {
                    best = pairAngle[k - 1];
                    bestK = k;
                }
            }
            fixes.erase(fixes.begin() + bestK);   // fix bestK + 1
            pairAngle.erase(pairAngle.begin() + bestK);
            pairAngle[bestK - 1] = bestK < n - 1 ? angle(fixes[bestK - 1], fixes[bestK]) : 0;
            pairAngle.resize(fixes.size());
        }
        fixes.push_back(p);
        pairAngle.resize(fixes.size());
        if (fixes.size() >= 2)
            pairAngle[fixes.size() - 2] = angle(fixes[fixes.size() - 2], fixes.back());
    }
    std::vector<int> ids;
    for (const Point &p : fixes)
        ids.push_back(p.Id);
    return ids;
}

std::vector<int> collectorThinning(const std::vector<Point> &input, int capacity, int *dropped = nullptr)
{
    FixCollector c(capacity);
    for (const Point &p : input) {
        CollectedFix f;
        f.Lat = p.Lat;
        f.Lon = p.Lon;
        f.LineNumber = p.Id;
        c.Add(std::move(f));
    }
    std::vector<int> ids;
    for (const CollectedFix *f : c.Fixes())
        ids.push_back(f->LineNumber);
    if (dropped)
        *dropped = c.Dropped();
    return ids;
}

// A wandering track on a coarse grid: many pairs at equal distances (and
// many at zero, a logger standing still), so the tie rule decides often.
std::vector<Point> gridWalk(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> step(-2, 2);
    std::vector<Point> out;
    int x = 0, y = 0;
    for (int i = 1; i <= count; ++i) {
        x += step(rng);
        y += step(rng);
        out.push_back({(47 + y * 0.0001) * DegToRad, (8 + x * 0.0001) * DegToRad, i});
    }
    return out;
}

} // namespace

TEST(FixThinning, SameFixesAsTheLiteralRule)
{
    struct Case {
        int capacity, count;
        unsigned seed;
    } const cases[] = {
        {3, 40, 1},     {4, 9, 2},       {50, 50, 3},      {50, 51, 4},     {50, 55, 5},
        {200, 230, 6},  {200, 600, 7},   {1000, 1100, 8},  {1000, 5000, 9}, {5000, 5600, 10},
    };
    for (const Case &c : cases) {
        const std::vector<Point> input = gridWalk(c.count, c.seed);
        int dropped = 0;
        const std::vector<int> fast = collectorThinning(input, c.capacity, &dropped);
        EXPECT_EQ(fast, literalThinning(input, c.capacity)) << c.capacity << " " << c.count;
        EXPECT_EQ(dropped, std::max(0, c.count - c.capacity));
        ASSERT_FALSE(fast.empty());
        EXPECT_EQ(fast[0], 1);
        if (c.count > 1) {
            EXPECT_EQ(fast[1], 2);
        }
        EXPECT_EQ(fast.back(), c.count);   // the newest fix is always kept
    }
}

// A collector of a flight keeps its fixes in the flight's own arrays: the
// flight ends up with the fixes, in the order and with every value, that a
// collector of its own keeps; from its first fix until then the flight has
// none.
TEST(FixThinning, AFlightKeepsTheSameFixesInItsOwnArrays)
{
    struct Case {
        int capacity, count;
    } const cases[] = {{50, 0}, {50, 40}, {50, 50}, {50, 51}, {50, 600}, {4, 9}};
    auto lf = std::make_unique<LoadedFlight>();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        const std::vector<Point> input = gridWalk(c.count, 11);
        const auto fixOf = [](const Point &p, int i) {
            CollectedFix f;
            f.Lat = p.Lat;
            f.Lon = p.Lon;
            f.Time = i / 86400.0;
            f.Alt = i;
            f.Ext[3] = -i;
            f.Valid = i % 3 != 0;
            f.Line = TextStore::ByteSpan(i, 1);
            f.LineNumber = p.Id;
            return f;
        };
        FixCollector own(c.capacity);
        lf->TrackPointCount = 7;
        FixCollector inFlight(c.capacity, *lf);
        for (int i = 0; i < c.count; ++i) {
            own.Add(fixOf(input[static_cast<size_t>(i)], i));
            inFlight.Add(fixOf(input[static_cast<size_t>(i)], i));
            EXPECT_EQ(lf->TrackPointCount, 0);
        }
        const std::vector<const CollectedFix *> kept = own.Fixes();
        const int dropped = own.Dropped();
        inFlight.WriteTo(*lf);
        ASSERT_EQ(lf->TrackPointCount, static_cast<int>(kept.size()));
        EXPECT_EQ(lf->DroppedFixCount, dropped);
        EXPECT_EQ(lf->FlightLastPoint, lf->TrackPointCount);
        for (int i = 1; i <= lf->TrackPointCount; ++i) {
            const CollectedFix &f = *kept[static_cast<size_t>(i - 1)];
            EXPECT_EQ(lf->BRecordLineNumbers[i], f.LineNumber) << i;
            EXPECT_EQ(lf->TrackLat[i], f.Lat);
            EXPECT_EQ(lf->TrackTime[i], f.Time);
            EXPECT_EQ(lf->TrackAlt[i], f.Alt);
            EXPECT_EQ(lf->TrackExt[3][i], f.Ext[3]);
            EXPECT_EQ(lf->TrackUsed[i], f.Valid);
            EXPECT_EQ(lf->BRecordLines.spans()[static_cast<size_t>(i)].Start, f.Line.Start);
        }
    }
}

TEST(FixThinning, EqualPairsLoseTheirFirstLaterFix)
{
    // Five fixes on one spot: every pair is 0 apart. The first pair counted
    // is (2, 3), so fix 3 goes, then fix 4, then fix 5 ...
    std::vector<Point> same;
    for (int i = 1; i <= 7; ++i)
        same.push_back({0.8, 0.1, i});
    EXPECT_EQ(collectorThinning(same, 4), (std::vector<int>{1, 2, 6, 7}));
    EXPECT_EQ(literalThinning(same, 4), (std::vector<int>{1, 2, 6, 7}));
}

TEST(FixThinning, RealFlightOverTheCapacity)
{
    // The B records of a real 41 700-fix flight, followed by the same
    // flight again, cut at 70 000 fixes: the reader keeps the fixes the rule
    // keeps, with their own lines.
    VTX_REQUIRE_TESTDATA(path, "igc/2023-10-28-XNA-150420-01.igc");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QByteArray header;
    QList<QByteArray> bRecords;
    for (QByteArray l : lines) {
        if (l.endsWith('\r'))
            l.chop(1);
        if (l.startsWith('B'))
            bRecords << l;
        else if (l.startsWith('H') || l.startsWith('A'))
            header += l + "\r\n";
    }
    constexpr int Total = 70000;
    QByteArray file = header;
    std::vector<Point> points;
    const int headerLines = static_cast<int>(header.count('\n'));
    for (int i = 0; i < Total; ++i) {
        const QByteArray &b = bRecords[i % bRecords.size()];
        file += b + "\r\n";
        double lat = b.mid(7, 2).toInt() + b.mid(9, 5).toInt() / 60000.0;
        double lon = b.mid(15, 3).toInt() + b.mid(18, 5).toInt() / 60000.0;
        if (b[14] == 'S')
            lat = -lat;
        if (b[23] == 'W')
            lon = -lon;
        points.push_back({lat * DegToRad, lon * DegToRad, headerLines + i + 1});
    }
    const std::vector<int> expected = literalThinning(points, TrackCapacity);

    auto lf = std::make_unique<LoadedFlight>();
    const TrackReadResult r = ReadTrack(QStringLiteral("long.igc"), file, *lf);
    EXPECT_TRUE(r.Messages.empty());
    ASSERT_EQ(lf->TrackPointCount, TrackCapacity);
    EXPECT_EQ(lf->DroppedFixCount, Total - TrackCapacity);
    std::vector<int> got(lf->BRecordLineNumbers.begin() + 1, lf->BRecordLineNumbers.begin() + TrackCapacity + 1);
    EXPECT_EQ(got, expected);
    // Each kept fix still carries its own record.
    for (int i : {1, 2, 1000, 40000, TrackCapacity})
        EXPECT_EQ(lf->BRecordLines[i], lf->IgcTextLines[lf->BRecordLineNumbers[i] - 1]) << i;
}
