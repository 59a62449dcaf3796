/*
 * Checks the calibration fit that maps picture pixels to geographic coordinates, and the files
 * written from it. The fit is one straight line per axis, longitude from the column and latitude
 * from the row, found by least squares. Degenerate point sets report a FitGap, and the dialog's
 * default then falls back to the last point's coordinates. Angles pass between decimal degrees and
 * whole degrees, minutes and seconds. The writers format numbers with a dot under any locale, keep
 * the other sections of an existing map file, and write world files with bare line feeds.
 */
#include "mapcalibration/calibrationfiles.h"
#include "mapcalibration/calibrationfit.h"

#include "platform/codepage.h"
#include "qtprint.h"
#include "testkit.h"

#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>
#include <string>

namespace {

// Each point is column, row, latitude, longitude. Moving 200 pixels right adds one degree of
// longitude, and moving 200 pixels down takes one degree of latitude away.
const std::vector<CalibrationPoint> kTwoPoints = {{100, 200, 47, 8}, {300, 400, 46, 9}};

// The user's locale switched to German for one test, numbers included.
class GermanLocale {
public:
    // The name is copied into a string at once, because the text setlocale returns may be
    // overwritten by the next call.
    GermanLocale()
        : m_numeric(std::setlocale(LC_NUMERIC, nullptr))
    {
        // The German C locale may not be installed; available() then lets the test skip its check
        // of the switch, while Qt's default is still German.
        m_available = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~GermanLocale()
    {
        std::setlocale(LC_NUMERIC, m_numeric.c_str());
        // Qt's default is set back to the C locale, not to whatever it was before.
        QLocale::setDefault(QLocale::c());
    }
    bool available() const { return m_available; }

private:
    std::string m_numeric;
    bool m_available = false;
};

} // namespace

TEST(CalibrationFit, TwoPointsGiveTheLinesThroughThem)
{
    const CalibrationFit fit = FitCalibration(kTwoPoints);
    ASSERT_TRUE(fit.Usable());
    // The longitude slope is 1 / 200 = 0.005 per column, and its offset is 8 - 100 * 0.005 = 7.5.
    // Latitude falls 0.005 per row, and 47 + 200 * 0.005 = 48.
    EXPECT_NEAR(static_cast<double>(fit.LonPerPx), 0.005, 1e-15);
    EXPECT_NEAR(static_cast<double>(fit.Lon0), 7.5, 1e-13);
    EXPECT_NEAR(static_cast<double>(fit.LatPerPx), -0.005, 1e-15);
    EXPECT_NEAR(static_cast<double>(fit.Lat0), 48, 1e-13);
    // Each point's own coordinates fall on its own pixel (the circles lie on the crosses).
    for (const CalibrationPoint &p : kTwoPoints) {
        const FitPixel at = PixelOfCoordinates(fit, p.Lat, p.Lon);
        EXPECT_EQ(at.X, p.X);
        EXPECT_EQ(at.Y, p.Y);
    }

    // The third click at (200, 300) is offered 46 30' 0" N, 8 30' 0" E.
    const Coordinates c = DefaultCoordinates(kTwoPoints, fit, 200, 300);
    const DegreesMinutesSeconds lat = SplitDegrees(c.Lat), lon = SplitDegrees(c.Lon);
    EXPECT_EQ((std::array{lat.Degrees, lat.Minutes, lat.Seconds}), (std::array{46, 30, 0}));
    EXPECT_EQ((std::array{lon.Degrees, lon.Minutes, lon.Seconds}), (std::array{8, 30, 0}));
    EXPECT_FALSE(lat.Negative || lon.Negative);
}

TEST(CalibrationFit, MorePointsGiveTheLeastSquaresLine)
{
    // Columns 0, 10, 20 with longitudes 1, 2, 4: slope 0.15, offset 0.8333...
    const std::vector<CalibrationPoint> points = {{0, 0, 50, 1}, {10, 10, 49, 2}, {20, 20, 48, 4}};
    const CalibrationFit fit = FitCalibration(points);
    ASSERT_TRUE(fit.Usable());
    EXPECT_NEAR(static_cast<double>(fit.LonPerPx), 0.15, 1e-15);
    EXPECT_NEAR(static_cast<double>(fit.Lon0), 5.0 / 6.0, 1e-15);
    // Rows 0, 10, 20 with latitudes 50, 49, 48 give exactly -0.1 per row.
    EXPECT_NEAR(static_cast<double>(fit.LatPerPx), -0.1, 1e-15);
}

TEST(CalibrationFit, DegenerateFitsAreNotUsableAndDefaultToTheLastPoint)
{
    // As the point dialog gives them: 19° 13' 7" N, 57° 29' 23" E.
    const long double sameLat = JoinDegrees(19, 13, 7, false);
    const long double sameLon = JoinDegrees(57, 29, 23, false);
    // Each case pairs a point set with the FitGap its fit must report. For any unusable fit, the
    // default is the last point's coordinates, whatever pixel is asked.
    const struct {
        const char *what;
        std::vector<CalibrationPoint> points;
        FitGap gap;
    } cases[] = {
        {"one point", {{100, 200, 47, 8}}, FitGap::TooFewPoints},
        {"one pixel", {{100, 200, 47, 8}, {100, 200, 46, 9}}, FitGap::SamePixels},
        {"one column", {{100, 200, 47, 8}, {100, 400, 46, 9}}, FitGap::SameColumn},
        {"one row", {{100, 200, 47, 8}, {300, 200, 46, 9}, {500, 200, 45, 10}}, FitGap::SameRow},
        {"longitude does not change", {{100, 200, 47, 8}, {300, 400, 46, 8}}, FitGap::SameCoordinates},
        {"latitude does not change", {{100, 200, 47, 8}, {300, 400, 47, 9}}, FitGap::SameCoordinates},
        // Far apart in a large picture the sums of products round, which
        // left a slope of 1e-21 and a map file of 0 seconds per pixel.
        {"the same coordinates twice in a large picture",
         {{10461, 9851, sameLat, sameLon}, {590, 706, sameLat, sameLon}}, FitGap::SameCoordinates},
        {"the same coordinates three times", {{10, 20, sameLat, sameLon}, {5000, 7000, sameLat, sameLon},
                                              {9000, 3000, sameLat, sameLon}}, FitGap::SameCoordinates},
        // The coordinates differ, but rise and fall so that the line through
        // them is flat.
        {"latitudes 47, 46, 47 down the rows", {{100, 100, 47, 8}, {200, 200, 46, 9}, {300, 300, 47, 10}},
         FitGap::FlatLatitude},
        {"longitudes 8, 9, 8 along the columns", {{100, 100, 47, 8}, {200, 200, 46, 9}, {300, 300, 45, 8}},
         FitGap::FlatLongitude},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const CalibrationFit fit = FitCalibration(c.points);
        EXPECT_FALSE(fit.Usable());
        EXPECT_EQ(fit.Gap, c.gap);
        const Coordinates d = DefaultCoordinates(c.points, fit, 500, 600);
        EXPECT_EQ(d.Lat, static_cast<double>(c.points.back().Lat));
        EXPECT_EQ(d.Lon, static_cast<double>(c.points.back().Lon));
    }
    // With no points and an empty fit, the default is 0, 0.
    const Coordinates first = DefaultCoordinates({}, {}, 5, 5);
    EXPECT_EQ(first.Lat, 0);
    EXPECT_EQ(first.Lon, 0);
}

// The dialog shows an angle at its nearest whole second: every value it can
// take comes back as entered, and a carry reaches the minutes and degrees.
TEST(CalibrationFit, DialogDegreesAreSplitAtTheNearestSecond)
{
    // Every whole second for five degree values and both signs must come back unchanged through
    // JoinDegrees and SplitDegrees. Zero is never reported as negative.
    for (const int degrees : {0, 8, 47, 89, 179})
        for (int minutes = 0; minutes < 60; ++minutes)
            for (int seconds = 0; seconds < 60; ++seconds)
                for (const bool negative : {false, true}) {
                    const DegreesMinutesSeconds d = SplitDegrees(JoinDegrees(degrees, minutes, seconds, negative));
                    ASSERT_EQ((std::array{d.Degrees, d.Minutes, d.Seconds}), (std::array{degrees, minutes, seconds}))
                        << (negative ? "-" : "") << degrees << " " << minutes << "' " << seconds << "\"";
                    ASSERT_EQ(d.Negative, negative && (degrees || minutes || seconds));
                }

    // Values given in seconds of arc.
    const struct {
        double seconds;
        int d, m, s;
        bool negative;
    } cases[] = {
        {47 * 3600 + 9 * 60 + 59.5, 47, 10, 0, false},
        {47 * 3600 + 59 * 60 + 59.4, 47, 59, 59, false},
        {47 * 3600 + 59 * 60 + 59.6, 48, 0, 0, false},
        {-(8 * 3600 + 59 * 60 + 59.6), 9, 0, 0, true},
        {-(33 * 3600 + 30 * 60 + 45.4), 33, 30, 45, true},
        {47.99999 * 3600, 48, 0, 0, false},
        {0.4, 0, 0, 0, false},
    };
    // 47°09'59.5" rounds to 47°10'00": the half second rounds up and carries into the minutes. The
    // sign goes only into Negative, and the three parts stay positive.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        const DegreesMinutesSeconds d = SplitDegrees(c.seconds / 3600);
        EXPECT_EQ((std::array{d.Degrees, d.Minutes, d.Seconds}), (std::array{c.d, c.m, c.s}));
        EXPECT_EQ(d.Negative, c.negative);
    }
    EXPECT_DOUBLE_EQ(JoinDegrees(47, 30, 30, false), 47 + 30 / 60.0 + 30 / 3600.0);
    // 8°15' is 8.25°, and the sign negates the whole angle.
    EXPECT_DOUBLE_EQ(JoinDegrees(8, 15, 0, true), -8.25);
}

