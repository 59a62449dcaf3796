/*
 * Tests the polar view by loading synthetic or real flights, running BuildPolarSeries and then
 * ComputePolarScales for both PolarMode values, and checking the results. The series land in
 * loadedFlight().TrackVario and polarState().PolarX, and the tests also check the scales, the dot
 * range that follows the barogram view, the dialog's buttons and timer, and the label rectangles
 * DrawPolar returns. The order matters: scales are computed from the series built just before, and
 * drawing needs both. Flight and view state are shared by every view, so each test starts and ends
 * with ResetViews.
 */
#include "flightfixture.h"
#include "scriptedprompt.h"
#include "testkit.h"
#include "viewtestkit.h"

#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/views/barogramseries.h"
#include "mainprogram/views/formpolar.h"
#include "mainprogram/views/polarseries.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Resetting in both SetUp and TearDown keeps series, scales or flags left by one test or view out
// of the next.
class PolarTest : public ::testing::Test {
protected:
    void SetUp() override { ResetViews(); }
    void TearDown() override { ResetViews(); }
};

// Heading north-east at 36 km/h (10 m/s), sinking 1 m/s, a fix every 2 s.
void loadGlide(int n)
{
    LoadSyntheticFlight(n, [](int i) {
        SyntheticFix f;
        // Fix i lies 20 m further along the diagonal than fix i-1, which is 20/√2 ≈ 14.14 m north
        // and as much east. Twenty metres per 2 s is 10 m/s, or 36 km/h.
        const double metres = 20.0 * (i - 1) / std::sqrt(2.0);
        f.latDeg = 47 + metres / 111195.0;
        // A degree of longitude shrinks with the cosine of the latitude, so the same eastward
        // metres need more degrees than northward ones at 47°.
        f.lonDeg = 11 + metres / 111195.0 / std::cos(47 * M_PI / 180);
        f.seconds = 2.0 * (i - 1);
        // Odd fixes sit 1 m higher, so steps alternate between -1 m and -3 m, averaging 1 m/s of
        // sink. For example, 4→5 goes 1994→1993 (-0.5 m/s) and 5→6 goes 1993→1990 (-1.5 m/s).
        f.alt = 2000 - 2 * (i - 1) + (i % 2);
        return f;
    });
}

} // namespace

TEST_F(PolarTest, TwoFixesWithOneTimeGiveTheOrigin)
{
    for (const PolarMode mode : {PolarMode::SpeedDirection, PolarMode::Polar}) {
        LoadSyntheticFlight(2, [](int i) {
            SyntheticFix f;
            f.latDeg = 47 + i * 0.01;
            f.alt = 1000 + 100 * i;
            return f;
        });
        LoadedFlight &lf = loadedFlight();
        // Stale 77s are planted so the test shows the build overwrites them. The two fixes share
        // one time, so each step has a zero time difference.
        lf.TrackVario[1] = polarState().PolarX[1] = 77;   // left over from another view
        BuildPolarSeries(mode);
        EXPECT_EQ(lf.TrackVario[1], 0);
        EXPECT_EQ(polarState().PolarX[1], 0);
        // A zero time step must give 0, not a division result such as infinity or NaN.
        EXPECT_TRUE(std::isfinite(lf.TrackVario[1]));
    }
}

TEST_F(PolarTest, SeriesOfAStraightGlide)
{
    loadGlide(20);
    const LoadedFlight &lf = loadedFlight();
    const PolarState &ps = polarState();
    BuildPolarSeries(PolarMode::SpeedDirection);
    // A diagonal 36 km/h has two equal components of 36/√2 ≈ 25.46 km/h, and in this mode both
    // arrays hold them.
    EXPECT_NEAR(lf.TrackVario[5], 36 / std::sqrt(2.0), 0.05);
    EXPECT_NEAR(ps.PolarX[5], 36 / std::sqrt(2.0), 0.05);
    BuildPolarSeries(PolarMode::Polar);
    // In Polar mode PolarX holds the full ground speed, and TrackVario holds the climb of the step
    // from fix k to k+1, following loadGlide's alternating -1 m and -3 m.
    EXPECT_NEAR(ps.PolarX[5], 36, 0.05);
    EXPECT_NEAR(lf.TrackVario[4], -0.5, 1e-6);
    EXPECT_NEAR(lf.TrackVario[5], -1.5, 1e-6);
    EXPECT_EQ(ps.XUnit, "kmh");
    EXPECT_EQ(ps.YUnit, "m/s");
}

TEST_F(PolarTest, SmoothingTwiceThenAModeChangeRecomputesTheRawSeries)
{
    loadGlide(30);
    TFormPolar form;
    ShowAndGrab(form, [](QDialog &d) {
        auto &f = static_cast<TFormPolar &>(d);
        const LoadedFlight &lf = loadedFlight();
        f.ButtonPolare->click();
        const double raw4 = lf.TrackVario[4];
        const double raw5 = lf.TrackVario[5];
        EXPECT_NEAR(raw4, -0.5, 1e-6);
        f.ButtonPolGlatt->click();
        const double once = lf.TrackVario[5];
        // One pass of smoothing puts the mean of the raw values at indices 4, 5 and 6 into index
        // 5.
        EXPECT_NEAR(once, (-0.5 - 1.5 - 0.5) / 3, 1e-6);
        f.ButtonPolGlatt->click();
        EXPECT_NE(lf.TrackVario[5], once);   // the smoothed series smoothed again
        // Smoothing in the polar leaves the barogram's own smoothed flag unset.
        EXPECT_FALSE(barogrammState().PolarSmoothed);
        f.ButtonPolGeschw->click();
        // Switching to speed/direction and back rebuilds the raw series, which discards both
        // smoothing passes.
        f.ButtonPolare->click();
        EXPECT_DOUBLE_EQ(lf.TrackVario[4], raw4);
        EXPECT_DOUBLE_EQ(lf.TrackVario[5], raw5);
    });
}

