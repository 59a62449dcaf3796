/*
 * Turns the elevation grid and the view extent into a relief picture, and stretches a raster map
 * over a 32-bit picture. Hoehenkarte chains the steps in a fixed order. ReliefVisibleRange finds
 * the lowest and highest height in view. ReliefLevels turns each pixel into a level 0 .. 1000 of
 * that range, or into the outside or no-data code. ReliefTerrainSamples reads 104 x 104 heights
 * back from those levels, and ReliefPicture looks each level up in the table from ReliefColors.
 * ComposeRasterMap and CombinePixel lay a map onto a canvas, and MapTexture uses them in copy mode
 * before mirroring. No state is kept between calls.
 */
#include "mainprogram/map/reliefcomposition.h"

#include "mainprogram/map/mapcanvas.h"   // RgbColor, ColorOf
#include "mainprogram/map/mapstate.h"
#include "platform/rtl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;
// Peak of the sine colour models; negative sine parts are clipped, so each component is 0 .. 207.
constexpr double SineAmplitude = 207;
// Contrast model: band edges and its two component values.
constexpr double ContrastThird = 0.3333;
// With H = 0.25 the first band gives green trunc(0.25 / 0.3333 * 207) = 155, so the colour is (96,
// 155, 207).
constexpr double ContrastTwoThirds = 0.6666;
constexpr double ContrastQuarter = 0.25;
constexpr int ContrastLow = 96;
constexpr int ContrastHigh = 207;
// Contour bands: the ten levels above every hundredth.
constexpr int ContourStep = 100;
// Band t covers levels 100 t + 1 .. 100 t + 10, so level 1000 itself is never in a band.
constexpr int ContourWidth = 10;
constexpr int ContourBands = 10;
// A pixel is shaded when its slope term exceeds this.
constexpr int ShadeThreshold = 20;
// Inverse-distance weights of the interpolation: 1 / (d^4 + this).
constexpr double WeightBias = 0.1;
// Shaded pixels take each component divided by this, e.g. 207 becomes 138.
constexpr double ScaleDivisor = 1.5;
constexpr int32_t NoDataGrey = MapColor::Grey;

// Colour values are R + 256 G + 65536 B, so red is the lowest byte.
int red(int32_t c) { return c & 0xFF; }
int green(int32_t c) { return (c >> 8) & 0xFF; }
int blue(int32_t c) { return (c >> 16) & 0xFF; }

int sineComponent(double a)
{
    // The sine is scaled to 207, rounded, and negatives become 0.
    return static_cast<int>(std::max<int64_t>(0, rtl::Round(SineAmplitude * std::sin(a))));
}

int truncComponent(double v)
{
    // Truncates toward zero, then clamps to 0 .. 255.
    return static_cast<int>(std::clamp<int64_t>(rtl::Trunc(v), 0, 255));
}

// A grid index from a fraction of rows or columns, clamped to 0 .. count - 1.
int clampedIndex(double v, int count)
{
    // The negated comparison also catches NaN, which then gives row or column 0.
    if (!(v > -1.0))
        return 0;
    if (!(v < count))
        return count - 1;
    // Values between -1 and count are rounded and then clamped, so -0.7 rounds to -1 and becomes
    // 0.
    return static_cast<int>(std::clamp<int64_t>(rtl::Round(v), 0, count - 1));
}

// A height level of the range; the codes above 1000 never come from here.
int16_t heightLevel(double height, const ReliefHeightRange &r)
{
    // With an empty range (Max -10000, Min 10000) the span is negative, and the clamp below still
    // keeps the level within 0 .. 1000.
    const double span = static_cast<double>(r.Max) - r.Min;
    if (span == 0)
        return 0;
    // E.g. range 400 .. 1400, height 900: trunc(1000 * 500 / 1000) = 500.
    const double level = std::trunc(ReliefTopLevel * (height - r.Min) / span);
    return static_cast<int16_t>(std::clamp(level, 0.0, static_cast<double>(ReliefTopLevel)));
}

