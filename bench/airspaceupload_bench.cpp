// The point reduction of the airspace upload on the largest airspace of the
// German OpenAir file (3128 boundary points), down to the 100 points of a
// Compeo with firmware 2.20 and to the 13 of the older firmware.
//
// Data: ../shared/testdata (or VTX_TESTDATA), as the tests find it.

#include "benchdata.h"
#include "mainprogram/instruments/upload/airspacereduction.h"

#include <benchmark/benchmark.h>

namespace {

struct Data {
    TAirspace largest;
    bool ok = false;

    Data()
    {
        AirspaceData airspaces;
        airspaces.AirspaceFileName = benchDataFile(QStringLiteral("openair/2026_03_Airspace_Germany_OA1.txt"));
        if (airspaces.AirspaceFileName.isEmpty() || !AirInit(airspaces).empty())
            return;
        for (int i = 1; i <= airspaces.AirspaceCount; ++i)
            if (airspaces.AirspaceList[i].PointCount > largest.PointCount)
                largest = airspaces.AirspaceList[i];
        ok = largest.PointCount > 0;
    }
};

const Data &data()
{
    static const Data d;
    return d;
}

void BM_ReduceLargestAirspace(benchmark::State &state)
{
    const Data &d = data();
    if (!d.ok) {
        state.SkipWithError("test data not found (set VTX_TESTDATA)");
        return;
    }
    const int limit = int(state.range(0));
    for (auto _ : state) {
        std::vector<bool> checked(d.largest.Points.size(), true);
        ReduceAirspacePoints(d.largest.Points, checked, limit);
        benchmark::DoNotOptimize(checked);
    }
    state.counters["points"] = double(d.largest.PointCount);
}

} // namespace

BENCHMARK(BM_ReduceLargestAirspace)->Arg(100)->Arg(13)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
