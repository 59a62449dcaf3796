/*
 * Holds the main window's barogram clock and does the arithmetic of laying a barogram over the
 * track: the offset each mode gives, the interpolated altitude at a barogram-clock time, and the
 * pass that sets every fix's altitude and the track's altitude range.
 */
#include "mainprogram/flight/baroclock.h"

#include "platform/rtl.h"

#include <algorithm>
#include <cmath>

BaroClockState &baroClock()
{
    // One state for the whole program; ResetBaroClock overwrites it with the defaults, AsRecorded
    // and offset 0.
    static BaroClockState state;
    return state;
}

void ResetBaroClock()
{
    baroClock() = BaroClockState();
}

double BaroClockOffsetFor(BaroClockMode mode, const BarogramView &baro, const LoadedFlight &flight)
{
    if (!baro.IsPresent() || flight.TrackPointCount < 1)
        return 0;
    switch (mode) {
    case BaroClockMode::SyncAtSwitchOff:
        // Time of the last sample minus time of the last fix. Example: StartTime 0.5, 3 samples,
        // Interval 0.001 gives a last sample at 0.502; a last fix at 0.5 gives offset 0.002, so
        // that fix reads 0.5 + 0.002, the last sample.
        return baro.StartTime + (baro.SampleCount - 1) * baro.Interval - flight.TrackTime[flight.TrackPointCount];
    case BaroClockMode::SyncAtSwitchOn:
        return baro.StartTime - flight.TrackTime[1];
    case BaroClockMode::AsRecorded:
    case BaroClockMode::Entered:
        break;
    }
    return 0;
}

double EnteredBaroClockOffset(double timeOfDay, bool baroClockBehind)
{
    return baroClockBehind ? -timeOfDay : timeOfDay;
}

int32_t BaroAltitudeAt(const BarogramView &baro, rtl::TDateTime baroClockTime)
{
    if (!baro.IsPresent())
        return 0;
    // In whole milliseconds, the resolution of every time the program
    // keeps, so that a fix halfway between two samples is exactly halfway.
    const int64_t intervalMs = std::max<int64_t>(1, std::llround(baro.Interval * rtl::MSecsPerDay));
    const int64_t elapsedMs = std::llround((baroClockTime - baro.StartTime) * rtl::MSecsPerDay);
    if (elapsedMs < 0)
        return 0;
    // Example: interval 2000 ms, elapsed 5000 ms gives k 3 and rest 1000, so f is 0.5 and the
    // result lies halfway between samples 3 (at 4000 ms) and 4 (at 6000 ms).
    const int64_t k = elapsedMs / intervalMs + 1;   // the sample at or before the time
    const int64_t rest = elapsedMs % intervalMs;
    // At the last sample only an exact hit is allowed, because any rest would need sample k + 1.
    if (k > baro.SampleCount || (k == baro.SampleCount && rest != 0))
        return 0;
    if (rest == 0)
        return baro.Altitude[k];
    const double f = static_cast<double>(rest) / static_cast<double>(intervalMs);
    return static_cast<int32_t>(rtl::Trunc((1 - f) * baro.Altitude[k] + f * baro.Altitude[k + 1] + 0.5));
}

void BaroZeiten(LoadedFlight &flight, const BarogramView &baro, double offset)
{
    if (!baro.IsPresent())
        return;
    const int n = std::clamp(flight.TrackPointCount, 0, TrackCapacity);
    int first = 0;
    int last = 0;
    for (int i = 1; i <= n; ++i) {
        flight.TrackAlt[i] = BaroAltitudeAt(baro, flight.TrackTime[i] + offset);
        // first and last mark the span of fixes with a positive altitude; a reading of 0 or below
        // inside that span stays as it is.
        if (flight.TrackAlt[i] > 0) {
            if (first == 0)
                first = i;
            last = i;
        }
    }
    // The barogram's first and last values hold outside its time span.
    if (first > 0) {
        for (int i = 1; i < first; ++i)
            flight.TrackAlt[i] = flight.TrackAlt[first];
        for (int i = last + 1; i <= n; ++i)
            flight.TrackAlt[i] = flight.TrackAlt[last];
    }

    int high = 0;
    // Only altitudes of at least 1 lower it, so it stays TrackAltLowNone when no fix has one.
    int low = TrackAltLowNone;
    for (int i = 1; i <= n; ++i) {
        high = std::max(high, static_cast<int>(flight.TrackAlt[i]));
        if (flight.TrackAlt[i] >= 1)
            low = std::min(low, static_cast<int>(flight.TrackAlt[i]));
    }
    flight.TrackAltHigh = high;
    flight.TrackAltLow = low;
    flight.PressureAltSeen = high > 0;
}
