/*
 * Gives the single shared MapState, created on first use and kept for the whole run.
 */
#include "mainprogram/mainwindow/mapstate.h"

MapState &mapState()
{
    static MapState s;
    return s;
}
