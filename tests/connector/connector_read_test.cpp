// The pilot and task lists and the task key by name.

#include "connectorfixture.h"

#include <QDate>
#include <QLocale>

using namespace connectortest;

namespace {

// Groups the reading tests under their own name; ConnectorTest::SetUp stops each one when the
// library failed to load.
class ConnectorReading : public ConnectorTest {};

// The user's short date with the year written whole.
QString shortDate(int year, int month, int day)
{
    // The expected task entries carry a four-digit year, so a locale whose short format has "yy"
    // is widened: "dd.MM.yy" becomes "dd.MM.yyyy" and 14 July 2026 reads "14.07.2026".
    QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    // Widening a format that already holds "yyyy" would turn it into "yyyyyyyy", hence the check
    // first.
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return QLocale::system().toString(QDate(year, month, day), format);
}

TEST_F(ConnectorReading, PilotsTasksAndKeys)
{
    const QString path = fixture();
    // Init returns 1 on success; every later call needs the opened database, so a failure ends the
    // test here.
    ASSERT_EQ(api.Init(path.toUtf8().constData()), 1);

    // Pilots read as "number last, first". The key list need not follow the same order: number 4
    // is key 12 in the result tests.
    EXPECT_EQ(api.items(api.GetPilots()),
              (QStringList{"4 Huber, Josef", "17 Meier, Anna", "23 Rossi, Carla"}));
    EXPECT_EQ(api.items(api.GetPilPk()), (QStringList{"11", "12", "13"}));
    // A pilot appears once per result row of the task.
    EXPECT_EQ(api.items(api.GetPilotsTask(2)),
              (QStringList{"17 Meier, Anna", "17 Meier, Anna", "23 Rossi, Carla"}));
    // These two lists do match row by row: number 17 is key 11 and 23 is key 13, each repeated
    // once per result row.
    EXPECT_EQ(api.items(api.GetPilPkTask(2)), (QStringList{"11", "11", "13"}));
    // Task 1 has no result rows in the fixture; items() still requires a non-null list, so the
    // lists are empty rather than missing.
    EXPECT_TRUE(api.items(api.GetPilotsTask(1)).isEmpty());
    EXPECT_TRUE(api.items(api.GetPilPkTask(1)).isEmpty());

    EXPECT_EQ(api.items(api.GetTasks()),
              (QStringList{"Col d'Izoard (" + shortDate(2026, 7, 14) + ")", "Grimming (" + shortDate(2026, 7, 15) + ")"}));
    EXPECT_EQ(api.GetTasPK("Col d'Izoard"), 1);
    EXPECT_EQ(api.GetTasPK("Grimming"), 2);
    // A null name is looked up as empty text (see the task tests); no fixture task has an empty
    // name, so it misses like "Nowhere".
    EXPECT_EQ(api.GetTasPK("Nowhere"), -1);
    EXPECT_EQ(api.GetTasPK(nullptr), -1);
    // A lookup that finds nothing is not an error and leaves no error text.
    EXPECT_EQ(api.lastError(), QString());
}

TEST_F(ConnectorReading, EmptyTablesAndNullColumns)
{
    // The schema builds the tables first; the extra SQL then empties them.
    const QString empty = fixture(QStringLiteral("empty.db"), QStringLiteral("DELETE FROM tblPilot;\nDELETE FROM tblTask;"));
    ASSERT_EQ(api.Init(empty.toUtf8().constData()), 1);
    EXPECT_TRUE(api.items(api.GetPilots()).isEmpty());
    EXPECT_TRUE(api.items(api.GetPilPk()).isEmpty());
    EXPECT_TRUE(api.items(api.GetTasks()).isEmpty());
    EXPECT_EQ(api.lastError(), QString());

    // NULL reads as empty text; a NULL key is left out.
    const QString nulls = fixture(
        QStringLiteral("nulls.db"),
        QStringLiteral("DROP TABLE tblPilot;\n"
                       "CREATE TABLE tblPilot (pilPK INTEGER, pilNumber INTEGER, pilLastName TEXT, pilFirstName TEXT);\n"
                       "INSERT INTO tblPilot VALUES (NULL, 5, 'Ohnekey', NULL), (21, 6, NULL, 'Eva');\n"
                       "INSERT INTO tblTask (tasPK, tasDate, tasName) VALUES (9, NULL, NULL);"));
    // tblPilot is re-created without constraints so that a NULL key and NULL names can be stored.
    ASSERT_EQ(api.Init(nulls.toUtf8().constData()), 1);
    // A NULL name becomes empty text around the ", " separator: "5 Ohnekey, " and "6 , Eva".
    EXPECT_EQ(api.items(api.GetPilots()), (QStringList{"5 Ohnekey, ", "6 , Eva"}));
    // The row with the NULL key is left out here but kept in the pilot list, so the two lists
    // differ in length.
    EXPECT_EQ(api.items(api.GetPilPk()), QStringList{"21"});
    // The task with NULL date and name is read as empty name and empty date, leaving only " ()";
    // it is the last entry after the fixture's tasks.
    EXPECT_EQ(api.items(api.GetTasks()).last(), QStringLiteral(" ()"));
    EXPECT_EQ(api.lastError(), QString());
}

} // namespace
