// The task and waypoint commands of the main window: the wizard's modes and
// the task menu that follows the task, scoring after opening, a new waypoint
// at the map cursor, the map's waypoint edit and "=> Race".

#include "mainwindowfixture.h"

#include "../competition/recordingrace.h"
#include "mainprogram/competition/formeditwpt.h"
#include "mainprogram/competition/formwettkampf.h"
#include "mainprogram/mainwindow/taskcommands.h"
#include "mainprogram/map/mapsources.h"
#include "mainprogram/map/timage.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace {

// Every connector the command makes leaves its calls here.
QStringList &raceCalls()
{
    // A function-local static, so the calls of every connector survive the connector's destruction
    // and collect in one list; the race test clears it before it clicks.
    static QStringList calls;
    return calls;
}

class SharedRace : public RecordingRace {
public:
    // Copies the recorded Calls into the shared list when the command releases its connector,
    // which is the only point at which the test can still read them.
    ~SharedRace() override { raceCalls() << Calls; }
};

class TaskCommandsTest : public MainWindowTest {
protected:
    // Starts the window with KarteZeichnen and Taskwertung1Click counted instead of run, and puts
    // a stub in place of the task wizard. The stub records the mode string and whether the form
    // was dimmed and a task was active while it ran. It then sets TaskActive to wizardConfirms and
    // returns that as the wizard's answer, so each test chooses cancel or confirm by setting
    // wizardConfirms before a trigger.
    TMainForm &startWithStubs()
    {
        TMainForm &f = start();
        countCommand(QLatin1String(MainCommands::KarteZeichnen));
        countCommand(QLatin1String(MainCommands::Taskwertung1Click));
        registerShowRoutine(QLatin1String(ShowRoutines::ShowWettkampf), [this, &f](const QString &mode) {
            modes << mode;
            dimmedInside = f.Dimmed();
            activeInside = competitionState().TaskActive;
            competitionState().TaskActive = wizardConfirms;
            return wizardConfirms;
        });
        return f;
    }

    // Reads the menu action found by its object name, so expectations name entries as the window
    // does.
    bool enabled(const char *name) const { return entry(name)->isEnabled(); }

    // The mode string of each wizard call, in call order.
    QStringList modes;
    bool wizardConfirms = false;
    bool dimmedInside = false;
    // Starts true, so a false reading proves the wizard ran with no task active.
    bool activeInside = true;
};

TEST_F(TaskCommandsTest, TheTaskMenuFollowsTheWizard)
{
    TMainForm &f = startWithStubs();
    EXPECT_FALSE(enabled("Taskndern1"));
    EXPECT_FALSE(enabled("Taskschlieen1"));
    EXPECT_FALSE(entry("Taskwertung1")->isVisible());

    // A new task cancelled: the old one was closed first, none is active.
    competitionState().TaskActive = true;
    // TaskActive was set true just before, yet activeInside reads false: the command closes the
    // old task before the wizard runs, here in mode "0".
    entry("Taskerstellen1")->trigger();
    EXPECT_EQ(modes, QStringList{"0"});
    EXPECT_TRUE(dimmedInside);
    EXPECT_FALSE(activeInside);
    // The form is dimmed only while the wizard runs and is undimmed after a cancel too.
    EXPECT_FALSE(f.Dimmed());
    EXPECT_FALSE(competitionState().TaskActive);
    EXPECT_TRUE(enabled("Taskerstellen1"));
    EXPECT_TRUE(enabled("Taskffenen1"));
    EXPECT_FALSE(enabled("Taskndern1"));
    // Even a cancelled wizard redraws the map once.
    EXPECT_EQ(ran.value(QLatin1String(MainCommands::KarteZeichnen)), 1);
    EXPECT_TRUE(mapState().ZoomAllPending);   // the counting redraw left it

    // Confirmed: the task entries turn round.
    wizardConfirms = true;
    // With wizardConfirms true the stub leaves TaskActive true, so create and open turn off,
    // change and close turn on, and the scoring entry appears.
    entry("Taskerstellen1")->trigger();
    EXPECT_FALSE(enabled("Taskerstellen1"));
    EXPECT_FALSE(enabled("Taskffenen1"));
    EXPECT_TRUE(enabled("Taskndern1"));
    EXPECT_TRUE(enabled("Taskschlieen1"));
    EXPECT_TRUE(entry("Taskwertung1")->isVisible());

    // Closing keeps the points but deactivates.
    AppendTaskPoint(competitionState(), TTurnpoint{});
    // One point is appended first; after closing, TaskPointCount is still 1 while TaskActive is
    // false.
    entry("Taskschlieen1")->trigger();
    EXPECT_FALSE(competitionState().TaskActive);
    EXPECT_EQ(competitionState().TaskPointCount, 1);
    EXPECT_TRUE(enabled("Taskerstellen1"));
    EXPECT_FALSE(entry("Taskwertung1")->isVisible());
}

