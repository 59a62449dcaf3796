/*
 * Registers the main window's barogram, comparison-track, flight-limit and settings commands. It
 * builds the context each one needs afresh every time it runs. Barogram commands get a
 * BarogramMenuContext that points into the shared barogram hand-over, the main window and the
 * loaded flight, with callbacks to redraw the map and to pass on the offset. ShowBarogramWindow
 * runs a vario window and keeps its hand-over only when a positive interval is left afterwards.
 * Otherwise it puts the earlier hand-over back. The offset controls are connected at registration
 * and on every FormShow hook, guarded so that each window is connected only once.
 */
#include "mainprogram/mainwindow/flightcommandwiring.h"

#include "mainprogram/competition/competitionstate.h"
#include "mainprogram/flight/barogrammenu.h"
#include "mainprogram/flight/commandnames.h"
#include "mainprogram/flight/comparisontracks.h"
#include "mainprogram/flight/formsettings.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/mainformvalues.h"
#include "mainprogram/flight/pointlist.h"
#include "mainprogram/flight/registry.h"
#include "mainprogram/map/mapsources.h"
#include "mainprogram/map/mapstate.h"
#include "mainprogram/mainwindow/selectionlists.h"
#include "mainprogram/varios/barohandover.h"

#include <QAction>
#include <QMainWindow>

namespace {

// Runs the Flytec 40xx window on a memory file; an earlier barogram stays
// when the user takes none over.
bool showFlytecOnFile(const QString &fileName)
{
    const QString routine = QLatin1String(ShowRoutines::ShowFlytecVario);
    // Without a registered routine the result is false, and the hand-over is not touched.
    return hasShowRoutine(routine) && ShowBarogramWindow(routine, fileName);
}

BarogramMenuContext barogramContext()
{
    BaroHandOver &h = baroHandOver();
    BarogramMenuContext ctx;
    ctx.Form = MainWindow();
    ctx.Flight = &loadedFlight();
    // Pointers into the shared hand-over. Because the context is rebuilt on each run, they always
    // point at the current object.
    ctx.Baro = {&h.BaroAltitude, &h.BaroSampleCount, &h.BaroStartTime, &h.BaroInterval, &h.BaroSerialNumber,
                &h.BaroDeviceName};
    ctx.PressureSensorHeader = &mainFormValues().PressureSensorHeader;
    ctx.ShowFlytecVario = &showFlytecOnFile;
    ctx.RedrawMap = [] { runCommand(QLatin1String(MainCommands::KarteZeichnen)); };
    // The offset in use is stored in mapSources for the map to show.
    ctx.ShowOffset = [](double offset) { mapSources().BaroClockOffset = offset; };
    return ctx;
}

void barogramCommand(const char *name, void (*command)(BarogramMenuContext &))
{
    // The context is built when the command runs, not when it is registered.
    registerCommand(QLatin1String(name), [command] {
        BarogramMenuContext ctx = barogramContext();
        command(ctx);
    });
}

// The offset controls belong to the main window, which a reset keeps:
// connected once per window.
void connectOffsetControls()
{
    static const char ConnectedProperty[] = "vtxBaroOffsetConnected";
    QMainWindow *form = MainWindow();
    // Without a window nothing happens, and the FormShow hook tries again later. A new window
    // lacks the property and is connected again.
    if (!form || form->property(ConnectedProperty).toBool())
        return;
    form->setProperty(ConnectedProperty, true);
    // The function is passed in rather than one context, so every change works on a freshly built
    // context.
    ConnectBaroOffsetControls(form, &barogramContext);
}

void setEntryVisible(const QString &name, bool visible)
{
    if (QAction *entry = MainControl<QAction>(name))
        entry->setVisible(visible);
}

ComparisonTrackUi comparisonTrackUi()
{
    ComparisonTrackUi ui;
    ui.HideColourLegend = [] {
        if (QWidget *legend = MainControl<QWidget>(QStringLiteral("Farbkeil")))
            legend->hide();
    };
    ui.ShowProgress = [](const QString &text, int percent) { ShowMainProgress(text, percent); };
    ui.HideProgress = [] { HideMainProgress(); };
    ui.RedrawMapContent = [] { runCommand(QLatin1String(MainCommands::KarteInhaltZeichnen)); };
    return ui;
}

void registerComparisonTrackCommands()
{
    for (int n = 1; n <= ComparisonTrackSlots; ++n) {
        const QString remove = QStringLiteral("Track%1entfernen").arg(n);
        registerCommand(QStringLiteral("Track%1").arg(n), [n, remove] {
            // Slots are indexed from 1 up to ComparisonTrackSlots, so these commands leave element
            // 0 unused.
            ComparisonTrack &slot = mapSources().ExtraTracks[static_cast<size_t>(n)];
            ExtraTrackClick(n, slot, comparisonTrackUi());
            // The remove entry appears only when the slot holds points after the click. A
            // cancelled or empty load leaves it as it was.
            if (slot.Count > 0)
                setEntryVisible(remove, true);
        });
        registerCommand(remove, [n, remove] {
            setEntryVisible(remove, false);
            ExtraTrackRemove(mapSources().ExtraTracks[static_cast<size_t>(n)]);
            runCommand(QLatin1String(MainCommands::KarteZeichnen));
        });
    }
}

FlightLimitUi flightLimitUi()
{
    FlightLimitUi ui;
    // Both submission entries are disabled and the score widget is hidden.
    ui.WithdrawSubmission = [] {
        for (const char *name : {"OLCFilespeichernunter1", "OLCDirektanmeldung1"}) {
            if (QAction *entry = MainControl<QAction>(QLatin1String(name)))
                entry->setEnabled(false);
        }
        if (QWidget *score = MainControl<QWidget>(QStringLiteral("Wertung")))
            score->hide();
    };
    // The flag is copied each time the UI is built, which is on every run of the command.
    ui.TaskActive = competitionState().TaskActive;
    ui.RedrawMap = [] { runCommand(QLatin1String(MainCommands::KarteZeichnen)); };
    ui.ScoreTask = [] { runCommand(QLatin1String(MainCommands::Taskwertung1Click)); };
    return ui;
}

} // namespace

