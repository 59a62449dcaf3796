// Pilot states, results, penalties and the task's recompute flag.

#include "connectorfixture.h"

#include <functional>
#include <gmock/gmock.h>

using namespace connectortest;
using ::testing::HasSubstr;

namespace {

// Each test gets race.db with a trigger that aborts any insert into tblResult whose status is
// 'REFUSED', so a failing write can be provoked on purpose.
class ConnectorResultWriting : public ConnectorTest {
protected:
    void SetUp() override
    {
        ConnectorTest::SetUp();
        // Statuses are stored upper-cased ("lo" reads back "LO"), so passing "refused" to
        // AddResult trips this trigger.
        path = fixture(QStringLiteral("race.db"),
                       QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tblResult WHEN NEW.resStatus='REFUSED' "
                                      "BEGIN SELECT RAISE(ABORT, 'refused by Race'); END;"));
        ASSERT_EQ(api.Init(path.toUtf8().constData()), 1);
    }
    QList<QVariantList> rows(const QString &sql) const { return query(path, sql); }
    // Reads tasNeedsComputing; toInt() turns a missing row or NULL into 0.
    int flag(int tasPk) const
    {
        return value(path, QStringLiteral("SELECT tasNeedsComputing FROM tblTask WHERE tasPK=%1").arg(tasPk)).toInt();
    }
    // Resetting every task first means a later flag of 1 can only come from the call under test.
    void clearFlags() const { query(path, QStringLiteral("UPDATE tblTask SET tasNeedsComputing=0")); }
    // Ordered by resPK, the order rows were inserted; a NULL position type shows as '-'.
    QList<QVariantList> results() const
    {
        return rows(QStringLiteral("SELECT pilPK, tasPK, resStatus, COALESCE(resPositionType, '-') FROM tblResult ORDER BY resPK"));
    }

    QString path;
};

TEST_F(ConnectorResultWriting, AddResultReplacesThePilotsRow)
{
    // Day 0 of the TDateTime scale (30 Dec 1899) plus a time, so ss and time hold only a time of
    // day.
    const double ss = dateTime(1899, 12, 30, 12, 10, 5);
    const double es = dateTime(2026, 7, 14, 14, 20, 30, 700);
    const double time = dateTime(1899, 12, 30, 2, 10, 25);
    // The second call for the same start number and task replaces this row, so only one row for
    // task 1 remains.
    ASSERT_EQ(api.AddResult(17, 1, 2, "lo", -0.8, 0.2, ss, es, time, 31.25, 30), 1);
    ASSERT_EQ(api.AddResult(17, 1, 3, "goal", 0.8, -0.2, ss, es, time, 31.25049, 45.678), 1);
    // Start number 17 is stored as pilot key 11. Angles are radians: 0.8 rad is 45.8366236 degrees
    // with the sign moved into N/S and E/W. The .700 of the ES time is dropped to whole seconds.
    // 45.678 stays as the real distance and reads 45.7 in resDistance, and speed 31.25049 reads
    // back 31.25.
    EXPECT_EQ(rows(QStringLiteral("SELECT pilPK, tasPK, resPositionType, resTurnpointsReached, resStatus,"
                                  " resPositionLatitudeDecimal, resPositionLongitudeDecimal,"
                                  " resPositionLatitudeDirection, resPositionLongitudeDirection,"
                                  " resSSTime, resESTime, resTime, resSpeed, resDistance, resDistanceReal, geoPK"
                                  " FROM tblResult WHERE tasPK=1")),
              (QList<QVariantList>{{11, 1, "GEO", 3, "GOAL", 45.8366236, 11.4591559, "N", "W", "12:10:05.000",
                                    "14:20:30.000", "02:10:25.000", 31.25, 45.7, 45.678, 7}}));
    // Writing a result marks task 1 for recomputing.
    EXPECT_EQ(flag(1), 1);

    // Start number 23 is key 13; the lower-case status is stored as "LO".
    ASSERT_EQ(api.AddResult(23, 1, 0, "lo", 0.8, 0.2, ss, es, time, 0, 12), 1);
    EXPECT_EQ(value(path, QStringLiteral("SELECT resStatus FROM tblResult WHERE pilPK=13 AND tasPK=1")).toString(),
              QStringLiteral("LO"));
}

TEST_F(ConnectorResultWriting, AbsoluteDistanceStateAndPenalty)
{
    // The absolute distance 12.3456 is kept as 12.346 in resPositionAbsolute and as 12.3 in
    // resDistance, with type ABS and status LO.
    ASSERT_EQ(api.AddResultABS(23, 1, 2, 12.3456), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT pilPK, resPositionType, resTurnpointsReached, resStatus, resPositionAbsolute,"
                                  " resDistance FROM tblResult WHERE tasPK=1")),
              (QList<QVariantList>{{13, "ABS", 2, "LO", 12.346, 12.3}}));

    // The quotes in the comment check that the text is stored unchanged.
    ASSERT_EQ(api.SetPenalty(23, 1, 50, "Luftraum 'C' verletzt"), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT resPenaltyValue, resPenaltyType, resComment FROM tblResult WHERE tasPK=1")),
              (QList<QVariantList>{{50, 1, "Luftraum 'C' verletzt"}}));

    // A pilot without a row: nothing changes but the flag.
    const QList<QVariantList> before = rows(QStringLiteral("SELECT * FROM tblResult"));
    clearFlags();
    // Start number 4 has no row in task 1: the call still returns 1, no row is added, and only the
    // flag is set.
    EXPECT_EQ(api.SetPenalty(4, 1, 10, "x"), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM tblResult")), before);
    EXPECT_EQ(flag(1), 1);

    // AddStatus takes the task first and then a pilot key (12), not a start number; the status is
    // upper-cased and no position type is written.
    EXPECT_EQ(api.AddStatus(1, 12, "nyp"), 1);
    EXPECT_EQ(results().last(), (QVariantList{12, 1, "NYP", "-"}));
}

