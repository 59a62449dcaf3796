// Optimised even in debug builds: the loops below are the slow form on
// purpose, and the comparisons on real flights must stay bearable.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O2")
#endif

#include "optimiser_reference.h"

#include "platform/rtl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

// Returns the central angle in radians between two points given in radians, by the haversine
// formula; multiplying it by TestEarthRadiusKm gives kilometres. The atan2 form keeps precision
// for very small angles as well as large ones.
double TestCentralAngle(double lat1, double lon1, double lat2, double lon2)
{
    const double sLat = std::sin((lat1 - lat2) / 2);
    const double sLon = std::sin((lon1 - lon2) / 2);
    const double h = sLat * sLat + std::cos(lat1) * std::cos(lat2) * sLon * sLon;
    return 2 * std::atan2(std::sqrt(h), std::sqrt(1 - h));
}

namespace {

// Angles times R are kilometres; the coarse search scales them further to integer units of 0.1 m.
const double R = TestEarthRadiusKm;

// Every vector starts with one placeholder so that points are numbered from 1 to n; index maps
// each point back to its position in the track.
struct Points {
    std::vector<double> lat{0};
    std::vector<double> lon{0};
    std::vector<int> index{0};
    int n = 0;
};

// Five point numbers of a route; tp1 == 0 means that no route was found, and every stage below
// checks that before touching it.
struct Five {
    int start = 0, tp1 = 0, tp2 = 0, tp3 = 0, finish = 0;
};

// Runs the search in stages that share the free, tri and fai routes: coarse fills them on a
// sampled grid, then fineTriangle and fineFree refine around those positions, and finalClosing
// sets the reported start and finish of the triangles.
class Reference {
public:
    Reference(const Points &p, CentralAngleFunction angle, bool tenKm, const ReferenceOptions &o)
        : pts(p), ca(angle), fai10(tenKm), opt(o), n(p.n)
    {
        // cosLat uses the same numbering as pts, placeholder included, so shorter and setClosing
        // can index it directly.
        for (int x = 0; x <= n; ++x)
            cosLat.push_back(std::cos(pts.lat[x]));
    }

    // A(x, y) < closing, computed as TestCentralAngle does but without the
    // trigonometry where it cannot be: the angle is at least the difference
    // in latitude, and it grows with the haversine h.
    bool shorter(int x, int y, double closing, double &angle) const
    {
        // The central angle is never less than the latitude difference, so such pairs are rejected
        // without trigonometry; the tiny relative margin keeps rounding from rejecting a pair that
        // is about as long as the closing.
        if (std::fabs(pts.lat[x] - pts.lat[y]) > closing * (1 + 1e-12))
            return false;
        const double sLat = std::sin((pts.lat[x] - pts.lat[y]) / 2);
        const double sLon = std::sin((pts.lon[x] - pts.lon[y]) / 2);
        const double h = sLat * sLat + cosLat[x] * cosLat[y] * sLon * sLon;
        // h grows with the angle, so a pair whose h is not below the current closing's cannot be
        // shorter; this relies on setClosing having been called for the current closing.
        if (h >= closingH)
            return false;
        // angle is written only on this path; the callers read it only when true is returned.
        angle = 2 * std::atan2(std::sqrt(h), std::sqrt(1 - h));
        return angle < closing;
    }
    // Stores the haversine h of the closing pair for shorter; it must be called again whenever the
    // closing pair changes.
    void setClosing(int start, int finish)
    {
        const double sLat = std::sin((pts.lat[start] - pts.lat[finish]) / 2);
        const double sLon = std::sin((pts.lon[start] - pts.lon[finish]) / 2);
        closingH = sLat * sLat + cosLat[start] * cosLat[finish] * sLon * sLon;
    }

    // Uses the function passed in at construction, not the inline formula of shorter.
    double A(int x, int y) const { return ca(pts.lat[x], pts.lon[x], pts.lat[y], pts.lon[y]); }

