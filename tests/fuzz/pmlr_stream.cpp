// A captured "$PMLR" read-out stream through the splitter, the record
// receiver and the fix decoder, as the MLR (first byte even) or the
// Renschler window (odd) takes it.
#include "fuzzkit.h"

#include "mainprogram/instruments/mlr/pmlrprotocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const PmlrFlavour flavour = (data[0] & 1) ? PmlrFlavour::Renschler : PmlrFlavour::Mlr;
    const QByteArray stream = FuzzBytes(data + 1, size - 1);
    const PmlrStreamResult result = DecodePmlrStream(stream, flavour);
    PmlrChecksumReport(result.Identification);
    for (const TDownloadedFix &fix : result.Fixes)
        PmlrFixMemoLine(fix, QStringLiteral("Punkt"));
    return 0;
}
