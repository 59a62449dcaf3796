#pragma once
// The relief under the map and the raster map laid over it.
//
// Hoehenkarte turns the part of the elevation grid inside the view into a
// picture: the heights of the visible part become levels 0 .. 1000 between
// the lowest and the highest sample in view, each level gets the colour of a
// relief colour model, contour bands are darkened every tenth of the range,
// and slopes falling to the south-east are shaded. On the way it samples
// 104 x 104 heights of the view for the 3D terrain.
//
// The raster map is laid over the relief by one of the classic raster
// operations, pixel by pixel on 32-bit pictures (ComposeRasterMap), and
// written as the mirrored ground texture of the 3D view (MapTexture).
//
// Colours are colour values R + 256 G + 65536 B as everywhere on the map.
// Everything here is pure: grid, extent and options in, pictures out.

#include "mainprogram/geodata/calibratedmap.h"
#include "mainprogram/geodata/elevationgrid.h"
#include "mainprogram/map/flightviewsources.h"   // MapExtent

#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// Levels 0 .. ReliefTopLevel are heights; ReliefOutsideCode and
// ReliefNoDataCode (elevationgrid.h) follow them in the colour table.
constexpr int ReliefTopLevel = 1000;
constexpr int ReliefColorCount = ReliefNoDataCode + 1;

// Relief colour models ("Zeichnen"/"Kartenfarbmodell"); any other value
// draws as ReliefModelBunt.
constexpr int ReliefModelContrast = 1;
constexpr int ReliefModelStandard = 2;
constexpr int ReliefModelGrey = 3;
constexpr int ReliefModelBunt = 999;

// Height samples across and down the 3D terrain.
constexpr int Terrain3DSamples = 104;

struct ReliefOptions {
    int ColorModel = ReliefModelStandard;
    bool Flatland = false;       // low levels stretched logarithmically
    bool Interpolate = true;     // "Relief interpolieren"
    bool ContourLines = false;   // "Höhenlinien darstellen"
    bool Shading = false;        // "Relief schattieren"
};

// Colour of a height fraction 0 .. 1 (anything else counts as 0).
int32_t ReliefColour(double H, int ColorModel, bool Flatland);
// Each of the three components halved; divided by 1.5 and rounded.
int32_t HalveColour(int32_t C);
int32_t ScaleColour(int32_t C);
// Mirrors the picture left to right.
void MirrorBitmap(QImage &Bmp);

using ReliefColorTable = std::array<int32_t, ReliefColorCount>;
// Levels 0 .. 1000 by the model, the contour bands 100 t + 1 .. 100 t + 10
// (t = 0 .. 9) halved when asked; outside black, missing samples grey.
ReliefColorTable ReliefColors(const ReliefOptions &Options);

// Levels of the map picture's pixels, row by row.
struct ReliefPixelGrid {
    int Width = 0;
    int Height = 0;
    std::vector<int16_t> Levels;   // [y * Width + x]
    int Level(int X, int Y) const { return Levels[static_cast<size_t>(Y) * Width + X]; }
};

// Highest and lowest grid height inside the view. With no sample in view
// Max stays below Min (-10000, 10000); a single height h becomes the range
// h - 1 .. h + 1 (h above 0) or h .. h + 1.
struct ReliefHeightRange {
    int Max = -10000;
    int Min = 10000;
};
ReliefHeightRange ReliefVisibleRange(const DemData &Dem, const MapExtent &View);

// Levels of a Width x Height picture of the view. Every height level is
// kept within 0 .. 1000, also where the range is empty or a sample lies
// outside the part of the grid the range was taken from. Progress 0 .. 100.
ReliefPixelGrid ReliefLevels(const DemData &Dem, const MapExtent &View, int Width, int Height,
                             const ReliefHeightRange &Range, bool Interpolate,
                             const std::function<void(int)> &Progress = {});

// Heights of the 3D terrain, [i][j] with i across (east to west, as the
// terrain's x runs) and j down the picture; 0 outside the grid and where a
// sample is missing.
using Terrain3DHeights = std::array<std::array<int32_t, Terrain3DSamples>, Terrain3DSamples>;
Terrain3DHeights ReliefTerrainSamples(const ReliefPixelGrid &Grid, const ReliefHeightRange &Range);

// The picture of the levels (Format_RGB32).
QImage ReliefPicture(const ReliefPixelGrid &Grid, const ReliefColorTable &Colors, bool Shading);

struct ReliefResult {
    QImage Picture;
    ReliefHeightRange Range;
    ReliefColorTable Colors{};
    Terrain3DHeights Terrain{};
    // Steps of the terrain samples over the picture (picture size / 104).
    float TerrainStepX = 0;
    float TerrainStepY = 0;
};

// The whole relief of the view on a Width x Height picture. Progress
// 0 .. 100 while the levels are computed.
ReliefResult Hoehenkarte(const DemData &Dem, const MapExtent &View, int Width, int Height,
                         const ReliefOptions &Options, const std::function<void(int)> &Progress = {});

// Raster operations of the map-over-relief combinations (mapstate.h names
// the same values): SRCCOPY map, SRCPAINT map OR relief, SRCINVERT map XOR
// relief, SRCAND map AND relief, MERGEPAINT (NOT map) OR relief. Any other
// code copies. Only the colour bits take part.
uint32_t CombinePixel(uint32_t Source, uint32_t Destination, uint32_t Rop);

// Stretches the whole map picture into the target rectangle of the canvas
// picture (nearest pixel), combining each covered canvas pixel with the
// map's pixel by the raster operation. Only the part inside the canvas is
// touched. The canvas must be a 32-bit picture.
void ComposeRasterMap(QImage &Canvas, const QImage &Map, const MapPictureTarget &Target, uint32_t Rop);

// The ground texture of the 3D view: a white Width x Height picture with the
// map stretched into its rectangle for the view (no zoom limit), mirrored
// left to right.
QImage MapTexture(const MapCalibration &Map, const MapExtent &View, int Width, int Height);

// File name of that texture in the program's private temporary folder,
// where the 3D view loads it.
inline constexpr char KarteTextureFileName[] = "~Karte.bmp";
