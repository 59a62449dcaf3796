/*
 * Tests the track point list: the text line of a fix, a QListWidget filled with ticks from
 * TrackUsed, Shift ranges of ticks, and moving the flight's first and last point. SetUp builds a
 * 10-fix flight. Track arrays are 1-based and list rows 0-based, so row r always shows fix r + 1.
 * The list's handlers read and write the loaded flight directly.
 */
#include "mainprogram/mainwindow/pointlistwindow.h"

#include "mainprogram/flight/geodesy.h"

#include <QListWidget>
#include <gtest/gtest.h>

namespace {

// A date value. Fix times are this value plus seconds divided by rtl::SecsPerDay.
const double Day = rtl::EncodeDate(2011, 7, 15);

class PointList : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLoadedFlight();
        trackList() = TrackListState();
        LoadedFlight &f = loadedFlight();
        f.TrackPointCount = 10;
        for (int i = 1; i <= 10; ++i) {
            // Latitude rises by 0.001° per fix while longitude stays at 8° west, so fix 1 lies at
            // N 47°00.060'.
            f.TrackLat[i] = (47 + i * 0.001) * DegToRad;
            f.TrackLon[i] = -8 * DegToRad;
            // Fixes lie 10 s apart: fix 1 is at 09:05:03 and fix 2 at 09:05:13.
            f.TrackTime[i] = Day + (9 * 3600 + 5 * 60 + 3 + 10 * (i - 1)) / rtl::SecsPerDay;
            // Fix 1 is at 1005 m and fix 10 at 1050 m, 5 m up per fix.
            f.TrackAlt[i] = 1000 + 5 * i;
            f.TrackValid[i] = f.TrackUsed[i] = true;
        }
        f.AutoStartPoint = 1;
    }
    void TearDown() override { ResetLoadedFlight(); }

    bool checked(int row) const { return list.item(row)->checkState() == Qt::Checked; }
    // A click on the mark of `row`: the mark flips, then the list handles it.
    void clickMark(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The modifiers are handed over before the click, so the click handler sees whether Shift
        // was held.
        CheckListBoxTrkKey(modifiers);
        QListWidgetItem *item = list.item(row);
        // The tick is flipped before itemClicked is emitted, as a click on the check box does. The
        // handler then reads the new state.
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        emit list.itemClicked(item);
    }

    QListWidget list;
};

} // namespace

TEST_F(PointList, LinesShowTimePositionAltitudeAndSpeeds)
{
    LoadedFlight &f = loadedFlight();
    const QString first = TrackPointListLine(f, 1);
    EXPECT_TRUE(first.startsWith(QStringLiteral("PunktNr.: 1  UTC: 09:05:03    N 47°00.060'  W   8°00.000'  1005m  ")))
        << first.toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("km/h")));

    // 111 m in 10 s and 5 m up.
    const QString second = TrackPointListLine(f, 2);
    // The 111 m in 10 s is 11.1 m/s, about 40.0 km/h. The 5 m in 10 s is 0.5 m/s.
    EXPECT_TRUE(second.endsWith(QStringLiteral("1010m    40.0 km/h   0.5 m/s"))) << second.toStdString();

    // 0.4 s after its predecessor: no speeds.
    f.TrackTime[3] = f.TrackTime[2] + 0.4 / rtl::SecsPerDay;
    const QString close = TrackPointListLine(f, 3);
    // Both the horizontal and the vertical speed show 10000 here. The count accepts any of three
    // spellings of that number.
    EXPECT_TRUE(close.contains(QStringLiteral("  10000.0 km/h "))) << close.toStdString();
    EXPECT_EQ(close.count(QStringLiteral("10000")) + close.count(QStringLiteral("1E4")) + close.count(QStringLiteral("1.000E4")), 2)
        << close.toStdString();
}

