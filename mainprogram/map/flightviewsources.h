#pragma once
// What the flight views read of the map: the track colour model, the view
// extent and the result legs shown. The map owns these values; it installs
// readers here once, so every view sees the map's current state when it
// draws. Until the map has installed its readers the views use colour by
// altitude, the track's own extent and no legs.

#include <array>
#include <functional>

struct MapExtent {
    double North = 0;   // radians
    double South = 0;
    double East = 0;
    double West = 0;
};

// The legs of the optimiser result as the map shows them: points 1 .. 5 of
// a closed figure (1-2-3-1 and the closing line 4-5) or of an open route.
struct ResultLegs {
    int LegPointCount = 0;
    std::array<double, 6> LegPointLat{};   // 1-based, radians
    std::array<double, 6> LegPointLon{};
    std::array<int, 6> LegPointAlt{};      // metres
    bool LegsClosed = false;
};

struct FlightViewSources {
    std::function<int()> TrackColorModel;
    std::function<MapExtent()> MapView;
    std::function<ResultLegs()> Legs;
};
FlightViewSources &flightViewSources();

// The values through the installed readers, or the defaults above.
int CurrentTrackColorModel();
MapExtent CurrentMapExtent();
ResultLegs CurrentResultLegs();

// The smallest box around fixes 1 .. TrackPointCount of the loaded flight;
// all 0 for an empty flight.
MapExtent TrackExtent();
