// The PC-Graph barogram reader over arbitrary bytes.
#include "fuzzkit.h"

#include "mainprogram/flight/barogramfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ReadPcGraphBarogram(FuzzBytes(data, size));
    return 0;
}
