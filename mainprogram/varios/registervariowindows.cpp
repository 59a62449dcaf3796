#include "mainprogram/varios/registervariowindows.h"

#include "mainprogram/varios/aircotec/formtopnav.h"
#include "mainprogram/varios/mlr/formmlr.h"
#include "mainprogram/varios/mlr/renschler.h"
#include "mainprogram/varios/upload/formwptcomm.h"
#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/windowbase/registry.h"

void registerVarioWindows()
{
    // Each unit of this library adds its commands and show routines here.
    registerShowRoutine(QLatin1String(ShowRoutines::ShowMLR), PlainShowRoutine(&::ShowMLR));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowRenschler), PlainShowRoutine(&::ShowRenschler));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowTopNav), PlainShowRoutine(&::ShowTopNav));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowWPTcomm), PlainShowRoutine(&::ShowWPTcomm));
}