    // Works on m samples, where sample s is point pos(s) = (s-1)*k+1; with k = 3, samples 1, 2, 3
    // are points 1, 4, 7. No route is set when m < 3.
    void coarse(int k, int m)
    {
        if (m < 3)
            return;
        const auto stride = static_cast<std::size_t>(m) + 1;
        std::vector<uint32_t> D(stride * stride, 0);
        auto at = [&](int a, int b) -> uint32_t & { return D[static_cast<std::size_t>(a) * stride + b]; };
        auto d = [&](int a, int b) { return static_cast<int32_t>(at(a, b)); };
        auto pos = [k](int s) { return (s - 1) * k + 1; };

        // The upper triangle (a <= b) holds the rounded distances in units of 0.1 m.
        for (int a = 1; a <= m; ++a)
            for (int b = a; b <= m; ++b)
                at(a, b) = static_cast<uint32_t>(rtl::Round(A(pos(a), pos(b)) * R * 10000));
        // The lower triangle is filled so that at(a, b) with a > b is the shortest distance from
        // any sample x <= b to any sample y >= a. For example, at(3, 2) is the minimum over x in
        // {1, 2} and y in 3..m. Row m is filled first, then column 1, then each column left to
        // right from the bottom up, so both neighbours read are already set.
        at(m, 1) = at(1, m);
        for (int b = 2; b <= m - 1; ++b)
            at(m, b) = std::min(at(b, m), at(m, b - 1));
        for (int a = m - 1; a >= 2; --a)
            at(a, 1) = std::min(at(1, a), at(a + 1, 1));
        for (int b = 2; b <= m - 1; ++b)
            for (int a = m - 1; a >= b + 1; --a)
                at(a, b) = std::min({at(b, a), at(a, b - 1), at(a + 1, b)});

        // E[a] is the sample at or after a that lies farthest from a, used as the finish of the
        // last leg; it stays m when every distance is zero, and ties keep the earlier sample.
        std::vector<int> E(stride, 0);
        for (int a = 3; a <= m; ++a) {
            uint32_t best = 0;
            E[a] = m;
            for (int b = a; b <= m; ++b)
                if (at(a, b) > best) {
                    best = at(a, b);
                    E[a] = b;
                }
        }

        int32_t bestFree = 0, bestTri = 0, bestFai = 0;
        int tp2 = 0;
        for (int i = 1; i <= m - 2; ++i) {
            // s0 is the sample before i that lies farthest from i, with ties going to the later
            // one; for i = 1 the start is 1.
            int s0 = 1;
            if (i > 1) {
                int32_t best = -1;
                for (int x = 1; x <= i - 1; ++x)
                    if (d(x, i) >= best) {
                        best = d(x, i);
                        s0 = x;
                    }
            }
            // j starts at i + 2 so that a middle turnpoint exists.
            for (int j = i + 2; j <= m; ++j) {
                const int32_t t = d(i, j);
                int32_t bestMid = t;
                for (int b = i + 1; b <= j - 1; ++b) {
                    const int32_t a = d(i, b);
                    const int32_t c = d(b, j);
                    const int32_t P = a + c + t;
                    // d(j, i) is the shortest closing available with start at or before i and
                    // finish at or after j.
                    const int32_t close = d(j, i);
                    // A triangle counts only when its closing is under 20 % of the perimeter, and
                    // it scores P minus the closing.
                    if (5 * close < P) {
                        // 25*a > 7*P means a leg longer than 28 % of the perimeter; the products
                        // are taken in 64 bits so they cannot overflow the 32-bit values.
                        if (P - close > bestFai && 25LL * a > 7LL * P && 25LL * c > 7LL * P && 25LL * t > 7LL * P) {
                            bestFai = P - close;
                            fai = {0, i, b, j, 0};
                        }
                        if (P - close > bestTri) {
                            bestTri = P - close;
                            tri = {0, i, b, j, 0};
                        }
                    }
                    // The free route's middle point maximises a + c, with ties going to the later
                    // b. If no b reaches t, tp2 keeps a value from an earlier pass, and the check
                    // i < tp2 < j below rejects such a value.
                    if (a + c >= bestMid) {
                        bestMid = a + c;
                        tp2 = b;
                    }
                }
                const int g = E[j];
                const int32_t L1 = d(s0, i), L2 = d(i, tp2), L3 = d(tp2, j), L4 = d(j, g);
                const int32_t total = L1 + L2 + L3 + L4;
                // 100000 units of 0.1 m is 10 km. The first two legs must exceed it, and the last
                // two may equal it.
                if (total > bestFree && i < tp2 && tp2 < j
                    && (!fai10 || (L1 > 100000 && L2 > 100000 && L3 >= 100000 && L4 >= 100000))) {
                    bestFree = total;
                    free = {s0, i, tp2, j, g};
                }
            }
        }

        // Picks the shortest pair with start x <= tp1 and finish y >= tp3, starting from the pair
        // 1, m; ties keep the first pair found. Because x < y, only true distances from the upper
        // triangle are read.
        auto closeCoarse = [&](Five &r) {
            if (r.tp1 == 0)
                return;
            int32_t best = d(1, m);
            r.start = 1;
            r.finish = m;
            for (int x = 1; x <= r.tp1; ++x)
                for (int y = r.tp3; y <= m; ++y)
                    if (d(x, y) < best) {
                        best = d(x, y);
                        r.start = x;
                        r.finish = y;
                    }
        };
        closeCoarse(tri);
        closeCoarse(fai);
        // Converts sample numbers to point numbers; routes still at tp1 == 0 are left as none.
        for (Five *r : {&free, &tri, &fai})
            if (r->tp1 != 0)
                for (int *s : {&r->start, &r->tp1, &r->tp2, &r->tp3, &r->finish})
                    *s = pos(*s);
    }

