#include "mainprogram/flight/optimiser.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/sphereangle.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/parallelwork.h"
#include "mainprogram/flight/trackchecks.h"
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
// - The fine pass closes every candidate triangle with its own shortest
//   start-finish pair: the pairs are measured by chord on unit vectors
//   first, and only the few that may be nearest by the distance function
//   are measured by it; bands of rows and finishes give every candidate's
//   closing as a running minimum. The three kinds are refined side by side.
//
// - The coarse pass also keeps, for every first turnpoint, its best route
//   under slightly loose limits; the best few of them are refined beside
//   the best coarse route, so that a route the sampling misses, or one just
//   beyond a limit on the samples, is still found among the fixes. The
//   windows reach the first and the last fix, and the free distance takes
//   its start and finish from every fix. The fine pass applies the exact
//   rules, and the coarse route is always among the refined ones: no result
//   is below that of the rules' single refinement.
// - A refinement that cannot beat the best refined so far needs no closing
//   beyond what would let it: the closing search looks only at fixes within
//   that distance, the long tail of finishes through a list sorted by one
//   coordinate.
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
constexpr double TenKm = 10.0;
constexpr int64_t ClosingFactor = 5;               // closing below a fifth of the perimeter
constexpr int64_t FaiLegFactor = 25;               // 25 * leg > 7 * perimeter: more than 28 %
constexpr int64_t FaiPerimeterFactor = 7;
constexpr double FaiLegShare = 0.28;
// Coarse triangles near the limits may hide a better route among the fixes
// around them: besides the best coarse route of each kind, the fine pass
// refines the best few of other first turnpoints, admitted with a closing
// up to 22 % (9 * close < 2 * perimeter) and FAI legs from 26.7 % (15 * leg
// > 4 * perimeter); the fine pass applies the exact rules.
constexpr int64_t LooseClosingFactor = 9;
constexpr int64_t LoosePerimeterFactor = 2;
constexpr int32_t LooseFaiLegFactor = 15;
constexpr int32_t LooseFaiPerimeterFactor = 4;
// Such a candidate is refined when its coarse value is within 10 % of the
// best, and only when it is not already inside the fine windows of a better
// one (half a window on every turnpoint). A refinement costs about the cube
// of the sample step, so small steps buy more candidates: CandidateBudget /
// step per kind (none beyond the best coarse route at the largest steps).
constexpr int64_t CandidateShareDivisor = 10;
constexpr int CandidateBudget = 32;
// Fewest coarse samples worth a thread of their own.
constexpr int SamplesPerThread = 256;
constexpr int TriangleWindowFactor = 6;
constexpr int FreeWindowFactor = 4;
constexpr int FineStages = 4;
constexpr int Percent = 100;
// Legs below this keep 25 * leg and 7 * perimeter inside 32 bits (8500 km).
constexpr int32_t Fast32Limit = 85000000;
// A distance function differs from the sphere's angle by less than this share.
constexpr double AngleTolerance = 0.01;
constexpr double ChordSlack = 1e-12;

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
double FromBits(int64_t v) { return std::bit_cast<double>(v); }

VTX_VECTOR_CLONES
int64_t MaxPairSumBits(const double *__restrict a, const double *__restrict c, int count)
{
    int64_t best = std::numeric_limits<int64_t>::min();
    for (int b = 0; b < count; ++b) {
        const int64_t v = std::bit_cast<int64_t>(a[b] + c[b]);
        best = v > best ? v : best;
    }
    return best;
}

// Greatest a[b] + c[b] over the b whose legs a[b], c[b] and side are each
// more than 28 % of the perimeter (a[b] + c[b]) + side; -1 when none.
VTX_VECTOR_CLONES
int64_t MaxFaiPairSumBits(const double *__restrict a, const double *__restrict c, int count,
                          double side)
{
    int64_t best = -1;
    for (int b = 0; b < count; ++b) {
        const double u = a[b] + c[b];
        const double share = FaiLegShare * (u + side);
        const bool ok = (a[b] > share) & (c[b] > share) & (side > share);
        const int64_t v = ok ? std::bit_cast<int64_t>(u) : -1;
        best = v > best ? v : best;
    }
    return best;
}

// First y in [from, to] whose squared chord to p is at most limit (at
// least limit with `far`); to + 1 when there is none.
VTX_VECTOR_CLONES
int FirstChordHit(const double *__restrict ux, const double *__restrict uy, const double *__restrict uz, int from,
                  int to, double px, double py, double pz, double limit, bool far)
{
    constexpr int Block = 32;
    const auto hit = [&](int y) {
        const double dx = ux[y] - px;
        const double dy = uy[y] - py;
        const double dz = uz[y] - pz;
        const double d2 = dx * dx + dy * dy + dz * dz;
        return far ? d2 >= limit : d2 <= limit;
    };
    int y = from;
    for (; y + Block - 1 <= to; y += Block) {
        int hits = 0;
        for (int k = 0; k < Block; ++k)
            hits += hit(y + k) ? 1 : 0;
        if (hits != 0)
            break;
    }
    for (; y <= to; ++y)
        if (hit(y))
            return y;
    return to + 1;
}

int FirstNear(const double *ux, const double *uy, const double *uz, int from, int to, double px, double py,
              double pz, double limit)
{
    return FirstChordHit(ux, uy, uz, from, to, px, py, pz, limit, false);
}

int FirstFar(const double *ux, const double *uy, const double *uz, int from, int to, double px, double py,
             double pz, double limit)
{
    return FirstChordHit(ux, uy, uz, from, to, px, py, pz, limit, true);
}

// Smallest squared flat-earth distance from (lat0, lon0) to the points from
// .. to, as the bits of a non-negative double. No target with fused
// multiply-add: every lane must round exactly as the plain expression does.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
__attribute__((target_clones("default", "avx2")))
#endif
int64_t MinFlatSquareBits(const double *__restrict lat, const double *__restrict lon, int from, int to,
                          double lat0, double lon0, double q)
{
    int64_t best = std::numeric_limits<int64_t>::max();
    for (int y = from; y <= to; ++y) {
        const double dLat = lat0 - lat[y];
        const double dLon = (lon0 - lon[y]) * q;
        const int64_t v = std::bit_cast<int64_t>(dLat * dLat + dLon * dLon);
        best = v < best ? v : best;
    }
    return best;
}

// The working tables stay within the memory the run may use.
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

// A large table whose every used element is written before it is read:
// left uninitialised, so that the threads that fill it touch its pages
// first, and on large pages where the system has them.
template <class T>
class Table {
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);

public:
    void allocate(std::size_t count)
    {
        m_block = rtl::AllocateLargeBlock(count * sizeof(T));
        m_data = static_cast<T *>(m_block.get());
        m_size = count;
    }
    T *data() { return m_data; }
    const T *data() const { return m_data; }
    T &operator[](std::size_t i) { return m_data[i]; }
    const T &operator[](std::size_t i) const { return m_data[i]; }
    std::size_t size() const { return m_size; }

private:
    rtl::LargeBlock m_block;
    T *m_data = nullptr;
    std::size_t m_size = 0;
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
    std::vector<double> lat{0.0};
    std::vector<double> lon{0.0};
    std::vector<int> index{0};
    // Unit vectors of the points, for chord bounds on the closing searches,
    // and the cosines of the latitudes for the sphere's distance.
    std::vector<double> ux, uy, uz, cosLat;

    void makeUnitVectors()
    {
        ux.assign(static_cast<std::size_t>(n) + 1, 0.0);
        uy = ux;
        uz = ux;
        cosLat = ux;
        for (int q = 1; q <= n; ++q) {
            const double c = std::cos(lat[q]);
            cosLat[q] = c;
            ux[q] = c * std::cos(lon[q]);
            uy[q] = c * std::sin(lon[q]);
            uz[q] = std::sin(lat[q]);
        }
    }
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

// The same with no more threads than a few hundred fixes of work are worth:
// under a busy machine every start and join of a thread costs.
constexpr int FixesPerThread = 128;

struct NarrowContext {
    ParallelRunner runner;
    Context ctx;
    NarrowContext(const Context &outer, int work)
        : runner(std::min(outer.runner.threads(), std::max(1, work / FixesPerThread))),
          ctx{outer.pts, outer.angle, outer.sphere, outer.tenKm, runner, outer.budget, outer.progress}
    {
    }
};

