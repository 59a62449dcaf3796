// The first read of a track in a new process: the read a user waits for
// after starting the program with a file. Every iteration starts this
// program again with --first-read; the child reads the shared 41 700-fix
// flight into the loaded flight once and prints how long that took, which
// is the iteration's time. The counter "cpu_ms" is the processor time of
// the read (what it costs on a machine shared with other work), and
// "process_ms" the child's whole life (start, read, exit).

#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/trackreader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

const char *const FirstReadSwitch = "--first-read";

QString testDataDir()
{
    const QString d = qEnvironmentVariable("VTX_TESTDATA", QStringLiteral(VTX_SOURCE_ROOT "/../shared/testdata"));
    return QDir(d).exists() ? d : QString();
}

QString sharedFlight()
{
    const QString dir = testDataDir();
    const QString name = dir + QStringLiteral("/igc/2023-10-28-XNA-150420-01.igc");
    return !dir.isEmpty() && QFile::exists(name) ? name : QString();
}

long long processCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// The child: one read from disk into the loaded flight, timed from before
// the file is opened to the filled flight. Prints the wall and processor
// nanoseconds and the fix count.
int firstRead(const char *fileName)
{
    // The program makes its loaded flight when the main window is first
    // shown, before a file can be chosen.
    LoadedFlight &flight = loadedFlight();
    const long long cpuStart = processCpuNs();
    const auto start = std::chrono::steady_clock::now();
    const TrackReadResult r = ReadTrackFile(QString::fromLocal8Bit(fileName), flight);
    const auto end = std::chrono::steady_clock::now();
    const long long cpu = processCpuNs() - cpuStart;
    if (r.Outcome != TrackReadOutcome::Read || !r.Messages.empty())
        return 1;
    std::printf("%lld %lld %d\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count()),
                cpu, r.FixCount);
    return 0;
}

QString g_self;

void BM_FirstReadInNewProcess(benchmark::State &state)
{
    const QString file = sharedFlight();
    if (file.isEmpty()) {
        state.SkipWithError("test data not found (../shared/testdata or VTX_TESTDATA)");
        return;
    }
    double processMs = 0;
    double cpuMs = 0;
    int fixes = 0;
    for (auto _ : state) {
        QProcess child;
        QElapsedTimer life;
        life.start();
        child.start(g_self, {QString::fromLatin1(FirstReadSwitch), file});
        if (!child.waitForFinished(30000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            state.SkipWithError("the reading process failed");
            return;
        }
        processMs += life.nsecsElapsed() / 1e6;
        const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
        if (out.size() != 3) {
            state.SkipWithError("the reading process printed no time");
            return;
        }
        cpuMs += out[1].toLongLong() / 1e6;
        fixes = out[2].toInt();
        state.SetIterationTime(out[0].toLongLong() / 1e9);
    }
    state.counters["fixes"] = fixes;
    state.counters["cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
    state.counters["process_ms"] = benchmark::Counter(processMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FirstReadInNewProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], FirstReadSwitch) == 0)
        return firstRead(argv[2]);
    QCoreApplication app(argc, argv);
    g_self = QCoreApplication::applicationFilePath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
