#pragma once
// The state of the competition feature that the rest of the program reads:
// whether a task is open, its type and time values, the results that task
// scoring leaves for the loaded flight, and the league-rule values (Eggishorn
// Cup route, Ostrawind race). The competition commands write it; the track
// reader, the reset and the map read it.
//
// The task itself is an ordered list of task points (TaskPoints, 1 to
// TaskPointCount), each a waypoint with its competition attributes; the task
// file reader, the wizard and its point dialog fill it, the route computation
// adds touch points and distances.

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"   // TLatLon
#include "mainprogram/geodata/waypointreader.h" // TWpt
#include "platform/datetime.h"

#include <QStringList>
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

// Kind of a task point.
enum TurnpointKinds {
    KindTakeOff = 1,     // "Abflug"
    KindSsStart = 2,     // "Start SS"
    KindTurnpoint = 3,   // "Wendep."
    KindSsEnd = 4,       // "Ende SS"
};

// Shape of a task point: the goal may be a line instead of a cylinder.
enum TurnpointShapes { ShapeCircle = 0, ShapeLine = 1 };

struct TTurnpoint {
    TWpt Wpt;                 // copied whole from the waypoint list
    double TouchLat = 0;      // radians: where the task route meets the cylinder
    double TouchLon = 0;
    double OpenTime = 0;      // fraction of a day, the task's local time
    double CloseTime = 0;
    int32_t StartInterval = 0;   // minutes between two start gates
    int32_t StartGateCount = 0;
    int32_t Kind = KindTurnpoint;
    int32_t Radius = 0;          // m
    int32_t DistanceError = 0;   // m
    int32_t Shape = ShapeCircle;
};

// Distance method of the task.
enum TaskMethods {
    MethodCentres = 0,    // "Strecken bis Wendepunkt berechnen"
    MethodShortest = 1,   // "minimal mögliche Strecken berechnen"
};

struct CompetitionState {
    // The task points, 1 .. TaskPointCount; element 0 is never used and the
    // vector may be longer than TaskPointCount + 1 after an erase: readers
    // use the count.
    std::vector<TTurnpoint> TaskPoints{1};
    int TaskPointCount = 0;
    int TaskMethod = MethodCentres;
    // True: the start time is taken when the pilot enters the start
    // cylinder; false: when he leaves it.
    bool TaskStartOnEntry = false;
    double TaskStopTime = 0;           // fraction of a day
    double TaskCourse = 0;             // radians, set course of type 3
    int TaskPointEdit = 0;             // point the point dialog edits

    // Written by the route computation.
    double TaskDistance = 0;           // km, between touch points
    double TaskCentreDistance = 0;     // km, between centres
    double TaskSsDistance = 0;         // km, the speed section
    int TaskSsIndex = 0;               // last kind-2 point among 1 .. N-1

    // The Race database link.
    int RaceTaskKey = 0;
    int RaceTaskIndex = 0;             // 0: a new database task
    QStringList RacePilotList;         // "17 Meier, Anna"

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

    // What the task scoring found for the pilot of the loaded track, sent by
    // "=> Race".
    QString ResultStatus;                  // "LO" or "GOAL"
    double ResultLat = 0;                  // radians
    double ResultLon = 0;
    int ResultTurnpointsReached = 0;
    rtl::TDateTime ResultSsTime = 0;       // local date-times
    rtl::TDateTime ResultEsTime = 0;
    double ResultDistance = 0;             // km

    // The waypoint edit dialog works on EditWpt: the caller fills it, runs
    // the dialog and reads it back. EditWptNotation: 1 degrees and decimal
    // minutes, 2 degrees, minutes, seconds and tenths; negative asks for the
    // C-record import button; 0 until a caller first chooses, the map then
    // takes 2.
    TWpt EditWpt;
    int EditWptNotation = 0;
    bool EditWptChanged = false;
    // The line last confirmed in the C-record import, trimmed and in capitals.
    QString ImportedCRecord;
    // The waypoint list window's order: column 0 .. 5 and direction.
    int WptSortColumn = 0;
    bool WptSortAscending = true;
};

CompetitionState &competitionState();

// Empties the task (count 0, inactive); the point vector keeps its elements.
void ClearTask(CompetitionState &s);
// Appends a point: the count grows by one and the vector to at least count + 1.
void AppendTaskPoint(CompetitionState &s, const TTurnpoint &point);
// Removes point `index` (1 .. count); rows outside are ignored.
void RemoveTaskPoint(CompetitionState &s, int index);
// Swaps point `index` with the one before (up) or after it (down); nothing
// happens when either lies outside 1 .. count.
void MoveTaskPointUp(CompetitionState &s, int index);
void MoveTaskPointDown(CompetitionState &s, int index);
