/*
 * Carries out the wizard's OK: with a database link it exports the task and reloads the pilot
 * list. It then stores course and stop time and writes the task file from the state and the
 * wizard's fields. Only after that write succeeds does it set the UTC offset and date and mark the
 * task active.
 */
#include "mainprogram/competition/taskconfirm.h"

#include "mainprogram/flight/translation.h"

#include <cmath>

RaceExportResult ConfirmTask(RaceConnector *race, CompetitionState &s, const TaskConfirmation &c,
                             const std::function<void(int, int)> &progress)
{
    RaceExportResult r;
    // The export writes the chosen type, not the one the task had before.
    s.TaskType = c.Fields.TaskType;
    if (c.Fields.DatabaseUsed) {
        if (!race) {
            r.Message = Translate::T2(QStringLiteral("Datenbankfehler"));
            return r;
        }
        RaceTaskExport task;
        task.DatabasePath = c.Fields.DatabasePath;
        task.TaskName = c.Fields.TaskName;
        task.Date = c.Fields.Date;
        task.SelectedTask = c.SelectedTask;
        task.TaskListCount = c.TaskListCount;
        r = ExportTaskToRace(*race, s, task, progress);
        if (!r.Ok)
            return r;
        // A pilot list that cannot be read is left empty; the export still counts as done.
        try {
            s.RacePilotList = race->GetPilots();
        } catch (const RaceError &) {
            s.RacePilotList.clear();
        }
    } else {
        s.RaceTaskIndex = 0;
        if (c.Mode == WettkampfOpen)
            s.RaceTaskKey = 0;
    }
    s.TaskCourse = c.Fields.CourseDeg * DegToRad;
    s.TaskStopTime = rtl::TimeOf(c.Fields.StopTime);

    TaskFileData file = TaskFileFromState(s, c.Fields);
    if (!WriteTaskFile(c.TaskFile, file, c.ApplicationTitle, r.Message)) {
        r.Ok = false;
        return r;
    }
    s.TaskUtcOffset = c.Fields.UtcOffsetHours / 24.0;
    // An offset of +2 hours is 2/24 day, so day 45000 starts at 45000 - 0.0833 UTC.
    s.TaskDateUtc = std::floor(c.Fields.Date) - s.TaskUtcOffset;
    s.TaskActive = true;
    r.Ok = true;
    r.Message.clear();
    return r;
}
