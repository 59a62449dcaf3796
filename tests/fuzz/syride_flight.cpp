// The Syride flight expansion and decoding over an arbitrary stored flight,
// for every device kind; the expanded file holds whole records only, each
// decoded to a fix or counted as dropped.
#include "fuzzkit.h"

#include "mainprogram/instruments/syride/syrideflight.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = FuzzBytes(data, size);
    for (const int kind : {0, 3, 4}) {
        const SyrideExpansion e = ExpandSyrideFlight(input, kind, 1700000000, kind == 4);
        if (e.Records > 0 && (e.Expanded.size() - SyrideFileHeaderBytes) % SyrideFullRecordBytes(e.Qne) != 0)
            __builtin_trap();
        for (const bool qne : {false, true}) {
            const SyrideDecoded d = DecodeSyrideFlight(e.Expanded, qne, kind == 4);
            if (qne == e.Qne && int(d.Fixes.size()) + d.Dropped != e.Records)
                __builtin_trap();
        }
        DecodeSyrideFlight(input, kind == 4);
    }
    return 0;
}
