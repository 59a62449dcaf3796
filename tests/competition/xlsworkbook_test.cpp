/*
 * These tests cover AppendWorkbookRow, which writes a header and result rows into an .xlsx file;
 * openpyxl checks each result in a Python subprocess. Three scripts are passed with -c: one builds
 * a workbook as another program would, one rewrites its first sheet with prefixed elements, and
 * one prints the sheet names, up to ten columns per row, header height, column width, alignment
 * and bold flags as JSON. Tests that need Python skip when no interpreter has openpyxl; the search
 * runs only once and is cached. The row helper drops trailing empty cells, so a row compares to a
 * list of its filled cells.
 */
#include "mainprogram/competition/xlsworkbook.h"
#include "testkit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Reads a workbook back with openpyxl, an independent reader of the format.
const char *const ReadBack = R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": wb.sheetnames}
ws = wb.worksheets[0]
out["rows"] = [[("" if c.value is None else str(c.value)) for c in row] for row in ws.iter_rows(min_row=1, max_row=ws.max_row, max_col=10)]
out["height1"] = ws.row_dimensions[1].height
out["widthA"] = ws.column_dimensions["A"].width
a1, b1 = ws["A1"].alignment, ws["B1"].alignment
out["a1"] = [a1.horizontal, a1.vertical, bool(a1.wrap_text)]
out["b1"] = [b1.horizontal, b1.vertical, bool(b1.wrap_text)]
if len(wb.worksheets) > 1:
    s2 = wb.worksheets[1]
    out["second"] = [str(s2["A1"].value), bool(s2["A1"].font.bold)]
out["boldA1"] = bool(ws["A1"].font.bold)
print(json.dumps(out))
)";

// A workbook as another program writes it: rows 1, 2 and 4 filled, a
// second sheet with a bold cell.
const char *const MakeOther = R"(
import sys, openpyxl
from openpyxl.styles import Font
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Tabelle1"
ws["A1"] = "Dateiname"; ws["A1"].font = Font(bold=True)
ws["A2"] = "first.igc"; ws["B2"] = "1.00"
ws["B3"] = "no file name"
ws["A4"] = "fourth.igc"
s2 = wb.create_sheet("Notizen")
s2["A1"] = "keep me"; s2["A1"].font = Font(bold=True)
wb.save(sys.argv[1])
)";

// The first sheet written again with its elements in a prefix (<x:worksheet>
// ... <x:row>), as several generators write it.
const char *const PrefixFirstSheet = R"(
import sys, zipfile
import xml.etree.ElementTree as ET
main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
ET.register_namespace("x", main)
ET.register_namespace("r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships")
with zipfile.ZipFile(sys.argv[1]) as z:
    parts = [(i, z.read(i.filename)) for i in z.infolist()]
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for info, data in parts:
        if info.filename == "xl/worksheets/sheet1.xml":
            data = ET.tostring(ET.fromstring(data), xml_declaration=True, encoding="UTF-8")
            assert b"<x:row " in data and b"<row" not in data
        z.writestr(info.filename, data)
)";

// The first Python that has openpyxl (the system's, where another one
// comes first on the path); empty when none has.
QString pythonWithOpenpyxl()
{
    // The static lambda runs once per process, so later calls get the stored result without
    // starting Python. /usr/bin/python3 is tried before the one found on the path.
    static const QString found = [] {
        for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
            const QString exe = QStandardPaths::findExecutable(candidate);
            // A candidate counts only if importing openpyxl exits with 0; QProcess::execute
            // returns a negative value when the process cannot start or crashes, which also fails
            // the check.
            if (!exe.isEmpty()
                && QProcess::execute(exe, {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) == 0)
                return exe;
        }
        return QString();
    }();
    return found;
}

bool haveOpenpyxl()
{
    return !pythonWithOpenpyxl().isEmpty();
}

QByteArray python(const char *script, const QString &path)
{
    QProcess p;
    // The script text goes in with -c, and the path becomes sys.argv[1] inside it.
    p.start(pythonWithOpenpyxl(), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    p.waitForFinished(60000);
    // A nonzero exit fails the test and shows Python's stderr, but the output printed so far is
    // still returned.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

QJsonObject readBack(const QString &path)
{
    // Output that is not a JSON object gives an empty object.
    return QJsonDocument::fromJson(python(ReadBack, path)).object();
}

QStringList row(const QJsonObject &book, int number)
{
    QStringList cells;
    // The row number is one-based, as in the sheet; the read-back script gives at most ten cells
    // per row.
    for (const QJsonValue &v : book["rows"].toArray().at(number - 1).toArray())
        cells << v.toString();
    // Removing the empty cells at the end lets a row compare to the first seven cells of cellsOf.
    while (!cells.isEmpty() && cells.last().isEmpty())
        cells.removeLast();
    return cells;
}

// Seven header columns; cellsOf gives ten cells with the last three empty, so the expected data
// row is its first seven.
const QStringList Header{"Dateiname", "Weitester erreichter Punkt [km]", "Anz. Flüge", "Gesamtflugstrecke [km]",
                         "Fehlstrecke [km]", "Wertung Ostrawindline [km]", "Gelaufene Strecke [km]"};

QStringList cellsOf(const QString &file)
{
    return {file, "21.30", "2", "30.10", "0.00", "52.08", "6.40", "", "", ""};
}

} // namespace

TEST(XlsWorkbook, NewWorkbookHasTheHeaderAndTheFirstRowThenAppends)
{
    if (!haveOpenpyxl())
        GTEST_SKIP() << "python3-openpyxl is not installed (scripts/setup installs it)";
    testkit::TempDir dir;
    const QString path = dir.file("Ostrawindline.xlsx");
    // In a new file the header goes into row 1 and the data into row 2, which r.Row reports.
    XlsAppendResult r = AppendWorkbookRow(path, Header, cellsOf("a.igc"));
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.Row, 2);

    QJsonObject book = readBack(path);
    EXPECT_EQ(row(book, 1), Header);
    EXPECT_EQ(row(book, 2), cellsOf("a.igc").mid(0, 7));
    // The header row is 45 high and column A about 60 wide. A1 is left-aligned and B1 centred,
    // both top-aligned and wrapped.
    EXPECT_DOUBLE_EQ(book["height1"].toDouble(), 45);
    EXPECT_NEAR(book["widthA"].toDouble(), 60, 1);
    EXPECT_EQ(book["a1"].toArray(), QJsonArray({"left", "top", true}));
    EXPECT_EQ(book["b1"].toArray(), QJsonArray({"center", "top", true}));

    // The second append goes after the last row, into row 3, and leaves rows 1 and 2 as they were.
    r = AppendWorkbookRow(path, Header, cellsOf("b.igc"));
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.Row, 3);
    book = readBack(path);
    EXPECT_EQ(row(book, 2).value(0), "a.igc");
    EXPECT_EQ(row(book, 3), cellsOf("b.igc").mid(0, 7));
    EXPECT_EQ(book["sheets"].toArray().at(0).toString(), XlsSheetName);
    EXPECT_EQ(row(book, 1), Header);   // the header stays
}

