// The CUP waypoint reader over arbitrary bytes.
#include "fuzzkit.h"

#include "mainprogram/geodata/waypointreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ReadCupWaypoints(FuzzBytes(data, size), QStringLiteral("fuzz.cup"));
    return 0;
}
