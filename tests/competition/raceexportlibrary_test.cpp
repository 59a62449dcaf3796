// The Race export through the built connector library on an SQLite fixture.
#include "mainprogram/competition/raceexport.h"

#include "connectorfixture.h"
#include "routedtask.h"

#include "mainprogram/competition/formwettkampf.h"
#include "mainprogram/competition/taskconfirm.h"
#include "mainprogram/competition/taskroute.h"
#include "mainprogram/flight/settingsstore.h"
#include "scriptedprompt.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>

using namespace connectortest;

namespace {

// Builds a point at the given latitude and longitude; every point shares radius 1000 and the times
// 0.5 and 0.75.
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

// SelectedTask is left at its default, and the first test expects that default to create a new
// task placed at listCount.
RaceTaskExport taskOf(const QString &db, const QString &name, double date, int listCount)
{
    RaceTaskExport task;
    task.DatabasePath = db;
    task.TaskName = name;
    task.Date = date;
    task.TaskListCount = listCount;
    return task;
}

} // namespace

// fixture() provides the SQLite file the connector library works on. The first list entry is the
// choice to create a task, and the list size is passed as the list count, so the new task's place
// is 3.
TEST_F(ConnectorTest, RaceExportWritesATaskAndAResultIntoTheDatabase)
{
    const QString db = fixture();
    LibraryRaceConnector race(QStringLiteral(RACEVTX_LIBRARY));
    const QStringList tasks = ListRaceTasks(race, db);
    ASSERT_EQ(tasks.size(), 3);
    EXPECT_EQ(tasks[0], "Neuen Task erstellen");

    CompetitionState s = routedTask(
        {at("TO", 0.8, 0.14, KindTakeOff), at("SS", 0.8, 0.142, KindSsStart), at("ZI", 0.801, 0.144, KindSsEnd)},
        MethodShortest, TaskZielflug);
    RaceTaskExport task = taskOf(db, "Tag 3", dateTime(2026, 7, 16), tasks.size());
    const RaceExportResult r = ExportTaskToRace(race, s, task);
    ASSERT_TRUE(r.Ok) << qPrintable(r.Message);
    EXPECT_EQ(s.RaceTaskIndex, 3);
    EXPECT_EQ(s.RaceTaskKey, value(db, "SELECT tasPK FROM tblTask WHERE tasName = 'Tag 3'").toInt());
    // Rows in ttpNr order show TO as the first text, SS as the second gate and GOAL as the last
    // text, the same values the recorded calls carry.
    const QList<QVariantList> tps =
        query(db, QString("SELECT ttpNrText, ttpTimeGateType FROM tblTaskTurnpoint WHERE tasPK = %1 ORDER BY ttpNr")
                      .arg(s.RaceTaskKey));
    ASSERT_EQ(tps.size(), 3);
    EXPECT_EQ(tps[0][0].toString(), "TO");
    EXPECT_EQ(tps[1][1].toString(), "SS");
    EXPECT_EQ(tps[2][0].toString(), "GOAL");
    // Each pilot without a result row for the new task gets one with status NYP; the fixture
    // yields three.
    EXPECT_EQ(value(db, QString("SELECT COUNT(*) FROM tblResult WHERE tasPK = %1 AND resStatus = 'NYP'")
                            .arg(s.RaceTaskKey))
                  .toInt(),
              3);

    // Start at 12:00 and end at 13:00 on the task day, over 2.5 km.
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
    // The missing path must be refused, and afterwards no database file may exist under that name.
    EXPECT_EQ(ExportTaskToRace(race, s, task).Message, "Race Database nicht gefunden: " + task.DatabasePath);
    EXPECT_FALSE(QFile::exists(task.DatabasePath));
}

// A linked task renamed since, and Race locking the database in the middle
// of an export: each stops the export with a message, and nothing is
// written under a task key that is none.
TEST_F(ConnectorTest, RaceExportStopsAtARenamedTaskAndAtALock)
{
    const QString db = fixture();
    LibraryRaceConnector race(QStringLiteral(RACEVTX_LIBRARY));
    CompetitionState s = routedTask({at("TO", 0.8, 0.14, KindTakeOff), at("ZI", 0.801, 0.144, KindSsEnd)}, MethodCentres,
                                    TaskZielflug);
    // The task is entry 2 in the list but is looked up by a new name that the database does not
    // hold.
    RaceTaskExport task = taskOf(db, "Grimming neu", dateTime(2026, 7, 15), 3);
    task.SelectedTask = 2;
    RaceExportResult r = ExportTaskToRace(race, s, task);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message, "Task nicht in der Race-Datenbank gefunden: Grimming neu");
    // Keys below 1 are what a failed lookup gives; no turnpoint or result row may be written under
    // one.
    for (const char *table : {"tblTaskTurnpoint", "tblResult"})
        EXPECT_EQ(value(db, QString("SELECT COUNT(*) FROM %1 WHERE tasPK < 1").arg(table)).toInt(), 0) << table;

    // Race takes the database for itself when the pilots' states begin.
    task.TaskName = "Tag 3";
    task.SelectedTask = 0;
    // A second connection named race-lock holds the lock. The block scopes it, so the query and
    // database handle are gone before removeDatabase drops the connection.
    const QString locker = QStringLiteral("race-lock");
    {
        QSqlDatabase lock = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), locker);
        lock.setDatabaseName(db);
        ASSERT_TRUE(lock.open());
        QSqlQuery q(lock);
        bool locked = false;
        // The progress callback runs during the export. At its first report with position 0 it
        // opens an exclusive transaction, only once, so the library's later writes meet a locked
        // database.
        r = ExportTaskToRace(race, s, task, [&](int position, int) {
            if (position == 0 && !locked)
                locked = q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        });
        EXPECT_TRUE(locked);
        // Rolling back and resetting q release the lock and the query's hold on the connection.
        q.exec(QStringLiteral("ROLLBACK"));
        q = QSqlQuery();
        lock.close();
    }
    QSqlDatabase::removeDatabase(locker);
    EXPECT_FALSE(r.Ok);
    // The library's error text is passed through, and no result row exists for the task key left
    // in the state.
    EXPECT_TRUE(r.Message.contains("locked")) << qPrintable(r.Message);
    EXPECT_EQ(value(db, QString("SELECT COUNT(*) FROM tblResult WHERE tasPK = %1").arg(s.RaceTaskKey)).toInt(), 0);
}

