#include "mainprogram/competition/taskoptimised.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/parallelwork.h"
#include "platform/rtl.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

constexpr double UnitsPerKm = 10000;   // tenths of a metre
// The approximate distance stays this close (tenths of a metre) to the
// unrounded exact one: the chord of unit vectors and the sine series agree
// with the haversine to far below a millimetre.
constexpr double ApproxTolerance = 0.01;
// Half the chord above which the sine series gives way to asin (about
// 1270 km between the points).
constexpr double SeriesLimit = 0.1;
// Chunks per thread of the parallel searches: enough for an even spread and
// a progress that moves.
constexpr int ChunksPerThread = 16;
// Fine search: this many fixes on either side of the coarse result.
constexpr int FineReach = 10;

// The fixes as unit vectors (element 0: task point 1), for a fast distance
// whose value is within ApproxTolerance of the exact one.
class Distances {
public:
    Distances(const ScoringFixes &fixes, const TLatLon &tp1, int last)
        : m_fixes(fixes), m_tp1(tp1), m_approx(!geodesy().UseWgs84Ellipsoid)
    {
        const size_t n = static_cast<size_t>(last) + 1;
        m_x.resize(n);
        m_y.resize(n);
        m_z.resize(n);
        m_row0.resize(n);
        for (int i = 0; i <= last; ++i) {
            const double lat = i == 0 ? tp1.Lat : fixes.Lat[i];
            const double lon = i == 0 ? tp1.Lon : fixes.Lon[i];
            m_x[i] = std::cos(lat) * std::cos(lon);
            m_y[i] = std::cos(lat) * std::sin(lon);
            m_z[i] = std::sin(lat);
            m_row0[i] = i == 0 ? 0 : Exact(0, i);
        }
    }

    int32_t Exact(int a, int b) const
    {
        if (a == 0)
            return static_cast<int32_t>(rtl::Round(
                CentralAngle(m_tp1.Lat, m_tp1.Lon, m_fixes.Lat[b], m_fixes.Lon[b]) * EarthRadiusKm * UnitsPerKm));
        return static_cast<int32_t>(rtl::Round(
            CentralAngle(m_fixes.Lat[a], m_fixes.Lon[a], m_fixes.Lat[b], m_fixes.Lon[b]) * EarthRadiusKm * UnitsPerKm));
    }
    int64_t Row0(int i) const { return m_row0[i]; }

    // Without the ellipsoid: the distance from the chord, unrounded.
    double Approx(int a, int b) const
    {
        const double dx = m_x[a] - m_x[b], dy = m_y[a] - m_y[b], dz = m_z[a] - m_z[b];
        const double h = 0.5 * std::sqrt(dx * dx + dy * dy + dz * dz);
        double angle;
        if (h < SeriesLimit) {
            const double h2 = h * h;
            angle = 2 * h
                    * (1 + h2 * (1.0 / 6 + h2 * (3.0 / 40 + h2 * (5.0 / 112 + h2 * (35.0 / 1152 + h2 * (63.0 / 2816))))));
        } else {
            angle = 2 * std::asin(std::min(h, 1.0));
        }
        return angle * EarthRadiusKm * UnitsPerKm;
    }
    bool HasApprox() const { return m_approx; }

private:
    const ScoringFixes &m_fixes;
    TLatLon m_tp1;
    bool m_approx;
    std::vector<double> m_x, m_y, m_z;
    std::vector<int64_t> m_row0;
};

struct FirstMax {
    int64_t Value = std::numeric_limits<int64_t>::min();
    int Index = 0;
};