    // Lists point numbers within 6k of each turnpoint in ascending order, with L[0] as a sentinel,
    // and searches triangles whose turnpoints come from that list. The triangle's own distances
    // come from the table F over list positions.
    void fineTriangle(int k, bool isFai, Five &r)
    {
        if (r.tp1 == 0)
            return;
        const int w = 6 * k;
        std::vector<int> L{0};
        auto enter = [&](int p) {
            // Because windows are entered in order, this keeps L strictly ascending and skips the
            // overlap of neighbouring windows.
            if (p > L.back())   // a position the list holds is not entered again
                L.push_back(p);
        };
        int c1 = 0, c2 = 0, c3 = 0;
        for (int d = -w; d <= w; ++d) {
            const int p = r.tp1 + d;
            if (d == 0)
                c1 = static_cast<int>(L.size());
            // The tp1 window excludes point 1 and stays below tp2; the tp2 window stays below tp3.
            if (1 < p && p <= n && p < r.tp2)
                enter(p);
        }
        for (int d = -w; d <= w; ++d) {
            const int p = r.tp2 + d;
            if (d == 0)
                c2 = static_cast<int>(L.size());
            if (p >= 1 && p <= n && p < r.tp3)
                enter(p);
        }
        for (int d = -w; d <= w; ++d) {
            const int p = r.tp3 + d;
            if (d == 0)
                c3 = static_cast<int>(L.size());
            if (p >= 1 && p <= n)
                enter(p);
        }
        const int size = static_cast<int>(L.size()) - 1;
        const auto stride = static_cast<std::size_t>(size) + 1;
        std::vector<double> F(stride * stride, 0.0);
        auto f = [&](int x, int y) { return F[static_cast<std::size_t>(x) * stride + y]; };
        // Only x <= y is ever used; the mirror lets the loops below read
        // F[b][e] along row e.
        for (int x = 1; x <= size; ++x)
            for (int y = x; y <= size; ++y)
                F[static_cast<std::size_t>(x) * stride + y] = F[static_cast<std::size_t>(y) * stride + x]
                    = A(L[x], L[y]);

        int start = r.start, finish = r.finish;
        double closing = A(start, finish);
        setClosing(start, finish);
        // lowY[x] is the lowest finish already scanned for start x, and n + 1 means none. Since
        // the closing only falls, a pair rejected once stays rejected, so later scans need only
        // the finishes below it.
        std::vector<int> lowY(static_cast<std::size_t>(n) + 1, n + 1);   // pairs already scanned

        double bestVal = -std::numeric_limits<double>::infinity();
        bool found = false;
        Five best;
        // Starts leave room for two later entries, and ends begin at position 3 or later.
        const int sFrom = std::max(c1 - w, 1), sTo = std::min(c1 + w, size - 2);
        const int eFrom = std::max(c3 - w, 3), eTo = std::min(c3 + w, size);
        std::vector<double> own;
        const int eCount = std::max(eTo - eFrom + 1, 0);
        // own[s][e] is the shortest distance from any x <= L[s] to any y >= L[e]. For each x in
        // ascending order, suffix takes the minimum over y from L[e] to n, one segment per e from
        // the last down. run takes the minimum over all x so far and is copied into row s when x
        // reaches L[s].
        if (opt.mended && sTo >= sFrom && eCount > 0) {
            own.assign(static_cast<std::size_t>(sTo - sFrom + 1) * eCount, 0);
            std::vector<double> run(eCount, std::numeric_limits<double>::infinity());
            int si = sFrom;
            for (int x = 1; x <= L[sTo]; ++x) {
                double suffix = std::numeric_limits<double>::infinity();
                for (int e = eTo; e >= eFrom; --e) {
                    const int yTo = e == eTo ? n : L[e + 1] - 1;
                    for (int y = L[e]; y <= yTo; ++y)
                        suffix = std::min(suffix, A(x, y));
                    run[e - eFrom] = std::min(run[e - eFrom], suffix);
                }
                while (si <= sTo && L[si] == x) {
                    std::copy(run.begin(), run.end(), own.begin() + static_cast<std::ptrdiff_t>(si - sFrom) * eCount);
                    ++si;
                }
            }
        }
        // In the mended search each candidate has its own closing and must meet the 20 % rule.
        // start and finish stay the coarse pair here; ReferenceOptimise replaces them with
        // finalClosing.
        for (int s = sFrom; s <= sTo && opt.mended; ++s)
            for (int e = eFrom; e <= eTo; ++e) {
                if (e <= s)
                    continue;
                const double closing = own[static_cast<std::size_t>(s - sFrom) * eCount + (e - eFrom)];
                // The check s < b < e keeps b inside the list even where the upper bound uses n.
                for (int b = std::max(c2 - w, 2); b <= std::min(c3 + w, n - 1); ++b) {
                    if (!(s < b && b < e))
                        continue;
                    const double fsb = f(s, b), fbe = f(e, b), fse = f(s, e);
                    const double p = fsb + fbe + fse;
                    if (isFai && !(fsb > 0.28 * p && fbe > 0.28 * p && fse > 0.28 * p))
                        continue;
                    if (!(5 * closing < p))
                        continue;
                    if (p - closing > bestVal) {
                        bestVal = p - closing;
                        found = true;
                        best = {start, L[s], L[b], L[e], finish};
                    }
                }
            }
        // In the unmended search one closing is shared by all candidates and only ever falls. It
        // is searched again only when the candidate's start or end lies outside the current start
        // and finish.
        for (int s = sFrom; s <= sTo && !opt.mended; ++s)
            for (int e = std::max(c3 - w, 3); e <= std::min(c3 + w, size); ++e) {
                if (e <= s)
                    continue;
                if (L[s] < start || L[e] > finish) {
                    // Starts run strictly before L[s], and finishes run from L[e].
                    for (int x = 1; x <= L[s] - 1; ++x) {
                        const int yTo = opt.fullClosingRescan ? n : std::min(n, lowY[x] - 1);
                        for (int y = L[e]; y <= yTo; ++y) {
                            double a = 0;
                            if (shorter(x, y, closing, a)) {
                                closing = a;
                                start = x;
                                finish = y;
                                setClosing(start, finish);
                            }
                        }
                        lowY[x] = std::min(lowY[x], L[e]);
                    }
                }
                for (int b = std::max(c2 - w, 2); b <= std::min(c3 + w, n - 1); ++b) {
                    if (!(s < b && b < e))
                        continue;
                    const double fsb = f(s, b), fbe = f(e, b), fse = f(s, e);   // f(e, b) mirrors F[b][e]
                    // No 20 % check is made here; the value uses whatever closing is current.
                    const double value = fsb + fbe + fse - closing;
                    if (isFai
                        && !(fsb > 0.28 * (fsb + fbe + fse) && fbe > 0.28 * (fsb + fbe + fse)
                             && fse > 0.28 * (fsb + fbe + fse)))
                        continue;
                    if (value > bestVal) {
                        bestVal = value;
                        found = true;
                        best = {start, L[s], L[b], L[e], finish};
                    }
                }
            }
        // Without any candidate the coarse route is kept.
        if (found)
            r = best;
    }