TEST(CalibrationFiles, DegreeTexts)
{
    const struct {
        long double value;
        const char *text;
    } cases[] = {
        {47.0L + 30.0L / 60 + 30.0L / 3600, "47.30.30.0000"},
        {-8.25L, "-8.15.0.0000"},
        {47.999999L, "47.59.60.0000"},   // seconds rounded to 60, no carry
        {-0.5L, "-0.30.0.0000"},
        {0, "0.0.0.0000"},
    };
    // The texts are degrees.minutes.seconds with four decimals of seconds. For 47.999999° the
    // seconds are 59.9964, which are written as 60.0000 while the minutes stay 59.
    for (const auto &c : cases)
        EXPECT_EQ(DegreeText(c.value), QString::fromLatin1(c.text)) << static_cast<double>(c.value);
}

TEST(CalibrationFiles, SecondsPerPixelUseADotUnderAGermanLocale)
{
    const GermanLocale german;
    if (german.available()) {
        char buf[16];
        // snprintf follows the C numeric locale, so a comma here shows the switch took effect
        // before the text functions are tried.
        std::snprintf(buf, sizeof buf, "%.1f", 0.5);
        ASSERT_STREQ(buf, "0,5") << "the German locale did not take effect";
    }
    // 0.000125 degrees per pixel times 3600 is 0.45 seconds, printed with eight decimals and a
    // dot.
    EXPECT_EQ(SecondsPerPixelText(-(-0.000125L) * 3600), QStringLiteral("0.45000000"));
    EXPECT_EQ(SecondsPerPixelText(18), QStringLiteral("18.00000000"));
}

