// The airspace check of a long flight against a national airspace file.
//
// Data: the 41 700-fix flight and the German OpenAir file of the shared test
// data (VTX_TESTDATA, or ../shared/testdata beside the source tree). The
// flight lies far from Germany; a second run moves it over southern Germany,
// where hundreds of airspaces lie within reach of every fix.

#include "mainprogram/flight/trackreader.h"
#include "mainprogram/geodata/airspaces.h"

#include <QDir>
#include <QFileInfo>
#include "benchdata.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

struct Data {
    AirspaceData airspaces;
    LoadedFlight flight;
    LoadedFlight movedFlight;
    bool ok = false;

    Data()
    {
        if (!LoadLongFlightAndGermanAirspaces(airspaces, flight))
            return;
        // The same flight with its first fix at 48.0 N 11.0 E.
        movedFlight.TrackPointCount = flight.TrackPointCount;
        for (int i = 1; i <= flight.TrackPointCount; ++i) {
            movedFlight.TrackLat[i] = flight.TrackLat[i] - flight.TrackLat[1] + 48.0 * kDeg;
            movedFlight.TrackLon[i] = flight.TrackLon[i] - flight.TrackLon[1] + 11.0 * kDeg;
            movedFlight.TrackAlt[i] = flight.TrackAlt[i];
        }
        ok = true;
    }
};

Data &data()
{
    static Data d;
    return d;
}

void run(benchmark::State &state, LoadedFlight &flight)
{
    if (!data().ok) {
        state.SkipWithError("test data not found (set VTX_TESTDATA)");
        return;
    }
    int inside = 0;
    for (auto _ : state) {
        inside = AirspacePunkte(flight, data().airspaces, true);
        benchmark::DoNotOptimize(inside);
    }
    state.counters["fixes"] = flight.TrackPointCount;
    state.counters["airspaces"] = data().airspaces.AirspaceCount;
    state.counters["inside"] = inside;
}

void BM_AirspaceCheckFlight(benchmark::State &state) { run(state, data().flight); }
void BM_AirspaceCheckFlightOverGermany(benchmark::State &state) { run(state, data().movedFlight); }

} // namespace

BENCHMARK(BM_AirspaceCheckFlight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AirspaceCheckFlightOverGermany)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
