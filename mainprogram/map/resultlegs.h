#pragma once
// What the scoring found, drawn over the track: the legs of the optimiser's
// free distance, flat triangle or FAI triangle with the texts of the labels
// beside the map, the route of the n-turnpoint optimisation, and the open
// competition task with the marks of the task scoring.
//
// A result the optimiser did not find (a point outside the track) draws
// nothing and leaves the labels empty.

#include "mainprogram/map/mapsources.h"

#include <QString>
#include <array>
#include <optional>

struct CompetitionState;
struct LoadedFlight;
struct MapDrawContext;

enum class ResultLegKind { Triangle, Fai, Free };

// New texts of Label1 .. Label7 (index 1 .. 7); nullopt leaves a label as it is.
struct ResultLegTexts {
    std::array<std::optional<QString>, 8> Label;
};

// The text of one result point: Which 1 start, 2 .. 4 turnpoints 1 .. 3,
// 5 goal; TrackIndex the point's number.
QString LegPointText(int Which, int TrackIndex, const LoadedFlight &Flight);

// True when every point of the route is a track point; a triangle also needs
// a perimeter above 0.
bool RouteFound(const MapRoute &Route, ResultLegKind Kind, const LoadedFlight &Flight);

// The label texts of a route (empty texts when it was not found).
ResultLegTexts ResultLegLabels(const MapRoute &Route, ResultLegKind Kind, const LoadedFlight &Flight);

// Draws the legs of the route and records its points in the map state
// (LegPointCount 5 and the points, LegsClosed for triangles). Returns the
// label texts.
ResultLegTexts DrawResultLegs(MapDrawContext &Ctx, const MapRoute &Route, ResultLegKind Kind);

// The route of the n-turnpoint optimisation: a blue line through its track
// points (an empty route, or one with a point outside the track, draws
// nothing).
void DrawMultiRoute(MapDrawContext &Ctx, const std::vector<int> &Route);

// The open competition task and the marks of its scoring.
void DrawTaskOverlay(MapDrawContext &Ctx, const MapTaskData &Task);
// The points of the competition task as the map draws them, 1 ..
// TaskPointCount (element 0 unused): the map follows the task model.
std::vector<MapTaskPoint> MapTaskPointsOf(const CompetitionState &Competition);
// The task as the overlay reads it, all from the competition state.
MapTaskData TaskOverlayData(const CompetitionState &Competition);

// " r + 123 m ": the distance in metres by which the closest approach stayed
// outside a missed turnpoint, halves rounded up.
QString MissedDistanceText(double Metres);
// " 12.34 km "
QString BestDistanceText(double Km);
