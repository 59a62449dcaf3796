#include "mainprogram/instruments/operation.h"

#include "mainprogram/instruments/clock.h"

DeviceClock &OperationContext::clock() const
{
    return deviceClock();
}