// The organiser's road: a task made from waypoints in the wizard, written to
// its file and the database, opened again for a change and written again.
TEST_F(ConnectorTest, WizardSavesReopensAndChangesATaskInTheDatabase)
{
    // The wizard works on global state, so settings, the scripted prompt, the competition state
    // and the connector factory are reset first. The last two lines reset them again, so later
    // tests start from empty.
    const QString db = fixture();
    ClearSettingsStore();
    testkit::prompt().clear();
    competitionState() = CompetitionState();
    // Every connector the wizard creates uses the built library.
    raceConnectorFactory() = [] { return std::make_unique<LibraryRaceConnector>(QStringLiteral(RACEVTX_LIBRARY)); };
    const QString taskFile = dir.file("tag4.tsk");
    const TTurnpoint points[] = {at("TO", 0.8, 0.14, KindTakeOff), at("SS", 0.8, 0.142, KindSsStart),
                                 at("WP", 0.8005, 0.143, KindTurnpoint), at("ZI", 0.801, 0.144, KindSsEnd)};
    auto taskPoints = [&](int key) {
        return value(db, QString("SELECT COUNT(*) FROM tblTaskTurnpoint WHERE tasPK = %1").arg(key)).toInt();
    };
    {
        TFormWettkampf w(WettkampfNew);
        w.FormShow();
        w.edTaskName->setText(QStringLiteral("Tag 4"));
        // Each answerFile queues the path the next file dialog returns: first the task file on
        // Next, then the database on its button.
        testkit::prompt().answerFile(taskFile);
        w.bnNextClick();
        testkit::prompt().answerFile(db);
        w.bnNameDBClick();
        // The first of the three entries is the new-task choice, and index 0 picks it.
        ASSERT_EQ(w.ComboBoxTask->count(), 3);
        w.ComboBoxTask->setCurrentIndex(0);
        w.bnNextClick();
        w.bnNextClick();
        for (const TTurnpoint &p : points)
            AppendTaskPoint(competitionState(), p);
        // Points go straight into the global state. Taskupdate then refreshes the wizard's view
        // before OK writes the file and the database.
        w.Taskupdate();
        w.BitBtnOKClick();
        ASSERT_EQ(w.result(), QDialog::Accepted) << qPrintable(testkit::prompt().texts().join('\n'));
    }
    const int key = competitionState().RaceTaskKey;
    EXPECT_EQ(key, value(db, "SELECT tasPK FROM tblTask WHERE tasName = 'Tag 4'").toInt());
    EXPECT_EQ(taskPoints(key), 4);
    ASSERT_TRUE(QFile::exists(taskFile));

    // "Task ändern": the file is read back with its database task; one point
    // less goes to the same task.
    {
        // Opening for a change reads the task file back: four points, its name, and the combo box
        // set to the stored list place 3. The .bak exists because the database file is present,
        // which BackupTaskFile needs.
        TFormWettkampf w(WettkampfChange);
        w.FormShow();
        EXPECT_EQ(competitionState().TaskPointCount, 4);
        EXPECT_EQ(w.edTaskName->text(), "Tag 4");
        EXPECT_EQ(w.ComboBoxTask->currentIndex(), 3);
        EXPECT_TRUE(QFile::exists(taskFile + ".bak"));
        // On the waypoint page, row 2 (WP) is erased, which leaves TO, SS and ZI.
        w.showPage(4);
        w.StringGridWpt->setCurrentCell(2, 0);
        w.bnEraseWptClick();
        w.BitBtnOKClick();
        ASSERT_EQ(w.result(), QDialog::Accepted) << qPrintable(testkit::prompt().texts().join('\n'));
    }
    EXPECT_TRUE(competitionState().TaskActive);
    // The change goes to the same key: there is no second Tag 4 task, and its turnpoints drop from
    // four to three.
    EXPECT_EQ(competitionState().RaceTaskKey, key);
    EXPECT_EQ(value(db, "SELECT COUNT(*) FROM tblTask WHERE tasName = 'Tag 4'").toInt(), 1);
    EXPECT_EQ(taskPoints(key), 3);
    const TaskFileReadResult again = ReadTaskFileAt(taskFile);
    ASSERT_TRUE(again.Ok);
    EXPECT_EQ(again.Data.Points.size(), 3u);
    EXPECT_EQ(again.Data.Points[2].Wpt.Name, "ZI");
    competitionState() = CompetitionState();
    ClearSettingsStore();
}