bool gridUsable(const DemData &dem)
{
    // Non-zero steps keep the grid-position divisions finite, and enough rows keep every row index
    // below DemRowCount inside DemGrid. Row lengths are checked by the callers against each row's
    // size.
    return dem.DemRowCount > 0 && dem.DemColCount > 0 && dem.DemLatStep != 0 && dem.DemLonStep != 0
           && static_cast<int>(dem.DemGrid.size()) >= dem.DemRowCount;
}

// Whole picture rows of any format as 32-bit pixels.
class PictureRows {
public:
    // 32-bit formats are read straight from their scan lines; any other format is converted one
    // row at a time.
    explicit PictureRows(const QImage &img)
        : m_img(img)
        , m_direct(img.format() == QImage::Format_RGB32 || img.format() == QImage::Format_ARGB32
                   || img.format() == QImage::Format_ARGB32_Premultiplied)
    {
    }
    const QRgb *row(int y)
    {
        if (m_direct)
            return reinterpret_cast<const QRgb *>(m_img.constScanLine(y));
        if (y != m_cached) {
            // Only this one row is converted to RGB32. Consecutive canvas rows that land on the
            // same map row reuse the cached copy.
            const QImage line = m_img.copy(0, y, m_img.width(), 1).convertToFormat(QImage::Format_RGB32);
            m_buffer.resize(static_cast<size_t>(m_img.width()));
            std::memcpy(m_buffer.data(), line.constScanLine(0), m_buffer.size() * sizeof(QRgb));
            m_cached = y;
        }
        return m_buffer.data();
    }

private:
    // A reference, so the picture must outlive this reader.
    const QImage &m_img;
    bool m_direct;
    // -1 means that no row is cached yet.
    int m_cached = -1;
    std::vector<QRgb> m_buffer;
};

} // namespace

int32_t ReliefColour(double H, int ColorModel, bool Flatland)
{
    // Out-of-range and NaN fractions are drawn as the lowest level.
    if (H < 0 || H > 1 || std::isnan(H))
        H = 0;
    // log10(9 H + 1) keeps 0 and 1 fixed and stretches low heights: H = 0.1 becomes 0.279.
    if (Flatland)
        H = std::log10(9 * H + 1);
    switch (ColorModel) {
    case ReliefModelContrast:
        if (H <= ContrastThird)
            return RgbColor(ContrastLow, truncComponent(H / ContrastThird * ContrastHigh), ContrastHigh);
        if (H <= 0.5)
            return RgbColor(ContrastLow, ContrastHigh, truncComponent((0.5 - H) / ContrastThird * ContrastHigh));
        if (H <= ContrastTwoThirds)
            return RgbColor(truncComponent(((H - ContrastTwoThirds) / ContrastQuarter + 1) * ContrastHigh), ContrastHigh,
                       ContrastLow);
        return RgbColor(ContrastHigh, truncComponent((1 - H) / ContrastThird * ContrastHigh), ContrastLow);
    case ReliefModelStandard:
        // E.g. H = 0.5 gives (94, 197, 0): sin(0.15 pi) * 207, sin(0.6 pi) * 207, and a negative
        // sine for blue.
        return RgbColor(sineComponent((H - 0.4) * 1.5 * Pi), sineComponent(1.2 * Pi * H), sineComponent((H + 0.5) * 1.2 * Pi));
    case ReliefModelGrey: {
        const int v = static_cast<int>(rtl::Round(255 * H));
        return RgbColor(v, v, v);
    }
    default:
        // ReliefModelBunt and every unknown model value land here, with faster sine cycles than
        // the standard model.
        return RgbColor(sineComponent((H - 0.4) * 5 * Pi), sineComponent(3 * Pi * H), sineComponent((H + 0.5) * 2 * Pi));
    }
}

int32_t HalveColour(int32_t C)
{
    // A right shift halves each component, so (200, 101, 0) becomes (100, 50, 0).
    return RgbColor(red(C) >> 1, green(C) >> 1, blue(C) >> 1);
}

