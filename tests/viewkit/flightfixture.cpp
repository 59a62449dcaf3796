/*
 * Sets the global loaded-flight state and the view states into a known condition for tests.
 * ResetViews clears the flight and each view's state. LoadSyntheticFlight writes fixes from a
 * callback into the 1-based track arrays, then DeriveAfterRead computes speeds and ranges and
 * opens the whole flight for the flight and barogram ranges. LoadSyntheticFlight does not reset
 * first, so callers reset as needed; LoadIgcForTest resets, reads a file and runs the track
 * checks.
 */
#include "flightfixture.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/trackchecks.h"
#include "mainprogram/flight/trackreader.h"
#include "mainprogram/views/barogramseries.h"
#include "mainprogram/map/flightviewsources.h"
#include "mainprogram/views/frecordchart.h"
#include "mainprogram/views/perspectiveprojection.h"
#include "mainprogram/views/polarseries.h"
#include "platform/datetime.h"

#include <cmath>

void ResetViews()
{
    ResetLoadedFlight();
    ResetBarogrammState();
    ResetPolarState();
    ResetPerspectiveState();
    fRecordState() = FRecordState{};
    flightViewSources() = FlightViewSources{};
}

void DeriveAfterRead()
{
    LoadedFlight &lf = loadedFlight();
    SpeedBerechnen(lf);
    ComputeTrackRanges(lf);
    // Both ranges cover points 1 to TrackPointCount. The replot flags make the barogram and polar
    // views rebuild from the new data.
    lf.FlightFirstPoint = 1;
    lf.FlightLastPoint = lf.TrackPointCount;
    lf.BaroViewFirst = 1;
    lf.BaroViewLast = lf.TrackPointCount;
    lf.BaroReplot = true;
    lf.PolarReplot = true;
}

void LoadSyntheticFlight(int n, const std::function<SyntheticFix(int)> &fix)
{
    LoadedFlight &lf = loadedFlight();
    const double start = rtl::EncodeDate(2023, 7, 1) + 0.5;
    // The arrays are 1-based and index 0 is left alone. Times are day fractions: seconds divided
    // by SecsPerDay, added to the start value.
    for (int i = 1; i <= n; ++i) {
        const SyntheticFix f = fix(i);
        lf.TrackLat[i] = f.latDeg * DegToRad;
        lf.TrackLon[i] = f.lonDeg * DegToRad;
        lf.TrackTime[i] = start + f.seconds / rtl::SecsPerDay;
        lf.TrackAlt[i] = f.alt;
        lf.TrackGnssAlt[i] = f.gnssAlt;
        lf.TrackGround[i] = f.ground;
        lf.TrackValid[i] = f.valid;
        lf.TrackUsed[i] = f.valid;
    }
    lf.TrackPointCount = n;
    lf.FlightTitle = QStringLiteral("Test Pilot   1.7.2023");
    DeriveAfterRead();
}

void LoadCirclingFlight(int n, double period, bool clockwise)
{
    // Circles of 100 m radius drifting east with the wind, climbing 1 m/s.
    constexpr double radiusDeg = 100.0 / 111195.0;
    LoadSyntheticFlight(n, [&](int i) {
        SyntheticFix f;
        const double t = i - 1;
        const double a = 2 * M_PI * t / period * (clockwise ? 1 : -1);
        // Clockwise seen from above: north = cos, east = sin of a growing angle.
        f.latDeg = 47 + radiusDeg * std::cos(a);
        // Dividing by cos 47° turns the east distance into degrees of longitude at this latitude.
        // The t*2e-6 term drifts the circle east as time passes.
        f.lonDeg = 11 + (radiusDeg * std::sin(a) + t * 2e-6) / std::cos(47 * DegToRad);
        f.seconds = t;
        // Both altitudes rise 1 m for each second.
        f.alt = f.gnssAlt = 1000 + static_cast<int>(t);
        return f;
    });
}

bool LoadIgcForTest(const QString &path)
{
    ResetViews();
    LoadedFlight &lf = loadedFlight();
    const TrackReadResult read = ReadTrackFile(path, lf);
    // A file that gives no points returns false before the checks run.
    if (lf.TrackPointCount == 0)
        return false;
    RunTrackChecks(lf, read);
    return true;
}
