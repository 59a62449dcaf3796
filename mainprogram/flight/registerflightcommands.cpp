#include "mainprogram/flight/registerflightcommands.h"

#include "mainprogram/flight/commandnames.h"
#include "mainprogram/flight/igcwriter.h"
#include "mainprogram/flight/pointlist.h"
#include "mainprogram/flight/registry.h"

void registerFlightCommands()
{
    // Each unit of this library adds its commands and show routines here.
    registerIgcFileCommands();
    RegisterPointListCommands();
}
