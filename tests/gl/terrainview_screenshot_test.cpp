// The 3D view over a real SRTM tile (the Alpstein, 47.2 - 47.4 N, 9.3 - 9.5 E)
// with a flight over it. The scene records and the ground texture are made
// here the way the relief and map drawings make them. With VTX_SCREENSHOT
// set, the picture is written there as PNG to be looked at.

#include "glfixture.h"

#include "mainprogram/mainwindow/elevationgrid.h"
#include "platform/paths.h"
#include "testkit.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

using namespace gltest;

namespace {

constexpr double Deg = 3.14159265358979323846 / 180;
constexpr int PictureSize = 505;   // the map picture as designed
constexpr double North = 47.4 * Deg, South = 47.2 * Deg, West = 9.3 * Deg, East = 9.5 * Deg;

struct Pixel {
    double lat, lon;
};

Pixel pixelPosition(double x, double y)
{
    return {South + (North - South) * (PictureSize - y) / PictureSize, West + (East - West) * x / PictureSize};
}

QPointF picturePoint(double lat, double lon)
{
    return {(lon - West) / (East - West) * PictureSize, (North - lat) / (North - South) * PictureSize};
}

int ground(const DemData &dem, double lat, double lon)
{
    int16_t h = 0;
    return DemSampleAt(dem, lat, lon, h) && h != dem.DemNoData ? h : 0;
}

QColor reliefColour(int h, double shade)
{
    const double t = std::clamp((h - 400) / 2100.0, 0.0, 1.0);
    const QColor low(86, 140, 66), mid(156, 128, 86), high(240, 240, 240);
    auto mix = [](QColor a, QColor b, double f) {
        return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * f, a.greenF() + (b.greenF() - a.greenF()) * f,
                                a.blueF() + (b.blueF() - a.blueF()) * f);
    };
    const QColor c = t < 0.6 ? mix(low, mid, t / 0.6) : mix(mid, high, (t - 0.6) / 0.4);
    return QColor::fromRgbF(std::clamp(c.redF() * shade, 0.0, 1.0), std::clamp(c.greenF() * shade, 0.0, 1.0),
                            std::clamp(c.blueF() * shade, 0.0, 1.0));
}

} // namespace

TEST(TerrainViewScreenshot, FlightOverTheAlpstein)
{
    VTX_REQUIRE_OPENGL();
    VTX_REQUIRE_TESTDATA(tile, "srtm/N47E009.hgt");
    DemData dem;
    dem.DemFilePath = rtl::ExtractFilePath(tile);
    dem.DemFileName = rtl::ExtractFileName(tile);
    ASSERT_TRUE(DEMinit(dem).Loaded);

    // Heights of the view, as the relief hands them over: sample (i, j) of
    // the picture goes to grid x = 103 - i.
    resetScene();
    Terrain3DState &s = terrain3DState();
    const double step = double(PictureSize) / TerrainGridSize;
    int highest = 0;
    for (int j = 0; j < TerrainGridSize; ++j)
        for (int i = 0; i < TerrainGridSize; ++i) {
            const Pixel p = pixelPosition(std::trunc(i * step + 0.5), std::trunc(j * step + 0.5));
            const int h = ground(dem, p.lat, p.lon);
            s.Terrain3D.Heights[TerrainGridSize - 1 - i][j] = h;
            highest = std::max(highest, h);
        }
    EXPECT_GT(highest, 2400);   // the Säntis

    // A flight: a wide loop from the north-east over the Säntis and back.
    constexpr int N = 900;
    std::vector<Pixel> fixes(N + 1);
    std::vector<int> altitude(N + 1);
    for (int k = 1; k <= N; ++k) {
        const double t = 2 * 3.14159265358979 * (k - 1) / (N - 1);
        fixes[k] = {(47.31 + 0.055 * std::sin(t) - 0.01 * std::sin(3 * t)) * Deg,
                    (9.40 + 0.07 * std::cos(t) + 0.01 * std::cos(5 * t)) * Deg};
        const int g = ground(dem, fixes[k].lat, fixes[k].lon);
        altitude[k] = std::max(g + 250, int(2100 + 500 * std::sin(2 * t)));
    }

    // The map picture with the track, mirrored as the map writes the texture.
    QImage picture(PictureSize, PictureSize, QImage::Format_RGB32);
    for (int y = 0; y < PictureSize; ++y)
        for (int x = 0; x < PictureSize; ++x) {
            const Pixel p = pixelPosition(x, y);
            const Pixel east = pixelPosition(x + 1, y), south = pixelPosition(x, y + 1);
            const int h = ground(dem, p.lat, p.lon);
            const double slope = (ground(dem, east.lat, east.lon) - h) - (ground(dem, south.lat, south.lon) - h);
            picture.setPixelColor(x, y, reliefColour(h, std::clamp(1.0 - slope / 60.0, 0.55, 1.35)));
        }
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(20, 20, 160), 2));
        QPainterPath path(picturePoint(fixes[1].lat, fixes[1].lon));
        for (int k = 2; k <= N; ++k)
            path.lineTo(picturePoint(fixes[k].lat, fixes[k].lon));
        painter.drawPath(path);
    }
    writeTexture(picture.mirrored(true, false));

    mapState().TrackPoints3D.assign(N + 1, T3DPoint{});
    for (int k = 1; k <= N; ++k) {
        const QPointF px = picturePoint(fixes[k].lat, fixes[k].lon).toPoint();
        mapState().TrackPoints3D[k] = {TerrainGridSize - TerrainGridSize * px.x() / PictureSize, double(altitude[k]),
                              TerrainGridSize * px.y() / PictureSize};
    }

    auto form = openView(1200, 900);
    const QImage img = grab(*form);
    ASSERT_FALSE(img.isNull());
    if (const QString out = qEnvironmentVariable("VTX_SCREENSHOT"); !out.isEmpty()) {
        EXPECT_TRUE(img.save(out, "PNG")) << qPrintable(out);
    }

    // Ground fills the lower middle, in many colours; the track is drawn in red.
    int red = 0, background = 0;
    QSet<QRgb> colours;
    for (int y = img.height() / 2; y < img.height() * 3 / 4; ++y)
        for (int x = img.width() / 3; x < img.width() * 2 / 3; ++x) {
            const QRgb c = img.pixel(x, y);
            colours.insert(c);
            background += QColor(c) == QColor(60, 60, 60);
        }
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            red += qRed(img.pixel(x, y)) > 200 && qGreen(img.pixel(x, y)) < 60;
    EXPECT_EQ(background, 0);
    EXPECT_GT(colours.size(), 500);
    EXPECT_GT(red, 300);
    writeTexture(QImage());
}
