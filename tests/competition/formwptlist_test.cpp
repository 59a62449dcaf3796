// The waypoint list window offscreen: sorting by header clicks, adding,
// changing and deleting through the answered edit dialog, and the copies.

#include "mainprogram/competition/competitionstate.h"
#include "mainprogram/competition/formeditwpt.h"
#include "mainprogram/competition/formwptlist.h"
#include "mainprogram/competition/waypointlist.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/geodata/waypointreader.h"
#include "qtprint.h"
#include "scriptedprompt.h"
#include "testkit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

// Tests the waypoint list window and its free sorting and copy helpers against the shared
// waypointData() and the settings store. wpt builds a waypoint from a latitude in degrees, with
// the longitude fixed at 9 degrees for every waypoint, and setList stores a 1-based list. The
// fixture resets competition state, waypoint data, settings and the scripted prompt around each
// test, and column reads one grid column as text. Window tests call FormShow first so the grid is
// filled, then drive header clicks, buttons and the edit dialog, which the scripted prompt answers
// by filling fields and clicking OK.
TWpt wpt(const QString &name, const QString &description, double lat, int alt)
{
    TWpt w;
    w.Name = name;
    w.Description = description;
    w.Lat = lat * DegToRad;
    w.Lon = 9 * DegToRad;
    w.Altitude = alt;
    return w;
}

// Index 0 holds an empty TWpt so the given waypoints start at 1, as the Nr column shows; WptCount
// counts only the given ones, so three waypoints give four entries and a count of 3.
void setList(const std::vector<TWpt> &list)
{
    WaypointData &d = waypointData();
    d.WptList = {TWpt{}};
    d.WptList.insert(d.WptList.end(), list.begin(), list.end());
    d.WptCount = static_cast<int>(list.size());
}

class WptListWindow : public ::testing::Test {
protected:
    // Every test starts with empty settings, state and waypoints, and with no scripted dialog
    // answers or recorded prompt texts.
    void SetUp() override
    {
        ClearSettingsStore();
        competitionState() = CompetitionState();
        waypointData() = WaypointData();
        testkit::prompt().clear();
    }
    // Resetting again keeps this test's waypoints and settings from reaching later tests in the
    // same binary.
    void TearDown() override
    {
        competitionState() = CompetitionState();
        waypointData() = WaypointData();
        ClearSettingsStore();
    }

    // Reads column c from the top row down; each cell must have an item, because item() is
    // dereferenced without a check.
    static QStringList column(const TFormWPTlist &w, int c)
    {
        QStringList cells;
        for (int r = 0; r < w.StringGridWpt->rowCount(); ++r)
            cells << w.StringGridWpt->item(r, c)->text();
        return cells;
    }
};

} // namespace

