#pragma once
// Task scoring of the loaded flight against the open competition task: which
// task points the pilot reached and when, the take-off window, the start and
// end of the speed section with start gates and goal line, the distance along
// the task and, by task type, the free distance, the free order of "Cats
// cradle" and the turnpoints chosen on the track itself (types 5 to 7).
//
// Window-free: the results go into the competition state (the map and the
// Race export read them there) and into the run's own values for the report.

#include "mainprogram/competition/competitionstate.h"
#include "mainprogram/flight/loadedflight.h"

#include <QString>
#include <functional>
#include <vector>

// The fixes the scoring reads, 1 .. Count (element 0 unused).
struct ScoringFixes {
    const double *Lat = nullptr;
    const double *Lon = nullptr;
    const double *Time = nullptr;
    int Count = 0;
    int FirstPoint = 1;   // FlightFirstPoint
    int LastPoint = 0;    // FlightLastPoint
};
ScoringFixes FixesOf(const LoadedFlight &flight);

struct TaskScoringOptions {
    // Percent done of the long searches of types 5 to 7 (called on the
    // calling thread only).
    std::function<void(int percent)> Progress;
    // Threads of those searches; 0: every core.
    int Threads = 0;
};

// What the report needs beyond the state.
struct TaskScoringRun {
    // Reference time of the speed section (local): a speed run times from
    // the pilot's own start, every other type from the gate's opening at the
    // latest. 0 when no start point was reached.
    rtl::TDateTime SpeedSectionStart = 0;
    bool GoalFieldReached = false;   // types 5 .. 7: landed in task point 2
    int ScoredPointCount = 0;        // fixes the search ran on
};

// The last kind-2 task point among 1 .. N-1 (0: none): where the speed
// section starts.
int SpeedSectionStartPoint(const CompetitionState &s);

// Forgets the results of the last run (the program reset).
void ClearTaskResults(CompetitionState &s);

// Scores the flight against the task of `s` and writes the results into `s`.
// The flight is not changed; for type 7 the caller first halves the loaded
// track to OptimisedHalvingLimit fixes.
TaskScoringRun ScoreTask(CompetitionState &s, const LoadedFlight &flight, const TaskScoringOptions &options = {});
TaskScoringRun ScoreTask(CompetitionState &s, const ScoringFixes &fixes, const TaskScoringOptions &options = {});

// Type 7 scores at most this many fixes: the task scoring command halves a
// longer loaded track with the track halving command until it fits.
constexpr int OptimisedHalvingLimit = 3000;

// ---- The result report

enum class ReportColor { Black, Red, Blue };
struct ReportLine {
    QString Text;
    bool Bold = false;
    ReportColor Color = ReportColor::Black;
};

// The report lines of the last run, translated in "Volantrix2".
std::vector<ReportLine> TaskReport(const CompetitionState &s, const TaskScoringRun &run, const ScoringFixes &fixes);

// "1235 m fehlen" or "nicht im Zeitfenster" for a missed point.
QString MissingText(double missingMetres);

// ---- The pilot choice

// The entry of the pilot list to preselect: the last that begins with the
// number and a blank, else 0 (the first); -1 for an empty list.
int PilotEntryFor(const QStringList &pilots, int pilotNumber);
