/*
 * Drives ExportTaskToRace and SendRaceResult against a RecordingRace and compares the recorded
 * call texts with what each case expects. Tasks come from routedTask with turnpoints laid out
 * along one parallel, so legs are whole kilometres and easy to check. The cases are a new task, a
 * repeated waypoint, a single-point task edited in place, refusals before any write, a task name
 * that yields no key, a failure at each call, and the result of one pilot.
 */
#include "mainprogram/competition/raceexport.h"

#include "mainprogram/competition/taskroute.h"
#include "qtprint.h"
#include "recordingrace.h"
#include "routedtask.h"
#include "testkit.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Places a point eastKm east of longitude 0.14 on latitude 0.8. Dividing by the earth radius gives
// the arc angle, and dividing by cos(0.8) widens it to a longitude step, so 10 km becomes about
// 0.002253, as the expected AddTurnpoint texts show. The description is the name plus "-Berg", so
// name and description can be told apart in the calls.
TTurnpoint tp(const QString &name, double eastKm, int kind, double open = 0, double close = 0)
{
    TTurnpoint p;
    p.Wpt.Name = name;
    p.Wpt.Description = name + "-Berg";
    p.Wpt.Lat = 0.8;
    p.Wpt.Lon = 0.14 + eastKm / EarthRadiusKm / std::cos(0.8);
    p.Wpt.Altitude = 1000;
    p.Kind = kind;
    p.Radius = 400;
    p.OpenTime = open;
    p.CloseTime = close;
    return p;
}

// SelectedTask 0 asks for a new database task; the first test reads TaskListCount 2 back as
// RaceTaskIndex, the place the new task gets in the list.
RaceTaskExport newTask(const QString &database)
{
    RaceTaskExport t;
    t.DatabasePath = database;
    t.TaskName = "Tag 1";
    t.Date = 46217;
    t.SelectedTask = 0;
    t.TaskListCount = 2;
    return t;
}

} // namespace

TEST(RaceExport, ANewTaskIsWrittenWithItsTurnpointsAndPilotStates)
{
    testkit::TempDir dir;
    const QString db = dir.write("race.mdb", "x");
    RecordingRace race;
    CompetitionState s = routedTask({tp("TO", 0, KindTakeOff), tp("W1", 10, KindSsStart, 0.5, 0.55),
                                     tp("W2", 20, KindTurnpoint), tp("ZI", 30, KindSsEnd, 0, 0.75)},
                                    MethodCentres, TaskSpeedrun);
    const RaceExportResult r = ExportTaskToRace(race, s, newTask(db));
    ASSERT_TRUE(r.Ok) << qPrintable(r.Message);
    // Expected order: Init, then MakeTask with start type 2, type 2, a 30 km route, a 20 km speed
    // section (W1 to ZI) and the three times. GetTasPK supplies key 12, then the formula rows
    // follow and the old turnpoints are deleted. Each point is then written as a turnpoint and a
    // task entry with leg and running distance. Last, NYP states go only to pilots 11 and 20, the
    // keys GetPilPkTask does not list.
    const QStringList expected = {
        "Init(" + db + ")",
        "MakeTask(46217;Tag 1;2;2;30;20;0.5;0.55;0.75)",
        "GetTasPK(Tag 1)",
        "AddFormulaTask(1;12;1;1;1;1)",
        "AddFormulaTask(2;12; )",
        "DeleteTaskTP(12)",
        "AddTurnpoint(TO-Berg;TO;0.8;0.14;1000)",
        "AddTaskTP(TO;12;0;TO;  ;0;0)",
        "AddTurnpoint(W1-Berg;W1;0.8;0.142253;1000)",
        "AddTaskTP(W1;12;1;1;SS;10;10)",
        "AddTurnpoint(W2-Berg;W2;0.8;0.144506;1000)",
        "AddTaskTP(W2;12;2;2;  ;10;20)",
        "AddTurnpoint(ZI-Berg;ZI;0.8;0.146759;1000)",
        "AddTaskTP(ZI;12;3;GOAL;ES;10;30)",
        "GetPilPk()",
        "GetPilPkTask(12)",
        "AddStatus(12;11;NYP)",
        "AddStatus(12;20;NYP)",
    };
    EXPECT_EQ(race.Calls.join("\n").toStdString(), expected.join("\n").toStdString());
    // The key and list place are written back into the state, so later results go to this task.
    EXPECT_EQ(s.RaceTaskKey, 12);
    EXPECT_EQ(s.RaceTaskIndex, 2);
}

