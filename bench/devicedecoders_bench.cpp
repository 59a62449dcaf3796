// Decoding whole logger memories as the read-out windows do after a download.
// Target: a full SkyTraq log flash (255 sectors, 1 MB) in under 100 ms.

#include "mainprogram/devices/skytraq/skytraqlog.h"
#include "mainprogram/devices/skytraq/skytraqprotocol.h"
#include "platform/datetime.h"

#include <QFile>
#include <benchmark/benchmark.h>

namespace {

constexpr int FullLogSectors = 255;

// The shared sample sector repeated when it is there; otherwise sectors of one
// full fix followed by compact fixes, the densest the chip writes.
QByteArray skytraqSector()
{
    QFile f(QStringLiteral(VTX_SOURCE_ROOT "/../shared/testdata/devices/skytraq.bin"));
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray s = f.read(SkytraqSectorSize);
        if (s.size() == SkytraqSectorSize)
            return s;
    }
    QByteArray s = QByteArray::fromHex("4000820c590fe0c20040 10df000b768c0047");
    for (int i = 0; s.size() + 8 <= SkytraqSectorSize; ++i)
        s += QByteArray::fromHex(i % 2 ? "8000000500410805" : "8000000500020002");
    s.append(QByteArray(SkytraqSectorSize - s.size(), char(0xFF)));
    return s;
}

void BM_SkytraqFullLog(benchmark::State &state)
{
    const QByteArray raw = skytraqSector().repeated(FullLogSectors);
    const rtl::TDateTime today = rtl::EncodeDate(2026, 12, 13);
    size_t fixes = 0;
    for (auto _ : state) {
        const SkytraqDecodeResult r = SkytraqDecodeLog(raw, today);
        const auto entries = TrackEntries(r.Fixes);
        fixes = r.Fixes.size();
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["fixes"] = double(fixes);
    state.SetBytesProcessed(int64_t(state.iterations()) * raw.size());
}
BENCHMARK(BM_SkytraqFullLog)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
