// The KML export of a long flight with every airspace of a national file:
// the coloured track (one placemark per segment) and the airspace bodies
// with their walls. Target: under 3 s, memory flat (the document is
// streamed to the file, so the peak memory must not grow with its size).
//
// Data: the 41 700-fix flight and the German OpenAir file of the shared test
// data (VTX_TESTDATA, or ../shared/testdata beside the source tree).

#include "mainprogram/flight/trackreader.h"
#include "mainprogram/flight/xcresult.h"
#include "mainprogram/geodata/airspaces.h"
#include "mainprogram/geodata/kmlexport.h"

#include "benchdata.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

struct Data {
    AirspaceData airspaces;
    XcResult result;
    bool ok = false;

    Data()
    {
        ok = LoadLongFlightAndGermanAirspaces(airspaces, loadedFlight());
    }
};

Data &data()
{
    static Data d;
    return d;
}

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_KmlExportAllAirspaces(benchmark::State &state)
{
    if (!data().ok) {
        state.SkipWithError("test data not found (set VTX_TESTDATA)");
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("flight.kml"));
    KmlOptions options;
    options.ColourBySpeed = true;
    options.Option = 1;
    options.AirspaceOption = 3;
    KmlSource source;
    source.Flight = &loadedFlight();
    source.Result = &data().result;
    source.Airspaces = &data().airspaces;
    const long rssBefore = peakRssKb();
    qint64 size = 0;
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        WriteKml(file, source, options);
        size = file.size();
    }
    state.counters["fixes"] = loadedFlight().TrackPointCount;
    state.counters["airspaces"] = data().airspaces.AirspaceCount;
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
    state.counters["peak_growth_MB"] = static_cast<double>(peakRssKb() - rssBefore) / 1024.0;
}

} // namespace

BENCHMARK(BM_KmlExportAllAirspaces)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
