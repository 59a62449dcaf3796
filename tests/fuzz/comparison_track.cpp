// The comparison-track reader (B records of an IGC file) over arbitrary bytes.
#include "fuzzkit.h"

#include "mainprogram/flight/comparisontracks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ComparisonTrack slot;
    // A small capacity, as for the track reader: the thinning runs on short
    // inputs too, and the collector's storage is quick to make.
    StoreComparisonTrack(slot, ReadComparisonTrack(FuzzBytes(data, size), {}, FuzzTrackCapacity));
    return 0;
}
