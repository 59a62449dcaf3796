#pragma once
// Tracks for the optimiser tests: 1-based arrays like the loaded flight's.

#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/optimiser.h"
#include "mainprogram/flight/trackreader.h"

#include <QString>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

struct TestTrack {
    std::vector<double> lat{0};
    std::vector<double> lon{0};
    std::vector<double> time{0};
    std::vector<uint8_t> valid{0};
    std::vector<uint8_t> used{0};
    int firstPoint = 1;
    int lastPoint = -1;   // -1: the last fix

    int count() const { return static_cast<int>(lat.size()) - 1; }
    void add(double latRad, double lonRad, double days, bool ok = true)
    {
        lat.push_back(latRad);
        lon.push_back(lonRad);
        time.push_back(days);
        valid.push_back(ok);
        used.push_back(ok);
    }
    // One fix per second at the given position in degrees.
    void addDeg(double latDeg, double lonDeg)
    {
        add(latDeg * std::numbers::pi / 180, lonDeg * std::numbers::pi / 180, count() / 86400.0);
    }
    OptimiserTrack view() const
    {
        OptimiserTrack t;
        t.pointCount = count();
        t.lat = lat.data();
        t.lon = lon.data();
        t.time = time.data();
        t.valid = valid.data();
        t.used = used.data();
        t.flightFirstPoint = firstPoint;
        t.flightLastPoint = lastPoint < 0 ? count() : lastPoint;
        return t;
    }
    // The fixes of a track file as the program reads them.
    static TestTrack fromFile(const QString &path)
    {
        LoadedFlight lf;
        ReadTrackFile(path, lf);
        TestTrack t;
        for (int i = 1; i <= lf.TrackPointCount; ++i) {
            t.add(lf.TrackLat[i], lf.TrackLon[i], lf.TrackTime[i], lf.TrackValid[i]);
            t.used.back() = lf.TrackUsed[i];
        }
        t.firstPoint = lf.FlightFirstPoint;
        t.lastPoint = lf.FlightLastPoint;
        return t;
    }
};

// Random flights of a few kinds, near 47 N 8 E. ZigZag flies legs of a few
// fixes to and fro, so that its corners fall between samples; Flat drifts one
// way with a little sideways noise, as a long flat flight does.
enum class TrackShape { Wander, Grid, Triangle, Line, ZigZag, Flat };

inline TestTrack RandomTrack(unsigned seed, int n, TrackShape shape)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    TestTrack t;
    double lat = 47.0, lon = 8.0, heading = unit(rng) * 360;
    const double kmLat = 1 / 111.2, kmLon = 1 / 75.8;
    for (int i = 0; i < n; ++i) {
        switch (shape) {
        case TrackShape::Wander: {
            heading += (unit(rng) - 0.5) * 90;
            const double step = 0.1 + unit(rng) * 0.9;
            lat += std::cos(heading * std::numbers::pi / 180) * step * kmLat;
            lon += std::sin(heading * std::numbers::pi / 180) * step * kmLon;
            break;
        }
        case TrackShape::Grid:
            // Few distinct positions: equal distances and ties everywhere.
            lat += (static_cast<int>(unit(rng) * 3) - 1) * 2 * kmLat;
            lon += (static_cast<int>(unit(rng) * 3) - 1) * 2 * kmLon;
            break;
        case TrackShape::Triangle: {
            const double corner[4][2] = {{0, 0}, {12, 3}, {4, 14}, {0, 0}};
            const double s = 3.0 * i / n;
            const int c = std::min(static_cast<int>(s), 2);
            const double f = s - c;
            const double x = corner[c][0] + (corner[c + 1][0] - corner[c][0]) * f + (unit(rng) - 0.5) * 1.5;
            const double y = corner[c][1] + (corner[c + 1][1] - corner[c][1]) * f + (unit(rng) - 0.5) * 1.5;
            lat = 47.0 + y * kmLat;
            lon = 8.0 + x * kmLon;
            break;
        }
        case TrackShape::Line:
            lat += 0.5 * kmLat;
            break;
        case TrackShape::ZigZag: {
            if (i % 7 == 0)
                heading = (i / 7) % 2 ? 60 + unit(rng) * 20 : -60 - unit(rng) * 20;
            const double step = 0.3 + unit(rng) * 0.4;
            lat += std::cos(heading * std::numbers::pi / 180) * step * kmLat;
            lon += std::sin(heading * std::numbers::pi / 180) * step * kmLon;
            break;
        }
        case TrackShape::Flat:
            lat += (0.4 + (unit(rng) - 0.5) * 0.2) * kmLat;
            lon += (unit(rng) - 0.5) * 0.3 * kmLon;
            break;
        }
        t.addDeg(lat, lon);
    }
    return t;
}
