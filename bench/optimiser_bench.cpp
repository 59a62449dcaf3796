// Cross-country optimiser on the longest real flight of the test data
// (41 700 fixes) at the point limits 512, 2048 (the default) and 8192.
//
//   bench_optimiser_bench [--benchmark_filter=...]
//
// Counters: the three stage times of the run (table, search, fine pass), the
// largest working memory and the resident memory after the run, which shows
// that the tables are freed.

#include "mainprogram/flight/bestturnpoints.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/optimiser.h"
#include "mainprogram/flight/trackreader.h"

#include <benchmark/benchmark.h>

#include "benchdata.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Each vector starts with a dummy element, so the fixes sit at indices 1 to pointCount, as they do
// in the loaded flight.
struct Flight {
    std::vector<double> lat{0}, lon{0}, time{0};
    std::vector<uint8_t> valid{0};
    // Returns pointers into the vectors, valid only while this Flight lives and is not grown. The
    // valid flags also serve as the used flags, and the whole track is the flight window.
    OptimiserTrack view() const
    {
        OptimiserTrack t;
        t.pointCount = static_cast<int>(lat.size()) - 1;
        t.lat = lat.data();
        t.lon = lon.data();
        t.time = time.data();
        t.valid = valid.data();
        t.used = valid.data();
        t.flightFirstPoint = 1;
        t.flightLastPoint = t.pointCount;
        return t;
    }
};

// Loaded once on the first call. If the file is missing, only the dummy elements remain, and the
// benchmarks detect this by size below 2.
const Flight &LongFlight()
{
    static const Flight flight = [] {
        Flight f;
        const QString path = benchDataFile(QStringLiteral("igc/2023-10-28-XNA-150420-01.igc"));
        if (path.isEmpty()) {
            std::fprintf(stderr, "optimiser benchmark: test data not found (set VTX_TESTDATA or provide "
                                 "../shared/testdata)\n");
            return f;
        }
        LoadedFlight lf;
        ReadTrackFile(path, lf);
        for (int i = 1; i <= lf.TrackPointCount; ++i) {
            f.lat.push_back(lf.TrackLat[i]);
            f.lon.push_back(lf.TrackLon[i]);
            f.time.push_back(lf.TrackTime[i]);
            f.valid.push_back(lf.TrackValid[i]);
        }
        return f;
    }();
    return flight;
}

// The second field of statm is the resident page count. It is taken as 4096-byte pages and
// converted to decimal megabytes. If the file cannot be read, the result is 0.
double ResidentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * 4096 / 1e6;
}

void Optimise(benchmark::State &state)
{
    const Flight &flight = LongFlight();
    if (flight.lat.size() < 2) {
        state.SkipWithError("test data not found");
        return;
    }
    OptimiserSettings settings;
    // The point limit comes from the Arg value of the run: 512, 2048 or 8192.
    settings.pointLimit = static_cast<int>(state.range(0));
    OptimiserResult r;
    // r keeps the result of the last iteration for the stage-time and memory counters below.
    for (auto _ : state) {
        r = OptimiseFlight(flight.view(), settings);
        benchmark::DoNotOptimize(r.freeAngle);
    }
    state.counters["fixes"] = flight.view().pointCount;
    state.counters["samples"] = r.sampleCount;
    state.counters["table_s"] = r.tableSeconds;
    state.counters["search_s"] = r.searchSeconds;
    state.counters["fine_s"] = r.fineSeconds;
    state.counters["tables_MB"] = static_cast<double>(r.tableBytes) / 1e6;
    // Read after the last run has returned, so it shows what stays resident once the tables are
    // gone.
    state.counters["rss_after_MB"] = ResidentMegabytes();
}
// Three fixed iterations, timed by the wall clock, since the optimiser runs on several threads.
BENCHMARK(Optimise)->Arg(512)->Arg(2048)->Arg(8192)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void OptimiseOneThread(benchmark::State &state)
{
    const Flight &flight = LongFlight();
    if (flight.lat.size() < 2) {
        state.SkipWithError("test data not found");
        return;
    }
    OptimiserSettings settings;
    settings.pointLimit = static_cast<int>(state.range(0));
    // The same search on one thread, for comparison with the multithreaded runs.
    settings.threads = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(OptimiseFlight(flight.view(), settings).freeAngle);
}
BENCHMARK(OptimiseOneThread)->Arg(2048)->Arg(8192)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BestTenTurnpoints(benchmark::State &state)
{
    const Flight &flight = LongFlight();
    if (flight.lat.size() < 2) {
        state.SkipWithError("test data not found");
        return;
    }
    // Every 4th fix: 10 400 points.
    Flight thin;
    // Takes fixes 1, 5, 9, ... and marks every kept fix as valid, whatever its flag in the read
    // track.
    for (std::size_t i = 1; i < flight.lat.size(); i += 4) {
        thin.lat.push_back(flight.lat[i]);
        thin.lon.push_back(flight.lon[i]);
        thin.time.push_back(flight.time[i]);
        thin.valid.push_back(1);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(BestTurnpoints(thin.view(), 10).route.size());
    state.counters["points"] = thin.view().pointCount;
}
BENCHMARK(BestTenTurnpoints)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