int32_t ScaleColour(int32_t C)
{
    auto scale = [](int v) { return static_cast<int>(rtl::Round(v / ScaleDivisor)); };
    return RgbColor(scale(red(C)), scale(green(C)), scale(blue(C)));
}

void MirrorBitmap(QImage &Bmp)
{
    if (!Bmp.isNull())
        Bmp = Bmp.mirrored(true, false);
}

ReliefColorTable ReliefColors(const ReliefOptions &Options)
{
    ReliefColorTable t{};
    // Level k gets the colour of the fraction k / 1000.
    for (int k = 0; k <= ReliefTopLevel; ++k)
        t[k] = ReliefColour(k / 1000.0, Options.ColorModel, Options.Flatland);
    if (Options.ContourLines)
        for (int band = 0; band < ContourBands; ++band)
            for (int m = 1; m <= ContourWidth; ++m)
                t[ContourStep * band + m] = HalveColour(t[ContourStep * band + m]);
    // The two codes are written after the contour loop, so the loop can never darken them.
    t[ReliefNoDataCode] = NoDataGrey;
    t[ReliefOutsideCode] = 0;
    return t;
}

ReliefHeightRange ReliefVisibleRange(const DemData &Dem, const MapExtent &View)
{
    ReliefHeightRange r;
    // An unusable grid returns the empty default range, Max below Min.
    if (!gridUsable(Dem))
        return r;
    // Rows count down from the grid's north edge, so the view's north gives the first row and its
    // south the last. A view beyond the grid is clamped to the edge rows and columns.
    const int row0 = clampedIndex((Dem.DemNorth - View.North) / Dem.DemLatStep, Dem.DemRowCount);
    const int row1 = clampedIndex((Dem.DemNorth - View.South) / Dem.DemLatStep, Dem.DemRowCount);
    const int col0 = clampedIndex((View.West - Dem.DemWest) / Dem.DemLonStep, Dem.DemColCount);
    const int col1 = clampedIndex((View.East - Dem.DemWest) / Dem.DemLonStep, Dem.DemColCount);
    for (int row = row0; row <= row1; ++row) {
        const std::vector<int16_t> &samples = Dem.DemGrid[static_cast<size_t>(row)];
        // Rows shorter than the view's last column are read only up to their end.
        const int last = std::min(col1, static_cast<int>(samples.size()) - 1);
        for (int col = col0; col <= last; ++col) {
            const int v = samples[static_cast<size_t>(col)];
            if (v == Dem.DemNoData)
                continue;
            r.Max = std::max(r.Max, v);
            r.Min = std::min(r.Min, v);
        }
    }
    // A single height h is widened: 500 gives 499 .. 501, and 0 gives 0 .. 1. An empty range has
    // Max below Min and is left as it is.
    if (r.Max == r.Min) {
        if (r.Min > 0)
            --r.Min;
        ++r.Max;
    }
    return r;
}

