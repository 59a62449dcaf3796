#pragma once
// The geometry of the 3D terrain view: the terrain surface over a grid of
// ground heights, the track as a line, plumb lines from the track down to
// the base level and five height markers (0 to 4000 m).
//
// The relief drawing leaves the heights of the current map view in
// Terrain3D (104 x 104 samples), the map drawing leaves the track in
// mapState().TrackPoints3D (X = GX - GX * pixel x / picture width, Y the
// altitude in metres, Z = GY * pixel y / picture height); the view's
// controls set the scales and offset and call BuildTerrainMesh, which only
// fills arrays: the view copies them to the graphics device.
//
// Scene axes: x across the map picture (running opposite to the picture's
// x, which is why the ground texture is stored mirrored), y up in metres
// times the height scale, z down the picture.

#include "mainprogram/map/mapstate.h"   // T3DPoint
#include "mainprogram/view3d/viewmatrices.h"

#include <array>
#include <cstdint>
#include <vector>

// Position, normal and one texture coordinate: 32 bytes.
struct TTexturedVertex {
    float X = 0, Y = 0, Z = 0;
    float NX = 0, NY = 0, NZ = 0;
    float U = 0, V = 0;
};
// Position and a colour 0xAARRGGBB: 16 bytes.
struct TColoredVertex {
    float X = 0, Y = 0, Z = 0;
    uint32_t Color = 0;
};
static_assert(sizeof(TTexturedVertex) == 32 && sizeof(TColoredVertex) == 16);

void MakeTexturedVertex(const TVec3 &position, const TVec3 &normal, TTexturedVertex &v, float u, float w);
void MakeColoredVertex(const TVec3 &position, uint32_t color, TColoredVertex &v);

// Samples along each axis of the height grid (GX and GY of the relief).
constexpr int TerrainGridSize = 104;
constexpr int TerrainVertexCapacity = 10926;
constexpr int TerrainIndexCapacity = 65536;
constexpr int TrackVertexCapacity = 16385;
constexpr int PlumbVertexCapacity = 1001;
// At most this many plumb lines are wanted; the step between them follows.
constexpr int PlumbLineLimit = 498;
constexpr int MarkerCount = 5;
constexpr int MarkerVertexCount = 4 * MarkerCount;
constexpr int MarkerIndexCount = 6 * MarkerCount;
constexpr int MarkerHeightStepM = 1000;

constexpr uint32_t TrackVertexColor = 0x00FF0000;   // red
constexpr uint32_t PlumbVertexColor = 0x00FFFF00;   // yellow

struct TD3DHeightSurfaceTerrain {
    TD3DHeightSurfaceTerrain();

    // Arrays at their full capacity; the counts tell how much is used.
    std::vector<TTexturedVertex> TerrainVertices;   // for each x index all z indices
    std::vector<TColoredVertex> TrackVertices;
    std::vector<TColoredVertex> PlumbVertices;      // top, bottom of each line
    std::array<TTexturedVertex, MarkerVertexCount> MarkerVertices{};
    std::vector<uint16_t> TerrainIndices;           // three per triangle
    std::array<uint16_t, MarkerIndexCount> MarkerIndices{};

    // Ground heights in metres, [i][j]: i along x, j along z.
    std::array<std::array<int32_t, TerrainGridSize>, TerrainGridSize> Heights{};

    int32_t TerrainVertexCount = 0;
    int32_t TerrainIndexCount = 0;
    int32_t TrackVertexCount = 0;
    int32_t PlumbLineCount = 0;
    int32_t PlumbStep = 1;   // track points per plumb line

    int32_t XCount = TerrainGridSize;   // samples used along x (GX)
    int32_t ZCount = TerrainGridSize;   // samples used along z (GY)
    float HeightScale = 1;   // scene units per metre
    float XScale = 1;        // scene units per grid step
    float ZScale = 1;
    float XStep = 1;         // grid step factor
    float ZStep = 1;
    float URange = 1;        // texture coordinate range over the grid
    float VRange = 1;
    TVec3 Offset;            // added to every position
};

// The smallest step k >= 1 with n div k <= 498.
int PlumbStepFor(int trackPointCount);

// Fills every array and count from the heights, the track (element 0 unused)
// and the scales. A scale of exactly 0 counts as 1. A track longer than the
// track vertex capacity is thinned to every k-th point (k the plumb step, the
// last point kept) instead of running past the array.
void BuildTerrainMesh(TD3DHeightSurfaceTerrain &T, const std::vector<T3DPoint> &TrackPoints3D);

struct Terrain3DState {
    TD3DHeightSurfaceTerrain Terrain3D;
};
// The record whose heights and counts the relief drawing fills for the view.
Terrain3DState &terrain3DState();
