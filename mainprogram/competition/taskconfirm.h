#pragma once
// What the task wizard's OK does with a finished task: the Race export first
// (when the task is linked to a database), then the task file written as a
// whole, and only when both succeeded the task becomes the active one. A
// failure leaves the old file and no active task, and says why.

#include "mainprogram/competition/raceexport.h"
#include "mainprogram/competition/taskfile.h"

enum WettkampfModes { WettkampfNew = 0, WettkampfOpen = 1, WettkampfChange = 3 };

struct TaskConfirmation {
    int Mode = WettkampfNew;
    QString TaskFile;
    QString ApplicationTitle;
    TaskFileData Fields;          // the wizard's fields; points come from the model
    int SelectedTask = 0;         // entry of the database task list
    int TaskListCount = 1;
};

// `race` may be null when the task is not linked to a database.
RaceExportResult ConfirmTask(RaceConnector *race, CompetitionState &s, const TaskConfirmation &c,
                             const std::function<void(int, int)> &progress = {});
