// The relief of the view and the raster map over it, on small grids and
// pictures whose every pixel can be worked out by hand.

#include "mainprogram/map/mapstate.h"
#include "mainprogram/map/reliefcomposition.h"

#include <QColor>
#include <gtest/gtest.h>
#include <cmath>

namespace {

constexpr int32_t rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

constexpr double Step = 0.001;   // radians between samples
constexpr int16_t NoData = -32768;

// A grid of the given rows whose sample [r][c] lies at latitude
// 0.5 - r * Step, longitude 0.1 + c * Step.
DemData grid(const std::vector<std::vector<int16_t>> &rows)
{
    DemData d;
    d.DemGrid = rows;
    d.DemRowCount = static_cast<int>(rows.size());
    d.DemColCount = static_cast<int>(rows.front().size());
    d.DemNoData = NoData;
    d.DemNorth = 0.5;
    d.DemWest = 0.1;
    d.DemLatStep = Step;
    d.DemLonStep = Step;
    return d;
}

// A view whose w x h pixels fall on the samples: pixel (x, y) is sample [y][x].
MapExtent viewOnSamples(const DemData &d, int w, int h)
{
    return {d.DemNorth, d.DemNorth - h * Step, d.DemWest + w * Step, d.DemWest};
}

const std::vector<std::vector<int16_t>> Ramp = {{100, 200, 300}, {400, 500, 600}, {700, 800, 900}};

TEST(ReliefColour, ModelsAtTheirEdges)
{
    struct Case {
        int model;
        bool flatland;
        double h;
        int32_t colour;
    } cases[] = {
        {ReliefModelStandard, false, 0.0, rgb(0, 0, 197)},
        {ReliefModelStandard, false, 0.5, rgb(94, 197, 0)},
        {ReliefModelStandard, false, 1.0, rgb(64, 0, 0)},
        {ReliefModelBunt, false, 0.5, rgb(207, 0, 0)},
        {ReliefModelBunt, false, 0.0, rgb(0, 0, 0)},
        {ReliefModelBunt, false, 1.0, rgb(0, 0, 0)},
        {0, false, 0.5, rgb(207, 0, 0)},   // the reset's 0 draws as the bright model
        {ReliefModelContrast, false, 0.5, rgb(96, 207, 0)},
        {ReliefModelContrast, false, 0.5001, rgb(69, 207, 96)},
        {ReliefModelContrast, false, 0.0, rgb(96, 0, 207)},
        {ReliefModelContrast, false, 1.0, rgb(207, 0, 96)},
        {ReliefModelGrey, false, 0.5, rgb(128, 128, 128)},   // 127.5 to even
        {ReliefModelGrey, false, 1.5, rgb(0, 0, 0)},         // out of range: as 0
        {ReliefModelGrey, false, -0.2, rgb(0, 0, 0)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReliefColour(c.h, c.model, c.flatland), c.colour) << c.model << " " << c.h;
    EXPECT_EQ(ReliefColour(0.1, ReliefModelStandard, true), ReliefColour(std::log10(1.9), ReliefModelStandard, false));
    EXPECT_EQ(HalveColour(rgb(255, 3, 128)), rgb(127, 1, 64));
    EXPECT_EQ(ScaleColour(rgb(255, 3, 129)), rgb(170, 2, 86));
}

TEST(ReliefColour, TableWithContourBands)
{
    ReliefOptions o;
    o.ContourLines = true;
    const ReliefColorTable t = ReliefColors(o);
    for (int k : {0, 100, 111, 1000, 911})
        EXPECT_EQ(t[k], ReliefColour(k / 1000.0, ReliefModelStandard, false)) << k;
    for (int k : {1, 10, 101, 110, 901, 910})
        EXPECT_EQ(t[k], HalveColour(ReliefColour(k / 1000.0, ReliefModelStandard, false))) << k;
    EXPECT_EQ(t[ReliefOutsideCode], 0);
    EXPECT_EQ(t[ReliefNoDataCode], rgb(128, 128, 128));
}

TEST(ReliefLevels, NearestSampleAndInterpolation)
{
    const DemData d = grid(Ramp);
    const MapExtent view = viewOnSamples(d, 3, 3);
    const ReliefHeightRange range = ReliefVisibleRange(d, view);
    EXPECT_EQ(range.Max, 900);
    EXPECT_EQ(range.Min, 100);

    const ReliefPixelGrid plain = ReliefLevels(d, view, 3, 3, range, false);
    EXPECT_EQ(plain.Level(0, 0), 0);
    EXPECT_EQ(plain.Level(1, 1), 500);
    EXPECT_EQ(plain.Level(2, 2), 1000);   // the last row and column show their sample

    const ReliefPixelGrid smooth = ReliefLevels(d, view, 3, 3, range, true);
    // Weights 10, 1/1.1, 1/1.1, 1/4.1 on 100, 200, 400, 500: 138.2 m.
    EXPECT_EQ(smooth.Level(0, 0), 47);
    EXPECT_EQ(smooth.Level(2, 0), ReliefOutsideCode);   // needs the next column
    EXPECT_EQ(smooth.Level(0, 2), ReliefOutsideCode);   // needs the next row

    // A view beside the grid is all outside.
    const MapExtent away{view.North + 1, view.South + 1, view.East, view.West};
    const ReliefPixelGrid outside = ReliefLevels(d, away, 3, 3, ReliefVisibleRange(d, away), false);
    for (int16_t v : outside.Levels)
        EXPECT_EQ(v, ReliefOutsideCode);
}

TEST(ReliefLevels, MissingSamplesFlatViewsAndClampedLevels)
{
    std::vector<std::vector<int16_t>> rows = Ramp;
    rows[1][1] = NoData;
    const DemData d = grid(rows);
    const MapExtent view = viewOnSamples(d, 3, 3);
    const ReliefHeightRange range = ReliefVisibleRange(d, view);
    EXPECT_EQ(ReliefLevels(d, view, 3, 3, range, false).Level(1, 1), ReliefNoDataCode);
    // Every interpolated pixel with the missing sample among its four.
    const ReliefPixelGrid smooth = ReliefLevels(d, view, 3, 3, range, true);
    EXPECT_EQ(smooth.Level(0, 0), ReliefNoDataCode);
    EXPECT_EQ(smooth.Level(1, 1), ReliefNoDataCode);

    // One height in view: the range is widened about it.
    const DemData flat = grid({{250, 250}, {250, 250}});
    const ReliefHeightRange one = ReliefVisibleRange(flat, viewOnSamples(flat, 2, 2));
    EXPECT_EQ(one.Min, 249);
    EXPECT_EQ(one.Max, 251);
    const DemData sea = grid({{0, 0}, {0, 0}});
    const ReliefHeightRange zero = ReliefVisibleRange(sea, viewOnSamples(sea, 2, 2));
    EXPECT_EQ(zero.Min, 0);
    EXPECT_EQ(zero.Max, 1);

    // Heights beyond the range still land on the colour table.
    const ReliefHeightRange narrow{500, 400};
    for (bool interpolate : {false, true}) {
        const ReliefPixelGrid g = ReliefLevels(grid(Ramp), view, 3, 3, narrow, interpolate);
        for (int16_t v : g.Levels)
            EXPECT_TRUE((v >= 0 && v <= ReliefTopLevel) || v == ReliefOutsideCode) << v;
    }
    EXPECT_EQ(ReliefLevels(grid(Ramp), view, 3, 3, narrow, false).Level(0, 0), 0);
    EXPECT_EQ(ReliefLevels(grid(Ramp), view, 3, 3, narrow, false).Level(2, 2), ReliefTopLevel);
    // A view with no sample at all gives the empty range; still no level
    // outside the table.
    const ReliefHeightRange empty;
    for (int16_t v : ReliefLevels(grid(Ramp), view, 3, 3, empty, true).Levels)
        EXPECT_TRUE((v >= 0 && v <= ReliefTopLevel) || v == ReliefOutsideCode) << v;
}

TEST(ReliefPicture, ColoursContoursAndShading)
{
    ReliefPixelGrid g;
    g.Width = 3;
    g.Height = 2;
    g.Levels = {100, 0, 5, 0, 0, ReliefNoDataCode};
    ReliefOptions o;
    o.ContourLines = true;
    const ReliefColorTable t = ReliefColors(o);
    auto colourAt = [](const QImage &img, int x, int y) {
        const QColor c = img.pixelColor(x, y);
        return rgb(c.red(), c.green(), c.blue());
    };

    const QImage plain = ReliefPicture(g, t, false);
    EXPECT_EQ(plain.format(), QImage::Format_RGB32);
    EXPECT_EQ(colourAt(plain, 0, 0), t[100]);
    EXPECT_EQ(colourAt(plain, 2, 0), HalveColour(ReliefColour(0.005, ReliefModelStandard, false)));
    EXPECT_EQ(colourAt(plain, 2, 1), rgb(128, 128, 128));

    // 4 * 100 - 0 - 0 - 2 * 0 > 20: the pixel falls to the south-east.
    const QImage shaded = ReliefPicture(g, t, true);
    EXPECT_EQ(colourAt(shaded, 0, 0), ScaleColour(t[100]));
    EXPECT_EQ(colourAt(shaded, 1, 0), t[0]);           // 4 * 0 - 0 - 5 - 2 * 1002 < 20
    EXPECT_EQ(colourAt(shaded, 2, 0), t[5]);           // last column never shaded
    EXPECT_EQ(colourAt(shaded, 0, 1), t[0]);           // last row never shaded
}

TEST(ReliefTerrain, SamplesOfTheViewForThe3DView)
{
    ReliefPixelGrid g;
    g.Width = g.Height = Terrain3DSamples;
    g.Levels.resize(static_cast<size_t>(g.Width) * g.Height);
    for (int y = 0; y < g.Height; ++y)
        for (int x = 0; x < g.Width; ++x)
            g.Levels[static_cast<size_t>(y) * g.Width + x] = static_cast<int16_t>(x == 7 ? ReliefOutsideCode : x * 9);
    const ReliefHeightRange range{1100, 100};
    const Terrain3DHeights h = ReliefTerrainSamples(g, range);
    // Across runs east to west, grid column GX - 1 - i from picture column
    // i + 1; (1100 - 100) * 909 div 1000 + 100.
    EXPECT_EQ(h[Terrain3DSamples - 1][5], 109);
    EXPECT_EQ(h[Terrain3DSamples - 1 - 100][0], 1009);
    EXPECT_EQ(h[Terrain3DSamples - 1 - 6][3], 0);
    // The last sample stays inside the picture.
    EXPECT_EQ(h[0][0], 100 + 1000 * 103 * 9 / 1000);

    // A ridge under a track point lies in the grid column of the track's
    // X = GX - GX * x / W, the column the mirrored texture shows there.
    ReliefPixelGrid wide;
    wide.Width = 2 * Terrain3DSamples;
    wide.Height = Terrain3DSamples;
    constexpr int RidgeX = 2 * 40;
    for (int y = 0; y < wide.Height; ++y)
        for (int x = 0; x < wide.Width; ++x)
            wide.Levels.push_back(static_cast<int16_t>(x == RidgeX ? ReliefTopLevel : 0));
    const Terrain3DHeights r = ReliefTerrainSamples(wide, range);
    const int trackX = Terrain3DSamples - Terrain3DSamples * RidgeX / wide.Width;
    EXPECT_EQ(r[trackX][50], 1100);
    EXPECT_EQ(r[trackX - 1][50], 100);
    EXPECT_EQ(r[trackX + 1][50], 100);

    // A picture smaller than the sample grid stays inside it.
    ReliefPixelGrid small;
    small.Width = 10;
    small.Height = 3;
    small.Levels.assign(30, 500);
    EXPECT_EQ(ReliefTerrainSamples(small, range)[0][Terrain3DSamples - 1], 600);
}

TEST(RasterMap, RasterOperationsPerPixel)
{
    const uint32_t s = 0xFF123456, d = 0xFF0F0F0F;
    EXPECT_EQ(CombinePixel(s, d, RopSrcCopy), 0xFF123456u);
    EXPECT_EQ(CombinePixel(s, d, RopSrcPaint), 0xFF1F3F5Fu);
    EXPECT_EQ(CombinePixel(s, d, RopSrcInvert), 0xFF1D3B59u);
    EXPECT_EQ(CombinePixel(s, d, RopSrcAnd), 0xFF020406u);
    EXPECT_EQ(CombinePixel(s, d, RopMergePaint), 0xFFEFCFAFu);

    QImage map(2, 2, QImage::Format_RGB32);
    map.setPixel(0, 0, 0xFF100000);
    map.setPixel(1, 0, 0xFF001000);
    map.setPixel(0, 1, 0xFF000010);
    map.setPixel(1, 1, 0xFF101010);
    QImage canvas(10, 10, QImage::Format_RGB32);
    canvas.fill(QColor(0x01, 0x01, 0x01));
    ComposeRasterMap(canvas, map, {2, 2, 6, 6, false}, RopSrcPaint);
    EXPECT_EQ(canvas.pixel(2, 2), 0xFF110101u);
    EXPECT_EQ(canvas.pixel(3, 3), 0xFF110101u);
    EXPECT_EQ(canvas.pixel(4, 2), 0xFF011101u);
    EXPECT_EQ(canvas.pixel(5, 5), 0xFF111111u);
    EXPECT_EQ(canvas.pixel(1, 1), 0xFF010101u);
    EXPECT_EQ(canvas.pixel(6, 6), 0xFF010101u);

    // A map far larger than the canvas, partly outside it; an indexed picture.
    QImage indexed = map.convertToFormat(QImage::Format_Indexed8);
    QImage big(4, 4, QImage::Format_RGB32);
    big.fill(Qt::black);
    ComposeRasterMap(big, indexed, {-100000, -4, 4, 100000, false}, RopSrcCopy);
    EXPECT_EQ(big.pixel(3, 0), 0xFF001000u);
    EXPECT_EQ(big.pixel(3, 3), 0xFF001000u);
}

TEST(RasterMap, TextureOfThe3DViewIsMirrored)
{
    MapCalibration m;
    m.MapPicture = QImage(10, 10, QImage::Format_RGB32);
    m.MapPicture.fill(Qt::red);
    m.MapPixWidth = m.MapPixHeight = 10;
    m.MapTopLat = 0.8;
    m.MapTopLon = 0.2;
    m.MapLatPerPixel = m.MapLonPerPixel = 0.001;
    // The map covers the west half of the view.
    const MapExtent view{0.8, 0.79, 0.22, 0.2};
    const QImage t = MapTexture(m, view, 20, 10);
    EXPECT_EQ(t.size(), QSize(20, 10));
    EXPECT_EQ(t.pixelColor(19, 5), QColor(Qt::red));
    EXPECT_EQ(t.pixelColor(0, 5), QColor(Qt::white));

    QImage img(3, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, 0xFF000001);
    img.setPixel(2, 0, 0xFF000003);
    MirrorBitmap(img);
    EXPECT_EQ(img.pixel(0, 0), 0xFF000003u);
    EXPECT_EQ(img.pixel(2, 0), 0xFF000001u);
}

} // namespace
