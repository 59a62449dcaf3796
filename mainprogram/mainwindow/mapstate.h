#pragma once
// State of the map that the main window's start-up, activation and reset
// set; the map's drawing and mouse handling own the rest of it.

#include <QString>
#include <cstdint>

// Raster operations of the map-over-relief combinations.
constexpr uint32_t RopSrcCopy = 0x00CC0020;
constexpr uint32_t RopSrcPaint = 0x00EE0086;
constexpr uint32_t RopSrcInvert = 0x00660046;
constexpr uint32_t RopSrcAnd = 0x008800C6;
constexpr uint32_t RopMergePaint = 0x00BB0226;

// The map's share of the client width when none is stored.
constexpr double DefaultMapAreaFraction = 0.63125;

struct MapState {
    // View extent (radians).
    double MapNorth = 0;
    double MapSouth = 0;
    double MapEast = 0;
    double MapWest = 0;
    bool MapDrawn = false;          // drawn at least once since the last reset
    bool ZoomAllPending = false;    // the next full drawing refits the extent
    bool ZoomToWaypoints = false;
    bool MapDragging = false;
    bool PendingDoubleClick = false;
    int RingedPoint = 0;
    double ScaleBarKm = 0;
    int LegPointCount = 0;
    bool LegsClosed = false;
    // Relief.
    bool ReliefFlatland = false;
    int ReliefColorModel = 0;
    int ReliefHeightMax = 0;
    int ReliefHeightMin = 0;
    uint32_t MapReliefRop = RopSrcCopy;
    // Layout and colouring.
    double MapAreaFraction = DefaultMapAreaFraction;
    int TrackColorSetting = 1;
    // Labels of the point information, translated at every show.
    QString VarioLegendText;
    QString GroundspeedLegendText;
};

MapState &mapState();
