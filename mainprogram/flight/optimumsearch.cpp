#include "mainprogram/flight/optimumsearch.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/parallelwork.h"
#include "mainprogram/flight/sphereangle.h"
#include "mainprogram/flight/worktable.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <cmath>
#include <deque>
#include <limits>
#include <numbers>
#include <new>
#include <span>
#include <vector>

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double ClosingFactor = 5;       // closing below a fifth of the perimeter
constexpr double FaiLegShare = 0.28;      // every FAI leg above 28 % of the perimeter
constexpr double TenKm = 10.0;
// The rounding of distances and their sums: every bound is widened by this
// share of itself (and at least by it in radians).
constexpr double Slack = 1e-12;
// Routes closer than this in value (radians: 0.6 mm) count as equal: a
// region whose bound is not above the best route by more is left out. On a
// straight line every route is as long as any other up to the rounding.
constexpr double Tie = 1e-10;
// Triples of runs with at most this many routes are measured route by route.
constexpr int LeafWork = 512;
// The closing table has at most this many runs a side; it is built on one
// thread per this many fixes.
constexpr int ClosingCells = 256;
constexpr int ClosingRowsPerThread = 16384;
// Runs of at most this many fixes are measured fix by fix in the nearest and
// farthest queries.
constexpr int Bucket = 8;
// Fewest fixes worth a thread of their own when the tree is built.
constexpr int FixesPerThread = 8192;
// The directions of a run's fixes to a far point may differ by this much for
// the run to count as a whole among the competitive anchors.
constexpr double AnchorSpread = 1e-4;

// A run of the tree: its level l (2^l fixes) and its index on that level.
using Id = uint32_t;
constexpr int LevelShift = 24;
constexpr Id MakeId(int level, int index) { return (static_cast<Id>(level) << LevelShift) | static_cast<Id>(index); }
constexpr int LevelOf(Id id) { return static_cast<int>(id >> LevelShift); }
constexpr int IndexOf(Id id) { return static_cast<int>(id & ((Id{1} << LevelShift) - 1)); }

double Widened(double v) { return v + Slack * (1 + std::abs(v)); }

// Over the unit vectors x from .. to around the unit vector c: the greatest
// squared chord to c and, of their projections p = x - <x, c> c on the
// tangent plane at c, the greatest |<p, e>| and the greatest squared
// distance from the line along e.
struct RangeShape {
    double chord2 = 0, along = 0, width2 = 0;
};

VTX_VECTOR_CLONES
RangeShape ShapeOfRange(const double *__restrict ux, const double *__restrict uy, const double *__restrict uz,
                        int from, int to, const double *c, const double *e)
{
    double chord2 = 0, along = 0, width2 = 0;
    for (int x = from; x <= to; ++x) {
        const double v0 = ux[x] - c[0], v1 = uy[x] - c[1], v2 = uz[x] - c[2];
        const double h = v0 * c[0] + v1 * c[1] + v2 * c[2];
        const double p0 = v0 - h * c[0], p1 = v1 - h * c[1], p2 = v2 - h * c[2];
        const double d2 = v0 * v0 + v1 * v1 + v2 * v2;
        const double a = p0 * e[0] + p1 * e[1] + p2 * e[2];
        const double w2 = p0 * p0 + p1 * p1 + p2 * p2 - a * a;
        const double absA = a < 0 ? -a : a;
        chord2 = d2 > chord2 ? d2 : chord2;
        along = absA > along ? absA : along;
        width2 = w2 > width2 ? w2 : width2;
    }
    return {chord2, along, width2};
}

// The fixes and the distance function, with the sphere's angle as a bound of
// the function where that is cheaper.
struct Geometry {
    OptimumPoints p;
    double tol = 0;   // share by which the function may differ from the sphere's angle

    bool sphere() const { return p.angle == nullptr; }
    // The function measures the sphere's angle: the sphere's geometry bounds it.
    bool sphereBounds() const { return tol == 0; }
    double exact(int a, int b) const
    {
        if (sphere())
            return SphereAngleWithCosines(p.lat[a], p.cosLat[a], p.lon[a], p.lat[b], p.cosLat[b], p.lon[b]);
        return p.angle(p.lat[a], p.lon[a], p.lat[b], p.lon[b]);
    }
    [[gnu::always_inline]] double chord2(int a, int b) const
    {
        const double dx = p.ux[a] - p.ux[b];
        const double dy = p.uy[a] - p.uy[b];
        const double dz = p.uz[a] - p.uz[b];
        return dx * dx + dy * dy + dz * dz;
    }
    // The distance of two middles of runs, for a bound: on the sphere by the
    // chord (it differs from the function in the last bits only).
    double middles(int a, int b) const { return sphereBounds() ? ArcOfChord(std::sqrt(chord2(a, b))) : exact(a, b); }
    // Greatest value of the function at a sphere angle s.
    double above(double s) const { return (1 + tol) * s + Slack * (1 + s); }
    // Least value of the function at a sphere angle s.
    double below(double s) const { return std::max(0.0, (1 - tol) * s - Slack * (1 + s)); }
    // Squared chord beyond which the function exceeds `value` (a chord
    // 2 sin(s / 2) is at most the angle s).
    double chord2Below(double value) const
    {
        if (!(value < Inf))
            return Inf;
        const double s = (value + Slack) / (1 - tol - Slack);
        if (!(s < std::numbers::pi))
            return Inf;
        const double c = s * (1 + Slack) + Slack;
        return c * c;
    }
    // Squared chord below which the function is less than `value` (a chord
    // is at least s (1 - s^2 / 24)).
    double chord2Above(double value) const
    {
        const double s = std::min((value - Slack) / (1 + tol + Slack), 2.0);
        if (!(s > 0))
            return -1;
        const double c = s * (1 - s * s / 24) * (1 - Slack) - Slack;
        return c > 0 ? c * c : -1;
    }
};

// The binary tree of runs of fixes: on level l, run q holds the fixes
// q * 2^l + 1 .. (q + 1) * 2^l (the last one fewer).
// Where the fixes x of a run lie around its middle c: within the angle rho
// (the chord `chord`) of it; and their displacements v on the tangent plane
// at c (x = exp_c(v), |v| the angle from c) within `along` of c along the
// unit e (first fix to last) and within `width` of the line along e. A run
// on a straight stretch is long and thin; on a great circle it has no width.
struct Shape {
    double rho;
    double chord;
    double r;        // bound of the function from the middle fix
    double e[3];
    double along;
    double width;
};

struct Tree {
    int n = 0;
    int top = 0;
    // The shape of every run from level 1 on (a fix has none), and the
    // smallest and greatest latitude and longitude of every run from level
    // BoxLevel on, level by level.
    WorkTable<Shape> shapes;
    WorkTable<double> boxes;
    std::vector<std::size_t> shapeAt, boxAt;
    static constexpr int BoxLevel = 3;

    int lo(Id id) const { return (IndexOf(id) << LevelOf(id)) + 1; }
    int hi(Id id) const { return std::min((IndexOf(id) + 1) << LevelOf(id), n); }
    int size(Id id) const { return hi(id) - lo(id) + 1; }
    bool bucket(Id id) const { return size(id) <= Bucket; }
    int middle(Id id) const { return (lo(id) + hi(id)) / 2; }
    const Shape &at(Id id) const
    {
        static constexpr Shape Fix{0, 0, 0, {1, 0, 0}, 0, 0};
        return LevelOf(id) == 0 ? Fix : shapes[shapeAt[LevelOf(id)] + IndexOf(id)];
    }
    double r(Id id) const { return at(id).r; }
    double rc(Id id) const { return at(id).chord; }
    const double *bounds(Id id) const { return boxes.data() + boxAt[LevelOf(id)] + 4 * IndexOf(id); }
    Id root() const { return MakeId(top, 0); }
    int count(int level) const { return (n + (1 << level) - 1) >> level; }
    // The runs one level down (one or two).
    int children(Id id, Id out[2]) const
    {
        const int level = LevelOf(id) - 1;
        const int first = 2 * IndexOf(id);
        out[0] = MakeId(level, first);
        if (((first + 1) << level) < n) {
            out[1] = MakeId(level, first + 1);
            return 2;
        }
        return 1;
    }
};

// Two runs whose fixes a walk through the tree pairs.
struct RunPair {
    Id a, b;
};

[[gnu::always_inline]] inline int Children(const Tree &t, Id node, Id out[2]) { return t.children(node, out); }

