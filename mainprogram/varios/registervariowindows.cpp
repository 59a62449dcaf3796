#include "mainprogram/varios/registervariowindows.h"

#include "mainprogram/varios/vollogger/formvollog.h"

#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/windowbase/registry.h"

void registerVarioWindows()
{
    // Each unit of this library adds its commands and show routines here.
    registerShowRoutine(QLatin1String(ShowRoutines::ShowVolLogger), PlainShowRoutine(&::ShowVolLogger));
}
