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

// `count` waypoints "Wp1" .. near 47° N 11° E, altitudes 1001 ...
inline void LoadNumbered(int count)
{
    std::vector<TWpt> list;
    for (int i = 1; i <= count; ++i)
        list.push_back(Waypoint(qPrintable(QStringLiteral("Wp%1").arg(i)), "Beschreibung", 47 + i / 100.0,
                                11 + i / 100.0, 1000 + i));
    LoadWaypoints(list);
}

} // namespace wpttest