    // Refines the free route on a list of points: point 1 and windows of 4k around each of its
    // five points, each window kept below the next point. It repeats the coarse free search on
    // angles and maps the list positions back to point numbers.
    void fineFree(int k, Five &r)
    {
        if (r.tp1 == 0)
            return;
        const int w = 4 * k;
        // The sentinel 0 comes first and point 1 is always included, so list position 1 is point
        // 1.
        std::vector<int> L{0, 1};
        auto window = [&](int centre, int lowest, int below) {
            for (int d = -w; d <= w; ++d) {
                const int p = centre + d;
                if (p >= lowest && p <= n && p < below && p > L.back())
                    L.push_back(p);
            }
        };
        const int none = std::numeric_limits<int>::max();
        window(r.start, 2, r.tp1);
        window(r.tp1, 1, r.tp2);
        window(r.tp2, 1, r.tp3);
        window(r.tp3, 1, r.finish);
        window(r.finish, 1, none);
        const int size = static_cast<int>(L.size()) - 1;
        const auto stride = static_cast<std::size_t>(size) + 1;
        std::vector<double> F(stride * stride, 0.0);
        auto f = [&](int x, int y) { return F[static_cast<std::size_t>(x) * stride + y]; };
        // Only x <= y is ever used; the mirror lets the loops below read
        // F[b][e] along row e.
        for (int x = 1; x <= size; ++x)
            for (int y = x; y <= size; ++y)
                F[static_cast<std::size_t>(x) * stride + y] = F[static_cast<std::size_t>(y) * stride + x]
                    = A(L[x], L[y]);
        // E2[e] is the list position farthest from e at or after it, as E is in coarse.
        std::vector<int> E2(stride, 0);
        for (int e = 3; e <= size; ++e) {
            double best = 0;
            E2[e] = size;
            for (int y = e; y <= size; ++y)
                if (f(e, y) > best) {
                    best = f(e, y);
                    E2[e] = y;
                }
        }
        // The 10 km limit expressed as an angle.
        const double lim = 10 / R;
        double best = 0;
        Five chosen{1, 1, 1, 1, 1};
        bool found = false;
        int tp2 = 0;
        for (int s1 = 1; s1 <= size - 2; ++s1) {
            int s0 = 1;
            if (s1 > 1) {
                double b = -1;
                for (int x = 1; x < s1; ++x)
                    if (f(x, s1) >= b) {
                        b = f(x, s1);
                        s0 = x;
                    }
            }
            for (int e = s1 + 2; e <= size; ++e) {
                double bestMid = f(s1, e);
                const double *rowS1 = &F[static_cast<std::size_t>(s1) * stride];
                // For b < e, rowE[b] is the mirrored copy of F[b][e].
                const double *rowE = &F[static_cast<std::size_t>(e) * stride];   // F[b][e] = rowE[b]
                for (int b = s1 + 1; b <= e - 1; ++b)
                    if (rowS1[b] + rowE[b] >= bestMid) {
                        bestMid = rowS1[b] + rowE[b];
                        tp2 = b;
                    }
                const int g = E2[e];
                const double L1 = f(s0, s1), L2 = f(s1, tp2), L3 = f(tp2, e), L4 = f(e, g);
                const double total = L1 + L2 + L3 + L4;
                if (total > best && s1 < tp2 && tp2 < e
                    && (!fai10 || (L1 > lim && L2 > lim && L3 >= lim && L4 >= lim))) {
                    best = total;
                    chosen = {s0, s1, tp2, e, g};
                    found = true;
                }
            }
        }
        if (found)
            r = {L[chosen.start], L[chosen.tp1], L[chosen.tp2], L[chosen.tp3], L[chosen.finish]};
    }

