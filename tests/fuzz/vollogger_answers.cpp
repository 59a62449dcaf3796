// The VolLogger's status and track answers: lines, page count, the track
// list and the IGC file of every listed track.
#include "fuzzkit.h"

#include "mainprogram/flight/igcheader.h"
#include "mainprogram/instruments/vollogger/vollogevaluation.h"
#include "mainprogram/varios/vollogger/vollogigc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray answer = FuzzBytes(data, size);
    VolLogEvaluateStatus(answer);
    const VolLogTrackResult r = VolLogEvaluateTracks(answer);
    const VolLogTrackList list = VolLogListTracks(r.Lines);
    const TIgcHeader header;
    // A fixed moment for the closing L lines.
    const rtl::TDateTime now = 46000.5;
    for (int t = 1; t <= int(list.Tracks.size()); ++t) {
        VolLogTrackEntry(list.Tracks[size_t(t - 1)], t);
        VolLogIgcLines(r.Lines, list, t, true, header, now);
        VolLogIgcLines(r.Lines, list, t, false, header, now);
    }
    return 0;
}
