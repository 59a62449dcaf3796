/*
 * Fills the arrays of the terrain record from its height grid, scales and offset and from the
 * track points, without touching any graphics device. BuildTerrainMesh is the entry point: it
 * replaces zero scales with 1, then builds the terrain surface, the track line with its plumb
 * lines, and the height markers, each writing its vertices and count into the same record. A
 * position is a grid or track value times the matching scale plus Offset, with y in metres times
 * HeightScale. The shared record is one static instance reached through terrain3DState.
 */
#include "mainprogram/view3d/terrainmesh.h"

#include <algorithm>

void MakeTexturedVertex(const TVec3 &position, const TVec3 &normal, TTexturedVertex &v, float u, float w)
{
    v = {position.x, position.y, position.z, normal.x, normal.y, normal.z, u, w};
}

void MakeColoredVertex(const TVec3 &position, uint32_t color, TColoredVertex &v)
{
    v = {position.x, position.y, position.z, color};
}

// The arrays are sized to capacity once, so each build only overwrites elements and sets counts,
// never reallocating.
TD3DHeightSurfaceTerrain::TD3DHeightSurfaceTerrain()
    : TerrainVertices(TerrainVertexCapacity),
      TrackVertices(TrackVertexCapacity),
      PlumbVertices(PlumbVertexCapacity),
      TerrainIndices(TerrainIndexCapacity)
{
}

int PlumbStepFor(int trackPointCount)
{
    // Negative counts act as 0; e.g. 498 points give step 1, 499 give 499 / 499 + 1 = 2, and 1000
    // give 1000 / 499 + 1 = 3.
    return std::max(trackPointCount, 0) / (PlumbLineLimit + 1) + 1;
}

