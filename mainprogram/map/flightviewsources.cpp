/*
 * Gives the flight views the map's current values through readers the map installs in one
 * function-local instance, and falls back to defaults while a reader is empty. TrackExtent scans
 * the loaded flight's fixes to give the fallback extent.
 */
#include "mainprogram/map/flightviewsources.h"

#include "mainprogram/flight/loadedflight.h"

#include <algorithm>

FlightViewSources &flightViewSources()
{
    static FlightViewSources s;
    return s;
}

int CurrentTrackColorModel()
{
    const auto &f = flightViewSources().TrackColorModel;
    return f ? f() : 0;
}

MapExtent CurrentMapExtent()
{
    const auto &f = flightViewSources().MapView;
    return f ? f() : TrackExtent();
}

ResultLegs CurrentResultLegs()
{
    const auto &f = flightViewSources().Legs;
    return f ? f() : ResultLegs{};
}

MapExtent TrackExtent()
{
    const LoadedFlight &lf = loadedFlight();
    MapExtent e;
    // Fixes are 1-based, so index 0 is never read. With no fixes every side stays 0.
    if (lf.TrackPointCount < 1)
        return e;
    e.North = e.South = lf.TrackLat[1];
    e.East = e.West = lf.TrackLon[1];
    for (int i = 2; i <= lf.TrackPointCount; ++i) {
        e.North = std::max(e.North, lf.TrackLat[i]);
        e.South = std::min(e.South, lf.TrackLat[i]);
        e.East = std::max(e.East, lf.TrackLon[i]);
        e.West = std::min(e.West, lf.TrackLon[i]);
    }
    return e;
}
