#include "mainprogram/flight/optimiser.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/sphereangle.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/optimumsearch.h"
#include "mainprogram/flight/parallelwork.h"
#include "mainprogram/flight/trackchecks.h"
#include "mainprogram/flight/worktable.h"
#include "platform/datetime.h"
#include "platform/memory.h"
#include "platform/rtl.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

// How the search is made fast and where it looks beyond the rules:
//
// - With one sample per fix the search of the rules is exhaustive, and it
//   is the result, to the tie.
// - The coarse distances are measured by chord on unit vectors, which
//   gives the same whole tenths of a metre as the distance function at a
//   fraction of its cost (see SphereTenthsOfMetre).
// - The coarse distances live in a full symmetric table, so that the legs
//   i-b and b-j of every candidate are read along two rows; the closing
//   distances live in a table of their own. For one pair (i, j) the inner
//   loop over b only needs the greatest a + c (and the greatest among the FAI
//   shapes): every quantity the search compares is a monotone function of
//   it, so the first or last b that reaches it is looked up only when a
//   best value actually changes.
// - The rows i are handed out to all cores. Each piece of rows keeps its own
//   best values; merged in row order with "strictly greater wins" they give
//   exactly the first best in the sequential loop order.
// - With fewer samples than fixes, the search of the rules on a coarse
//   sample (a few hundred points) gives the first lower bounds, and the
//   search over every fix (OptimumSearch) finds the best route of each kind
//   among all fixes and proves it by bounds. Each triangle counts with its
//   own shortest closing and within the exact rules. The result is never
//   below the rules' two passes: their routes are among those the proof
//   covers. The three kinds are searched side by side.
//
// The slow implementation that follows the rules loop by loop lives in the
// tests, which check on random and real flights that no result is below it,
// and against trying every combination on small tracks.

namespace {

constexpr double TakeOffSpeedKmh = 6.0;
constexpr int TakeOffLegs = 5;
constexpr int TakeOffLookBack = 3;
constexpr double UnitsPerKm = 10000.0;             // coarse table: 0.1 m
constexpr int64_t TenKmUnits = 100000;
constexpr int64_t ClosingFactor = 5;               // closing below a fifth of the perimeter
constexpr int64_t FaiLegFactor = 25;               // 25 * leg > 7 * perimeter: more than 28 %
constexpr int64_t FaiPerimeterFactor = 7;
// Fewest coarse samples worth a thread of their own.
constexpr int SamplesPerThread = 256;
// The coarse search that gives the search over every fix its first lower
// bounds looks at no more samples than this.
constexpr int FirstBoundSamples = 256;
constexpr int FineStages = 4;
// The ellipsoid's distance differs from the sphere's angle by less than this share.
constexpr double AngleTolerance = 0.01;
constexpr int Percent = 100;
// Legs below this keep 25 * leg and 7 * perimeter inside 32 bits (8500 km).
constexpr int32_t Fast32Limit = 85000000;

// ---------------------------------------------------------------------------
// Inner loops, written so that the compiler turns them into vector code.

// Greatest a[b] (the least int32_t when count is 0).
VTX_VECTOR_CLONES
int32_t MaxOf(const int32_t *__restrict a, int count)
{
    int32_t best = std::numeric_limits<int32_t>::min();
    for (int b = 0; b < count; ++b)
        best = std::max(best, a[b]);
    return best;
}

// Greatest a[b] + c[b].
VTX_VECTOR_CLONES
int32_t MaxPairSum(const int32_t *__restrict a, const int32_t *__restrict c, int count)
{
    int32_t best = std::numeric_limits<int32_t>::min();
    for (int b = 0; b < count; ++b) {
        const int32_t v = a[b] + c[b];
        best = v > best ? v : best;
    }
    return best;
}

// The coarse search bounds the legs to the turnpoints of a block of this many
// samples by the longest one, and looks into a block only when that bound
// leaves room for a better route.
constexpr int BoundBlock = 16;

// Greatest a[b] + c[b] over the b whose three legs a[b], c[b] and t each
// pass legFactor * leg > perimeterFactor * perimeter (25 and 7: more than
// 28 %); -1 when there is none. Needs legs below Fast32Limit.
VTX_VECTOR_CLONES
int32_t MaxFaiPairSum(const int32_t *__restrict a, const int32_t *__restrict c, int count, int32_t t,
                      int32_t legFactor, int32_t perimeterFactor)
{
    const int32_t tf = legFactor * t;
    int32_t best = -1;
    for (int b = 0; b < count; ++b) {
        const int32_t s = a[b] + c[b];
        const int32_t pf = perimeterFactor * (s + t);
        const bool ok = (legFactor * a[b] > pf) & (legFactor * c[b] > pf) & (tf > pf);
        const int32_t v = ok ? s : -1;
        best = v > best ? v : best;
    }
    return best;
}

// Calls measure(lo, hi) for each run of whole blocks of b = from .. to in
// which open(block) holds; once for all of them when at least half the
// blocks are open.
template <class Open, class Measure>
void ForOpenBlocks(int from, int to, Open open, Measure measure)
{
    const int last = to / BoundBlock;
    int openCount = 0;
    for (int block = from / BoundBlock; block <= last; ++block)
        openCount += open(block) ? 1 : 0;
    if (openCount == 0)
        return;
    if (2 * openCount >= last - from / BoundBlock + 1) {
        measure(from, to);
        return;
    }
    for (int block = from / BoundBlock; block <= last; ++block) {
        if (!open(block))
            continue;
        int runEnd = block;
        while (runEnd < last && open(runEnd + 1))
            ++runEnd;
        measure(std::max(block * BoundBlock, from), std::min(runEnd * BoundBlock + BoundBlock - 1, to));
        block = runEnd;
    }
}

// Greatest a[b] + c[b] for b = from .. to, looked for only in the blocks
// whose bound blockA + blockC exceeds `need`: the greatest sum when it
// exceeds need, otherwise a value not above need.
int32_t MaxPairSumAbove(const int32_t *a, const int32_t *c, const int32_t *blockA, const int32_t *blockC, int from,
                        int to, int64_t need)
{
    int32_t best = std::numeric_limits<int32_t>::min();
    ForOpenBlocks(
        from, to, [&](int block) { return static_cast<int64_t>(blockA[block]) + blockC[block] > need; },
        [&](int lo, int hi) { best = std::max(best, MaxPairSum(a + lo, c + lo, hi - lo + 1)); });
    return best;
}

// The same for MaxFaiPairSum (-1 when no b passes). A block is also passed
// over when its longest leg to one end is too short for a leg of a FAI
// triangle with a leg sum above need.
int32_t MaxFaiPairSumAbove(const int32_t *a, const int32_t *c, const int32_t *blockA, const int32_t *blockC, int from,
                           int to, int32_t t, int32_t legFactor, int32_t perimeterFactor, int64_t need)
{
    const int64_t shortLeg = perimeterFactor * (std::max<int64_t>(need, -1) + 1 + t);
    int32_t best = -1;
    ForOpenBlocks(
        from, to,
        [&](int block) {
            return static_cast<int64_t>(blockA[block]) + blockC[block] > need
                   && legFactor * static_cast<int64_t>(blockA[block]) > shortLeg
                   && legFactor * static_cast<int64_t>(blockC[block]) > shortLeg;
        },
        [&](int lo, int hi) {
            best = std::max(best, MaxFaiPairSum(a + lo, c + lo, hi - lo + 1, t, legFactor, perimeterFactor));
        });
    return best;
}

bool IsFaiShape(int64_t a, int64_t c, int64_t t, int64_t legFactor = FaiLegFactor,
                int64_t perimeterFactor = FaiPerimeterFactor)
{
    const int64_t pf = perimeterFactor * (a + c + t);
    return legFactor * a > pf && legFactor * c > pf && legFactor * t > pf;
}

// The same for any leg length, in 64 bits.
int32_t MaxFaiPairSumWide(const int32_t *a, const int32_t *c, int count, int32_t t, int32_t legFactor,
                          int32_t perimeterFactor)
{
    int32_t best = -1;
    for (int b = 0; b < count; ++b)
        if (IsFaiShape(a[b], c[b], t, legFactor, perimeterFactor))
            best = std::max(best, a[b] + c[b]);
    return best;
}

// Non-negative doubles order like their bit patterns read as integers, which
// lets the compiler vectorise the search for the greatest sum.
class MemoryBudget {
public:
    explicit MemoryBudget(std::size_t limit) : m_limit(limit) {}
    void need(std::size_t bytes)
    {
        if (bytes > m_limit)
            throw std::bad_alloc();
        for (std::size_t seen = m_peak.load(); bytes > seen && !m_peak.compare_exchange_weak(seen, bytes);) {
        }
    }
    std::size_t peak() const { return m_peak.load(); }

private:
    std::size_t m_limit;
    std::atomic<std::size_t> m_peak{0};   // the fine pass measures kinds side by side
};

// Elapsed seconds with the millisecond resolution of the original clock.
class Stopwatch {
public:
    Stopwatch() : m_start(std::chrono::steady_clock::now()) {}
    double lap()
    {
        const auto now = std::chrono::steady_clock::now();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_start).count();
        m_start = now;
        return static_cast<double>(ms) / 1000.0;
    }

private:
    std::chrono::steady_clock::time_point m_start;
};

