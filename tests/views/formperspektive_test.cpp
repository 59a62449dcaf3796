/*
 * Tests of the perspective view. SetUp replaces the map view source with a 0.2 by 0.2 degree
 * extent at 47 N and loads 30 climbing fixes inside it. prepare applies the defaults and prepares
 * the projection for a 600 x 500 picture. PerspPoint then maps a longitude and latitude in
 * radians, plus an altitude, to a pixel of that picture.
 */
#include "flightfixture.h"
#include "scriptedprompt.h"
#include "testkit.h"
#include "viewtestkit.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/map/flightviewsources.h"
#include "mainprogram/views/formperspektive.h"
#include "mainprogram/views/perspectiveprojection.h"

#include <QCheckBox>
#include <QImage>
#include <QSlider>
#include <cmath>
#include <gtest/gtest.h>

namespace {

class PerspectiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetViews();
        // A map view of 0.2 x 0.2 degrees at 47 N.
        flightViewSources().MapView = [] {
            MapExtent e;
            e.South = 47 * DegToRad;
            e.North = 47.2 * DegToRad;
            e.West = 11 * DegToRad;
            // Dividing by the cosine of the mid latitude makes the extent as wide in metres as it
            // is high, which the square grid from above depends on.
            e.East = 11 + 0.2 / std::cos(47.1 * DegToRad);
            e.East *= DegToRad;
            return e;
        };
        LoadSyntheticFlight(30, [](int i) {
            SyntheticFix f;
            f.latDeg = 47.05 + i * 0.003;
            f.lonDeg = 11.05 + i * 0.002;
            f.seconds = 10 * i;
            f.alt = 1500 + 20 * i;
            f.ground = 800;
            return f;
        });
    }
    void TearDown() override { ResetViews(); }

    static void prepare(int azimuth, int elevation, int zoom = 20)
    {
        PerspectiveControls c;
        c.Azimuth = azimuth;
        c.Elevation = elevation;
        c.Zoom = zoom;
        ApplyPerspectiveDefaults();
        PreparePerspective(c, 600, 500);
    }
};

struct Corners {
    QPoint sw, se, nw, ne;
};

Corners gridCorners()
{
    const PerspectiveState &s = perspectiveState();
    return {PerspPoint(s.PerspGridLon[1], s.PerspGridLat[1], 0), PerspPoint(s.PerspGridLon[11], s.PerspGridLat[1], 0),
            PerspPoint(s.PerspGridLon[1], s.PerspGridLat[11], 0), PerspPoint(s.PerspGridLon[11], s.PerspGridLat[11], 0)};
}

} // namespace

TEST_F(PerspectiveTest, FromStraightAboveTheGridIsASquareWithNorthUp)
{
    // Azimuth 0 looks north, and elevation 90 looks straight down.
    prepare(0, 90);
    const Corners c = gridCorners();
    // North-south lines run up the picture.
    EXPECT_NEAR(c.sw.x(), c.nw.x(), 1);
    EXPECT_NEAR(c.se.x(), c.ne.x(), 1);
    EXPECT_LT(c.nw.y(), c.sw.y());
    const int width = c.se.x() - c.sw.x();
    const int height = c.sw.y() - c.nw.y();
    EXPECT_GT(width, 100);
    EXPECT_NEAR(width, height, 2);
    // Altitudes lift nothing.
    const LoadedFlight &lf = loadedFlight();
    // From straight above, altitude has no effect on the picture.
    EXPECT_EQ(PerspPoint(lf.TrackLon[5], lf.TrackLat[5], lf.TrackAlt[5]), PerspPoint(lf.TrackLon[5], lf.TrackLat[5], 0));
}

TEST_F(PerspectiveTest, ElevationZeroCollapsesTheGroundToALine)
{
    // Elevation 0 views the ground edge on, so all four corners share one y.
    prepare(35, 0);
    const Corners c = gridCorners();
    EXPECT_EQ(c.sw.y(), c.se.y());
    EXPECT_EQ(c.sw.y(), c.nw.y());
    EXPECT_EQ(c.sw.y(), c.ne.y());
    // Altitudes lift by their full scale.
    const PerspectiveState &s = perspectiveState();
    // At this elevation an altitude lifts a point by trunc(altitude * PerspHeightScale) pixels.
    EXPECT_EQ(PerspPoint(0.8, 0.2, 1000).y(), PerspPoint(0.8, 0.2, 0).y() - int(std::trunc(1000 * s.PerspHeightScale)));
}

TEST_F(PerspectiveTest, ZoomWidensOrShrinksTheExtent)
{
    prepare(0, 90, 20);
    const PerspectiveState &s = perspectiveState();
    // Zoom 20 takes the map extent as it is.
    EXPECT_DOUBLE_EQ(s.PerspNorth, 47.2 * DegToRad);
    EXPECT_DOUBLE_EQ(s.PerspSouth, 47 * DegToRad);
    prepare(0, 90, 23);
    // Zoom 23 moves the north edge 0.06 degrees in, and zoom 10 makes the span three times the
    // map's.
    EXPECT_NEAR(s.PerspNorth, (47.2 - 0.06) * DegToRad, 1e-12);
    prepare(0, 90, 10);
    EXPECT_NEAR(s.PerspNorth - s.PerspSouth, 3 * 0.2 * DegToRad, 1e-12);
}