TEST(XlsWorkbook, AnotherProgramsWorkbookGetsTheGapFilledAndKeepsTheRest)
{
    if (!haveOpenpyxl())
        GTEST_SKIP() << "python3-openpyxl is not installed (scripts/setup installs it)";
    testkit::TempDir dir;
    const QString path = dir.file("results.xlsx");
    // This workbook has no file name in A3, only text in B3, so row 3 counts as the gap the next
    // row fills.
    python(MakeOther, path);
    const XlsAppendResult r = AppendWorkbookRow(path, Header, cellsOf("c.igc"));
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.Row, 3);
    const QJsonObject book = readBack(path);
    // The first sheet, made as "Tabelle1", now carries the name "Ergebnisse", and the second sheet
    // keeps its name, text and bold font.
    EXPECT_EQ(book["sheets"].toArray(), QJsonArray({"Ergebnisse", "Notizen"}));
    // The new row replaces the text that stood in B3, while rows 2 and 4 and the bold header cell
    // stay.
    EXPECT_EQ(row(book, 3), cellsOf("c.igc").mid(0, 7));
    EXPECT_EQ(row(book, 4), QStringList{"fourth.igc"});
    EXPECT_EQ(row(book, 2), (QStringList{"first.igc", "1.00"}));
    EXPECT_EQ(book["second"].toArray(), QJsonArray({"keep me", true}));
    EXPECT_TRUE(book["boldA1"].toBool());
}

// A first sheet whose elements carry a prefix gets its rows in that prefix:
// into the gap at row 3 and after the last row.
TEST(XlsWorkbook, APrefixedSheetGetsItsRowsInItsPrefix)
{
    if (!haveOpenpyxl())
        GTEST_SKIP() << "python3-openpyxl is not installed (scripts/setup installs it)";
    testkit::TempDir dir;
    const QString path = dir.file("results.xlsx");
    python(MakeOther, path);
    // Afterwards every element of the first sheet carries the x: prefix; the script checks that no
    // unprefixed row is left.
    python(PrefixFirstSheet, path);
    // The first append fills the gap at row 3, and the second goes after row 4 into row 5.
    for (const char *file : {"c.igc", "e.igc"}) {
        const XlsAppendResult r = AppendWorkbookRow(path, Header, cellsOf(file));
        ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    }
    const QJsonObject book = readBack(path);
    // Exactly five rows: neither append added a row beyond these.
    ASSERT_EQ(book["rows"].toArray().size(), 5);
    EXPECT_EQ(row(book, 2), (QStringList{"first.igc", "1.00"}));
    EXPECT_EQ(row(book, 3), cellsOf("c.igc").mid(0, 7));
    EXPECT_EQ(row(book, 4), QStringList{"fourth.igc"});
    EXPECT_EQ(row(book, 5), cellsOf("e.igc").mid(0, 7));
}

TEST(XlsWorkbook, AFileThatIsNoWorkbookIsLeftAlone)
{
    // No Python is needed: a text file with an .xlsx name must be refused and its bytes left
    // unchanged.
    testkit::TempDir dir;
    const QByteArray text("Dateiname;Strecke\r\nthis is not a workbook\r\n");
    const QString path = dir.write("Ostrawindline.xlsx", text);
    const XlsAppendResult r = AppendWorkbookRow(path, Header, cellsOf("d.igc"));
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(testkit::readFile(path), text);
}

TEST(XlsWorkbook, WorkbookPathAndColumns)
{
    // A bare file name goes into the given folder, an absolute path is kept, and a relative path
    // with a folder part is returned as given.
    EXPECT_EQ(WorkbookPath("Ostrawindline.xlsx", "/home/p/Documents"), "/home/p/Documents/Ostrawindline.xlsx");
    EXPECT_EQ(WorkbookPath("/data/race.xlsx", "/home/p/Documents"), "/data/race.xlsx");
    EXPECT_EQ(WorkbookPath("sub/race.xlsx", "/home/p/Documents"), "sub/race.xlsx");
    // Columns are one-based: 1 gives A, 26 gives Z and 28 gives AB.
    EXPECT_EQ(ColumnLetters(1), "A");
    EXPECT_EQ(ColumnLetters(10), "J");
    EXPECT_EQ(ColumnLetters(26), "Z");
    EXPECT_EQ(ColumnLetters(28), "AB");
}