// ---------------------------------------------------------------------------
// The point table: the usable fixes in track order, 1-based.

struct PointTable {
    int n = 0;
    // Latitude, longitude, its cosine and the unit vector of each point,
    // from index 1 on, in one block; and the track index of each point.
    double *lat = nullptr, *lon = nullptr, *cosLat = nullptr, *ux = nullptr, *uy = nullptr, *uz = nullptr;
    int *index = nullptr;

    void fill(const OptimiserTrack &track, int from, int to)
    {
        n = 0;
        for (int p = std::max(from, 1); p <= to; ++p)
            n += track.valid[p] && track.used[p] ? 1 : 0;
        const auto size = static_cast<std::size_t>(n) + 1;
        m_values.allocate(6 * size, true);
        m_index.allocate(size, true);
        double *base = m_values.data();
        double **fields[] = {&lat, &lon, &cosLat, &ux, &uy, &uz};
        for (std::size_t f = 0; f < 6; ++f) {
            *fields[f] = base + f * size;
            (*fields[f])[0] = 0;
        }
        index = m_index.data();
        index[0] = 0;
        int q = 0;
        for (int p = std::max(from, 1); p <= to; ++p)
            if (track.valid[p] && track.used[p]) {
                ++q;
                lat[q] = track.lat[p];
                lon[q] = track.lon[p];
                index[q] = p;
                const double c = std::cos(lat[q]);
                cosLat[q] = c;
                ux[q] = c * std::cos(lon[q]);
                uy[q] = c * std::sin(lon[q]);
                uz[q] = std::sin(lat[q]);
            }
    }

private:
    WorkTable<double> m_values;
    WorkTable<int> m_index;
};

struct Context {
    const PointTable &pts;
    CentralAngleFunction angle;
    // The program's own distance on the sphere: measured with the cosines
    // of the point table, to the same bits.
    bool sphere;
    bool tenKm;
    const ParallelRunner &runner;
    MemoryBudget &budget;
    const OptimiserProgress &progress;

    double between(int p, int q) const
    {
        if (sphere)
            return SphereAngleWithCosines(pts.lat[p], pts.cosLat[p], pts.lon[p], pts.lat[q], pts.cosLat[q], pts.lon[q]);
        return angle(pts.lat[p], pts.lon[p], pts.lat[q], pts.lon[q]);
    }
    void report(int stage, int position, int maximum) const
    {
        if (progress)
            progress(stage, position, maximum);
    }
};

// Positions of one route in the point table (or samples).
struct Route {
    int start = 0;
    int tp1 = 0;
    int tp2 = 0;
    int tp3 = 0;
    int finish = 0;
    bool found() const { return tp2 > 0; }
};

// ---------------------------------------------------------------------------
// Last argument of the greatest pair sum, kept lazily: the free-distance
// search only needs the middle turnpoint when a route may win, so a pair
// (i, j) that set it is remembered and the turnpoint looked up on demand.

struct SymmetricRows {
    const int32_t *data = nullptr;
    std::size_t stride = 0;
    const int32_t *row(int a) const { return data + static_cast<std::size_t>(a) * stride; }
    int32_t at(int a, int b) const { return row(a)[b]; }
};

int32_t GreatestPairSum(const SymmetricRows &rows, int i, int j)
{
    const int count = j - i - 1;
    return MaxPairSum(rows.row(i) + i + 1, rows.row(j) + i + 1, count);
}

int LastWithPairSum(const SymmetricRows &rows, int i, int j, int32_t sum)
{
    const int32_t *a = rows.row(i);
    const int32_t *c = rows.row(j);
    for (int b = j - 1; b > i; --b)
        if (a[b] + c[b] == sum)
            return b;
    return 0;
}

