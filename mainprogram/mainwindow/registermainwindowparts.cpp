#include "mainprogram/mainwindow/registermainwindowparts.h"

#include "mainprogram/flight/commandnames.h"
#include "mainprogram/flight/registry.h"
#include "mainprogram/mainwindow/aboutbox.h"
#include "mainprogram/mainwindow/flightcommandwiring.h"
#include "mainprogram/mainwindow/formbarogramm.h"
#include "mainprogram/mainwindow/formd3d.h"
#include "mainprogram/mainwindow/formfrecord.h"
#include "mainprogram/mainwindow/formmemory.h"
#include "mainprogram/mainwindow/formperspektive.h"
#include "mainprogram/mainwindow/formpolar.h"
#include "mainprogram/mainwindow/formstatistik.h"
#include "mainprogram/mainwindow/geodatacommands.h"
#include "mainprogram/mainwindow/mapcommands.h"
#include "mainprogram/mainwindow/xccommands.h"

namespace {

// A window without a result of its own.
ShowRoutine plain(void (*show)())
{
    return [show](const QString &) {
        show();
        return false;
    };
}

} // namespace

void registerMainWindowParts()
{
    registerShowRoutine(QLatin1String(ShowRoutines::ShowAbout), plain(&::ShowAbout));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowBarogramm), plain(&::ShowBarogramm));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowFRecord), plain(&::ShowFRecord));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowMemory), plain(&::ShowMemory));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowPerspektive), plain(&::ShowPerspektive));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowPolar), plain(&::ShowPolar));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowStatistik), plain(&::ShowStatistik));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowWelt), plain(&::ShowWelt));
    registerMapCommands();
    registerBarogramAndSettingsCommands();
    registerXcCommands();
    registerGeodataCommands();
}
