// Task scoring of every task type on the longest real flight of the test
// data (41 700 fixes, on the sphere): a task of take-off, a turnpoint on the
// track and a goal near its end, types 0 to 7.
//
//   taskset -c 0,1 bench_taskscoring_bench [--benchmark_filter=...]
//
// The argument is the task type; the searches of types 5 to 7 use two
// threads. Type 7 scores the track halved to 3000 fixes, as the task scoring
// command halves the loaded track before it. Counters: the fixes scored and the growth of the peak resident
// memory during the run (the working memory of the search).

#include "mainprogram/competition/taskscoring.h"
#include "mainprogram/flight/trackchecks.h"
#include "mainprogram/flight/trackreader.h"

#include <benchmark/benchmark.h>

#include "benchdata.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

const LoadedFlight *LongFlight()
{
    static const std::unique_ptr<LoadedFlight> flight = [] {
        auto lf = std::make_unique<LoadedFlight>();
        const QString path = benchDataFile(QStringLiteral("igc/2023-10-28-XNA-150420-01.igc"));
        if (path.isEmpty()) {
            std::fprintf(stderr, "task scoring benchmark: test data not found (set VTX_TESTDATA or provide "
                                 "../shared/testdata)\n");
            return lf;
        }
        ReadTrackFile(path, *lf);
        return lf;
    }();
    return flight->TrackPointCount > 0 ? flight.get() : nullptr;
}

const LoadedFlight *HalvedLongFlight()
{
    static const std::unique_ptr<LoadedFlight> flight = [] {
        const LoadedFlight *whole = LongFlight();
        if (!whole)
            return std::unique_ptr<LoadedFlight>();
        auto lf = std::make_unique<LoadedFlight>(*whole);
        while (lf->TrackPointCount > OptimisedHalvingLimit)
            HalveTrackPoints(*lf, {});
        return lf;
    }();
    return flight.get();
}

CompetitionState TaskOn(const LoadedFlight &f, int type)
{
    CompetitionState s;
    auto add = [&](int fix, int kind) {
        TTurnpoint p;
        p.Wpt.Lat = p.TouchLat = f.TrackLat[fix];
        p.Wpt.Lon = p.TouchLon = f.TrackLon[fix];
        p.Wpt.Name = QStringLiteral("P%1").arg(fix);
        p.Radius = 400;
        p.Kind = kind;
        if (kind == KindTakeOff)
            p.CloseTime = 0.9999;
        AppendTaskPoint(s, p);
    };
    const int n = f.TrackPointCount;
    add(1, KindTakeOff);
    add(n / 2, KindTurnpoint);
    add(n - 50, KindSsEnd);
    s.TaskType = type;
    s.TaskDateUtc = std::floor(f.TrackTime[1]);
    s.TaskStopTime = 0.99999;
    return s;
}

double PeakResidentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kb = 0;
            status >> kb;
            return kb / 1000;
        }
        std::getline(status, key);
    }
    return 0;
}

void ScoreTaskType(benchmark::State &state)
{
    const int type = static_cast<int>(state.range(0));
    const LoadedFlight *flight = type == TaskThreeOptimised ? HalvedLongFlight() : LongFlight();
    if (!flight) {
        state.SkipWithError("test data not found");
        return;
    }
    // Kept on the heap: with the state on the stack, the Release build
    // (GCC 12, -O3) printed a stale distance instead of the one just scored.
    const auto state_ = std::make_unique<CompetitionState>(TaskOn(*flight, type));
    CompetitionState &s = *state_;
    TaskScoringOptions options;
    options.Threads = 2;
    const double peakBefore = PeakResidentMegabytes();
    TaskScoringRun run;
    for (auto _ : state) {
        run = ScoreTask(s, *flight, options);
        benchmark::DoNotOptimize(s.ResultDistance);
    }
    state.counters["fixes"] = run.ScoredPointCount;
    state.counters["distance_km"] = s.ResultDistance;
    state.counters["peak_growth_MB"] = PeakResidentMegabytes() - peakBefore;
}
BENCHMARK(ScoreTaskType)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