TEST(RaceExport, RepeatedPointsOneOrExistingTasksAndRefusals)
{
    testkit::TempDir dir;
    const QString db = dir.write("race.mdb", "x");

    // Under the shortest method every use of a waypoint is its own turnpoint.
    RecordingRace race;
    CompetitionState s = routedTask({tp("W1", 0, KindTakeOff), tp("W2", 10, KindTurnpoint), tp("W1", 0, KindSsEnd)},
                                    MethodShortest, TaskFreeDistance);
    ASSERT_TRUE(ExportTaskToRace(race, s, newTask(db)).Ok);
    // A free distance gets the short formula row (1;12;1;1), against (1;12;1;1;1;1) for the speed
    // run above.
    EXPECT_EQ(race.calls("AddFormulaTask\\(1").value(0), "AddFormulaTask(1;12;1;1)");
    const QStringList tps = race.calls("AddTaskTP");
    ASSERT_EQ(tps.size(), 3);
    // Each use of W1 gets the task key and its occurrence as a suffix, T12-1 and T12-2, and its
    // description carries the same suffix.
    EXPECT_TRUE(tps[0].startsWith("AddTaskTP(W1 T12-1;12;0;TO;"));
    EXPECT_TRUE(tps[2].startsWith("AddTaskTP(W1 T12-2;12;2;GOAL;ES;"));
    EXPECT_TRUE(race.calls("AddTurnpoint").value(2).startsWith("AddTurnpoint(W1-Berg T12-2;W1 T12-2;"));
    EXPECT_EQ(race.calls("AddStatus").size(), 2);

    // One point: the goal, number 0, no distance; an existing task is edited.
    RecordingRace one;
    // With no pilot holding a row, all four pilot keys get an NYP state.
    one.KeysWithRow = {};
    CompetitionState single = routedTask({tp("W1", 0, KindTakeOff)}, MethodCentres, TaskZielflug);
    RaceTaskExport existing = newTask(db);
    existing.SelectedTask = 1;
    // SelectedTask 1 edits the listed task: EditTask replaces MakeTask, no formula rows are added,
    // and the list place is the selected one, not the list count.
    ASSERT_TRUE(ExportTaskToRace(one, single, existing).Ok);
    EXPECT_EQ(one.calls("AddTaskTP"), QStringList({"AddTaskTP(W1;12;0;GOAL;  ;0;0)"}));
    EXPECT_EQ(one.calls("EditTask"), QStringList({"EditTask(46217;Tag 1;2;1;0;0;0;0;0)"}));
    EXPECT_TRUE(one.calls("AddFormulaTask").isEmpty());
    EXPECT_EQ(one.calls("AddStatus").size(), 4);
    EXPECT_EQ(single.RaceTaskIndex, 1);

    // A missing database or a failed Init writes nothing.
    RecordingRace refused;
    // The file check comes before Init, so no call at all is recorded.
    RaceExportResult r = ExportTaskToRace(refused, s, newTask(dir.file("none.mdb")));
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Message.startsWith("Race Database nicht gefunden"));
    EXPECT_TRUE(refused.Calls.isEmpty());
    // With InitResult 0 the export stops after the single Init call.
    refused.InitResult = 0;
    r = ExportTaskToRace(refused, s, newTask(db));
    EXPECT_EQ(r.Message, "Datenbankfehler");
    EXPECT_EQ(refused.Calls.size(), 1);
}

