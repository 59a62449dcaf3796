#include "mainprogram/devices/registerdevicewindows.h"

#include "mainprogram/devices/flymaster/formflymasterb1.h"
#include "mainprogram/devices/flymaster/formflymastersd.h"
#include "mainprogram/flight/commandnames.h"
#include "mainprogram/flight/registry.h"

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

void registerDeviceWindows()
{
    // Each unit of this library adds its commands and show routines here.
    registerShowRoutine(QLatin1String(ShowRoutines::ShowFlymasterSD), plain(&::ShowFlymasterSD));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowFlymaster), plain(&::ShowFlymaster));
}