// Of a pair the wider run is split, so that both shrink alike; a bucket
// never is (a pair of buckets is measured fix by fix).
[[gnu::always_inline]] inline int Children(const Tree &t, const RunPair &node, RunPair out[2])
{
    const bool splitA = !t.bucket(node.a) && (t.bucket(node.b) || t.rc(node.a) >= t.rc(node.b));
    Id child[2];
    const int count = t.children(splitA ? node.a : node.b, child);
    for (int c = 0; c < count; ++c)
        out[c] = splitA ? RunPair{child[c], node.b} : RunPair{node.a, child[c]};
    return count;
}

// What a walk does with a node once the node's own work is done.
enum class Step { Leave, Open, End };

// The depth-first walk through the tree that all its queries share, over
// runs (Id) or pairs of runs (RunPair). visit(node, key, waiting) does a
// node's own work (`waiting`: the keys of the nodes still on the stack, for
// a query that ends early and must bound what it left) and says whether to
// leave the node, go down into it or end the walk. Of two children the one
// with the smaller key(child) comes first, the second on equal keys: the
// likeliest runs early tighten a query's limit soonest, and the order
// decides which of equal fixes a query finds. The stack grows by at most one
// node a level, far below Depth. Nodes and keys lie on stacks of their own:
// the node pushed last is mostly taken at once, and reading it back as one
// record of narrower writes stalls the processor.
template <std::size_t Depth, class Node, class Visit, class Key>
[[gnu::always_inline]] inline void Walk(const Tree &t, const Node &root, double rootKey, Visit &&visit, Key &&key)
{
    std::array<Node, Depth> stack;
    std::array<double, Depth> keys;
    int depth = 0;
    const auto push = [&](const Node &node, double k) {
        stack[depth] = node;
        keys[depth] = k;
        ++depth;
    };
    push(root, rootKey);
    while (depth > 0) {
        --depth;
        const Node node = stack[depth];
        const std::span<const double> waiting(keys.data(), static_cast<std::size_t>(depth));
        const Step step = visit(node, keys[depth], waiting);
        if (step == Step::End)
            return;
        if (step == Step::Leave)
            continue;
        Node child[2];
        if (Children(t, node, child) == 1) {
            push(child[0], key(child[0]));
            continue;
        }
        const double k0 = key(child[0]), k1 = key(child[1]);
        if (k0 < k1) {
            push(child[1], k1);
            push(child[0], k0);
        } else {
            push(child[0], k0);
            push(child[1], k1);
        }
    }
}

// For a walk in the tree's own order (of two children the second first).
constexpr auto Unordered = [](const auto &) { return 0.0; };

std::size_t TreeBytes(int n)
{
    return (static_cast<std::size_t>(n) + 64) * sizeof(Shape) + (static_cast<std::size_t>(n) / 4 + 64) * 4 * sizeof(double);
}

// Per pair of runs (a before c) of one level, a bound from below of the
// shortest distance from a fix at or before the end of run a to one at or
// after the start of run c: the closing distance of a triangle whose first
// turnpoint lies in run a and whose third lies in run c is at least this.
// Per pair also a bound from above: the shortest distance between the
// middles of a run at or before a and one at or after c.
struct ClosingTable {
    int level = 0;
    int cells = 0;
    WorkTable<float> v;   // v[a * cells + c], a < c
    WorkTable<float> u;

    double lower(int x, int y) const
    {
        if (x >= y || cells == 0)
            return 0;
        const int a = (x - 1) >> level;
        const int c = (y - 1) >> level;
        return a < c ? v[static_cast<std::size_t>(a) * cells + c] : 0.0;
    }
    // A bound from above of the shortest distance from a fix at or before x
    // to one at or after y: the middles of the whole runs before x's and
    // after y's.
    double upper(int x, int y) const
    {
        if (cells == 0)
            return Inf;
        const int a = ((x - 1) >> level) - 1;
        const int c = ((y - 1) >> level) + 1;
        return a >= 0 && c < cells && a < c ? u[static_cast<std::size_t>(a) * cells + c] : Inf;
    }
};

// A float not above v >= 0, and one not below (a float is within 6e-8 of v).
float FloatBelow(double v) { return static_cast<float>(v * (1 - 1e-6)); }
float FloatAbove(double v) { return static_cast<float>(v * (1 + 1e-6) + 1e-30); }

struct Reach {
    double value = 0;
    int pos = 0;
};

// What the searches remember of runs, pairs of runs and pairs of fixes: a
// hash table with open addressing in one block (a table of nodes would
// allocate for every entry). Keys are below 2^63.
template <class V>
class FlatMap {
public:
    FlatMap() { grow(10); }
    V *find(uint64_t key)
    {
        for (std::size_t at = slot(key);; at = (at + 1) & m_mask) {
            if (m_keys[at] == key)
                return &m_values[at];
            if (m_keys[at] == Empty)
                return nullptr;
        }
    }
    // The entry of an absent key; references to others may move.
    V &add(uint64_t key, const V &value)
    {
        if (2 * (m_count + 1) > m_keys.size())
            grow(m_bits + 1);
        std::size_t at = slot(key);
        while (m_keys[at] != Empty)
            at = (at + 1) & m_mask;
        m_keys[at] = key;
        m_values[at] = value;
        ++m_count;
        return m_values[at];
    }

private:
    static constexpr uint64_t Empty = ~uint64_t{0};
    std::size_t slot(uint64_t key) const { return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - m_bits)); }
    void grow(int bits)
    {
        const std::size_t size = std::size_t{1} << bits;
        std::vector<uint64_t> keys(size, Empty);
        std::vector<V> values(size);
        m_keys.swap(keys);
        m_values.swap(values);
        m_bits = bits;
        m_mask = size - 1;
        m_count = 0;
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] != Empty)
                add(keys[i], values[i]);
    }
    std::vector<uint64_t> m_keys;
    std::vector<V> m_values;
    int m_bits = 0;
    std::size_t m_mask = 0;
    std::size_t m_count = 0;
};

// The best route of a kind so far: on equal values the one with the first
// first turnpoint, then third, then second.
struct Best {
    double value = -Inf;
    int i = 0, b = 0, j = 0;
    bool found() const { return b > 0; }
    bool beatenBy(double v, int ni, int nb, int nj) const
    {
        if (v != value)
            return v > value;
        if (ni != i)
            return ni < i;
        if (nj != j)
            return nj < j;
        return nb < b;
    }
};

// Runs of fixes, one per point of a route (start, turnpoints, finish), with
// the bound of every route through them and the run to split next.
constexpr int MaxRuns = 5;

struct Box {
    double bound;
    std::array<Id, MaxRuns> run;
    int split;   // -1: measure route by route
};

struct BoxOrder {
    bool operator()(const Box &x, const Box &y) const { return x.bound < y.bound; }
};

// The search of a kind is handed out in this many parts, whatever the number
// of threads, once this many boxes wait: each part searches on its own, so
// that the routes found do not depend on the threads.
constexpr int Parts = 8;
constexpr std::size_t PartBoxes = 8 * Parts;

// A leg of a route between two of its runs.
struct Leg {
    int a, b;
};

// The positions a box allows for the points of a route in flight order:
// start <= tp1 < tp2 < tp3 <= finish (the triangles have no start and
// finish runs).
struct Ranges {
    int lo[MaxRuns], hi[MaxRuns];
    bool empty = false;
};

Ranges RangesOf(const Tree &t, const Box &box, int count, bool withEnds)
{
    Ranges r;
    // Runs 0 .. count - 1; the steps between turnpoints are strict, those
    // to the start and finish not.
    const auto strict = [&](int k) { return !withEnds || (k > 1 && k < count - 1); };
    for (int k = 0; k < count; ++k) {
        r.lo[k] = t.lo(box.run[k]);
        r.hi[k] = t.hi(box.run[k]);
    }
    for (int k = count - 2; k >= 0; --k)
        r.hi[k] = std::min(r.hi[k], r.hi[k + 1] - (strict(k + 1) ? 1 : 0));
    for (int k = 1; k < count; ++k)
        r.lo[k] = std::max(r.lo[k], r.lo[k - 1] + (strict(k) ? 1 : 0));
    for (int k = 0; k < count; ++k)
        r.empty |= r.lo[k] > r.hi[k];
    return r;
}