    // Picks the shortest pair with start <= tp1 and finish >= tp3. Distance is measured on a flat
    // approximation: the longitude difference is scaled by the cosine of the mean latitude of tp1
    // and tp3. The starting value 1000 exceeds any such distance, so the first pair is always
    // taken; ties keep the first pair.
    void finalClosing(Five &r) const
    {
        double best = 1000.0;
        r.start = 1;
        r.finish = n;
        const double q = std::cos((pts.lat[r.tp1] + pts.lat[r.tp3]) / 2);
        for (int x = 1; x <= r.tp1; ++x)
            for (int y = r.tp3; y <= n; ++y) {
                const double dLat = pts.lat[x] - pts.lat[y];
                const double dLon = (pts.lon[x] - pts.lon[y]) * q;
                const double dd = std::sqrt(dLat * dLat + dLon * dLon);
                if (dd < best) {
                    best = dd;
                    r.start = x;
                    r.finish = y;
                }
            }
    }

    const Points &pts;
    CentralAngleFunction ca;
    bool fai10;
    ReferenceOptions opt;
    int n;
    Five free, tri, fai;
    std::vector<double> cosLat;
    double closingH = 0;
};

// Maps point numbers back to track indices; a route with tp1 == 0 gives an empty route.
XcRoute Indices(const Points &p, const Five &f)
{
    if (f.tp1 == 0)
        return {};
    return {p.index[f.start], p.index[f.tp1], p.index[f.tp2], p.index[f.tp3], p.index[f.finish]};
}

} // namespace

