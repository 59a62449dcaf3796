// Splitting and decoding what the "$PMLR" and TopNavigator read-out windows
// receive, as they do once a read-out has ended.
// Targets: a 2 MB "$PMLR" stream (about 100 000 fixes) and a 65536-record
// TopNav transfer, each in under 100 ms.

#include "mainprogram/instruments/aircotec/topnavprotocol.h"
#include "mainprogram/instruments/mlr/pmlrprotocol.h"

#include <benchmark/benchmark.h>

namespace {

// The loop steps i by 14 while i is below 110 000. That gives 7858 full records and 110 012 fixes.
constexpr int PmlrFixes = 110000;
constexpr int FixesPerRecord = 14;

QByteArray PmlrStream()
{
    // Record 1 is "DEBUT", the data records are numbered from 2, and "FIN" takes the next number.
    // Each record ends in CRLF, and the record numbers wrap modulo 256.
    QByteArray stream = PmlrFrameRecord(1, "DEBUT") + "\r\n";
    int number = 2;
    for (int i = 0; i < PmlrFixes; i += FixesPerRecord, ++number) {
        QByteArray body;
        // Each data body starts with a zero byte and the count 14, followed by the 14 fix items.
        body.append('\0').append(char(FixesPerRecord));
        for (int k = 0; k < FixesPerRecord; ++k) {
            const quint32 v = quint32(i + k);
            char item[PmlrFixItemSize];
            for (int b = 0; b < PmlrFixItemSize; ++b)
                item[b] = char((v >> ((b % 4) * 8)) + quint32(b));
            body.append(item, PmlrFixItemSize);
        }
        stream += PmlrFrameRecord(quint8(number & 0xFF), body) + "\r\n";
    }
    return stream + PmlrFrameRecord(quint8(number & 0xFF), "FIN") + "\r\n";
}

void BM_PmlrStream(benchmark::State &state)
{
    const QByteArray stream = PmlrStream();
    size_t fixes = 0;
    for (auto _ : state) {
        const PmlrStreamResult r = DecodePmlrStream(stream, PmlrFlavour::Mlr);
        fixes = r.Fixes.size();
        benchmark::DoNotOptimize(r.Fixes.data());
    }
    state.counters["fixes"] = double(fixes);
    // The bytes of the whole stream per iteration, so the report shows the decoding throughput.
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
}
BENCHMARK(BM_PmlrStream)->Unit(benchmark::kMillisecond);

QByteArray TopNavStream()
{
    QByteArray t = TopNavWithChecksum("@xc16041A2B0011080309153001FFFF01200") + "\r\n";
    for (int i = 0; i < TopNavCapacity; ++i) {
        // rightJustified pads but does not cut, so right(4) keeps the last four hex digits once a
        // value passes FFFF. For i = 0 the record before its checksum is
        // "0001000003116520FBE15006B8".
        const QByteArray r = QByteArray::number(i + 1, 16).rightJustified(4, '0').right(4)
                             + QByteArray::number(i, 16).rightJustified(4, '0').right(4) + "03"
                             + QByteArray::number(1140000 + i, 16).rightJustified(6, '0')
                             + QByteArray::number(0xFBE150 + i % 1000, 16).rightJustified(6, '0') + "06B8";
        // Upper-cased before the checksum is added.
        t += TopNavWithChecksum(r.toUpper()) + "\r\n";
    }
    return t;
}

void BM_TopNavTransfer(benchmark::State &state)
{
    const QByteArray transfer = TopNavStream();
    size_t fixes = 0;
    for (auto _ : state) {
        const TopNavTransfer t = DecodeTopNavTransfer(transfer);
        fixes = t.Fixes.size();
        benchmark::DoNotOptimize(t.Fixes.data());
    }
    state.counters["fixes"] = double(fixes);
    state.SetBytesProcessed(int64_t(state.iterations()) * transfer.size());
}
BENCHMARK(BM_TopNavTransfer)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
