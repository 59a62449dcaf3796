#pragma once
// The map's answers to the mouse, as pure computations: the border zones
// and their cursors, the position under the cursor, the measured distance,
// zooming by box, panning by drag, by a click into a border zone and by the
// wheel, the nearest track point and waypoint, and the lines of the point
// information panel. The window (mapcontroller.h) applies them.

#include "mainprogram/map/cursors.h"
#include "mainprogram/map/mapprojection.h"
#include "mainprogram/map/mapstate.h"

#include <QString>
#include <optional>
#include <vector>

struct LoadedFlight;
struct DemData;
struct TWpt;

// Border zones: 0 north, 1 north-east, 2 east, 3 south-east, 4 south,
// 5 south-west, 6 west, 7 north-west, 8 inside.
constexpr int MapZoneInside = 8;
constexpr int MapZoneDepth = 40;    // pixels of a border zone
constexpr int MapCornerLength = 80;
// A drag must exceed this many pixels to zoom or pan.
constexpr int MapDragThreshold = 20;

struct MapZone {
    int Zone = MapZoneInside;
    int Cursor = 0;
};
// Zone and cursor of a pixel on a Width x Height map: a border zone's cursor
// is crNord + zone (cursors.h); MapCursor is the cursor of the inner zone.
MapZone MapZoneAt(int X, int Y, int Width, int Height, int MapCursor);

// "1999m", "2.00km", "20.0km", "200km".
QString MeasureDistanceText(double Metres);
// The measuring label: distance and bearing from the press to the cursor.
QString MeasureLabelText(double DownLat, double DownLon, double Lat, double Lon);

// "Maus:   N 47°05.118'   E 9°30.000'  ", with the ground height of the
// grid (or ten blanks outside it) when Dem is given.
QString MousePositionText(double Lat, double Lon, const DemData *Dem);

// The extent after a drag from Down to Last: the box fitted to the picture
// (zoom), or the view moved with the mouse (pan); nullopt in measuring mode.
std::optional<MapExtent> DragExtent(MapMouseMode Mode, const MapProjection &Projection, QPoint Down, QPoint Last);
// True when the drag exceeds the threshold in either direction.
bool DragLargeEnough(QPoint Down, QPoint Last);
// The view moved by a quarter of its span towards a border zone.
MapExtent PanToZone(const MapExtent &Extent, int Zone);
// Both spans doubled about the centre.
MapExtent ZoomOut2x(const MapExtent &Extent);
// Wheel down: spans x 1.2; wheel up: x 0.8; about the centre.
MapExtent WheelZoom(const MapExtent &Extent, bool WheelDown);

// The track point (1 .. count) nearest to a position, the lowest number on
// equal distances; 0 without points.
int NearestTrackPoint(const LoadedFlight &Flight, double Lat, double Lon);
// The waypoint (1 .. Count of a 1-based list) nearest to a position and its
// central angle; 0 without waypoints.
int NearestWaypoint(const std::vector<TWpt> &Waypoints, int Count, double Lat, double Lon, double &Angle);

// The lines of the point information panel for track point Index: y and text.
constexpr int PointInfoTextX = 5;
struct PointInfoLine {
    int Y = 0;
    QString Text;
};
std::vector<PointInfoLine> PointInfoLines(const LoadedFlight &Flight, int Index, bool GroundShown);