// The farthest fixes before a run (the starts of its first turnpoints) or
// after it (the finishes of its third turnpoints), as the bound of a free
// distance sees them: each such leg is at most far + <u, v> + extra for a
// fix exp_c(v) of the run (linear), else at most far plus the run's radius.
struct Anchor {
    double far = 0;
    double u[3] = {};   // minus the unit toward the farthest
    double extra = 0;
    bool linear = false;
};

} // namespace

struct OptimumSearch::Impl {
    Geometry g;
    Tree t;
    int threads = 1;
    ClosingTable closing;

    Impl(const OptimumPoints &points, int threadCount);
    void buildClosingTable(const ParallelRunner &runner);

    // Bound of the function between any fix of run a and any of run b.
    double upper(Id a, Id b) const
    {
        if (a == b)
            return Widened(2 * t.r(a));
        return Widened(g.middles(t.middle(a), t.middle(b)) + t.r(a) + t.r(b));
    }

    // Bound of the sum of the legs over every choice of one fix per run;
    // contribution[k]: how much of it run k's extent makes.
    // anchors[k] (or nullptr): a start leg into run k or a finish leg out of it.
    // With `span`, also each leg's own bounds: span[2 l] <= leg l <= span[2 l + 1].
    double pathUpper(const Box &box, int count, const Leg *legs, int legCount, const Anchor *const *anchors,
                     double *contribution, double *span = nullptr) const;
    Anchor anchor(Id id, bool start) const;

    // Smallest value of the function from fix p to the fixes from .. to
    // ((p, y) with pFirst, else (y, p)), where it is below `best`; else best.
    double nearest(int p, int from, int to, double best, bool pFirst) const;
    // Shortest distance from a fix at or before x to one at or after y
    // (x < y), where it is below `best`; else best.
    // With `enough` the search may end once it has found a pair below it;
    // the result is then a bound from below and `exact` false.
    double closest(int x, int y, double best, double enough, bool &exact) const;
    double closest(int x, int y, double best) const
    {
        bool exact;
        return closest(x, y, best, -1, exact);
    }
    // The fix from .. to farthest from p: the first of equally far ones, the
    // last with lastOnTies; `fallback` with 0 when every one lies at p.
    Reach farthest(int p, int from, int to, bool pFirst, bool lastOnTies, int fallback) const;
};

OptimumSearch::Impl::Impl(const OptimumPoints &points, int threadCount) : threads(std::max(threadCount, 1))
{
    g.p = points;
    g.tol = std::max(points.tolerance, 0.0);
    t.n = points.n;
    t.top = 0;
    while ((1 << t.top) < t.n)
        ++t.top;
    t.shapeAt.assign(static_cast<std::size_t>(t.top) + 2, 0);
    t.boxAt.assign(t.shapeAt.size(), 0);
    const int boxLevel = std::min(Tree::BoxLevel, t.top);
    for (int level = 0; level <= t.top; ++level) {
        const auto count = static_cast<std::size_t>(t.count(level));
        t.shapeAt[level + 1] = t.shapeAt[level] + (level > 0 ? count : 0);
        t.boxAt[level + 1] = t.boxAt[level] + (level >= boxLevel ? 4 * count : 0);
    }
    t.shapes.allocate(std::max<std::size_t>(t.shapeAt[t.top + 1], 1), true);
    t.boxes.allocate(std::max<std::size_t>(t.boxAt[t.top + 1], 1), true);
    const double *ux = points.ux, *uy = points.uy, *uz = points.uz;
    // Shapes of all levels, measured on the fixes; the slack covers the rounding.
    ParallelRunner(std::min(threadCount, std::max(1, t.n / FixesPerThread))).run(
        t.top + 1,
        [&](int level) {
            for (int q = 0; q < t.count(level); ++q) {
                const Id id = MakeId(level, q);
                const int lo = t.lo(id), hi = t.hi(id), c = t.middle(id);
                if (level >= boxLevel) {
                    double *b = t.boxes.data() + t.boxAt[level] + 4 * q;
                    b[0] = b[1] = points.lat[lo];
                    b[2] = b[3] = points.lon[lo];
                    for (int x = lo + 1; x <= hi; ++x) {
                        b[0] = std::min(b[0], points.lat[x]);
                        b[1] = std::max(b[1], points.lat[x]);
                        b[2] = std::min(b[2], points.lon[x]);
                        b[3] = std::max(b[3], points.lon[x]);
                    }
                }
                if (level == 0)
                    continue;
                Shape &sh = t.shapes[t.shapeAt[level] + q];
                const double middle[3] = {ux[c], uy[c], uz[c]};
                // The first and the last fix projected on the tangent plane.
                const auto project = [&](int x, double *out) {
                    const double v[3] = {ux[x] - middle[0], uy[x] - middle[1], uz[x] - middle[2]};
                    const double h = v[0] * middle[0] + v[1] * middle[1] + v[2] * middle[2];
                    for (int d = 0; d < 3; ++d)
                        out[d] = v[d] - h * middle[d];
                };
                double first[3], last[3];
                project(lo, first);
                project(hi, last);
                const double e[3] = {last[0] - first[0], last[1] - first[1], last[2] - first[2]};
                const double len = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
                // Any unit vector of the plane when the ends coincide.
                const double any[3] = {-middle[1], middle[0], 0};
                const double anyLen = std::sqrt(any[0] * any[0] + any[1] * any[1]);
                for (int d = 0; d < 3; ++d)
                    sh.e[d] = len > 0 ? e[d] / len : (anyLen > 0 ? any[d] / anyLen : (d == 0 ? 1.0 : 0.0));
                const auto [chord2, along, width2] = ShapeOfRange(ux, uy, uz, lo, hi, middle, sh.e);
                sh.chord = std::sqrt(chord2) * (1 + Slack) + Slack * 1e-3;
                sh.rho = ArcOfChord(std::min(2.0, sh.chord));
                sh.r = g.above(sh.rho);
                // The displacement's length is the angle, its projection's the sine.
                const double scale = (sh.rho > 0 ? sh.rho / std::sin(std::min(sh.rho, 1.5)) : 1.0) * (1 + Slack);
                sh.along = std::min(sh.rho, along * scale + Slack * 1e-3);
                sh.width = std::min(sh.rho, std::sqrt(std::max(width2, 0.0)) * scale + 1e-9 * sh.rho + Slack * 1e-3);
            }
        },
        [](int) {});
}

void OptimumSearch::Impl::buildClosingTable(const ParallelRunner &runner)
{
    if (closing.cells > 0 || t.n < 3)
        return;
    int level = 0;
    while (t.count(level) > ClosingCells)
        ++level;
    const int cells = t.count(level);
    closing.level = level;
    closing.v.allocate(static_cast<std::size_t>(cells) * cells, true);
    closing.u.allocate(static_cast<std::size_t>(cells) * cells, true);
    // The nearest approach of every two runs and the distance of their
    // middles, row by row on all cores...
    runner.run(
        cells,
        [&](int a) {
            const Id ia = MakeId(level, a);
            const int ma = t.middle(ia);
            float *row = closing.v.data() + static_cast<std::size_t>(a) * cells;
            float *rowUp = closing.u.data() + static_cast<std::size_t>(a) * cells;
            for (int c = a + 1; c < cells; ++c) {
                const Id ic = MakeId(level, c);
                const double chord = std::sqrt(g.chord2(ma, t.middle(ic)));
                const double gap = chord - t.rc(ia) - t.rc(ic);
                row[c] = FloatBelow(gap > 0 ? g.below(ArcOfChord(gap)) : 0.0);
                rowUp[c] = FloatAbove(g.above(ArcOfChord(std::min(2.0, chord))));
            }
        },
        [](int) {});
    // ... then the least over every earlier first and later third run.
    for (WorkTable<float> *table : {&closing.v, &closing.u})
        for (int a = 0; a < cells; ++a) {
            float *row = table->data() + static_cast<std::size_t>(a) * cells;
            const float *before = a > 0 ? row - cells : nullptr;
            for (int c = cells - 2; c > a; --c)
                row[c] = std::min(row[c], row[c + 1]);
            if (before)
                for (int c = a + 1; c < cells; ++c)
                    row[c] = std::min(row[c], before[c]);
        }
    closing.cells = cells;
}

