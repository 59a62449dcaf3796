// The hotspot reader over arbitrary bytes.
#include "fuzzkit.h"

#include "mainprogram/geodata/hotspotreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ReadHotspots(FuzzBytes(data, size), QStringLiteral("fuzz.txt"));
    return 0;
}
