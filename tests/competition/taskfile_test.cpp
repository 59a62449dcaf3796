/*
 * Exercises the task file. TaskFileLines turns TaskFileData into text lines, WriteTaskFile and
 * ReadTaskFile carry them through a CR LF file in a single-byte code page, and LoadTaskIntoState
 * and TaskFileFromState move the data to and from the competition state. Files of versions 0 and 1
 * are read and written back as version 2. A faulty file reports the 1-based line where reading
 * stopped and keeps the points read whole. Times of day are read in 24-hour and AM/PM forms.
 */
#include "mainprogram/competition/taskfile.h"

#include "qtprint.h"
#include "testkit.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

const QString Title = QStringLiteral("Volantrix_Comp_3.4.5");

// Every field of a point gets a value other than its default, so a round trip that drops a field
// shows up.
TTurnpoint point(const QString &name, double lat, int kind)
{
    TTurnpoint p;
    p.Wpt.Name = name;
    p.Wpt.Description = name + QStringLiteral(" Gipfel");
    p.Wpt.Lat = lat;
    p.Wpt.Lon = 0.1396263;
    p.Wpt.Altitude = 1520;
    p.Kind = kind;
    p.Radius = 400;
    p.DistanceError = 5;
    p.OpenTime = rtl::EncodeTime(11, 30, 0, 0);
    p.CloseTime = rtl::EncodeTime(17, 0, 0, 0);
    p.StartInterval = 15;
    p.StartGateCount = 3;
    return p;
}

TaskFileData threePointTask()
{
    TaskFileData d;
    // The umlaut and sharp s check that text is stored as one byte per character.
    d.TaskName = QStringLiteral("Tag 2 Größe");
    d.Method = MethodShortest;
    d.TaskType = 1;
    d.Date = rtl::EncodeDate(2026, 7, 14);
    d.UtcOffsetHours = 2;
    d.StartOnEntry = true;
    // W2's latitude 0.00001 tests the exponent form 1E-5, and -0.8 covers a negative value.
    d.Points = {point("W1", 0.8028514, KindTakeOff), point("W2", 0.00001, KindSsStart),
                point("W10", -0.8, KindSsEnd)};
    d.Points[2].Shape = ShapeLine;
    d.StopTime = rtl::EncodeTime(18, 15, 0, 0);
    d.CourseDeg = 270;
    return d;
}

QByteArray crlf(const QStringList &lines)
{
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

} // namespace

TEST(TaskFile, WritesVersionTwoAndReadsItBack)
{
    testkit::TempDir dir;
    TaskFileData d = threePointTask();
    // The database path and list place add two lines, taking 50 to 52.
    EXPECT_EQ(TaskFileLines(d, Title).size(), 50);
    d.DatabaseUsed = true;
    d.DatabasePath = dir.file("race.mdb");
    d.RaceTaskIndex = 4;
    const QStringList lines = TaskFileLines(d, Title);
    ASSERT_EQ(lines.size(), 52);
    EXPECT_EQ(lines[0], "Volantrix_Comp_3.4.5 TaskFileVersion=2");
    EXPECT_EQ(lines[7], "14.07.2026");
    EXPECT_EQ(lines[26], "1E-5");     // latitude of W2
    EXPECT_EQ(lines[33], "11:30:00");

    QString error;
    const QString path = dir.file("task.tsk");
    ASSERT_TRUE(WriteTaskFile(path, d, Title, error)) << qPrintable(error);
    const QByteArray bytes = testkit::readFile(path);
    EXPECT_TRUE(bytes.contains("Gr\xf6\xdf" "e\r\n"));   // code-page text, CR LF
    const TaskFileReadResult r = ReadTaskFile(bytes);
    ASSERT_TRUE(r.Ok) << qPrintable(r.Message);
    // Reading the bytes and producing the lines again gives the same 52 lines.
    EXPECT_EQ(TaskFileLines(r.Data, Title), lines);
    EXPECT_EQ(r.Data.Version, 2);
    EXPECT_DOUBLE_EQ(r.Data.Points[1].Wpt.Lat, 0.00001);

    CompetitionState s;
    LoadTaskIntoState(r, s);
    EXPECT_EQ(s.TaskPointCount, 3);
    EXPECT_EQ(s.TaskMethod, MethodShortest);
    // The local date minus the UTC offset in days gives the UTC date.
    EXPECT_DOUBLE_EQ(s.TaskDateUtc, rtl::EncodeDate(2026, 7, 14) - 2.0 / 24);
    EXPECT_EQ(s.RaceTaskIndex, 4);
    EXPECT_EQ(TaskFileFromState(s, r.Data).Points.size(), 3u);
}

