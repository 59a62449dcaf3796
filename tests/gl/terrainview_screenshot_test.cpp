// The 3D view the way a pilot reaches it: the sample flight over the SRTM
// tile of the Alpstein with the relief on, a calibrated map chosen through
// the menu, then "3D Animation". Heights, track and ground texture are what
// the main window's own drawings leave for the view. With VTX_SCREENSHOT
// set, the picture is written there as PNG to be looked at.

#include "glfixture.h"

#include "tests/mainwindow/mainwindowfixture.h"

#include "mainprogram/mainwindow/geodatacommands.h"
#include "mainprogram/map/mapview.h"
#include "platform/paths.h"

#include <QApplication>
#include <QFile>
#include <QSet>
#include <cmath>

using namespace gltest;

namespace {

const QString SampleFlight = QStringLiteral(VTX_SOURCE_ROOT "/samples/sample.igc");
constexpr double RadToDeg = 180 / 3.14159265358979323846;

// "D.M.S.ssss" of an angle in radians (north and east only).
QString dms(double radians)
{
    const double seconds = std::round(radians * RadToDeg * 3600 * 10000) / 10000;
    const int d = int(seconds / 3600), m = int((seconds - d * 3600) / 60);
    return QStringLiteral("%1.%2.%3").arg(d).arg(m).arg(seconds - d * 3600 - m * 60, 0, 'f', 4);
}

QString secondsPerPixel(double radians, int pixels)
{
    return QString::number(radians * RadToDeg * 3600 / pixels, 'f', 7);
}

bool isRed(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}

class TerrainViewScreenshot : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        terrain3DState() = Terrain3DState{};
        QFile::remove(MapTextureFile());
        VTX_REQUIRE_OPENGL();
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        QFile::remove(MapTextureFile());
    }

    MapView *karte() const { return dynamic_cast<MapView *>(static_cast<QWidget *>(form->Karte)); }

    // The map picture as drawn, saved with the calibration of the view as a
    // calibrated map ("karte.map" naming "karte.png").
    QString saveMapPictureAsCalibratedMap()
    {
        const QImage &picture = karte()->Picture();
        const MapState &s = mapState();
        EXPECT_TRUE(picture.save(maps.file(QStringLiteral("karte.png"))));
        const QString ini = QStringLiteral("[Map]\r\nFilename=karte.png\r\nTopLatitude=%1\r\nTopLongitude=%2\r\n"
                                           "LatSecPerPixel=%3\r\nLongSecPerPixel=%4\r\nPixWidth=%5\r\n"
                                           "PixHeight=%6\r\n")
                                .arg(dms(s.MapNorth), dms(s.MapWest),
                                     secondsPerPixel(s.MapNorth - s.MapSouth, picture.height()),
                                     secondsPerPixel(s.MapEast - s.MapWest, picture.width()))
                                .arg(picture.width())
                                .arg(picture.height());
        maps.write(QStringLiteral("karte.map"), ini.toLatin1());
        return maps.file(QStringLiteral("karte.map"));
    }

    testkit::TempDir maps;
};

} // namespace