TEST(CalibrationFiles, WorldFileHasSixLineFeedLines)
{
    CalibrationFit fit;
    fit.LonPerPx = 2.5L;
    fit.LatPerPx = -2.5L;
    fit.Lon0 = 3512345.25L;
    fit.Lat0 = 5298765.75L;
    fit.Gap = FitGap::None;
    // The six lines are the x step, two zero rotation terms, the y step, then x and y of the
    // top-left pixel, each with eight decimals.
    const QByteArray text = WorldFileText(fit);
    EXPECT_EQ(text, QByteArray("2.50000000\n0.00000000\n0.00000000\n-2.50000000\n"
                               "3512345.25000000\n5298765.75000000\n"));
    EXPECT_FALSE(text.contains('\r'));

    const testkit::TempDir dir;
    // An older and longer file is replaced completely, so none of its trailing bytes remain.
    const QString path = dir.write(QStringLiteral("old.tfw"), QByteArray(500, 'x'));
    ASSERT_TRUE(WriteWorldFile(path, fit));
    EXPECT_EQ(testkit::readFile(path), text);
}

TEST(CalibrationFiles, MapFileKeepsWhatElseTheFileHolds)
{
    const testkit::TempDir dir;
    const QString path = dir.write(QStringLiteral("karte.map"),
                                   "; Alpstein 1:50000\n[Map]\nFilename=old.png\nTopLatitude=1.2.3.0000\n"
                                   "[Notes]\nScanned=2004\n");
    MapFileValues v;
    v.PictureName = QStringLiteral("karte.png");
    v.Fit = FitCalibration(kTwoPoints);
    v.PixWidth = 640;
    v.PixHeight = 480;
    ASSERT_TRUE(WriteMapFile(path, v));
    // The [Map] keys present are replaced and the missing ones follow them, while the comment line
    // and [Notes] are kept. All lines end in CR LF. Here 0.005° per pixel becomes 18 seconds, and
    // the offsets 48 and 7.5 become 48.0.0 and 7.30.0.
    const QByteArray expected = "; Alpstein 1:50000\r\n[Map]\r\nFilename=karte.png\r\nTopLatitude=48.0.0.0000\r\n"
                                "TopLongitude=7.30.0.0000\r\nLatSecPerPixel=18.00000000\r\n"
                                "LongSecPerPixel=18.00000000\r\nPixWidth=640\r\nPixHeight=480\r\n"
                                "[Notes]\r\nScanned=2004\r\n";
    EXPECT_EQ(testkit::readFile(path), expected);

    // A new file holds the section alone.
    const QString fresh = dir.file(QStringLiteral("neu.map"));
    ASSERT_TRUE(WriteMapFile(fresh, v));
    EXPECT_TRUE(testkit::readFile(fresh).startsWith("[Map]\r\nFilename=karte.png\r\n"));
    // Only the extension after the last dot of the file name is replaced, so a dot in a directory
    // stays. A name without an extension gets one appended.
    EXPECT_EQ(MapFilePathFor(QStringLiteral("/karten/v1.2/alpstein.tif")), QStringLiteral("/karten/v1.2/alpstein.map"));
    EXPECT_EQ(WorldFilePathFor(QStringLiteral("/karten/gk")), QStringLiteral("/karten/gk.tfw"));
}
