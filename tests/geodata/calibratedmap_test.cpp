/*
 * Tests the calibrated-map loader. LandkarteInit reads a .map text file that names a picture, or a
 * GeoTIFF, and reports messages together with a menu state of Enabled, Disabled or Refused. Text
 * helpers parse degrees, seconds per pixel and pixel counts, and MapPictureRect places the map
 * picture on a canvas for a given view. ReadMapFile, ReadGeoTiffCalibration and ReadTiffPicture
 * are also fed hostile values. The GeoTIFFs are written with libtiff and libgeotiff into a
 * temporary directory.
 */
#include "mainprogram/geodata/calibratedmap.h"

#include "platform/rtl.h"
#include "qtprint.h"
#include "testkit.h"

#include <QImage>
#include <gtest/gtest.h>
#include <vector>

#include <geotiff.h>
#include <geovalues.h>
#include <xtiffio.h>

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

struct GeoTiffLayout {
    // Six values: the pixel (I, J, K) and the model point (X = longitude, Y = latitude, Z) tied to
    // it; by default pixel (0, 0) is tied to 8°E, 47°N.
    double tie[6] = {0, 0, 0, 8.0, 47.0, 0};
    // Degrees per pixel in X and in Y.
    double scale[3] = {0.0001, 0.0001, 0};
    int angularUnit = Angular_Degree;   // 0: key left out
    int modelType = ModelTypeGeographic;
};

// A small RGB GeoTIFF written with the GeoTIFF library, left half red.
QString writeGeoTiff(const testkit::TempDir &dir, const QString &name, const GeoTiffLayout &spec)
{
    const QString path = dir.file(name);
    TIFF *tif = XTIFFOpen(path.toLocal8Bit().constData(), "w");
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_NE(tif, nullptr);
    const uint32_t w = 40, h = 30;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The whole image is written as one strip.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
    TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, 6, spec.tie);
    TIFFSetField(tif, TIFFTAG_GEOPIXELSCALE, 3, spec.scale);
    GTIF *g = GTIFNew(tif);
    GTIFKeySet(g, GTModelTypeGeoKey, TYPE_SHORT, 1, spec.modelType);
    GTIFKeySet(g, GTRasterTypeGeoKey, TYPE_SHORT, 1, RasterPixelIsArea);
    GTIFKeySet(g, GeographicTypeGeoKey, TYPE_SHORT, 1, GCS_WGS_84);
    if (spec.angularUnit)
        GTIFKeySet(g, GeogAngularUnitsGeoKey, TYPE_SHORT, 1, spec.angularUnit);
    GTIFWriteKeys(g);
    GTIFFree(g);
    // One row is reused for every scanline: white, with green and blue cleared in the left 20
    // pixels so that they read as pure red.
    std::vector<uint8_t> row(w * 3, 255);
    for (uint32_t x = 0; x < w / 2; ++x)
        row[x * 3 + 1] = row[x * 3 + 2] = 0;
    for (uint32_t y = 0; y < h; ++y)
        TIFFWriteScanline(tif, row.data(), y, 0);
    XTIFFClose(tif);
    return path;
}

MapInitResult init(MapCalibration &map, const testkit::TempDir &dir, const QString &name)
{
    // MapFilePath is given with a trailing slash, and MapFileName is the bare name.
    map.MapFilePath = dir.path() + QLatin1Char('/');
    map.MapFileName = name;
    return LandkarteInit(map);
}

} // namespace

