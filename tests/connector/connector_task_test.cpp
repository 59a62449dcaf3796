// The task row, formulas, turnpoints and the task's turnpoint list.

#include "connectorfixture.h"

#include <gmock/gmock.h>

using namespace connectortest;

namespace {

// Each test works on a fresh copy of the default fixture, with task keys 1 and 2.
class ConnectorTaskWriting : public ConnectorTest {
protected:
    void SetUp() override
    {
        ConnectorTest::SetUp();
        path = fixture();
        ASSERT_EQ(api.Init(path.toUtf8().constData()), 1);
    }
    QList<QVariantList> rows(const QString &sql) const { return query(path, sql); }

    QString path;
};

TEST_F(ConnectorTaskWriting, MakeTaskAndEditTask)
{
    // A task name that already exists gives 0 and leaves tblTask unchanged.
    const QList<QVariantList> before = rows(QStringLiteral("SELECT * FROM tblTask"));
    EXPECT_EQ(api.MakeTask(dateTime(2026, 8, 1), "Col d'Izoard", 2, 2, 1, 1, 0.5, 0.5, 0.5), 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM tblTask")), before);

    // Times are rounded to the millisecond and kept in whole seconds.
    ASSERT_EQ(api.MakeTask(dateTime(2026, 8, 1, 9, 30), "Hochries", 3, 0, 12.5, 10.2504,
                           dateTime(1899, 12, 30, 13, 5, 0), dateTime(1899, 12, 30, 13, 59, 59, 600),
                           dateTime(2026, 8, 1, 18, 30) - 0.0003 / 86400),
              1);
    // The new task gets key 3, after the fixture's two.
    EXPECT_EQ(api.GetTasPK("Hochries"), 3);
    // Start type 3 and task type 0 have no text and read "ERROR". The 9:30 of the date is dropped.
    // 10.2504 reads 10.25. 13:59:59.600 is cut to 13:59:59. 18:30 minus 0.3 ms first rounds to
    // 18:30:00.000, so it is not cut to 18:29:59. A new task is not flagged.
    EXPECT_EQ(rows(QStringLiteral("SELECT tasDate, tasName, tasResultsType, tasStartType, tasTaskType, tasPositionType,"
                                  " tasSSOpen, tasSSClose, tasESClose, tasDistance, tasSSDistance, tasNeedsComputing"
                                  " FROM tblTask WHERE tasPK=3")),
              (QList<QVariantList>{{"2026-08-01", "Hochries", "COMPUTE", "ERROR", "ERROR", "GEO", "13:05:00.000",
                                    "13:59:59.000", "18:30:00.000", 12.5, 10.25, 0}}));

    // The task is found by its name. Fractions of a day give the times: 0.5 is 12:00, 0.5625 is
    // 13:30 and 0.75 is 18:00. The distance 20.1236 is kept as 20.124, and types 1 and 4 read AIR
    // and HEADING.
    EXPECT_EQ(api.EditTask(dateTime(2026, 8, 2), "Hochries", 1, 4, 20.1236, 18, 0.5, 0.5625, 0.75), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT tasDate, tasResultsType, tasStartType, tasTaskType, tasPositionType,"
                                  " tasSSOpen, tasSSClose, tasESClose, tasDistance, tasSSDistance"
                                  " FROM tblTask WHERE tasPK=3")),
              (QList<QVariantList>{{"2026-08-02", "COMPUTE", "AIR", "HEADING", "GEO", "12:00:00.000", "13:30:00.000",
                                    "18:00:00.000", 20.124, 18.0}}));

