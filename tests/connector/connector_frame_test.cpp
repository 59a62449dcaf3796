// Loading, Init, the database path kept between calls, and calls that come
// before Init or find no database.

#include "connectorfixture.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cmath>
#include <gmock/gmock.h>
#include <thread>
#include <vector>

using namespace connectortest;
using ::testing::HasSubstr;

namespace {

class ConnectorFrame : public ConnectorTest {};

TEST_F(ConnectorFrame, InitReadsTheDatumKeyAndASecondInitSwitchesFiles)
{
    EXPECT_STREQ(api.RaceVtxVersion(), "1.0.1.0");
    const QString first = fixture(QStringLiteral("first.db"));
    // The second file's name holds spaces, '#', '%' and '?', which Init must read as plain file
    // name characters. Its SQL moves the WGS84 datum key to 9 and keeps only pilot 12.
    const QString second = fixture(QStringLiteral("Race 2026 #1 50%?.db"),
                                   QStringLiteral("UPDATE tblGeoDate SET gedPK=9 WHERE gedName='WGS84';\n"
                                                  "DELETE FROM tblPilot WHERE pilPK<>12;"));

    ASSERT_EQ(api.Init(first.toUtf8().constData()), 1);
    EXPECT_EQ(api.lastError(), QString());
    EXPECT_EQ(api.AddTurnpoint("Brauneck", "B01", 0.8, 0.2, 1500), 1);
    // The new turnpoint's geoPK is the datum key Init read, 7 in the unchanged fixture.
    EXPECT_EQ(value(first, QStringLiteral("SELECT geoPK FROM tblTurnpoint")).toInt(), 7);

    // A second Init switches files: the next turnpoint gets key 9 from the second file, and the
    // first file keeps its single row.
    ASSERT_EQ(api.Init(second.toUtf8().constData()), 1);
    // Only pilot 12 is left, yet the list shows 4, so the leading number in an entry is not the
    // key.
    EXPECT_EQ(api.items(api.GetPilots()), QStringList{QStringLiteral("4 Huber, Josef")});
    EXPECT_EQ(api.AddTurnpoint("Brauneck", "B01", 0.8, 0.2, 1500), 1);
    EXPECT_EQ(value(second, QStringLiteral("SELECT geoPK FROM tblTurnpoint")).toInt(), 9);
    EXPECT_EQ(value(first, QStringLiteral("SELECT count(*) FROM tblTurnpoint")).toInt(), 1);
}

TEST_F(ConnectorFrame, NoDatabaseBehindThePath)
{
    // A missing file is never created; Init's datum look-up reports it.
    const QString missing = dir.file(QStringLiteral("missing.db"));
    // The error from Init names the missing file.
    EXPECT_EQ(api.Init(missing.toUtf8().constData()), 0);
    EXPECT_THAT(api.lastError().toStdString(), HasSubstr("missing.db"));

    // A failed connection test says why.
    EXPECT_TRUE(api.items(api.GetPilots()).isEmpty());
    EXPECT_THAT(api.lastError().toStdString(), HasSubstr("missing.db"));
    // Writing calls return 0 and leave an error that again names the file.
    EXPECT_EQ(api.AddStatus(2, 11, "NYP"), 0);
    EXPECT_THAT(api.lastError().toStdString(), HasSubstr("missing.db"));
    EXPECT_EQ(api.DeleteTaskTP(1), 0);
    EXPECT_THAT(api.lastError().toStdString(), HasSubstr("missing.db"));
    // Look-ups that come before the connection test report it.
    EXPECT_EQ(api.GetTasPK("Grimming"), -1);
    EXPECT_FALSE(api.lastError().isEmpty());
    EXPECT_EQ(api.MakeTask(46000, "Neu", 1, 1, 1, 1, 0.5, 0.5, 0.5), -1);
    EXPECT_FALSE(api.lastError().isEmpty());
    // None of these calls created the file.
    EXPECT_FALSE(QFile::exists(missing));

    // A file without the datum table, and a file that is no database.
    const QString noDatum = fixture(QStringLiteral("nodatum.db"), QStringLiteral("DROP TABLE tblGeoDate;"));
    EXPECT_EQ(api.Init(noDatum.toUtf8().constData()), 0);
    // Without the datum table, the error names tblGeoDate.
    EXPECT_THAT(api.lastError().toStdString(), HasSubstr("tblGeoDate"));
    const QString text = dir.write(QStringLiteral("notes.txt"), QByteArray(2048, 'x'));
    EXPECT_EQ(api.Init(text.toUtf8().constData()), 0);
    EXPECT_FALSE(api.lastError().isEmpty());
    // The 2048-byte text file fails Init and is left byte for byte.
    EXPECT_EQ(testkit::readFile(text), QByteArray(2048, 'x'));
}

// Race holds the database locked beyond the wait: the call fails and says
// why.
TEST_F(ConnectorFrame, ALockThatOutlastsTheWaitIsReported)
{
    const QString path = fixture();
    ASSERT_EQ(api.Init(path.toUtf8().constData()), 1);
    const QString name = QStringLiteral("race-lock");
    {
        // The connection has a name of its own, so it does not replace the connector's own
        // connection. BEGIN EXCLUSIVE blocks every other connection until the rollback.
        QSqlDatabase race = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        race.setDatabaseName(path);
        ASSERT_TRUE(race.open());
        QSqlQuery lock(race);
        ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        // The call gives up with 0, and its error contains "locked".
        EXPECT_EQ(api.AddStatus(1, 11, "NYP"), 0);
        EXPECT_THAT(api.lastError().toStdString(), HasSubstr("locked"));
        lock.exec(QStringLiteral("ROLLBACK"));
        // The query is released and the database closed before removeDatabase, because Qt warns
        // when a connection is removed while a query still uses it.
        lock = QSqlQuery();
        race.close();
    }
    QSqlDatabase::removeDatabase(name);
    // Once the lock is gone, the same call succeeds and clears the error.
    EXPECT_EQ(api.AddStatus(1, 11, "NYP"), 1);
    EXPECT_EQ(api.lastError(), QString());
    // Only the second call wrote a result for task 1.
    EXPECT_EQ(value(path, QStringLiteral("SELECT count(*) FROM tblResult WHERE tasPK=1")).toInt(), 1);
}

// Calls from several threads run one after another; each thread keeps its
// own last error.
TEST_F(ConnectorFrame, CallsFromSeveralThreads)
{
    const QString path = fixture();
    ASSERT_EQ(api.Init(path.toUtf8().constData()), 1);
    std::vector<int> written(4, 0);
    std::vector<std::string> errors(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i)
                written[t] += api.AddStatus(1, 100 + t, "NYP");
            if (t == 0)   // a position that is no number
                written[t] += api.AddResult(17, 2, 0, "LO", std::nan(""), 0.2, 0.5, 0.6, 0.1, 20, 30);
            // Read in the thread that made the calls, so it holds that thread's error.
            errors[t] = api.RaceVtxLastError();
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(written, (std::vector<int>{5, 5, 5, 5}));
    EXPECT_THAT(errors[0], HasSubstr("Not a finite number"));
    // Threads 1 to 3 end with an empty error, so thread 0's failure does not show in theirs.
    EXPECT_EQ(errors, (std::vector<std::string>{errors[0], "", "", ""}));
    // Four threads with five statuses each give 20 rows.
    EXPECT_EQ(value(path, QStringLiteral("SELECT count(*) FROM tblResult WHERE tasPK=1")).toInt(), 20);
}

// The library as the program finds it at start: no path yet.
TEST_F(ConnectorFrame, CallsBeforeInitNeitherCrashNorWrite)
{
    // freshRaceVtx gives the library in its starting state, with no database path given yet.
    const RaceVtxApi &fresh = freshRaceVtx();
    ASSERT_NE(fresh.Init, nullptr);
    const QString saved = QDir::currentPath();
    // The empty temporary folder becomes the working folder, so any file a call created by a
    // relative name would show up at the end.
    QDir::setCurrent(dir.path());

    for (RaceVtxList *list : {fresh.GetPilots(), fresh.GetPilPk(), fresh.GetPilotsTask(1), fresh.GetPilPkTask(1)}) {
        // Each list call sets this error and returns no entries.
        EXPECT_EQ(fresh.lastError(), QStringLiteral("No database file given"));
        EXPECT_TRUE(fresh.items(list).isEmpty());
    }
    EXPECT_TRUE(fresh.items(fresh.GetTasks()).isEmpty());
    EXPECT_FALSE(fresh.lastError().isEmpty());
    EXPECT_EQ(fresh.GetTasPK("Grimming"), -1);
    // Look-ups return -1, and every writing call returns 0.
    EXPECT_EQ(fresh.MakeTask(46000, "Neu", 1, 1, 1, 1, 0.5, 0.5, 0.5), -1);
    EXPECT_EQ(fresh.EditTask(46000, "Neu", 1, 1, 1, 1, 0.5, 0.5, 0.5), 0);
    EXPECT_EQ(fresh.AddFormulaTask(1, 1, "x"), 0);
    EXPECT_EQ(fresh.DeleteTaskTP(1), 0);
    EXPECT_EQ(fresh.AddTaskTP("B01", 1, 1, "", "", 1, 1), 0);
    EXPECT_EQ(fresh.AddTurnpoint("Brauneck", "B01", 0.8, 0.2, 1500), 0);
    EXPECT_EQ(fresh.AddStatus(1, 11, "NYP"), 0);
    EXPECT_EQ(fresh.AddResult(17, 1, 1, "LO", 0.8, 0.2, 0.5, 0.6, 0.1, 20, 30), 0);
    EXPECT_EQ(fresh.AddResultABS(17, 1, 1, 30), 0);
    EXPECT_EQ(fresh.SetPenalty(17, 1, 10, "x"), 0);
    EXPECT_EQ(fresh.SetAllABS(1), 0);
    EXPECT_FALSE(fresh.lastError().isEmpty());

    // The folder is still empty, so no call created a database file.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    QDir::setCurrent(saved);
}

} // namespace