ReliefPixelGrid ReliefLevels(const DemData &Dem, const MapExtent &View, int Width, int Height,
                             const ReliefHeightRange &Range, bool Interpolate,
                             const std::function<void(int)> &Progress)
{
    ReliefPixelGrid g;
    g.Width = std::max(0, Width);
    g.Height = std::max(0, Height);
    // Every pixel starts as outside; pixels whose grid position is out of bounds keep that code.
    g.Levels.assign(static_cast<size_t>(g.Width) * g.Height, static_cast<int16_t>(ReliefOutsideCode));
    if (g.Width == 0 || g.Height == 0 || !gridUsable(Dem))
        return g;

    // The grid position of each pixel row and column.
    std::vector<double> fr(static_cast<size_t>(g.Height));
    std::vector<double> fc(static_cast<size_t>(g.Width));
    for (int y = 0; y < g.Height; ++y) {
        // Pixel row 0 lies on the view's north edge; row Height would be the south edge.
        const double lat = View.South + (View.North - View.South) * (g.Height - y) / g.Height;
        fr[y] = (Dem.DemNorth - lat) / Dem.DemLatStep;
    }
    for (int x = 0; x < g.Width; ++x) {
        const double lon = View.West + (View.East - View.West) * x / g.Width;
        fc[x] = (lon - Dem.DemWest) / Dem.DemLonStep;
    }
    const int rows = Dem.DemRowCount;
    const int cols = Dem.DemColCount;
    const int noData = Dem.DemNoData;
    // An index outside every grid for positions beyond the integers.
    auto index = [](double v, bool round) -> int64_t {
        // Non-finite or huge positions return -1, so they fail the bounds checks below instead of
        // overflowing when rounded.
        if (!std::isfinite(v) || std::fabs(v) > 1e9)
            return -1;
        return round ? rtl::Round(v) : rtl::Trunc(v);
    };
    auto sample = [&](int64_t r, int64_t c) {
        const std::vector<int16_t> &row = Dem.DemGrid[static_cast<size_t>(r)];
        // A column beyond a short row counts as a missing sample.
        return c < static_cast<int64_t>(row.size()) ? static_cast<int>(row[static_cast<size_t>(c)]) : noData;
    };

    int lastProgress = -1;
    for (int y = 0; y < g.Height; ++y) {
        if (Progress) {
            // The callback runs only when the rounded percentage changes.
            const int p = static_cast<int>(rtl::Round(100.0 * y / g.Height));
            if (p != lastProgress)
                Progress(lastProgress = p);
        }
        int16_t *out = g.Levels.data() + static_cast<size_t>(y) * g.Width;
        if (Interpolate) {
            // Truncation picks the cell whose top-left sample is (r, c). The cell needs row r + 1
            // too, so r may reach only rows - 2.
            const int64_t r = index(fr[y], false);
            if (r < 0 || r > rows - 2)
                continue;
            const double a = fr[y] - r;
            const double a2 = a * a;
            const double na2 = (1 - a) * (1 - a);
            for (int x = 0; x < g.Width; ++x) {
                const int64_t c = index(fc[x], false);
                if (c < 0 || c > cols - 2)
                    continue;
                const int s00 = sample(r, c), s01 = sample(r, c + 1), s10 = sample(r + 1, c), s11 = sample(r + 1, c + 1);
                // One missing corner makes the whole pixel a missing sample.
                if (s00 == noData || s01 == noData || s10 == noData || s11 == noData) {
                    out[x] = static_cast<int16_t>(ReliefNoDataCode);
                    continue;
                }
                const double b = fc[x] - c;
                const double b2 = b * b;
                const double nb2 = (1 - b) * (1 - b);
                // Each corner weighs 1 / (d^4 + 0.1), where d is the distance to it. At a = b =
                // 0.5 all four weights are equal and the result is the plain mean; exactly on a
                // corner that corner weighs 10 and the opposite one 1 / 4.1.
                const double w00 = 1 / ((a2 + b2) * (a2 + b2) + WeightBias);
                const double w01 = 1 / ((a2 + nb2) * (a2 + nb2) + WeightBias);
                const double w10 = 1 / ((na2 + b2) * (na2 + b2) + WeightBias);
                const double w11 = 1 / ((na2 + nb2) * (na2 + nb2) + WeightBias);
                int64_t h = rtl::Round((w00 * s00 + w01 * s01 + w10 * s10 + w11 * s11) / (w00 + w01 + w10 + w11));
                // Samples outside the part of the grid used for the range can exceed it, so the
                // height is clamped before it becomes a level.
                if (h > Range.Max)
                    h = Range.Max;
                if (h < Range.Min)
                    h = Range.Min;
                out[x] = heightLevel(static_cast<double>(h), Range);
            }
        } else {
            // Nearest-sample mode rounds, so every row up to rows - 1 is allowed.
            const int64_t r = index(fr[y], true);
            if (r < 0 || r > rows - 1)
                continue;
            for (int x = 0; x < g.Width; ++x) {
                const int64_t c = index(fc[x], true);
                if (c < 0 || c > cols - 1)
                    continue;
                const int s = sample(r, c);
                out[x] = s == noData ? static_cast<int16_t>(ReliefNoDataCode) : heightLevel(s, Range);
            }
        }
    }
    // The final 100 is reported once, even with zero-height or skipped work.
    if (Progress && lastProgress != 100)
        Progress(100);
    return g;
}

