#pragma once
// Drawing of the map's content inside the current view extent: relief and
// raster map (layer steps), scale bar and status texts, the flight's start and
// end markers, the declared task points, the Ostrawind goal, the track in its
// colour model, the comparison tracks, the result legs, hotspots, the
// competition task, waypoints and airspaces, in that order. Also the colour
// legend under the map.
//
// The layers that come from geodata files (relief, raster map, hotspots,
// waypoints, airspaces) are steps: callbacks set with SetMapLayerStep that
// run at their place in the order. Hotspots, waypoints and airspaces are
// drawn from the program's lists (hotspotData, waypointData, airspaceData)
// while no step replaces them; relief and raster map only by their steps.
// The helpers DrawHotspotDot, DrawWaypointMark and DrawAirspaceOutline draw
// one item the way the map shows it.

#include "mainprogram/map/mapcanvas.h"
#include "mainprogram/map/mapprojection.h"
#include "mainprogram/map/resultlegs.h"

#include <QImage>
#include <QString>
#include <array>
#include <functional>
#include <optional>

struct LoadedFlight;
struct MapState;
struct MapSources;

// The ticks and states of the menu entries that choose what is drawn.
struct MapOptions {
    bool Gelaende = false;          // relief
    bool GelaendeEnabled = false;   // a grid is loaded
    bool Map = false;               // raster map
    bool Wegpunkte1 = false;
    bool Luftraeume1 = false;
    bool Hoehe = true;              // track colour entries
    bool Groundspeed = false;
    bool Vario = false;
    bool schwarz = false;
    bool TrLr = false;
    bool freieStrecke1 = false;     // result legs
    bool Dreieck1 = false;
    bool FAIDreieck1 = false;
    bool AuswertungUL2003Beilrode1Visible = false;
    bool KarteGrau = false;
    bool TrackLoaded = false;       // the menu "Berechnen" is enabled
};

// Everything one drawing works with.
struct MapDrawContext {
    MapCanvas &Canvas;
    MapProjection Projection;
    const MapOptions &Options;
    MapState &State;
    const LoadedFlight &Flight;
    const MapSources &Sources;
    // Shows a stage text in the progress label and repaints it.
    std::function<void(const QString &)> Progress;
};

enum class MapLayer { Relief, RasterMap, Hotspots, Waypoints, Airspaces };
using MapLayerStep = std::function<void(MapDrawContext &)>;
// Sets (or with an empty function removes) the step of a layer. Relief and
// raster map run only while their entries are ticked, waypoints and
// airspaces only while theirs are; hotspots always.
void SetMapLayerStep(MapLayer Layer, MapLayerStep Step);

// Colour model of the ticked colour entry (altitude 0, ground speed 1,
// vario 2, black 3; a later ticked entry wins), or Current when none is.
int TrackColorModelOf(const MapOptions &Options, int Current);

// What a content drawing leaves for the window: which result entry drew its
// legs (the window ticks it and unticks the other two) and the new label
// texts.
struct MapDrawResult {
    std::optional<ResultLegKind> LegsShown;
    ResultLegTexts LegTexts;
};

// The content drawing onto a white picture. Does nothing without track
// points. Sets the colour model, the scale bar, the ringed point and
// highlighted airspace (none), the result legs and the 3D track in the
// state, and the Ostrawind race values in the competition state.
MapDrawResult DrawMapContent(MapDrawContext &Ctx);

// The arrows of the map: a line from Tail to Tip with a head of Size pixels
// and an opening of Angle degrees (ArrowHeadPoints), on the map's canvas. A
// drawer set here replaces it; an empty one restores it.
constexpr int MapArrowSize = 14;
constexpr int MapArrowAngle = 22;
using MapArrowDrawer = std::function<void(MapCanvas &Canvas, int32_t Color, int Size, int Angle, bool Filled,
                                          QPoint Tail, QPoint Tip)>;
void SetMapArrowDrawer(MapArrowDrawer Drawer);
// An arrow as the map draws them: Size 14, Angle 22, filled.
void DrawMapArrow(MapCanvas &Canvas, int32_t Color, QPoint Tail, QPoint Tip);

// The scale bar's label: " 500 m ", " 1 km ".
QString ScaleBarLabel(double ScaleBarKm);

// A circle of a ground radius (metres) about a position: an ellipse whose
// half-axes are the pixel offsets of the points that far north and east.
// With LineWhenHuge, a circle whose pixel half-height reaches 1000 becomes a
// closed line through 2001 points instead, in the pen colour HugeColor when
// that is not negative (the pen colour is restored afterwards).
void DrawGroundCircle(MapDrawContext &Ctx, double Lat, double Lon, double RadiusM,
                      bool LineWhenHuge = false, int32_t HugeColor = -1);
// A dot of radius R about a pixel: ellipse (X - R, Y - R) - (X + R, Y + R).
void DrawDot(MapCanvas &Canvas, QPoint P, int R);

// One hotspot, one waypoint, one airspace as the map shows them; the caller
// sets nothing beforehand.
void DrawHotspotDot(MapDrawContext &Ctx, const TLatLon &P);
void DrawWaypointMark(MapDrawContext &Ctx, const TLatLon &P, const QString &Name);
struct MapAirspaceOutline {
    QString Name;
    QString Lower;
    QString Upper;
    QChar Class;
    const std::vector<TLatLon> *Points = nullptr;   // 0 .. count - 1, not closed
    double LabelLat = 0;                            // 101 or more: no label
    double LabelLon = 0;
    int32_t Color = 0;
};
void DrawAirspaceOutline(MapDrawContext &Ctx, const MapAirspaceOutline &Airspace);

// The colour legend: upper half the relief colours, lower half the track
// colour ramp, column by column.
QImage DrawColourLegend(int Width, int Height, const std::array<int32_t, 1003> &ReliefColors);
