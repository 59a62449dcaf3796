/*
 * Tests BuildTerrainMesh, which fills a TD3DHeightSurfaceTerrain record from its height grid and a
 * list of track points. The helpers build a record with the same scale and offset rules the form
 * uses, a 1-based synthetic track, and row-major access into the grid. Each test then checks one
 * part of the result: the plumb step and line count, how a long track is thinned, how points are
 * placed in the scene, the grid normals and edges, the height markers, zero scales, and grid
 * sizes.
 */
#include "mainprogram/view3d/terrainmesh.h"

#include <gtest/gtest.h>
#include <cmath>
#include <memory>

namespace {

// The record is large; keep it off the stack.
std::unique_ptr<TD3DHeightSurfaceTerrain> terrain(float heightScale = 0.05f, float xzScale = 3.0f)
{
    auto t = std::make_unique<TD3DHeightSurfaceTerrain>();
    t->HeightScale = heightScale;
    t->XScale = t->ZScale = xzScale;
    // An offset of -52 times the scale centres the grid. With scale 3 this gives -156, so a point
    // lands at X*3 - 156, and Y is height*HeightScale - 40.
    t->Offset = {-52 * xzScale, -40, -52 * xzScale};
    return t;
}

std::vector<T3DPoint> track(int n)
{
    // Element 0 is left unused and points run from 1 to n, as BuildTerrainMesh expects. This is
    // why a one-element vector holds no track at all.
    std::vector<T3DPoint> p(n + 1);
    for (int i = 1; i <= n; ++i)
        p[i] = {10 + 0.01 * i, 1000.0 + i, 20 + 0.02 * i};
    return p;
}

const TTexturedVertex &gridVertex(const TD3DHeightSurfaceTerrain &t, int i, int j)
{
    // Vertices are stored row by row, ZCount to a row. Cell (7, 11) of a 104-wide grid is vertex
    // 7*104 + 11 = 739.
    return t.TerrainVertices[i * t.ZCount + j];
}

} // namespace

TEST(TerrainMesh, PlumbStepAndLineCount)
{
    // The expected line count is the point count divided by the step, rounded down. For example
    // 1000/3 gives 333, and 65000/131 gives 496.
    struct Case {
        int points, step, lines;
    } cases[] = {{0, 1, 0}, {1, 1, 1}, {498, 1, 498}, {499, 2, 249}, {998, 3, 332}, {1000, 3, 333}, {65000, 131, 496}};
    for (const Case &c : cases) {
        auto t = terrain();
        BuildTerrainMesh(*t, track(c.points));
        EXPECT_EQ(t->PlumbStep, c.step) << c.points;
        EXPECT_EQ(t->PlumbLineCount, c.lines) << c.points;
        EXPECT_LE(c.points / c.step, PlumbLineLimit);
    }
}

TEST(TerrainMesh, TrackAndPlumbVerticesInScene)
{
    auto t = terrain(0.05f, 3.0f);
    const auto pts = track(1000);
    BuildTerrainMesh(*t, pts);
    ASSERT_EQ(t->TrackVertexCount, 1000);

    // TrackVertices starts at 0 while points start at 1, so index 9 is point 10. Its X is expected
    // at 10.1*3 - 156.
    const TColoredVertex &v = t->TrackVertices[9];   // track point 10
    EXPECT_FLOAT_EQ(v.X, float(pts[10].X * 3 - 156));
    EXPECT_FLOAT_EQ(v.Y, float(pts[10].Y * 0.05 - 40));
    EXPECT_FLOAT_EQ(v.Z, float(pts[10].Z * 3 - 156));
    EXPECT_EQ(v.Color, 0x00FF0000u);

    // Line 0 belongs to the last point of the first group of three.
    const TColoredVertex &top = t->PlumbVertices[0];
    const TColoredVertex &bottom = t->PlumbVertices[1];
    EXPECT_FLOAT_EQ(top.Y, float(pts[3].Y * 0.05 - 40));
    EXPECT_FLOAT_EQ(top.X, t->TrackVertices[2].X);
    EXPECT_FLOAT_EQ(bottom.X, top.X);
    EXPECT_FLOAT_EQ(bottom.Z, top.Z);
    EXPECT_FLOAT_EQ(bottom.Y, -40);
    EXPECT_EQ(top.Color, 0x00FFFF00u);
    EXPECT_EQ(bottom.Color, 0x00FFFF00u);
    // The last full group ends at point 999; point 1000 starts line 333,
    // written beyond the count.
    EXPECT_FLOAT_EQ(t->PlumbVertices[2 * 332].Y, float(pts[999].Y * 0.05 - 40));
    EXPECT_FLOAT_EQ(t->PlumbVertices[2 * 333].Y, float(pts[1000].Y * 0.05 - 40));
}

