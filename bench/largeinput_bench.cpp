// Very large IGC files: a logger that recorded for days at one fix a
// second, or a file glued together by hand. The reader keeps the first
// TrackCapacity fixes and drops the rest, but it still has to get through
// every line, so its time should grow with the file and its memory stay near
// the file's size. Each size is read in a new process so that the peak
// resident size ("peak_mb", from getrusage) belongs to that one read;
// "file_mb" is the file's size for comparison.

#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/trackreader.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {

const char *const ReadSwitch = "--read";

QString g_self;
QTemporaryDir *g_dir = nullptr;

// An IGC file of `records` B records, one a second from midnight on, with
// altitudes and positions that change a little on every line.
QString largeIgc(int records)
{
    const QString name = g_dir->filePath(QStringLiteral("large-%1.igc").arg(records));
    if (QFile::exists(name))
        return name;
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    QByteArray chunk;
    chunk.reserve(1 << 20);
    chunk += "AXXX001\r\nHFDTE010124\r\nHFPLTPILOT:Test\r\n";
    char line[64];
    for (int i = 0; i < records; ++i) {
        const int t = i % 86400;
        const int lat = 30000 + (i % 20000);
        const int lon = 40000 + (i / 7 % 20000);
        const int alt = 1000 + i % 1500;
        const int n = std::snprintf(line, sizeof line, "B%02d%02d%02d47%05dN011%05dEA%05d%05d\r\n",
                                    t / 3600, t / 60 % 60, t % 60, lat, lon, alt, alt + 20);
        chunk.append(line, n);
        if (chunk.size() > (1 << 20) - 64) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
    return name;
}

// The child: one read, then its wall time, peak resident size and the fix
// and record counts on one line.
int readOnce(const char *fileName)
{
    LoadedFlight &flight = loadedFlight();
    const auto start = std::chrono::steady_clock::now();
    const TrackReadResult r = ReadTrackFile(QString::fromLocal8Bit(fileName), flight);
    const auto end = std::chrono::steady_clock::now();
    if (r.Outcome != TrackReadOutcome::Read)
        return 1;
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("%lld %ld %d %d\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count()),
                u.ru_maxrss, r.FixCount, r.RecordCount);
    return 0;
}

void BM_LargeIgcRead(benchmark::State &state)
{
    const QString file = largeIgc(static_cast<int>(state.range(0)));
    if (file.isEmpty()) {
        state.SkipWithError("could not write the test file");
        return;
    }
    long peakKb = 0;
    int fixes = 0, records = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(g_self, {QString::fromLatin1(ReadSwitch), file});
        if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            state.SkipWithError("the reading process failed");
            return;
        }
        const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
        if (out.size() != 4) {
            state.SkipWithError("the reading process printed no figures");
            return;
        }
        state.SetIterationTime(out[0].toLongLong() / 1e9);
        peakKb = std::max(peakKb, out[1].toLong());
        fixes = out[2].toInt();
        records = out[3].toInt();
    }
    state.counters["records"] = records;
    state.counters["fixes"] = fixes;
    state.counters["peak_mb"] = peakKb / 1024.0;
    state.counters["file_mb"] = QFile(file).size() / 1048576.0;
}
BENCHMARK(BM_LargeIgcRead)->Arg(500000)->Arg(5000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], ReadSwitch) == 0)
        return readOnce(argv[2]);
    QCoreApplication app(argc, argv);
    g_self = QCoreApplication::applicationFilePath();
    QTemporaryDir dir;
    g_dir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