// Column index i is written at 103 - i, so the first array index runs east to west. j runs down
// the picture.
Terrain3DHeights ReliefTerrainSamples(const ReliefPixelGrid &Grid, const ReliefHeightRange &Range)
{
    Terrain3DHeights heights{};
    if (Grid.Width <= 0 || Grid.Height <= 0)
        return heights;
    const float sx = static_cast<float>(Grid.Width) / Terrain3DSamples;
    const float sy = static_cast<float>(Grid.Height) / Terrain3DSamples;
    for (int j = 0; j < Terrain3DSamples; ++j) {
        // A picture narrower than the samples would reach one pixel beyond it.
        const int py = std::min(Grid.Height - 1, static_cast<int>(std::trunc(j * sy + 0.5f)));
        for (int i = 0; i < Terrain3DSamples; ++i) {
            // Grid column GX - 1 - i lies where the track's X (GX - GX * x / W)
            // and the mirrored texture put picture column (i + 1) * SX; sampling
            // column i * SX would set the ground one step beside its texture.
            const int px = std::min(Grid.Width - 1, static_cast<int>(std::trunc((i + 1) * sx + 0.5f)));
            const int v = Grid.Level(px, py);
            heights[Terrain3DSamples - 1 - i][j] =
                v > ReliefTopLevel ? 0 : (Range.Max - Range.Min) * v / ReliefTopLevel + Range.Min;
        }
    }
    return heights;
}

QImage ReliefPicture(const ReliefPixelGrid &Grid, const ReliefColorTable &Colors, bool Shading)
{
    // The picture is at least 1 x 1; an empty grid yields one black pixel.
    QImage img(std::max(1, Grid.Width), std::max(1, Grid.Height), QImage::Format_RGB32);
    if (Grid.Width <= 0 || Grid.Height <= 0) {
        img.fill(Qt::black);
        return img;
    }
    // Both the plain and the darkened colour of every level and code are looked up once here, not
    // per pixel.
    std::array<QRgb, ReliefColorCount> plain{};
    std::array<QRgb, ReliefColorCount> shaded{};
    for (int k = 0; k < ReliefColorCount; ++k) {
        plain[k] = ColorOf(Colors[k]).rgb();
        shaded[k] = ColorOf(ScaleColour(Colors[k])).rgb();
    }
    const int w = Grid.Width;
    const int h = Grid.Height;
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        const int16_t *levels = Grid.Levels.data() + static_cast<size_t>(y) * w;
        // The last row has no row below it, and the last column no right neighbour. Neither is
        // ever shaded.
        const int16_t *below = y + 1 < h ? levels + w : nullptr;
        for (int x = 0; x < w; ++x) {
            const int l = levels[x];
            bool dark = false;
            if (Shading && below && x + 1 < w)
                dark = 4 * l - below[x] - levels[x + 1] - 2 * below[x + 1] > ShadeThreshold;
            line[x] = dark ? shaded[l] : plain[l];
        }
    }
    return img;
}

ReliefResult Hoehenkarte(const DemData &Dem, const MapExtent &View, int Width, int Height,
                         const ReliefOptions &Options, const std::function<void(int)> &Progress)
{
    ReliefResult r;
    // The range must come first, because the levels are fractions of it and the terrain heights
    // are rebuilt from the same range.
    r.Range = ReliefVisibleRange(Dem, View);
    const ReliefPixelGrid grid = ReliefLevels(Dem, View, Width, Height, r.Range, Options.Interpolate, Progress);
    r.Terrain = ReliefTerrainSamples(grid, r.Range);
    // The same picture size / 104 steps that ReliefTerrainSamples sampled with.
    r.TerrainStepX = static_cast<float>(grid.Width) / Terrain3DSamples;
    r.TerrainStepY = static_cast<float>(grid.Height) / Terrain3DSamples;
    r.Colors = ReliefColors(Options);
    r.Picture = ReliefPicture(grid, r.Colors, Options.Shading);
    return r;
}

