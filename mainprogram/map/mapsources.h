#pragma once
// What the map reads of the rest of the program beyond the loaded flight, the
// geodata lists and the competition state (which holds the task points): the
// optimiser's result, the barogram clock, the comparison tracks, the
// relief colours, and the waypoint editor.
//
// The owners of these values write them here (or point the functions at
// their own data); the map only reads them. Indices are track point numbers
// (1-based) and task point numbers (1-based); 0 means none.

#include "mainprogram/flight/comparisontracks.h"
#include "mainprogram/flight/loadedflight.h"   // TLatLon
#include "mainprogram/flight/optimiser.h"      // XcRoute

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// Five track points of one optimiser result.
struct MapRoute {
    int Start = 0;
    int Tp1 = 0;
    int Tp2 = 0;
    int Tp3 = 0;
    int Goal = 0;
};
inline MapRoute MapRouteOf(const XcRoute &R)
{
    return {R.start, R.tp1, R.tp2, R.tp3, R.finish};
}

// A task point as the map draws it.
struct MapTaskPoint {
    double Lat = 0;        // the waypoint's position, radians
    double Lon = 0;
    double TouchLat = 0;   // where the shortest task line touches the cylinder
    double TouchLon = 0;
    int Kind = 0;          // 1 take-off, 2 start of speed section, 3 turnpoint, 4 end of speed section
    int Radius = 0;        // metres
    int Shape = 0;         // 1 line, 0 circle
    double OpenTime = 0;   // opening time of the day (TDateTime fraction)
};

// The open competition task and what the task scoring left for the flight,
// as the task overlay draws them (TaskOverlayData gathers them).
struct MapTaskData {
    bool TaskActive = false;
    int TaskType = 0;           // 0 .. 7
    double TaskDateUtc = 0;     // TDateTime of the task's day
    double TaskUtcOffset = 0;   // days
    std::vector<MapTaskPoint> TaskPoints{1};   // 1 .. TaskPointCount; element 0 unused
    int TaskPointCount() const { return static_cast<int>(TaskPoints.size()) - 1; }

    std::vector<int> TaskReachedTrackIdx{0};   // 1 .. TaskReachedCount
    std::vector<int> TaskReachedOrder{0};      // 1 .. TaskReachedCount, task point numbers
    int TaskReachedCount = 0;
    int TaskStartTrackIdx = 0;
    TLatLon TaskStartPos;
    double TaskStartTime = 0;
    int TaskEndTrackIdx = 0;
    TLatLon TaskEndPos;
    double TaskEndTime = 0;
    int TaskBestTrackIdx = 0;
    double TaskBestDistanceKm = 0;
    double TaskCourseBearing = 0;   // radians
    int TaskMissedPoint = 0;
    int TaskMissedTrackIdx = 0;
    double TaskMissedDistance = 0;   // metres
    std::array<int, 5> TaskOptTrackIdx{};   // 1 .. 4
    TLatLon GoalLineA;
    TLatLon GoalLineB;
};

// A comparison track, positions in single precision, 1 .. Count; the
// commands "Track1" ... "Track5" load them (comparisontracks.h).
using MapComparisonTrack = ComparisonTrack;
constexpr int MapComparisonTrackCount = ComparisonTrackSlots;

struct MapSources {
    // Optimiser: the fifteen result indices of the last run
    // (MapRouteOf(result.freeRoute) ...), its 10 km rule and the route of the
    // n-turnpoint optimisation (BestTurnpoints' route).
    MapRoute Free;
    MapRoute Triangle;
    MapRoute Fai;
    bool Fai10kmCheck = false;
    std::vector<int> MultiRoute;   // 0-based list of track points

    // Barogram clock offset, days.
    double BaroClockOffset = 0;

    // Comparison tracks 1 .. 5 (element 0 unused).
    std::array<MapComparisonTrack, MapComparisonTrackCount + 1> ExtraTracks;

    // Shows the waypoint editor on waypoint Index of the waypoint list;
    // true when it was changed.
    std::function<bool(int Index)> EditWaypoint;

    // Relief colours (levels 0 .. 1002) and the sample counts of the 3D
    // terrain.
    std::array<int32_t, 1003> ReliefColors{};
    int Terrain3DGX = 104;
    int Terrain3DGY = 104;
};

MapSources &mapSources();
void ResetMapSources();