// Runs with 10 and then 11 fixes to pin the boundary: scoring runs for 11 but not for 10, that is,
// only above 10.
TEST_F(TaskCommandsTest, OpeningScoresALoadedFlightOfMoreThanTenFixes)
{
    startWithStubs();
    wizardConfirms = true;
    for (const int fixes : {10, 11}) {
        // Removed each round, so the count holds only this round's trigger.
        ran.remove(QLatin1String(MainCommands::Taskwertung1Click));
        // Set true before each open and expected false after it: opening a task clears ForceVali.
        mainFormValues().ForceVali = true;
        loadedFlight().TrackPointCount = fixes;
        entry("Taskffenen1")->trigger();
        EXPECT_EQ(modes.last(), "1");
        EXPECT_FALSE(mainFormValues().ForceVali);
        EXPECT_EQ(ran.value(QLatin1String(MainCommands::Taskwertung1Click)), fixes > 10 ? 1 : 0) << fixes;
        // Closing after each round re-enables the open entry for the next round.
        entry("Taskschlieen1")->trigger();
    }
}

TEST_F(TaskCommandsTest, ChangingEnablesTheCompeoEntryOnlyForAnActiveTask)
{
    startWithStubs();
    loadedFlight().TrackPointCount = 11;
    // Galileo starts disabled so that any enabling shows. Taskndern1 is enabled by hand because no
    // task is active to enable it.
    entry("Galileo")->setEnabled(false);
    entry("Taskndern1")->setEnabled(true);
    // A cancel in mode "3" with 11 fixes leaves Galileo disabled but still runs scoring once.
    entry("Taskndern1")->trigger();   // cancelled
    EXPECT_EQ(modes, QStringList{"3"});
    EXPECT_FALSE(enabled("Galileo"));
    EXPECT_EQ(ran.value(QLatin1String(MainCommands::Taskwertung1Click)), 1);

    wizardConfirms = true;
    // Enabled again, so the second trigger does not rest on what the cancelled run left.
    entry("Taskndern1")->setEnabled(true);
    entry("Taskndern1")->trigger();
    // The entry also waits for its window's show routine.
    EXPECT_EQ(enabled("Galileo"), hasShowRoutine(QLatin1String(ShowRoutines::ShowGalileo)));
    EXPECT_TRUE(enabled("Taskndern1"));
}

