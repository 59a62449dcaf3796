#include "mainprogram/devices/registerdevicewindows.h"

#include "mainprogram/devices/digifly/formdigifly.h"
#include "mainprogram/devices/flymaster/formflymasterb1.h"
#include "mainprogram/devices/flymaster/formflymastersd.h"
#include "mainprogram/devices/garmin/formgps.h"
#include "mainprogram/devices/mtk/formmtk.h"
#include "mainprogram/devices/skytraq/formnavin.h"
#include "mainprogram/devices/syride/formsysnav.h"
#include "mainprogram/devices/wintec/formwintec.h"
#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/windowbase/registry.h"

#include <memory>

void registerDeviceWindows()
{
    // Each unit of this library adds its commands and show routines here.
    registerShowRoutine(QLatin1String(ShowRoutines::ShowFlymasterSD), PlainShowRoutine(&::ShowFlymasterSD));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowFlymaster), PlainShowRoutine(&::ShowFlymaster));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowGPS), PlainShowRoutine(&::ShowGPS));
    // The loggers' windows keep whether their last read-out came whole: an
    // erase in a later showing still warns after one that did not.
    registerShowRoutine(QLatin1String(ShowRoutines::ShowNAVIN), ReadOutKeepingShowRoutine(&::ShowNAVIN));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowSkytraq), ReadOutKeepingShowRoutine(&::ShowSkytraq));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowMTK), ReadOutKeepingShowRoutine(&::ShowMTK));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowWintec), ReadOutKeepingShowRoutine(&::ShowWintec));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowDigifly), PlainShowRoutine(&::ShowDigifly));
    // The Syride window's chosen device and flights stay from one showing
    // to the next: its driver lives with the routine.
    const auto syride = std::make_shared<SyrideDriver>();
    registerShowRoutine(QLatin1String(ShowRoutines::ShowSyrideV3), [syride](const QString &) {
        ShowSyrideV3(syride);
        return false;
    });
}