TEST_F(PerspectiveTest, HeightStepAndScale)
{
    PerspectiveControls c;
    ApplyPerspectiveDefaults();
    EXPECT_EQ(perspectiveState().PerspHeightStep, 1000);   // highest altitude 2000 m > 1000
    PreparePerspective(c, 600, 400);
    // At the default of 10 the highest altitude lifts by a quarter of the
    // picture, times the zoom ratio (zoom 19: the extent is 1.2 times the map).
    EXPECT_NEAR(perspectiveState().PerspHeightScale * loadedFlight().TrackAltHigh, 100 / 1.2, 1e-9);

    ResetViews();
    // A flight that is flat at zero altitude needs a height scale without dividing by the highest
    // altitude; it gets 100 and a step of 10.
    LoadSyntheticFlight(1, [](int) { SyntheticFix f; f.alt = f.gnssAlt = 0; f.ground = 0; return f; });
    loadedFlight().TrackAltHigh = 0;
    loadedFlight().GroundHigh = 0;
    ApplyPerspectiveDefaults();
    PreparePerspective(c, 600, 400);
    EXPECT_EQ(perspectiveState().PerspHeightScale, 100.0);
    EXPECT_EQ(perspectiveState().PerspHeightStep, 10);
}

TEST_F(PerspectiveTest, FlightWithoutExtentDrawsWithoutDividingByZero)
{
    // Without a map view the extent comes from the flight, and a single fix must still give a span
    // above zero.
    flightViewSources().MapView = nullptr;   // the extent of a single fix
    LoadSyntheticFlight(1, [](int) { return SyntheticFix{}; });
    prepare(20, 30);
    const PerspectiveState &s = perspectiveState();
    EXPECT_GT(s.PerspNorth - s.PerspSouth, 0);
    EXPECT_GT(s.PerspEast - s.PerspWest, 0);
    QImage image(600, 500, QImage::Format_RGB32);
    DrawPerspective(image, PerspectiveControls{});
    const QPoint p = PerspPoint(11 * DegToRad, 47 * DegToRad, 0);
    // The single fix must land inside the picture.
    EXPECT_TRUE(QRect(0, 0, 600, 500).contains(p));
}

TEST_F(PerspectiveTest, DragTurnsAndTiltsWithinTheirRanges)
{
    TForm3 form;
    ShowAndGrab(form, [](QDialog &d) {
        auto &f = static_cast<TForm3 &>(d);
        // The right move shows that 40 pixels turn by 20 from 170; the left move gives only 180,
        // so the value stops there.
        f.TrackBar3->setValue(170);
        f.AnsichtMouseDown(300, 200);
        f.AnsichtMouseMove(260, 200);   // 40 pixels to the left
        EXPECT_EQ(f.TrackBar3->value(), 180);
        f.AnsichtMouseMove(340, 200);   // 40 to the right of the start: 150
        EXPECT_EQ(f.TrackBar3->value(), 150);
        // A move of 200 pixels up lifts the elevation to its top of 90.
        f.AnsichtMouseMove(300, 0);     // up raises the elevation, up to 90
        EXPECT_EQ(f.TrackBar4->value(), 90);
        f.AnsichtMouseUp();
        f.AnsichtMouseMove(0, 0);       // no button: nothing turns
        EXPECT_EQ(f.TrackBar3->value(), 170);
        f.CheckBox1->click();           // grid off
        // Unticking the grid clears the grid lines in the state.
        EXPECT_EQ(perspectiveState().PerspGridLatCount, 0);
        f.CheckBox2->click();           // plumb lines
    });
    // A new window shows the box ticked; the unit keeps the last choice.
    TForm3 again;
    EXPECT_TRUE(again.CheckBox1->isChecked());
    EXPECT_EQ(perspectiveState().PerspGridLonCount, 0);
}

TEST_F(PerspectiveTest, OpensOnARealFlightAndOnAnEmptyOne)
{
    VTX_REQUIRE_TESTDATA(igc, "igc/0237.igc");
    ASSERT_TRUE(LoadIgcForTest(igc));
    QImage shot;
    OnDialogGrab("Form3", &shot, [](QDialog &d) {
        auto &f = static_cast<TForm3 &>(d);
        // The zoom slider is changed while the window is open on a real flight, before the grab.
        f.TrackBar2->setValue(20);
    });
    ShowPerspektive();
    ASSERT_FALSE(shot.isNull());
    KeepScreenshot(shot, "perspektive");

    ResetViews();
    ShowPerspektive();
    EXPECT_TRUE(testkit::prompt().texts().isEmpty());
}