// Every writer but AddStatus marks the task for recomputing.
TEST_F(ConnectorResultWriting, TheTaskIsFlaggedAfterEveryWriterButAddStatus)
{
    struct Case {
        const char *name;
        std::function<int()> call;
        int flagged;
    };
    // Each case pairs a writer with the flag task 1 must show after it.
    const Case cases[] = {
        {"AddStatus", [&] { return api.AddStatus(1, 11, "NYP"); }, 0},
        {"AddResult", [&] { return api.AddResult(17, 1, 1, "LO", 0.8, 0.2, 0.5, 0.6, 0.1, 20, 30); }, 1},
        {"AddResultABS", [&] { return api.AddResultABS(17, 1, 1, 30); }, 1},
        {"SetPenalty", [&] { return api.SetPenalty(17, 1, 10, "x"); }, 1},
        {"SetAllABS", [&] { return api.SetAllABS(1); }, 1},
    };
    // Flags are cleared for every case so each sees only its own call; task 2 must stay 0, so only
    // the written task is flagged.
    for (const Case &c : cases) {
        clearFlags();
        EXPECT_EQ(c.call(), 1) << c.name;
        EXPECT_EQ(flag(1), c.flagged) << c.name;
        EXPECT_EQ(flag(2), 0) << c.name;
    }
}

// Numbers no pilot has write nothing at all, and say so.
TEST_F(ConnectorResultWriting, UnknownStartNumberWritesNothing)
{
    const QList<QVariantList> before = results();
    // Each writer returns 0 and names the missing start number in the error text.
    EXPECT_EQ(api.AddResult(99, 1, 1, "LO", 0.8, 0.2, 0.5, 0.6, 0.1, 20, 30), 0);
    EXPECT_EQ(api.lastError(), QStringLiteral("No pilot has the start number 99"));
    EXPECT_EQ(api.AddResultABS(99, 1, 1, 30), 0);
    EXPECT_EQ(api.lastError(), QStringLiteral("No pilot has the start number 99"));
    EXPECT_EQ(api.SetPenalty(99, 1, 10, "x"), 0);
    EXPECT_EQ(api.lastError(), QStringLiteral("No pilot has the start number 99"));
    // No row was written and task 1 was not flagged.
    EXPECT_EQ(results(), before);
    EXPECT_EQ(flag(1), 0);
}

TEST_F(ConnectorResultWriting, SetAllAbsReplacesEveryPilotsRows)
{
    // The fixture's task-2 rows (keys 11, 11, 13) are replaced by one ABS row per pilot, in
    // start-number order 4, 17, 23, which are keys 12, 11, 13.
    ASSERT_EQ(api.SetAllABS(2), 1);
    EXPECT_EQ(results(), (QList<QVariantList>{{12, 2, "ABS", "-"},
                                              {11, 2, "ABS", "-"},
                                              {13, 2, "ABS", "-"}}));
    EXPECT_EQ(flag(2), 1);

    // A pilot list with a number no lookup finds and a pilot without a number.
    const QString odd = fixture(QStringLiteral("odd.db"),
                                QStringLiteral("INSERT INTO tblPilot VALUES (14, NULL, 'Ohne', 'Nummer');"));
    // The extra pilot 14 has a NULL start number; SetAllABS still writes rows for the other three
    // and returns 1.
    ASSERT_EQ(api.Init(odd.toUtf8().constData()), 1);
    EXPECT_EQ(api.SetAllABS(1), 1);
    EXPECT_EQ(value(odd, QStringLiteral("SELECT count(*) FROM tblResult WHERE tasPK=1")).toInt(), 3);
    EXPECT_EQ(value(odd, QStringLiteral("SELECT count(*) FROM tblResult WHERE pilPK=14")).toInt(), 0);

    const QString noPilots = fixture(QStringLiteral("nopilots.db"), QStringLiteral("DELETE FROM tblPilot;"));
    ASSERT_EQ(api.Init(noPilots.toUtf8().constData()), 1);
    // With no pilots it returns 0 without error text, yet task 1 is still flagged.
    EXPECT_EQ(api.SetAllABS(1), 0);
    EXPECT_EQ(api.lastError(), QString());
    EXPECT_EQ(value(noPilots, QStringLiteral("SELECT tasNeedsComputing FROM tblTask WHERE tasPK=1")).toInt(), 1);
}

// A refused insert takes its delete and the flag back with it.
TEST_F(ConnectorResultWriting, RefusedInsertLeavesThePreviousRow)
{
    // A normal row first, then cleared flags, so the refused call's effect on both row and flag
    // can be seen.
    ASSERT_EQ(api.AddResult(17, 1, 1, "ok", 0.8, 0.2, 0.5, 0.6, 0.1, 20, 30), 1);
    clearFlags();
    const QList<QVariantList> before = results();

    // The trigger aborts the insert; the call returns 0, and the error text carries the trigger's
    // message.
    EXPECT_EQ(api.AddResult(17, 1, 2, "refused", 0.8, 0.2, 0.5, 0.6, 0.1, 20, 30), 0);
    EXPECT_THAT(api.lastError().toStdString(), HasSubstr("refused by Race"));
    // The row and flag are as before, so the delete and the flag update were undone with the
    // insert.
    EXPECT_EQ(results(), before);
    EXPECT_EQ(flag(1), 0);

    // The next call starts without the old error.
    EXPECT_EQ(api.GetTasPK("Grimming"), 2);
    // A successful call clears the error left by the previous one.
    EXPECT_EQ(api.lastError(), QString());
}

} // namespace
