#include "mainprogram/mainwindow/flightcommandwiring.h"

#include "mainprogram/flight/barogrammenu.h"
#include "mainprogram/flight/commandnames.h"
#include "mainprogram/flight/formsettings.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/mainformvalues.h"
#include "mainprogram/flight/registry.h"
#include "mainprogram/mainwindow/selectionlists.h"
#include "mainprogram/varios/barohandover.h"

#include <QMainWindow>

namespace {

// Runs the Flytec 40xx window on a memory file; an earlier barogram stays
// when the user takes none over.
bool showFlytecOnFile(const QString &fileName)
{
    const QString routine = QLatin1String(ShowRoutines::ShowFlytecVario);
    if (!hasShowRoutine(routine))
        return false;
    const BaroHandOver held = baroHandOver();
    BeginBaroHandOver();
    showWindow(routine, fileName);
    const bool handedOver = baroHandOver().BaroInterval > 0;
    if (!handedOver)
        baroHandOver() = held;
    return handedOver;
}

BarogramMenuContext barogramContext()
{
    BaroHandOver &h = baroHandOver();
    BarogramMenuContext ctx;
    ctx.Form = MainWindow();
    ctx.Flight = &loadedFlight();
    ctx.Baro = {&h.BaroAltitude, &h.BaroSampleCount, &h.BaroStartTime, &h.BaroInterval, &h.BaroSerialNumber,
                &h.BaroDeviceName};
    ctx.PressureSensorHeader = &mainFormValues().PressureSensorHeader;
    ctx.ShowFlytecVario = &showFlytecOnFile;
    ctx.RedrawMap = [] { runCommand(QLatin1String(MainCommands::KarteZeichnen)); };
    return ctx;
}

void barogramCommand(const char *name, void (*command)(BarogramMenuContext &))
{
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
    if (!form || form->property(ConnectedProperty).toBool())
        return;
    form->setProperty(ConnectedProperty, true);
    ConnectBaroOffsetControls(form, &barogramContext);
}

} // namespace

void registerBarogramAndSettingsCommands()
{
    barogramCommand("DateiffnenBarogramm1", &DateiffnenBarogramm1Click);
    barogramCommand(MainCommands::wieaufgezeichnet1Click, &wieaufgezeichnet1Click);
    barogramCommand("syncbeiAusschalten1", &syncbeiAusschalten1Click);
    barogramCommand("syncbeiEinschalten1", &syncbeiEinschalten1Click);
    barogramCommand("verschiebungeingeben1", &verschiebungeingeben1Click);
    connectOffsetControls();
    addHook(QLatin1String(MainHooks::FormShow), &connectOffsetControls);
    // The reset forgets the offset; the hand-over itself stays.
    addHook(QLatin1String(MainHooks::ProgramReset), [] { baroClock().BaroClockOffset = 0; });

    registerShowRoutine(QLatin1String(ShowRoutines::ShowSettings),
                        [](const QString &) { return ShowSettings(selectionLists()); });
}
