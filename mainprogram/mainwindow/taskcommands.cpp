/*
 * Runs the task and waypoint commands of the main window against shared state: competitionState
 * (the task flag and the waypoint being edited), mapState (cursor position, zoom request) and
 * waypointData (the waypoint list). Task commands follow one order: run the wizard with the window
 * dimmed, ask the map to zoom to all, update the menu from TaskActive, score the loaded track
 * where it applies, then redraw with KarteZeichnen. registerTaskCommands binds each entry name to
 * its function through onForm, installs the pilot list show routine, the map's waypoint editor and
 * the Race connector factory.
 */
#include "mainprogram/mainwindow/taskcommands.h"

#include "mainprogram/competition/competitionstate.h"
#include "mainprogram/competition/formpilotcsv.h"
#include "mainprogram/competition/formwettkampf.h"
#include "mainprogram/competition/raceexport.h"
#include "mainprogram/competition/taskconfirm.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/mainformvalues.h"
#include "mainprogram/geodata/waypointreader.h"
#include "mainprogram/mainwindow/mainform.h"
#include "mainprogram/mainwindow/selectionlists.h"
#include "mainprogram/map/mapsources.h"
#include "mainprogram/map/mapstate.h"
#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/windowbase/registry.h"
#include "platform/prompt.h"

#include <QAction>
#include <QComboBox>

namespace {

// A task is scored at once after opening only when a flight is loaded.
constexpr int ScoringMinTrackPoints = 10;

// Dims the main window while `show` runs, also when it raises.
template <typename F> auto whileDimmed(TMainForm &form, F show)
{
    // Bright's destructor brightens the window when whileDimmed leaves, whether show returns or
    // throws.
    struct Bright {
        TMainForm &Form;
        ~Bright() { Form.HellMachen(); }
    };
    // The guard is built right after dimming, so no step between them can leave the window dark.
    form.DunkelMachen();
    Bright bright{form};
    return show();
}

void runWizard(TMainForm &form, int mode)
{
    whileDimmed(form, [mode] {
        // The wizard mode is passed to the show routine as its decimal text.
        return showWindow(QLatin1String(ShowRoutines::ShowWettkampf), QString::number(mode));
    });
}

void setEnabled(TMainForm &form, const char *entry, bool enabled)
{
    if (QAction *a = form.Entry(QLatin1String(entry)))
        a->setEnabled(enabled);
}

void scoreLoadedTrack()
{
    // More than 10 points is needed; a track of exactly 10 points is not scored.
    if (loadedFlight().TrackPointCount > ScoringMinTrackPoints)
        runCommand(MainCommands::Taskwertung1Click);
}

void onForm(void (*command)(TMainForm &))
{
    // With no main form the command is not run.
    if (TMainForm *form = MainForm())
        command(*form);
}

} // namespace

void TaskMenuState(TMainForm &form)
{
    const bool active = competitionState().TaskActive;
    setEnabled(form, "Taskndern1", active);
    setEnabled(form, "Taskschlieen1", active);
    setEnabled(form, "Taskffenen1", !active);
    setEnabled(form, "Taskerstellen1", !active);
    // Taskwertung is shown or hidden, not enabled or disabled like the other entries.
    if (QAction *a = form.Entry(QStringLiteral("Taskwertung1")))
        a->setVisible(active);
}

void Taskerstellen1Click(TMainForm &form)
{
    // Any open task is dropped before the wizard runs.
    competitionState().TaskActive = false;
    runWizard(form, WettkampfNew);
    // The zoom request is set before the redraw at the end, which is the step that can act on it.
    mapState().ZoomAllPending = true;
    TaskMenuState(form);
    runCommand(MainCommands::KarteZeichnen);
}

void Taskffenen1Click(TMainForm &form)
{
    runWizard(form, WettkampfOpen);
    // An opened task lifts the validity demand of the submission until the
    // settings are read again.
    mainFormValues().ForceVali = false;
    mapState().ZoomAllPending = true;
    TaskMenuState(form);
    // Scoring runs after the menu update and before the redraw.
    scoreLoadedTrack();
    runCommand(MainCommands::KarteZeichnen);
}

void Taskndern1Click(TMainForm &form)
{
    runWizard(form, WettkampfChange);
    mapState().ZoomAllPending = true;
    TaskMenuState(form);
    // Galileo is only enabled here; nothing in this command disables it.
    if (competitionState().TaskActive)
        setEnabled(form, "Galileo", true);
    scoreLoadedTrack();
    runCommand(MainCommands::KarteZeichnen);
}