TEST_F(TaskCommandsTest, NewWaypointAtTheMapCursor)
{
    startWithStubs();
    bool confirm = false;
    int notationInside = 0;
    // The stub records the notation the dialog would see and renames the edit buffer; confirm
    // chooses its answer.
    registerShowRoutine(QLatin1String(ShowRoutines::ShowEditWPT), [&](const QString &) {
        notationInside = competitionState().EditWptNotation;
        competitionState().EditWpt.Name = QStringLiteral("NEU");
        return confirm;
    });
    // The cursor position that the new waypoint must take.
    mapState().MouseLat = 0.82;
    mapState().MouseLon = 0.16;
    entry("NeuenWegpunkterstellen1")->trigger();
    // With no earlier choice the dialog opens with notation 2.
    EXPECT_EQ(notationInside, 2);
    // A cancel adds no waypoint and skips the redraw.
    EXPECT_EQ(waypointData().WptCount, 0);
    EXPECT_EQ(ran.value(QLatin1String(MainCommands::KarteZeichnen)), 0);

    confirm = true;
    // Setting 1 here and reading 1 inside the dialog shows that the command passes on the stored
    // choice instead of resetting it to 2.
    competitionState().EditWptNotation = 1;   // the last choice is kept
    // A stale link in the edit buffer. The empty Link expected later shows that the new waypoint
    // starts from a fresh record, not from the buffer's leftovers.
    competitionState().EditWpt.Link = QStringLiteral("https://example.org/edited-before");
    entry("NeuenWegpunkterstellen1")->trigger();
    EXPECT_EQ(notationInside, 1);
    ASSERT_EQ(waypointData().WptCount, 1);
    // The first waypoint lands at index 1 with WptCount 1, so the list is used from index 1 and
    // must hold WptCount + 1 entries.
    ASSERT_GE(waypointData().WptList.size(), 2u);
    EXPECT_EQ(waypointData().WptList[1].Name, "NEU");
    EXPECT_EQ(waypointData().WptList[1].Lat, 0.82);
    EXPECT_EQ(waypointData().WptList[1].Lon, 0.16);
    EXPECT_TRUE(waypointData().WptList[1].Link.isEmpty());   // not the link of the last edit
    EXPECT_EQ(ran.value(QLatin1String(MainCommands::KarteZeichnen)), 1);
}

TEST_F(TaskCommandsTest, MapDoubleClickEditsACopyOfTheWaypoint)
{
    startWithStubs();
    ASSERT_TRUE(mapSources().EditWaypoint);
    WaypointData &w = waypointData();
    // Three slots for WptCount 2: waypoints sit at indices 1 and 2.
    w.WptList.resize(3);
    w.WptCount = 2;
    w.WptList[2].Name = QStringLiteral("W2");
    bool confirm = false;
    registerShowRoutine(QLatin1String(ShowRoutines::ShowEditWPT), [&](const QString &) {
        EXPECT_EQ(competitionState().EditWptNotation, 2);
        if (confirm)
            competitionState().EditWpt.Name = QStringLiteral("W2-neu");
        return confirm;
    });
    // A cancel returns false and the stored name stays "W2", so the dialog worked on a copy.
    EXPECT_FALSE(mapSources().EditWaypoint(2));
    EXPECT_EQ(w.WptList[2].Name, "W2");
    confirm = true;
    // A confirmed edit writes the copy back and returns true.
    EXPECT_TRUE(mapSources().EditWaypoint(2));
    EXPECT_EQ(w.WptList[2].Name, "W2-neu");
    // Index 3 is past WptCount 2, so EditWaypoint returns false.
    EXPECT_FALSE(mapSources().EditWaypoint(3));   // no such waypoint
}

