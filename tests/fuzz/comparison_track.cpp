// The comparison-track reader (B records of an IGC file) over arbitrary bytes.
#include "fuzzkit.h"

#include "mainprogram/flight/comparisontracks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ComparisonTrack slot;
    StoreComparisonTrack(slot, ReadComparisonTrack(FuzzBytes(data, size)));
    return 0;
}
