#include "mainprogram/varios/registervariowindows.h"

#include "mainprogram/flight/commandnames.h"
#include "mainprogram/flight/registry.h"

void registerVarioWindows()
{
    // Each unit of this library adds its commands and show routines here.
}
