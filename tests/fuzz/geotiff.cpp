// TIFF pictures: GeoTIFF calibration, the picture itself and its place on a canvas.
#include "fuzzkit.h"
#include "mapplacement.h"

namespace {

// Pictures up to this size are decoded. A larger one decodes alike, only
// for longer (a file of 4 KB may claim 40 million pixels); that sizes
// beyond what a file can hold are refused unread is left to the tests.
constexpr quint64 FuzzMaxPixels = 1 << 16;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    const GeoTiffCalibration c = ReadGeoTiffCalibration(bytes);
    if (c.Georeferenced())
        PlaceFuzzedMap(c.TopLat, c.TopLon, c.LatPerPixel, c.LonPerPixel, c.Width, c.Height);
    if (quint64(uint32_t(c.Width)) * uint32_t(c.Height) <= FuzzMaxPixels) {
        QString error;
        ReadTiffPicture(bytes, error);
    }
    return 0;
}
