#include "mainprogram/devices/registerdevicewindows.h"

#include "mainprogram/flight/commandnames.h"
#include "mainprogram/flight/registry.h"

void registerDeviceWindows()
{
    // Each unit of this library adds its commands and show routines here.
}