TEST(CalibratedMap, DegreeAndPixelTexts)
{
    // Degrees, minutes, seconds and a fraction, separated by points.
    EXPECT_NEAR(MapDegreesText(QStringLiteral("47.30.15.0000")), (47 + 30 / 60.0 + 15 / 3600.0) * kDeg, 1e-15);
    // The sign applies to the whole angle, minutes included.
    EXPECT_NEAR(MapDegreesText(QStringLiteral("-33.52.00.0000")), -(33 + 52 / 60.0) * kDeg, 1e-15);
    // Sixty seconds roll over into the next minute: 47°30'60" is 47°31'.
    EXPECT_NEAR(MapDegreesText(QStringLiteral("47.30.60.0000")), (47 + 31 / 60.0) * kDeg, 1e-15);
    EXPECT_EQ(MapDegreesText(QStringLiteral("0.00.00.0000")), 0.0);
    EXPECT_THROW(MapDegreesText(QStringLiteral("47.3x.15.0000")), rtl::EConvertError);
    // Too few fields raise, as does a field that is not a number.
    EXPECT_THROW(MapDegreesText(QStringLiteral("47.5")), rtl::EConvertError);

    // Only seven decimals count: 1.12345678 is read as 1.1234567, and the 1e-20 tolerance tells
    // that apart from the full value.
    EXPECT_NEAR(MapSecondsPerPixelText(QStringLiteral("1.12345678")), 1.1234567 / 3600 * kDeg, 1e-20);
    EXPECT_NEAR(MapSecondsPerPixelText(QStringLiteral("2")), 2.0 / 3600 * kDeg, 1e-20);
    EXPECT_THROW(MapSecondsPerPixelText(QStringLiteral("")), rtl::EConvertError);
    // Leading blanks and trailing text around the digits are accepted; an empty text gives 0,
    // whereas the empty seconds text above raises.
    EXPECT_EQ(MapPixelCountText(QStringLiteral("  1200px")), 1200);
    EXPECT_EQ(MapPixelCountText(QString()), 0);
}

TEST(CalibratedMap, MapFileWithItsPicture)
{
    testkit::TempDir dir;
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::blue);
    // Saved as Karte.PNG while the map file names karte.png; the test expects the picture to be
    // found despite the difference in case.
    ASSERT_TRUE(img.save(dir.file(QStringLiteral("Karte.PNG"))));
    dir.write(QStringLiteral("karte.map"), "[Map]\r\nFilename=karte.png\r\nTopLatitude=0.00.00.0000\r\n"
                                           "TopLongitude=-0.30.00.0000\r\nLatSecPerPixel=1.5\r\n"
                                           "LongSecPerPixel=2.25\r\nPixWidth=20\r\nPixHeight=10\r\n");
    MapCalibration map;
    const MapInitResult r = init(map, dir, QStringLiteral("karte.map"));
    ASSERT_TRUE(r.Messages.empty()) << qPrintable(GeodataMessageText(r.Messages[0]));
    EXPECT_EQ(r.Menu, MapMenuState::Enabled);
    EXPECT_EQ(map.MapTopLat, 0.0);   // on the equator: accepted
    // -0.30.00.0000 is minus half a degree.
    EXPECT_NEAR(map.MapTopLon, -0.5 * kDeg, 1e-15);
    EXPECT_NEAR(map.MapLonPerPixel, 2.25 / 3600 * kDeg, 1e-18);
    EXPECT_EQ(map.MapPixWidth, 20);
    EXPECT_EQ(map.MapPicture.size(), QSize(20, 10));

    // An unreadable latitude gives one message, and no picture is loaded.
    dir.write(QStringLiteral("bad.map"), "[Map]\r\nFilename=karte.png\r\nTopLatitude=47.x.00.0000\r\n");
    MapCalibration bad;
    const MapInitResult b = init(bad, dir, QStringLiteral("bad.map"));
    ASSERT_EQ(b.Messages.size(), 1u);
    EXPECT_TRUE(bad.MapPicture.isNull());

    dir.write(QStringLiteral("nopic.map"), "[Map]\r\nFilename=missing.png\r\nTopLatitude=47.00.00.0\r\n"
                                           "TopLongitude=8.00.00.0\r\nLatSecPerPixel=1.0\r\nLongSecPerPixel=1.0\r\n");
    MapCalibration nopic;
    const MapInitResult n = init(nopic, dir, QStringLiteral("nopic.map"));
    // The calibration is readable but the picture is missing: one message whose text ends with the
    // picture's name, and the menu stays Enabled.
    ASSERT_EQ(n.Messages.size(), 1u);
    EXPECT_EQ(n.Messages[0].Sentence, QStringLiteral("Fehler beim Einlesen der Landkarte"));
    EXPECT_TRUE(GeodataMessageText(n.Messages[0]).endsWith(QStringLiteral("\nDateiname: missing.png")));
    EXPECT_EQ(n.Menu, MapMenuState::Enabled);
}

