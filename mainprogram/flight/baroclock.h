#pragma once
// The barogram clock: laying a barogram (pressure altitudes at a fixed
// interval, on the variometer's own clock) over the loaded track.
//
// Every fix gets the barogram's altitude at its time, read on the barogram
// clock: a fix at GPS time t reads the barogram at t + BaroClockOffset.
// Sample i (1-based) of a barogram lies at StartTime + (i - 1) * Interval, as
// the variometer windows hand it over.
//
// The offset has four modes (the menu "Zeitverschiebung Barogramm"); every
// change of mode or of the entered offset applies the barogram again.

#include "mainprogram/flight/loadedflight.h"
#include "platform/datetime.h"

#include <cstdint>

// Greatest number of samples a barogram holds.
constexpr int BaroSampleCapacity = 22000;

// A barogram as the clock reads it; the samples belong to the caller.
struct BarogramView {
    const int16_t *Altitude = nullptr;   // Altitude[1 .. SampleCount], metres
    int SampleCount = 0;
    rtl::TDateTime StartTime = 0;        // time of sample 1 on the barogram clock
    double Interval = 0;                 // days between samples; > 0 for a barogram

    bool IsPresent() const { return Interval > 0 && Altitude != nullptr && SampleCount > 0; }
};

enum class BaroClockMode {
    AsRecorded,        // "wie aufgezeichnet": offset 0
    SyncAtSwitchOff,   // "sync. bei Ausschalten": the last sample on the last fix
    SyncAtSwitchOn,    // "sync. bei Einschalten": the first sample on the first fix
    Entered,           // "Verschiebung eingeben": the offset the user entered
};

// The main window's barogram clock. A new barogram starts at AsRecorded.
struct BaroClockState {
    BaroClockMode Mode = BaroClockMode::AsRecorded;
    // Barogram clock minus GPS time, days.
    double BaroClockOffset = 0;
};
BaroClockState &baroClock();
void ResetBaroClock();

// The offset of the three computed modes for this track and barogram (0 for
// AsRecorded, and when there is no track or no barogram). Entered has no
// computed offset and gives 0.
double BaroClockOffsetFor(BaroClockMode mode, const BarogramView &baro, const LoadedFlight &flight);

// The entered offset: a time of day (days), negated when the barogram clock
// is behind GPS time ("Barozeit geht nach").
double EnteredBaroClockOffset(double timeOfDay, bool baroClockBehind);

// The barogram's altitude at a time on the barogram clock: linear between
// the two samples around it, rounded half up; 0 outside the samples (and for
// a barogram that is not present).
int32_t BaroAltitudeAt(const BarogramView &baro, rtl::TDateTime baroClockTime);

// Applies the barogram to fixes 1 .. TrackPointCount: TrackAlt of each fix
// from the barogram at its time plus `offset`; fixes before the first (after
// the last) fix the barogram covers take that fix's altitude. Then
// TrackAltHigh, TrackAltLow (lowest of at least 1; 100000 when none) and
// PressureAltSeen (TrackAltHigh > 0). A barogram that covers no fix leaves
// every altitude 0. Nothing happens without a barogram.
void BaroZeiten(LoadedFlight &flight, const BarogramView &baro, double offset);