class MiddleTurnpoint {
public:
    MiddleTurnpoint(const SymmetricRows &rows, int firstRow) : m_rows(rows), m_firstRow(firstRow) {}

    void set(int i, int j, int32_t sum)
    {
        m_state = Pending;
        m_i = i;
        m_j = j;
        m_sum = sum;
        m_skipped = false;
    }

    // The pair (i, j) was left out of the search: whether it sets the
    // turnpoint is found out when the turnpoint is asked for.
    void skip(int i, int j)
    {
        m_skipped = true;
        m_skipI = i;
        m_skipJ = j;
    }

    int get()
    {
        if (m_skipped)
            recallSkipped();
        if (m_state == Unknown)
            recallBefore();
        if (m_state == Pending) {
            m_value = LastWithPairSum(m_rows, m_i, m_j, m_sum);
            m_state = Known;
        }
        return m_value;
    }

private:
    // Every pair after the last left out did not set the turnpoint: the last
    // pair from that one back to the last that set it (or to the first row)
    // whose greatest sum reaches the side i-j sets it.
    void recallSkipped()
    {
        m_skipped = false;
        const int last = lastColumn();
        for (int i = m_skipI, j = m_skipJ; i >= m_firstRow;) {
            if (j < i + 2) {
                --i;
                j = last;
                continue;
            }
            if (m_state != Unknown && i == m_i && j == m_j)
                return;
            const int32_t sum = GreatestPairSum(m_rows, i, j);
            if (sum >= m_rows.at(i, j)) {
                set(i, j, sum);
                return;
            }
            --j;
        }
    }

    // The value the sequential search carries into row m_firstRow: set by
    // the last pair (i, j) before it whose greatest sum reached the side i-j.
    void recallBefore()
    {
        const int last = lastColumn();
        for (int i = m_firstRow - 1; i >= 1; --i)
            for (int j = last; j >= i + 2; --j) {
                const int32_t sum = GreatestPairSum(m_rows, i, j);
                if (sum >= m_rows.at(i, j)) {
                    set(i, j, sum);
                    return;
                }
            }
        m_state = Known;
        m_value = 0;
    }
    int lastColumn() const { return static_cast<int>(m_rows.stride) - 1; }

    enum State { Unknown, Pending, Known };
    const SymmetricRows &m_rows;
    int m_firstRow;
    State m_state = Unknown;
    int m_i = 0;
    int m_j = 0;
    int32_t m_sum = 0;
    int m_value = 0;
    bool m_skipped = false;
    int m_skipI = 0;
    int m_skipJ = 0;
};

// ---------------------------------------------------------------------------
// Coarse pass.

struct CoarseTables {
    int m = 0;
    std::size_t stride = 0;               // m + 1: row a, column b
    WorkTable<int32_t> dist;                  // symmetric; row and column 0 are 0
    WorkTable<int32_t> closing;               // row i: columns i + 1 .. m
    std::vector<std::size_t> closingRow;  // where row i starts, minus i + 1
    std::vector<int> farthest;            // E
    std::vector<int> startOf;             // start candidate of each first turnpoint
    // Longest distance of each sample to a later and to an earlier one.
    std::vector<int32_t> laterLongest, earlierLongest;
    int32_t longest = 0;
    // Row a's longest distance to the samples of each block of BoundBlock
    // columns: a bound on the legs to any turnpoint in the block.
    WorkTable<int32_t> blockMax;
    std::size_t blockStride = 0;

    SymmetricRows rows() const { return {dist.data(), stride}; }
    const int32_t *blockRow(int a) const { return blockMax.data() + static_cast<std::size_t>(a) * blockStride; }
    int32_t d(int a, int b) const { return dist[static_cast<std::size_t>(a) * stride + b]; }
    int32_t close(int i, int j) const { return closing[closingRow[i] + j]; }
};

std::size_t CoarseBytes(int m)
{
    const auto mm = static_cast<std::size_t>(m);
    return ((mm + 1) * (mm + 1) + mm * (mm - 1) / 2 + (mm + 1) * (mm / BoundBlock + 1)) * sizeof(int32_t)
           + (mm + 1) * (2 * sizeof(int) + sizeof(std::size_t));
}