TEST(CalibratedMap, NoFileOrNoName)
{
    testkit::TempDir dir;
    MapCalibration map;
    // A two-character name gets the file-name error; a proper name of a missing file gets the
    // not-found sentence; both disable the menu.
    MapInitResult r = init(map, dir, QStringLiteral("ab"));
    EXPECT_EQ(r.Menu, MapMenuState::Disabled);
    ASSERT_EQ(r.Messages.size(), 1u);
    EXPECT_EQ(GeodataMessageText(r.Messages[0]), QStringLiteral("Fehler: Dateiname Landkartendatei"));
    r = init(map, dir, QStringLiteral("none.map"));
    EXPECT_EQ(r.Menu, MapMenuState::Disabled);
    ASSERT_EQ(r.Messages.size(), 1u);
    EXPECT_EQ(r.Messages[0].Sentence, QStringLiteral("Landkartendatei nicht gefunden"));
}

TEST(CalibratedMap, GeoTiffPlacesItsCorner)
{
    testkit::TempDir dir;
    GeoTiffLayout spec;
    spec.tie[0] = 10;   // the tie point names pixel (10, 20)
    spec.tie[1] = 20;
    writeGeoTiff(dir, QStringLiteral("alps.tif"), spec);
    MapCalibration map;
    const MapInitResult r = init(map, dir, QStringLiteral("alps.tif"));
    ASSERT_TRUE(r.Messages.empty()) << qPrintable(GeodataMessageText(r.Messages[0]));
    EXPECT_EQ(r.Menu, MapMenuState::Enabled);
    // The tie pixel (10, 20) lies 10 pixels east and 20 south of the corner, so the corner is at 8
    // − 10·0.0001 = 7.999° and 47 + 20·0.0001 = 47.002°.
    EXPECT_NEAR(map.MapTopLon, 7.999 * kDeg, 1e-12);
    EXPECT_NEAR(map.MapTopLat, 47.002 * kDeg, 1e-12);
    EXPECT_NEAR(map.MapLatPerPixel, 0.0001 * kDeg, 1e-18);
    EXPECT_NEAR(map.MapLonPerPixel, 0.0001 * kDeg, 1e-18);
    EXPECT_EQ(map.MapPixWidth, 40);
    EXPECT_EQ(map.MapPixHeight, 30);
    ASSERT_EQ(map.MapPicture.size(), QSize(40, 30));
    // Left half red and right half white, as written.
    EXPECT_EQ(map.MapPicture.pixelColor(5, 5), QColor(255, 0, 0));
    EXPECT_EQ(map.MapPicture.pixelColor(35, 5), QColor(255, 255, 255));

    // The corner on the equator and the zero meridian is a place like any other.
    GeoTiffLayout zero;
    // A latitude and longitude of zero must not be mistaken for a missing georeference.
    zero.tie[3] = zero.tie[4] = 0;
    writeGeoTiff(dir, QStringLiteral("zero.tif"), zero);
    MapCalibration z;
    EXPECT_EQ(init(z, dir, QStringLiteral("zero.tif")).Menu, MapMenuState::Enabled);
    EXPECT_EQ(z.MapTopLat, 0.0);
}

