// The 3D view drawn by Mesa: pixels probed where the original's formulas put
// things, not golden pictures.

#include "glfixture.h"

#include "mainprogram/views/viewwindows.h"
#include "testkit.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <cmath>

using namespace gltest;

namespace {

// Light on flat ground: ambient 2 x material ambient (0.2, 0.2, 0.8) plus
// diffuse 0.8 x cos of the light's angle (1 / sqrt 3), clamped to 1.
constexpr double FlatLightRed = 0.4 + 0.8 / 1.7320508075688772;
// Red and green share the material ambient of 0.2 and the same diffuse term, so flat ground lights
// them equally.
constexpr double FlatLightGreen = FlatLightRed;
// For blue, ambient alone is 2 x 0.8 = 1.6, which clamps to 1. The blue channel therefore shows
// the texture unchanged.
constexpr double FlatLightBlue = 1.0;

// Grid index to scene coordinate with the form's defaults (scale 15 / 5,
// grid centred on the origin, base level -40).
float sceneX(double i)
{
    // With scale 3 and the 104-cell grid centred, index 52 maps to 0. Index 26 maps to -78 and
    // index 78 maps to 78.
    return float(i * 3.0 - 52 * 3.0);
}

bool isRed(QRgb c)
{
    // The thresholds are loose so that lit and filtered track pixels still count as red.
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}

// A red pixel within `radius` of p.
bool redNear(const QImage &img, QPointF p, int radius)
{
    // floor picks the pixel that contains the projected point. The loop then scans a (2 x radius +
    // 1) square and skips pixels outside the image.
    const int cx = int(std::floor(p.x())), cy = int(std::floor(p.y()));
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            if (img.rect().contains(x, y) && isRed(img.pixel(x, y)))
                return true;
    return false;
}

QImage oneColour(QColor c)
{
    // The picture is 64 x 64, so the 32 x 32 block painted in the quadrant test is exactly its
    // top-left quarter.
    QImage img(64, 64, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

class TerrainView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // When OpenGL is missing this skips the test, and the body does not run. Otherwise every
        // test starts on flat ground with no track and no texture file.
        VTX_REQUIRE_OPENGL();
        resetScene();
        writeTexture(QImage());
    }
    // Removes any texture a test wrote so the next test starts without one.
    void TearDown() override { writeTexture(QImage()); }
};

} // namespace

TEST_F(TerrainView, CornerShowsTheClearColour)
{
    auto form = openView();
    ASSERT_TRUE(weltState().SceneReady);
    const QImage img = grab(*form);
    ASSERT_FALSE(img.isNull());
    // The drawn picture is the window height less the control strip above it.
    EXPECT_EQ(img.size(), QSize(960, 720 - WeltControlHeight));
    // The top corners are expected to show only the clear colour, with no ground drawn there.
    for (QPoint corner : {QPoint(0, 0), QPoint(img.width() - 1, 0)})
        EXPECT_EQ(QColor(img.pixel(corner)), QColor(60, 60, 60)) << corner.x() << "," << corner.y();
}

TEST_F(TerrainView, FlatGroundShowsTheTextureTimesTheLight)
{
    writeTexture(oneColour(QColor(200, 120, 80)));
    auto form = openView();
    const QImage img = grab(*form);
    // The centre pixel lies on flat ground. Each channel should be the texture's value times the
    // light factor, so red is about 200 x 0.862 = 172, within 3 for rounding.
    const QColor c = img.pixelColor(img.width() / 2, img.height() / 2);
    EXPECT_NEAR(c.red(), 200 * FlatLightRed, 3);
    EXPECT_NEAR(c.green(), 120 * FlatLightGreen, 3);
    EXPECT_NEAR(c.blue(), 80 * FlatLightBlue, 3);
}

TEST_F(TerrainView, MissingTextureCountsAsWhite)
{
    auto form = openView();
    const QImage img = grab(*form);
    const QColor c = img.pixelColor(img.width() / 2, img.height() / 2);
    // With no texture file the ground acts as white: red and green are about 255 x 0.862 = 220,
    // and blue is 255.
    EXPECT_NEAR(c.red(), 255 * FlatLightRed, 3);
    EXPECT_NEAR(c.green(), 255 * FlatLightGreen, 3);
    EXPECT_NEAR(c.blue(), 255 * FlatLightBlue, 3);
}