void BuildCoarseTables(const Context &ctx, int k, CoarseTables &t)
{
    const int m = t.m;
    t.stride = static_cast<std::size_t>(m) + 1;
    t.dist.allocate(t.stride * t.stride, true);
    std::fill(t.dist.data(), t.dist.data() + t.stride, 0);
    std::atomic<int32_t> longest{0};
    t.laterLongest.assign(t.stride, 0);
    const auto sample = [k](int s) { return (s - 1) * k + 1; };

    // The program's own distance is measured by chord on the samples' unit
    // vectors, to the same integers.
    std::vector<double> samples;
    SpherePoints spheres{};
    if (ctx.sphere) {
        const std::size_t size = t.stride;
        samples.assign(6 * size, 0.0);
        const double *from[] = {ctx.pts.lat, ctx.pts.cosLat, ctx.pts.lon, ctx.pts.ux, ctx.pts.uy, ctx.pts.uz};
        for (std::size_t field = 0; field < 6; ++field)
            for (int s = 1; s <= m; ++s)
                samples[field * size + static_cast<std::size_t>(s)] = from[field][sample(s)];
        const double *base = samples.data();
        spheres = {base, base + size, base + 2 * size, base + 3 * size, base + 4 * size, base + 5 * size};
    }

    // Distances between samples in 0.1 m: the upper half computed row by
    // row, then mirrored tile by tile.
    ctx.runner.run(
        m,
        [&](int chunk) {
            const int a = chunk + 1;
            const int pa = sample(a);
            int32_t *row = t.dist.data() + static_cast<std::size_t>(a) * t.stride;
            row[0] = 0;
            if (ctx.sphere) {
                SphereTenthsOfMetre(spheres, a, a, m, row + a);
            } else {
                for (int b = a; b <= m; ++b) {
                    const double km = ctx.between(pa, sample(b)) * EarthRadiusKm;
                    row[b] = static_cast<int32_t>(rtl::Round(km * UnitsPerKm));
                }
            }
            const int32_t rowLongest = std::max(MaxOf(row + a, m - a + 1), 0);
            t.laterLongest[a] = rowLongest;
            for (int32_t seen = longest.load(); rowLongest > seen && !longest.compare_exchange_weak(seen, rowLongest);) {
            }
        },
        [&](int done) { ctx.report(2, done * Percent / m, Percent); });
    constexpr int Tile = 64;
    const int tiles = (m + Tile) / Tile;
    ctx.runner.run(
        tiles,
        [&](int chunk) {
            // Rows b of this tile row take column b of the rows a < b.
            const int bFrom = std::max(chunk * Tile, 1);
            const int bTo = std::min(chunk * Tile + Tile - 1, m);
            for (int a0 = 1; a0 <= bTo; a0 += Tile) {
                const int aTo = std::min(a0 + Tile - 1, bTo);
                for (int b = bFrom; b <= bTo; ++b) {
                    int32_t *lower = t.dist.data() + static_cast<std::size_t>(b) * t.stride;
                    for (int a = a0; a <= std::min(aTo, b - 1); ++a)
                        lower[a] = t.dist[static_cast<std::size_t>(a) * t.stride + b];
                }
            }
        },
        [](int) {});

    // Longest distance of every row to each block of columns.
    t.blockStride = static_cast<std::size_t>(m / BoundBlock) + 1;
    t.blockMax.allocate(t.stride * t.blockStride, true);
    ctx.runner.run(
        m,
        [&](int chunk) {
            const int a = chunk + 1;
            const int32_t *row = t.dist.data() + static_cast<std::size_t>(a) * t.stride;
            int32_t *out = t.blockMax.data() + static_cast<std::size_t>(a) * t.blockStride;
            for (std::size_t block = 0; block < t.blockStride; ++block) {
                const int from = static_cast<int>(block) * BoundBlock;
                const int to = std::min(from + BoundBlock - 1, m);
                int32_t longest = 0;
                for (int b = from; b <= to; ++b)
                    longest = std::max(longest, row[b]);
                out[block] = longest;
            }
        },
        [](int) {});

    // Closing table: the shortest distance from a sample at or before i to
    // one at or after j.
    t.closingRow.assign(t.stride, 0);
    std::size_t offset = 0;
    for (int i = 1; i < m; ++i) {
        t.closingRow[i] = offset - static_cast<std::size_t>(i + 1);
        offset += static_cast<std::size_t>(m - i);
    }
    t.closing.allocate(offset, true);
    for (int i = 1; i < m; ++i) {
        // The row starts are biased below the row (see closingRow): they are
        // indices, never pointers, so that only the sum with j is formed.
        const int32_t *row = t.dist.data() + static_cast<std::size_t>(i) * t.stride;
        const std::size_t cur = t.closingRow[i];
        const std::size_t prev = i > 1 ? t.closingRow[i - 1] : 0;
        int32_t suffix = std::numeric_limits<int32_t>::max();
        for (int j = m; j > i; --j) {
            int32_t v = std::min(row[j], suffix);
            if (i > 1)
                v = std::min(v, t.closing[prev + j]);
            t.closing[cur + j] = v;
            suffix = v;
        }
    }

    t.longest = longest.load();

    // Farthest later sample (first of the farthest, m when all are 0) and the
    // start candidate (last of the farthest earlier samples).
    t.farthest.assign(t.stride, 0);
    t.startOf.assign(t.stride, 1);
    t.earlierLongest.assign(t.stride, 0);
    ctx.runner.run(
        m,
        [&](int chunk) {
            const int a = chunk + 1;
            const int32_t *row = t.dist.data() + static_cast<std::size_t>(a) * t.stride;
            // The greatest first (measured with the row), then where it stands.
            const int32_t later = t.laterLongest[a];
            int e = m;
            if (later > 0)
                for (e = a; row[e] != later; ++e) {
                }
            if (a >= 3)
                t.farthest[a] = e;
            const int32_t earlier = a > 1 ? std::max(MaxOf(row + 1, a - 1), 0) : 0;
            int s = 1;
            if (a > 1)
                for (s = a - 1; row[s] != earlier; --s) {
                }
            t.earlierLongest[a] = earlier;
            if (a >= 2)
                t.startOf[a] = s;
        },
        [](int) {});
}

struct TripleBest {
    int64_t value = 0;
    int i = 0;
    int b = 0;
    int j = 0;
};

struct FreeBest {
    int64_t value = 0;
    Route route;
};

struct CoarseBest {
    TripleBest tri;
    TripleBest fai;
    FreeBest free;
};

int FirstWithPairSum(const int32_t *a, const int32_t *c, int from, int to, int32_t sum)
{
    for (int b = from; b <= to; ++b)
        if (a[b] + c[b] == sum)
            return b;
    return 0;
}

int FirstFaiWithPairSum(const int32_t *a, const int32_t *c, int from, int to, int32_t t, int32_t sum,
                        int64_t legFactor = FaiLegFactor, int64_t perimeterFactor = FaiPerimeterFactor)
{
    for (int b = from; b <= to; ++b)
        if (a[b] + c[b] == sum && IsFaiShape(a[b], c[b], t, legFactor, perimeterFactor))
            return b;
    return 0;
}

void RaiseTo(std::atomic<int64_t> &lead, int64_t value)
{
    for (int64_t seen = lead.load(std::memory_order_relaxed);
         value > seen && !lead.compare_exchange_weak(seen, value, std::memory_order_relaxed);) {
    }
}

constexpr int RowsPerBlock = 16;

// The best values by the rules that any row has found so far. A route below
// one of them cannot be the result, so a pair that cannot reach it is left
// out.
struct CoarseLeads {
    std::atomic<int64_t> tri{0};
    std::atomic<int64_t> fai{0};
    std::atomic<int64_t> free{0};
};

// No route of this kind is looked for.
constexpr int64_t NotSought = std::numeric_limits<int64_t>::max() / 4;

// Largest whole perimeter P with perimeterFactor * P < legFactor * side: a
// triangle with the side i-j can be FAI only below it.
int64_t FaiPerimeterBelow(int64_t side, int64_t legFactor, int64_t perimeterFactor)
{
    return std::max<int64_t>(legFactor * side - 1, 0) / perimeterFactor;
}

// The greatest leg sum of a pair was not measured.
constexpr int32_t Unmeasured = std::numeric_limits<int32_t>::min();