TEST_F(TaskCommandsTest, DoubleClickNearAWaypointEditsItOnTheMap)
{
    TMainForm &f = start();
    WaypointData &w = waypointData();
    w.WptList.resize(3);
    w.WptCount = 2;
    w.WptList[1].Name = QStringLiteral("FAR");
    w.WptList[1].Lat = 0.80;
    w.WptList[2].Name = QStringLiteral("NEAR");
    w.WptList[2].Lat = 0.82;
    w.WptList[2].Lon = 0.16;
    // Drives the real edit dialog: it types a description and clicks OK, so the change comes back
    // through the dialog's own result.
    testkit::prompt().onDialog(QStringLiteral("TFormEditWpt"), [](QDialog &dialog) {
        auto &d = static_cast<TFormEditWpt &>(dialog);
        d.EditBeschreibung->setText(QStringLiteral("Landeplatz"));
        d.BitBtnOK->click();
        return d.result();
    });
    // Sets the cursor to lat at lon 0.16 and clears MapDrawn so that a redraw shows, then sends a
    // left double-click to the map widget. Which waypoint is found depends on MouseLat and
    // MouseLon.
    auto doubleClick = [&](double lat) {
        mapState().MouseLat = lat;
        mapState().MouseLon = 0.16;
        mapState().MapDrawn = false;
        const QPointF at(10, 10);
        QMouseEvent click(QEvent::MouseButtonDblClick, at, f.Karte->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(f.Karte, &click);
    };
    // 1 km is 0.000157 radians: 0.0001 away is within reach.
    doubleClick(0.8201);
    // 0.8201 is 0.0001 from NEAR (0.82) and 0.0201 from FAR (0.80). Only NEAR is within 0.000157,
    // so only its description changes.
    EXPECT_EQ(w.WptList[2].Description, "Landeplatz");
    EXPECT_EQ(w.WptList[1].Description, "");
    EXPECT_TRUE(mapState().MapDrawn);
    EXPECT_EQ(prompt().dialogsRun, QStringList{"TFormEditWpt"});
    // 0.8105 is 0.0095 from NEAR and 0.0105 from FAR, both far beyond 0.000157, so no second
    // dialog runs.
    doubleClick(0.8105);   // about 60 km from both
    EXPECT_EQ(prompt().dialogsRun.size(), 1);
}

TEST_F(TaskCommandsTest, RaceButtonSendsTheScoredPilot)
{
    TMainForm &f = startWithStubs();
    // Each connector the command makes is a SharedRace, so its calls reach raceCalls().
    raceConnectorFactory() = [] { return std::make_unique<SharedRace>(); };
    raceCalls().clear();
    CompetitionState &s = competitionState();
    s.TaskType = TaskZielflug;
    s.RaceTaskKey = 12;
    s.TaskSsDistance = 30;
    s.ResultStatus = QStringLiteral("GOAL");
    s.ResultTurnpointsReached = 3;
    s.ResultSsTime = 46000.5;
    // ResultEsTime is ResultSsTime plus 1/24; the expectation below reads this gap as one hour.
    s.ResultEsTime = 46000.5 + 1.0 / 24;
    s.ResultDistance = 42;
    // The pilot number 17 is taken from the front of the combo text and opens the AddResult call,
    // followed by RaceTaskKey 12 and 3 turnpoints reached.
    f.ComboBoxPilots->addItem(QStringLiteral("17 Meier, Anna"));
    prompt().clear();
    f.bnExpPilRace->click();
    // Exactly one call, so the button made a single AddResult and then released the connector.
    ASSERT_EQ(raceCalls().size(), 1);
    EXPECT_TRUE(raceCalls()[0].startsWith("AddResult(17;12;3;GOAL;")) << qPrintable(raceCalls()[0]);
    EXPECT_TRUE(raceCalls()[0].endsWith(";30;42)")) << qPrintable(raceCalls()[0]);   // 30 km in an hour
    EXPECT_EQ(prompt().texts(), QStringList{"Pilot Nr. 17: zur Datenbank übertragen"});

    // The connector of the program is the library the start-up looked for.
    raceConnectorFactory() = nullptr;
    // With the factory cleared, re-registering makes the button use the program's own connector
    // again; it cannot be loaded here, so exactly one message reports it.
    registerTaskCommands();
    prompt().clear();
    f.bnExpPilRace->click();
    ASSERT_EQ(prompt().messages.size(), 1);
    EXPECT_TRUE(prompt().texts()[0].contains("VolantrixNoSuchConnector")) << qPrintable(prompt().texts()[0]);
}

} // namespace
