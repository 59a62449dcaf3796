// Raw elevation grids: the first four bytes give rows and columns (as a
// header would), the rest are the samples; then a lookup in the grid.
#include "fuzzkit.h"

#include "mainprogram/geodata/elevationgrid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const int rows = static_cast<int16_t>(data[0] << 8 | data[1]);
    const int cols = static_cast<int16_t>(data[2] << 8 | data[3]);
    DemData dem;
    QString error;
    if (!ReadDemGrid(FuzzBytes(data + 4, size - 4), rows, cols, dem.DemGrid, error))
        return 0;
    dem.DemRowCount = rows;
    dem.DemColCount = cols;
    dem.DemNorth = 0.83;
    dem.DemWest = 0.14;
    dem.DemLatStep = dem.DemLonStep = 1e-5;
    int16_t h = 0;
    DemSampleAt(dem, 0.83 - 1e-5 * rows / 2, 0.14 + 1e-5 * cols / 2, h);
    return 0;
}
