// What a Compeo answers to the airspace commands, as the upload window reads
// it: the bytes through flow control and lines, then the memo's lines as
// names, "$PBRANS" codes and "$PBRCTRI" counts, for both firmware choices.
#include "fuzzkit.h"

#include "mainprogram/instruments/flytec/flytecwaypoints.h"
#include "mainprogram/instruments/upload/airspacesentences.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    PbrLineCollector receiver(true);
    const PbrLineCollector::Piece r = receiver.Feed(FuzzBytes(data, size));
    // An answer of a few hundred lines shows every path.
    const QStringList memo = r.Lines.mid(0, 512);
    for (int choice = 0; choice <= 2; ++choice) {
        const CompeoAnswerResult a = EvaluateCompeoAirspaceAnswer(memo, choice);
        if (a.Memo.size() < memo.size())
            __builtin_trap();   // the evaluation never drops a line
        // A second evaluation of its own memo (the next reception) holds too.
        EvaluateCompeoAirspaceAnswer(a.Memo, choice);
    }
    return 0;
}
