// Decoding whole logger memories as the read-out windows do after a download.
// Targets: a full SkyTraq log flash (255 sectors, 1 MB) in under 100 ms;
// 64 MTK sectors (4 MB) in under 200 ms; a 2 MB Wintec log in under 100 ms.

#include "mainprogram/devices/mtk/mtklog.h"
#include "mainprogram/devices/skytraq/skytraqlog.h"
#include "mainprogram/devices/skytraq/skytraqprotocol.h"
#include "mainprogram/devices/wintec/wintecmemory.h"
#include "platform/datetime.h"

#include <QFile>
#include <benchmark/benchmark.h>

namespace {

constexpr int FullLogSectors = 255;

// The shared sample sector repeated when it is there; otherwise sectors of one
// full fix followed by compact fixes, the densest the chip writes.
QByteArray sharedSector(const char *name, int size)
{
    QFile f(QStringLiteral(VTX_SOURCE_ROOT "/../shared/testdata/devices/") + QLatin1String(name));
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray s = f.read(size);
        if (s.size() == size)
            return s;
    }
    return {};
}

QByteArray skytraqSector()
{
    if (QByteArray s = sharedSector("skytraq.bin", SkytraqSectorSize); !s.isEmpty())
        return s;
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

// The shared MTK sector (satellite entries in every record) when it is
// there; otherwise a sector full of the window's basic records.
QByteArray mtkSector()
{
    if (QByteArray s = sharedSector("mtk_logger_bt-qt1000xt.bin", MtkSectorSize); !s.isEmpty())
        return s;
    QByteArray s(MtkHeaderSize, char(0xFF));
    s[2] = char(MtkFormatBasic);
    s[3] = s[4] = s[5] = 0;
    s.replace(508, 4, QByteArray(4, char(0xBB)));
    const QByteArray record = QByteArray::fromHex("C0A8A6550100" "000000000050 4A40" "0000000000002040" "0000C842" "2A00");
    while (s.size() + record.size() <= MtkSectorSize)
        s += record;
    s.append(QByteArray(MtkSectorSize - s.size(), char(0xFF)));
    return s;
}

void BM_MtkLog64Sectors(benchmark::State &state)
{
    const QByteArray raw = mtkSector().repeated(64);
    size_t fixes = 0;
    for (auto _ : state) {
        const MtkDecodeResult r = MtkDecodeLog(raw);
        const auto entries = TrackEntries(r.Fixes);
        fixes = r.Fixes.size();
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["fixes"] = double(fixes);
    state.SetBytesProcessed(int64_t(state.iterations()) * raw.size());
}
BENCHMARK(BM_MtkLog64Sectors)->Unit(benchmark::kMillisecond);

// A 2 MB Wintec log: one point a second, a new track every 2000 points.
void BM_Wintec2MB(benchmark::State &state)
{
    constexpr int Records = 2 * 1024 * 1024 / WintecRecordSize;
    QByteArray raw;
    raw.reserve(Records * WintecRecordSize);
    for (int i = 0; i < Records; ++i) {
        const int s = i % 86400;
        const uint32_t packed = uint32_t(11) << 26 | 1u << 22 | uint32_t(1 + i / 86400) << 17
            | uint32_t(s / 3600) << 12 | uint32_t(s / 60 % 60) << 6 | uint32_t(s % 60);
        const uint16_t flags = i % 2000 == 0 ? 1 : 0;
        const int32_t lat = 475000000 + i, lon = 112500000 - i;
        const int16_t alt = int16_t(1000 + i % 500);
        raw.append(reinterpret_cast<const char *>(&flags), 2).append(reinterpret_cast<const char *>(&packed), 4);
        raw.append(reinterpret_cast<const char *>(&lat), 4).append(reinterpret_cast<const char *>(&lon), 4);
        raw.append(reinterpret_cast<const char *>(&alt), 2);
    }
    size_t fixes = 0;
    for (auto _ : state) {
        const WintecDecodeResult r = WintecDecode(raw, Records);
        const auto entries = TrackEntries(r.Fixes, TrackEntryForm::WithoutEndDate);
        fixes = r.Fixes.size();
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["fixes"] = double(fixes);
    state.SetBytesProcessed(int64_t(state.iterations()) * raw.size());
}
BENCHMARK(BM_Wintec2MB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
