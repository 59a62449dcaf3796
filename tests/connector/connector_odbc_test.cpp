// An Access-style path (".mdb") goes through ODBC. No free driver writes
// Access files on Linux, so the SQLite ODBC driver stands in for it: the
// same fixture, named race.mdb, read and written through unixODBC.

#include "connectorfixture.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <gmock/gmock.h>

using namespace connectortest;
using ::testing::HasSubstr;

namespace {

// %1 becomes the database path; NoCreat=1 tells the SQLite ODBC driver not to create a missing
// file.
constexpr char SqliteOdbcTemplate[] = "Driver=SQLite3;Database=%1;NoCreat=1;";

class ConnectorOdbc : public ConnectorTest {
protected:
    void SetUp() override
    {
        ConnectorTest::SetUp();
        // The test skips when Qt has no QODBC plugin.
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
            GTEST_SKIP() << "Qt's ODBC driver is not installed (libqt6sql6-odbc)";
        // The fixture gets an .mdb name, so the connector takes the ODBC path.
        path = fixture(QStringLiteral("race.mdb"));
        QString error;
        {
            // A probe connection with the same template shows whether unixODBC knows the SQLite3
            // driver. It lives in its own scope, so no handle is left when removeDatabase runs.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("odbc-probe"));
            db.setDatabaseName(QString::fromLatin1(SqliteOdbcTemplate).arg(path));
            if (!db.open())
                error = db.lastError().text();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("odbc-probe"));
        if (!error.isEmpty())
            GTEST_SKIP() << "the SQLite ODBC driver is not registered in unixODBC (libsqliteodbc): "
                         << error.toStdString();
        // The connector gets the same connection template through RACEVTX_ODBC; TearDown unsets
        // it, so other tests do not inherit it.
        qputenv("RACEVTX_ODBC", SqliteOdbcTemplate);
    }
    void TearDown() override { qunsetenv("RACEVTX_ODBC"); }

    QString path;
};

TEST_F(ConnectorOdbc, EveryOperationThroughOdbc)
{
    ASSERT_EQ(api.Init(path.toUtf8().constData()), 1) << api.lastError().toStdString();
    EXPECT_EQ(api.items(api.GetPilots()), (QStringList{"4 Huber, Josef", "17 Meier, Anna", "23 Rossi, Carla"}));
    EXPECT_EQ(api.items(api.GetPilPkTask(2)), (QStringList{"11", "11", "13"}));
    EXPECT_EQ(api.items(api.GetTasks()).size(), 2);
    EXPECT_EQ(api.GetTasPK("Col d'Izoard"), 1);

    ASSERT_EQ(api.MakeTask(dateTime(2026, 8, 1), "Hochries", 1, 2, 12.5, 10.25, 0.5, 0.5625, 0.75), 1)
        << api.lastError().toStdString();
    EXPECT_EQ(api.EditTask(dateTime(2026, 8, 1), "Hochries", 2, 2, 12.5, 10.25, 0.5, 0.5625, 0.75), 1);
    EXPECT_EQ(api.AddFormulaTask(4, 3, "GAP"), 1);
    EXPECT_EQ(api.DeleteTaskTP(3), 1);
    // The latitude -0.8 rad is stored as 45.8366236 with direction S, and the altitude 1234.56 as
    // 1234.6; the name and code hold 'ü' and an apostrophe.
    EXPECT_EQ(api.AddTurnpoint("Süd", "S'1", -0.8, 0.0, 1234.56), 1) << api.lastError().toStdString();
    // The distance 12.3456 is stored as 12.346.
    EXPECT_EQ(api.AddTaskTP("S'1", 3, 3, "", "", 12.3456, 40), 1);
    EXPECT_EQ(api.AddStatus(3, 12, "nyp"), 1);
    EXPECT_EQ(api.AddResult(17, 3, 2, "lo", 0.8, 0.2, 0.5, 0.6, 0.1, 31.25, 45.678), 1) << api.lastError().toStdString();
    EXPECT_EQ(api.SetPenalty(17, 3, 50, "Luftraum"), 1);
    EXPECT_EQ(api.AddResultABS(23, 3, 1, 12.3456), 1);
    EXPECT_EQ(api.SetAllABS(2), 1);
    EXPECT_EQ(api.lastError(), QString());

    // The rows are read straight from the file, so each value shows how the connector stored it.
    EXPECT_EQ(query(path, QStringLiteral("SELECT tasName, tasStartType, tasTaskType, tasDistance, tasNeedsComputing"
                                         " FROM tblTask WHERE tasPK=3")),
              (QList<QVariantList>{{"Hochries", "GROUND", "SPEEDRUN", 12.5, 1}}));
    EXPECT_EQ(query(path, QStringLiteral("SELECT trnName, trnPositionLatitudeDecimal, trnPositionLatitudeDirection,"
                                         " trnPositionLongitudeDirection, trnPositionAltitude, geoPK, oriPK FROM tblTurnpoint")),
              (QList<QVariantList>{{"Süd", 45.8366236, "S", "E", 1234.6, 7, 3}}));
    EXPECT_EQ(query(path, QStringLiteral("SELECT ttpNr, ttpNrText, ttpTimeGateType, ttpDistanceDiff FROM tblTaskTurnpoint")),
              (QList<QVariantList>{{3, "3", "  ", 12.346}}));
    // The lower-case "lo" is stored as "LO", and resDistance holds 45.7 while resDistanceReal
    // keeps 45.678.
    EXPECT_EQ(query(path, QStringLiteral("SELECT pilPK, resStatus, resDistance, resDistanceReal, resPenaltyValue"
                                         " FROM tblResult WHERE tasPK=3 AND pilPK=11")),
              (QList<QVariantList>{{11, "LO", 45.7, 45.678, 50}}));
    // SetAllABS marks three results of task 2 as ABS.
    EXPECT_EQ(value(path, QStringLiteral("SELECT count(*) FROM tblResult WHERE tasPK=2 AND resStatus='ABS'")).toInt(), 3);
}

TEST_F(ConnectorOdbc, PathsThatWouldChangeTheConnectionStringAreRefused)
{
    const QString missing = dir.file(QStringLiteral("missing.MDB"));
    // An upper-case .MDB also goes through ODBC, and the missing file is not created.
    EXPECT_EQ(api.Init(missing.toUtf8().constData()), 0);
    EXPECT_FALSE(QFile::exists(missing));

    // A path holding ";Database=" would add a key to the connection string, so Init refuses it;
    // the error says what the path must not hold, and later calls find no pilots.
    const QString odd = dir.file(QStringLiteral("a;Database=other.accdb"));
    EXPECT_EQ(api.Init(odd.toUtf8().constData()), 0);
    EXPECT_THAT(api.lastError().toStdString(), HasSubstr("must not hold"));
    EXPECT_TRUE(api.items(api.GetPilots()).isEmpty());
}

} // namespace
