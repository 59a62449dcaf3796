/*
 * Carries out the vector and 4 x 4 matrix arithmetic of the 3D view, transforming a point as the
 * row p * M. CameraView and ViewProjection build the view and projection through MatrixLookAtLH
 * and MatrixPerspectiveFovLH; WorldAngle, fed by a TRotationClock, gives the angle for
 * MatrixRotationY; DepthToOpenGL adapts the projection's depth range. ProjectToViewport passes a
 * combined matrix through TransformPoint to window pixels. FramesPerSecond keeps its running state
 * in a TScene that InitSceneTimer must set up first.
 */
#include "mainprogram/view3d/viewmatrices.h"

#include <cmath>

void Vec3Normalize(const TVec3 &v, TVec3 &r)
{
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len == 0) {
        r = {};
        return;
    }
    r = {v.x / len, v.y / len, v.z / len};
}

void Vec3Cross(const TVec3 &a, const TVec3 &b, TVec3 &r)
{
    r = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void Vec3Subtract(const TVec3 &a, const TVec3 &b, TVec3 &r)
{
    r = {a.x - b.x, a.y - b.y, a.z - b.z};
}

float Vec3Dot(const TVec3 &a, const TVec3 &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

TMatrix MatrixIdentity()
{
    TMatrix r;
    for (int i = 0; i < 4; ++i)
        r.m[i][i] = 1;
    return r;
}

// r[i][j] = sum of a[i][k] b[k][j]; since p * (a * b) = (p * a) * b, a acts on the point first.
TMatrix MatrixMultiply(const TMatrix &a, const TMatrix &b)
{
    TMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

TMatrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar)
{
    const float yScale = 1.0f / std::tan(fovY / 2);
    const float xScale = yScale / aspect;
    TMatrix r;
    r.m[0][0] = xScale;
    r.m[1][1] = yScale;
    // With near 1 and far 10000, m22 = m32 in size, about 1.0001: view z = 1 gives depth 0 / 1 =
    // 0, z = 10000 gives about 10000 / 10000 = 1; m23 copies view z into w.
    r.m[2][2] = zFar / (zFar - zNear);
    r.m[2][3] = 1;
    r.m[3][2] = -zNear * zFar / (zFar - zNear);
    return r;
}

TMatrix MatrixLookAtLH(const TVec3 &eye, const TVec3 &at, const TVec3 &up)
{
    TVec3 d, zAxis, x, xAxis, yAxis;
    Vec3Subtract(at, eye, d);
    Vec3Normalize(d, zAxis);
    Vec3Cross(up, zAxis, x);
    Vec3Normalize(x, xAxis);
    Vec3Cross(zAxis, xAxis, yAxis);
    TMatrix r;
    const TVec3 axes[3] = {xAxis, yAxis, zAxis};
    for (int c = 0; c < 3; ++c) {
        r.m[0][c] = axes[c].x;
        r.m[1][c] = axes[c].y;
        r.m[2][c] = axes[c].z;
        // The columns hold the camera axes and the last row subtracts each axis dotted with eye,
        // so eye itself maps to the origin.
        r.m[3][c] = -Vec3Dot(axes[c], eye);
    }
    r.m[3][3] = 1;
    return r;
}

TMatrix MatrixRotationY(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    TMatrix r = MatrixIdentity();
    r.m[0][0] = c;
    r.m[0][2] = -s;
    // Here x' = x c + z s and z' = z c - x s; a quarter turn takes (1, 0, 0) to (0, 0, -1).
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

TMatrix DepthToOpenGL(const TMatrix &projection)
{
    // z' = 2 z - w: column 2 becomes twice itself less column 3.
    TMatrix d = MatrixIdentity();
    d.m[2][2] = 2;
    d.m[3][2] = -1;
    // E.g. the near plane, z = 0 and w = 1, becomes -1, and the far plane, z = w, stays w.
    return MatrixMultiply(projection, d);
}

TVec4 TransformPoint(const TVec3 &p, const TMatrix &m)
{
    const float v[4] = {p.x, p.y, p.z, 1};
    float o[4] = {0, 0, 0, 0};
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k)
            o[j] += v[k] * m.m[k][j];
    return {o[0], o[1], o[2], o[3]};
}

void MakeViewport(int x, int y, int width, int height, float minZ, float maxZ, TViewport &vp)
{
    vp = {x, y, width, height, minZ, maxZ};
}

bool ProjectToViewport(const TVec3 &p, const TMatrix &worldViewProjection, const TViewport &vp,
                       TScreenPoint &out)
{
    const TVec4 c = TransformPoint(p, worldViewProjection);
    // Points at or behind the camera plane get w <= 0 and would flip sign in the division, so they
    // are refused.
    if (c.w <= 0)
        return false;
    const double nx = c.x / c.w;
    const double ny = c.y / c.w;
    const double nz = c.z / c.w;
    out.X = vp.X + (nx + 1) / 2 * vp.Width;
    // The y term is flipped because window rows grow downward; in an 800 x 600 viewport at (0, 0),
    // clip centre (0, 0) lands on (400, 300).
    out.Y = vp.Y + (1 - ny) / 2 * vp.Height;
    out.Depth = vp.MinZ + nz * (vp.MaxZ - vp.MinZ);
    return true;
}

TMatrix CameraView(int elevationDegrees, float distance)
{
    const double e = elevationDegrees * 3.14159265358979323846 / 180;
    // An elevation of 90 puts the eye level at (0, 0, -d), looking along +z; smaller angles raise
    // it towards the vertical.
    const TVec3 eye{0, static_cast<float>(distance * std::cos(e)), static_cast<float>(-distance * std::sin(e))};
    return MatrixLookAtLH(eye, {0, 0, 0}, {0, 1, 0});
}

TMatrix ViewProjection()
{
    return MatrixPerspectiveFovLH(ViewFieldOfView, ViewAspect, ViewNearPlane, ViewFarPlane);
}

double WorldAngle(int directionDegrees, bool autoRotation, int64_t rotatedMs)
{
    constexpr double RoughPi = 3.1415;
    constexpr double RadiansPerMs = 0.0001;
    double angle = directionDegrees / 180.0 * RoughPi;
    if (autoRotation)
        angle += RadiansPerMs * static_cast<double>(rotatedMs);
    return angle;
}

void TRotationClock::Switch(bool on, int64_t nowMs)
{
    if (!on)
        AccumulatedMs += nowMs - SwitchOnTick;
    // On at 1000 ms and off at 4000 banks 3000; on again at 9000, RotatedMs(10000) = 1000 + 3000 =
    // 4000.
    SwitchOnTick = nowMs;
}

void InitSceneTimer(TScene &scene, int32_t nowMs)
{
    scene = {};
    scene.LastTick = nowMs;
    scene.RateStart = nowMs;
}

int32_t FramesPerSecond(TScene &scene, int32_t nowMs)
{
    ++scene.FrameCount;
    scene.FrameTime = nowMs - scene.LastTick;
    scene.LastTick = nowMs;
    const int32_t elapsed = nowMs - scene.RateStart;
    if (elapsed >= 1000) {
        // Integer division: 45 frames over 1012 ms give 45 * 1000 / 1012 = 44; the count then
        // restarts from this frame's tick.
        scene.FrameRate = scene.FrameCount * 1000 / elapsed;
        scene.FrameCount = 0;
        scene.RateStart = nowMs;
    }
    return scene.FrameRate;
}