TEST_F(TerrainView, MarkedQuadrantLandsWhereTheFileHasIt)
{
    // The file's top-left quadrant red: texture u < 0.5 is grid x < 52 and
    // v < 0.5 (the file's top rows) grid z < 52.
    QImage picture = oneColour(Qt::white);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            picture.setPixelColor(x, y, Qt::red);
    writeTexture(picture);
    auto form = openView();
    const QImage img = grab(*form);

    struct Quadrant {
        double i, j;
        bool red;
    } quadrants[] = {{26, 26, true}, {78, 26, false}, {26, 78, false}, {78, 78, false}};
    for (const Quadrant &q : quadrants) {
        const QPointF p = project(*form, {sceneX(q.i), -40, sceneX(q.j)});
        // Asserting here stops the test before it reads a pixel outside the picture.
        ASSERT_TRUE(img.rect().contains(p.toPoint())) << q.i << "," << q.j;
        const QColor c = img.pixelColor(p.toPoint());
        if (q.red)
            EXPECT_TRUE(c.red() > 150 && c.green() < 40) << q.i << "," << q.j << ": " << qPrintable(c.name());
        else
            EXPECT_GT(c.green(), 150) << q.i << "," << q.j << ": " << qPrintable(c.name());
    }
}

TEST_F(TerrainView, TrackLiesWhereTheFormulasPutIt)
{
    // A straight track at 2000 m from grid (30, 30) to (70, 60).
    std::vector<T3DPoint> &pts = mapState().TrackPoints3D;
    // Index 0 stays empty. Points 1..50 run linearly: k = 1 is (30, 30) and k = 50 is (70, 60).
    pts.assign(51, T3DPoint{});
    for (int k = 1; k <= 50; ++k)
        pts[k] = {30 + 40.0 * (k - 1) / 49, 2000, 30 + 30.0 * (k - 1) / 49};
    auto form = openView();
    const QImage img = grab(*form);
    for (int k : {10, 25, 40}) {
        // A height of 2000 x 0.05 gives 100, and adding the base of -40 gives a scene height of
        // 60. The 2-pixel radius allows for line width and rounding.
        const QPointF p = project(*form, {sceneX(pts[k].X), 2000 * 0.05f - 40, sceneX(pts[k].Z)});
        EXPECT_TRUE(redNear(img, p, 2)) << "track point " << k << " at " << p.x() << "," << p.y();
    }
    // Plumb lines are on by default: below the track there are lit lines.
    const QPointF top = project(*form, {sceneX(pts[25].X), 60, sceneX(pts[25].Z)});
    const QPointF foot = project(*form, {sceneX(pts[25].X), -40, sceneX(pts[25].Z)});
    EXPECT_GT(foot.y(), top.y() + 10);
}

TEST_F(TerrainView, FramesOnlyOnChangeOrWhileTurning)
{
    auto form = openView();
    const int idleFrames = form->SceneView->FramesDrawn();
    // Half a second with no change must add no frames, and the caption must stay the plain title.
    processEventsFor(500);
    EXPECT_EQ(form->SceneView->FramesDrawn(), idleFrames) << "frames drawn while nothing changed";
    EXPECT_EQ(form->windowTitle(), ApplicationTitle());

    // A change draws (about) one frame.
    form->TrackBar2->setValue(20);
    ASSERT_TRUE(waitUntilIdle(*form));
    const int afterChange = form->SceneView->FramesDrawn();
    // One frame is expected after a change, but two are accepted.
    EXPECT_GE(afterChange, idleFrames + 1);
    EXPECT_LE(afterChange, idleFrames + 2);

    // Turning draws continuously and the picture changes.
    const QImage before = grab(*form);
    // Turning on rotation should draw at least five more frames within the wait bound and put a
    // frame rate in the caption.
    form->CheckBox1->setChecked(true);
    QElapsedTimer turningFor;
    turningFor.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->SceneView->FramesDrawn() - afterChange >= 5; }, testkit::WaitBoundMs))
        << form->SceneView->FramesDrawn() - afterChange << " frames";
    EXPECT_TRUE(form->windowTitle().contains(QStringLiteral(": Rendering frames per sec: ")));
    EXPECT_NE(grab(*form), before);

    // Switched off: the turn banked so far is kept (it began before the
    // stopwatch and ends after it is read), and drawing stops.
    const qint64 turned = turningFor.elapsed();
    form->CheckBox1->setChecked(false);
    EXPECT_GE(weltState().Rotation.AccumulatedMs, turned);
    ASSERT_TRUE(waitUntilIdle(*form));
    const int stopped = form->SceneView->FramesDrawn();
    // Once the view is idle after stopping, 400 ms must pass without any new frame.
    processEventsFor(400);
    EXPECT_EQ(form->SceneView->FramesDrawn(), stopped);
}

