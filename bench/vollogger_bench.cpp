// Evaluating a VolLogger track download as the read-out window does once the
// line is quiet: lines, A records, the memo's share of B records, and the
// track list made from the lines.
// Target: a 4 MB download (about 100 000 lines) in under 200 ms.

#include "mainprogram/instruments/vollogger/vollogevaluation.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int DownloadBytes = 4 * 1024 * 1024;
constexpr int FixesPerTrack = 5000;

QByteArray Download()
{
    QByteArray text;
    text.reserve(DownloadBytes + 4096);
    int fix = 0;
    while (text.size() < DownloadBytes) {
        text += "AVLG001 VolLogger USB FW2.2\r\nHFDTE030808\r\nHFPLTPILOT: Hans\r\nHFGTYGLIDERTYPE: Alpha 7\r\n"
                "HFGIDGLIDERID: D-1\r\nHFDTM100GPSDATUM: WGS-84\r\n";
        for (int i = 0; i < FixesPerTrack && text.size() < DownloadBytes; ++i, ++fix) {
            const int s = fix % 86400;
            text += "B" + QByteArray::number(s / 3600).rightJustified(2, '0')
                    + QByteArray::number(s / 60 % 60).rightJustified(2, '0') + QByteArray::number(s % 60).rightJustified(2, '0')
                    + "4708123N00928456EA0120001300\r\n";
        }
        text += "G3A7F0C11D2E4F5061728394A5B6C7D8E\r\nG0112233445566778899AABBCCDDEEFF0\r\n";
    }
    return text;
}

void BM_VolLoggerTrackDownload(benchmark::State &state)
{
    const QByteArray answer = Download();
    qsizetype lines = 0;
    size_t tracks = 0;
    for (auto _ : state) {
        const VolLogTrackResult r = VolLogEvaluateTracks(answer);
        const VolLogTrackList list = VolLogListTracks(r.Lines);
        lines = r.Lines.size();
        tracks = list.Tracks.size();
        benchmark::DoNotOptimize(r.MemoLines.data());
    }
    state.counters["lines"] = double(lines);
    state.counters["tracks"] = double(tracks);
    state.SetBytesProcessed(int64_t(state.iterations()) * answer.size());
}
BENCHMARK(BM_VolLoggerTrackDownload)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
