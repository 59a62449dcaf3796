/*
 * Registers the main window's flight commands: first the IGC file commands, then the track point
 * list commands.
 */
#include "mainprogram/mainwindow/registerflightcommands.h"

#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/mainwindow/igcfilecommands.h"
#include "mainprogram/mainwindow/pointlistwindow.h"
#include "mainprogram/windowbase/registry.h"

void registerFlightCommands()
{
    // The flight commands of the main window.
    registerIgcFileCommands();
    RegisterPointListCommands();
}