TEST_F(PointList, ListMarksUsedFixesGreysInvalidOnesAndDropsTheWaitBeforeTheStart)
{
    LoadedFlight &f = loadedFlight();
    // With the start at fix 4, rows 0..2 lose their tick and fixes 1..3 lose TrackUsed.
    f.AutoStartPoint = 4;
    f.TrackValid[6] = false;
    f.TrackUsed[8] = false;
    FillTrackPointList(list, f);
    ASSERT_EQ(list.count(), 10);
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(checked(row), row >= 3 && row != 7) << row;
    EXPECT_FALSE(f.TrackUsed[1] || f.TrackUsed[3]);
    EXPECT_TRUE(f.TrackUsed[4]);
    // Invalid fix 6 is greyed but keeps its tick (row 5). Unused fix 8 is only unticked (row 7).
    EXPECT_FALSE(list.item(5)->flags().testFlag(Qt::ItemIsEnabled));
    EXPECT_TRUE(list.item(4)->flags().testFlag(Qt::ItemIsEnabled));
    // Filling the list leaves no anchor for a Shift range.
    EXPECT_EQ(trackList().TrackListAnchor, -1);
}

TEST_F(PointList, ShiftClickGivesTheRangeTheClickedMark)
{
    LoadedFlight &f = loadedFlight();
    FillTrackPointList(list, f);
    ConnectTrackPointList(list);

    clickMark(3);                       // item 3 off
    EXPECT_FALSE(f.TrackUsed[4]);
    // Anchor row 3, clicked row 7: rows 3..7 take the clicked item's new state, off.
    clickMark(7, Qt::ShiftModifier);    // item 7 off: 3 .. 7 off
    for (int row = 0; row < 10; ++row) {
        EXPECT_EQ(checked(row), row < 3 || row > 7) << row;
        EXPECT_EQ(f.TrackUsed[row + 1] != 0, row < 3 || row > 7) << row;
    }
    // Back from 7 to 5, marking: 5 .. 7 on.
    clickMark(5, Qt::ShiftModifier);
    EXPECT_TRUE(checked(5));
    EXPECT_TRUE(f.TrackUsed[6] && f.TrackUsed[7] && f.TrackUsed[8]);
    EXPECT_FALSE(f.TrackUsed[5]);

    // Without Shift only the clicked item changes.
    clickMark(9);
    EXPECT_FALSE(f.TrackUsed[10]);
    EXPECT_TRUE(f.TrackUsed[9]);
}

TEST_F(PointList, RangeCanStartAtTheFirstItem)
{
    LoadedFlight &f = loadedFlight();
    FillTrackPointList(list, f);
    ConnectTrackPointList(list);
    clickMark(0);
    // Row 0 as anchor: rows 0..2 (fixes 1..3) go off, and fix 4 is untouched.
    clickMark(2, Qt::ShiftModifier);
    EXPECT_FALSE(f.TrackUsed[1] || f.TrackUsed[2] || f.TrackUsed[3]);
    EXPECT_TRUE(f.TrackUsed[4]);
}

TEST_F(PointList, FlightLimitsFromTheMarkedPoint)
{
    LoadedFlight &f = loadedFlight();
    f.FlightFirstPoint = 1;
    f.FlightLastPoint = 10;
    int withdrawn = 0, redraws = 0, scorings = 0;
    FlightLimitUi ui;
    ui.WithdrawSubmission = [&] { ++withdrawn; };
    ui.RedrawMap = [&] { ++redraws; };
    ui.ScoreTask = [&] { ++scorings; };

    // Fix 0 and fix 11 lie outside 1..10, and so does -1. Each is refused for both limits, and
    // neither the limits nor the callbacks change.
    for (int outside : {0, -1, 11}) {
        EXPECT_FALSE(TrackpunktistAnfang1Click(f, outside, ui));
        EXPECT_FALSE(TRackpunktistEnde1Click(f, outside, ui));
    }
    EXPECT_EQ(f.FlightFirstPoint, 1);
    EXPECT_EQ(f.FlightLastPoint, 10);
    EXPECT_EQ(withdrawn + redraws + scorings, 0);

    EXPECT_TRUE(TrackpunktistAnfang1Click(f, 3, ui));
    EXPECT_EQ(f.FlightFirstPoint, 3);
    EXPECT_EQ(redraws, 1);
    ui.TaskActive = true;
    // With a task active, the accepted end scores the task instead of redrawing the map, so
    // redraws stays 1.
    EXPECT_TRUE(TRackpunktistEnde1Click(f, 8, ui));
    EXPECT_EQ(f.FlightLastPoint, 8);
    EXPECT_EQ(scorings, 1);
    EXPECT_EQ(redraws, 1);
    // Each of the two accepted limit changes withdrew the submission once.
    EXPECT_EQ(withdrawn, 2);
}
