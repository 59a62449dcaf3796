/*
 * Finds the N track points, in flight order, whose summed leg length is greatest by dynamic
 * programming. A triangular table holds integer distances in 0.1 m units between every pair of
 * points. For each leg count s a second table holds the best route ending at each point, with its
 * predecessor; a backward walk over these predecessors yields the route. All tables are sized
 * first against a memory limit, and the distance rows and each leg count's points are filled by
 * the parallel runner.
 */
#include "mainprogram/flight/bestturnpoints.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/parallelwork.h"
#include "platform/memory.h"
#include "platform/rtl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace {

constexpr double UnitsPerKm = 10000.0;   // 0.1 m
constexpr int Percent = 100;

// The maximum is taken in a loop without early exit, over restrict pointers; BestPredecessor finds
// the index in a second pass.
VTX_VECTOR_CLONES
uint64_t GreatestSum(const uint64_t *__restrict best, const uint32_t *__restrict dist, int count)
{
    uint64_t top = 0;
    for (int a = 0; a < count; ++a) {
        const uint64_t v = best[a] + dist[a];
        top = v > top ? v : top;
    }
    return top;
}

// Greatest best[a] + dist[a] over a < count, and the first a reaching it;
// (0, 0) when nothing exceeds 0.
void BestPredecessor(const uint64_t *best, const uint32_t *dist, int count, uint64_t &value, int &from)
{
    const uint64_t top = GreatestSum(best, dist, count);
    value = top;
    from = 0;
    if (top == 0)
        return;
    // The first index reaching the maximum wins, so ties go to the earliest point.
    for (int a = 0; a < count; ++a)
        if (best[a] + dist[a] == top) {
            from = a;
            return;
        }
}

} // namespace

BestTurnpointsResult BestTurnpoints(const OptimiserTrack &track, int n, const BestTurnpointsSettings &settings,
                                    const OptimiserProgress &progress)
{
    BestTurnpointsResult result;
    // With N below 2 the outcome stays Cancelled and no route is set.
    if (n < 2)
        return result;
    if (track.pointCount < 1) {
        result.outcome = BestTurnpointsOutcome::Done;
        return result;
    }
    const CentralAngleFunction angle = settings.centralAngle ? settings.centralAngle : CentralAngle;
    const int threads = settings.threads > 0 ? settings.threads
                                             : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int P = track.pointCount;
    const auto report = [&](int stage, int position) {
        if (progress)
            progress(stage, position, Percent);
    };

    // Distances of the points before each point b, row b holding a = 0 .. b:
    // half of a P x P table, and only when it fits.
    const auto p = static_cast<std::size_t>(std::max(P, 0));
    const auto steps = static_cast<std::size_t>(n);
    // The distance triangle plus the best and predecessor tables. Example with 4-byte int: P 1000
    // and N 5 give 500500 × 4 = 2002000 bytes plus 1000 × 5 × 12 = 60000 bytes, 2062000 in all.
    const std::size_t bytes = p * (p + 1) / 2 * sizeof(uint32_t) + p * steps * (sizeof(uint64_t) + sizeof(int));
    std::size_t limit = settings.memoryLimit;
    if (limit == 0) {
        const std::uint64_t physical = rtl::PhysicalMemoryBytes();
        // When the physical memory cannot be told (0), there is no limit.
        limit = physical > 0 ? static_cast<std::size_t>(physical / 2) : std::numeric_limits<std::size_t>::max();
    }
    result.tableBytes = bytes;
    if (bytes > limit) {
        result.outcome = BestTurnpointsOutcome::TooLarge;
        return result;
    }
    std::unique_ptr<uint32_t[]> dist;
    std::vector<uint64_t> best;
    std::vector<int> prev;
    try {
        dist.reset(new uint32_t[std::max<std::size_t>(p * (p + 1) / 2, 1)]);
        best.assign(p * steps, 0);
        prev.assign(p * steps, -1);
    } catch (const std::bad_alloc &) {
        result.outcome = BestTurnpointsOutcome::TooLarge;
        return result;
    }
    // Rows 0 .. b-1 hold 1 + 2 + ... + b entries, so row b starts at b(b+1)/2; row 3 starts at 6.
    const auto row = [&dist](int b) { return dist.get() + static_cast<std::size_t>(b) * (b + 1) / 2; };

    report(1, 1);
    const ParallelRunner runner(threads);
    runner.run(
        P,
        [&](int b) {
            uint32_t *r = row(b);
            // The tables count points from 0, the track from 1: table index b is track point b +
            // 1.
            const int tb = b + 1;
            for (int a = 0; a <= b; ++a) {
                const int ta = a + 1;
                const double km = angle(track.lat[ta], track.lon[ta], track.lat[tb], track.lon[tb]) * EarthRadiusKm;
                r[a] = static_cast<uint32_t>(rtl::Round(km * UnitsPerKm));
            }
        },
        [&](int done) { report(1, static_cast<int>(static_cast<int64_t>(done) * Percent / P)); });

    // Best[s][b]: the longest route of s legs ending at b.
    report(2, 0);
    // Row s = 0 stays all zero, a route of no legs.
    for (int s = 1; s < n; ++s) {
        const uint64_t *before = best.data() + static_cast<std::size_t>(s - 1) * p;
        uint64_t *now = best.data() + static_cast<std::size_t>(s) * p;
        int *from = prev.data() + static_cast<std::size_t>(s) * p;
        runner.run(
            P,
            [&](int b) {
                uint64_t v = 0;
                int a = 0;
                // Passing count b restricts predecessors to a < b, so every leg goes to a strictly
                // later point; point 0 gets value 0 and predecessor 0.
                BestPredecessor(before, row(b), b, v, a);
                now[b] = v;
                from[b] = a;
            },
            [](int) {});
        report(2, s * Percent / (n - 1));
    }

    report(3, 0);
    int finish = 0;
    // The finish is searched from point 1 on, and strict > keeps the earliest of equal routes; a
    // single-point track finishes at 0.
    if (P > 1) {
        const uint64_t *last = best.data() + static_cast<std::size_t>(n - 1) * p;
        finish = 1;
        for (int b = 2; b < P; ++b)
            if (last[b] > last[finish])
                finish = b;
    }
    result.route.assign(steps, 0);
    result.route[steps - 1] = finish;
    // Walks the predecessors back from the finish; row 0 of prev stays -1 but is never read, since
    // s is at least 1 here.
    for (int s = n - 1; s >= 1; --s)
        result.route[static_cast<std::size_t>(s) - 1]
            = prev[static_cast<std::size_t>(s) * p + static_cast<std::size_t>(result.route[static_cast<std::size_t>(s)])];
    // Back to the track's 1-based indices.
    for (int &point : result.route)
        point += 1;
    report(3, Percent);
    result.outcome = BestTurnpointsOutcome::Done;
    return result;
}

QString BestTurnpointsMessage(const BestTurnpointsResult &result, int pointCount, const TextTranslator &translate)
{
    if (result.outcome != BestTurnpointsOutcome::TooLarge)
        return {};
    const auto tr = [&translate](const char *german) {
        const QString text = QString::fromUtf8(german);
        // Without a translator the German text is used as it stands.
        return translate ? translate(text) : text;
    };
    return tr("Zu viele Trackpunkte für diese Berechnung") + QStringLiteral(" (") + rtl::IntToStr(pointCount)
           + QStringLiteral("): ") + tr("Der Arbeitsspeicher reicht nicht aus") + QStringLiteral(".");
}