    const QList<QVariantList> edited = rows(QStringLiteral("SELECT * FROM tblTask"));
    // Editing a name no task has returns 1 and sets no error, but changes nothing.
    EXPECT_EQ(api.EditTask(dateTime(2026, 8, 3), "Nirgends", 2, 2, 1, 1, 0.5, 0.5, 0.5), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM tblTask")), edited);
    EXPECT_EQ(api.lastError(), QString());
}

TEST_F(ConnectorTaskWriting, StartAndTaskTypeTexts)
{
    struct Case {
        int startType, taskType;
        const char *start, *task;
    };
    // Start types 1 and 2 and task types 1 to 4 have texts; any other value, including 0 and -1,
    // is stored as "ERROR".
    const Case cases[] = {{1, 1, "AIR", "RACE"},   {2, 2, "GROUND", "SPEEDRUN"}, {3, 3, "ERROR", "FREE"},
                          {0, 4, "ERROR", "HEADING"}, {-1, 0, "ERROR", "ERROR"},  {1, 5, "AIR", "ERROR"}};
    int n = 0;
    for (const Case &c : cases) {
        // Each case needs its own name, since MakeTask refuses a name that exists.
        const QByteArray name = "Typ " + QByteArray::number(++n);
        ASSERT_EQ(api.MakeTask(dateTime(2026, 8, 1), name.constData(), c.startType, c.taskType, 1, 1, 0.5, 0.5, 0.5), 1);
        EXPECT_EQ(rows("SELECT tasStartType, tasTaskType FROM tblTask WHERE tasName='" + QString::fromUtf8(name) + "'"),
                  (QList<QVariantList>{{c.start, c.task}}))
            << c.startType << " " << c.taskType;
    }
}

TEST_F(ConnectorTaskWriting, FormulaKeepsItsFirstParameter)
{
    // A second parameter for formula 4 in task 1 returns 1 but leaves the first in place; formula
    // 5 gets its own row.
    EXPECT_EQ(api.AddFormulaTask(4, 1, "GAP 2'000"), 1);
    EXPECT_EQ(api.AddFormulaTask(4, 1, "anders"), 1);
    EXPECT_EQ(api.AddFormulaTask(5, 1, "zweite"), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT fotFormulaID, tasPk, fotParameter FROM tblFormulaTask ORDER BY fotPK")),
              (QList<QVariantList>{{4, 1, "GAP 2'000"}, {5, 1, "zweite"}}));
}

TEST_F(ConnectorTaskWriting, TurnpointsOfATask)
{
    // Task turnpoints refer to this row by its key, read back here for the expectation.
    ASSERT_EQ(api.AddTurnpoint("Brauneck", "B01", 0.8, 0.2, 1500), 1);
    const int trnPk = value(path, QStringLiteral("SELECT trnPK FROM tblTurnpoint WHERE trnID='B01'")).toInt();
    // A row for task 2 shows below that deleting task 1's list leaves it alone.
    ASSERT_EQ(api.AddTaskTP("B01", 2, 0, "TO", "", 0, 0), 1);

    // Clears task 1's list, so the expectation holds only the rows written next.
    EXPECT_EQ(api.DeleteTaskTP(1), 1);
    EXPECT_EQ(api.AddTaskTP("B01", 1, 0, "TO", "SS", 0, 0), 1);
    // An empty number text is replaced by the number ("3") and an empty gate type by two blanks.
    // 12.3456 is kept as 12.346 and 40.00049 as 40.0.
    EXPECT_EQ(api.AddTaskTP("B01", 1, 3, "", "", 12.3456, 40.00049), 1);
    // Null texts are treated like empty ones and give "4" and two blanks.
    EXPECT_EQ(api.AddTaskTP("B01", 1, 4, nullptr, nullptr, 1, 2), 1);
    // An ID no turnpoint has writes nothing and says so.
    EXPECT_EQ(api.AddTaskTP("XX", 1, 5, "GOAL", "ES", 1, 2), 0);
    // The unknown ID adds no row: only three rows follow.
    EXPECT_EQ(api.lastError(), QStringLiteral("No turnpoint has the ID 'XX'"));
    EXPECT_EQ(rows(QStringLiteral("SELECT tasPK, trnPK, ttpNr, ttpNrText, ttpTimeGateType, ttpDistanceDiff,"
                                  " ttpDistanceTotal, ttpAngle FROM tblTaskTurnpoint WHERE tasPK=1 ORDER BY ttpPK")),
              (QList<QVariantList>{{1, trnPk, 0, "TO", "SS", 0.0, 0.0, 0},
                                   {1, trnPk, 3, "3", "  ", 12.346, 40.0, 0},
                                   {1, trnPk, 4, "4", "  ", 1.0, 2.0, 0}}));

    // Only the given task's list goes.
    EXPECT_EQ(api.DeleteTaskTP(1), 1);
    EXPECT_EQ(value(path, QStringLiteral("SELECT count(*) FROM tblTaskTurnpoint WHERE tasPK=1")).toInt(), 0);
    // Task 2's row from above is still there.
    EXPECT_EQ(value(path, QStringLiteral("SELECT count(*) FROM tblTaskTurnpoint WHERE tasPK=2")).toInt(), 1);
}

TEST_F(ConnectorTaskWriting, TurnpointPositionsAndOverwrite)
{
    const QString columns = QStringLiteral(
        "SELECT trnID, trnName, trnPositionType, trnPositionLatitudeDecimal, trnPositionLatitudeDirection,"
        " trnPositionLongitudeDecimal, trnPositionLongitudeDirection, trnPositionAltitude, geoPK, oriPK FROM tblTurnpoint");
    // -0.8 rad gives 45.8366236 degrees with direction S, and longitude 0 is stored as E. The
    // altitude 1234.56 is kept as 1234.6. The non-ASCII name and the quote in the ID are stored
    // unchanged.
    ASSERT_EQ(api.AddTurnpoint("Süd", "S'1", -0.8, 0.0, 1234.56), 1);
    EXPECT_EQ(rows(columns),
              (QList<QVariantList>{{"S'1", "Süd", "GEO", 45.8366236, "S", 0.0, "E", 1234.6, 7, 3}}));

    // The same ID again: one row, overwritten.
    ASSERT_EQ(api.AddTurnpoint("Col d'Izoard", "S'1", 0.8, -0.1, -3.04), 1);
    // The second write finds ID "S'1" and overwrites it: -0.1 rad gives 5.729578 degrees W and
    // -3.04 gives -3.0.
    EXPECT_EQ(rows(columns),
              (QList<QVariantList>{{"S'1", "Col d'Izoard", "GEO", 45.8366236, "N", 5.729578, "W", -3.0, 7, 3}}));
}

// A NULL text counts as "": stored as an empty text, so that a second task
// without a name is the same task.
TEST_F(ConnectorTaskWriting, NullTextsAreStoredAsEmptyTexts)
{
    // The null name is stored as empty text, so the second MakeTask meets an existing name and
    // gives 0, and EditTask finds the task.
    ASSERT_EQ(api.MakeTask(dateTime(2026, 8, 1), nullptr, 2, 1, 1, 1, 0.5, 0.5, 0.5), 1);
    EXPECT_EQ(api.MakeTask(dateTime(2026, 8, 1), nullptr, 2, 1, 1, 1, 0.5, 0.5, 0.5), 0);
    EXPECT_EQ(api.EditTask(dateTime(2026, 8, 2), nullptr, 2, 1, 1, 1, 0.5, 0.5, 0.5), 1);
    ASSERT_EQ(api.AddTurnpoint(nullptr, nullptr, 0.8, 0.2, 1500), 1);
    ASSERT_EQ(api.AddTaskTP(nullptr, 1, 0, nullptr, nullptr, 0, 0), 1);
    ASSERT_EQ(api.AddFormulaTask(4, 1, nullptr), 1);
    ASSERT_EQ(api.AddStatus(1, 12, nullptr), 1);
    ASSERT_EQ(api.AddResult(4, 2, 1, nullptr, 0.8, 0.2, 0.5, 0.6, 0.1, 20, 30), 1);
    ASSERT_EQ(api.SetPenalty(4, 2, 10, nullptr), 1);
    // A null name finds the task stored with an empty name, key 3.
    EXPECT_EQ(api.GetTasPK(nullptr), 3);
    // Each of these holds one empty text.
    for (const char *column : {"tasName FROM tblTask WHERE tasPK > 2", "trnID FROM tblTurnpoint",
                               "trnName FROM tblTurnpoint", "fotParameter FROM tblFormulaTask WHERE fotFormulaID = 4",
                               "resStatus FROM tblResult WHERE tasPK = 1",
                               "resStatus FROM tblResult WHERE tasPK = 2 AND pilPK = 12",
                               "resComment FROM tblResult WHERE tasPK = 2 AND pilPK = 12"}) {
        // The first word of each entry is the column; the rest is its FROM clause.
        const QString name = QString::fromLatin1(column).section(u' ', 0, 0);
        const QString from = QString::fromLatin1(column).section(u' ', 1);
        // Only exactly one row holding an empty TEXT gives "text:". A NULL would give "null:-",
        // two rows "text:,text:", and no rows a null value.
        EXPECT_EQ(value(path, QString("SELECT group_concat(typeof(%1) || ':' || coalesce(%1, '-')) %2").arg(name, from)),
                  QVariant(QStringLiteral("text:")))
            << column;
    }
    // The turnpoint with the empty ID was found, so task 1's list holds its row.
    EXPECT_EQ(value(path, QStringLiteral("SELECT count(*) FROM tblTaskTurnpoint WHERE tasPK=1")).toInt(), 1);
}

// Dates the database cannot hold are refused, whichever call brings them.
TEST_F(ConnectorTaskWriting, DatesOutsideTheDatabasesRangeAreRefused)
{
    const QList<QVariantList> tasks = rows(QStringLiteral("SELECT * FROM tblTask"));
    const QList<QVariantList> results = rows(QStringLiteral("SELECT * FROM tblResult"));
    // -657434 is 1 January 100 and 2958465 is 31 December 9999 (see below), so -657435 and 2958466
    // are the days just outside; 1e12 and -700000 lie far beyond.
    for (const double date : {1e12, -700000.0, -657435.0, 2958466.0}) {
        // A date out of range gives -1, not the 0 of a taken name, with an error text naming the
        // range.
        EXPECT_EQ(api.MakeTask(date, "Weit weg", 2, 1, 1, 1, 0.5, 0.5, 0.5), -1) << date;
        EXPECT_THAT(api.lastError().toStdString(), ::testing::HasSubstr("outside 1 January 100")) << date;
        EXPECT_EQ(api.EditTask(date, "Grimming", 2, 1, 1, 1, 0.5, 0.5, 0.5), 0) << date;
        // The date is in range; the out-of-range value now arrives as the SS open time and is
        // refused as well.
        EXPECT_EQ(api.MakeTask(46217, "Weit weg", 2, 1, 1, 1, date, 0.5, 0.5), -1) << date;
        // AddResult refuses the same value as an SS time with 0 and an error text.
        EXPECT_EQ(api.AddResult(17, 1, 1, "LO", 0.8, 0.2, date, 0.6, 0.1, 20, 30), 0) << date;
        EXPECT_FALSE(api.lastError().isEmpty()) << date;
    }
    // No refused call left a task or a result behind.
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM tblTask")), tasks);
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM tblResult")), results);

    // The first and the last day are dates.
    ASSERT_EQ(api.MakeTask(-657434.0, "Erster Tag", 2, 1, 1, 1, 0.5, 0.5, 0.5), 1) << api.lastError().toStdString();
    // Noon on the last day still fits, and only the date part is stored.
    ASSERT_EQ(api.MakeTask(2958465.5, "Letzter Tag", 2, 1, 1, 1, 0.5, 0.5, 0.5), 1) << api.lastError().toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT tasDate FROM tblTask WHERE tasPK > 2 ORDER BY tasPK")),
              (QList<QVariantList>{{"0100-01-01"}, {"9999-12-31"}}));
}

TEST_F(ConnectorTaskWriting, NoOriginAndNoDatumStoreMinusOne)
{
    // With the origin and datum tables empty, writes still succeed and store -1 as geoPK and
    // oriPK.
    const QString bare = fixture(QStringLiteral("bare.db"), QStringLiteral("DELETE FROM tblOrigin;\nDELETE FROM tblGeoDate;"));
    ASSERT_EQ(api.Init(bare.toUtf8().constData()), 1);
    ASSERT_EQ(api.AddTurnpoint("Brauneck", "B01", 0.8, 0.2, 1500), 1);
    EXPECT_EQ(query(bare, QStringLiteral("SELECT geoPK, oriPK FROM tblTurnpoint")), (QList<QVariantList>{{-1, -1}}));
    ASSERT_EQ(api.AddResult(17, 1, 0, "LO", 0.8, 0.2, 0.5, 0.6, 0.1, 20, 30), 1);
    EXPECT_EQ(value(bare, QStringLiteral("SELECT geoPK FROM tblResult WHERE tasPK=1")).toInt(), -1);
}

} // namespace
