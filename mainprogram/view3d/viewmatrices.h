#pragma once
// The geometry of the 3D terrain view: three-component vectors, 4 x 4
// matrices in the left-handed, row-vector convention of the original's
// graphics library (a point is a row, p' = p * M, so a chain reads
// world * view * projection from left to right), the viewport, and the frame
// counter of the window's caption.
//
// The view's picture is defined by these formulas; the OpenGL widget only
// adds the depth-range conversion (clip depth 0 .. w becomes -w .. w).

#include <array>
#include <cstdint>

struct TVec3 {
    float x = 0;
    float y = 0;
    float z = 0;
};

void Vec3Normalize(const TVec3 &v, TVec3 &r);   // r = v / |v|; a zero vector stays zero
void Vec3Cross(const TVec3 &a, const TVec3 &b, TVec3 &r);   // r = a x b
void Vec3Subtract(const TVec3 &a, const TVec3 &b, TVec3 &r);   // r = a - b
float Vec3Dot(const TVec3 &a, const TVec3 &b);

// m[row][column]; memory order is row after row, which OpenGL reads as the
// transposed (column-vector) matrix without any conversion.
struct TMatrix {
    std::array<std::array<float, 4>, 4> m{};
    const float *data() const { return &m[0][0]; }
};

TMatrix MatrixIdentity();
TMatrix MatrixMultiply(const TMatrix &a, const TMatrix &b);   // a then b
// Left-handed perspective: vertical field of view, width / height, near and
// far plane; depth 0 at the near plane, 1 at the far plane.
TMatrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);
// Left-handed look-at: the camera at eye looks along +z towards at.
TMatrix MatrixLookAtLH(const TVec3 &eye, const TVec3 &at, const TVec3 &up);
// Rotation about the vertical axis.
TMatrix MatrixRotationY(float angle);
// The projection followed by the step from clip depth 0 .. w to OpenGL's
// -w .. w; x, y and w stay as they are.
TMatrix DepthToOpenGL(const TMatrix &projection);

struct TVec4 {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;
};
TVec4 TransformPoint(const TVec3 &p, const TMatrix &m);   // (p, 1) * m

struct TViewport {
    int X = 0;
    int Y = 0;   // from the top of the window
    int Width = 0;
    int Height = 0;
    float MinZ = 0;
    float MaxZ = 1;
};
void MakeViewport(int x, int y, int width, int height, float minZ, float maxZ, TViewport &vp);

// Where a point lands in the window, in pixels from the top-left corner
// (pixel column k covers k .. k + 1), with its depth in MinZ .. MaxZ; false
// when it lies behind the camera.
struct TScreenPoint {
    double X = 0;
    double Y = 0;
    double Depth = 0;
};
bool ProjectToViewport(const TVec3 &p, const TMatrix &worldViewProjection, const TViewport &vp,
                       TScreenPoint &out);

// ---- Camera and turn of the view

// The camera's distance from the centre of the scene.
constexpr float CameraStartDistance = 600.0f;
constexpr float ViewFieldOfView = 3.14159265358979323846f / 4;
// The original passes pi / 4 as the aspect ratio as well, whatever the
// window's shape: the picture is stretched across the viewport.
constexpr float ViewAspect = 0.785398f;
constexpr float ViewNearPlane = 1.0f;
constexpr float ViewFarPlane = 10000.0f;

// Eye (0, d cos e, -d sin e) looking at the origin, e the angle from the
// vertical in degrees.
TMatrix CameraView(int elevationDegrees, float distance = CameraStartDistance);
TMatrix ViewProjection();

// The scene's turn about the vertical axis in radians: the direction control
// in degrees (converted with 3.1415, not full-precision pi), plus 0.0001 rad
// per millisecond of auto-rotation (one turn in about 63 s) when it is on.
// rotatedMs = time since the last switch-on + time accumulated before.
double WorldAngle(int directionDegrees, bool autoRotation, int64_t rotatedMs);

// The auto-rotation clock: switching off banks the time since the last
// switch-on, so switching on again goes on from the angle reached.
struct TRotationClock {
    int64_t SwitchOnTick = 0;   // ms at the last switch (on or off)
    int64_t AccumulatedMs = 0;  // rotation time banked before it
    void Switch(bool on, int64_t nowMs);
    int64_t RotatedMs(int64_t nowMs) const { return nowMs - SwitchOnTick + AccumulatedMs; }
};

// ---- Frame counter

struct TScene {
    int32_t LastTick = 0;    // ms at the last frame
    int32_t FrameTime = 0;   // ms between the last two frames
    int32_t RateStart = 0;   // ms at which the current one-second count began
    int32_t FrameRate = 0;   // frames per second of the last complete count
    int32_t FrameCount = 0;  // frames since RateStart
};

void InitSceneTimer(TScene &scene, int32_t nowMs);
// Counts one frame and returns the rate of the last complete second (0
// during the first one).
int32_t FramesPerSecond(TScene &scene, int32_t nowMs);
