// Decoding whole logger memories as the read-out windows do after a download.
// Targets: a full SkyTraq log flash (255 sectors, 1 MB) in under 100 ms;
// 64 MTK sectors (4 MB) in under 200 ms; a 2 MB Wintec log in under 100 ms;
// a full Digifly memory image and a 10-hour Syride flight in under 100 ms each.

#include "mainprogram/instruments/digifly/digiflymemory.h"
#include "mainprogram/instruments/mtk/mtklog.h"
#include "mainprogram/instruments/skytraq/skytraqlog.h"
#include "mainprogram/instruments/skytraq/skytraqprotocol.h"
#include "mainprogram/instruments/syride/syrideflight.h"
#include "mainprogram/instruments/wintec/wintecmemory.h"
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
    const rtl::TDateTime now = rtl::NowUtc();
    for (auto _ : state) {
        const MtkDecodeResult r = MtkDecodeLog(raw, now);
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
        const WintecDecodeResult r = WintecDecode(raw, Records, rtl::EncodeDate(2026, 12, 13));
        const auto entries = TrackEntries(r.Fixes, TrackEntryForm::WithoutEndDate);
        fixes = r.Fixes.size();
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["fixes"] = double(fixes);
    state.SetBytesProcessed(int64_t(state.iterations()) * raw.size());
}
BENCHMARK(BM_Wintec2MB)->Unit(benchmark::kMillisecond);

// A full Digifly image (129376 bytes): a chain of flights of 1800 points,
// each point with its position (seven bytes: every value changed by its
// bits), as "Alle Tracks auslesen" receives it.
void BM_DigiflyFullImage(benchmark::State &state)
{
    QByteArray image(DigiflyBufferSize, '\0');
    image[0] = 'y';
    auto pointer = [&image](int at, int index) {
        const int p = index + DigiflyPointerBase;
        image[at] = char(p >> 16);
        image[at + 1] = char((p >> 8) & 0xFF);
        image[at + 2] = char(p & 0xFF);
    };
    constexpr int Points = 1800, PointBytes = 7, FlightBytes = 3 + 10 + Points * PointBytes;
    pointer(1, 4);
    int at = 4, flights = 0;
    for (; at + FlightBytes + 3 < DigiflyBufferSize; at += FlightBytes, ++flights) {
        pointer(at, at + FlightBytes);
        const char header[10] = {4, 7, 26, 0, 0, 0, 0, 3, char(Points >> 8), char(Points & 0xFF)};
        image.replace(at + 3, 10, QByteArray(header, 10));
        for (int p = 0; p < Points; ++p) {
            // flags 0, t 0, x 1, e 0, then 3+4+3+2+3+3+7+7 bits of ones and zeros
            const char point[PointBytes] = {0, 0x02, 0, char(0x49), char(0x92), char(0x24), char(0x01)};
            image.replace(at + 13 + p * PointBytes, PointBytes, QByteArray(point, PointBytes));
        }
    }
    image[at] = image[at + 1] = image[at + 2] = char(0xFF);
    size_t points = 0;
    const rtl::TDateTime now = rtl::NowUtc();
    for (auto _ : state) {
        const DigiflyImage received = DigiflyImageFromReception(image);
        benchmark::DoNotOptimize(DigiflyChecksumOk(received));
        const DigiflyDecodeResult r = DecodeDigiflyImage(received.Bytes, true, now);
        points = 0;
        for (const TFlug &f : r.Flights)
            points += size_t(f.PointCount);
    }
    state.counters["flights"] = double(flights);
    state.counters["points"] = double(points);
}
BENCHMARK(BM_DigiflyFullImage)->Unit(benchmark::kMillisecond);

// A 10-hour Syride flight with pressure altitude (36000 records): expansion
// and decoding, without (argument 0) and with (1) the lines the window shows.
void BM_Syride10Hours(benchmark::State &state)
{
    const bool lines = state.range(0) != 0;
    constexpr int Records = 36000;
    QByteArray srd;
    auto be = [&srd](uint32_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            srd.append(char((v >> (8 * i)) & 0xFF));
    };
    srd.append(char(3)).append(char(16));
    be(1700000000, 4);
    be(0, 2);
    for (int k = 0; k < Records; ++k) {
        if (k % 60 == 0) {
            be(uint32_t(455000000 + 100 * k), 4);
            be(uint32_t(61000000 - 50 * k), 4);
            be(1000, 2);
            be(990, 2);
        } else {
            be(uint32_t(uint16_t(-100)), 2);
            be(50, 2);
            be(uint32_t(uint8_t(k % 3 - 1)), 1);
            be(0, 1);
        }
        srd.append(QByteArray("\x1E\x09\x14\x05\0\0\0\0\0", 9));
    }
    size_t fixes = 0;
    for (auto _ : state) {
        const SyrideExpansion e = ExpandSyrideFlight(srd, 4, 1700000000, lines);
        const SyrideDecoded d = DecodeSyrideFlight(e.Expanded, true, lines);
        fixes = d.Fixes.size();
        benchmark::DoNotOptimize(d.Lines.size());
    }
    state.counters["fixes"] = double(fixes);
    state.SetBytesProcessed(int64_t(state.iterations()) * srd.size());
}
BENCHMARK(BM_Syride10Hours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