// Among idx = first, first + step, ... while idx <= last: the first idx with
// the largest Base(idx) + Exact(pair). Approximate sums pick the few
// candidates that can hold the maximum; only those are measured exactly.
template <class Base, class Pair>
FirstMax firstMax(const Distances &d, int first, int step, int last, Base base, Pair pair, std::vector<double> &buf)
{
    FirstMax best;
    if (first > last)
        return best;
    const int n = (last - first) / step + 1;
    if (!d.HasApprox()) {
        for (int m = 0, idx = first; m < n; ++m, idx += step) {
            const auto [a, b] = pair(idx);
            const int64_t v = base(idx) + d.Exact(a, b);
            if (v > best.Value)
                best = {v, idx};
        }
        return best;
    }
    if (static_cast<int>(buf.size()) < n)
        buf.resize(n);
    double top = -std::numeric_limits<double>::infinity();
    for (int m = 0, idx = first; m < n; ++m, idx += step) {
        const auto [a, b] = pair(idx);
        const double v = static_cast<double>(base(idx)) + d.Approx(a, b);
        buf[m] = v;
        top = std::max(top, v);
    }
    const double floor = top - 1 - 2 * ApproxTolerance;
    for (int m = 0, idx = first; m < n; ++m, idx += step) {
        if (buf[m] < floor)
            continue;
        const auto [a, b] = pair(idx);
        const int64_t v = base(idx) + d.Exact(a, b);
        if (v > best.Value)
            best = {v, idx};
    }
    return best;
}

struct Candidate {
    int64_t Sum = 0;
    std::array<int, 5> Tp{0, 1, 1, 1, 1};
};

// Runs body(first, last, candidate) over [from, to] split into chunks and
// merges the chunks in loop order, a later one only when strictly larger.
template <class Body>
Candidate parallelSearch(int from, int to, const OptimisedSearch &search, Body body)
{
    Candidate best;
    if (from > to)
        return best;
    const int threads = search.Threads > 0 ? search.Threads
                                           : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const int span = to - from + 1;
    const int chunks = std::min(span, threads * ChunksPerThread);
    std::vector<Candidate> found(static_cast<size_t>(chunks));
    ParallelRunner runner(threads);
    runner.run(
        chunks,
        [&](int chunk) {
            const int first = from + static_cast<int>(static_cast<int64_t>(span) * chunk / chunks);
            const int last = from + static_cast<int>(static_cast<int64_t>(span) * (chunk + 1) / chunks) - 1;
            body(first, last, found[chunk]);
        },
        [&](int done) {
            if (search.Progress)
                search.Progress(static_cast<int>(100LL * done / chunks));
        });
    for (const Candidate &c : found)
        if (c.Sum > best.Sum)
            best = c;
    return best;
}

Candidate searchType5(const Distances &d, const OptimisedSearch &s)
{
    const int L = s.Last;
    return parallelSearch(s.ReachedTp1 + 1, L - 1, s, [&](int first, int last, Candidate &c) {
        std::vector<double> buf;
        for (int i = first; i <= last; ++i) {
            const FirstMax j = firstMax(d, i + 1, 1, L, [](int) { return int64_t{0}; },
                                        [i](int jj) { return std::pair{i, jj}; }, buf);
            const int64_t sum = d.Row0(i) + j.Value;
            if (sum > c.Sum)
                c = {sum, {0, i, j.Index, 1, 1}};
        }
    });
}

int64_t sumOf(const Distances &d, int i, int j, int k)
{
    return d.Row0(i) + d.Exact(i, j) + d.Exact(j, k);
}

Candidate searchType6(const Distances &d, const OptimisedSearch &s)
{
    const int L = s.Last;
    const int T1 = s.ReachedTp1;
    Candidate best = parallelSearch(T1 + 2, L - 2, s, [&](int first, int last, Candidate &c) {
        std::vector<double> buf;
        for (int j = first; j <= last; ++j) {
            const FirstMax i = firstMax(d, T1 + 1, 3, j - 1, [&](int ii) { return d.Row0(ii); },
                                        [j](int ii) { return std::pair{ii, j}; }, buf);
            const FirstMax k = firstMax(d, j + 1, 5, L, [](int) { return int64_t{0}; },
                                        [j](int kk) { return std::pair{j, kk}; }, buf);
            if (i.Index == 0 || k.Index == 0)
                continue;
            const int64_t sum = i.Value + k.Value;
            if (sum > c.Sum)
                c = {sum, {0, i.Index, j, k.Index, 1}};
        }
    });
    // Fine search around the coarse result.
    const int a = best.Tp[1], b = best.Tp[2], cc = best.Tp[3];
    for (int i = std::max(a - FineReach, T1 + 2); i <= std::min(a + FineReach, L - 4); ++i)
        for (int j = std::max(b - FineReach, i + 1); j <= std::min(b + FineReach, L - 2); ++j)
            for (int k = std::max(j + 1, cc - FineReach); k <= std::min(cc + FineReach, L); ++k) {
                const int64_t sum = sumOf(d, i, j, k);
                if (sum > best.Sum)
                    best = {sum, {0, i, j, k, 1}};
            }
    return best;
}