TEST_F(PolarTest, ScalesAndTheirGuards)
{
    // Only sinking in the polar: the y maximum 0 becomes 1.
    loadGlide(30);
    BuildPolarSeries(PolarMode::Polar);
    ComputePolarScales(PolarMode::Polar);
    const PolarState &ps = polarState();
    ASSERT_TRUE(ps.YScale.Valid);
    EXPECT_EQ(ps.YScale.Lower, -2);
    EXPECT_EQ(ps.YScale.Upper, 2);
    EXPECT_EQ(ps.XScale.Lower, 0);
    // Upper times Decade gives the axis end in km/h, so the 36 km/h ground speed rounds up to 40.
    EXPECT_EQ(ps.XScale.Upper * ps.XScale.Decade(), 40);

    // Flying due north: no east speed, yet the x axis gets a scale.
    LoadSyntheticFlight(10, [](int i) {
        SyntheticFix f;
        // A latitude step of 1e-3° every 10 s is about 11 m/s northward, with an east component of
        // zero throughout.
        f.latDeg = 47 + i * 1e-3;
        f.seconds = 10 * i;
        return f;
    });
    BuildPolarSeries(PolarMode::SpeedDirection);
    ComputePolarScales(PolarMode::SpeedDirection);
    EXPECT_TRUE(ps.XScale.Valid);
    EXPECT_EQ(ps.XScale.Lower, -1);
    EXPECT_EQ(ps.XScale.Upper, 2);
    EXPECT_TRUE(ps.YScale.Valid);

    // Level flight in the polar: nothing to draw.
    BuildPolarSeries(PolarMode::Polar);
    ComputePolarScales(PolarMode::Polar);
    EXPECT_FALSE(ps.YScale.Valid);
}

TEST_F(PolarTest, DotsFollowTheBarogramView)
{
    loadGlide(40);
    LoadedFlight &lf = loadedFlight();
    int first = 0, last = 0;
    PolarDotRange(first, last);
    EXPECT_EQ(first, 1);
    // For 40 fixes the default range is 1 to 39. Setting the barogram's view bounds makes the dots
    // follow them.
    EXPECT_EQ(last, 39);   // the last fix has no step to a next one
    lf.BaroViewFirst = 10;
    lf.BaroViewLast = 20;
    PolarDotRange(first, last);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(last, 20);
}

TEST_F(PolarTest, AnimationTogglesTheTimer)
{
    loadGlide(10);
    TFormPolar form;
    ShowAndGrab(form, [](QDialog &d) {
        auto &f = static_cast<TFormPolar &>(d);
        // bnSmooth toggles the 500 ms animation timer on the first click and off on the second.
        f.bnSmooth->click();
        EXPECT_TRUE(f.Timer1->isActive());
        EXPECT_EQ(f.Timer1->interval(), 500);
        f.bnSmooth->click();
        EXPECT_FALSE(f.Timer1->isActive());
    });
}

// The axis labels of a real flight, at the window's design size, neither
// overlap nor leave the picture, and enough of them remain to read the axes.
TEST_F(PolarTest, AxisLabelsStandApart)
{
    VTX_REQUIRE_TESTDATA(igc, "igc/0237.igc");
    ASSERT_TRUE(LoadIgcForTest(igc));
    for (const PolarMode mode : {PolarMode::SpeedDirection, PolarMode::Polar}) {
        SCOPED_TRACE(int(mode));
        BuildPolarSeries(mode);
        ComputePolarScales(mode);
        QImage image(817 - 40, 510 - 35, QImage::Format_RGB32);
        const std::vector<QRect> labels = DrawPolar(image, mode);
        int below = 0, left = 0;
        for (size_t i = 0; i < labels.size(); ++i) {
            EXPECT_TRUE(image.rect().contains(labels[i])) << i;
            for (size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE(labels[i].intersects(labels[j])) << i << " " << j;
            (labels[i].y() > image.height() * 0.9 ? below : left)++;
        }
        EXPECT_GE(below, 4);
        EXPECT_GE(left, 3);
    }
}

TEST_F(PolarTest, OpensOnARealFlightAndOnAnEmptyOne)
{
    VTX_REQUIRE_TESTDATA(igc, "igc/0237.igc");
    ASSERT_TRUE(LoadIgcForTest(igc));
    QImage shot;
    QString title;
    // The handler runs while the "FormPolar" dialog is shown, grabbing its picture into shot and
    // its Label1 text into title.
    OnDialogGrab("FormPolar", &shot, [&title](QDialog &d) { title = d.findChild<QLabel *>("Label1")->text(); });
    ShowPolar();
    ASSERT_FALSE(shot.isNull());
    KeepScreenshot(shot, "polar");
    EXPECT_EQ(title, "Speed und Richtung zum nächsten Punkt");
    // Showing the dialog leaves PolarReplot set on the loaded flight.
    EXPECT_TRUE(loadedFlight().PolarReplot);

    OnDialogGrab("FormPolar", &shot, [](QDialog &d) {
        // This second showing switches to Polar mode before the picture is taken.
        static_cast<TFormPolar &>(d).ButtonPolare->click();
    });
    ShowPolar();
    KeepScreenshot(shot, "polar-polare");

    // After the reset no flight is loaded, so the heading must end with the no-data marker.
    ResetViews();
    OnDialogGrab("FormPolar", &shot, [&title](QDialog &d) { title = d.findChild<QLabel *>("Label1")->text(); });
    ShowPolar();
    EXPECT_TRUE(title.endsWith("*** keine Daten vorhanden ***")) << qPrintable(title);
}