TEST(CalibratedMap, GeoTiffWithoutUsableGeoreferenceIsRefused)
{
    testkit::TempDir dir;
    GeoTiffLayout noUnit;
    noUnit.angularUnit = 0;
    writeGeoTiff(dir, QStringLiteral("nounit.tif"), noUnit);
    GeoTiffLayout projected;
    // A projected model is refused just like the file without an angular unit.
    projected.modelType = ModelTypeProjected;
    projected.tie[3] = 500000;
    projected.tie[4] = 5200000;
    writeGeoTiff(dir, QStringLiteral("utm.tif"), projected);
    for (const char *name : {"nounit.tif", "utm.tif"}) {
        MapCalibration map;
        const MapInitResult r = init(map, dir, QString::fromLatin1(name));
        // Refused, not Disabled, with a message that ends in the file's name after a blank line.
        EXPECT_EQ(r.Menu, MapMenuState::Refused) << name;
        ASSERT_EQ(r.Messages.size(), 1u) << name;
        EXPECT_EQ(GeodataMessageText(r.Messages[0]),
                  QStringLiteral("Fehler: Keine GeoTIFF-Datei oder Georeferenz kann nicht ausgewertet werden\n\n") +
                      QString::fromLatin1(name));
    }
    // Bytes that are not a TIFF at all: the first message is the unknown-type one for the
    // extension.
    dir.write(QStringLiteral("fake.tif"), "not a tiff at all");
    MapCalibration fake;
    const MapInitResult r = init(fake, dir, QStringLiteral("fake.tif"));
    ASSERT_GE(r.Messages.size(), 1u);
    EXPECT_EQ(GeodataMessageText(r.Messages[0]), QStringLiteral("Unbekannter Dateityp für Landkarte: .tif"));
}

TEST(CalibratedMap, PictureRectangleAndOverzoom)
{
    MapCalibration map;
    // The map covers 47.1° down to 47.05° and 8.0° to 8.1°: 100 × 50 pixels of 0.001°.
    map.MapTopLat = 47.1 * kDeg;
    map.MapTopLon = 8.0 * kDeg;
    map.MapLatPerPixel = map.MapLonPerPixel = 0.001 * kDeg;
    map.MapPixWidth = 100;
    map.MapPixHeight = 50;
    // 500 pixels for 0.5 degrees: one map pixel is one canvas pixel.
    MapPictureTarget t = MapPictureRect(map, 47.2 * kDeg, 46.7 * kDeg, 8.4 * kDeg, 7.9 * kDeg, 500, 500);
    // The view spans 0.5° on 500 canvas pixels, which is 1000 per degree. So top = (47.2 −
    // 47.1)·1000 = 100 and left = (8.0 − 7.9)·1000 = 100. The 50 map rows and 100 map columns then
    // add 50 and 100.
    EXPECT_EQ(t.Top, 100);
    EXPECT_EQ(t.Bottom, 150);
    EXPECT_EQ(t.Left, 100);
    EXPECT_EQ(t.Right, 200);
    EXPECT_FALSE(t.Overzoomed);
    // Four canvas pixels per map pixel.
    t = MapPictureRect(map, 47.2 * kDeg, 47.075 * kDeg, 8.025 * kDeg, 7.9 * kDeg, 500, 500);
    // A view 0.125° high on 500 pixels is 4000 pixels per degree, so one 0.001° map pixel covers 4
    // canvas pixels.
    EXPECT_TRUE(t.Overzoomed);
}

