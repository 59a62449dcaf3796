#pragma once
// The task and the result of one pilot written into the Race database
// through the connector: the task with its formula settings, its turnpoints
// along the route and the state "NYP" for every pilot without a result row.

#include "mainprogram/competition/competitionstate.h"
#include "mainprogram/competition/raceconnector.h"

#include <functional>

// The database's tasks for the wizard's list: "Neuen Task erstellen" first,
// then the tasks as the connector lists them. Failures are passed over; the
// list keeps what was added.
QStringList ListRaceTasks(RaceConnector &race, const QString &databasePath);

struct RaceTaskExport {
    QString DatabasePath;
    QString TaskName;
    rtl::TDateTime Date = 0;     // the task date, whole days
    int SelectedTask = 0;        // entry of the task list, 0: a new database task
    int TaskListCount = 1;       // entries of that list
};

struct RaceExportResult {
    bool Ok = false;
    QString Message;             // the failure, for the error box
};

// The Race task type: 1 "Zielflug", 2 "Speedrun", 3 any other type.
int RaceTaskType(int taskType);

// Writes the routed task of `s` (touch points and distances computed) and
// sets RaceTaskIndex and RaceTaskKey. A missing database file or a failed
// Init stops before anything is written, a task name the database does not
// hold before the turnpoints; any call that fails stops the export with the
// connector's error text. `progress` gets (position, maximum).
RaceExportResult ExportTaskToRace(RaceConnector &race, CompetitionState &s, const RaceTaskExport &task,
                                  const std::function<void(int, int)> &progress = {});

// What task scoring found for the loaded track.
struct RaceResultValues {
    QString Status;              // "LO" or "GOAL"
    double Lat = 0;              // radians
    double Lon = 0;
    int TurnpointsReached = 0;
    double SsTime = 0;           // local date-times
    double EsTime = 0;
    double DistanceKm = 0;
};

// Sends the result of the pilot whose entry ("17 Meier, Anna") is
// `pilotEntry`. The message tells what happened, "Pilot Nr. 17: zur
// Datenbank übertragen" or "Datenbankfehler".
RaceExportResult SendRaceResult(RaceConnector &race, const CompetitionState &s, const QString &pilotEntry,
                                const RaceResultValues &result);