void Taskschlieen1Click(TMainForm &form)
{
    competitionState().TaskActive = false;
    TaskMenuState(form);
    runCommand(MainCommands::KarteZeichnen);
}

void NeuenWegpunkterstellen1Click(TMainForm &)
{
    CompetitionState &s = competitionState();
    const MapState &map = mapState();
    // The new waypoint is placed at the map's mouse position.
    s.EditWpt.Lat = map.MouseLat;
    s.EditWpt.Lon = map.MouseLon;
    // The dialog cannot show a link: a new waypoint has none.
    s.EditWpt.Link.clear();
    if (s.EditWptNotation == 0)
        s.EditWptNotation = 2;
    // A missing dialog result counts as cancel, and nothing is added.
    if (!showWindow(QLatin1String(ShowRoutines::ShowEditWPT)).value_or(false))
        return;
    WaypointData &w = waypointData();
    // The list is used from index 1: with WptCount 4 and size 5, the count becomes 5, the list
    // grows to 6 and the waypoint goes to index 5.
    w.WptCount += 1;
    if (static_cast<int>(w.WptList.size()) < w.WptCount + 1)
        w.WptList.resize(w.WptCount + 1);
    w.WptList[w.WptCount] = s.EditWpt;
    w.Unsaved = true;
    runCommand(MainCommands::KarteZeichnen);
}

void Wegpunktdownload1Click(TMainForm &form)
{
    // The entry is hidden; the download has no window yet.
    whileDimmed(form, [] { return 0; });
}

void bnExpPilRaceClick(TMainForm &form)
{
    const CompetitionState &s = competitionState();
    RaceResultValues v;
    v.Status = s.ResultStatus;
    v.Lat = s.ResultLat;
    v.Lon = s.ResultLon;
    v.TurnpointsReached = s.ResultTurnpointsReached;
    v.SsTime = s.ResultSsTime;
    v.EsTime = s.ResultEsTime;
    v.DistanceKm = s.ResultDistance;
    // Each press builds a new connector from the factory that registerTaskCommands installs.
    const std::unique_ptr<RaceConnector> race = raceConnectorFactory()();
    // The result is sent for the pilot shown in the pilot combo box.
    const RaceExportResult r = SendRaceResult(*race, s, form.ComboBoxPilots->currentText(), v);
    if (r.Ok)
        rtl::ShowMessage(r.Message);
    else
        rtl::ErrorMessage(r.Message);
}

bool EditMapWaypoint(int index)
{
    WaypointData &w = waypointData();
    // Valid indices run from 1 to WptCount and must also lie inside the list; any other index
    // opens no dialog.
    if (index < 1 || index > w.WptCount || index >= static_cast<int>(w.WptList.size()))
        return false;
    CompetitionState &s = competitionState();
    s.EditWpt = w.WptList[index];
    if (s.EditWptNotation == 0)
        s.EditWptNotation = 2;
    const bool ok = showWindow(QLatin1String(ShowRoutines::ShowEditWPT)).value_or(false);
    // Cancel leaves the copy as it was, so copying back changes nothing.
    w.WptList[index] = s.EditWpt;
    // The list counts as unsaved only when the dialog closed with OK and reports a change.
    if (ok && s.EditWptChanged)
        w.Unsaved = true;
    return ok;
}

void registerTaskCommands()
{
    registerCommand(QStringLiteral("Taskerstellen1"), [] { onForm(&Taskerstellen1Click); });
    registerCommand(QStringLiteral("Taskffenen1"), [] { onForm(&Taskffenen1Click); });
    registerCommand(QStringLiteral("Taskndern1"), [] { onForm(&Taskndern1Click); });
    registerCommand(QStringLiteral("Taskschlieen1"), [] { onForm(&Taskschlieen1Click); });
    registerCommand(QStringLiteral("NeuenWegpunkterstellen1"), [] { onForm(&NeuenWegpunkterstellen1Click); });
    registerCommand(QStringLiteral("Wegpunktdownload1"), [] { onForm(&Wegpunktdownload1Click); });
    registerCommand(QStringLiteral("bnExpPilRace"), [] { onForm(&bnExpPilRaceClick); });
    // The show routine ignores its text argument; the pilot list gets the country list.
    registerShowRoutine(QLatin1String(ShowRoutines::ShowPilotCSV),
                        [](const QString &) { return ShowPilotCSV(selectionLists().CountryList); });
    // The map calls EditMapWaypoint on a waypoint double-click.
    mapSources().EditWaypoint = &EditMapWaypoint;
    raceConnectorFactory() = [] { return std::make_unique<LibraryRaceConnector>(); };
}