TEST(CalibratedMap, HostileValuesAreRefusedBeforeTheyCostAnything)
{
    // A position beyond any integer is the file's error, not a wrong map.
    MapFileCalibration c;
    QString error;
    // A seconds field of 0.5e50 makes ReadMapFile return false with the error text checked below.
    EXPECT_FALSE(ReadMapFile("[Map]\r\nTopLatitude=0.0.5e50\r\nTopLongitude=8.0.0\r\nLongSecPerPixel=1\r\n"
                             "LatSecPerPixel=1\r\n",
                             c, error));
    EXPECT_EQ(error, QStringLiteral("Invalid floating point operation"));

    testkit::TempDir dir;
    GeoTiffLayout huge;
    // Scales and a tie longitude far beyond any real map: the file still reads but does not count
    // as georeferenced.
    huge.scale[0] = 1e302;
    huge.scale[1] = -1e39;
    huge.tie[3] = 1e39;
    const GeoTiffCalibration g = ReadGeoTiffCalibration(testkit::readFile(writeGeoTiff(dir, QStringLiteral("h.tif"), huge)));
    EXPECT_TRUE(g.Readable);
    EXPECT_FALSE(g.Georeferenced());

    // Pixel offsets whose sum leaves the integer range stay at its edge.
    MapCalibration map;
    map.MapTopLat = 47.1 * kDeg;
    // The map corner lies 1007.9° west of the view's west edge, with 10° pixels. That puts left at
    // about −1 007 900 canvas pixels, and the width adds 1958505111 · 10 000, far beyond the int
    // range.
    map.MapTopLon = -1000 * kDeg;
    map.MapLatPerPixel = map.MapLonPerPixel = 10 * kDeg;
    map.MapPixWidth = map.MapPixHeight = 1958505111;
    const MapPictureTarget t = MapPictureRect(map, 47.2 * kDeg, 46.7 * kDeg, 8.4 * kDeg, 7.9 * kDeg, 500, 500);
    EXPECT_LT(t.Left, 0);
    EXPECT_GT(t.Right, 500);
    EXPECT_GT(t.Bottom, 500);

    // Tiny files whose headers claim gigabytes: refused with libtiff's or
    // our own words, nothing allocated.
    for (const char *name : {"regress-samples-65280.tif", "regress-16000-square.tif"}) {
        // Both files come from the fuzz corpus; each must give a null picture and a non-empty
        // error.
        QString tiffError;
        const QImage img = ReadTiffPicture(
            testkit::readFile(QStringLiteral(VTX_SOURCE_ROOT "/tests/fuzz/corpus/geotiff/") + QString::fromLatin1(name)),
            tiffError);
        EXPECT_TRUE(img.isNull()) << name;
        EXPECT_FALSE(tiffError.isEmpty()) << name;
    }
    // The picture the test writes still reads, its colours where they were.
    QString fine;
    // h.tif, the file with the hostile georeference values, still gives its picture.
    const QImage read = ReadTiffPicture(testkit::readFile(dir.file(QStringLiteral("h.tif"))), fine);
    ASSERT_EQ(read.size(), QSize(40, 30)) << qPrintable(fine);
    EXPECT_EQ(read.pixelColor(5, 5), QColor(255, 0, 0));
    EXPECT_EQ(read.pixelColor(35, 29), QColor(255, 255, 255));

    // A damaged file warns about every entry of its directory: the message
    // of the failed reading names the error and the first five warnings.
    QByteArray damaged("II*\0\x08\0\0\0", 8);
    // Appends one 12-byte little-endian directory entry: the tag, the type with a zero high byte,
    // a count of 1 and the value in the last four bytes.
    const auto entry = [&damaged](uint16_t tag, uint16_t type, uint32_t value) {
        const char e[12] = {char(tag), char(tag >> 8), char(type), 0, 1, 0, 0, 0,
                            char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
        damaged.append(e, 12);
    };
    const int unknownTags = 30;
    // The entry count, 9 + 30 = 39, as two little-endian bytes.
    damaged.append(char(9 + unknownTags)).append('\0');
    entry(256, 3, 1);
    entry(257, 3, 1);
    entry(258, 3, 8);
    entry(259, 3, 1);
    entry(262, 3, 5);   // separated colours of one sample: not decodable
    entry(273, 4, 0);
    entry(277, 3, 1);
    entry(278, 3, 1);
    entry(279, 4, 1);
    // Thirty extra entries with tags from 40000 up, so far more than five warnings arise.
    for (int i = 0; i < unknownTags; ++i)
        entry(static_cast<uint16_t>(40000 + i), 3, 0);
    // A zero offset to the next directory ends the chain.
    damaged.append(4, '\0');
    QString damagedError;
    EXPECT_TRUE(ReadTiffPicture(damaged, damagedError).isNull());
    // The error plus five warnings, joined by "; ", make five separators however many warnings
    // there were.
    EXPECT_EQ(damagedError.count(QStringLiteral("; ")), 5) << qPrintable(damagedError);
}