// Positions of one route in the point table (or in a list, or samples).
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

template <class V>
struct SymmetricRows {
    const V *data = nullptr;
    std::size_t stride = 0;
    const V *row(int a) const { return data + static_cast<std::size_t>(a) * stride; }
    V at(int a, int b) const { return row(a)[b]; }
};

template <class V>
V GreatestPairSum(const SymmetricRows<V> &rows, int i, int j)
{
    const int count = j - i - 1;
    if constexpr (std::is_same_v<V, int32_t>)
        return MaxPairSum(rows.row(i) + i + 1, rows.row(j) + i + 1, count);
    else
        return FromBits(MaxPairSumBits(rows.row(i) + i + 1, rows.row(j) + i + 1, count));
}

// Greatest pair sums of the pairs (i, j), j >= i + 2, for the rows i of one
// block: row j is read once for all rows of the block while they stay in the
// cache. sums[(i - first) * (last + 1) + j].
template <class V>
void BlockPairSums(const SymmetricRows<V> &rows, int first, int end, int last, std::vector<V> &sums)
{
    const std::size_t width = static_cast<std::size_t>(last) + 1;
    sums.resize(static_cast<std::size_t>(end - first) * width);
    for (int j = first + 2; j <= last; ++j) {
        const int iTo = std::min(end - 1, j - 2);
        for (int i = first; i <= iTo; ++i)
            sums[static_cast<std::size_t>(i - first) * width + j] = GreatestPairSum(rows, i, j);
    }
}

template <class V>
int LastWithPairSum(const SymmetricRows<V> &rows, int i, int j, V sum)
{
    const V *a = rows.row(i);
    const V *c = rows.row(j);
    for (int b = j - 1; b > i; --b)
        if (a[b] + c[b] == sum)
            return b;
    return 0;
}

template <class V>
class MiddleTurnpoint {
public:
    MiddleTurnpoint(const SymmetricRows<V> &rows, int firstRow) : m_rows(rows), m_firstRow(firstRow) {}

    void set(int i, int j, V sum)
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
            const V sum = GreatestPairSum(m_rows, i, j);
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
                const V sum = GreatestPairSum(m_rows, i, j);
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
    const SymmetricRows<V> &m_rows;
    int m_firstRow;
    State m_state = Unknown;
    int m_i = 0;
    int m_j = 0;
    V m_sum{};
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
    Table<int32_t> dist;                  // symmetric; row and column 0 are 0
    Table<int32_t> closing;               // row i: columns i + 1 .. m
    std::vector<std::size_t> closingRow;  // where row i starts, minus i + 1
    std::vector<int> farthest;            // E
    std::vector<int> startOf;             // start candidate of each first turnpoint
    // Longest distance of each sample to a later and to an earlier one.
    std::vector<int32_t> laterLongest, earlierLongest;
    int32_t longest = 0;
    // Row a's longest distance to the samples of each block of BoundBlock
    // columns: a bound on the legs to any turnpoint in the block.
    Table<int32_t> blockMax;
    std::size_t blockStride = 0;

