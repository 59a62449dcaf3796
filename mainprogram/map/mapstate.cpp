/*
 * Keeps one MapState for the program and lets the flight views read parts of it through callbacks.
 */
#include "mainprogram/map/mapstate.h"

MapState &mapState()
{
    static MapState state;
    return state;
}

void InstallMapViewReaders()
{
    FlightViewSources &v = flightViewSources();
    // Each lambda reads mapState() when it is called, so readers always see the current extent and
    // legs, not those at install time.
    v.TrackColorModel = [] { return mapState().TrackColorModel; };
    v.MapView = [] { return mapState().Extent(); };
    v.Legs = [] { return mapState().Legs; };
}

void ResetMapState()
{
    MapState &s = mapState();
    // Fields not listed here, such as the mouse mode, picture size and relief settings, keep their
    // values across a reset.
    s.MapNorth = s.MapSouth = s.MapEast = s.MapWest = 0;
    s.MapDrawn = false;
    s.ZoomAllPending = false;
    s.ZoomToWaypoints = false;
    s.MapDragging = false;
    s.RingedPoint = 0;
    s.ScaleBarKm = 0;
    s.Legs.LegPointCount = 0;
    s.Legs.LegsClosed = false;
}