namespace {

double Dot(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Largest <g, v> over the displacements v of a run's fixes.
double Stretch(const Shape &sh, const double *g)
{
    const double along = Dot(g, sh.e);
    const double across = std::sqrt(std::max(0.0, Dot(g, g) - along * along));
    return std::min(sh.rho * std::sqrt(Dot(g, g)), sh.along * std::abs(along) + sh.width * across);
}

// Largest part of a run's displacements across the unit direction u.
double Across(const Shape &sh, const double *u)
{
    const double along = Dot(u, sh.e);
    return std::min(sh.rho, sh.along * std::sqrt(std::max(0.0, 1 - along * along)) + sh.width);
}

// Unit vector at c toward p in the tangent plane (the start of the great
// circle from c to p); false when p lies at c or opposite it.
bool Toward(const double *c, const double *p, double *out)
{
    const double h = Dot(c, p);
    double len = 0;
    for (int d = 0; d < 3; ++d) {
        out[d] = p[d] - h * c[d];
        len += out[d] * out[d];
    }
    len = std::sqrt(len);
    if (!(len > 0))
        return false;
    for (int d = 0; d < 3; ++d)
        out[d] /= len;
    return true;
}

// The error of the bound of one leg (see LegBound), with the displacement of
// the first run taken first: its fixes lie at most `lat1` across the leg,
// those of the second `lat2`.
//
// A fix x = exp_a(v) with v = alpha t + beta n (t toward b) has its foot on
// the great circle a-b at a' >= alpha - rho beta^2 / 3 - rho^5 / 2.5 along
// it and lies b' <= |beta| beside it, so cos d(x, b) = cos b' cos(D - a')
// and, arccos being concave, d(x, b) <= D - a' + beta^2 / (2 - beta^2)
// cot(D - a'). Seen from b, x lies at most phi = asin(beta / sin(D - rho))
// off the direction to a, which turns the second run's terms by phi.
//
// Written with bounds that need no trigonometry: cot x <= 1 / x, sin x >=
// x (1 - x^2 / 6), asin z <= z (1 + z^2 / (6 (1 - z^2))).
double LegError(double D, double rho1, double lat1, double rho2, double lat2)
{
    const double beta1 = std::min(rho1, lat1);
    const double x1 = D - rho1;
    const double z = std::min(1.0, beta1 / (x1 * (1 - x1 * x1 / 6)));
    const double phi = z < 0.5 ? z * (1 + z * z / (6 * (1 - z * z))) : std::numbers::pi / 2;
    const double beta2 = std::min(rho2, lat2 + rho2 * phi);
    const auto side = [](double beta) { return beta * beta / (2 - beta * beta); };
    const auto fifth = [](double r) { return r * r * r * r * r; };
    return 0.34 * rho1 * beta1 * beta1 + 0.4 * fifth(rho1) + side(beta1) / x1 + rho2 * phi
           + 0.34 * rho2 * beta2 * beta2 + 0.4 * fifth(rho2) + side(beta2) / (D - rho1 - rho2);
}

// What a leg may be shorter than D - <vx, ta> - <vy, tb> (LegError's
// terms that shorten it: the foot of a fix moved along the leg, and the
// turn of the direction at the second run).
double LegShortening(double D, double rho1, double lat1, double rho2, double lat2)
{
    const double beta1 = std::min(rho1, lat1);
    const double x1 = D - rho1;
    const double z = std::min(1.0, beta1 / (x1 * (1 - x1 * x1 / 6)));
    const double phi = z < 0.5 ? z * (1 + z * z / (6 * (1 - z * z))) : std::numbers::pi / 2;
    const double beta2 = std::min(rho2, lat2 + rho2 * phi);
    const auto fifth = [](double r) { return r * r * r * r * r; };
    return 0.34 * rho1 * beta1 * beta1 + 0.4 * fifth(rho1) + rho2 * phi + 0.34 * rho2 * beta2 * beta2
           + 0.4 * fifth(rho2);
}

// Largest angle a leg of a bound by the sphere's geometry may have.
constexpr double LegLimit = 1.4;

} // namespace

// On the sphere, a leg from run A (middle a) to run B (middle b), D apart,
// with ta at a toward b and tb at b toward a (tangent units), is for any of
// their fixes x = exp_a(vx), y = exp_b(vy)
//   d(x, y) <= D - <vx, ta> - <vy, tb> + error,
// where the error grows only with the parts of vx and vy across the leg
// (LegError): along a great circle the bound is exact. Summed over the
// legs, the displacement of each run enters through one vector g_k (minus
// the units toward its neighbours, and the anchor's): at most
// Stretch(g_k). On a straight stretch the units toward a run's two
// neighbours cancel, which the bound by both radii of every leg cannot see.
double OptimumSearch::Impl::pathUpper(const Box &box, int count, const Leg *legs, int legCount,
                                     const Anchor *const *anchors, double *contribution, double *span) const
{
    double gv[MaxRuns][3] = {};
    const Shape *sh[MaxRuns];
    double mid[MaxRuns][3];
    double crude = 0;
    double total = 0;
    for (int k = 0; k < count; ++k) {
        sh[k] = &t.at(box.run[k]);
        const int m = t.middle(box.run[k]);
        mid[k][0] = g.p.ux[m];
        mid[k][1] = g.p.uy[m];
        mid[k][2] = g.p.uz[m];
        contribution[k] = 0;
        const Anchor *a = anchors ? anchors[k] : nullptr;
        if (!a)
            continue;
        crude += Widened(a->far + sh[k]->r);
        if (a->linear) {
            total += a->far + a->extra;
            contribution[k] += a->extra;
            for (int d = 0; d < 3; ++d)
                gv[k][d] += a->u[d];
        } else {
            total += a->far + sh[k]->r;
            contribution[k] += sh[k]->rho;
        }
    }
    for (int l = 0; l < legCount; ++l) {
        const int ka = legs[l].a, kb = legs[l].b;
        const Shape &sa = *sh[ka], &sb = *sh[kb];
        const double most = upper(box.run[ka], box.run[kb]);
        crude += most;
        if (span) {
            span[2 * l] = box.run[ka] == box.run[kb]
                              ? 0.0
                              : std::max(0.0, g.middles(t.middle(box.run[ka]), t.middle(box.run[kb])) - sa.r - sb.r);
            span[2 * l + 1] = most;
        }
        if (!g.sphereBounds())
            continue;
        const double d[3] = {mid[kb][0] - mid[ka][0], mid[kb][1] - mid[ka][1], mid[kb][2] - mid[ka][2]};
        const double D = ArcOfChord(std::min(2.0, std::sqrt(Dot(d, d))));
        double ta[3], tb[3];
        if (D - sa.rho - sb.rho > Slack && D + sa.rho + sb.rho < LegLimit && Toward(mid[ka], mid[kb], ta)
            && Toward(mid[kb], mid[ka], tb)) {
            const double latA = Across(sa, ta), latB = Across(sb, tb);
            const double first = LegError(D, sa.rho, latA, sb.rho, latB);
            const double second = LegError(D, sb.rho, latB, sa.rho, latA);
            const double error = std::min(first, second);
            total += D + error;
            if (span) {
                // The leg alone: each end moves along it at most its extent.
                const double away[3] = {-ta[0], -ta[1], -ta[2]}, back[3] = {-tb[0], -tb[1], -tb[2]};
                span[2 * l + 1] = std::min(span[2 * l + 1],
                                           Widened(D + Stretch(sa, away) + Stretch(sb, back) + error));
                const double shorter = std::min(LegShortening(D, sa.rho, latA, sb.rho, latB),
                                                LegShortening(D, sb.rho, latB, sa.rho, latA));
                span[2 * l] = std::max(span[2 * l],
                                       D - Stretch(sa, ta) - Stretch(sb, tb) - shorter - Slack * (1 + D));
            }
            const double share = sa.rho + sb.rho > 0 ? sa.rho / (sa.rho + sb.rho) : 0.5;
            contribution[ka] += error * share;
            contribution[kb] += error * (1 - share);
            for (int k = 0; k < 3; ++k) {
                gv[ka][k] -= ta[k];
                gv[kb][k] -= tb[k];
            }
            continue;
        }
        total += most;
        contribution[ka] += sa.rho;
        contribution[kb] += sb.rho;
    }
    if (!g.sphereBounds())
        return crude;
    for (int k = 0; k < count; ++k) {
        const double v = Stretch(*sh[k], gv[k]);
        total += v;
        contribution[k] += v;
    }
    return std::min(crude, Widened(total));
}

double OptimumSearch::Impl::nearest(int p, int from, int to, double best, bool pFirst) const
{
    from = std::max(from, 1);
    to = std::min(to, t.n);
    if (from > to)
        return best;
    double limit = g.chord2Below(best);
    // Nearer runs first: the key is the squared chord to the middle.
    const auto key = [&](Id id) { return g.chord2(p, t.middle(id)); };
    Walk<128>(
        t, t.root(), key(t.root()),
        [&](Id id, double chord2, auto) {
            const int lo = std::max(t.lo(id), from);
            const int hi = std::min(t.hi(id), to);
            if (lo > hi)
                return Step::Leave;
            const double gap = std::sqrt(chord2) - t.rc(id);
            if (gap > 0 && gap * gap > limit)
                return Step::Leave;
            if (!t.bucket(id))
                return Step::Open;
            for (int y = lo; y <= hi; ++y) {
                if (g.chord2(p, y) > limit)
                    continue;
                const double a = pFirst ? g.exact(p, y) : g.exact(y, p);
                if (a < best) {
                    best = a;
                    limit = g.chord2Below(best);
                }
            }
            return Step::Leave;
        },
        key);
    return best;
}

double OptimumSearch::Impl::closest(int x, int y, double best, double enough, bool &exact) const
{
    exact = true;
    if (x < 1 || y > t.n || x >= y)
        return best;
    // A pair this close in space is surely below `enough`.
    const double enoughChord2 = enough > 0 ? g.chord2Above(enough) : -1;
    // Found one short enough: what is left is at least its gap (the key of a
    // pair: the chord between its runs at the least).
    const auto stop = [&](double gap, std::span<const double> waiting) {
        double least = std::min(best, gap > 0 ? g.below(ArcOfChord(gap)) : 0.0);
        for (const double w : waiting)
            least = std::min(least, w > 0 ? g.below(ArcOfChord(w)) : 0.0);
        exact = false;
        return least;
    };
    if (g.chord2(x, y) < enoughChord2)
        return stop(0, {});
    best = std::min(best, g.exact(x, y));
    double limit = g.chord2Below(best);
    double stopped = 0;
    bool early = false;
    Walk<256>(
        t, RunPair{t.root(), t.root()}, 0,
        [&](const RunPair &pr, double gap, std::span<const double> waiting) {
            const int aLo = t.lo(pr.a), aHi = std::min(t.hi(pr.a), x);
            const int bLo = std::max(t.lo(pr.b), y), bHi = t.hi(pr.b);
            if (aLo > aHi || bLo > bHi)
                return Step::Leave;
            if (gap > 0 && gap * gap > limit)
                return Step::Leave;
            const auto end = [&] {
                stopped = stop(gap, waiting);
                early = true;
                return Step::End;
            };
            // Every pair of these runs is shorter than `enough`.
            const double widest = gap + 2 * (t.rc(pr.a) + t.rc(pr.b));
            if (widest * widest < enoughChord2)
                return end();
            if (!t.bucket(pr.a) || !t.bucket(pr.b))
                return Step::Open;
            for (int p = aLo; p <= aHi; ++p)
                for (int q = bLo; q <= bHi; ++q) {
                    const double c2 = g.chord2(p, q);
                    if (c2 < enoughChord2)
                        return end();
                    if (c2 > limit)
                        continue;
                    const double a = g.exact(p, q);
                    if (a < best) {
                        best = a;
                        limit = g.chord2Below(best);
                    }
                }
            return Step::Leave;
        },
        [&](const RunPair &pr) {
            return std::sqrt(g.chord2(t.middle(pr.a), t.middle(pr.b))) - t.rc(pr.a) - t.rc(pr.b);
        });
    return early ? stopped : best;
}

// The competitive anchors of a run: only fixes whose distance to the middle
// c is within twice the radius of the farthest's can be the farthest from a
// fix of the run. The directions at c toward them differ from that toward
// the farthest by at most theta; a leg from such an anchor s to a fix x =
// exp_c(v) is then, as a leg between runs (LegError, s not displaced),
//   d(s, x) <= far - <v, t*> + rho theta + error,
// t* the unit at c toward the farthest.
Anchor OptimumSearch::Impl::anchor(Id id, bool start) const
{
    Anchor a;
    const int c = t.middle(id);
    const int from = start ? 1 : t.lo(id);
    const int to = start ? t.hi(id) : t.n;
    const Reach far = start ? farthest(c, from, to, false, true, 1) : farthest(c, from, to, true, false, t.n);
    a.far = far.value;
    const Shape &sh = t.at(id);
    const double rho = sh.rho;
    const double least = far.value - 2 * sh.r;
    if (!g.sphereBounds() || !(least - rho > Slack) || far.value + rho >= LegLimit || far.pos == 0)
        return a;
    const double *ux = g.p.ux, *uy = g.p.uy, *uz = g.p.uz;
    const double middle[3] = {ux[c], uy[c], uz[c]};
    double toFar[3];
    const double farPoint[3] = {ux[far.pos], uy[far.pos], uz[far.pos]};
    if (!Toward(middle, farPoint, toFar))
        return a;
    const auto spread = [&](const double *v) {
        const double d[3] = {v[0] - toFar[0], v[1] - toFar[1], v[2] - toFar[2]};
        return std::sqrt(Dot(d, d));
    };
    double theta = 0;
    bool opposite = false;
    Walk<128>(
        t, t.root(), 0,
        [&](Id node, double, auto) {
            const int lo = std::max(t.lo(node), from);
            const int hi = std::min(t.hi(node), to);
            if (lo > hi)
                return Step::Leave;
            const int m = t.middle(node);
            const double point[3] = {ux[m], uy[m], uz[m]};
            const double chord = std::sqrt(g.chord2(c, m));
            const Shape &sm = t.at(node);
            if (Widened(ArcOfChord(std::min(2.0, chord + sm.chord))) < least)
                return Step::Leave;
            double dir[3];
            const double dm = ArcOfChord(std::min(2.0, chord));
            // Seen from c, the run's fixes lie within asin(sin rho / sin d) of its middle.
            const double wide = dm > sm.rho && Toward(middle, point, dir)
                                    ? std::asin(std::min(1.0, std::sin(sm.rho) / std::sin(dm))) * (1 + Slack) + Slack
                                    : 4.0;
            if (wide < 4 && spread(dir) + wide <= theta)
                return Step::Leave;
            if (t.bucket(node)) {
                for (int p = lo; p <= hi; ++p) {
                    const double fix[3] = {ux[p], uy[p], uz[p]};
                    if (Widened(ArcOfChord(std::sqrt(g.chord2(c, p)))) < least)
                        continue;
                    if (!Toward(middle, fix, dir)) {
                        opposite = true;
                        return Step::End;
                    }
                    theta = std::max(theta, spread(dir) * (1 + Slack) + Slack);
                }
                return Step::Leave;
            }
            if (wide <= AnchorSpread) {
                theta = std::max(theta, spread(dir) + wide);
                return Step::Leave;
            }
            return Step::Open;
        },
        Unordered);
    // A fix at c or opposite it has no direction.
    if (opposite)
        return a;
    const double beta = std::min(rho, Across(sh, toFar) + rho * theta);
    a.extra = Widened(rho * theta + 0.34 * rho * beta * beta + 0.4 * std::pow(rho, 5)
                      + beta * beta / (2 - beta * beta) / std::tan(least - rho));
    for (int d = 0; d < 3; ++d)
        a.u[d] = -toFar[d];
    a.linear = true;
    return a;
}

Reach OptimumSearch::Impl::farthest(int p, int from, int to, bool pFirst, bool lastOnTies, int fallback) const
{
    Reach best{0, fallback};
    from = std::max(from, 1);
    to = std::min(to, t.n);
    double limit = -1;
    // Farther runs first: the key is minus the squared chord to the middle.
    const auto key = [&](Id id) { return -g.chord2(p, t.middle(id)); };
    Walk<128>(
        t, t.root(), key(t.root()),
        [&](Id id, double minusChord2, auto) {
            const int lo = std::max(t.lo(id), from);
            const int hi = std::min(t.hi(id), to);
            if (lo > hi)
                return Step::Leave;
            const double reach = std::sqrt(-minusChord2) + t.rc(id);
            if (reach * reach < limit)
                return Step::Leave;
            if (!t.bucket(id))
                return Step::Open;
            for (int y = lo; y <= hi; ++y) {
                if (g.chord2(p, y) < limit)
                    continue;
                const double a = pFirst ? g.exact(p, y) : g.exact(y, p);
                const bool better = a > best.value
                                    || (a == best.value && a > 0 && (lastOnTies ? y > best.pos : y < best.pos));
                if (better) {
                    best = {a, y};
                    limit = g.chord2Above(best.value);
                }
            }
            return Step::Leave;
        },
        key);
    return best;
}

namespace {

using Impl = OptimumSearch::Impl;

// What the best-first search of one kind shares: the heap of boxes, the best
// route and the count of splits. A kind gives the bound of a box (-Inf: no
// route), the run to split (-1: measure the box route by route) and the
// measurement.
class BoxSearch {
public:
    const Best &best() const { return m_best; }
    int64_t splits() const { return m_splits; }

