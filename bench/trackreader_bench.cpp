// Reading IGC tracks into the loaded flight: a real 41 700-fix flight, and a
// generated 200 000-fix file that the reader thins to the capacity.

#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/trackreader.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cmath>
#include <random>

namespace {

QString testDataDir()
{
    // Falls back to the shared test data beside the source tree. Returns an empty string when the
    // directory does not exist, which BM_ReadRealFlight41700 treats as missing data.
    const QString d = qEnvironmentVariable("VTX_TESTDATA", QStringLiteral(VTX_SOURCE_ROOT "/../shared/testdata"));
    return QDir(d).exists() ? d : QString();
}

QByteArray generatedFlight(int fixes)
{
    // The fixed seed 42 makes every run produce the same bytes.
    QByteArray out = "AXVT001\r\nHFDTE150711\r\nHFPLTPILOT:Bench\r\nI013638FXA\r\n";
    std::mt19937 rng(42);
    std::normal_distribution<double> turn(0, 0.15);
    // Positions are in thousandths of a minute (degrees × 60 000). The heading is a random walk
    // with a standard deviation of 0.15 rad, and each fix moves 8 units north and 12 east, scaled
    // by the heading.
    double lat = 46.5 * 60000, lon = 8.0 * 60000, heading = 0;
    int alt = 1500;
    for (int i = 0; i < fixes; ++i) {
        heading += turn(rng);
        lat += 8 * std::cos(heading);
        lon += 12 * std::sin(heading);
        alt += static_cast<int>(rng() % 7) - 3;
        // Time starts at 10:00:00 and advances one second per fix. It wraps at midnight, twice in
        // 200 000 fixes.
        const int sec = (36000 + i) % 86400;
        const int la = static_cast<int>(lat), lo = static_cast<int>(lon);
        out += QString::asprintf("B%02d%02d%02d%02d%05dN%03d%05dEA%05d%05d%03d\r\n", sec / 3600, sec / 60 % 60, sec % 60,
                                    la / 60000, la % 60000, lo / 60000, lo % 60000, alt, alt + 40, 12).toLatin1();
    }
    return out;
}

void readBytes(benchmark::State &state, const QString &name, const QByteArray &bytes, int expectedFixes)
{
    LoadedFlight &lf = loadedFlight();
    for (auto _ : state) {
        // Each iteration reads into the same global loaded flight. Any other fix count, or any
        // message, stops the run with an error.
        const TrackReadResult r = ReadTrack(name, bytes, lf);
        benchmark::DoNotOptimize(r.FixCount);
        if (r.FixCount != expectedFixes || !r.Messages.empty()) {
            state.SkipWithError("unexpected read result");
            break;
        }
    }
    state.counters["fixes"] = lf.TrackPointCount;
    state.counters["dropped"] = lf.DroppedFixCount;
}

void BM_ReadRealFlight41700(benchmark::State &state)
{
    const QString dir = testDataDir();
    QFile f(dir + QStringLiteral("/igc/2023-10-28-XNA-150420-01.igc"));
    if (dir.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        state.SkipWithError("test data not found");
        return;
    }
    // 41 703 fixes are expected from the real file.
    readBytes(state, f.fileName(), f.readAll(), 41703);
}
BENCHMARK(BM_ReadRealFlight41700)->Unit(benchmark::kMillisecond);

void BM_ReadGenerated200000Thinned(benchmark::State &state)
{
    static const QByteArray bytes = generatedFlight(200000);
    // The reader must thin the 200 000 fixes to exactly TrackCapacity, with no message.
    readBytes(state, QStringLiteral("generated.igc"), bytes, TrackCapacity);
}
BENCHMARK(BM_ReadGenerated200000Thinned)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
