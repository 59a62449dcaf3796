#include "mainprogram/view3d/viewmatrices.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

void expectMatrix(const TMatrix &m, const float (&want)[4][4], float tolerance = 1e-5f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m.m[r][c], want[r][c], tolerance) << "row " << r << " column " << c;
}

} // namespace

// Values worked out by hand from the library's formulas.
TEST(ViewMatrices, PerspectiveOfTheView)
{
    // y scale = cot(pi / 8) = 2.4142136, x scale = 2.4142136 / 0.785398 = 3.0738728,
    // depth 10000 / 9999 and -1 * 10000 / 9999.
    const float want[4][4] = {{3.0738728f, 0, 0, 0},
                              {0, 2.4142136f, 0, 0},
                              {0, 0, 1.00010001f, 1},
                              {0, 0, -1.00010001f, 0}};
    expectMatrix(ViewProjection(), want);
}

TEST(ViewMatrices, CameraFromSixtyDegrees)
{
    // Eye (0, 300, -519.6152): looking down at 30 degrees below the horizon;
    // the origin lies 600 ahead.
    const float want[4][4] = {{1, 0, 0, 0},
                              {0, 0.8660254f, -0.5f, 0},
                              {0, 0.5f, 0.8660254f, 0},
                              {0, 0, 600, 1}};
    expectMatrix(CameraView(60), want, 2e-4f);
    // Straight from above (1 degree short of it) the up vector still works.
    const TMatrix top = CameraView(1);
    EXPECT_NEAR(TransformPoint({0, 0, 0}, top).z, 600, 1e-3);
}

TEST(ViewMatrices, RotationAboutTheVertical)
{
    const TVec4 p = TransformPoint({1, 2, 0}, MatrixRotationY(3.14159265f / 2));
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, 2, 1e-6);
    EXPECT_NEAR(p.z, -1, 1e-6);
    const TVec4 q = TransformPoint({0, 0, 1}, MatrixRotationY(3.14159265f / 2));
    EXPECT_NEAR(q.x, 1, 1e-6);
}

TEST(ViewMatrices, DepthRangeOfOpenGL)
{
    const TMatrix gl = DepthToOpenGL(ViewProjection());
    const TVec4 nearPoint = TransformPoint({0, 0, 1}, gl);
    const TVec4 farPoint = TransformPoint({0, 0, 10000}, gl);
    EXPECT_NEAR(nearPoint.z / nearPoint.w, -1, 1e-6);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1, 1e-5);
    // x, y and w as before.
    const TVec4 a = TransformPoint({3, 4, 50}, ViewProjection());
    const TVec4 b = TransformPoint({3, 4, 50}, gl);
    EXPECT_FLOAT_EQ(a.x, b.x);
    EXPECT_FLOAT_EQ(a.y, b.y);
    EXPECT_FLOAT_EQ(a.w, b.w);
    EXPECT_NEAR(b.z / b.w, 2 * a.z / a.w - 1, 1e-6);
}

TEST(ViewMatrices, ProjectionIntoTheViewport)
{
    TViewport vp;
    MakeViewport(0, 56, 800, 544, 0, 1, vp);
    TScreenPoint s;
    ASSERT_TRUE(ProjectToViewport({0.5f, 0.5f, 0.25f}, MatrixIdentity(), vp, s));
    EXPECT_DOUBLE_EQ(s.X, 600);
    EXPECT_DOUBLE_EQ(s.Y, 56 + 136);
    EXPECT_DOUBLE_EQ(s.Depth, 0.25);

    // The centre of the scene lands in the middle, at depth
    // 10000 / 9999 * (600 - 1) / 600.
    const TMatrix wvp = MatrixMultiply(CameraView(60), ViewProjection());
    ASSERT_TRUE(ProjectToViewport({0, 0, 0}, wvp, vp, s));
    EXPECT_NEAR(s.X, 400, 1e-3);
    EXPECT_NEAR(s.Y, 56 + 272, 1e-3);
    EXPECT_NEAR(s.Depth, 0.9984332, 1e-6);
    // Behind the camera.
    EXPECT_FALSE(ProjectToViewport({0, 600, -1100}, wvp, vp, s));
}

TEST(ViewMatrices, WorldAngleAndAutoRotation)
{
    EXPECT_DOUBLE_EQ(WorldAngle(-150, false, 123456), -150 / 180.0 * 3.1415);
    EXPECT_DOUBLE_EQ(WorldAngle(30, true, 10000), 30 / 180.0 * 3.1415 + 1.0);

    // On at 0 s, off at 1 s, on again at 5 s: at 5.5 s it has turned for 1.5 s.
    TRotationClock clock;
    clock.Switch(true, 0);
    clock.Switch(false, 1000);
    EXPECT_EQ(clock.AccumulatedMs, 1000);
    clock.Switch(true, 5000);
    EXPECT_EQ(clock.RotatedMs(5500), 1500);
}

TEST(ViewMatrices, FramesPerSecond)
{
    TScene scene;
    InitSceneTimer(scene, 5000);
    for (int t = 5100; t < 6000; t += 100)
        EXPECT_EQ(FramesPerSecond(scene, t), 0);
    EXPECT_EQ(FramesPerSecond(scene, 6000), 10);
    EXPECT_EQ(scene.FrameTime, 100);
    EXPECT_EQ(scene.FrameCount, 0);
    EXPECT_EQ(FramesPerSecond(scene, 6050), 10);
}