    // The boxes still waiting that part `part` of `parts` searches on: in
    // the order of their bounds, every parts-th one.
    std::vector<Box> share(int part, int parts) const
    {
        std::vector<Box> order(m_heap);
        std::sort(order.begin(), order.end(), [](const Box &x, const Box &y) {
            if (x.bound != y.bound)
                return x.bound > y.bound;
            return x.run < y.run;
        });
        std::vector<Box> mine;
        for (std::size_t k = static_cast<std::size_t>(part); k < order.size(); k += static_cast<std::size_t>(parts))
            mine.push_back(order[k]);
        return mine;
    }

protected:
    BoxSearch(const Impl &s, int runs) : m_s(s), m_t(s.t), m_runs(runs) {}

    // From the root, until `waiting` boxes wait or none is left.
    template <class Kind>
    void begin(Kind &kind, std::size_t waiting)
    {
        m_heap.clear();
        if (m_t.n < 3)
            return;
        Box root{};
        for (int k = 0; k < m_runs; ++k)
            root.run[k] = m_t.root();
        push(kind, root);
        run(kind, waiting);
    }

    // From the boxes another search left, with its best route.
    template <class Kind>
    void resume(Kind &kind, const std::vector<Box> &boxes, const Best &best)
    {
        m_splits = 0;
        m_best = best;
        m_heap = boxes;
        std::make_heap(m_heap.begin(), m_heap.end(), BoxOrder());
        run(kind, std::numeric_limits<std::size_t>::max());
    }

