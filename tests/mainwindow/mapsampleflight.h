#pragma once
// A flight for the map's tests and benchmark: the B records of an IGC file
// scanned into the loaded flight (positions, times, altitudes, validity) with
// the scale values the colour models need. Only what the map reads is filled.

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <cmath>

namespace mapsample {

inline double coordinate(const QByteArray &line, int at, int degreeDigits, char negative)
{
    const double deg = line.mid(at, degreeDigits).toDouble();
    const double min = line.mid(at + degreeDigits, 5).toDouble() / 1000.0;
    const double value = (deg + min / 60.0) * DegToRad;
    return line[at + degreeDigits + 5] == negative ? -value : value;
}

// Scales of the colour models over fixes 5 .. N - 5.
inline void finishFlight(LoadedFlight &f)
{
    const int n = f.TrackPointCount;
    f.FlightFirstPoint = 1;
    f.FlightLastPoint = n;
    f.AutoStartPoint = 1;
    f.TrackAltHigh = 0;
    f.TrackAltLow = 100000;
    f.SpeedScaleTop = 0;
    f.VarioScaleTop = 0;
    f.VarioScaleBottom = 0;
    for (int i = 5; i <= n - 5; ++i) {
        f.TrackAltHigh = std::max(f.TrackAltHigh, f.TrackAlt[i]);
        if (f.TrackAlt[i] > 0)
            f.TrackAltLow = std::min(f.TrackAltLow, f.TrackAlt[i]);
        const double dt = f.TrackTime[i + 1] - f.TrackTime[i];
        if (dt > 0) {
            const double angle = CentralAngle(f.TrackLat[i], f.TrackLon[i], f.TrackLat[i + 1], f.TrackLon[i + 1]);
            f.SpeedScaleTop = std::max(f.SpeedScaleTop, angle / dt);
            const double vario = (f.TrackAlt[i + 1] - f.TrackAlt[i]) / (dt * 86400.0);
            f.VarioScaleTop = std::max(f.VarioScaleTop, vario);
            f.VarioScaleBottom = std::min(f.VarioScaleBottom, vario);
        }
    }
}

// Reads the B records of an IGC file; false when it cannot be read.
inline bool loadIgcFixes(const QString &fileName, LoadedFlight &f)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    int n = 0;
    while (!file.atEnd() && n < TrackCapacity) {
        const QByteArray line = file.readLine().trimmed();
        if (line.size() < 35 || line[0] != 'B')
            continue;
        ++n;
        const double secs = line.mid(1, 2).toInt() * 3600 + line.mid(3, 2).toInt() * 60 + line.mid(5, 2).toInt();
        f.TrackTime[n] = 45227.0 + secs / 86400.0;
        f.TrackLat[n] = coordinate(line, 7, 2, 'S');
        f.TrackLon[n] = coordinate(line, 15, 3, 'W');
        f.TrackValid[n] = line[24] == 'A';
        f.TrackUsed[n] = f.TrackValid[n];
        const int pressure = line.mid(25, 5).toInt();
        const int gnss = line.mid(30, 5).toInt();
        f.TrackGnssAlt[n] = gnss;
        f.TrackAlt[n] = pressure != 0 ? pressure : gnss;
        f.TrackGround[n] = 0;
        f.TrackInAirspace[n] = false;
        f.TrackAirspaceColor[n] = 0;
    }
    f.TrackPointCount = n;
    finishFlight(f);
    return n > 0;
}

} // namespace mapsample