    SymmetricRows<int32_t> rows() const { return {dist.data(), stride}; }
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
    t.dist.allocate(t.stride * t.stride);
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
        const std::vector<double> *from[] = {&ctx.pts.lat, &ctx.pts.cosLat, &ctx.pts.lon,
                                             &ctx.pts.ux,  &ctx.pts.uy,     &ctx.pts.uz};
        for (std::size_t field = 0; field < 6; ++field)
            for (int s = 1; s <= m; ++s)
                samples[field * size + static_cast<std::size_t>(s)] = (*from[field])[static_cast<std::size_t>(sample(s))];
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
    t.blockMax.allocate(t.stride * t.blockStride);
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
    t.closing.allocate(offset);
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

template <class V>
struct FreeBest {
    V value{};
    Route route;
};

struct CoarseBest {
    TripleBest tri;
    TripleBest fai;
    FreeBest<int64_t> free;
};

// The best coarse route of each kind whose first turnpoint is one row, under
// the loose limits (value 0: none). The middle turnpoint is looked up once
// the row is done, from the greatest leg sum `sum`.
struct RowCandidate {
    int64_t value = 0;
    int b = 0;
    int j = 0;
    int32_t sum = 0;
};

struct RowCandidates {
    RowCandidate tri;
    RowCandidate fai;
    RowCandidate free;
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

// Values below this share of the leading one are not worth a candidate.
int64_t CandidateFloor(int64_t lead) { return lead - lead / CandidateShareDivisor; }

constexpr int RowsPerBlock = 16;

// The best values by the rules that any row has found so far. A route below
// one of them cannot be the result, so a pair that cannot reach it is left
// out; loose candidates below their share of it are never refined.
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

// The loose candidates of row i: for each kind the first third turnpoint j
// with the greatest value under the loose limits, only where that value is
// above the candidate share of the kind's lead (0 otherwise). bound[j]
// bounds the greatest leg sum of the pair (i, j); measured[j] is that sum
// where the search measured it. The pair with the greatest bound is
// measured first, and then only the pairs whose bound may beat the best so
// far.
RowCandidates RowCandidatesOf(const CoarseTables &t, bool tenKm, int i, const int32_t *bound,
                              const int32_t *measured, const CoarseLeads &leads)
{
    const int m = t.m;
    const int32_t *rowI = t.rows().row(i);
    const int32_t *boundI = t.blockRow(i);
    const bool wide = t.longest >= Fast32Limit;
    const int s0 = i == 1 ? 1 : t.startOf[i];
    const int64_t l1 = rowI[s0];

    // The greatest leg sum of (i, j) where a candidate may need it.
    const auto legSum = [&](int j, int64_t) -> int32_t { return measured[j]; };
    const auto loosely = [](int64_t close, int64_t perimeter) {
        return LooseClosingFactor * close < LoosePerimeterFactor * perimeter;
    };
    // What the leg sum of a triangle must exceed for a value above `above`
    // with a closing within the loose limit.
    const auto triangleNeed = [](int64_t above, int64_t close, int64_t side) {
        return std::max(above + close - side, LooseClosingFactor * close / LoosePerimeterFactor - side);
    };

    // One kind: upper(j) bounds the value of pair j (-1: none); exact(j,
    // above) gives its value and leg sum where the value exceeds `above`
    // (value -1 otherwise).
    const auto pick = [&](int64_t floor, auto upper, auto exact) {
        RowCandidate own;
        int first = 0;
        int64_t most = floor;
        for (int j = i + 2; j <= m; ++j) {
            const int64_t u = upper(j);
            if (u > most) {
                most = u;
                first = j;
            }
        }
        if (first == 0)
            return own;
        const auto tryPair = [&](int j) {
            const int64_t above = std::max(floor, own.j > 0 && j < own.j ? own.value - 1 : own.value);
            const auto [value, sum] = exact(j, above);
            if (value > above)
                own = {value, 0, j, sum};
        };
        tryPair(first);
        for (int j = i + 2; j <= m; ++j) {
            if (j == first)
                continue;
            const int64_t u = upper(j);
            if (u <= floor || u < own.value || (u == own.value && j > own.j))
                continue;
            tryPair(j);
        }
        return own;
    };
    struct Measure {
        int64_t value;
        int32_t sum;
    };

    RowCandidates c;
    c.tri = pick(
        CandidateFloor(leads.tri.load(std::memory_order_relaxed)),
        [&](int j) -> int64_t {
            if (measured[j] == Unmeasured)
                return -1;   // no candidate of this kind
            const int64_t perimeter = static_cast<int64_t>(bound[j]) + t.d(i, j);
            return loosely(t.close(i, j), perimeter) ? perimeter - t.close(i, j) : -1;
        },
        [&](int j, int64_t above) -> Measure {
            const int64_t side = t.d(i, j);
            const int64_t close = t.close(i, j);
            const int32_t mx = legSum(j, triangleNeed(above, close, side));
            const int64_t perimeter = static_cast<int64_t>(mx) + side;
            if (mx == Unmeasured || !loosely(close, perimeter))
                return {-1, 0};
            return {perimeter - close, mx};
        });
    c.fai = pick(
        CandidateFloor(leads.fai.load(std::memory_order_relaxed)),
        [&](int j) -> int64_t {
            const int64_t side = t.d(i, j);
            const int64_t perimeter = std::min(static_cast<int64_t>(bound[j]) + side,
                                               FaiPerimeterBelow(side, LooseFaiLegFactor, LooseFaiPerimeterFactor));
            return loosely(t.close(i, j), perimeter) ? perimeter - t.close(i, j) : -1;
        },
        [&](int j, int64_t above) -> Measure {
            const int32_t side = t.d(i, j);
            const int64_t close = t.close(i, j);
            const int32_t *rowJ = t.rows().row(j);
            const int32_t fm
                = wide ? MaxFaiPairSumWide(rowI + i + 1, rowJ + i + 1, j - i - 1, side, LooseFaiLegFactor,
                                           LooseFaiPerimeterFactor)
                       : MaxFaiPairSumAbove(rowI, rowJ, boundI, t.blockRow(j), i + 1, j - 1, side, LooseFaiLegFactor,
                                            LooseFaiPerimeterFactor, triangleNeed(above, close, side));
            const int64_t perimeter = static_cast<int64_t>(fm) + side;
            if (fm < 0 || !loosely(close, perimeter))
                return {-1, 0};
            return {perimeter - close, fm};
        });
    if (!tenKm) {
        c.free = pick(
            CandidateFloor(leads.free.load(std::memory_order_relaxed)),
            [&](int j) -> int64_t {
                return measured[j] == Unmeasured ? -1 : l1 + bound[j] + t.d(j, t.farthest[j]);
            },
            [&](int j, int64_t above) -> Measure {
                const int64_t l4 = t.d(j, t.farthest[j]);
                const int32_t mx = legSum(j, above - l1 - l4);
                // Only a pair that sets its own middle turnpoint counts.
                if (mx == Unmeasured || mx < t.d(i, j))
                    return {-1, 0};
                return {l1 + mx + l4, mx};
            });
    }

    if (c.tri.j > 0)
        c.tri.b = FirstWithPairSum(rowI, t.rows().row(c.tri.j), i + 1, c.tri.j - 1, c.tri.sum);
    if (c.fai.j > 0)
        c.fai.b = FirstFaiWithPairSum(rowI, t.rows().row(c.fai.j), i + 1, c.fai.j - 1, t.d(i, c.fai.j), c.fai.sum,
                                      LooseFaiLegFactor, LooseFaiPerimeterFactor);
    if (c.free.j > 0)
        c.free.b = FirstWithPairSum(rowI, t.rows().row(c.free.j), i + 1, c.free.j - 1, c.free.sum);
    return c;
}

// Rows first .. end - 1 of the coarse search, in the loop order of the
// sequential search. Every pair (i, j) is first bounded by the longest legs
// to each block of turnpoints: when no turnpoint between can make a route
// better than the block's best so far, nor one that reaches the best of the
// other rows, the pair is left out. With `candidates` each row's loose
// candidates go to rowCandidates[i] (see RowCandidatesOf).
CoarseBest SearchCoarseBlock(const CoarseTables &t, bool tenKm, bool candidates, int first, int end,
                             std::vector<RowCandidates> &rowCandidates, CoarseLeads &leads)
{
    CoarseBest best;
    const int m = t.m;
    const SymmetricRows<int32_t> rows = t.rows();
    MiddleTurnpoint<int32_t> tp2(rows, first);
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

    // What a pair must reach to make a loose candidate of its row: no less
    // than the candidate share of the leads as they are now.
    const auto candidateNeed = [&](int i, int j) {
        if (!candidates)
            return NotSought;
        const int32_t *rowI = rows.row(i);
        const int64_t side = rowI[j];
        const int64_t close = t.close(i, j);
        const int64_t floorFai = CandidateFloor(leads.fai.load(relaxed));
        const bool faiLoose
            = FaiPerimeterBelow(side, LooseFaiLegFactor, LooseFaiPerimeterFactor) - close > floorFai;
        const int64_t triangleValue
            = std::min(CandidateFloor(leads.tri.load(relaxed)), faiLoose ? floorFai : NotSought);
        const int64_t freeNeed = tenKm ? NotSought
                                       : CandidateFloor(leads.free.load(relaxed)) - rowI[i == 1 ? 1 : t.startOf[i]]
                                             - t.d(j, t.farthest[j]);
        return std::min(std::max(triangleValue + close - side,
                                 LooseClosingFactor * close / LoosePerimeterFactor - side),
                        freeNeed);
    };

    // Per pair of the block's rows: the bound of its greatest leg sum, and
    // the sum itself where the bound leaves room for a route under the
    // leads as they are now, or for a candidate (Unmeasured elsewhere: the
    // needs only grow). The sums are measured with each row j read once for
    // all rows of the block.
    const std::size_t width = static_cast<std::size_t>(m) + 1;
    const auto at = [&](int i, int j) { return static_cast<std::size_t>(i - first) * width + j; };
    std::vector<int32_t> bound(static_cast<std::size_t>(end - first) * width);
    std::vector<int32_t> measured(bound.size(), Unmeasured);
    std::vector<int64_t> firstNeed(bound.size());
    for (int i = first; i < end; ++i) {
        const int32_t *boundI = t.blockRow(i);
        for (int j = i + 2; j <= m; ++j) {
            const int64_t need = std::min(needOf(i, j, 0, 0, 0).need, candidateNeed(i, j));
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
        if (candidates)
            rowCandidates[static_cast<std::size_t>(i)]
                = RowCandidatesOf(t, tenKm, i, bound.data() + at(i, 0), measured.data() + at(i, 0), leads);
    }
    return best;
}

// The closing pair of a coarse triangle: the first pair (x <= tp1, y >= tp3)
// with the shortest distance, (1, m) unless one is shorter.
void CoarseClosing(const CoarseTables &t, Route &r)
{
    int32_t best = t.d(1, t.m);
    r.start = 1;
    r.finish = t.m;
    for (int x = 1; x <= r.tp1; ++x)
        for (int y = r.tp3; y <= t.m; ++y)
            if (t.d(x, y) < best) {
                best = t.d(x, y);
                r.start = x;
                r.finish = y;
            }
}

struct CoarseResult {
    Route free;
    Route tri;
    Route fai;
    // Values of the coarse triangles in the table's units.
    int64_t triValue = 0;
    int64_t faiValue = 0;
    // Further coarse routes worth refining, best first.
    std::vector<Route> moreFree;
    std::vector<Route> moreTri;
    std::vector<Route> moreFai;
};

// Up to `count` of the rows' loose candidates of one kind, none
// within half a fine window of `first` or of one taken before. They must be
// within the candidate share of `lead`, the best value by the rules; the
// ones nearest to the rules come first: the value less twice what the
// closing lacks of a fifth of the perimeter and, for FAI triangles, twice
// what the shortest leg lacks of 28 %. The first row wins on equal ranks.
std::vector<Route> PickCandidates(const CoarseTables &t, const std::vector<RowCandidates> &rows,
                                  RowCandidate RowCandidates::*kind, const Route &first, int64_t lead,
                                  int count, bool fai, bool isFree)
{
    struct Entry {
        double rank;
        int i;
    };
    std::vector<Entry> entries;
    for (int i = 1; i < static_cast<int>(rows.size()); ++i) {
        const RowCandidate &c = rows[static_cast<std::size_t>(i)].*kind;
        if (!(c.value > CandidateFloor(lead) && c.b > i && c.b < c.j))
            continue;
        double rank = static_cast<double>(c.value);
        if (!isFree) {
            const double a = t.d(i, c.b);
            const double b = t.d(c.b, c.j);
            const double side = t.d(i, c.j);
            const double perimeter = a + b + side;
            double lacks = std::max(0.0, t.close(i, c.j) - perimeter / ClosingFactor);
            if (fai)
                lacks += std::max(0.0, FaiLegShare * perimeter - std::min({a, b, side}));
            rank -= 2 * lacks;
        }
        entries.push_back({rank, i});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &x, const Entry &y) { return x.rank > y.rank; });
    constexpr int Near = TriangleWindowFactor / 2;
    const auto near = [](const Route &x, const Route &y) {
        return std::abs(x.tp1 - y.tp1) <= Near && std::abs(x.tp2 - y.tp2) <= Near && std::abs(x.tp3 - y.tp3) <= Near;
    };
    std::vector<Route> taken;
    for (const Entry &e : entries) {
        if (static_cast<int>(taken.size()) >= count)
            break;
        const RowCandidate &c = rows[static_cast<std::size_t>(e.i)].*kind;
        Route r{0, e.i, c.b, c.j, 0};
        if (isFree) {
            r.start = e.i == 1 ? 1 : t.startOf[e.i];
            r.finish = t.farthest[c.j];
        }
        if ((first.found() && near(r, first))
            || std::any_of(taken.begin(), taken.end(), [&](const Route &q) { return near(r, q); }))
            continue;
        taken.push_back(r);
    }
    return taken;
}

// The coarse search over all rows. Blocks of rows are handed out heaviest
// first; each keeps its own bests, merged in row order.
CoarseBest SearchCoarse(const Context &ctx, const CoarseTables &t, bool candidates,
                        std::vector<RowCandidates> &rowCandidates, CoarseLeads &leads, bool report)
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
                = SearchCoarseBlock(t, ctx.tenKm, candidates, first, end, rowCandidates, leads);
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
    std::vector<RowCandidates> none(static_cast<std::size_t>(seed.m) + 1);
    CoarseLeads seedLeads;
    const CoarseBest best = SearchCoarse(seedCtx, seed, false, none, seedLeads, false);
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

CoarseResult CoarsePass(const Context &ctx, int k, int m, Stopwatch &clock, double &tableSeconds,
                        double &searchSeconds)
{
    CoarseResult result;
    if (m < 3) {
        tableSeconds = clock.lap();
        searchSeconds = clock.lap();
        return result;
    }
    ctx.budget.need(CoarseBytes(m));
    CoarseTables t;
    t.m = m;
    BuildCoarseTables(ctx, k, t);
    tableSeconds = clock.lap();
    ctx.report(3, 0, Percent);

    std::vector<RowCandidates> rowCandidates(static_cast<std::size_t>(m) + 1);
    CoarseLeads leads;
    SeedLeads(ctx, k, t, leads);
    const CoarseBest best = SearchCoarse(ctx, t, k > 1, rowCandidates, leads, true);

    result.triValue = best.tri.value;
    result.faiValue = best.fai.value;
    if (best.tri.i > 0) {
        result.tri = {0, best.tri.i, best.tri.b, best.tri.j, 0};
        CoarseClosing(t, result.tri);
    }
    if (best.fai.i > 0) {
        result.fai = {0, best.fai.i, best.fai.b, best.fai.j, 0};
        CoarseClosing(t, result.fai);
    }
    if (best.free.route.tp1 > 0)
        result.free = best.free.route;
    // Extra candidates only matter when the fine pass looks between samples.
    if (k > 1) {
        const int count = CandidateBudget / k;
        result.moreTri
            = PickCandidates(t, rowCandidates, &RowCandidates::tri, result.tri, best.tri.value, count, false, false);
        result.moreFai
            = PickCandidates(t, rowCandidates, &RowCandidates::fai, result.fai, best.fai.value, count, true, false);
        result.moreFree
            = PickCandidates(t, rowCandidates, &RowCandidates::free, result.free, best.free.value, count, false, true);
    }

    const auto toPosition = [k](Route &r) {
        if (!r.found())
            return;
        for (int *s : {&r.start, &r.tp1, &r.tp2, &r.tp3, &r.finish})
            *s = (*s - 1) * k + 1;
    };
    toPosition(result.free);
    toPosition(result.tri);
    toPosition(result.fai);
    for (std::vector<Route> *more : {&result.moreFree, &result.moreTri, &result.moreFai})
        for (Route &r : *more)
            toPosition(r);
    searchSeconds = clock.lap();
    return result;
}

// ---------------------------------------------------------------------------
// Fine pass.

// A candidate list of table positions, strictly increasing: a window that
// overlaps the one before it adds only the positions after it.
class CandidateList {
public:
    CandidateList() : m_positions{0} {}
    // Slot at which `centre` is (or would have been) entered.
    int addWindow(int centre, int w, int lowest, int below, int n)
    {
        int slot = 0;
        for (int d = -w; d <= w; ++d) {
            const int p = centre + d;
            if (d == 0)
                slot = size() + 1;
            if (p >= lowest && p <= n && p < below && p > m_positions.back())
                m_positions.push_back(p);
        }
        return slot;
    }
    void add(int p) { m_positions.push_back(p); }
    int size() const { return static_cast<int>(m_positions.size()) - 1; }
    int operator[](int slot) const { return m_positions[slot]; }

private:
    std::vector<int> m_positions;   // slot 0 unused
};

// Symmetric matrix of central angles between the list's positions.
struct AngleMatrix {
    int size = 0;
    std::size_t stride = 0;
    std::vector<double> v;
    SymmetricRows<double> rows() const { return {v.data(), stride}; }
    double at(int x, int y) const { return v[static_cast<std::size_t>(x) * stride + y]; }
};

void BuildAngles(const Context &ctx, const CandidateList &list, AngleMatrix &f)
{
    f.size = list.size();
    f.stride = static_cast<std::size_t>(f.size) + 1;
    ctx.budget.need(f.stride * f.stride * sizeof(double));
    f.v.assign(f.stride * f.stride, 0.0);
    ctx.runner.run(
        f.size,
        [&](int chunk) {
            const int x = chunk + 1;
            for (int y = x; y <= f.size; ++y) {
                const double a = ctx.between(list[x], list[y]);
                f.v[static_cast<std::size_t>(x) * f.stride + y] = a;
                f.v[static_cast<std::size_t>(y) * f.stride + x] = a;
            }
        },
        [](int) {});
}

// Smallest squared chord from (px, py, pz) to the unit vectors from .. to.
VTX_VECTOR_CLONES
double MinChord2(const double *__restrict ux, const double *__restrict uy, const double *__restrict uz,
                 int from, int to, double px, double py, double pz)
{
    double best = std::numeric_limits<double>::infinity();
    for (int y = from; y <= to; ++y) {
        const double dx = ux[y] - px;
        const double dy = uy[y] - py;
        const double dz = uz[y] - pz;
        const double v = dx * dx + dy * dy + dz * dz;
        best = v < best ? v : best;
    }
    return best;
}

// Squared chord of the largest sphere angle that a pair may have and still
// measure less than `angle` by the distance function.
double ChordLimit(double angle)
{
    const double sphere = (angle + ChordSlack) / (1 - AngleTolerance);
    if (!(sphere < std::numbers::pi))
        return std::numeric_limits<double>::infinity();
    const double chord = 2 * std::sin(sphere / 2) + ChordSlack;
    return chord * chord;
}

// The closing of every candidate pair of the fine triangle search: for the
// first turnpoint at slot s and the third at slot e, the shortest distance
// between a fix at or before list[s] and one at or after list[e]. Each
// candidate is closed by its own best pair, as the coarse pass and the final
// closing do, so that no triangle is measured with a start or finish it
// cannot have, nor left out because a shorter closing of another candidate
// was found first. Row-major over s = sFrom .. sTo, e = eFrom .. eTo.
// Closings of `cap` or more are not needed: they may come out as infinity.
std::vector<double> OwnClosings(const Context &ctx, const CandidateList &list, int sFrom, int sTo, int eFrom,
                                int eTo, double cap = std::numeric_limits<double>::infinity())
{
    const PointTable &p = ctx.pts;
    const int n = p.n;
    const int eCount = eTo - eFrom + 1;
    const double inf = std::numeric_limits<double>::infinity();

    const std::vector<double> &ux = p.ux;
    const std::vector<double> &uy = p.uy;
    const std::vector<double> &uz = p.uz;

    // The rows x fall into bands by the first turnpoint that first reaches
    // them: band s holds list[s - 1] < x <= list[s] (the first every x up to
    // list[sFrom]). Bands are cut into pieces of a few rows for the cores.
    struct Piece {
        int s, xFrom, xTo;
    };
    constexpr int RowsPerPiece = 32;
    std::vector<Piece> pieces;
    for (int s = sFrom; s <= sTo; ++s)
        for (int x = s == sFrom ? 1 : list[s - 1] + 1; x <= list[s]; x += RowsPerPiece)
            pieces.push_back({s, x, std::min(x + RowsPerPiece - 1, list[s])});
    ctx.budget.need((static_cast<std::size_t>(n) + 1) * (sizeof(double) + sizeof(int))
                    + (pieces.size() + static_cast<std::size_t>(sTo - sFrom + 1)) * eCount * sizeof(double));
    // Shortest distance of each piece's rows to the fixes of each finish
    // band: band e holds list[e] <= y < list[e + 1] (the last up to n).
    std::vector<double> pieceMin(pieces.size() * eCount, inf);
    // The last finish band runs to the end of the flight: its fixes sorted by
    // the third coordinate, so that a row looks only at the slab of fixes
    // that may be nearer than the closing it has, or the cap.
    const int tailFrom = list[eTo];
    std::vector<std::pair<double, int>> tail;
    tail.reserve(static_cast<std::size_t>(n - tailFrom + 1));
    for (int y = tailFrom; y <= n; ++y)
        tail.emplace_back(uz[y], y);
    std::sort(tail.begin(), tail.end());
    const double capLimit = ChordLimit(cap);
    const auto nearestInTail = [&](int x, double best) {
        double limit = std::min(capLimit, ChordLimit(best));
        auto it = std::lower_bound(tail.begin(), tail.end(), std::make_pair(uz[x] - std::sqrt(limit), 0));
        for (; it != tail.end() && it->first <= uz[x] + std::sqrt(limit); ++it) {
            const int y = it->second;
            if (y <= x)
                continue;
            const double dx = ux[y] - ux[x];
            const double dy = uy[y] - uy[x];
            const double dz = uz[y] - uz[x];
            if (dx * dx + dy * dy + dz * dz > limit)
                continue;
            const double a = ctx.between(x, y);
            if (a < best) {
                best = a;
                limit = std::min(limit, ChordLimit(best));
            }
        }
        return best;
    };
    ctx.runner.run(
        static_cast<int>(pieces.size()),
        [&](int chunk) {
            const Piece &piece = pieces[static_cast<std::size_t>(chunk)];
            double *out = pieceMin.data() + static_cast<std::size_t>(chunk) * eCount;
            // The squared chord below which a fix may still shorten out[e].
            std::vector<double> outLimit(static_cast<std::size_t>(eCount), capLimit);
            for (int x = piece.xFrom; x <= piece.xTo; ++x) {
                out[eTo - eFrom] = nearestInTail(x, out[eTo - eFrom]);
                // A row too far from every finish band before the tail adds nothing there.
                const int bandsFrom = std::max(list[eFrom], x + 1);
                const int bandsTo = list[eTo] - 1;
                if (bandsFrom > bandsTo
                    || MinChord2(ux.data(), uy.data(), uz.data(), bandsFrom, bandsTo, ux[x], uy[x], uz[x]) > capLimit)
                    continue;
                for (int e = eFrom; e < eTo; ++e) {
                    const int from = std::max(list[e], x + 1);
                    const int to = list[e + 1] - 1;
                    if (from > to)
                        continue;
                    // The nearest fix by the chord bounds which fixes the
                    // distance function may find nearer still.
                    const double chord2 = MinChord2(ux.data(), uy.data(), uz.data(), from, to, ux[x], uy[x], uz[x]);
                    if (chord2 > outLimit[static_cast<std::size_t>(e - eFrom)])
                        continue;
                    const double sphere = 2 * std::asin(std::min(1.0, std::sqrt(chord2) / 2));
                    double best = out[e - eFrom];
                    double limit = std::min(ChordLimit(sphere * (1 + AngleTolerance) + ChordSlack),
                                            outLimit[static_cast<std::size_t>(e - eFrom)]);
                    for (int y = from; y <= to; ++y) {
                        y = FirstNear(ux.data(), uy.data(), uz.data(), y, to, ux[x], uy[x], uz[x], limit);
                        if (y > to)
                            break;
                        const double a = ctx.between(x, y);
                        if (a < best) {
                            best = a;
                            limit = std::min(limit, ChordLimit(best));
                        }
                    }
                    if (best < out[e - eFrom]) {
                        out[e - eFrom] = best;
                        outLimit[static_cast<std::size_t>(e - eFrom)] = std::min(capLimit, ChordLimit(best));
                    }
                }
            }
        },
        [](int) {});

    // Per band of rows, the shortest distance to every fix from list[e] on;
    // then over the rows up to list[s].
    std::vector<double> closing(static_cast<std::size_t>(sTo - sFrom + 1) * eCount, inf);
    std::vector<double> band(eCount, inf);
    std::size_t piece = 0;
    for (int s = sFrom; s <= sTo; ++s) {
        std::fill(band.begin(), band.end(), inf);
        for (; piece < pieces.size() && pieces[piece].s == s; ++piece)
            for (int i = 0; i < eCount; ++i)
                band[i] = std::min(band[i], pieceMin[piece * eCount + i]);
        for (int i = eCount - 2; i >= 0; --i)
            band[i] = std::min(band[i], band[i + 1]);
        double *row = closing.data() + static_cast<std::size_t>(s - sFrom) * eCount;
        const double *before = s > sFrom ? row - eCount : nullptr;
        for (int i = 0; i < eCount; ++i)
            row[i] = before ? std::min(before[i], band[i]) : band[i];
    }
    return closing;
}

struct FineTriangle {
    bool found = false;
    double value = 0;
    int s = 0, b = 0, e = 0;
};

// Refines a triangle on the fixes around its turnpoints (the windows reach
// the first and the last fix). A candidate counts with its own closing and
// only when that is below a fifth of its perimeter; when none does, the
// coarse triangle stays and the result is not found. The value is the
// perimeter less the closing; a refinement that cannot reach more than
// toBeat may miss its triangle and report none.
FineTriangle RefineTriangle(const Context &outer, int k, bool fai, Route &r, double toBeat)
{
    const int n = outer.pts.n;
    const int w = TriangleWindowFactor * k;
    CandidateList list;
    const int c1 = list.addWindow(r.tp1, w, 1, r.tp2, n);
    const int c2 = list.addWindow(r.tp2, w, 1, r.tp3, n);
    const int c3 = list.addWindow(r.tp3, w, 1, std::numeric_limits<int>::max(), n);
    const int size = list.size();
    const NarrowContext narrow(outer, size);
    const Context &ctx = narrow.ctx;

    AngleMatrix f;
    BuildAngles(ctx, list, f);

    const int sFrom = std::max(c1 - w, 1);
    const int sTo = std::min(c1 + w, size - 2);
    const int eFrom = std::max(c3 - w, 3);
    const int eTo = std::min(c3 + w, size);
    if (sFrom > sTo || eFrom > eTo)
        return {};
    const int eCount = eTo - eFrom + 1;
    const int bFrom = std::max(c2 - w, 2);
    const int bTo = std::min(c3 + w, n - 1);
    const SymmetricRows<double> rows = f.rows();
    const int sCount = sTo - sFrom + 1;
    const int blocks = (sCount + RowsPerBlock - 1) / RowsPerBlock;
    const auto at = [&](int s, int e) { return static_cast<std::size_t>(s - sFrom) * eCount + (e - eFrom); };

    // The longest leg from each first and third turnpoint to any second
    // bounds the perimeters of a pair: pairs that cannot beat toBeat even
    // with no closing are left out.
    const auto longestLeg = [&](int a) {
        const double *row = rows.row(a);
        double longest = 0;
        for (int b = bFrom; b <= std::min(bTo, size); ++b)
            longest = std::max(longest, row[b]);
        return longest;
    };
    std::vector<double> legS(static_cast<std::size_t>(sCount)), legE(static_cast<std::size_t>(eCount));
    for (int q = sFrom; q <= sTo; ++q)
        legS[static_cast<std::size_t>(q - sFrom)] = longestLeg(q);
    for (int q = eFrom; q <= eTo; ++q)
        legE[static_cast<std::size_t>(q - eFrom)] = longestLeg(q);

    // Greatest leg sums (as bits, -1: no candidate) of every pair, each row e
    // read once for the rows of a block.
    std::vector<int64_t> sums(static_cast<std::size_t>(sCount) * eCount, -1);
    std::vector<double> blockLongest(static_cast<std::size_t>(blocks), 0.0);
    ctx.runner.run(
        blocks,
        [&](int chunk) {
            const int first = sFrom + chunk * RowsPerBlock;
            const int end = std::min(first + RowsPerBlock, sTo + 1);
            double longest = 0;
            for (int e = eFrom; e <= eTo; ++e) {
                const double *rowE = rows.row(e);
                for (int s = first; s < std::min(end, e); ++s) {
                    const int from = std::max(bFrom, s + 1);
                    const int to = std::min(bTo, e - 1);
                    if (from > to)
                        continue;
                    const double *rowS = rows.row(s);
                    if (!(legS[static_cast<std::size_t>(s - sFrom)] + legE[static_cast<std::size_t>(e - eFrom)] + rowS[e]
                          > toBeat))
                        continue;
                    const int64_t bits = fai ? MaxFaiPairSumBits(rowS + from, rowE + from, to - from + 1, rowS[e])
                                             : MaxPairSumBits(rowS + from, rowE + from, to - from + 1);
                    sums[at(s, e)] = bits;
                    if (bits >= 0)
                        longest = std::max(longest, FromBits(bits) + rowS[e]);
                }
            }
            blockLongest[static_cast<std::size_t>(chunk)] = longest;
        },
        [](int) {});

    // Only closings below a fifth of the longest perimeter, and below what
    // it takes to beat the value to beat, can make a result.
    const double perimeterMax = *std::max_element(blockLongest.begin(), blockLongest.end());
    if (!(perimeterMax > 0))
        return {};
    const double cap = std::min(perimeterMax / ClosingFactor, perimeterMax - toBeat) * (1 + ChordSlack);
    if (!(cap > 0))
        return {};
    const std::vector<double> closing = OwnClosings(ctx, list, sFrom, sTo, eFrom, eTo, cap);

    std::vector<FineTriangle> rowBest(static_cast<std::size_t>(blocks));
    ctx.runner.run(
        blocks,
        [&](int chunk) {
            const int first = sFrom + chunk * RowsPerBlock;
            const int end = std::min(first + RowsPerBlock, sTo + 1);
            FineTriangle best;
            for (int s = first; s < end; ++s) {
                const double *rowS = rows.row(s);
                for (int e = std::max(eFrom, s + 1); e <= eTo; ++e) {
                    const int64_t bits = sums[at(s, e)];
                    if (bits < 0)
                        continue;
                    const double cl = closing[at(s, e)];
                    const double *rowE = rows.row(e);
                    const double side = rowS[e];
                    const double perimeter = FromBits(bits) + side;
                    if (!(ClosingFactor * cl < perimeter))
                        continue;
                    const double value = perimeter - cl;
                    if (best.found && !(value > best.value))
                        continue;
                    // The first b whose own value reaches it.
                    const int from = std::max(bFrom, s + 1);
                    const int to = std::min(bTo, e - 1);
                    for (int b = from; b <= to; ++b) {
                        const double p = rowS[b] + rowE[b] + side;
                        if (fai
                            && !(rowS[b] > FaiLegShare * p && rowE[b] > FaiLegShare * p
                                 && side > FaiLegShare * p))
                            continue;
                        if (!(ClosingFactor * cl < p))
                            continue;
                        if (p - cl == value) {
                            best = {true, value, s, b, e};
                            break;
                        }
                    }
                }
            }
            rowBest[static_cast<std::size_t>(chunk)] = best;
        },
        [](int) {});

    FineTriangle best;
    for (const FineTriangle &c : rowBest)
        if (c.found && (!best.found || c.value > best.value))
            best = c;
    if (!best.found)
        return {};
    // The start and finish are settled by the final closing.
    r = {r.start, list[best.s], list[best.b], list[best.e], r.finish};
    return best;
}

// The farthest fix from a point within a range of fixes, by the distance
// function: the chord on unit vectors finds the few fixes that may be it.
struct Reach {
    double angle = 0;
    int pos = 0;
};

VTX_VECTOR_CLONES
double MaxChord2(const double *__restrict ux, const double *__restrict uy, const double *__restrict uz, int from,
                 int to, double px, double py, double pz)
{
    double best = 0;
    for (int y = from; y <= to; ++y) {
        const double dx = ux[y] - px;
        const double dy = uy[y] - py;
        const double dz = uz[y] - pz;
        const double v = dx * dx + dy * dy + dz * dz;
        best = v > best ? v : best;
    }
    return best;
}

// The first of the farthest (the last with lastOnTies); `fallback` when every
// fix of the range lies at the point.
Reach FarthestFix(const Context &ctx, int p, int from, int to, bool lastOnTies, int fallback)
{
    const PointTable &t = ctx.pts;
    const double chord2 = MaxChord2(t.ux.data(), t.uy.data(), t.uz.data(), from, to, t.ux[p], t.uy[p], t.uz[p]);
    const double sphere = 2 * std::asin(std::min(1.0, std::sqrt(chord2) / 2));
    const double lowest = std::max(0.0, sphere * (1 - AngleTolerance) / (1 + AngleTolerance) - ChordSlack);
    const double chordLow = 2 * std::sin(lowest / 2) - ChordSlack;
    const double limit = chordLow > 0 ? chordLow * chordLow : 0;
    Reach best{0, fallback};
    for (int y = from; y <= to; ++y) {
        y = FirstFar(t.ux.data(), t.uy.data(), t.uz.data(), y, to, t.ux[p], t.uy[p], t.uz[p], limit);
        if (y > to)
            break;
        const double a = ctx.between(p, y);
        if (lastOnTies ? a >= best.angle && a > 0 : a > best.angle)
            best = {a, y};
    }
    return best;
}

// Free distance over a list of slots (the fine pass) with angles in F, for
// the first turnpoints first .. end - 1. The start of a first turnpoint at
// slot s1 is start[s1], the farthest fix before it; the finish of a third
// at slot e is finish[e], the farthest fix after it. The route's start and
// finish are the slots of the turnpoints they belong to.
FreeBest<double> SearchFreeBlock(const AngleMatrix &f, const std::vector<Reach> &finish,
                                 const std::vector<Reach> &start, bool tenKm, int first, int end)
{
    FreeBest<double> best;
    const int size = f.size;
    const SymmetricRows<double> rows = f.rows();
    std::vector<double> sums;
    BlockPairSums(rows, first, end, size, sums);
    MiddleTurnpoint<double> tp2(rows, first);
    const double tenKmAngle = TenKm / EarthRadiusKm;

    for (int s1 = first; s1 < end; ++s1) {
        const double *rowS = rows.row(s1);
        const double l1 = start[s1].angle;
        const double *sumsS = sums.data() + static_cast<std::size_t>(s1 - first) * (static_cast<std::size_t>(size) + 1);
        for (int e = s1 + 2; e <= size; ++e) {
            const double *rowE = rows.row(e);
            const double side = rowS[e];
            const double mx = sumsS[e];
            const bool middleSet = mx >= side;
            if (middleSet)
                tp2.set(s1, e, mx);
            const double l4 = finish[e].angle;
            if (middleSet) {
                // The sum in another order differs in the last bits only.
                const double rough = l1 + mx + l4;
                if (rough < best.value - 1e-12 * (best.value + rough))
                    continue;
                if (tenKm && !(l1 > tenKmAngle && l4 >= tenKmAngle))
                    continue;
            }
            const int b = tp2.get();
            if (!(s1 < b && b < e))
                continue;
            const double l2 = rowS[b];
            const double l3 = rowE[b];
            const double total = l1 + l2 + l3 + l4;
            if (total > best.value
                && (!tenKm || (l1 > tenKmAngle && l2 > tenKmAngle && l3 >= tenKmAngle && l4 >= tenKmAngle))) {
                best = {total, {s1, s1, b, e, e}};
            }
        }
    }
    return best;
}

// The farthest fixes before and after each fix, found once for all the
// refinements of a free distance (their windows overlap).
struct FarthestFixes {
    explicit FarthestFixes(int n)
        : finish(static_cast<std::size_t>(n) + 1), start(static_cast<std::size_t>(n) + 1),
          known(static_cast<std::size_t>(n) + 1, 0)
    {
    }
    std::vector<Reach> finish, start;
    std::vector<char> known;
};

// Refines a free distance: the turnpoints on the fixes around the coarse
// route's points, the start and finish on every fix from the first to the
// last (the farthest before the first and after the third turnpoint).
void RefineFree(const Context &outer, int k, Route &r, FarthestFixes &farthest)
{
    const int n = outer.pts.n;
    const int w = FreeWindowFactor * k;
    const int none = std::numeric_limits<int>::max();
    CandidateList list;
    list.add(1);
    list.addWindow(r.start, w, 2, r.tp1, n);
    list.addWindow(r.tp1, w, 1, r.tp2, n);
    list.addWindow(r.tp2, w, 1, r.tp3, n);
    list.addWindow(r.tp3, w, 1, r.finish, n);
    list.addWindow(r.finish, w, 1, none, n);
    const int size = list.size();
    if (size < 3)
        return;
    const NarrowContext narrow(outer, size);
    const Context &ctx = narrow.ctx;

    AngleMatrix f;
    BuildAngles(ctx, list, f);

    std::vector<Reach> finish(static_cast<std::size_t>(size) + 1);
    std::vector<Reach> start(static_cast<std::size_t>(size) + 1);
    ctx.runner.run(
        size,
        [&](int chunk) {
            const int a = chunk + 1;
            const int p = list[a];
            const auto q = static_cast<std::size_t>(p);
            // Slots hold distinct fixes: no two threads write one entry.
            if (!farthest.known[q]) {
                farthest.finish[q] = FarthestFix(ctx, p, p, n, false, n);
                farthest.start[q] = FarthestFix(ctx, p, 1, p, true, 1);
                farthest.known[q] = 1;
            }
            finish[a] = farthest.finish[q];
            start[a] = farthest.start[q];
        },
        [](int) {});

    const int blocks = (size - 2 + RowsPerBlock - 1) / RowsPerBlock;
    std::vector<FreeBest<double>> blockBest(static_cast<std::size_t>(blocks));
    ctx.runner.run(
        blocks,
        [&](int chunk) {
            const int first = 1 + chunk * RowsPerBlock;
            const int end = std::min(first + RowsPerBlock, size - 1);
            blockBest[static_cast<std::size_t>(chunk)] = SearchFreeBlock(f, finish, start, ctx.tenKm, first, end);
        },
        [](int) {});

    FreeBest<double> best;
    for (const FreeBest<double> &c : blockBest)
        if (c.value > best.value)
            best = c;
    // Nothing qualifies (the 10 km rule): the coarse route stays.
    if (!best.route.found())
        return;
    const Route &b = best.route;
    r = {start[b.start].pos, list[b.tp1], list[b.tp2], list[b.tp3], finish[b.finish].pos};
}

// Perimeter less the shortest closing over every start and finish a
// triangle can have.
double OwnTriangleValue(const Context &ctx, const Route &r)
{
    CandidateList ends;
    ends.add(r.tp1);
    ends.add(r.tp3);
    const double closing = OwnClosings(ctx, ends, 1, 1, 2, 2).front();
    return ctx.between(r.tp1, r.tp2) + ctx.between(r.tp2, r.tp3) + ctx.between(r.tp3, r.tp1) - closing;
}

// Bounds of what a refinement can reach, from the sphere's angles on the
// unit vectors: the distance function exceeds them by less than its
// tolerance.
double SphereOfChord2(double chord2) { return 2 * std::asin(std::min(1.0, std::sqrt(chord2) / 2)); }

double FunctionBound(double sphere) { return sphere * (1 + AngleTolerance) + ChordSlack; }

// The largest sphere angle from fix p to the fixes from .. to.
double FarthestSphere(const PointTable &t, int p, int from, int to)
{
    from = std::max(from, 1);
    to = std::min(to, t.n);
    if (from > to)
        return 0;
    return SphereOfChord2(MaxChord2(t.ux.data(), t.uy.data(), t.uz.data(), from, to, t.ux[p], t.uy[p], t.uz[p]));
}

double SphereBetween(const PointTable &t, int p, int q) { return FarthestSphere(t, p, q, q); }

// No triangle with its turnpoints in the fine windows of a coarse one has a
// longer perimeter: each turnpoint moves at most the reach of its window
// (the second may lie in the window of the third).
double TrianglePerimeterBound(const Context &ctx, int k, bool fai, const Route &r)
{
    const PointTable &t = ctx.pts;
    const int w = TriangleWindowFactor * k;
    const double r1 = FarthestSphere(t, r.tp1, r.tp1 - w, r.tp1 + w);
    const double r2 = FarthestSphere(t, r.tp2, r.tp2 - w, r.tp2 + w);
    const double r3 = FarthestSphere(t, r.tp3, r.tp3 - w, r.tp3 + w);
    const double d13 = SphereBetween(t, r.tp1, r.tp3);
    const double d12 = SphereBetween(t, r.tp1, r.tp2);
    const double d23 = SphereBetween(t, r.tp2, r.tp3);
    double inSecond = d12 + d23 + d13 + 2 * (r1 + r2 + r3);
    double inThird = 2 * d13 + 2 * r1 + 4 * r3;
    // Every leg of a FAI triangle is more than 28 % of its perimeter.
    if (fai) {
        inSecond = std::min(inSecond, std::min({d12 + r1 + r2, d23 + r2 + r3, d13 + r1 + r3}) / FaiLegShare);
        inThird = std::min(inThird, 2 * r3 / FaiLegShare);
    }
    return FunctionBound(std::max(inSecond, inThird));
}

// The same for a free distance: its turnpoints lie in the windows around
// the coarse start, turnpoints and finish (or at the first fix) in flight
// order, its start anywhere before the first and its finish anywhere after
// the third. Every way to place the turnpoints in the windows is bounded.
double FreeLengthBound(const Context &ctx, int k, const Route &r)
{
    const PointTable &t = ctx.pts;
    const int w = FreeWindowFactor * k;
    const int centre[] = {1, r.start, r.tp1, r.tp2, r.tp3, r.finish};
    constexpr int Centres = 6;
    double reach[Centres], before[Centres], after[Centres];
    for (int c = 0; c < Centres; ++c) {
        const int p = centre[c];
        reach[c] = c == 0 ? 0 : FarthestSphere(t, p, p - w, p + w);
        before[c] = FarthestSphere(t, p, 1, c == 0 ? 1 : p + w) + reach[c];
        after[c] = FarthestSphere(t, p, c == 0 ? 1 : p - w, t.n) + reach[c];
    }
    const auto leg = [&](int a, int b) { return SphereBetween(t, centre[a], centre[b]) + reach[a] + reach[b]; };
    double longest = 0;
    for (int a = 0; a < Centres; ++a)
        for (int b = a; b < Centres; ++b)
            for (int c = b; c < Centres; ++c)
                longest = std::max(longest, before[a] + leg(a, b) + leg(b, c) + after[c]);
    return FunctionBound(longest);
}

// The best of the refined coarse triangles: the best coarse one by the rules
// first, then the further candidates; a later one wins only with a greater
// value. The best coarse triangle, when its refinement finds nothing, keeps
// its coarse turnpoints and counts with its own value.
Route BestRefinedTriangle(const Context &ctx, int k, bool fai, const Route &exact, int64_t coarseValue,
                          const std::vector<Route> &more)
{
    Route best = exact;
    bool refined = false;
    double value = -std::numeric_limits<double>::infinity();
    if (exact.found()) {
        // Measured on its fixes, the coarse triangle is worth at least its
        // value in the table less the rounding of its four distances, when
        // it passes the rules there: nothing below that needs closing. If it
        // does not pass, the whole windows are searched.
        const double floor = static_cast<double>(coarseValue - 3) / (EarthRadiusKm * UnitsPerKm) * (1 - 1e-9);
        FineTriangle f = RefineTriangle(ctx, k, fai, best, floor);
        if (!f.found)
            f = RefineTriangle(ctx, k, fai, best, -std::numeric_limits<double>::infinity());
        refined = f.found;
        if (refined)
            value = f.value;
    }
    if (!refined && exact.found() && !more.empty())
        value = OwnTriangleValue(ctx, exact);
    if (ctx.runner.threads() > 1 && more.size() > 1) {
        // On several cores the candidates are refined side by side, each to
        // beat the value before them; read back in their order with the
        // same bounds they give the same route as one after the other, as a
        // refinement finds every triangle above the value it is to beat.
        std::vector<double> bounds(more.size());
        std::vector<int> open;
        for (std::size_t c = 0; c < more.size(); ++c) {
            bounds[c] = TrianglePerimeterBound(ctx, k, fai, more[c]);
            if (bounds[c] > value)
                open.push_back(static_cast<int>(c));
        }
        std::vector<Route> routes(more);
        std::vector<FineTriangle> found(more.size());
        const double toBeat = value;
        const ParallelRunner candidates(std::min(ctx.runner.threads(), static_cast<int>(open.size())));
        candidates.run(
            static_cast<int>(open.size()),
            [&](int chunk) {
                const auto c = static_cast<std::size_t>(open[static_cast<std::size_t>(chunk)]);
                found[c] = RefineTriangle(ctx, k, fai, routes[c], toBeat);
            },
            [](int) {});
        for (std::size_t c = 0; c < more.size(); ++c) {
            if (bounds[c] <= value || !found[c].found)
                continue;
            if (found[c].value > value) {
                best = routes[c];
                value = found[c].value;
            }
        }
        return best;
    }
    for (Route r : more) {
        // A candidate that cannot beat the best so far is not refined.
        if (TrianglePerimeterBound(ctx, k, fai, r) <= value)
            continue;
        const FineTriangle f = RefineTriangle(ctx, k, fai, r, value);
        if (!f.found)
            continue;
        if (f.value > value) {
            best = r;
            value = f.value;
        }
    }
    return best;
}

double FreeLength(const Context &ctx, const Route &r)
{
    return ctx.between(r.start, r.tp1) + ctx.between(r.tp1, r.tp2) + ctx.between(r.tp2, r.tp3)
           + ctx.between(r.tp3, r.finish);
}

// The longest of the refined coarse free distances, the best coarse one first.
Route BestRefinedFree(const Context &ctx, int k, const Route &exact, const std::vector<Route> &more)
{
    Route best = exact;
    double length = -std::numeric_limits<double>::infinity();
    FarthestFixes farthest(ctx.pts.n);
    if (exact.found()) {
        RefineFree(ctx, k, best, farthest);
        length = FreeLength(ctx, best);
    }
    for (Route r : more) {
        // A candidate that cannot beat the longest so far is not refined.
        if (FreeLengthBound(ctx, k, r) <= length)
            continue;
        RefineFree(ctx, k, r, farthest);
        const double l = FreeLength(ctx, r);
        if (l > length) {
            best = r;
            length = l;
        }
    }
    return best;
}

// ---------------------------------------------------------------------------
// Final lengths and closings.

double TriangleAngleOf(const Context &ctx, const Route &r)
{
    return ctx.between(r.tp1, r.tp2) + ctx.between(r.tp2, r.tp3) + ctx.between(r.tp3, r.tp1);
}

// The closing pair searched anew over the whole table with the flat-earth
// distance of the original: the first pair with the smallest one.
void FinalClosing(const Context &ctx, Route &r)
{
    const PointTable &p = ctx.pts;
    const int n = p.n;
    const double q = std::cos((p.lat[r.tp1] + p.lat[r.tp3]) / 2);
    struct RowMin {
        double d = std::numeric_limits<double>::infinity();
        int y = 0;
    };
    std::vector<RowMin> rowMin(static_cast<std::size_t>(r.tp1) + 1);
    constexpr int RowsPerChunk = 64;
    const int chunks = (r.tp1 + RowsPerChunk - 1) / RowsPerChunk;
    ctx.runner.run(
        chunks,
        [&](int chunk) {
            const int xTo = std::min(r.tp1, (chunk + 1) * RowsPerChunk);
            for (int x = chunk * RowsPerChunk + 1; x <= xTo; ++x) {
                const double lat = p.lat[x];
                const double lon = p.lon[x];
                // The row's smallest distance, then the first y whose
                // square root reaches it (the squares just above the
                // smallest may share its root).
                const double least = FromBits(MinFlatSquareBits(p.lat.data(), p.lon.data(), r.tp3, n, lat, lon, q));
                const double d = std::sqrt(least);
                double upper = least;
                while (std::sqrt(std::nextafter(upper, 2 * upper + 1)) == d)
                    upper = std::nextafter(upper, 2 * upper + 1);
                RowMin best;
                for (int y = r.tp3; y <= n; ++y) {
                    const double dLat = lat - p.lat[y];
                    const double dLon = (lon - p.lon[y]) * q;
                    if (dLat * dLat + dLon * dLon <= upper) {
                        best = {d, y};
                        break;
                    }
                }
                rowMin[x] = best;
            }
        },
        [](int) {});
    double best = 1000.0;
    r.start = 1;
    r.finish = n;
    for (int x = 1; x <= r.tp1; ++x)
        if (rowMin[x].d < best) {
            best = rowMin[x].d;
            r.start = x;
            r.finish = rowMin[x].y;
        }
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
        const int from = std::max(result.autoStartPoint, track.flightFirstPoint);
        const int to = std::min(track.pointCount, track.flightLastPoint);
        for (int p = std::max(from, 1); p <= to; ++p)
            if (track.valid[p] && track.used[p]) {
                pts.lat.push_back(track.lat[p]);
                pts.lon.push_back(track.lon[p]);
                pts.index.push_back(p);
            }
        pts.n = static_cast<int>(pts.index.size()) - 1;
        pts.makeUnitVectors();
        result.usablePointCount = pts.n;
        clock.lap();

        const OptimiserSampling sampling = SampleSpacing(pts.n, settings.pointLimit);
        const int k = sampling.step;
        const int m = sampling.count;
        result.sampleStep = k;
        result.sampleCount = m;

        const bool sphere = angle == &CentralAngle && !geodesy().UseWgs84Ellipsoid;
        // A short flight costs less than starting the threads.
        const ParallelRunner runner(std::min(threads, std::max(1, m / SamplesPerThread)));
        const Context ctx{pts, angle, sphere, settings.fai10kmCheck, runner, budget, progress};
        ctx.report(2, 0, Percent);
        CoarseResult coarse = CoarsePass(ctx, k, m, clock, result.tableSeconds, result.searchSeconds);

        // Kind 0: flat triangle, 1: FAI triangle, 2: free distance.
        const auto refine = [&](const Context &c, int kind) {
            if (kind == 0)
                coarse.tri = BestRefinedTriangle(c, k, false, coarse.tri, coarse.triValue, coarse.moreTri);
            else if (kind == 1)
                coarse.fai = BestRefinedTriangle(c, k, true, coarse.fai, coarse.faiValue, coarse.moreFai);
            else
                coarse.free = BestRefinedFree(c, k, coarse.free, coarse.moreFree);
        };
        if (k > 1 && runner.threads() > 1) {
            // The three kinds are refined side by side: their windows are
            // small and use few of the cores each. Progress is reported from
            // this thread only.
            ctx.report(4, 1, FineStages);
            const OptimiserProgress quiet;
            const Context side{pts, angle, sphere, settings.fai10kmCheck, runner, budget, quiet};
            ParallelRunner(std::min(runner.threads(), 3)).run(3, [&](int kind) { refine(side, kind); }, [](int) {});
            ctx.report(4, 3, FineStages);
        } else if (k > 1) {
            for (int kind = 0; kind < 3; ++kind) {
                ctx.report(4, kind + 1, FineStages);
                refine(ctx, kind);
            }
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
        if (coarse.tri.found()) {
            FinalClosing(ctx, coarse.tri);
            result.triangleClosingAngle = ctx.between(coarse.tri.start, coarse.tri.finish);
        }
        if (coarse.fai.found()) {
            FinalClosing(ctx, coarse.fai);
            result.faiClosingAngle = ctx.between(coarse.fai.start, coarse.fai.finish);
        }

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
