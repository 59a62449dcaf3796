/*
 * A context made without a clock measures its waits on deviceClock().
 */
#include "mainprogram/instruments/operation.h"

#include "mainprogram/instruments/clock.h"

OperationContext::OperationContext()
    : m_clock(&deviceClock())
{
}
