#pragma once
// The state of the competition feature that the rest of the program reads:
// whether a task is open, its type and time values, the results that task
// scoring leaves for the loaded flight, and the league-rule values (Eggishorn
// Cup route, Ostrawind race). The competition commands write it; the track
// reader, the reset and the map read it.
//
// The waypoint-based parts (TTurnpoint, TaskPoints with TaskPointCount, the
// waypoint record the edit dialog works on) join this unit together with the
// waypoint type.

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"   // TLatLon
#include "platform/datetime.h"

#include <vector>

// Task types, the index of TaskType.
enum TaskTypes {
    TaskZielflug = 0,              // "Zielflug"
    TaskSpeedrun = 1,              // "Speedrun"
    TaskFreeDistance = 2,          // "Freie Strecke (mit Wendepunkten)"
    TaskFreeDistanceCourse = 3,    // "Freie Strecke mit Kurslinie (mit Wendepunkten)"
    TaskCatsCradle = 4,            // "Cats cradle"
    TaskOutAndReturn = 5,          // "Ziel-Rückflug"
    TaskTwoOptimised = 6,          // "Zwei optimierte Wendepunkte"
    TaskThreeOptimised = 7,        // "Drei optimierte Wendepunkte"
};

// The race distance of the Ostrawind rule, km.
constexpr double RaceDistanceKm = 288.0;

struct CompetitionState {
    // A competition task is open: opening a track then scores the task
    // instead of checking the G record, and the map draws the task.
    bool TaskActive = false;
    int TaskType = TaskZielflug;
    double TaskUtcOffset = 0;          // days
    // Local midnight of the task day as a UTC date-time (the task date minus
    // TaskUtcOffset); a point's opening time added to it gives the instant.
    rtl::TDateTime TaskDateUtc = 0;

    // Results of the task scoring for the loaded flight. A track index of 0
    // means the point was not reached, the speed section not started or not
    // ended, or that there is no such point. The lists are 1-based (element
    // 0 unused), TaskReachedCount entries.
    std::vector<int> TaskReachedTrackIdx;
    int TaskReachedCount = 0;
    std::vector<int> TaskReachedOrder;     // "Cats cradle": task point reached k-th
    int TaskStartTrackIdx = 0;
    TLatLon TaskStartPos;
    rtl::TDateTime TaskStartTime = 0;      // UTC
    int TaskEndTrackIdx = 0;
    TLatLon TaskEndPos;
    rtl::TDateTime TaskEndTime = 0;        // UTC
    int TaskBestTrackIdx = 0;              // free distance beyond the last turnpoint
    double TaskBestDistanceKm = 0;
    double TaskCourseBearing = 0;          // radians, course line of type 3
    int TaskMissedPoint = 0;               // first task point missed
    int TaskMissedTrackIdx = 0;            // closest approach to it
    double TaskMissedDistance = 0;         // m outside the cylinder
    int TaskOptTrackIdx1 = 0;              // types 5 .. 7: optimised turnpoints
    int TaskOptTrackIdx2 = 0;
    int TaskOptTrackIdx3 = 0;
    int TaskOptTrackIdx4 = 0;

    // Eggishorn Cup: while the route is active the map draws its two
    // cylinders instead of the optimiser's legs.
    bool EggishornRouteActive = false;
    double EggishornStartLat = 0;          // radians, the route's two points
    double EggishornStartLon = 0;
    double EggishornGoalLat = 0;
    double EggishornGoalLon = 0;
    double EggishornRadiusKm = 0.4;        // setting "Eggishorn"/"Radius" (m) / 1000

    // Ostrawind race.
    double RaceDistanceAngle = RaceDistanceKm / EarthRadiusKm;   // central angle
    int OstrawindTurnIdx = 1;
    int OstrawindFinishIdx = 1;
    double OstrawindStartLat = 0;          // radians, refreshed by every map drawing
    double OstrawindStartLon = 0;
    double OstrawindGoalLat = 0;
    double OstrawindGoalLon = 0;
    int OstrawindMinFlyingPercent = 20;

    // Coordinate format of the waypoint edit dialog: 1 degrees and decimal
    // minutes, 2 degrees, minutes, seconds and tenths.
    int EditWptFormat = 1;
};

CompetitionState &competitionState();
