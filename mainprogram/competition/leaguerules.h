#pragma once
// The league rules of the menu "Berechnen" that score the loaded flight in a
// way of their own: the Ostrawind hike-and-fly race (fly/walk marks, turning
// point, minimum share of flying, 200 m goal bonus, walked distance), the
// Eggishorn Cup (start cylinder, farthest point, goal cylinder) and the
// UL 2003 track length between two fix numbers.
//
// Window-free: each gives its texts and the figures the map draws.

#include "mainprogram/competition/taskscoring.h"   // ScoringFixes
#include "mainprogram/flight/loadedflight.h"      // TLatLon

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// ---- Ostrawind race

// The fly/walk marks of TrackLegMark.
enum OstrawindMarks : uint8_t { MarkNone = 0, MarkWalk = 2, MarkFly = 3 };

// The goal radius of the race and its bonus.
constexpr double OstrawindGoalRadiusKm = 0.2;
constexpr double OstrawindGoalBonus = 1.2;
// A turning point closer than this to the start scores no race.
constexpr double OstrawindMinTurnKm = 15;
// Walked steps shorter than this add nothing until they add up.
constexpr double OstrawindMinStepKm = 0.02;

struct OstrawindRace {
    TLatLon Start;                    // radians
    TLatLon Goal;
    int MinFlyPercent = 20;
    double WalkSpeedLimit = 0;        // central angle per day
    double FinishTime = 0.625;        // time of day, UTC fixes
    QString FileName;                 // the track's file name preset, cell 0
};

// One flown stretch: its length along the course of its phase and where
// its arrow starts (the fix of the lowest projection).
struct OstrawindStretch {
    int ArrowFrom = 0;
    double Course = 0;                // radians
    double Length = 0;                // central angle
};

struct OstrawindResult {
    // The scoring ended with this message (fewer than 10 fixes before the
    // finish time); nothing else is set then.
    QString Message;
    int LastFix = 0;                  // E: last fix at or before the finish time
    int TurnIdx = 1;
    int HomeIdx = 1;
    double CourseOut = 0;             // radians
    double CourseReturn = 0;
    double Return = 0;                // D_ret, central angle
    std::vector<OstrawindStretch> Stretches;
    // The walked path: one polyline of fixes from each walk mark on.
    std::vector<std::vector<int>> Walked;
    QStringList Cells;                // the ten cells of the results row
    QString Report;                   // lines ended by LF
};

// Scores the flight by its marks (1-based, parallel to the fixes).
OstrawindResult ScoreOstrawind(const ScoringFixes &fixes, const uint8_t *marks, const OstrawindRace &race);

// ---- Eggishorn Cup

// The Cup's cylinders, degrees.
constexpr double EggishornStartLatDeg = 46.427458333333334;
constexpr double EggishornStartLonDeg = 8.093013888888889;
constexpr double EggishornGoalLatDeg = 46.409194444444445;
constexpr double EggishornGoalLonDeg = 8.138311111111111;

struct EggishornResult {
    int StartIdx = 0;                 // S: first fix in the start cylinder, 0 none
    int GoalIdx = 0;                  // G: last fix after S in the goal cylinder, 0 none
    int FarthestIdx = 0;              // B, when S < G
    bool Scored = false;              // S < G: a "Wertungsstrecke" was given
    double DistanceKm = 0;
    QString Text;                     // the message, lines ended by LF
};

EggishornResult ScoreEggishorn(const ScoringFixes &fixes, const TLatLon &start, const TLatLon &goal, double radiusKm);

// ---- UL 2003

// The track length over the legs from fix a to fix b + 1 (b - a + 1 legs);
// both numbers are first kept within 1 .. count - 1, and an end below the
// start gives 0.
double Ul2003LengthKm(const ScoringFixes &fixes, int a, int b);
// "Gesamtlänge des Tracks [km]: 12.345"
QString Ul2003Text(double km);
