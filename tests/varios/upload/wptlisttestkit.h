#pragma once
// The program's waypoint list as the transfer window's tests load it.

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/geodata/waypointreader.h"

#include <vector>

namespace wpttest {

inline TWpt Waypoint(const char *name, const char *description, double latDeg, double lonDeg, int altitude)
{
    TWpt w;
    w.Name = QString::fromUtf8(name);
    w.Description = QString::fromUtf8(description);
    w.Lat = latDeg * DegToRad;
    w.Lon = lonDeg * DegToRad;
    w.Altitude = altitude;
    return w;
}

// Entries 1 .. n of the list.
inline void LoadWaypoints(const std::vector<TWpt> &list)
{
    WaypointData &d = waypointData();
    d.WptList.assign(1, TWpt());
    d.WptList.insert(d.WptList.end(), list.begin(), list.end());
    d.WptCount = int(list.size());
}

} // namespace wpttest