TEST(WaypointList, DisplayOrderByKeyThenIndex)
{
    // Entry 0 is the unused blank one; the count 3 passed below covers entries 1 to 3.
    const std::vector<TWpt> list = {TWpt{},
                                    wpt("beta", "x@2", 47, 500),
                                    wpt("Alpha", "x@1", 46, -20),
                                    wpt("alpha", "", 48, 3)};
    EXPECT_EQ(WptDisplayOrder(list, 3, WptColNr, true), (std::vector<int>{1, 2, 3}));
    // "Alpha" (2) and "alpha" (3) compare equal here and keep index order ahead of "beta" (1), so
    // the name comparison ignores case and ties fall back to the index.
    EXPECT_EQ(WptDisplayOrder(list, 3, WptColName, true), (std::vector<int>{2, 3, 1}));
    // Descending reverses the whole order, the index tie included: beta, then alpha (3), then
    // Alpha (2).
    EXPECT_EQ(WptDisplayOrder(list, 3, WptColName, false), (std::vector<int>{1, 3, 2}));
    // The empty description of entry 3 sorts before "x@1" and "x@2".
    EXPECT_EQ(WptDisplayOrder(list, 3, WptColDescription, true), (std::vector<int>{3, 2, 1}));
    // Latitudes 46, 47, 48 belong to entries 2, 1, 3.
    EXPECT_EQ(WptDisplayOrder(list, 3, WptColLat, true), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(WptDisplayOrder(list, 3, WptColAlt, true), (std::vector<int>{2, 3, 1}));   // -20 by its value

    // The first row is the header; every row still carries the Nr field at position 0.
    const std::vector<QStringList> rows = {{"Nr", "Name", "B", "Lat", "Lon", "H"}, {"1", "A", "", "", "", ""},
                                           {"2", "", "", "", "", ""}};
    // The Nr field is dropped and every line, header included, ends in CRLF; an all-empty row
    // still yields four tabs.
    EXPECT_EQ(WptListCopyText(rows), "Name\tB\tLat\tLon\tH\r\nA\t\t\t\t\r\n\t\t\t\t\r\n");
    // Name column only: the empty name of row 2 gives no line.
    EXPECT_EQ(WptSelectionCopyText(rows, 1, 0, 2, 1), "A\r\n");
    // Across two columns the cells of a line are joined by a tab, so the empty B cell leaves a
    // trailing tab after A.
    EXPECT_EQ(WptSelectionCopyText(rows, 0, 1, 1, 2), "Name\tB\r\nA\t\r\n");
}

TEST_F(WptListWindow, HeaderClicksSortUpAndDown)
{
    // Two waypoints share the name "Same", so the index tiebreak shows in the Nr column.
    setList({wpt("Same", "erster", 47, 100), wpt("Abc", "", 46, 200), wpt("Same", "zweiter", 45, 300)});
    TFormWPTlist w;
    w.FormShow();
    EXPECT_TRUE(w.windowTitle().endsWith("(3 Wegpunkte)")) << qPrintable(w.windowTitle());
    EXPECT_EQ(column(w, 0), QStringList({"1", "2", "3"}));
    // The first click on Name sorts ascending: Abc (2), then the Same pair in index order, 1 and
    // 3.
    w.headerClicked(WptColName);
    EXPECT_EQ(column(w, 0), QStringList({"2", "1", "3"}));
    EXPECT_TRUE(w.windowTitle().startsWith("Wegpunktliste aufsteigend sortiert nach Name")) << qPrintable(w.windowTitle());
    EXPECT_TRUE(w.windowTitle().endsWith("(3 Wegpunkte)"));
    // A second click on the same header reverses the order, tie included, giving 3, 1, 2.
    w.headerClicked(WptColName);
    EXPECT_EQ(column(w, 0), QStringList({"3", "1", "2"}));
    EXPECT_TRUE(w.windowTitle().startsWith("Wegpunktliste fallend sortiert nach Name"));

    // The notation is stored.
    w.rB2->click();
    // The radio button writes 2 under Wegpunkte/Wegpunktformat and redraws the grid, whose
    // latitude text then contains a double-quote character.
    EXPECT_EQ(SettingsStore{}.ReadInteger("Wegpunkte", "Wegpunktformat", 0), 2);
    EXPECT_TRUE(w.StringGridWpt->item(0, WptColLat)->text().contains(u'"'));
}

// Coordinates and altitude stay whole in the grid; a long description gives
// up its width, also when the window is made narrower.
TEST_F(WptListWindow, CoordinatesAndAltitudeAreNeverCut)
{
    // A long description containing a quote mark, and a southern latitude with a four-digit
    // altitude, give the widest texts for the checks below.
    setList({wpt("Golden Gate Bridge", "Rabbit holes, 20\" ditch south end of runway 27, beware of the power line", 37, 4),
             wpt("Aconcagua", "Highest mountain in South America", -32, 6961)});
    TFormWPTlist w;
    w.FormShow();
    // The window must be visible so that resizing gives the viewport a real width.
    w.show();
    // The second width is narrower, so space for the fixed columns must still be found after
    // shrinking.
    for (const int width : {760, 680}) {
        SCOPED_TRACE(width);
        w.resize(width, 480);
        const QTableWidget *grid = w.StringGridWpt;
        const int room = grid->viewport()->width();
        // The right edge of the altitude column must lie inside the visible viewport.
        EXPECT_LE(grid->columnViewportPosition(WptColAlt) + grid->columnWidth(WptColAlt), room);
        // Each column except the description must be strictly wider than the pixel width of every
        // one of its texts in the grid font.
        for (const int c : {WptColNr, WptColName, WptColLat, WptColLon, WptColAlt})
            for (int r = 0; r < grid->rowCount(); ++r)
                EXPECT_GT(grid->columnWidth(c), grid->fontMetrics().horizontalAdvance(grid->item(r, c)->text()))
                    << c << ' ' << r;
    }
}

TEST_F(WptListWindow, AddChangeAndDeleteThroughTheDialog)
{
    setList({wpt("A", "", 47, 100), wpt("B", "", 46, 200)});
    // A stale Link in the shared edit state; the added waypoint is later expected to have an empty
    // link, so adding does not carry it over.
    competitionState().EditWpt.Link = QStringLiteral("https://old.example.org");
    TFormWPTlist w;
    w.FormShow();
    QString nameToGive = QStringLiteral("NEU");
    int notationSeen = 0;
    bool importShown = false;
    // The handler records the notation and whether the import button is visible when the dialog
    // opens, types nameToGive, clicks OK and returns the dialog's result as its exec outcome.
    testkit::prompt().onDialog(QStringLiteral("TFormEditWpt"), [&](QDialog &dialog) {
        auto &d = static_cast<TFormEditWpt &>(dialog);
        notationSeen = competitionState().EditWptNotation;
        importShown = !d.bnImport->isHidden();
        d.EditName->setText(nameToGive);
        d.BitBtnOK->click();
        return d.result();
    });
    // The new waypoint is appended at index 3 and the grid is refilled with three rows.
    w.bnAddClick();
    ASSERT_EQ(waypointData().WptCount, 3);
    EXPECT_EQ(waypointData().WptList[3].Name, "NEU");
    EXPECT_EQ(waypointData().WptList[3].Link, "");
    // With HiddenImport unset, the dialog opens with notation 1 and the import button hidden.
    EXPECT_EQ(notationSeen, 1);
    EXPECT_FALSE(importShown);
    EXPECT_EQ(w.StringGridWpt->rowCount(), 3);

    // Written after the window was shown, the setting still shows bnImport in the next dialog, so
    // it is read when the dialog opens.
    SettingsStore{}.WriteBool("Wegpunkte", "HiddenImport", true);
    // The list is unsorted, so row 0 is waypoint 1; column 1 is its name cell.
    w.StringGridWpt->setCurrentCell(0, 1);
    nameToGive = QStringLiteral("A2");
    // Changing edits WptList[1] in place and leaves the notation seen by the dialog at 1.
    w.bnModifyClick();
    EXPECT_EQ(notationSeen, 1);
    EXPECT_TRUE(importShown);
    EXPECT_EQ(waypointData().WptList[1].Name, "A2");

    w.StringGridWpt->setCurrentCell(0, 1);
    // Deleting waypoint 1 shifts the rest down, so B becomes entry 1 and the grid shows B, then
    // NEU.
    w.bnDeleteClick();
    EXPECT_EQ(waypointData().WptCount, 2);
    EXPECT_EQ(waypointData().WptList[1].Name, "B");
    EXPECT_EQ(column(w, 1), QStringList({"B", "NEU"}));
    // Two more deletes of the top row empty the list.
    for (int i = 0; i < 2; ++i) {
        w.StringGridWpt->setCurrentCell(0, 1);
        w.bnDeleteClick();
    }
    EXPECT_EQ(waypointData().WptCount, 0);
    EXPECT_EQ(w.StringGridWpt->rowCount(), 0);
    EXPECT_EQ(w.StringGridWpt->columnCount(), 6);   // the header row stays
    // Clearing drops the recorded texts, so the count below covers only the delete on the empty
    // grid.
    testkit::prompt().clear();
    w.bnDeleteClick();   // no row: the conversion error, nothing changes
    EXPECT_EQ(testkit::prompt().texts().size(), 1);
}

TEST_F(WptListWindow, CopiesGoToTheClipboard)
{
    setList({wpt("A", "eins", 47, 100), wpt("B", "zwei", 46, 200), wpt("C", "", 45, 300)});
    TFormWPTlist w;
    w.FormShow();
    // Copying the whole list gives the header plus one line per waypoint, each with five
    // tab-separated fields and no Nr.
    w.bnCopy->click();
    const QStringList lines = QGuiApplication::clipboard()->text().split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    for (const QString &l : lines)
        EXPECT_EQ(l.split(u'\t').size(), 5) << qPrintable(l);
    EXPECT_EQ(lines[0], "Name\tBeschreibung\tLatitude\tLongitude\tHöhe");

    // Descriptions of the selection; the empty one gives no line.
    w.StringGridWpt->setRangeSelected(QTableWidgetSelectionRange(0, 2, 2, 2), true);
    // Qt's range order is top, left, bottom, right, so the selection is rows 0 to 2 of column 2,
    // the descriptions.
    w.Selektiertekopieren1Click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "eins\r\nzwei\r\n");
}