uint32_t CombinePixel(uint32_t Source, uint32_t Destination, uint32_t Rop)
{
    constexpr uint32_t ColourBits = 0x00FFFFFF;
    constexpr uint32_t Opaque = 0xFF000000;
    uint32_t v = Source;
    switch (Rop) {
    case RopSrcPaint:
        v = Source | Destination;
        break;
    case RopSrcInvert:
        v = Source ^ Destination;
        break;
    case RopSrcAnd:
        v = Source & Destination;
        break;
    case RopMergePaint:
        v = ~Source | Destination;
        break;
    default:
        break;
    }
    // Only the colour bits come from the operation and alpha is forced opaque. E.g. with
    // MERGEPAINT, ~Source would otherwise clear alpha. With XOR, 0x00FF00 against 0x00FFFF gives
    // 0x0000FF.
    return (v & ColourBits) | Opaque;
}

void ComposeRasterMap(QImage &Canvas, const QImage &Map, const MapPictureTarget &Target, uint32_t Rop)
{
    // Canvas scan lines are written as QRgb, so only 32-bit canvases are touched.
    if (Canvas.isNull() || Map.isNull() || Canvas.depth() != 32)
        return;
    const int64_t left = Target.Left, top = Target.Top;
    // Widths are taken in 64 bits, so far-off target edges cannot overflow.
    const int64_t dw = static_cast<int64_t>(Target.Right) - left;
    const int64_t dh = static_cast<int64_t>(Target.Bottom) - top;
    if (dw <= 0 || dh <= 0)
        return;
    // The target is clipped to the canvas; the map index below is still measured from the
    // unclipped target's left edge.
    const int x0 = static_cast<int>(std::max<int64_t>(0, left));
    const int x1 = static_cast<int>(std::min<int64_t>(Canvas.width(), left + dw));
    const int y0 = static_cast<int>(std::max<int64_t>(0, top));
    const int y1 = static_cast<int>(std::min<int64_t>(Canvas.height(), top + dh));
    if (x0 >= x1 || y0 >= y1)
        return;
    const int64_t mw = Map.width();
    const int64_t mh = Map.height();
    // The map pixel under the centre of each canvas pixel.
    std::vector<int> sx(static_cast<size_t>(x1 - x0));
    for (int x = x0; x < x1; ++x)
        sx[x - x0] = static_cast<int>(std::min<int64_t>(mw - 1, ((x - left) * 2 + 1) * mw / (2 * dw)));
    PictureRows rows(Map);
    const bool copy = Rop == RopSrcCopy;
    for (int y = y0; y < y1; ++y) {
        const int sy = static_cast<int>(std::min<int64_t>(mh - 1, ((y - top) * 2 + 1) * mh / (2 * dh)));
        const QRgb *src = rows.row(sy);
        QRgb *dst = reinterpret_cast<QRgb *>(Canvas.scanLine(y));
        for (int x = x0; x < x1; ++x) {
            const QRgb s = src[sx[x - x0]];
            // Copy mode only makes the map pixel opaque.
            dst[x] = copy ? (s | 0xFF000000u) : CombinePixel(s, dst[x], Rop);
        }
    }
}

QImage MapTexture(const MapCalibration &Map, const MapExtent &View, int Width, int Height)
{
    QImage texture(std::max(1, Width), std::max(1, Height), QImage::Format_RGB32);
    texture.fill(Qt::white);
    // A view with zero height or width leaves the texture plain white.
    if (!Map.MapPicture.isNull() && View.North != View.South && View.East != View.West) {
        const MapPictureTarget target =
            MapPictureRect(Map, View.North, View.South, View.East, View.West, texture.width(), texture.height());
        ComposeRasterMap(texture, Map.MapPicture, target, RopSrcCopy);
    }
    // Mirrored left to right, matching the terrain samples, which run east to west.
    MirrorBitmap(texture);
    return texture;
}
