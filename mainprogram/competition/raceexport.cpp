/*
 * Writes a routed competition task and single pilot results into the Race database through a
 * RaceConnector, turning every failing connector call into a RaceError that the public functions
 * catch and return as a message. ExportTaskToRace checks the path and Init, then writeTask creates
 * or edits the task row and looks up its key by name. It replaces the task's turnpoints with the
 * touch points and leg distances, and gives every pilot without a row the state "NYP". The task's
 * database index and key are stored in the CompetitionState, and SendRaceResult reads that key for
 * each result it sends.
 */
#include "mainprogram/competition/raceexport.h"

#include "mainprogram/flight/translation.h"
#include "platform/rtl.h"

#include <QFile>

#include <algorithm>

using Translate::T;
using Translate::T2;

namespace {

// The start type passed to MakeTask and EditTask for every exported task.
constexpr int RaceStartType = 2;

// Times copied as the task points store them, 0 where no point of the kind exists.
struct SpeedSectionTimes {
    double SsOpen = 0;
    double SsClose = 0;
    double EsClose = 0;
};

// The last point of kind 2 gives the opening and closing, the last of kind 4
// the end; without such a point the time is 0.
SpeedSectionTimes speedSectionTimes(const CompetitionState &s)
{
    SpeedSectionTimes t;
    // Index 0 is not a task point; the loop runs over 1..TaskPointCount.
    for (int i = 1; i <= s.TaskPointCount; ++i) {
        const TTurnpoint &p = s.TaskPoints[i];
        if (p.Kind == KindSsStart) {
            t.SsOpen = p.OpenTime;
            t.SsClose = p.CloseTime;
        } else if (p.Kind == KindSsEnd) {
            t.EsClose = p.CloseTime;
        }
    }
    return t;
}

// Label of point i of count: the last is "GOAL" and is checked first, so a one-point task gives
// "GOAL"; the first is "TO"; the rest count from 1, e.g. count 5 gives TO, 1, 2, 3, GOAL.
QString numberText(int i, int count)
{
    if (i == count)
        return QStringLiteral("GOAL");
    if (i == 1)
        return QStringLiteral("TO");
    return QString::number(i - 1);
}

// Gate column of a turnpoint: "SS" and "ES" for the speed-section start and end, two blanks for
// any other kind.
QString gateType(int kind)
{
    if (kind == KindSsStart)
        return QStringLiteral("SS");
    if (kind == KindSsEnd)
        return QStringLiteral("ES");
    return QStringLiteral("  ");
}

// Pilot keys from the connector's text list; each entry is trimmed and converted, and an entry
// that is not a number becomes 0.
std::vector<int> keysOf(const QStringList &list)
{
    std::vector<int> keys;
    for (const QString &k : list)
        keys.push_back(k.trimmed().toInt());
    return keys;
}

// A call that answered "failed" ends the export. The library's own error
// text comes with the call as a RaceError; this names the call where a
// connector gave no text.
void require(bool succeeded, const char *call)
{
    if (!succeeded)
        throw RaceError(T2(QStringLiteral("Datenbankfehler")) + QStringLiteral(": ") + QLatin1String(call));
}

// The key of the task just made or edited. A name the database does not
// hold (a linked task renamed since) stops the export before anything is
// written under a key that is none.
int taskKey(RaceConnector &race, const QString &name)
{
    const int key = race.GetTasPK(name);
    if (key < 1)
        throw RaceError(T2(QStringLiteral("Task nicht in der Race-Datenbank gefunden")) + QStringLiteral(": ") + name);
    return key;
}

// Sets RaceTaskIndex first, so it is already changed if a later call throws. An index of 0 or
// below creates the task, any other edits it under the same name; either way the key is looked up
// by name, the old turnpoints are deleted and the points are written anew.
void writeTask(RaceConnector &race, CompetitionState &s, const RaceTaskExport &task,
               const std::function<void(int, int)> &progress)
{
    s.RaceTaskIndex = task.SelectedTask;
    const int type = RaceTaskType(s.TaskType);
    const SpeedSectionTimes times = speedSectionTimes(s);
    if (s.RaceTaskIndex <= 0) {
        // 0: a task of that name is there already; it takes the new points.
        require(race.MakeTask(task.Date, task.TaskName, RaceStartType, type, s.TaskDistance, s.TaskSsDistance,
                              times.SsOpen, times.SsClose, times.EsClose)
                    >= 0,
                "MakeTask");
        s.RaceTaskKey = taskKey(race, task.TaskName);
        // The first formula text depends on the Race type: "1;1;1;1" for types 1 and 2, "1;1" for
        // type 3.
        require(race.AddFormulaTask(1, s.RaceTaskKey, type <= 2 ? QStringLiteral("1;1;1;1") : QStringLiteral("1;1")) > 0,
                "AddFormulaTask");
        require(race.AddFormulaTask(2, s.RaceTaskKey, QStringLiteral(" ")) > 0, "AddFormulaTask");
        // The new task is recorded as the list entry TaskListCount.
        s.RaceTaskIndex = task.TaskListCount;
    } else {
        require(race.EditTask(task.Date, task.TaskName, RaceStartType, type, s.TaskDistance, s.TaskSsDistance,
                              times.SsOpen, times.SsClose, times.EsClose)
                    > 0,
                "EditTask");
        s.RaceTaskKey = taskKey(race, task.TaskName);
    }
    // Old turnpoints go first, so an edited task holds only the points written below; a result of
    // 0 also stops the export.
    require(race.DeleteTaskTP(s.RaceTaskKey) > 0, "DeleteTaskTP");

    const int n = s.TaskPointCount;
    double total = 0;
    for (int i = 1; i <= n; ++i) {
        // Reports positions 2..n+1 against a maximum of n+1.
        if (progress)
            progress(i + 1, n + 1);
        const TTurnpoint &p = s.TaskPoints[i];
        QString id = p.Wpt.Name;
        QString name = p.Wpt.Description;
        // The touch points are not the waypoints' own positions: every use of
        // a waypoint becomes a turnpoint of its own.
        if (s.TaskMethod == MethodShortest) {
            // uses counts this name among points 1..i, so the route A, B, A with key 7 gives the
            // ids "A T7-1", "B T7-1" and "A T7-2".
            int uses = 0;
            for (int k = 1; k <= i; ++k)
                uses += s.TaskPoints[k].Wpt.Name == p.Wpt.Name;
            const QString suffix = QStringLiteral(" T%1-%2").arg(s.RaceTaskKey).arg(uses);
            id += suffix;
            name += suffix;
        }
        require(race.AddTurnpoint(name, id, p.TouchLat, p.TouchLon, p.Wpt.Altitude) > 0, "AddTurnpoint");
        const TTurnpoint &prev = s.TaskPoints[i - 1];
        // Point 1 has a leg of 0; each later leg is the central angle between touch points times
        // the earth radius, and total sums them.
        const double leg = i == 1 ? 0 : CentralAngle(p.TouchLat, p.TouchLon, prev.TouchLat, prev.TouchLon) * EarthRadiusKm;
        total += leg;
        require(race.AddTaskTP(id, s.RaceTaskKey, i - 1, numberText(i, n), gateType(p.Kind), leg, total) > 0,
                "AddTaskTP");
    }

    // Pilots without a row in this task get one with the state "NYP"; pilots that already have a
    // row are left alone.
    const std::vector<int> all = keysOf(race.GetPilPk());
    const std::vector<int> withRow = keysOf(race.GetPilPkTask(s.RaceTaskKey));
    std::size_t j = 0;
    for (std::size_t a = 0; a < all.size(); ++a) {
        if (progress)
            progress(static_cast<int>(a), static_cast<int>(all.size()) + 1);
        const int k = all[a];
        // j walks forward through withRow alongside all and stops at its last entry, so a key is
        // matched only when both lists ascend; an empty withRow marks every pilot.
        while (!withRow.empty() && j < withRow.size() - 1 && withRow[j] < k)
            ++j;
        if (withRow.empty() || withRow[j] != k)
            require(race.AddStatus(s.RaceTaskKey, k, QStringLiteral("NYP")) > 0, "AddStatus");
    }
}

} // namespace