namespace {

// Terrain vertices get this normal until the triangle pass overwrites it; markers keep it.
const TVec3 Up{0, 1, 0};

TVec3 vec(double x, double y, double z)
{
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

void buildTerrain(TD3DHeightSurfaceTerrain &T)
{
    // The height grid bounds what can be used, and it fits the arrays.
    const int xc = std::clamp(T.XCount, 0, TerrainGridSize);
    const int zc = std::clamp(T.ZCount, 0, TerrainGridSize);
    const TVec3 &o = T.Offset;

    for (int i = 0; i < xc; ++i)
        for (int j = 0; j < zc; ++j) {
            // With 104 x 104 samples, rows and columns 0 and 103 sit at Offset.y whatever heights
            // are stored there.
            const bool border = i == 0 || j == 0 || i == xc - 1 || j == zc - 1;
            // The surface drops to the base level at its edges.
            const double y = border ? o.y : double(T.Heights[i][j]) * T.HeightScale + o.y;
            const TVec3 p = vec(double(i) * T.XStep * T.XScale + o.x, y, double(j) * T.ZStep * T.ZScale + o.z);
            // Vertex (i, j) goes to slot i * zc + j; the texture coordinate is i / xc times the
            // range, so the last sample, i = 103 of 104, reaches about 0.99 of URange.
            MakeTexturedVertex(p, Up, T.TerrainVertices[i * zc + j], float(i) / float(xc) * T.URange,
                               float(j) / float(zc) * T.VRange);
        }
    T.TerrainVertexCount = xc * zc;

    int n = 0;
    // Each grid cell gives two triangles over corners a, a + 1, a + zc and a + zc + 1; 104 x 104
    // samples give 103 * 103 * 6 = 63654 indices, which fit the index array and 16-bit values.
    for (int i = 0; i + 1 < xc; ++i)
        for (int j = 0; j + 1 < zc; ++j) {
            const int a = i * zc + j;
            const int tri[6] = {a + 1, a + zc, a, a + 1, a + zc + 1, a + zc};
            for (int v : tri)
                T.TerrainIndices[n++] = static_cast<uint16_t>(v);
        }
    T.TerrainIndexCount = n;

    // One normal per triangle; a later triangle overwrites the normal of a
    // shared vertex (no averaging).
    for (int t = 0; t + 2 < n; t += 3) {
        TTexturedVertex &A = T.TerrainVertices[T.TerrainIndices[t]];
        TTexturedVertex &B = T.TerrainVertices[T.TerrainIndices[t + 1]];
        TTexturedVertex &C = T.TerrainVertices[T.TerrainIndices[t + 2]];
        const TVec3 pa{A.X, A.Y, A.Z}, pb{B.X, B.Y, B.Z}, pc{C.X, C.Y, C.Z};
        TVec3 ab, ac, cross, normal;
        Vec3Subtract(pb, pa, ab);
        Vec3Subtract(pc, pa, ac);
        // Normal = (B - A) x (C - A); on a flat cell the first triangle has A = (x, z + dz), B =
        // (x + dx, z), C = (x, z), giving (0, dx dz, 0), straight up for positive steps. A
        // degenerate triangle gets a zero normal.
        Vec3Cross(ab, ac, cross);
        Vec3Normalize(cross, normal);
        for (TTexturedVertex *v : {&A, &B, &C}) {
            v->NX = normal.x;
            v->NY = normal.y;
            v->NZ = normal.z;
        }
    }
}

void buildTrack(TD3DHeightSurfaceTerrain &T, const std::vector<T3DPoint> &points)
{
    // Element 0 is unused, so n counts points 1 .. size - 1 and scenePoint(i) reads points[i + 1].
    const int n = points.empty() ? 0 : static_cast<int>(points.size()) - 1;
    const int k = PlumbStepFor(n);
    T.PlumbStep = k;
    T.PlumbLineCount = n / k;
    const TVec3 &o = T.Offset;
    auto scenePoint = [&](int i) {
        const T3DPoint &P = points[i + 1];
        return vec(P.X * T.XScale + o.x, P.Y * T.HeightScale + o.y, P.Z * T.ZScale + o.z);
    };

    // Every k-th point when the whole track does not fit.
    const int trackStep = n > TrackVertexCapacity ? k : 1;
    int m = 0;
    for (int i = 0; i < n; i += trackStep)
        MakeColoredVertex(scenePoint(i), TrackVertexColor, T.TrackVertices[m++]);
    // E.g. 20000 points: k = 20000 / 499 + 1 = 41 keeps points 0, 41, ..., 19967 (488 vertices);
    // 19999 falls between, so it is appended as vertex 489.
    if (trackStep > 1 && (n - 1) % trackStep != 0)
        MakeColoredVertex(scenePoint(n - 1), TrackVertexColor, T.TrackVertices[m++]);
    T.TrackVertexCount = m;

    // Within each group of k points the last one wins; a last, incomplete
    // group still writes one line past the count (never past the array).
    for (int i = 0; i < n; ++i) {
        const TVec3 top = scenePoint(i);
        const int line = i / k;
        // A line runs from the track point straight down to Offset.y; since (n - 1) / k <= 498 the
        // highest slot written is 2 * 498 + 1 = 997, inside the 1001 vertices.
        MakeColoredVertex(top, PlumbVertexColor, T.PlumbVertices[2 * line]);
        MakeColoredVertex({top.x, o.y, top.z}, PlumbVertexColor, T.PlumbVertices[2 * line + 1]);
    }
}

void buildMarkers(TD3DHeightSurfaceTerrain &T)
{
    struct Corner {
        float x, z, u, v;
    };
    // A flat arrow head pointing to decreasing z.
    static constexpr Corner corners[4] = {{10, 80, 0, 0}, {14, 80, 1, 0}, {12, 70, 0.5f, 1}, {12, 77, 0.5f, 1}};
    const TVec3 &o = T.Offset;
    for (int m = 0; m < MarkerCount; ++m) {
        // Marker m sits at m * 1000 m, so the five markers span 0 to 4000 m at the current height
        // scale.
        const double y = double(m) * MarkerHeightStepM * T.HeightScale + o.y;
        for (int c = 0; c < 4; ++c)
            MakeTexturedVertex(vec(corners[c].x * T.XScale + o.x, y, corners[c].z * T.ZScale + o.z), Up,
                               T.MarkerVertices[4 * m + c], corners[c].u, corners[c].v);
        const int b = 4 * m;
        // Two triangles per marker, their indices shifted by 4 per marker, 0 .. 19 in all.
        const int tri[6] = {b + 1, b + 2, b + 3, b + 3, b + 2, b};
        for (int t = 0; t < 6; ++t)
            T.MarkerIndices[6 * m + t] = static_cast<uint16_t>(tri[t]);
    }
}

} // namespace

void BuildTerrainMesh(TD3DHeightSurfaceTerrain &T, const std::vector<T3DPoint> &TrackPoints3D)
{
    // With a scale of 0 every position would take the offset along that axis, flattening the scene
    // onto a plane.
    if (T.HeightScale == 0)
        T.HeightScale = 1;
    if (T.XScale == 0)
        T.XScale = 1;
    if (T.ZScale == 0)
        T.ZScale = 1;
    T.TerrainVertexCount = T.TerrainIndexCount = T.TrackVertexCount = T.PlumbLineCount = 0;
    buildTerrain(T);
    buildTrack(T, TrackPoints3D);
    buildMarkers(T);
}

Terrain3DState &terrain3DState()
{
    // A function-local static, made on the first call and shared by every caller from then on.
    static Terrain3DState state;
    return state;
}