// Rows first .. end - 1 of the coarse search, in the loop order of the
// sequential search. Every pair (i, j) is first bounded by the longest legs
// to each block of turnpoints: when no turnpoint between can make a route
// better than the block's best so far, nor one that reaches the best of the
// other rows, the pair is left out.
CoarseBest SearchCoarseBlock(const CoarseTables &t, bool tenKm, int first, int end, CoarseLeads &leads)
{
    CoarseBest best;
    const int m = t.m;
    const SymmetricRows rows = t.rows();
    MiddleTurnpoint tp2(rows, first);
    const bool wide = t.longest >= Fast32Limit;
    const auto relaxed = std::memory_order_relaxed;

    // What a route through the pair (i, j) must exceed to count, with the
    // given bests of the block (which the leads of all rows raise); the leg
    // sum must exceed the need.
    struct Need {
        int64_t need;
        int64_t rulesFai;
        bool faiByRules;
    };
    const auto needOf = [&](int i, int j, int64_t blockTri, int64_t blockFai, int64_t blockFree) {
        const int32_t *rowI = rows.row(i);
        const int64_t side = rowI[j];
        const int64_t close = t.close(i, j);
        const int64_t l1 = rowI[i == 1 ? 1 : t.startOf[i]];
        const int64_t l4 = t.d(j, t.farthest[j]);
        const int64_t rulesTri = std::max(blockTri, leads.tri.load(relaxed) - 1);
        const int64_t rulesFai = std::max(blockFai, leads.fai.load(relaxed) - 1);
        const int64_t rulesFree = std::max(blockFree, leads.free.load(relaxed) - 1);
        const bool faiByRules = FaiPerimeterBelow(side, FaiLegFactor, FaiPerimeterFactor) - close > rulesFai;
        const int64_t triangleValue = std::min(rulesTri, faiByRules ? rulesFai : NotSought);
        const int64_t need
            = std::min(std::max(triangleValue + close - side, ClosingFactor * close - side), rulesFree - l1 - l4);
        return Need{need, rulesFai, faiByRules};
    };

    // Per pair of the block's rows: the bound of its greatest leg sum, and
    // the sum itself where the bound leaves room for a route under the
    // leads as they are now (Unmeasured elsewhere: the needs only grow). The sums are measured with each row j read once for
    // all rows of the block.
    const std::size_t width = static_cast<std::size_t>(m) + 1;
    const auto at = [&](int i, int j) { return static_cast<std::size_t>(i - first) * width + j; };
    std::vector<int32_t> bound(static_cast<std::size_t>(end - first) * width);
    std::vector<int32_t> measured(bound.size(), Unmeasured);
    std::vector<int64_t> firstNeed(bound.size());
    for (int i = first; i < end; ++i) {
        const int32_t *boundI = t.blockRow(i);
        for (int j = i + 2; j <= m; ++j) {
            const int64_t need = needOf(i, j, 0, 0, 0).need;
            firstNeed[at(i, j)] = need;
            // The longest legs from i and to j bound most pairs well enough
            // to leave them out; the blocks bound the others.
            const int32_t crude = t.laterLongest[i] + t.earlierLongest[j];
            if (crude <= need) {
                bound[at(i, j)] = crude;
                continue;
            }
            const int blockFrom = (i + 1) / BoundBlock;
            bound[at(i, j)] = MaxPairSum(boundI + blockFrom, t.blockRow(j) + blockFrom,
                                         (j - 1) / BoundBlock - blockFrom + 1);
        }
    }
    for (int j = first + 2; j <= m; ++j) {
        const int32_t *rowJ = rows.row(j);
        const int32_t *boundJ = t.blockRow(j);
        for (int i = first; i <= std::min(end - 1, j - 2); ++i) {
            const int64_t need = firstNeed[at(i, j)];
            if (bound[at(i, j)] <= need)
                continue;
            const int32_t mx = MaxPairSumAbove(rows.row(i), rowJ, t.blockRow(i), boundJ, i + 1, j - 1, need);
            if (mx > need)
                measured[at(i, j)] = mx;
        }
    }

    for (int i = first; i < end; ++i) {
        const int32_t *rowI = rows.row(i);
        const int32_t *boundI = t.blockRow(i);
        const int s0 = i == 1 ? 1 : t.startOf[i];
        const int64_t l1 = rowI[s0];
        for (int j = i + 2; j <= m; ++j) {
            // The need only grows: a pair left unmeasured is left out.
            const int32_t mx = measured[at(i, j)];
            if (mx == Unmeasured) {
                tp2.skip(i, j);
                continue;
            }
            const auto [need, rulesFai, faiByRules] = needOf(i, j, best.tri.value, best.fai.value, best.free.value);
            if (mx <= need) {
                tp2.skip(i, j);
                continue;
            }
            const int32_t *rowJ = rows.row(j);
            const int32_t *boundJ = t.blockRow(j);
            const int32_t side = rowI[j];
            const int64_t close = t.close(i, j);
            const int g = t.farthest[j];
            const int64_t l4 = rowJ[g];

            const int64_t perimeter = static_cast<int64_t>(mx) + side;
            if (ClosingFactor * close < perimeter) {
                const int64_t value = perimeter - close;
                if (value > best.tri.value) {
                    best.tri = {value, i, FirstWithPairSum(rowI, rowJ, i + 1, j - 1, mx), j};
                    RaiseTo(leads.tri, value);
                }
                if (value > rulesFai && faiByRules) {
                    const int32_t fm
                        = wide ? MaxFaiPairSumWide(rowI + i + 1, rowJ + i + 1, j - i - 1, side,
                                                   static_cast<int32_t>(FaiLegFactor),
                                                   static_cast<int32_t>(FaiPerimeterFactor))
                               : MaxFaiPairSumAbove(rowI, rowJ, boundI, boundJ, i + 1, j - 1, side,
                                                    static_cast<int32_t>(FaiLegFactor),
                                                    static_cast<int32_t>(FaiPerimeterFactor), rulesFai + close - side);
                    const int64_t faiPerimeter = static_cast<int64_t>(fm) + side;
                    if (fm >= 0 && ClosingFactor * close < faiPerimeter && faiPerimeter - close > rulesFai) {
                        best.fai = {faiPerimeter - close, i, FirstFaiWithPairSum(rowI, rowJ, i + 1, j - 1, side, fm),
                                    j};
                        RaiseTo(leads.fai, best.fai.value);
                    }
                }
            }

            const bool middleSet = mx >= side;
            if (middleSet)
                tp2.set(i, j, mx);
            if (middleSet) {
                const int64_t total = l1 + mx + l4;
                if (total <= best.free.value)
                    continue;
                if (tenKm && !(l1 > TenKmUnits && l4 >= TenKmUnits))
                    continue;
                const int b = tp2.get();
                if (tenKm && !(rowI[b] > TenKmUnits && rowJ[b] >= TenKmUnits))
                    continue;
                best.free = {total, {s0, i, b, j, g}};
                RaiseTo(leads.free, total);
            } else {
                const int b = tp2.get();
                if (!(i < b && b < j))
                    continue;
                const int64_t l2 = rowI[b];
                const int64_t l3 = rowJ[b];
                const int64_t total = l1 + l2 + l3 + l4;
                if (total > best.free.value
                    && (!tenKm || (l1 > TenKmUnits && l2 > TenKmUnits && l3 >= TenKmUnits && l4 >= TenKmUnits))) {
                    best.free = {total, {s0, i, b, j, g}};
                    RaiseTo(leads.free, total);
                }
            }
        }
    }
    return best;
}

