// An IQ / AV memo-mode dump through the decoder, checked and unchecked, and
// the lines the window shows of it.
#include "fuzzkit.h"

#include "mainprogram/instruments/flytec/memodump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    MemoExpectedLength(bytes);
    for (const bool check : {true, false}) {
        MemoFlight f;
        if (DecodeMemoDump(bytes, check, f) == MemoDecode::Ok)
            MemoFlightLines(f, MemoWords());
    }
    return 0;
}
