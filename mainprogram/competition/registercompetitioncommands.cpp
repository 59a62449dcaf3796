#include "mainprogram/competition/registercompetitioncommands.h"

#include "mainprogram/flight/commandnames.h"
#include "mainprogram/flight/registry.h"

void registerCompetitionCommands()
{
    // Each unit of this library adds its commands and show routines here.
}
