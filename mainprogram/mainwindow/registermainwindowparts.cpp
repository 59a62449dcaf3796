/*
 * Registers the main window library with the program's registries. Each window's show routine goes
 * in under its name from ShowRoutines, wrapped by PlainShowRoutine. Then each command group
 * registers its own commands: map, barogram and settings, XC, geodata, task and export.
 */
#include "mainprogram/mainwindow/registermainwindowparts.h"

#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/windowbase/registry.h"
#include "mainprogram/mainwindow/aboutbox.h"
#include "mainprogram/mainwindow/exportcommands.h"
#include "mainprogram/mainwindow/flightcommandwiring.h"
#include "mainprogram/views/formbarogramm.h"
#include "mainprogram/view3d/formd3d.h"
#include "mainprogram/views/formfrecord.h"
#include "mainprogram/mainwindow/formmemory.h"
#include "mainprogram/views/formperspektive.h"
#include "mainprogram/views/formpolar.h"
#include "mainprogram/views/formstatistik.h"
#include "mainprogram/mainwindow/geodatacommands.h"
#include "mainprogram/map/mapcommands.h"
#include "mainprogram/mainwindow/taskcommands.h"
#include "mainprogram/mainwindow/xccommands.h"

void registerMainWindowParts()
{
    // The names are the registry keys that window commands look their show routine up by, as with
    // WindowCommandDesign::ShowRoutine.
    registerShowRoutine(QLatin1String(ShowRoutines::ShowAbout), PlainShowRoutine(&::ShowAbout));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowBarogramm), PlainShowRoutine(&::ShowBarogramm));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowFRecord), PlainShowRoutine(&::ShowFRecord));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowMemory), PlainShowRoutine(&::ShowMemory));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowPerspektive), PlainShowRoutine(&::ShowPerspektive));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowPolar), PlainShowRoutine(&::ShowPolar));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowStatistik), PlainShowRoutine(&::ShowStatistik));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowWelt), PlainShowRoutine(&::ShowWelt));
    // The command groups follow the show routines; each group's function registers its own
    // commands.
    registerMapCommands();
    registerBarogramAndSettingsCommands();
    registerXcCommands();
    registerGeodataCommands();
    registerTaskCommands();
    registerExportCommands();
}