    template <class Kind>
    void run(Kind &kind, std::size_t waiting)
    {
        while (!m_heap.empty() && m_heap.size() < waiting) {
            std::pop_heap(m_heap.begin(), m_heap.end(), BoxOrder());
            const Box box = m_heap.back();
            m_heap.pop_back();
            if (box.bound < m_best.value + Tie) {
                m_heap.clear();
                break;
            }
            if (box.split < 0) {
                kind.measure(box);
                continue;
            }
            ++m_splits;
            Id child[2];
            const int count = m_t.children(box.run[box.split], child);
            for (int c = 0; c < count; ++c) {
                Box next = box;
                next.run[box.split] = child[c];
                push(kind, next);
            }
        }
    }

    template <class Kind>
    void push(Kind &kind, Box box)
    {
        double contribution[MaxRuns];
        box.bound = kind.bound(box, contribution);
        // -Inf: the box holds no route.
        if (box.bound == -Inf || !(box.bound >= m_best.value + Tie))
            return;
        box.split = kind.leaf(box) ? -1 : widest(box, contribution);
        m_heap.push_back(box);
        std::push_heap(m_heap.begin(), m_heap.end(), BoxOrder());
    }

    // The run whose extent adds the most to the bound (the largest of the
    // turnpoint runs where none does).
    int widest(const Box &box, const double *contribution) const
    {
        int which = -1;
        for (int k = 0; k < m_runs; ++k)
            if (LevelOf(box.run[k]) > 0 && (which < 0 || contribution[k] > contribution[which]))
                which = k;
        if (which >= 0 && contribution[which] > 0)
            return which;
        for (int k = 0; k < m_runs; ++k)
            if (LevelOf(box.run[k]) > 0 && (which < 0 || m_t.size(box.run[k]) > m_t.size(box.run[which])))
                which = k;
        return which;
    }

    void consider(double value, int i, int b, int j)
    {
        if (m_best.beatenBy(value, i, b, j))
            m_best = {value, i, b, j};
    }

    // Every route i < b < j of the box's runs, measured: pair(i, j) once per
    // pair gives what its routes share, value(shared, l1, l2) the value of
    // the route with the legs l1 (i-b) and l2 (b-j).
    template <class Pair, class Value>
    void measureRoutes(const Ranges &r, Pair pair, Value value)
    {
        const int iLo = r.lo[0], iHi = r.hi[0], bLo = r.lo[1], bHi = r.hi[1], jLo = r.lo[2], jHi = r.hi[2];
        measureRows(iLo, iHi, bLo, bHi, m_legIB);
        measureRows(bLo, bHi, jLo, jHi, m_legBJ);
        const int wIB = bHi - bLo + 1;
        const int wBJ = jHi - jLo + 1;
        for (int i = iLo; i <= iHi; ++i)
            for (int j = std::max(jLo, i + 2); j <= jHi; ++j) {
                const auto shared = pair(i, j);
                for (int b = std::max(bLo, i + 1); b <= std::min(bHi, j - 1); ++b) {
                    const double l1 = m_legIB[static_cast<std::size_t>(i - iLo) * wIB + (b - bLo)];
                    const double l2 = m_legBJ[static_cast<std::size_t>(b - bLo) * wBJ + (j - jLo)];
                    const double v = value(shared, l1, l2);
                    if (v >= m_best.value)
                        consider(v, i, b, j);
                }
            }
    }

    // Distances of every fix of one range to every later fix of another.
    void measureRows(int aLo, int aHi, int bLo, int bHi, std::vector<double> &out) const
    {
        const int width = bHi - bLo + 1;
        out.assign(static_cast<std::size_t>(std::max(aHi - aLo + 1, 0)) * std::max(width, 0), Inf);
        for (int a = aLo; a <= aHi; ++a)
            for (int b = std::max(bLo, a + 1); b <= bHi; ++b)
                out[static_cast<std::size_t>(a - aLo) * width + (b - bLo)] = m_s.g.exact(a, b);
    }

    const Impl &m_s;
    const Tree &m_t;
    int m_runs;
    std::vector<Box> m_heap;
    Best m_best;
    int64_t m_splits = 0;
    std::vector<double> m_legIB, m_legBJ;
};

// The search of one kind of route over the runs of its three turnpoints.
template <class Kind>
class ThreeRunSearch : public BoxSearch {
public:
    void begin() { BoxSearch::begin(static_cast<Kind &>(*this), PartBoxes); }
    void resume(const std::vector<Box> &boxes, const Best &best)
    {
        BoxSearch::resume(static_cast<Kind &>(*this), boxes, best);
    }
    // Triples of runs measured route by route.
    bool leaf(const Box &box) const
    {
        return static_cast<int64_t>(m_t.size(box.run[0])) * m_t.size(box.run[1]) * m_t.size(box.run[2]) <= LeafWork;
    }

protected:
    explicit ThreeRunSearch(const Impl &s) : BoxSearch(s, 3) {}
};

// Flat or FAI triangles: runs of the three turnpoints.
class TriangleSearch : public ThreeRunSearch<TriangleSearch> {
public:
    TriangleSearch(const Impl &s, bool fai) : ThreeRunSearch(s), m_fai(fai) {}

    // A route found before counts with its value among the fixes.
    void seed(const OptimumRoute &r)
    {
        if (!r.found() || !(r.tp1 < r.tp2 && r.tp2 < r.tp3))
            return;
        const double c = m_s.closest(r.tp1, r.tp3, Inf);
        const double l1 = m_s.g.exact(r.tp1, r.tp2);
        const double l2 = m_s.g.exact(r.tp2, r.tp3);
        const double l3 = m_s.g.exact(r.tp1, r.tp3);
        const double v = value(l1, l2, l3, c);
        if (v > -Inf)
            consider(v, r.tp1, r.tp2, r.tp3);
    }

    OptimumRoute route(const Best &best) const
    {
        OptimumRoute r;
        if (best.found())
            r = {0, best.i, best.b, best.j, 0, best.value};
        return r;
    }

