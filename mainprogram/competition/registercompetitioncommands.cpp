#include "mainprogram/competition/registercompetitioncommands.h"

#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/windowbase/registry.h"

void registerCompetitionCommands()
{
    // Each unit of this library adds its commands and show routines here.
}
