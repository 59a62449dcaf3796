/*
 * Connects the map controller to the program's command registry and hooks. Each command name the
 * controller lists is forwarded to RunCommand, and three drawing commands call controller methods
 * directly. The show, reset, resize and split hooks clear overlays or resize the map. The
 * controller is looked up or created on demand for the current main window, and every hook does
 * nothing while there is no main window.
 */
#include "mainprogram/map/mapcommands.h"

#include "mainprogram/map/mapcontroller.h"
#include "mainprogram/map/mapsources.h"
#include "mainprogram/map/mapstate.h"

#include "mainprogram/flight/commandnames.h"
#include "mainprogram/flight/registry.h"

#include <QMainWindow>
#include <QPointer>

namespace {

// What a reset forgets of the results the map shows; the task points, the
// relief colours and the waypoint editor stay.
void forgetShownResults()
{
    MapSources &s = mapSources();
    s.Free = s.Triangle = s.Fai = MapRoute{};
    s.MultiRoute.clear();
    s.Fai10kmCheck = false;
    s.BaroClockOffset = 0;
    for (MapComparisonTrack &t : s.ExtraTracks)
        t = MapComparisonTrack{};
    mapState().TrackPoints3D.clear();
}

void onController(void (MapController::*handler)())
{
    if (MapController *c = MapWindowController())
        (c->*handler)();
}

} // namespace

MapController *MapWindowController()
{
    // A QPointer becomes null once the controller is destroyed, so a deleted controller is made
    // anew instead of being used.
    static QPointer<MapController> controller;
    QMainWindow *window = MainWindow();
    if (!window)
        return nullptr;
    // A new controller is also made when the main window is not the form the current controller
    // serves.
    if (!controller || controller->Form() != window)
        controller = new MapController(window);
    return controller;
}

void registerMapCommands()
{
    for (const char *name : MapController::CommandNames()) {
        const QString command = QLatin1String(name);
        // The name is captured by value, so each registered lambda forwards its own command.
        registerCommand(command, [command] {
            if (MapController *c = MapWindowController())
                c->RunCommand(command);
        });
    }
    registerCommand(QLatin1String(MainCommands::KarteZeichnen), [] { onController(&MapController::KarteZeichnen); });
    registerCommand(QLatin1String(MainCommands::KarteInhaltZeichnen),
                    [] { onController(&MapController::KarteInhaltZeichnen); });
    registerCommand(QLatin1String(MainCommands::FarbkeilZeichnen),
                    [] { onController(&MapController::FarbkeilZeichnen); });

    addHook(QLatin1String(MainHooks::FormShow), [] {
        if (MapController *c = MapWindowController())
            c->Karte()->ClearOverlays();
    });
    // A reset first forgets the results held in the map sources, then clears the overlays of the
    // map if a controller exists.
    addHook(QLatin1String(MainHooks::ProgramReset), [] {
        forgetShownResults();
        if (MapController *c = MapWindowController())
            c->Karte()->ClearOverlays();
    });
    addHook(QLatin1String(MainHooks::FormResize), [] { onController(&MapController::MapResized); });
    addHook(QLatin1String(MainHooks::SplitMoved), [] { onController(&MapController::MapResized); });
}
