// The WPT waypoint reader over arbitrary bytes.
#include "fuzzkit.h"

#include "mainprogram/geodata/waypointreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ReadWptWaypoints(FuzzBytes(data, size), QStringLiteral("fuzz.wpt"));
    return 0;
}
