/*
 * Drives the task point dialog in add and edit mode against the global waypoint list and
 * competition state. Each test checks the hint in lbToDo, whether OK is enabled, and what is
 * stored once OK is clicked, then resets the globals.
 */
#include "mainprogram/competition/formcompwpt.h"

#include "mainprogram/competition/competitionstate.h"
#include "qtprint.h"
#include "typedfield.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace {

// Replaces the global waypoint list with a blank entry 0 followed by one waypoint for each name,
// all at the same place and altitude. WptCount counts only the named waypoints.
void setWaypoints(const QStringList &names)
{
    WaypointData &w = waypointData();
    w.WptList.assign(1, TWpt());
    for (const QString &n : names) {
        TWpt p;
        p.Name = n;
        p.Description = n + " Gipfel";
        p.Lat = 0.8;
        // The negative longitude is why the dialog shows it with a "W " prefix.
        p.Lon = -0.1;
        p.Altitude = 1500;
        w.WptList.push_back(p);
    }
    w.WptCount = names.size();
}

} // namespace

TEST(TaskPointDialog, ANewTasksFirstPointIsTheTakeOff)
{
    competitionState() = CompetitionState();
    setWaypoints({"W1", "W10"});
    TFormCompWpt dialog(CompWptAdd);
    dialog.FormShow();
    EXPECT_EQ(dialog.lbToDo->text(), "Wählen sie einen Wegpunkt");
    EXPECT_FALSE(dialog.BitBtnOK->isEnabled());
    // Combo index 2 is W10, matching the waypoint's position in WptList.
    dialog.ComboBoxWpt->setCurrentIndex(2);
    EXPECT_TRUE(dialog.RadioButton1->isChecked());
    EXPECT_TRUE(dialog.lbLon->text().startsWith("W "));
    EXPECT_EQ(dialog.lbAlt->text(), "1500 m");
    EXPECT_EQ(dialog.lbToDo->text(), "Eröffnungszeit angeben");
    dialog.DateTimePickerOpen->setTime(QTime(12, 0));
    dialog.DateTimePickerClose->setTime(QTime(12, 0));
    // An opening and a closing time that are equal are still rejected.
    EXPECT_EQ(dialog.lbToDo->text(), "Schlusszeit muss nach der Eröffnungszeit liegen");
    dialog.DateTimePickerClose->setTime(QTime(17, 30));
    EXPECT_TRUE(dialog.BitBtnOK->isEnabled());
    EXPECT_FALSE(dialog.rbLinie->isEnabled());
    dialog.BitBtnOK->click();
    const CompetitionState &s = competitionState();
    ASSERT_EQ(s.TaskPointCount, 1);
    EXPECT_EQ(s.TaskPoints[1].Wpt.Name, "W10");
    EXPECT_EQ(s.TaskPoints[1].Kind, KindTakeOff);
    // The radius is never set in this test, so 400 is the value the dialog itself supplies.
    EXPECT_EQ(s.TaskPoints[1].Radius, 400);
    // Times are stored as fractions of a day: 17:30 is 17.5 / 24.
    EXPECT_DOUBLE_EQ(s.TaskPoints[1].CloseTime, 17.5 / 24);
}

TEST(TaskPointDialog, EditingShowsThePointAndItsOwnWaypoint)
{
    competitionState() = CompetitionState();
    setWaypoints({"W1", "W10"});
    TTurnpoint p;
    p.Wpt = waypointData().WptList[1];
    p.Kind = KindSsStart;
    p.OpenTime = 0.5;
    p.CloseTime = 0.6;
    p.Radius = 2000;
    p.StartInterval = 15;
    p.StartGateCount = 4;
    AppendTaskPoint(competitionState(), p);
    // TaskPointEdit names, counting from 1, the point that edit mode loads.
    competitionState().TaskPointEdit = 1;
    TFormCompWpt dialog(CompWptEdit);
    dialog.FormShow();
    // W1 is a prefix of W10, and the dialog must still select the point's own waypoint at index 1.
    EXPECT_EQ(dialog.ComboBoxWpt->currentIndex(), 1);   // W1, not W10
    EXPECT_TRUE(dialog.RadioButton2->isChecked());
    EXPECT_FALSE(dialog.SpinEdit3->isHidden());
    EXPECT_FALSE(dialog.SpinEdit4->isHidden());
    EXPECT_EQ(dialog.SpinEdit4->value(), 4);
    // A radius of 0 is refused with its own hint.
    dialog.SpinEdit1->setValue(0);
    EXPECT_EQ(dialog.lbToDo->text(), "Geben sie den Radius an");
    dialog.SpinEdit1->setValue(1000);
    dialog.RadioButton3->click();
    EXPECT_TRUE(dialog.SpinEdit3->isHidden());
    dialog.BitBtnOK->click();
    // Editing replaces the point in place, so the count stays at one.
    EXPECT_EQ(competitionState().TaskPointCount, 1);
    EXPECT_EQ(competitionState().TaskPoints[1].Kind, KindTurnpoint);
    EXPECT_EQ(competitionState().TaskPoints[1].Radius, 1000);

    competitionState().TaskPointEdit = 2;   // no such point: nothing shows
    // ShowCompWpt returns false when TaskPointEdit names no point of the task.
    EXPECT_FALSE(ShowCompWpt(CompWptEdit));
    competitionState() = CompetitionState();
    setWaypoints({});
}

// Opening and closing time take typed digits into the part that was clicked
// (hours, minutes, seconds), not only the arrow keys.
TEST(TaskPointDialog, TimesTakeTypedDigits)
{
    competitionState() = CompetitionState();
    setWaypoints({"W1"});
    TFormCompWpt dialog(CompWptAdd);
    dialog.FormShow();
    // The dialog is shown so that the clicks reach widgets on the screen.
    dialog.show();
    dialog.ComboBoxWpt->setCurrentIndex(1);
    // Clicking at text position 0 places the cursor on the hours, so "1130" fills the hours and
    // then the minutes.
    clickAndType(dialog.DateTimePickerOpen, 0, "1130");   // |HH:mm:ss
    clickAndType(dialog.DateTimePickerClose, 3, "45");    // HH:|mm:ss
    clickAndType(dialog.DateTimePickerClose, 0, "17");
    EXPECT_EQ(dialog.DateTimePickerOpen->time(), QTime(11, 30));
    EXPECT_EQ(dialog.DateTimePickerClose->time(), QTime(17, 45));
    // On failure, the dialog's current hint is printed.
    EXPECT_TRUE(dialog.BitBtnOK->isEnabled()) << qPrintable(dialog.lbToDo->text());
    setWaypoints({});
}
