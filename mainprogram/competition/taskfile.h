#pragma once
// The task file ".tsk": one value per line, CR LF, single-byte code-page
// text. Line 1 names the program and the file version; the lines that follow
// depend on it:
//   version 0: no method line, point blocks of 11 lines (no start gates);
//   version 1: as 0, but point blocks of 13 lines;
//   version 2: a method line after the task name, blocks of 13 lines.
// Files are always written as version 2, whatever version was read, so that
// every file this program writes reads back as it was written.

#include "mainprogram/competition/competitionstate.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

inline constexpr int TaskFileVersionWritten = 2;
inline constexpr char TaskFileVersionKey[] = "TaskFileVersion=";

// What a task file holds: the wizard's fields and the task's points.
struct TaskFileData {
    int Version = TaskFileVersionWritten;   // as read
    QString TaskName;
    int Method = MethodCentres;
    bool DatabaseUsed = false;
    QString DatabasePath;
    int RaceTaskIndex = 0;                  // 0: a new database task
    int TaskType = 0;
    rtl::TDateTime Date = 0;                // whole days
    int UtcOffsetHours = 0;                 // -12 .. 12
    bool StartOnEntry = false;
    std::vector<TTurnpoint> Points;         // in task order (0-based)
    double StopTime = 0;                    // fraction of a day
    int CourseDeg = 0;                      // 0 .. 360
};

// The values of a task file in the order of its lines. DatabaseUsed stands
// for the flag and the database task index (0 until its line is read);
// Method counts as read for the versions without its line (method 0).
enum class TaskFileField {
    TaskName, Method, DatabaseUsed, DatabasePath, TaskType, Date, UtcOffset, StartMode, Points, StopTime, Course,
    AllRead
};

struct TaskFileReadResult {
    // What was read; after a failure the values up to the faulty line and
    // only the points whose blocks were read whole.
    TaskFileData Data;
    bool Ok = false;
    int ErrorLine = 0;       // 1-based line of the failure, 0 when none
    QString Message;         // "Fehler beim Lesen der Taskdatei! (Zeile 12)"
    // The first value the read did not reach; the values before it were read.
    TaskFileField FirstUnread = TaskFileField::TaskName;
    bool Read(TaskFileField field) const { return field < FirstUnread; }
};

TaskFileReadResult ReadTaskFile(const QByteArray &bytes);
// A file that cannot be opened is reported like a faulty line 1.
TaskFileReadResult ReadTaskFileAt(const QString &path);

// The lines of the file; `applicationTitle` is "Volantrix_Comp_" and the
// program's version text.
QStringList TaskFileLines(const TaskFileData &data, const QString &applicationTitle);
// Replaces the file as a whole (an old file stays untouched when writing
// fails); false with the reason in `error`.
bool WriteTaskFile(const QString &path, const TaskFileData &data, const QString &applicationTitle,
                   QString &error);

// Copies the task file byte by byte to its name with ".bak" appended,
// replacing an older copy. Only done when the task's database exists: false
// and no copy otherwise.
bool BackupTaskFile(const QString &taskPath, const QString &databasePath);

// Times of day: written "HH:mm:ss"; read also as "H:mm:ss" and with "AM"/"PM".
bool TryReadTimeOfDay(const QString &text, double &fraction);

// Loads what the file holds into the task model (the task is not active).
// After a failed read only the values read are loaded: the others keep
// theirs, and the points are those whose blocks were read whole.
void LoadTaskIntoState(const TaskFileReadResult &read, CompetitionState &s);
// The file contents of the task model and the wizard's fields.
TaskFileData TaskFileFromState(const CompetitionState &s, const TaskFileData &fields);