// A task renamed since it was linked is in the database under its old name:
// neither the edit nor a new task gives a key, and nothing more is written.
TEST(RaceExport, ATaskNameTheDatabaseDoesNotHoldStopsTheExport)
{
    testkit::TempDir dir;
    const QString db = dir.write("race.mdb", "x");
    // Both the edit path (1) and the new-task path (0) must stop at GetTasPK answering -1, keep
    // the old key 7 in the state and name the new task in the message.
    for (const int selected : {1, 0}) {
        RecordingRace race;
        race.TaskKey = -1;
        CompetitionState s = routedTask({tp("TO", 0, KindTakeOff), tp("ZI", 10, KindSsEnd)}, MethodCentres,
                                        TaskZielflug);
        s.RaceTaskKey = 7;
        RaceTaskExport task = newTask(db);
        task.TaskName = "Tag 1 neu";
        task.SelectedTask = selected;
        const RaceExportResult r = ExportTaskToRace(race, s, task);
        EXPECT_FALSE(r.Ok) << selected;
        EXPECT_EQ(r.Message, "Task nicht in der Race-Datenbank gefunden: Tag 1 neu") << selected;
        EXPECT_EQ(race.Calls.last(), "GetTasPK(Tag 1 neu)") << selected;
        EXPECT_EQ(s.RaceTaskKey, 7) << selected;
    }
}

// Every call is checked: the first that fails ends the export with its
// message, and nothing after it is called.
TEST(RaceExport, ACallThatFailsStopsTheExport)
{
    testkit::TempDir dir;
    const QString db = dir.write("race.mdb", "x");
    // MakeTask fails with -1 and the other listed calls with 0; each must end the export at that
    // call.
    for (const char *call : {"MakeTask", "EditTask", "AddFormulaTask", "DeleteTaskTP", "AddTurnpoint", "AddTaskTP",
                             "AddStatus"}) {
        RecordingRace race;
        race.Fails = call;
        CompetitionState s = routedTask({tp("TO", 0, KindTakeOff), tp("ZI", 10, KindSsEnd)}, MethodCentres,
                                        TaskZielflug);
        RaceTaskExport task = newTask(db);
        // EditTask is reached only when an existing task is selected.
        task.SelectedTask = QLatin1String(call) == "EditTask" ? 1 : 0;
        const RaceExportResult r = ExportTaskToRace(race, s, task);
        EXPECT_FALSE(r.Ok) << call;
        EXPECT_EQ(r.Message, QStringLiteral("Datenbankfehler: ") + call) << call;
        EXPECT_TRUE(race.Calls.last().startsWith(QLatin1String(call) + "(")) << call;
        EXPECT_EQ(race.calls(call).size(), 1) << call;
    }
}

TEST(RaceExport, ResultsOfOnePilot)
{
    RecordingRace race;
    CompetitionState s;
    s.TaskType = TaskSpeedrun;
    s.TaskSsDistance = 50;
    s.RaceTaskKey = 12;
    RaceResultValues v;
    v.Status = "GOAL";
    v.TurnpointsReached = 4;
    v.SsTime = 46217.5;
    v.EsTime = 46217.5 + 2.0 / 24;
    v.DistanceKm = 61.5;
    // The pilot number is the leading number of the list entry, 17 here. Speed is the
    // speed-section distance over EsTime minus SsTime in days: 50 km over 2/24 day is 25 km/h,
    // written just before the distance.
    RaceExportResult r = SendRaceResult(race, s, "17 Meier, Anna", v);
    EXPECT_EQ(r.Message, "Pilot Nr. 17: zur Datenbank übertragen");
    EXPECT_TRUE(race.Calls.last().endsWith(";25;61.5)"));   // 50 km in 2 h

    std::swap(v.SsTime, v.EsTime);   // ends before it starts: no time, no speed
    // ResultAnswer 0 makes AddResult report failure, which gives the bare Datenbankfehler message.
    race.ResultAnswer = 0;
    r = SendRaceResult(race, s, "17 Meier, Anna", v);
    EXPECT_EQ(r.Message, "Datenbankfehler");
    EXPECT_TRUE(race.Calls.last().endsWith(";0;0;61.5)"));

    // A free distance sends only pilot, task key, turnpoints reached and distance, through
    // AddResultABS.
    s.TaskType = TaskFreeDistance;
    race.ResultAnswer = 1;
    SendRaceResult(race, s, "4 Huber, Josef", v);
    EXPECT_EQ(race.Calls.last(), "AddResultABS(4;12;4;61.5)");

    // Entries without a leading number are refused before any call is made, so the count of calls
    // stays the same.
    const int before = race.Calls.size();
    for (const char *bad : {"Meier", "x17 Meier"})
        EXPECT_FALSE(SendRaceResult(race, s, bad, v).Ok) << bad;
    EXPECT_EQ(race.Calls.size(), before);
}