// The best coarse route of each kind as positions in the point table, and
// the integer values of the triangles.
struct CoarseResult {
    Route free;
    Route tri;
    Route fai;
}; 

// The coarse search over all rows. Blocks of rows are handed out heaviest
// first; each keeps its own bests, merged in row order.
CoarseBest SearchCoarse(const Context &ctx, const CoarseTables &t, CoarseLeads &leads, bool report)
{
    const int m = t.m;
    const int blocks = (m - 2 + RowsPerBlock - 1) / RowsPerBlock;
    std::vector<CoarseBest> blockBest(static_cast<std::size_t>(blocks));
    std::atomic<int64_t> workDone{0};
    const int64_t workTotal = static_cast<int64_t>(m) * m * m / 6 + 1;
    ctx.runner.run(
        blocks,
        [&](int chunk) {
            const int first = 1 + chunk * RowsPerBlock;
            const int end = std::min(first + RowsPerBlock, m - 1);
            blockBest[static_cast<std::size_t>(chunk)]
                = SearchCoarseBlock(t, ctx.tenKm, first, end, leads);
            for (int i = first; i < end; ++i) {
                const int64_t left = m - i;
                workDone += left * left / 2;
            }
        },
        [&](int) {
            if (report)
                ctx.report(3, static_cast<int>(std::min<int64_t>(workDone * Percent / workTotal, Percent)),
                           Percent);
        });

    CoarseBest best;
    for (const CoarseBest &r : blockBest) {
        if (r.tri.value > best.tri.value)
            best.tri = r.tri;
        if (r.fai.value > best.fai.value)
            best.fai = r.fai;
        if (r.free.value > best.free.value)
            best.free = r.free;
    }
    return best;
}

// Every fourth sample searched first gives routes that the search of all
// samples finds again with at least their values: a triangle keeps its legs
// and has more closing pairs to choose from; the free distance of the same
// first and third turnpoint has at least its legs, when the middle
// turnpoint is the pair's own. Their values start the leads, so that the
// full search leaves out from its first rows what cannot reach them.
constexpr int SeedStep = 4;
constexpr int SeedMinSamples = 512;

void SeedLeads(const Context &ctx, int k, const CoarseTables &t, CoarseLeads &leads)
{
    const int m = t.m;
    if (m < SeedMinSamples)
        return;
    const OptimiserProgress quiet;
    const Context seedCtx{ctx.pts, ctx.angle, ctx.sphere, ctx.tenKm, ctx.runner, ctx.budget, quiet};
    CoarseTables seed;
    seed.m = (m - 1) / SeedStep + 1;
    ctx.budget.need(CoarseBytes(m) + CoarseBytes(seed.m));
    BuildCoarseTables(seedCtx, k * SeedStep, seed);
    CoarseLeads seedLeads;
    const CoarseBest best = SearchCoarse(seedCtx, seed, seedLeads, false);
    leads.tri = best.tri.value;
    leads.fai = best.fai.value;
    const Route &f = best.free.route;
    if (!ctx.tenKm && f.found()) {
        const auto full = [](int s) { return (s - 1) * SeedStep + 1; };
        const int i = full(f.tp1);
        const int j = full(f.tp3);
        const int32_t mx = GreatestPairSum(t.rows(), i, j);
        if (mx >= t.d(i, j))
            leads.free = static_cast<int64_t>(t.d(i == 1 ? 1 : t.startOf[i], i)) + mx + t.d(j, t.farthest[j]);
    }
}

// The search of the rules on m samples at step k, on no more threads than
// the samples are worth. The table stage ends with the clock's lap.
CoarseResult CoarsePass(const Context &outer, int threads, int k, int m, Stopwatch &clock, double &tableSeconds)
{
    CoarseResult result;
    if (m < 3) {
        tableSeconds = clock.lap();
        return result;
    }
    const ParallelRunner runner(std::min(threads, std::max(1, m / SamplesPerThread)));
    const Context c{outer.pts, outer.angle, outer.sphere, outer.tenKm, runner, outer.budget, outer.progress};
    c.budget.need(CoarseBytes(m));
    CoarseTables t;
    t.m = m;
    BuildCoarseTables(c, k, t);
    tableSeconds = clock.lap();
    c.report(3, 0, Percent);

    CoarseLeads leads;
    SeedLeads(c, k, t, leads);
    const CoarseBest best = SearchCoarse(c, t, leads, true);
    if (best.tri.i > 0)
        result.tri = {0, best.tri.i, best.tri.b, best.tri.j, 0};
    if (best.fai.i > 0)
        result.fai = {0, best.fai.i, best.fai.b, best.fai.j, 0};
    if (best.free.route.tp1 > 0)
        result.free = best.free.route;
    for (Route *r : {&result.free, &result.tri, &result.fai})
        if (r->found())
            for (int *s : {&r->start, &r->tp1, &r->tp2, &r->tp3, &r->finish})
                *s = *s > 0 ? (*s - 1) * k + 1 : 0;
    return result;
}

double FreeLength(const Context &ctx, const Route &r)
{
    return ctx.between(r.start, r.tp1) + ctx.between(r.tp1, r.tp2) + ctx.between(r.tp2, r.tp3)
           + ctx.between(r.tp3, r.finish);
}


// ---------------------------------------------------------------------------
// Final lengths and closings.

double TriangleAngleOf(const Context &ctx, const Route &r)
{
    return ctx.between(r.tp1, r.tp2) + ctx.between(r.tp2, r.tp3) + ctx.between(r.tp3, r.tp1);
}

int SettleAutoStart(const OptimiserTrack &t, const QString &setting, CentralAngleFunction angle)
{
    const int count = t.pointCount;
    if (setting == QLatin1String("ja") && t.flightFirstPoint == 1) {
        int i = 1;
        for (; i < count - 10; ++i) {
            bool fast = true;
            for (int j = 0; j < TakeOffLegs && fast; ++j) {
                const int a = i + j;
                const int b = a + 1;
                const double days = t.time[b] - t.time[a];
                const double speed
                    = days == 0 ? 0 : angle(t.lat[a], t.lon[a], t.lat[b], t.lon[b]) * EarthRadiusKm / (days * 24);
                fast = speed >= TakeOffSpeedKmh;
            }
            if (fast)
                break;
        }
        return std::max(i - TakeOffLookBack, 1);
    }
    int i = 1;
    while (i < count && !t.used[i])
        ++i;
    return i;
}