TEST(TerrainMesh, NoTrackWithOnlyElementZero)
{
    auto t = terrain();
    // A single element is only the unused element 0, so no track vertices and no plumb lines are
    // made. An empty vector gives none either.
    BuildTerrainMesh(*t, std::vector<T3DPoint>(1));
    EXPECT_EQ(t->TrackVertexCount, 0);
    EXPECT_EQ(t->PlumbLineCount, 0);
    BuildTerrainMesh(*t, {});
    EXPECT_EQ(t->TrackVertexCount, 0);
}

TEST(TerrainMesh, LongTrackIsThinnedByThePlumbStep)
{
    auto t = terrain();
    const auto pts = track(20000);
    BuildTerrainMesh(*t, pts);
    // 20000/41 gives 487 lines. Points 1 + 41k for k = 0..487 give 488 vertices, ending at 19968,
    // and the last point makes 489.
    EXPECT_EQ(t->PlumbStep, 41);
    EXPECT_EQ(t->PlumbLineCount, 487);
    // Points 1, 42, 83, ... 19968 and the last one.
    ASSERT_EQ(t->TrackVertexCount, 489);
    EXPECT_FLOAT_EQ(t->TrackVertices[0].Y, float(pts[1].Y * 0.05 - 40));
    EXPECT_FLOAT_EQ(t->TrackVertices[1].Y, float(pts[42].Y * 0.05 - 40));
    EXPECT_FLOAT_EQ(t->TrackVertices[487].Y, float(pts[19968].Y * 0.05 - 40));
    EXPECT_FLOAT_EQ(t->TrackVertices[488].Y, float(pts[20000].Y * 0.05 - 40));

    // Just at the capacity nothing is left out.
    BuildTerrainMesh(*t, track(TrackVertexCapacity));
    // At exactly TrackVertexCapacity points, every point is expected to be kept.
    EXPECT_EQ(t->TrackVertexCount, TrackVertexCapacity);
}

TEST(TerrainMesh, FlatGridFacesUpAtTheBaseLevel)
{
    auto t = terrain(0.05f, 3.0f);
    BuildTerrainMesh(*t, {});
    // A 104 by 104 grid has 103 by 103 cells, each drawn as two triangles of three indices.
    ASSERT_EQ(t->TerrainVertexCount, 104 * 104);
    ASSERT_EQ(t->TerrainIndexCount, 103 * 103 * 6);
    for (int k = 0; k < t->TerrainVertexCount; ++k) {
        const TTexturedVertex &v = t->TerrainVertices[k];
        ASSERT_FLOAT_EQ(v.NX, 0) << k;
        ASSERT_FLOAT_EQ(v.NY, 1) << k;
        ASSERT_FLOAT_EQ(v.NZ, 0) << k;
        // All heights are zero here, so Y is just the offset: 0*0.05 - 40.
        ASSERT_FLOAT_EQ(v.Y, -40) << k;
    }
    // Vertex (i, j) = number i * 104 + j, with its place and texture.
    const TTexturedVertex &v = gridVertex(*t, 7, 11);
    EXPECT_FLOAT_EQ(v.X, 7 * 3 - 156);
    EXPECT_FLOAT_EQ(v.Z, 11 * 3 - 156);
    // U and V divide by the count (104), not count - 1. So the far edge gets 103/104, not 1.
    EXPECT_FLOAT_EQ(v.U, 7.0f / 104);
    EXPECT_FLOAT_EQ(v.V, 11.0f / 104);
    // The first two triangles of cell (0, 0).
    const std::vector<uint16_t> first(t->TerrainIndices.begin(), t->TerrainIndices.begin() + 6);
    // The corners of cell (0, 0) are vertices 0, 1, 104 and 105. Its triangles are (1, 104, 0) and
    // (1, 105, 104).
    EXPECT_EQ(first, (std::vector<uint16_t>{1, 104, 0, 1, 105, 104}));
}