OptimiserResult ReferenceOptimise(const OptimiserTrack &t, const OptimiserSettings &st,
                                  const ReferenceOptions &options)
{
    OptimiserResult res;
    const CentralAngleFunction ca = TestCentralAngle;
    const int N = t.pointCount;

    // Start point.
    if (st.autoStart == QLatin1String("ja") && t.flightFirstPoint == 1) {
        int i = 1;
        while (i < N - 10) {
            bool allFast = true;
            for (int j = 0; j <= 4; ++j) {
                const int a = i + j, b = i + j + 1;
                double speed = 0;
                if (t.time[b] != t.time[a])
                    speed = ca(t.lat[a], t.lon[a], t.lat[b], t.lon[b]) * R / ((t.time[b] - t.time[a]) * 24);
                if (speed < 6.0) {
                    allFast = false;
                    break;
                }
            }
            if (allFast)
                break;
            ++i;
        }
        res.autoStartPoint = std::max(i - 3, 1);
    } else {
        // Otherwise the start is the first used point, or N if no earlier point is used.
        int i = 1;
        while (i < N && !t.used[i])
            ++i;
        res.autoStartPoint = i;
    }

    // Gaps.
    double largest = 0;
    for (int i = std::max(res.autoStartPoint, t.flightFirstPoint); i <= t.flightLastPoint - 1; ++i) {
        // Gaps count only between two used points; they are in days, so 86400000 turns them into
        // milliseconds. For example, a gap of 61 s becomes 61000 ms, then 61.0 > 60.1.
        const double gap = (t.used[i] && t.used[i + 1]) ? t.time[i + 1] - t.time[i] : 0;
        if (std::round(gap * 86400000.0) / 1000.0 > 60.1)   // to the millisecond, as the track checks
            ++res.longGapCount;
        if (gap > largest) {
            largest = gap;
            res.largestGapIndex = i;
        }
    }
    res.largestGap = largest;
    // A largest gap over 900 s stops the search, as do long gaps in more than 10 % of the N
    // points.
    if (std::round(largest * 86400000.0) / 1000.0 > 900) {
        res.outcome = OptimiserOutcome::LongGap;
        return res;
    }
    if (N > 0 && static_cast<double>(res.longGapCount) / N > 0.1) {
        res.outcome = OptimiserOutcome::SparseRecord;
        return res;
    }

    Points p;
    // Only valid and used points within the flight and after the start are searched; p.n counts
    // them, since the placeholder is already in place.
    for (int i = std::max(res.autoStartPoint, t.flightFirstPoint); i <= std::min(N, t.flightLastPoint); ++i)
        if (t.valid[i] && t.used[i]) {
            p.lat.push_back(t.lat[i]);
            p.lon.push_back(t.lon[i]);
            p.index.push_back(i);
        }
    p.n = static_cast<int>(p.index.size()) - 1;
    res.usablePointCount = p.n;

    // k is the smallest step that leaves no more than pointLimit samples; with 2500 points and a
    // limit of 1000, k = 3 and m = 833.
    int k = 1;
    while (p.n / k > st.pointLimit)
        ++k;
    const int m = p.n / k;
    res.sampleStep = k;
    res.sampleCount = m;

    Reference ref(p, ca, st.fai10kmCheck, options);
    ref.coarse(k, m);
    // The fine passes run only when the sampling skipped points; with k = 1 the coarse search
    // already covered every point.
    if (k > 1) {
        ref.fineTriangle(k, false, ref.tri);
        ref.fineTriangle(k, true, ref.fai);
        ref.fineFree(k, ref.free);
    }
    // The perimeter is measured on the turnpoints before finalClosing; the closing angle is
    // measured after finalClosing has replaced start and finish.
    if (ref.tri.tp1) {
        res.triangleAngle = ref.A(ref.tri.tp1, ref.tri.tp2) + ref.A(ref.tri.tp2, ref.tri.tp3)
                            + ref.A(ref.tri.tp3, ref.tri.tp1);
        ref.finalClosing(ref.tri);
        res.triangleClosingAngle = ref.A(ref.tri.start, ref.tri.finish);
    }
    if (ref.fai.tp1) {
        res.faiAngle = ref.A(ref.fai.tp1, ref.fai.tp2) + ref.A(ref.fai.tp2, ref.fai.tp3)
                       + ref.A(ref.fai.tp3, ref.fai.tp1);
        ref.finalClosing(ref.fai);
        res.faiClosingAngle = ref.A(ref.fai.start, ref.fai.finish);
    }
    if (ref.free.tp1)
        res.freeAngle = ref.A(ref.free.start, ref.free.tp1) + ref.A(ref.free.tp1, ref.free.tp2)
                        + ref.A(ref.free.tp2, ref.free.tp3) + ref.A(ref.free.tp3, ref.free.finish);
    // Each route is reported as track indices, or empty when none was found.
    res.freeRoute = Indices(p, ref.free);
    res.triangle = Indices(p, ref.tri);
    res.fai = Indices(p, ref.fai);
    return res;
}
