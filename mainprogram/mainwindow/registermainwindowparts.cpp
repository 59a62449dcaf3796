#include "mainprogram/mainwindow/registermainwindowparts.h"

#include "mainprogram/flight/commandnames.h"
#include "mainprogram/flight/registry.h"

void registerMainWindowParts()
{
    // The map, the geodata readers and the flight views add their commands,
    // hooks and show routines here.
}