// The gap search of the track checks (TimeGap) on the track view.
void CheckGaps(const OptimiserTrack &t, OptimiserResult &r)
{
    const GapScan g = ScanGaps(t.used, t.time, std::max({r.autoStartPoint, t.flightFirstPoint, 1}),
                               std::min(t.flightLastPoint, t.pointCount) - 1);
    r.longGapCount = g.LongCount;
    r.largestGap = g.Largest;
    r.largestGapIndex = g.LargestIndex;
    if (r.largestGapIndex > 0) {
        r.gapStart = t.time[r.largestGapIndex];
        r.gapEnd = t.time[r.largestGapIndex + 1];
    }
}

std::size_t DefaultMemoryLimit()
{
    const std::uint64_t physical = rtl::PhysicalMemoryBytes();
    if (physical == 0)
        return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(std::min<std::uint64_t>(physical / 2, std::numeric_limits<std::size_t>::max()));
}

XcRoute TrackIndices(const PointTable &p, const Route &r)
{
    const auto idx = [&p](int pos) { return pos > 0 ? p.index[pos] : 0; };
    return {idx(r.start), idx(r.tp1), idx(r.tp2), idx(r.tp3), idx(r.finish)};
}

QString Tr(const TextTranslator &translate, const char *german)
{
    const QString text = QString::fromUtf8(german);
    return translate ? translate(text) : text;
}

} // namespace

bool AutoStartpunktOn(const QString &stored)
{
    if (stored == QLatin1String("ja"))
        return true;
    int value = 0;
    return rtl::TryStrToInt(stored, value) && value != 0;
}

OptimiserSampling SampleSpacing(int usablePoints, int pointLimit)
{
    const int limit = std::max(pointLimit, 1);
    int k = 1;
    while (usablePoints / k > limit)
        ++k;
    return {k, usablePoints / k};
}

OptimiserResult OptimiseFlight(const OptimiserTrack &track, const OptimiserSettings &settings,
                               const OptimiserProgress &progress)
{
    OptimiserResult result;
    const CentralAngleFunction angle = settings.centralAngle ? settings.centralAngle : CentralAngle;

    // Start point and the checks that may refuse the flight.
    result.autoStartPoint = SettleAutoStart(track, settings.autoStart, angle);
    CheckGaps(track, result);
    if (GapSeconds(result.largestGap) > ReportedGapSeconds) {
        result.outcome = OptimiserOutcome::LongGap;
        return result;
    }
    if (track.pointCount > 0
        && static_cast<double>(result.longGapCount) / track.pointCount > SparseGapShare) {
        result.outcome = OptimiserOutcome::SparseRecord;
        return result;
    }
    if (progress)
        progress(1, 1, Percent);

    const int threads = settings.threads > 0 ? settings.threads
                                             : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    MemoryBudget budget(settings.memoryLimit > 0 ? settings.memoryLimit : DefaultMemoryLimit());
    Stopwatch clock;

    try {
        // Point table.
        PointTable pts;
        pts.fill(track, std::max(result.autoStartPoint, track.flightFirstPoint),
                 std::min(track.pointCount, track.flightLastPoint));
        result.usablePointCount = pts.n;
        clock.lap();

        const OptimiserSampling sampling = SampleSpacing(pts.n, settings.pointLimit);
        const int k = sampling.step;
        const int m = sampling.count;
        result.sampleStep = k;
        result.sampleCount = m;

        const bool sphere = angle == &CentralAngle && !geodesy().UseWgs84Ellipsoid;
        const ParallelRunner runner(threads);
        const Context ctx{pts, angle, sphere, settings.fai10kmCheck, runner, budget, progress};
        ctx.report(2, 0, Percent);
        budget.need(OptimumSearch::TableBytes(pts.n));
        OptimumPoints points;
        points.n = pts.n;
        points.lat = pts.lat;
        points.lon = pts.lon;
        points.cosLat = pts.cosLat;
        points.ux = pts.ux;
        points.uy = pts.uy;
        points.uz = pts.uz;
        points.angle = sphere ? nullptr : angle;
        // A function of the caller measures the sphere's angle; the
        // ellipsoid's distance differs from it.
        points.tolerance = angle == &CentralAngle && geodesy().UseWgs84Ellipsoid ? AngleTolerance : 0.0;
        OptimumSearch search(points, threads);

        CoarseResult coarse;
        if (k == 1) {
            // One sample per fix: the search of the rules is exhaustive.
            coarse = CoarsePass(ctx, threads, k, m, clock, result.tableSeconds);
            result.searchSeconds = clock.lap();
        } else {
            // The search of the rules on a coarser sample gives the first
            // lower bounds; the search over every fix proves the best route.
            const OptimiserSampling first = SampleSpacing(pts.n, FirstBoundSamples);
            coarse = CoarsePass(ctx, threads, first.step, first.count, clock, result.tableSeconds);
            result.searchSeconds = clock.lap();
            ctx.report(4, 1, FineStages);
            OptimumRoutes seeds;
            seeds.free = {coarse.free.start, coarse.free.tp1, coarse.free.tp2, coarse.free.tp3, coarse.free.finish};
            seeds.triangle = {0, coarse.tri.tp1, coarse.tri.tp2, coarse.tri.tp3, 0};
            seeds.fai = {0, coarse.fai.tp1, coarse.fai.tp2, coarse.fai.tp3, 0};
            const OptimumRoutes best = search.run(seeds, settings.fai10kmCheck, [&](int done) {
                ctx.report(4, std::min(1 + done, FineStages), FineStages);
            });
            const auto route = [](const OptimumRoute &r) { return Route{r.start, r.tp1, r.tp2, r.tp3, r.finish}; };
            coarse.free = route(best.free);
            coarse.tri = route(best.triangle);
            coarse.fai = route(best.fai);
            result.freeSplits = best.freeSplits;
            result.triangleSplits = best.triangleSplits;
            result.faiSplits = best.faiSplits;
        }
        result.fineSeconds = clock.lap();

        if (coarse.tri.found())
            result.triangleAngle = TriangleAngleOf(ctx, coarse.tri);
        if (coarse.fai.found())
            result.faiAngle = TriangleAngleOf(ctx, coarse.fai);
        if (coarse.free.found())
            result.freeAngle = FreeLength(ctx, coarse.free);
        if (k > 1)
            ctx.report(4, FineStages, FineStages);
        // The closing pair searched anew over every fix with the flat-earth
        // distance: the first pair with the smallest one.
        for (Route *r : {&coarse.tri, &coarse.fai})
            if (r->found())
                search.flatClosing(r->tp1, r->tp3, r->start, r->finish);
        if (coarse.tri.found())
            result.triangleClosingAngle = ctx.between(coarse.tri.start, coarse.tri.finish);
        if (coarse.fai.found())
            result.faiClosingAngle = ctx.between(coarse.fai.start, coarse.fai.finish);

        result.freeRoute = TrackIndices(pts, coarse.free);
        result.triangle = TrackIndices(pts, coarse.tri);
        result.fai = TrackIndices(pts, coarse.fai);
    } catch (const std::bad_alloc &) {
        const OptimiserResult settled = result;
        result = OptimiserResult();
        result.outcome = OptimiserOutcome::OutOfMemory;
        result.autoStartPoint = settled.autoStartPoint;
        result.largestGap = settled.largestGap;
        result.largestGapIndex = settled.largestGapIndex;
        result.longGapCount = settled.longGapCount;
        result.usablePointCount = settled.usablePointCount;
        result.sampleStep = settled.sampleStep;
        result.sampleCount = settled.sampleCount;
    }
    result.tableBytes = budget.peak();
    return result;
}