bool ShowBarogramWindow(const QString &routine, const QString &argument)
{
    // A full copy of the hand-over is taken before the window runs. If the window leaves no
    // interval above zero, for example when it is closed without a take-over, the copy is written
    // back.
    const BaroHandOver held = baroHandOver();
    BeginBaroHandOver();
    showWindow(routine, argument);
    const bool handedOver = baroHandOver().BaroInterval > 0;
    if (!handedOver)
        baroHandOver() = held;
    return handedOver;
}

void registerBarogramAndSettingsCommands()
{
    barogramCommand("DateiffnenBarogramm1", &DateiffnenBarogramm1Click);
    barogramCommand(MainCommands::wieaufgezeichnet1Click, &wieaufgezeichnet1Click);
    barogramCommand("syncbeiAusschalten1", &syncbeiAusschalten1Click);
    barogramCommand("syncbeiEinschalten1", &syncbeiEinschalten1Click);
    barogramCommand("verschiebungeingeben1", &verschiebungeingeben1Click);
    connectOffsetControls();
    // The controls are connected now, and on every form show for windows that appear later.
    addHook(QLatin1String(MainHooks::FormShow), &connectOffsetControls);
    // The reset forgets the offset; the hand-over itself stays.
    addHook(QLatin1String(MainHooks::ProgramReset), [] { baroClock().BaroClockOffset = 0; });

    registerComparisonTrackCommands();
    registerCommand(QStringLiteral("TrackpunktistAnfang1"),
                    [] { TrackpunktistAnfang1Click(loadedFlight(), mapState().MarkedPoint, flightLimitUi()); });
    registerCommand(QStringLiteral("TRackpunktistEnde1"),
                    [] { TRackpunktistEnde1Click(loadedFlight(), mapState().MarkedPoint, flightLimitUi()); });

    registerShowRoutine(QLatin1String(ShowRoutines::ShowSettings),
                        [](const QString &) { return ShowSettings(selectionLists()); });
}
