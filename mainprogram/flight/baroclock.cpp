#include "mainprogram/flight/baroclock.h"

#include "platform/rtl.h"

#include <algorithm>
#include <cmath>

namespace {

// TrackAltLow when no fix has an altitude of at least 1 m.
constexpr int NoLowAltitude = 100000;
// Positions this close to a sample (in samples) are on it: an offset
// computed to put a sample on a fix must not miss it by a rounding error.
constexpr double OnSampleTolerance = 1e-6;

} // namespace

BaroClockState &baroClock()
{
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
    // Position on the samples: 1 at sample 1, SampleCount at the last.
    double position = (baroClockTime - baro.StartTime) / baro.Interval + 1;
    const double nearest = std::round(position);
    if (std::fabs(position - nearest) < OnSampleTolerance)
        position = nearest;
    if (!(position >= 1) || position > baro.SampleCount)
        return 0;
    if (position == baro.SampleCount)
        return baro.Altitude[baro.SampleCount];
    const int k = static_cast<int>(rtl::Trunc(position));
    const double f = position - k;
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
    int low = NoLowAltitude;
    for (int i = 1; i <= n; ++i) {
        high = std::max(high, static_cast<int>(flight.TrackAlt[i]));
        if (flight.TrackAlt[i] >= 1)
            low = std::min(low, static_cast<int>(flight.TrackAlt[i]));
    }
    flight.TrackAltHigh = high;
    flight.TrackAltLow = low;
    flight.PressureAltSeen = high > 0;
}