OptimiserTrack OptimiserTrackOf(const LoadedFlight &flight)
{
    OptimiserTrack t;
    t.pointCount = flight.TrackPointCount;
    t.lat = flight.TrackLat.data();
    t.lon = flight.TrackLon.data();
    t.time = flight.TrackTime.data();
    t.valid = flight.TrackValid.data();
    t.used = flight.TrackUsed.data();
    t.flightFirstPoint = flight.FlightFirstPoint;
    t.flightLastPoint = flight.FlightLastPoint;
    return t;
}

OptimiserResult OptimiseLoadedFlight(LoadedFlight &flight, const OptimiserSettings &settings,
                                     const OptimiserProgress &progress)
{
    OptimiserResult r = OptimiseFlight(OptimiserTrackOf(flight), settings, progress);
    flight.AutoStartPoint = r.autoStartPoint;
    for (int i = 1; i < r.autoStartPoint && i <= flight.TrackPointCount; ++i)
        flight.TrackUsed[i] = 0;
    flight.LongGapCount = r.longGapCount;
    if (r.largestGapIndex > 0)
        flight.LargestGapIndex = r.largestGapIndex;
    return r;
}

QString OptimiserMessage(const OptimiserResult &r, const TextTranslator &tr)
{
    const QString blocked = Tr(tr, "Laut Reglement wird er deshalb im OLC für HG und GS nicht gewertet")
                            + QStringLiteral(". ")
                            + Tr(tr, "Die Routinen zum Optimieren des Fluges sind deshalb blockiert")
                            + QStringLiteral(".");
    const QString paragraph = QStringLiteral("\n\r\n\r");
    switch (r.outcome) {
    case OptimiserOutcome::Done:
        return {};
    case OptimiserOutcome::LongGap:
        return Tr(tr, "Dieser Track enthält eine Lücke von mehr als 900 Sekunden (15 min)") + QStringLiteral(". ")
               + blocked + paragraph
               + Tr(tr, "Die größte Lücke beginnt am") + QLatin1Char(' ') + rtl::DateToStr(r.gapStart)
               + QLatin1Char(' ') + Tr(tr, "um") + QLatin1Char(' ') + rtl::TimeToStr(r.gapStart) + QLatin1Char(' ')
               + Tr(tr, "und endet am") + QLatin1Char(' ') + rtl::DateToStr(r.gapEnd) + QStringLiteral(" um ")
               + rtl::TimeToStr(r.gapEnd) + QStringLiteral(" UTC. ")
               + Tr(tr, "Möglicherweise gibt es weitere Lücken") + QStringLiteral(".") + paragraph
               + Tr(tr, "In der Regel wurden versehentlich mehrere Tracks zusammen ausgelesen") + QStringLiteral(". ")
               + Tr(tr, "Geräte neu auslesen und vor dem Speichern des IGC-Files nur die richtigen Trackpunkte auswählen")
               + QStringLiteral(".") + paragraph
               + Tr(tr, "Du kannst alternativ auch ungültige Punkte von der Optimierung ausschließen")
               + QStringLiteral(". ") + paragraph
               + Tr(tr, "Wenn tatsächlich ein Aussetzer von mehr als 15 Minuten im Track ist und kein Backup-Gerät "
                        "einen vollständigen Track aufgezeichnet hat, dann kann man sich nur noch über den Flug "
                        "freuen, auch ohne gültige Dokumentation")
               + QStringLiteral(".");
    case OptimiserOutcome::SparseRecord:
        return Tr(tr, "Bei diesem Track sind weniger als 1 Trackpunkt alle 60 Sekunden aufgezeichnet")
               + QStringLiteral(". ") + blocked;
    case OptimiserOutcome::OutOfMemory:
        return Tr(tr, "Nicht genug Arbeitsspeicher für die Optimierung mit") + QLatin1Char(' ')
               + rtl::IntToStr(r.sampleCount) + QLatin1Char(' ') + Tr(tr, "Punkten") + QStringLiteral(". ")
               + Tr(tr, "Bitte in den Einstellungen weniger Punkte für die Optimierung wählen")
               + QStringLiteral(".");
    }
    return {};
}

QString OptimiserStageText(int stage, const TextTranslator &tr)
{
    return Tr(tr, "Optimieren...") + QStringLiteral(" (") + rtl::IntToStr(stage) + QLatin1Char(')');
}

OptimiserSummary OptimiserSummaryTexts(const OptimiserResult &r, const TextTranslator &tr)
{
    OptimiserSummary s;
    s.label1 = Tr(tr, "optimale Strecken für") + QLatin1Char(' ') + rtl::IntToStr(r.sampleCount) + QLatin1Char(' ')
               + Tr(tr, "TrPkte o.k.");
    s.label2 = Tr(tr, "Zeit Felderaufbau") + QStringLiteral(":  ") + rtl::FloatToStr(r.tableSeconds)
               + QStringLiteral(" s");
    s.label3 = Tr(tr, "Zeit Optimierung") + QStringLiteral(": ") + rtl::FloatToStr(r.searchSeconds)
               + QStringLiteral(" s");
    s.label4 = Tr(tr, "Zeit Feinoptimierung") + QStringLiteral(": ") + rtl::FloatToStr(r.fineSeconds)
               + QStringLiteral(" s");
    return s;
}