// Task types 0 and 1 map to 1 and 2; every higher type, e.g. 5, maps to 3.
int RaceTaskType(int taskType)
{
    return std::min(taskType + 1, 3);
}

// Init and GetTasks may throw, and a throw from Init leaves only the first entry; Init's return
// value is not checked here.
QStringList ListRaceTasks(RaceConnector &race, const QString &databasePath)
{
    QStringList entries{T2(QStringLiteral("Neuen Task erstellen"))};
    try {
        race.Init(databasePath);
        entries << race.GetTasks();
    } catch (const RaceError &) {
        // The list keeps what was added.
    }
    return entries;
}

RaceExportResult ExportTaskToRace(RaceConnector &race, CompetitionState &s, const RaceTaskExport &task,
                                  const std::function<void(int, int)> &progress)
{
    RaceExportResult r;
    // Without a path there is no file to name: the user has yet to choose one.
    if (task.DatabasePath.trimmed().isEmpty()) {
        r.Message = T2(QStringLiteral("Keine Race Database ausgewählt"));
        return r;
    }
    // A missing file is reported before Init is called.
    if (!QFile::exists(task.DatabasePath)) {
        r.Message = T2(QStringLiteral("Race Database nicht gefunden")) + QStringLiteral(": ") + task.DatabasePath;
        return r;
    }
    try {
        // Init answering 0 or less stops before writeTask. A RaceError from Init or from any call
        // in writeTask becomes the message, and s may already have been changed by writeTask.
        if (race.Init(task.DatabasePath) <= 0) {
            r.Message = T2(QStringLiteral("Datenbankfehler"));
            return r;
        }
        writeTask(race, s, task, progress);
        r.Ok = true;
    } catch (const RaceError &e) {
        r.Message = e.message();
    }
    return r;
}