TEST_F(TerrainView, ResetReturnsToThirtyDegrees)
{
    auto form = openView();
    // Four sliders are moved away from their defaults so that the reset has something to undo.
    form->TrackBar3->setValue(100);
    form->TrackBar5->setValue(50);
    form->TrackBar6->setValue(-20);
    form->TrackBar7->setValue(70);
    ASSERT_TRUE(waitUntilIdle(*form));
    const int frames = form->SceneView->FramesDrawn();

    form->ButtonResetPos->click();
    ASSERT_TRUE(waitUntilIdle(*form));
    EXPECT_EQ(form->TrackBar3->value(), 30);
    EXPECT_EQ(form->TrackBar5->value(), 0);
    EXPECT_EQ(form->TrackBar6->value(), 0);
    EXPECT_EQ(form->TrackBar7->value(), 0);
    EXPECT_GT(form->SceneView->FramesDrawn(), frames);
    // 3.1415 is used for pi, not the full value. For 30 degrees the difference is about 8e-6,
    // which is more than EXPECT_FLOAT_EQ allows.
    const TMatrix want = MatrixRotationY(float(30 / 180.0 * 3.1415));
    EXPECT_FLOAT_EQ(weltState().World.m[0][0], want.m[0][0]);
    EXPECT_FLOAT_EQ(weltState().World.m[0][2], want.m[0][2]);
    // -52 x 3 = -156 shifts the grid so that its centre lies at x = 0.
    EXPECT_FLOAT_EQ(terrain3DState().Terrain3D.Offset.x, -52 * 3.0f);
}

TEST_F(TerrainView, ResizingKeepsTheControlsAndRedraws)
{
    auto form = openView(960, 720);
    form->TrackBar1->setValue(20);
    ASSERT_TRUE(waitUntilIdle(*form));
    const int frames = form->SceneView->FramesDrawn();
    form->resize(1100, 800);
    ASSERT_TRUE(waitUntilIdle(*form));
    EXPECT_GT(form->SceneView->FramesDrawn(), frames);
    EXPECT_EQ(form->TrackBar1->value(), 20);
    // The checkbox stays 96 pixels from the right edge, so it is at x = 1004 after the resize.
    EXPECT_EQ(form->CheckBox1->x(), 1100 - 96);
    EXPECT_EQ(grab(*form).size(), QSize(1100, 800 - WeltControlHeight));
    // The viewport starts just below the control strip and fills the rest of the height.
    EXPECT_EQ(weltState().Viewport.Y, WeltControlHeight);
    EXPECT_EQ(weltState().Viewport.Height, 800 - WeltControlHeight);
}

TEST_F(TerrainView, CameraHeightMovesThePicture)
{
    auto form = openView();
    const QImage before = grab(*form);
    const int frames = form->SceneView->FramesDrawn();
    // Making sure the slider's value actually changes, since setting the same value would trigger
    // no redraw.
    ASSERT_NE(form->TrackBar4->value(), 80);
    form->TrackBar4->setValue(80);
    ASSERT_TRUE(waitUntilIdle(*form));
    EXPECT_GT(form->SceneView->FramesDrawn(), frames);
    EXPECT_NE(grab(*form), before);
}