Candidate searchType7(const Distances &d, const OptimisedSearch &s)
{
    const int L = s.Last;
    const int T1 = s.ReachedTp1;
    // The best end point l after each k: l from k + 1 in steps of 4 while l < L.
    std::vector<FirstMax> end(static_cast<size_t>(std::max(L, 0)) + 1);
    {
        std::vector<double> buf;
        for (int k = 1; k <= L - 2; ++k)
            end[k] = firstMax(d, k + 1, 4, L - 1, [](int) { return int64_t{0}; },
                              [k](int l) { return std::pair{k, l}; }, buf);
    }
    Candidate best;
    if (T1 + 2 <= L - 3) {
        const int js = (L - 3 - (T1 + 2)) / 3 + 1;   // j from T1 + 2 in steps of 3 while j <= L - 3
        best = parallelSearch(0, js - 1, s, [&](int first, int last, Candidate &c) {
            std::vector<double> buf;
            for (int m = first; m <= last; ++m) {
                const int j = T1 + 2 + 3 * m;
                const FirstMax i = firstMax(d, T1 + 1, 4, j - 1, [&](int ii) { return d.Row0(ii); },
                                            [j](int ii) { return std::pair{ii, j}; }, buf);
                if (i.Index == 0)
                    continue;
                for (int k = j + 1; k <= L - 2; k += 5) {
                    if (end[k].Index == 0)
                        continue;
                    const int64_t sum = i.Value + d.Exact(j, k) + end[k].Value;
                    if (sum > c.Sum)
                        c = {sum, {0, i.Index, j, k, end[k].Index}};
                }
            }
        });
    }
    // Fine search around the coarse result.
    const int a = best.Tp[1], b = best.Tp[2], c = best.Tp[3], e = best.Tp[4];
    for (int i = std::max(s.TakeoffIdx, a - FineReach); i <= std::min(a + FineReach, L); ++i) {
        if (!(T1 + 1 < i && i < L))
            continue;
        const int64_t si = d.Row0(i);
        for (int j = std::max(i + 1, b - FineReach); j <= std::min(b + FineReach, L - 3); ++j) {
            const int64_t sj = si + d.Exact(i, j);
            for (int k = std::max(j + 1, c - FineReach); k <= std::min(c + FineReach, L - 2); ++k) {
                const int64_t sk = sj + d.Exact(j, k);
                for (int l = std::max(e - FineReach, k + 1); l <= std::min(e + FineReach, L); ++l) {
                    const int64_t sum = sk + d.Exact(k, l);
                    if (sum > best.Sum)
                        best = {sum, {0, i, j, k, l}};
                }
            }
        }
    }
    return best;
}

} // namespace

int32_t OptimisedDistance(const ScoringFixes &fixes, const TLatLon &taskPoint1, int a, int b)
{
    const double angle = a == 0 ? CentralAngle(taskPoint1.Lat, taskPoint1.Lon, fixes.Lat[b], fixes.Lon[b])
                                : CentralAngle(fixes.Lat[a], fixes.Lon[a], fixes.Lat[b], fixes.Lon[b]);
    return static_cast<int32_t>(rtl::Round(angle * EarthRadiusKm * UnitsPerKm));
}

OptimisedRoute SearchOptimisedRoute(const ScoringFixes &fixes, const OptimisedSearch &search)
{
    OptimisedRoute route;
    const int L = std::clamp(search.Last, 0, fixes.Count);
    if (L < 2)
        return route;
    OptimisedSearch s = search;
    s.Last = L;
    s.ReachedTp1 = std::clamp(s.ReachedTp1, 0, L);
    const Distances d(fixes, s.TaskPoint1, L);
    Candidate c;
    switch (s.TaskType) {
    case TaskOutAndReturn: c = searchType5(d, s); break;
    case TaskTwoOptimised: c = searchType6(d, s); break;
    case TaskThreeOptimised: c = searchType7(d, s); break;
    default: return route;
    }
    route.Tp = c.Tp;
    route.Sum = c.Sum;
    return route;
}
