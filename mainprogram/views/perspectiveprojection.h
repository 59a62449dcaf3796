#pragma once
// The perspective sketch of the loaded flight: a parallel projection that
// turns the ground plane about the middle of the view by the azimuth,
// compresses its north-south axis by the sine of the elevation and lifts
// every point by its altitude times the cosine of the elevation.
//
// The state lives for the whole run: the one-time defaults (height bar
// step, grid on) are taken from the flight loaded at the first drawing.

#include <QPoint>
#include <array>

class QImage;

struct PerspectiveState {
    bool PerspDefaultsSet = false;
    int PerspHeightStep = 10;        // metres of the height bar
    int PerspGridLatCount = 11;      // 11 with the grid on, 0 with it off
    int PerspGridLonCount = 11;
    std::array<double, 12> PerspGridLat{};   // 1 .. 11
    std::array<double, 12> PerspGridLon{};
    double PerspAzimuth = 0;         // radians
    double PerspElevation = 0;
    double PerspAzimuthAtDown = 0;
    double PerspElevationAtDown = 0;
    bool PerspDragging = false;
    QPoint MouseDownPoint;
    double PerspNorth = 0;           // the extent that fills the picture
    double PerspSouth = 0;
    double PerspEast = 0;
    double PerspWest = 0;
    double PerspCosMid = 1;
    double PerspHeightScale = 0;     // pixels per metre before the elevation factor
    int PerspYOffset = 0;
    // The map extent the drawing used, after the guard against no extent.
    double MapNorth = 0, MapSouth = 0, MapEast = 0, MapWest = 0;
    // Of the current drawing: rotation offsets, angles, picture width.
    double OffU = 0, OffV = 0;
    double CosA = 1, SinA = 0, CosE = 1, SinE = 0;
    int PictureWidth = 1;
};
PerspectiveState &perspectiveState();
void ResetPerspectiveState();

// The positions of the four track bars and the plumb-line box.
struct PerspectiveControls {
    int Azimuth = 20;      // degrees, -180 .. 180
    int Elevation = 30;    // degrees, 0 .. 90
    int Zoom = 19;         // 3 .. 23; 20 shows the map's extent
    int HeightZoom = 10;   // 0 .. 30
    bool PlumbLines = false;
};

// The defaults applied once per run: height bar step by the flight's
// highest altitude (or ground), grid on. False when they were applied before.
bool ApplyPerspectiveDefaults();

// Angles, extent, height scale, grid and rotation centre for a picture of
// width x height. A map extent without size (no map, a single fix) is
// widened about its middle so that nothing divides by zero.
void PreparePerspective(const PerspectiveControls &c, int width, int height);

void RotateXY(double &U, double &V, double Lon, double Lat);
// Picture pixel of a fraction of the picture (the width serves both axes).
void PerspXY1(double FX, double FY, int &X, int &Y);
// Picture pixel of a rotated ground point.
void PerspXY(double U, double V, int &X, int &Y);
// Pixel of a ground point (longitude, latitude) lifted by `altitude` metres.
QPoint PerspPoint(double Lon, double Lat, double altitude);

// Draws the whole sketch (after PreparePerspective).
void DrawPerspective(QImage &image, const PerspectiveControls &c);

// Track-bar positions of a drag from MouseDownPoint to (x, y).
void PerspectiveDrag(int x, int y, int &azimuth, int &elevation);
