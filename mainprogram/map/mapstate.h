#pragma once
// The map's state: the view extent, the zoom requests, what the last drawing
// chose (scale bar, colour model) and left on the picture (ringed point,
// highlighted airspace), the mouse state of zooming, panning and measuring,
// and the result legs handed to the perspective view.
//
// The extent is written only by the full map drawing (zoom to the data) and
// by the zoom and pan commands; every other reader takes it from here.

#include "mainprogram/map/mapprojection.h"

#include <QPoint>
#include <QString>
#include <cstdint>
#include <vector>

// Raster operations of the map-over-relief combinations.
constexpr uint32_t RopSrcCopy = 0x00CC0020;
constexpr uint32_t RopSrcPaint = 0x00EE0086;
constexpr uint32_t RopSrcInvert = 0x00660046;
constexpr uint32_t RopSrcAnd = 0x008800C6;
constexpr uint32_t RopMergePaint = 0x00BB0226;

// The map's share of the client width when none is stored.
constexpr double DefaultMapAreaFraction = 0.63125;

// One track point of the 3D view: X across, Y the altitude in metres, Z down
// the picture.
struct T3DPoint {
    double X = 0;
    double Y = 0;
    double Z = 0;
};

// Mouse modes of the map's popup menu.
enum class MapMouseMode { Zoom, Pan, Measure };

struct MapState {
    // View extent, radians.
    double MapNorth = 0;
    double MapSouth = 0;
    double MapEast = 0;
    double MapWest = 0;
    // The next full drawing recomputes the extent from the data (from the
    // waypoints with ZoomToWaypoints). The window's show step sets it.
    bool ZoomAllPending = false;
    bool ZoomToWaypoints = false;
    // Drawn at least once since the last reset; the mouse does nothing before.
    bool MapDrawn = false;
    // The map's context menu answers (after the first drawing).
    bool PopupAutoPopup = false;
    // Size of the map picture, pixels.
    int PictureWidth = MapDesignWidth;
    int PictureHeight = MapDesignHeight;

    // Chosen by each drawing.
    int TrackColorModel = 0;     // 0 altitude, 1 ground speed, 2 vario, 3 validity
    int TrackColorSetting = 1;   // the ticked colour entry, 1 .. 6
    double ScaleBarKm = 0;
    int HighlightedAirspace = 0;
    int RingedPoint = 0;

    // Relief under the map content.
    bool ReliefFlatland = false;
    int ReliefColorModel = 0;
    int ReliefHeightMax = 0;
    int ReliefHeightMin = 0;
    uint32_t MapReliefRop = RopSrcCopy;

    // Labels of the point information, translated at every show of the
    // window; empty: translated when used.
    QString VarioLegendText;
    QString GroundspeedLegendText;

    // The track for the 3D view, element i for track point i.
    std::vector<T3DPoint> TrackPoints3D;

    // Mouse.
    MapMouseMode MouseMode = MapMouseMode::Zoom;
    int MouseZone = 8;
    int MapCursor = 0;
    bool MapDragging = false;
    QPoint MouseDownPoint;
    QPoint MouseLastPoint;
    double MouseDownLat = 0;
    double MouseDownLon = 0;
    double MouseLat = 0;
    double MouseLon = 0;
    int MarkedPoint = 0;
    bool IgnoreNextMapMouseDown = false;
    double MapAreaFraction = DefaultMapAreaFraction;

    // Result legs on the picture, 1 .. 5, as the perspective view reads them.
    ResultLegs Legs;

    MapExtent Extent() const { return {MapNorth, MapSouth, MapEast, MapWest}; }
    void SetExtent(const MapExtent &E)
    {
        MapNorth = E.North;
        MapSouth = E.South;
        MapEast = E.East;
        MapWest = E.West;
    }
    MapProjection Projection() const { return {Extent(), PictureWidth, PictureHeight}; }
};

MapState &mapState();

// Lets the flight views read the colour model, the extent and the result
// legs of the map (flightviewsources.h). The map window calls it once.
void InstallMapViewReaders();

// The map part of the program reset: extent 0, no drawing, no zoom pending,
// no drag, no ring, no scale bar, no legs.
void ResetMapState();
