// The answers of the instruments to a waypoint upload, identification or
// read-back, cut into receive events as the first byte says, through every
// family's evaluation.
#include "fuzzkit.h"

#include "mainprogram/instruments/flytec/flytecwaypoints.h"
#include "mainprogram/instruments/upload/uploadsentences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int piece = 1 + data[0] % 64;
    const QByteArray stream = FuzzBytes(data + 1, size - 1);
    PbrLineCollector compeo(true);
    Flytec6015Receiver flytec;
    MlrAnswerReader mlr;
    ReadBackTally tally;
    QStringList memo;
    for (qsizetype i = 0; i < stream.size(); i += piece) {
        const QByteArray chunk = stream.mid(i, piece);
        for (const QString &line : compeo.Feed(chunk).Lines)
            EvaluateCompeoLine(line, tally, memo);
        flytec.Feed(chunk, (data[0] & 1) != 0, tally, memo);
        mlr.Feed(i == 0 ? "DEBUT\r\n" + chunk : chunk, tally);
    }
    EvaluatePfmwplText(stream, tally, memo);
    PilotIdVerdict(tally);
    return 0;
}