TEST_F(TerrainViewScreenshot, FlightOverTheAlpstein)
{
    VTX_REQUIRE_TESTDATA(tile, "srtm/N47E009.hgt");
    SettingsStore{}.WriteString(QStringLiteral("Hoehendaten"), QStringLiteral("Pfad"), rtl::ExtractFilePath(tile));
    SettingsStore{}.WriteString(QStringLiteral("Hoehendaten"), QStringLiteral("Datei"), rtl::ExtractFileName(tile));
    SettingsStore{}.WriteString(QStringLiteral("Zeichnen"), QStringLiteral("Relief"), QStringLiteral("1"));
    SettingsStore{}.WriteString(QStringLiteral("Global"), QStringLiteral("PilotNN"), QStringLiteral("Muster"));
    TMainForm &f = start({SampleFlight});
    f.resize(1200, 860);
    QApplication::processEvents();
    // Out to the Säntis, west of the flight.
    entry("Zoomout2x1")->trigger();
    QApplication::processEvents();

    // The relief drawing left the heights of the view, the map drawing the
    // track: both in the grid's columns (X running east to west) and rows.
    const LoadedFlight &flight = loadedFlight();
    ASSERT_EQ(flight.TrackPointCount, 16163);
    const TD3DHeightSurfaceTerrain &terrain = terrain3DState().Terrain3D;
    ASSERT_GT(terrain.XStep, 0) << "no relief drawn";
    const std::vector<T3DPoint> &track = mapState().TrackPoints3D;
    ASSERT_EQ(track.size(), size_t(flight.TrackPointCount) + 1);
    auto ground = [&](double x, double z) {
        return terrain.Heights[std::clamp(int(std::lround(x)), 0, TerrainGridSize - 1)]
                              [std::clamp(int(std::lround(z)), 0, TerrainGridSize - 1)];
    };
    int highest = 0;
    for (const auto &row : terrain.Heights)
        for (int h : row)
            highest = std::max(highest, h);
    EXPECT_GT(highest, 2400);   // the Rätikon at the southern edge
    // The Säntis massif, west of the Rhine valley.
    const MapProjection view = mapState().Projection();
    const QPoint saentis = view.xy(9.3431 / RadToDeg, 47.2494 / RadToDeg);
    const double sx = TerrainGridSize - double(TerrainGridSize) * saentis.x() / view.Width;
    const double sz = double(TerrainGridSize) * saentis.y() / view.Height;
    int massif = 0;
    for (int dx = -2; dx <= 2; ++dx)
        for (int dz = -2; dz <= 2; ++dz)
            massif = std::max(massif, ground(sx + dx, sz + dz));
    EXPECT_GT(massif, 2100);
    // Take-off high on the Alpstein, landing in the Rhine valley: both on the ground.
    const T3DPoint &takeOff = track[1], &landing = track[flight.TrackPointCount];
    EXPECT_NEAR(takeOff.Y, ground(takeOff.X, takeOff.Z), 100);
    EXPECT_NEAR(landing.Y, ground(landing.X, landing.Z), 60);

    // The picture of the view becomes the calibrated map, chosen in the menu.
    const QImage picture = karte()->Picture().convertToFormat(QImage::Format_RGB32);
    prompt().clear();
    prompt().answerFile(saveMapPictureAsCalibratedMap());
    entry("SelectMap")->trigger();
    EXPECT_TRUE(prompt().messages.isEmpty()) << qPrintable(prompt().texts().join(QLatin1Char('\n')));
    ASSERT_FALSE(mapCalibration().MapPicture.isNull());

    // "3D Animation": the texture is written, then the view opens.
    QImage img;
    prompt().onDialog(QStringLiteral("FormWelt"), [&](QDialog &d) {
        auto &welt = static_cast<TFormWelt &>(d);
        welt.setWindowState(Qt::WindowNoState);
        welt.resize(1200, 900);
        welt.show();
        EXPECT_TRUE(waitUntilIdle(welt)) << "the view did not settle";
        img = grab(welt);
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(entry("N3DPlotWelt1")->isEnabled());
    entry("N3DPlotWelt1")->trigger();
    ASSERT_EQ(prompt().dialogsRun, QStringList{QStringLiteral("FormWelt")});
    ASSERT_FALSE(img.isNull());
    if (const QString out = qEnvironmentVariable("VTX_SCREENSHOT"); !out.isEmpty()) {
        EXPECT_TRUE(img.save(out, "PNG")) << qPrintable(out);
    }

    // The texture is the map of the view, mirrored: here the picture itself.
    QImage texture(MapTextureFile());
    ASSERT_EQ(texture.size(), picture.size());
    texture = texture.convertToFormat(QImage::Format_RGB32).mirrored(true, false);
    int same = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            same += texture.pixel(x, y) == picture.pixel(x, y);
    EXPECT_GT(same, picture.width() * picture.height() * 99 / 100);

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
            red += isRed(img.pixel(x, y));
    EXPECT_EQ(background, 0);
    EXPECT_GT(colours.size(), 500);
    EXPECT_GT(red, 300);
}