TEST_F(WptListWindow, ChangeBeyondTenThousandWaypointsTakesTheRowsWaypoint)
{
    std::vector<TWpt> list;
    // Waypoint i is named W followed by 10001 - i padded to five digits, so waypoint 1 is W10000
    // and waypoint 10001 is W00000, the reverse of index order.
    for (int i = 1; i <= 10001; ++i)
        list.push_back(wpt(QStringLiteral("W%1").arg(10001 - i, 5, 10, QLatin1Char('0')), "", 47, i));
    setList(list);
    TFormWPTlist w;
    w.FormShow();
    w.headerClicked(WptColName);
    // Ascending by name the first row is the last waypoint, "W00000".
    EXPECT_EQ(w.StringGridWpt->item(0, 0)->text(), "10001");
    testkit::prompt().onDialog(QStringLiteral("TFormEditWpt"), [&](QDialog &dialog) {
        auto &d = static_cast<TFormEditWpt &>(dialog);
        d.EditBeschreibung->setText(QStringLiteral("geändert"));
        d.BitBtnOK->click();
        return d.result();
    });
    // Row 0 now shows waypoint 10001; changing it must edit that entry and leave waypoint 1 as it
    // was.
    w.StringGridWpt->setCurrentCell(0, 1);
    w.bnModifyClick();
    EXPECT_EQ(waypointData().WptList[10001].Description, "geändert");
    EXPECT_EQ(waypointData().WptList[1].Description, "");
}
