// The Race export through the built connector library on an SQLite fixture.
#include "mainprogram/competition/raceexport.h"

#include "connectorfixture.h"

#include <QFile>
#include "mainprogram/competition/taskroute.h"

using namespace connectortest;

namespace {

TTurnpoint at(const QString &name, double lat, double lon, int kind)
{
    TTurnpoint p;
    p.Wpt.Name = name;
    p.Wpt.Description = name + " Gipfel";
    p.Wpt.Lat = lat;
    p.Wpt.Lon = lon;
    p.Wpt.Altitude = 1200;
    p.Kind = kind;
    p.Radius = 1000;
    p.OpenTime = 0.5;
    p.CloseTime = 0.75;
    return p;
}

} // namespace

TEST_F(ConnectorTest, RaceExportWritesATaskAndAResultIntoTheDatabase)
{
    const QString db = fixture();
    LibraryRaceConnector race(QStringLiteral(RACEVTX_LIBRARY));
    const QStringList tasks = ListRaceTasks(race, db);
    ASSERT_EQ(tasks.size(), 3);
    EXPECT_EQ(tasks[0], "Neuen Task erstellen");

    CompetitionState s;
    AppendTaskPoint(s, at("TO", 0.8, 0.14, KindTakeOff));
    AppendTaskPoint(s, at("SS", 0.8, 0.142, KindSsStart));
    AppendTaskPoint(s, at("ZI", 0.801, 0.144, KindSsEnd));
    s.TaskMethod = MethodShortest;
    s.TaskType = TaskZielflug;
    UpdateTaskRoute(s);
    RaceTaskExport task;
    task.DatabasePath = db;
    task.TaskName = "Tag 3";
    task.Date = dateTime(2026, 7, 16);
    task.TaskListCount = tasks.size();
    const RaceExportResult r = ExportTaskToRace(race, s, task);
    ASSERT_TRUE(r.Ok) << qPrintable(r.Message);
    EXPECT_EQ(s.RaceTaskIndex, 3);
    EXPECT_EQ(s.RaceTaskKey, value(db, "SELECT tasPK FROM tblTask WHERE tasName = 'Tag 3'").toInt());
    const QList<QVariantList> tps =
        query(db, QString("SELECT ttpNrText, ttpTimeGateType FROM tblTaskTurnpoint WHERE tasPK = %1 ORDER BY ttpNr")
                      .arg(s.RaceTaskKey));
    ASSERT_EQ(tps.size(), 3);
    EXPECT_EQ(tps[0][0].toString(), "TO");
    EXPECT_EQ(tps[1][1].toString(), "SS");
    EXPECT_EQ(tps[2][0].toString(), "GOAL");
    EXPECT_EQ(value(db, QString("SELECT COUNT(*) FROM tblResult WHERE tasPK = %1 AND resStatus = 'NYP'")
                            .arg(s.RaceTaskKey))
                  .toInt(),
              3);

    RaceResultValues v;
    v.Status = "GOAL";
    v.TurnpointsReached = 3;
    v.SsTime = dateTime(2026, 7, 16, 12);
    v.EsTime = dateTime(2026, 7, 16, 13);
    v.DistanceKm = 2.5;
    const RaceExportResult sent = SendRaceResult(race, s, "17 Meier, Anna", v);
    EXPECT_EQ(sent.Message, "Pilot Nr. 17: zur Datenbank übertragen");

    // A database that is not there is refused before anything is written.
    task.DatabasePath = dir.file("none.db");
    EXPECT_EQ(ExportTaskToRace(race, s, task).Message, "Race Database nicht gefunden: " + task.DatabasePath);
    EXPECT_FALSE(QFile::exists(task.DatabasePath));
}
