// TIFF pictures: GeoTIFF calibration, the picture itself and its place on a canvas.
#include "fuzzkit.h"
#include "mapplacement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    const GeoTiffCalibration c = ReadGeoTiffCalibration(bytes);
    if (c.Georeferenced())
        PlaceFuzzedMap(c.TopLat, c.TopLon, c.LatPerPixel, c.LonPerPixel, c.Width, c.Height);
    QString error;
    ReadTiffPicture(bytes, error);
    return 0;
}