RaceExportResult SendRaceResult(RaceConnector &race, const CompetitionState &s, const QString &pilotEntry,
                                const RaceResultValues &v)
{
    RaceExportResult r;
    int number = 0;
    // The pilot number is the text before the first blank: "17 Meier, Anna" gives 17. Without a
    // blank, or with a number that does not parse, nothing is sent and the message names that
    // text.
    const qsizetype blank = pilotEntry.indexOf(u' ');
    if (blank < 0 || !rtl::TryStrToInt(pilotEntry.left(blank), number)) {
        r.Message = QStringLiteral("'%1' is not a valid integer value").arg(blank < 0 ? pilotEntry : pilotEntry.left(blank));
        return r;
    }
    int sent = 0;
    try {
        // Types from TaskFreeDistance on send only turnpoints and distance.
        if (s.TaskType >= TaskFreeDistance) {
            sent = race.AddResultABS(number, s.RaceTaskKey, v.TurnpointsReached, v.DistanceKm);
        } else {
            // The times are date-times in days, and a negative difference counts as 0. Speed is
            // the distance per hour: 60 over 0.1 day (2.4 h) gives 25, and a zero time gives 0.
            const double time = std::max(v.EsTime - v.SsTime, 0.0);
            const double speed = time > 0 ? s.TaskSsDistance / (time * 24) : 0;
            sent = race.AddResult(number, s.RaceTaskKey, v.TurnpointsReached, v.Status, v.Lat, v.Lon, v.SsTime,
                                  v.EsTime, time, speed, v.DistanceKm);
        }
    } catch (const RaceError &e) {
        r.Message = e.message();
        return r;
    }
    // A connector result of 0 or less is reported as a database error.
    r.Ok = sent > 0;
    r.Message = r.Ok ? T(QStringLiteral("Pilot Nr")) + QStringLiteral(". ") + QString::number(number)
                           + QStringLiteral(": ") + T(QStringLiteral("zur Datenbank übertragen"))
                     : T(QStringLiteral("Datenbankfehler"));
    return r;
}
