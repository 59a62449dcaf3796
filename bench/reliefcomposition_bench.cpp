// The relief of a 1000 x 1000 map picture over a real SRTM tile, and the
// raster map laid over it.
//
// Data: srtm/N47E009.hgt of the shared test data (VTX_TESTDATA, or
// ../shared/testdata beside the source tree). The view is the Alpstein and
// the Rhine valley, 47.15 - 47.55 N, 9.3 - 9.9 E, inside the tile.

#include "mainprogram/map/mapstate.h"
#include "mainprogram/map/reliefcomposition.h"

#include <benchmark/benchmark.h>

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;
constexpr int kSize = 1000;

QString testDataDir()
{
    QString dir = qEnvironmentVariable("VTX_TESTDATA");
    if (dir.isEmpty())
        dir = QStringLiteral(VTX_SOURCE_ROOT "/../shared/testdata");
    return dir;
}

struct Data {
    DemData dem;
    MapExtent view{47.55 * kDeg, 47.15 * kDeg, 9.9 * kDeg, 9.3 * kDeg};
    bool ok = false;

    Data()
    {
        dem.DemFilePath = testDataDir() + QStringLiteral("/srtm/");
        dem.DemFileName = QStringLiteral("N47E009.hgt");
        ok = DEMinit(dem).Loaded;
    }
};

Data &data()
{
    static Data d;
    return d;
}

void run(benchmark::State &state, const ReliefOptions &options)
{
    if (!data().ok) {
        state.SkipWithError("test data not found (set VTX_TESTDATA)");
        return;
    }
    for (auto _ : state) {
        ReliefResult r = Hoehenkarte(data().dem, data().view, kSize, kSize, options);
        benchmark::DoNotOptimize(r.Picture.constBits());
    }
    state.counters["pixels"] = kSize * kSize;
}

// The design's default: interpolated.
void BM_ReliefInterpolated(benchmark::State &state)
{
    run(state, ReliefOptions{});
}

// Everything on: interpolation, contour bands, shading.
void BM_ReliefContoursShaded(benchmark::State &state)
{
    ReliefOptions o;
    o.ContourLines = true;
    o.Shading = true;
    run(state, o);
}

void BM_ReliefNearestSample(benchmark::State &state)
{
    ReliefOptions o;
    o.Interpolate = false;
    run(state, o);
}

// A map picture of 4000 x 4000 pixels laid over the relief by OR.
void BM_RasterMapOverRelief(benchmark::State &state)
{
    QImage map(4000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < map.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(map.scanLine(y));
        for (int x = 0; x < map.width(); ++x)
            line[x] = qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF);
    }
    QImage canvas(kSize, kSize, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    for (auto _ : state) {
        ComposeRasterMap(canvas, map, {-500, -300, 1800, 1500, false}, RopSrcPaint);
        benchmark::DoNotOptimize(canvas.constBits());
    }
}

} // namespace

BENCHMARK(BM_ReliefInterpolated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReliefContoursShaded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReliefNearestSample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RasterMapOverRelief)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
