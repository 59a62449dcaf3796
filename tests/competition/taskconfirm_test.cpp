/*
 * Checks ConfirmTask, which applies the wizard's fields to the competition state, writes the task
 * file and, when a database is used, exports to Race first. A null connector runs without a
 * database. A RecordingRace records the export, so the tests can see its order and the task type
 * it sends. A refused export must leave the old file unchanged and the task inactive.
 */
#include "mainprogram/competition/taskconfirm.h"

#include "mainprogram/competition/taskroute.h"
#include "qtprint.h"
#include "recordingrace.h"
#include "testkit.h"

#include <gtest/gtest.h>
#include <numbers>

namespace {

// Two points 0.002 apart in longitude at latitude 0.8, with the route computed; kind and times
// stay at their defaults.
CompetitionState twoPointTask()
{
    CompetitionState s;
    for (double lon : {0.14, 0.142}) {
        TTurnpoint p;
        p.Wpt.Name = QString::number(lon);
        p.Wpt.Lat = 0.8;
        p.Wpt.Lon = lon;
        p.Radius = 400;
        AppendTaskPoint(s, p);
    }
    UpdateTaskRoute(s);
    return s;
}

// Date carries a time of day and StopTime a whole-day part, so the test can see which part
// ConfirmTask keeps of each. TaskListCount 3 is the place a new database task gets in the list.
TaskConfirmation confirmation(const testkit::TempDir &dir)
{
    TaskConfirmation c;
    c.TaskFile = dir.file("task.tsk");
    c.ApplicationTitle = "Volantrix_Comp_3.4.5";
    c.Fields.TaskName = "Tag 1";
    c.Fields.Date = 46217.75;
    c.Fields.UtcOffsetHours = 2;
    c.Fields.TaskType = TaskFreeDistanceCourse;
    c.Fields.CourseDeg = 90;
    c.Fields.StopTime = 46000.5;
    c.TaskListCount = 3;
    return c;
}

} // namespace

TEST(TaskConfirm, WritesTheFileAndActivatesTheTask)
{
    testkit::TempDir dir;
    CompetitionState s = twoPointTask();
    const RaceExportResult r = ConfirmTask(nullptr, s, confirmation(dir));
    ASSERT_TRUE(r.Ok) << qPrintable(r.Message);
    EXPECT_TRUE(s.TaskActive);
    EXPECT_EQ(s.TaskType, TaskFreeDistanceCourse);
    // The date's fraction is dropped and the offset subtracted: 46217.75 becomes 46217 minus 2/24.
    // StopTime keeps only its fraction, 0.5, and 90 degrees becomes pi/2.
    EXPECT_DOUBLE_EQ(s.TaskDateUtc, 46217 - 2.0 / 24);
    EXPECT_DOUBLE_EQ(s.TaskStopTime, 0.5);
    EXPECT_NEAR(s.TaskCourse, std::numbers::pi / 2, 1e-12);
    const TaskFileReadResult back = ReadTaskFileAt(dir.file("task.tsk"));
    ASSERT_TRUE(back.Ok);
    EXPECT_EQ(back.Data.Points.size(), 2u);
}

TEST(TaskConfirm, TheExportComesFirstAndAFailureKeepsTheOldFile)
{
    testkit::TempDir dir;
    const QString old = dir.write("task.tsk", "old\r\n");
    TaskConfirmation c = confirmation(dir);
    c.Fields.DatabaseUsed = true;
    c.Fields.DatabasePath = dir.file("none.mdb");
    RecordingRace race;
    CompetitionState s = twoPointTask();
    RaceExportResult r = ConfirmTask(&race, s, c);
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Message.startsWith("Race Database nicht gefunden"));
    EXPECT_FALSE(s.TaskActive);
    EXPECT_EQ(testkit::readFile(old), "old\r\n");

    c.Fields.DatabasePath = dir.write("race.mdb", "x");
    r = ConfirmTask(&race, s, c);
    ASSERT_TRUE(r.Ok) << qPrintable(r.Message);
    EXPECT_TRUE(s.TaskActive);
    // The export begins with Init of the given path, and GetPilots is the last call ConfirmTask
    // makes.
    EXPECT_EQ(race.Calls.first(), "Init(" + c.Fields.DatabasePath + ")");
    EXPECT_EQ(race.Calls.last(), "GetPilots()");
    const TaskFileReadResult back = ReadTaskFileAt(old);
    ASSERT_TRUE(back.Ok);
    EXPECT_EQ(back.Data.RaceTaskIndex, 3);   // the new database task's place in the list
}

// A task changed to a free distance goes to the database as one: its Race
// type and formula follow the type chosen in the wizard, not the old one.
TEST(TaskConfirm, TheExportWritesTheChosenTaskType)
{
    testkit::TempDir dir;
    TaskConfirmation c = confirmation(dir);
    c.Fields.DatabaseUsed = true;
    c.Fields.DatabasePath = dir.write("race.mdb", "x");
    c.Fields.TaskType = TaskFreeDistance;
    RecordingRace race;
    CompetitionState s = twoPointTask();
    s.TaskType = TaskZielflug;
    const RaceExportResult r = ConfirmTask(&race, s, c);
    ASSERT_TRUE(r.Ok) << qPrintable(r.Message);
    ASSERT_EQ(race.calls("MakeTask").size(), 1);
    // Field 3 of the MakeTask text is the Race task type, which is 3 for a free distance.
    EXPECT_EQ(race.calls("MakeTask")[0].section(';', 3, 3), "3");
    EXPECT_EQ(race.calls("AddFormulaTask\\(1").value(0), "AddFormulaTask(1;12;1;1)");
    EXPECT_EQ(s.TaskType, TaskFreeDistance);
}