    double bound(const Box &box, double *contribution)
    {
        const Ranges r = RangesOf(m_t, box, 3, false);
        if (r.empty)
            return -Inf;
        static constexpr Leg Legs[] = {{0, 1}, {1, 2}, {0, 2}};
        double span[6];
        double perimeter = m_s.pathUpper(box, 3, Legs, 3, nullptr, contribution, m_fai ? span : nullptr);
        if (m_fai) {
            const double lIB = span[0], hIB = span[1], lBJ = span[2], hBJ = span[3], lIJ = span[4], hIJ = span[5];
            // Every leg above 28 % of the perimeter: 72 % of it above 28 % of the other two.
            if (!((1 - FaiLegShare) * hIB > FaiLegShare * (lBJ + lIJ))
                || !((1 - FaiLegShare) * hBJ > FaiLegShare * (lIB + lIJ))
                || !((1 - FaiLegShare) * hIJ > FaiLegShare * (lIB + lBJ)))
                return -Inf;
            perimeter = std::min(perimeter, Widened(std::min({hIB, hBJ, hIJ}) / FaiLegShare));
            // The shares of the legs are bounded by the radii: splitting the
            // widest run sharpens them.
            for (int k = 0; k < 3; ++k)
                contribution[k] = std::max(contribution[k], m_t.r(box.run[k]));
        }
        // The closing is shortest for the last first and the first third turnpoint.
        const int x = r.hi[0], y = r.lo[2];
        double close = m_s.closing.lower(x, y);
        // A closing of this much or more leaves the box out.
        const double enough = std::min(perimeter / ClosingFactor, perimeter - m_best.value);
        // The table's pairs of middles may already show a shorter closing.
        if (x < y && close < enough && !(m_s.closing.upper(x, y) < enough))
            close = std::max(close, closingAtLeast(x, y, enough));
        if (!(ClosingFactor * close < perimeter))
            return -Inf;
        return perimeter - close;
    }

    void measure(const Box &box)
    {
        const Ranges r = RangesOf(m_t, box, 3, false);
        if (r.empty)
            return;
        const Block &k = block(box.run[0], box.run[2]);
        struct Pair {
            double side, close;
        };
        measureRoutes(
            r, [&k](int i, int j) { return Pair{k.side[k.at(i, j)], k.close[k.at(i, j)]}; },
            [this](const Pair &p, double l1, double l2) { return value(l1, l2, p.side, p.close); });
    }

private:
    // The value of a triangle with legs l1 (tp1-tp2), l2 (tp2-tp3), l3
    // (tp1-tp3) and closing c; -Inf when it breaks a rule.
    double value(double l1, double l2, double l3, double c) const
    {
        const double p = l1 + l2 + l3;
        if (!(ClosingFactor * c < p))
            return -Inf;
        if (m_fai && !(l1 > FaiLegShare * p && l2 > FaiLegShare * p && l3 > FaiLegShare * p))
            return -Inf;
        return p - c;
    }

    // The closings and sides of every pair of fixes of two runs.
    struct Block {
        int iLo = 0, iHi = 0, jLo = 0, jHi = 0;
        std::vector<double> close, side;
        std::size_t at(int i, int j) const { return static_cast<std::size_t>(i - iLo) * (jHi - jLo + 1) + (j - jLo); }
    };

    const Block &block(Id I, Id J)
    {
        const uint64_t key = (static_cast<uint64_t>(I) << 32) | J;
        if (const std::size_t *found = m_blockAt.find(key))
            return m_blocks[*found];
        m_blockAt.add(key, m_blocks.size());
        Block &k = m_blocks.emplace_back();
        const int n = m_t.n;
        k.iLo = m_t.lo(I);
        k.iHi = m_t.hi(I);
        k.jLo = m_t.lo(J);
        k.jHi = m_t.hi(J);
        const int width = k.jHi - k.jLo + 1;
        const int height = k.iHi - k.iLo + 1;
        // Every pair x <= i, y >= j is one of four: x before the first run
        // and y after the second (the corner), x before and y in the second
        // run, x in the first run and y after, or both in the runs.
        const double corner = k.iLo > 1 && k.jHi < n ? cornerClosing(k.iLo - 1, k.jHi + 1) : Inf;
        std::vector<double> after(static_cast<std::size_t>(height)), before(static_cast<std::size_t>(width));
        for (int x = k.iLo; x <= k.iHi; ++x)
            after[x - k.iLo] = k.jHi < n ? m_s.nearest(x, k.jHi + 1, n, corner, true) : corner;
        for (int y = k.jLo; y <= k.jHi; ++y)
            before[y - k.jLo] = k.iLo > 1 ? m_s.nearest(y, 1, k.iLo - 1, corner, false) : corner;
        for (int x = 1; x < height; ++x)
            after[x] = std::min(after[x], after[x - 1]);
        for (int y = width - 2; y >= 0; --y)
            before[y] = std::min(before[y], before[y + 1]);
        k.side.assign(static_cast<std::size_t>(height) * width, Inf);
        k.close.assign(k.side.size(), Inf);
        for (int i = k.iLo; i <= k.iHi; ++i)
            for (int j = k.jHi; j >= k.jLo; --j) {
                double inRuns = Inf;
                if (i < j) {
                    k.side[k.at(i, j)] = m_s.g.exact(i, j);
                    inRuns = k.side[k.at(i, j)];
                }
                if (i > k.iLo)
                    inRuns = std::min(inRuns, k.close[k.at(i - 1, j)]);
                if (j < k.jHi)
                    inRuns = std::min(inRuns, k.close[k.at(i, j + 1)]);
                k.close[k.at(i, j)] = inRuns;
            }
        for (int i = k.iLo; i <= k.iHi; ++i)
            for (int j = k.jLo; j <= k.jHi; ++j)
                k.close[k.at(i, j)] = std::min({k.close[k.at(i, j)], corner, after[i - k.iLo], before[j - k.jLo]});
        return k;
    }

    // A bound from below of the closing of (x, y), exact unless it is below
    // `enough`.
    double closingAtLeast(int x, int y, double enough)
    {
        const uint64_t key = (static_cast<uint64_t>(x) << 32) | static_cast<uint32_t>(y);
        Corner *known = m_corners.find(key);
        if (!known)
            known = &m_corners.add(key, Corner{});
        // What an earlier search found still answers: the closing is at
        // least `least`, and below `below`.
        if (known->exact || known->least >= enough || known->below <= enough)
            return known->least;
        // Only pairs below `enough` matter: none leaves the box out.
        bool exact = false;
        const double cap = Widened(enough);
        const double c = m_s.closest(x, y, cap, enough, exact);
        if (exact && c < cap)
            *known = {c, c, true};
        else if (exact)
            known->least = std::max(known->least, cap);
        else
            *known = {std::max(known->least, c), enough, false};
        return known->least;
    }

    double cornerClosing(int x, int y)
    {
        const uint64_t key = (static_cast<uint64_t>(x) << 32) | static_cast<uint32_t>(y);
        Corner *known = m_corners.find(key);
        if (known && known->exact)
            return known->least;
        const double c = m_s.closest(x, y, Inf);
        if (!known)
            known = &m_corners.add(key, Corner{});
        *known = {c, c, true};
        return c;
    }

    // The closing of a pair of fixes as far as it is known.
    struct Corner {
        double least = 0;
        double below = Inf;
        bool exact = false;
    };

    bool m_fai;
    std::deque<Block> m_blocks;
    FlatMap<std::size_t> m_blockAt;
    FlatMap<Corner> m_corners;
};

// Free distances: runs of the three turnpoints. A route is measured with
// the farthest start before its first turnpoint and the farthest finish
// after its third; a box is bounded with the anchors of its first and third
// run (see Anchor).
class FreeSearch : public ThreeRunSearch<FreeSearch> {
public:
    FreeSearch(const Impl &s, bool tenKm) : ThreeRunSearch(s), m_tenKm(tenKm) {}

    void seed(const OptimumRoute &r)
    {
        if (!r.found() || !(r.tp1 < r.tp2 && r.tp2 < r.tp3))
            return;
        const double v = total(r.tp1, r.tp3, m_s.g.exact(r.tp1, r.tp2), m_s.g.exact(r.tp2, r.tp3));
        if (v > -Inf)
            consider(v, r.tp1, r.tp2, r.tp3);
    }

    OptimumRoute route(const Best &best)
    {
        OptimumRoute r;
        if (best.found())
            r = {ends(best.i).start.pos, best.i, best.b, best.j, ends(best.j).finish.pos, best.value};
        return r;
    }

