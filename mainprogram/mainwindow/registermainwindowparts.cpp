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

void registerMainWindowParts()
{
    registerShowRoutine(QLatin1String(ShowRoutines::ShowAbout), PlainShowRoutine(&::ShowAbout));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowBarogramm), PlainShowRoutine(&::ShowBarogramm));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowFRecord), PlainShowRoutine(&::ShowFRecord));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowMemory), PlainShowRoutine(&::ShowMemory));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowPerspektive), PlainShowRoutine(&::ShowPerspektive));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowPolar), PlainShowRoutine(&::ShowPolar));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowStatistik), PlainShowRoutine(&::ShowStatistik));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowWelt), PlainShowRoutine(&::ShowWelt));
    registerMapCommands();
    registerBarogramAndSettingsCommands();
    registerXcCommands();
    registerGeodataCommands();
}