TEST(TaskFile, OlderVersionsReadAndAreWrittenAsVersionTwo)
{
    // One point block as versions 0 and 1 store it, with a 12-hour close time.
    const QStringList block0 = {"W1", "Start", "0.8", "0.14", "900", "1", "400", "0", "0", "12:00:00", "1:05:00 PM"};
    QStringList v0 = {"Alter Task", "0", "0", "01.06.2020", "1", "10", "1"};
    v0 << block0 << "6:00:00 PM" << "0";
    const TaskFileReadResult r0 = ReadTaskFile(crlf(v0));
    ASSERT_TRUE(r0.Ok) << qPrintable(r0.Message);
    EXPECT_EQ(r0.Data.Version, 0);
    EXPECT_EQ(r0.Data.TaskName, "Alter Task");
    EXPECT_TRUE(r0.Data.StartOnEntry);   // "10" holds a "1"
    EXPECT_EQ(rtl::TimeToStr(r0.Data.Points[0].CloseTime), "13:05:00");
    EXPECT_EQ(rtl::TimeToStr(r0.Data.StopTime), "18:00:00");
    // Written again it is a version-2 file that reads back the same task.
    const TaskFileReadResult again = ReadTaskFile(crlf(TaskFileLines(r0.Data, Title)));
    ASSERT_TRUE(again.Ok);
    EXPECT_EQ(again.Data.Version, 2);
    EXPECT_EQ(again.Data.Points[0].Wpt.Name, "W1");

    // Version 1 begins with a title line. The out-of-range -13 and 400 must come back as -12 and
    // 360.
    QStringList v1 = {"Volantrix_Comp_2.1", "Neuer Task", "1", "c:\\race\\race.mdb", "3", "0", "1.6.2020", "-13",
                      "0", "1"};
    v1 << block0 << "20" << "4" << "18:00:00" << "400";
    const TaskFileReadResult r1 = ReadTaskFile(crlf(v1));
    ASSERT_TRUE(r1.Ok) << qPrintable(r1.Message);
    EXPECT_EQ(r1.Data.Version, 1);
    EXPECT_EQ(r1.Data.Method, MethodCentres);
    EXPECT_EQ(r1.Data.DatabasePath, "c:\\race\\race.mdb");
    EXPECT_EQ(r1.Data.RaceTaskIndex, 3);
    EXPECT_EQ(r1.Data.UtcOffsetHours, -12);
    EXPECT_FALSE(r1.Data.StartOnEntry);
    EXPECT_EQ(r1.Data.Points[0].StartInterval, 20);
    EXPECT_EQ(r1.Data.Points[0].StartGateCount, 4);
    EXPECT_EQ(r1.Data.CourseDeg, 360);
}

TEST(TaskFile, AFaultyFileNamesItsLineAndKeepsWholePoints)
{
    QStringList lines = TaskFileLines(threePointTask(), Title);
    lines = lines.mid(0, 30);   // ends inside the second point's block
    TaskFileReadResult r = ReadTaskFile(crlf(lines));
    EXPECT_FALSE(r.Ok);
    // Reading stops at the first missing line, 31 counted from 1, and keeps only the first point,
    // the one that was complete.
    EXPECT_EQ(r.ErrorLine, 31);
    EXPECT_EQ(r.Message, "Fehler beim Lesen der Taskdatei! (Zeile 31)");
    ASSERT_EQ(r.Data.Points.size(), 1u);
    EXPECT_EQ(r.Data.Points[0].Wpt.Name, "W1");

    lines = TaskFileLines(threePointTask(), Title);
    lines[4] = "Montag";   // the task type is no number
    r = ReadTaskFile(crlf(lines));
    EXPECT_EQ(r.ErrorLine, 5);
    EXPECT_TRUE(ReadTaskFileAt("/nonexistent/task.tsk").Message.endsWith("/nonexistent/task.tsk"));

    // A line of megabytes is a faulty line: the name of the second point.
    lines = TaskFileLines(threePointTask(), Title);
    // 3 << 20 characters, about three million.
    lines[24] = QString(3 << 20, u'W');
    r = ReadTaskFile(crlf(lines));
    EXPECT_EQ(r.ErrorLine, 25);
    EXPECT_EQ(r.Message, "Fehler beim Lesen der Taskdatei! (Zeile 25)");
    EXPECT_EQ(r.Data.Points.size(), 1u);
}

TEST(TaskFile, AFailedWriteReportsItAndTheBackupNeedsTheDatabase)
{
    testkit::TempDir dir;
    const QString path = dir.write("task.tsk", "old\r\n");
    QString error;
    EXPECT_FALSE(WriteTaskFile(dir.file("missing/task.tsk"), threePointTask(), Title, error));
    EXPECT_FALSE(error.isEmpty());

    // Without the database file no backup is made.
    EXPECT_FALSE(BackupTaskFile(path, dir.file("race.mdb")));
    EXPECT_FALSE(QFile::exists(path + ".bak"));
    // An older .bak is overwritten with the current file's content.
    dir.write("task.tsk.bak", "older copy");
    const QString database = dir.write("race.mdb", "db");
    EXPECT_TRUE(BackupTaskFile(path, database));
    EXPECT_EQ(testkit::readFile(path + ".bak"), "old\r\n");
}

TEST(TaskFile, TimesOfDayInTheirForms)
{
    // An empty time marks input TryReadTimeOfDay must refuse. 12 AM is midnight and a lower-case
    // pm is accepted, while hours past 23, a PM hour above 12 and dots as separators are refused.
    const struct {
        const char *text;
        const char *time;   // "" when refused
    } cases[] = {{"9:05:00", "09:05:00"}, {"09:05:07", "09:05:07"}, {"1:05:00 PM", "13:05:00"},
                 {"12:00:00 AM", "00:00:00"}, {"12:30:00 pm", "12:30:00"}, {"25:00:00", ""},
                 {"13:00:00 PM", ""}, {"", ""}, {"12.00.00", ""}};
    for (const auto &c : cases) {
        double t = 0;
        const bool ok = TryReadTimeOfDay(c.text, t);
        EXPECT_EQ(ok, *c.time != 0) << c.text;
        if (ok) {
            EXPECT_EQ(rtl::TimeToStr(t), c.time) << c.text;
        }
    }
}
