// Calibrated-map files, and where the map they calibrate lands on a canvas.
#include "fuzzkit.h"
#include "mapplacement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MapFileCalibration c;
    QString error;
    if (ReadMapFile(FuzzBytes(data, size), c, error))
        PlaceFuzzedMap(c.TopLat, c.TopLon, c.LatPerPixel, c.LonPerPixel, c.PixWidth, c.PixHeight);
    return 0;
}
