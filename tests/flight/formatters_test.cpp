/*
 * Checks the text formatters for flight values: time of day with rounded tenths, the IGC altitude
 * field, coordinates in several notations, OLC query fields, and the colour of a track point. Each
 * coordinate case gives degrees, which the lambdas turn into the argument the formatter takes. The
 * colour tests write the shared flight returned by loadedFlight() directly. Their fixture clears
 * that flight and the geodesy state before and after each test, so no test sees another test's
 * fixes.
 */
#include "mainprogram/flight/formatters.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

double rad(double deg) { return deg * DegToRad; }

// Red sits in the low byte, green in the next and blue in the third, so rgb(255, 0, 0) is 255 and
// rgb(0, 255, 0) is 65280.
int32_t rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

// These three are the ends and the middle of the ramp: LegendRamp expects them at indices 0, 500
// and 1000.
const int32_t Violet = rgb(153, 0, 255);
const int32_t Green = rgb(0, 255, 0);
const int32_t Red = rgb(255, 0, 0);

} // namespace

// Rounding to tenths carries through seconds, minutes and hours: 23:59:59.980 becomes "0:00:00.0",
// not 24 hours. Hours carry no leading zero.
TEST(Formatters, TimeOfDayCarriesRoundedTenths)
{
    const rtl::TDateTime day = rtl::EncodeDate(2024, 7, 3);
    struct Case {
        int h, m, s, ms;
        const char *text;
    } const cases[] = {
        {7, 5, 3, 300, "7:05:03.3"},
        {9, 5, 3, 949, "9:05:03.9"},
        {9, 5, 3, 950, "9:05:04.0"},
        {9, 5, 3, 960, "9:05:04.0"},
        {12, 59, 59, 970, "13:00:00.0"},
        {23, 59, 59, 980, "0:00:00.0"},
        {0, 0, 0, 0, "0:00:00.0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatTimeOfDay(day + rtl::EncodeTime(c.h, c.m, c.s, c.ms)), QString::fromUtf8(c.text)) << c.text;
}

TEST(Formatters, IgcAltitude)
{
    // The field holds five characters. A negative value keeps its minus and four digits, so -5
    // gives "-0005". Anything outside -9999 .. 99999 is held at that limit, INT32_MIN included.
    const std::pair<int, const char *> cases[] = {
        {0, "00000"}, {456, "00456"}, {99999, "99999"}, {-5, "-0005"}, {-12, "-0012"},
        // Beyond the five characters of the field: the limit, not other digits.
        {123456, "99999"}, {100000, "99999"}, {-9999, "-9999"}, {-18900, "-9999"}, {INT32_MIN, "-9999"},
    };
    for (const auto &[alt, text] : cases)
        EXPECT_EQ(FormatIgcAltitude(alt), QString::fromLatin1(text)) << alt;
}

TEST(Formatters, CoordinateTexts)
{
    using Fn = std::function<QString(double)>;
    // Every formatter except FormatDegreesPadded takes radians, so these lambdas convert the
    // case's degrees first.
    const Fn degMin = [](double d) { return FormatDegMin(rad(d)); };
    const Fn colon = [](double d) { return FormatDegMinColon(rad(d)); };
    const Fn dms = [](double d) { return FormatDegMinSec(rad(d)); };
    const Fn dms2 = [](double d) { return FormatDegMinSec2(rad(d)); };
    const Fn padded = [](double d) { return FormatDegreesPadded(d); };
    const Fn paddedRad = [](double d) { return FormatRadiansPadded(rad(d)); };
    // fn points at one of the lambdas above, so a single table covers every notation.
    struct Case {
        const Fn *fn;
        double degrees;
        const char *text;
    } const cases[] = {
        {&degMin, 47.0853, "47°05.118'"},
        {&degMin, 7.0853, "7°05.118'"},
        {&degMin, 9.99996, "9°59.998'"},
        {&degMin, 9.99999, "9°59.999'"},          // 59.9994 minutes
        {&degMin, 9.999999, "10°00.000'"},        // rounded minutes carry into the degrees
        {&degMin, 47 + 9.9996 / 60, "47°10.000'"},
        {&degMin, 47 + 9.9994 / 60, "47°09.999'"},
        {&degMin, 0, "0°00.000'"},
        {&degMin, -7.5, "-7°30.000'"},
        {&degMin, -0.5, "-0°30.000'"},
        {&colon, 47.0853, "47:05.118"},
        {&colon, 179.9999999, "180:00.000"},
        {&dms, 47.0853, "47°05'07.1\""},
        {&dms2, 47.0853, "47°05'07.08\""},
        {&dms, 8.5, "8°30'00.0\""},
        {&dms, 5 + 5.04 / 3600, "5°00'05.0\""},
        {&dms2, 5 + 5.04 / 3600, "5°00'05.04\""},
        {&dms, 7 + 59.0 / 60 + 59.97 / 3600, "8°00'00.0\""},   // seconds and minutes carry
        {&dms2, 7 + 59.0 / 60 + 59.97 / 3600, "7°59'59.97\""},
        {&dms, -7.5, "-7°30'00.0\""},
        {&padded, 9.5, " 9:30.000"},
        {&padded, 10.0, "10:00.000"},
        {&padded, 9.999999, "10:00.000"},
        {&padded, 7.0853, " 7:05.118"},
        {&padded, -0.5, " -0:30.000"},
        {&paddedRad, 9.5, " 9:30.000"},
        {&paddedRad, 10.0, "10:00.000"},
        {&paddedRad, 147.0853, "147:05.118"},
    };
    for (const Case &c : cases)
        EXPECT_EQ((*c.fn)(c.degrees), QString::fromUtf8(c.text)) << c.degrees << " " << c.text;
}

TEST(Formatters, OlcFieldsAreCutNotRounded)
{
    // The thousandths of a minute are cut off, not rounded: 12.3456 minutes gives bm=12 and
    // bmd=345. At 59.99995 minutes the minutes read 60 and do not carry into the degrees. The sign
    // chooses the hemisphere letter.
    struct Case {
        const char *prefix;
        char axis;
        double degrees;
        const char *text;
    } const cases[] = {
        {"w0", 'l', -0.5, "&w0lh=W&w0lg=0&w0lm=30&w0lmd=000"},
        {"w0", 'b', 47.0853, "&w0bh=N&w0bg=47&w0bm=05&w0bmd=118"},
        {"w1", 'b', -(33 + 12.3456 / 60), "&w1bh=S&w1bg=33&w1bm=12&w1bmd=345"},
        {"w2", 'l', 7 + 59.99995 / 60, "&w2lh=E&w2lg=7&w2lm=60&w2lmd=000"},
        {"w3", 'L', -120.25, "&w3Lh=W&w3Lg=120&w3Lm=15&w3Lmd=000"},
        {"w4", 'b', 0, "&w4bh=N&w4bg=0&w4bm=00&w4bmd=000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatOlcCoordinate(QString::fromLatin1(c.prefix), QChar::fromLatin1(c.axis), rad(c.degrees)),
                  QString::fromLatin1(c.text))
            << c.text;
}

class TrackColors : public ::testing::Test {
protected:
    // Resetting both the flight and the geodesy state keeps every colour computed from this test's
    // own fixes and the default model.
    void SetUp() override
    {
        ResetLoadedFlight();
        geodesy() = GeodesyState{};
    }
    void TearDown() override { ResetLoadedFlight(); }

    // Fixes one second apart along the equator, 10 m apart.
    void track(std::initializer_list<int> alts)
    {
        LoadedFlight &lf = loadedFlight();
        int i = 0;
        for (int alt : alts) {
            ++i;
            lf.TrackAlt[i] = alt;
            // Fix i lies i seconds after 45000 days; one second is 1 / SecsPerDay in day units.
            lf.TrackTime[i] = 45000 + i / rtl::SecsPerDay;
            lf.TrackLat[i] = 0;
            // A longitude of i * 0.01 / EarthRadiusKm radians puts fix i at i × 10 m along the
            // equator.
            lf.TrackLon[i] = i * 0.01 / EarthRadiusKm;
            lf.TrackValid[i] = lf.TrackUsed[i] = 1;
        }
        lf.TrackPointCount = i;
    }
};

TEST_F(TrackColors, LegendRamp)
{
    // Indices run from 0 to 1000 along violet, blue, cyan, green, yellow and red; anything above
    // 1000 stays red.
    const std::pair<int, int32_t> cases[] = {
        {0, Violet},
        {166, rgb(0, 0, 255)},
        {250, rgb(0, 191, 255)},
        {333, rgb(0, 254, 255)},
        {500, Green},
        {583, rgb(127, 255, 0)},
        {667, rgb(255, 254, 0)},
        {750, rgb(255, 191, 0)},
        {1000, Red},
        {2000, Red},
    };
    for (const auto &[index, colour] : cases)
        EXPECT_EQ(TrackPointColor(index, ColorLegend), colour) << index;
}

TEST_F(TrackColors, ModelsReadTheLoadedFlight)
{
    LoadedFlight &lf = loadedFlight();
    track({1500, 2500, 500, 1500, 1500});
    lf.TrackAltLow = 1000;
    lf.TrackAltHigh = 2000;
    lf.VarioScaleBottom = -1000;
    lf.VarioScaleTop = 1000;
    // Every one-second step covers the same 10 m. That step's angle, scaled from per second to per
    // day, is used as the top of the speed scale, so fix 1 gets the top colour.
    lf.SpeedScaleTop = (0.01 / EarthRadiusKm) * rtl::SecsPerDay;   // the speed of every step

    // 1500 lies halfway between 1000 and 2000. 2500 is held at red. 500 lies below the bottom and
    // gets magenta, a colour of its own rather than the ramp's low end.
    EXPECT_EQ(TrackPointColor(1, ColorByAltitude), Green);
    EXPECT_EQ(TrackPointColor(2, ColorByAltitude), Red);                  // above the top: limited
    EXPECT_EQ(TrackPointColor(3, ColorByAltitude), rgb(255, 0, 255));     // below the bottom
    EXPECT_EQ(TrackPointColor(1, ColorBySpeed), Red);
    EXPECT_EQ(TrackPointColor(5, ColorBySpeed), Violet);                  // no next fix
    // From fix 1 to fix 2 the altitude climbs 1000 m in one second, which is the top of the vario
    // scale. Fixes 4 and 5 are level, which is the middle of the scale.
    EXPECT_EQ(TrackPointColor(1, ColorByVario), Red);                     // +1000 m/s, the top
    EXPECT_EQ(TrackPointColor(4, ColorByVario), Green);                   // level
    EXPECT_EQ(TrackPointColor(5, ColorByVario), Violet);                  // the last point

    // With fixes 4 and 5 at the same time there is no time step to divide by, so speed and vario
    // fall back to violet.
    lf.TrackTime[5] = lf.TrackTime[4];
    EXPECT_EQ(TrackPointColor(4, ColorBySpeed), Violet);                  // no time step
    EXPECT_EQ(TrackPointColor(4, ColorByVario), Violet);

    // Equal scale ends give the low end of the ramp, never a broken colour.
    lf.VarioScaleTop = lf.VarioScaleBottom = 0;
    EXPECT_EQ(TrackPointColor(1, ColorByVario), Violet);
    lf.TrackAltHigh = lf.TrackAltLow;
    EXPECT_EQ(TrackPointColor(1, ColorByAltitude), Violet);
    lf.SpeedScaleTop = 0;
    EXPECT_EQ(TrackPointColor(1, ColorBySpeed), Violet);
}

TEST_F(TrackColors, Validity)
{
    // Fix 1 is invalid, fix 2 is valid and used, and fix 3 is valid but unused; the three states
    // give red, 0 and yellow.
    LoadedFlight &lf = loadedFlight();
    track({100, 100, 100});
    lf.TrackValid[1] = 0;
    lf.TrackUsed[3] = 0;
    EXPECT_EQ(TrackPointColor(1, ColorByValidity), Red);
    EXPECT_EQ(TrackPointColor(2, ColorByValidity), 0);
    EXPECT_EQ(TrackPointColor(3, ColorByValidity), rgb(255, 255, 0));
}
