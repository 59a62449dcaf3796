// The GPX waypoint reader over arbitrary bytes.
#include "fuzzkit.h"

#include "mainprogram/geodata/waypointreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ReadGpxWaypoints(FuzzBytes(data, size), QStringLiteral("fuzz.gpx"));
    return 0;
}
