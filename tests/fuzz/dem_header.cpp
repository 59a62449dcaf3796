// Elevation-grid headers and SRTM tile names over arbitrary text.
#include "fuzzkit.h"

#include "mainprogram/geodata/elevationgrid.h"
#include "platform/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = rtl::SplitLines(rtl::Decode(FuzzBytes(data, size)));
    DemGeometry g;
    QString error;
    ReadDemHeader(lines, g, error);
    if (!lines.isEmpty())
        SrtmTileGeometry(lines.first(), g, error);
    return 0;
}