TEST(TerrainMesh, EdgesStayAtTheBaseOverHighGround)
{
    auto t = terrain(0.05f, 3.0f);
    // The ground is 2000 m everywhere. Inside the grid Y is 2000*0.05 - 40 = 60, but the four
    // border rows and columns are expected to stay at -40.
    for (auto &row : t->Heights)
        row.fill(2000);
    BuildTerrainMesh(*t, {});
    for (int k = 0; k < 104; ++k) {
        EXPECT_FLOAT_EQ(gridVertex(*t, 0, k).Y, -40) << k;
        EXPECT_FLOAT_EQ(gridVertex(*t, 103, k).Y, -40) << k;
        EXPECT_FLOAT_EQ(gridVertex(*t, k, 0).Y, -40) << k;
        EXPECT_FLOAT_EQ(gridVertex(*t, k, 103).Y, -40) << k;
    }
    EXPECT_FLOAT_EQ(gridVertex(*t, 1, 1).Y, 2000 * 0.05f - 40);
    EXPECT_FLOAT_EQ(gridVertex(*t, 50, 102).Y, 2000 * 0.05f - 40);
}

TEST(TerrainMesh, SlopeNormalFromTheVertexLastTriangle)
{
    // Ground rising 10 m per grid step of 10 units along x: a 45 degree slope.
    auto t = terrain(1.0f, 10.0f);
    // The offset is zeroed so positions are raw. With a scale of 10, a rise of 10*i means 10 units
    // up for each 10 units along x, so the expected normal is (-√½, √½, 0).
    t->Offset = {};
    for (int i = 0; i < 104; ++i)
        t->Heights[i].fill(10 * i);
    BuildTerrainMesh(*t, {});
    const TTexturedVertex &v = gridVertex(*t, 50, 50);
    EXPECT_NEAR(v.NX, -std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(v.NY, std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(v.NZ, 0, 1e-6);
}

TEST(TerrainMesh, HeightMarkersEveryThousandMetres)
{
    auto t = terrain(0.05f, 3.0f);
    BuildTerrainMesh(*t, {});
    // Marker 4 (4000 m): corners at x 10, 14, 12, 12 and z 80, 80, 70, 77.
    const TTexturedVertex *m = &t->MarkerVertices[16];
    const float y = 4000 * 0.05f - 40;
    const float xs[4] = {10, 14, 12, 12}, zs[4] = {80, 80, 70, 77}, us[4] = {0, 1, 0.5f, 0.5f}, vs[4] = {0, 0, 1, 1};
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(m[c].X, xs[c] * 3 - 156) << c;
        EXPECT_FLOAT_EQ(m[c].Y, y) << c;
        EXPECT_FLOAT_EQ(m[c].Z, zs[c] * 3 - 156) << c;
        EXPECT_FLOAT_EQ(m[c].U, us[c]) << c;
        EXPECT_FLOAT_EQ(m[c].V, vs[c]) << c;
        EXPECT_FLOAT_EQ(m[c].NY, 1) << c;
    }
    EXPECT_FLOAT_EQ(t->MarkerVertices[0].Y, -40);
    // From index 24 on are the last six indices. These are the two triangles of marker 4, over
    // vertices 16 to 19.
    const std::vector<uint16_t> last(t->MarkerIndices.begin() + 24, t->MarkerIndices.end());
    EXPECT_EQ(last, (std::vector<uint16_t>{17, 18, 19, 19, 18, 16}));
}

TEST(TerrainMesh, ZeroScalesCountAsOne)
{
    // Zero scales are expected to be set to 1 in the record itself. With the offset zeroed, the
    // track vertex equals the raw point (5, 700, 9).
    auto t = terrain(0, 0);
    t->Offset = {};
    std::vector<T3DPoint> pts{{}, {5, 700, 9}};
    BuildTerrainMesh(*t, pts);
    EXPECT_EQ(t->HeightScale, 1);
    EXPECT_EQ(t->XScale, 1);
    EXPECT_EQ(t->ZScale, 1);
    EXPECT_FLOAT_EQ(t->TrackVertices[0].X, 5);
    EXPECT_FLOAT_EQ(t->TrackVertices[0].Y, 700);
    EXPECT_FLOAT_EQ(t->TrackVertices[0].Z, 9);
}

TEST(TerrainMesh, SmallerGridAndOversizedCounts)
{
    auto t = terrain();
    // A 3 by 2 grid has 6 vertices and 2*1 cells. Vertex 5 is i = 2, j = 1, so its U is 2/3.
    t->XCount = 3;
    t->ZCount = 2;
    BuildTerrainMesh(*t, {});
    EXPECT_EQ(t->TerrainVertexCount, 6);
    EXPECT_EQ(t->TerrainIndexCount, 2 * 1 * 6);
    EXPECT_FLOAT_EQ(t->TerrainVertices[5].U, 2.0f / 3);

    // Counts beyond the height grid are held to it.
    t->XCount = t->ZCount = 500;
    // Counts of 500 are held to the 104-wide height grid.
    BuildTerrainMesh(*t, {});
    EXPECT_EQ(t->TerrainVertexCount, 104 * 104);
}