    double bound(const Box &box, double *contribution)
    {
        const Ranges r = RangesOf(m_t, box, 3, false);
        if (r.empty)
            return -Inf;
        static constexpr Leg Legs[] = {{0, 1}, {1, 2}};
        const Anchor &first = anchor(box.run[0], true);
        const Anchor &last = anchor(box.run[2], false);
        if (m_tenKm) {
            // The first two legs more than 10 km, the last two at least.
            if (!(Widened(first.far + m_t.r(box.run[0])) > TenKmAngle())
                || !(m_s.upper(box.run[0], box.run[1]) > TenKmAngle())
                || !(m_s.upper(box.run[1], box.run[2]) >= TenKmAngle())
                || !(Widened(last.far + m_t.r(box.run[2])) >= TenKmAngle()))
                return -Inf;
        }
        const Anchor *anchors[] = {&first, nullptr, &last};
        return m_s.pathUpper(box, 3, Legs, 2, anchors, contribution);
    }

    void measure(const Box &box)
    {
        const Ranges r = RangesOf(m_t, box, 3, false);
        if (r.empty)
            return;
        struct Pair {
            int i, j;
        };
        measureRoutes(
            r, [](int i, int j) { return Pair{i, j}; },
            [this](const Pair &p, double l2, double l3) { return total(p.i, p.j, l2, l3); });
    }

private:
    static double TenKmAngle() { return TenKm / EarthRadiusKm; }

    const Anchor &anchor(Id id, bool start)
    {
        FlatMap<Anchor> &memo = start ? m_firstAnchors : m_lastAnchors;
        if (const Anchor *found = memo.find(id))
            return *found;
        return memo.add(id, m_s.anchor(id, start));
    }

    // The farthest fix before p (the last of equally far ones) and after it
    // (the first).
    struct Ends {
        Reach start, finish;
    };
    const Ends &ends(int p)
    {
        if (const Ends *found = m_ends.find(static_cast<uint64_t>(p)))
            return *found;
        return m_ends.add(static_cast<uint64_t>(p), Ends{m_s.farthest(p, 1, p, false, true, 1),
                                                       m_s.farthest(p, p, m_t.n, true, false, m_t.n)});
    }

    // The four legs through the turnpoints i and j with the middle legs l2
    // and l3; -Inf when they break the 10 km rule.
    double total(int i, int j, double l2, double l3)
    {
        const double l1 = ends(i).start.value;
        const double l4 = ends(j).finish.value;
        if (m_tenKm && !(l1 > TenKmAngle() && l2 > TenKmAngle() && l3 >= TenKmAngle() && l4 >= TenKmAngle()))
            return -Inf;
        return l1 + l2 + l3 + l4;
    }

    FlatMap<Anchor> m_firstAnchors, m_lastAnchors;
    bool m_tenKm;
    FlatMap<Ends> m_ends;
};

} // namespace

OptimumSearch::OptimumSearch(const OptimumPoints &points, int threads) : m(std::make_unique<Impl>(points, threads))
{
}

OptimumSearch::~OptimumSearch() = default;

std::size_t OptimumSearch::TableBytes(int n)
{
    return TreeBytes(n) + static_cast<std::size_t>(ClosingCells) * ClosingCells * sizeof(float);
}

OptimumRoutes OptimumSearch::run(const OptimumRoutes &seeds, bool tenKm, const std::function<void(int)> &done)
{
    // The closing table is small: a few threads at most.
    m->buildClosingTable(ParallelRunner(std::min(m->threads, std::max(1, m->t.n / ClosingRowsPerThread))));
    // Each kind is searched from the root until a few dozen boxes wait; the
    // boxes are then handed out to parts that search on their own, side by
    // side with those of the other kinds. The best of the parts wins as in
    // one search (on equal values the first route in order).
    TriangleSearch triangle(*m, false), fai(*m, true);
    FreeSearch free(*m, tenKm);
    const ParallelRunner runner(m->threads);
    std::atomic<int> finished{0};
    const auto report = [&](int) {
        if (done)
            done(finished.load());
    };
    runner.run(
        3,
        [&](int k) {
            if (k == 0) {
                triangle.seed(seeds.triangle);
                triangle.begin();
            } else if (k == 1) {
                fai.seed(seeds.fai);
                fai.begin();
            } else {
                free.seed(seeds.free);
                free.begin();
            }
        },
        report);
    // The parts start with what their kind's search has measured so far.
    std::vector<std::unique_ptr<TriangleSearch>> triangleParts, faiParts;
    std::vector<std::unique_ptr<FreeSearch>> freeParts;
    for (int p = 0; p < Parts; ++p) {
        triangleParts.push_back(std::make_unique<TriangleSearch>(triangle));
        faiParts.push_back(std::make_unique<TriangleSearch>(fai));
        freeParts.push_back(std::make_unique<FreeSearch>(free));
    }
    std::atomic<int> left[3] = {Parts, Parts, Parts};
    runner.run(
        3 * Parts,
        [&](int task) {
            const int k = task % 3;
            const int p = task / 3;
            if (k == 0)
                triangleParts[p]->resume(triangle.share(p, Parts), triangle.best());
            else if (k == 1)
                faiParts[p]->resume(fai.share(p, Parts), fai.best());
            else
                freeParts[p]->resume(free.share(p, Parts), free.best());
            if (--left[k] == 0)
                ++finished;
        },
        report);
    OptimumRoutes out;
    const auto merge = [&](const BoxSearch &master, const auto &parts, int64_t &splits) {
        Best best = master.best();
        splits = master.splits();
        for (const auto &part : parts) {
            const Best &b = part->best();
            if (b.found() && best.beatenBy(b.value, b.i, b.b, b.j))
                best = b;
            splits += part->splits();
        }
        return best;
    };
    out.triangle = triangle.route(merge(triangle, triangleParts, out.triangleSplits));
    out.fai = fai.route(merge(fai, faiParts, out.faiSplits));
    out.free = free.route(merge(free, freeParts, out.freeSplits));
    return out;
}

void OptimumSearch::flatClosing(int tp1, int tp3, int &start, int &finish) const
{
    const Tree &t = m->t;
    const OptimumPoints &p = m->g.p;
    const double q = std::cos((p.lat[tp1] + p.lat[tp3]) / 2);
    const auto square = [&](int x, int y) {
        const double dLat = p.lat[x] - p.lat[y];
        const double dLon = (p.lon[x] - p.lon[y]) * q;
        return dLat * dLat + dLon * dLon;
    };
    // Least squared distance of any fix of run a to any of run b, a little
    // less for the rounding.
    const auto least = [&](Id a, Id b) {
        const double *x = t.bounds(a);
        const double *y = t.bounds(b);
        const double gLat = std::max({0.0, y[0] - x[1], x[0] - y[1]});
        const double gLon = std::max({0.0, y[2] - x[3], x[2] - y[3]}) * q;
        return (gLat * gLat + gLon * gLon) * (1 - 1e-9);
    };
    // Every pair x <= tp1, y >= tp3 whose squared distance may be at most
    // `limit` (which `visit` may lower); the nearer pairs of runs first.
    const auto scan = [&](double &limit, auto visit) {
        Walk<256>(
            t, RunPair{t.root(), t.root()}, least(t.root(), t.root()),
            [&](const RunPair &pr, double leastSquare, auto) {
                const int aLo = t.lo(pr.a), aHi = std::min(t.hi(pr.a), tp1);
                const int bLo = std::max(t.lo(pr.b), tp3), bHi = t.hi(pr.b);
                if (aLo > aHi || bLo > bHi || leastSquare > limit)
                    return Step::Leave;
                if (!t.bucket(pr.a) || !t.bucket(pr.b))
                    return Step::Open;
                for (int x = aLo; x <= aHi; ++x)
                    for (int y = bLo; y <= bHi; ++y)
                        visit(x, y, square(x, y));
                return Step::Leave;
            },
            [&](const RunPair &pr) { return least(pr.a, pr.b); });
    };
    double smallest = Inf;
    scan(smallest, [&](int, int, double d2) { smallest = std::min(smallest, d2); });
    // The first pair whose distance, the square root, is the least one.
    const double d = std::sqrt(smallest);
    double upper = smallest;
    while (std::sqrt(std::nextafter(upper, Inf)) == d)
        upper = std::nextafter(upper, Inf);
    start = 1;
    finish = t.n;
    if (!(d < 1000.0))
        return;
    int bestX = std::numeric_limits<int>::max(), bestY = 0;
    scan(upper, [&](int x, int y, double d2) {
        if (d2 <= upper && (x < bestX || (x == bestX && y < bestY))) {
            bestX = x;
            bestY = y;
        }
    });
    start = bestX;
    finish = bestY;
}
