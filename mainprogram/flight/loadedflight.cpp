/*
 * Holds the program's single loaded flight and the operations that keep its per-fix arrays in
 * step. forEachFixArray names every per-fix array once, and the constructor, MoveFix, ClearFix,
 * RemoveFixes and Compact each apply one element operation through it, so every listed array, the
 * fix texts' spans included, moves the same way. ClearFileRecords empties what a read fills in;
 * ResetLoadedFlight adds the counts, limits and scales, and neither resizes nor clears the per-fix
 * arrays.
 */
#include "mainprogram/flight/loadedflight.h"

#include "platform/memory.h"

namespace {

constexpr size_t ArraySize = TrackCapacity + 1;

// Applies f to every per-fix array; the one place that lists them all.
template <typename F>
void forEachFixArray(LoadedFlight &lf, F &&f)
{
    f(lf.TrackLat);
    f(lf.TrackLon);
    f(lf.TrackTime);
    f(lf.TrackAlt);
    f(lf.TrackGnssAlt);
    f(lf.TrackGround);
    // Starts at 1, so element 0 of TrackExt is never sized or moved here.
    for (int k = 1; k <= MaxExtensions; ++k)
        f(lf.TrackExt[k]);
    f(lf.TrackValid);
    f(lf.TrackUsed);
    f(lf.TrackInAirspace);
    f(lf.TrackSpeed);
    f(lf.TrackVario);
    f(lf.TrackColors);
    f(lf.TrackColors2);
    f(lf.TrackAirspaceColor);
    f(lf.TrackAirspaceCeiling);
    f(lf.TrackAirspaceFloor);
    f(lf.TrackAirspaceHit);
    f(lf.TrackLegMark);
    f(lf.BRecordLines.spans());
    f(lf.BRecordLineNumbers);
}

} // namespace

LoadedFlight::LoadedFlight()
{
    // Some megabytes written at once: their pages are made present in one
    // step each (the program makes its flight before the first file).
    forEachFixArray(*this, [](auto &a) {
        a.reserve(ArraySize);
        rtl::PrefaultForWrite(a.data(), ArraySize * sizeof(a[0]));
        a.assign(ArraySize, {});
    });
}

void LoadedFlight::MoveFix(int from, int to)
{
    if (from == to)
        return;
    forEachFixArray(*this, [from, to](auto &a) { a[to] = std::move(a[from]); });
}

void LoadedFlight::ClearFix(int i)
{
    forEachFixArray(*this, [i](auto &a) { a[i] = {}; });
}

// Clamps to 1 .. TrackPointCount; with 10 fixes, removing 3 .. 5 moves fixes 6 .. 10 onto 3 .. 7
// and leaves a count of 7.
void LoadedFlight::RemoveFixes(int first, int last)
{
    if (first < 1)
        first = 1;
    if (last > TrackPointCount)
        last = TrackPointCount;
    if (first > last)
        return;
    const int removed = last - first + 1;
    forEachFixArray(*this, [&](auto &a) {
        std::move(a.begin() + last + 1, a.begin() + TrackPointCount + 1, a.begin() + first);
    });
    TrackPointCount -= removed;
}

// A fix whose index lies beyond `keep` is kept; with keep {-, 1, 0, 1} and 3 fixes, fix 1 stays,
// fix 2 goes and fix 3 becomes fix 2, leaving a count of 2.
void LoadedFlight::Compact(const std::vector<uint8_t> &keep)
{
    int to = 0;
    for (int from = 1; from <= TrackPointCount; ++from) {
        if (from < static_cast<int>(keep.size()) && !keep[from])
            continue;
        MoveFix(from, ++to);
    }
    TrackPointCount = to;
}

LoadedFlight &loadedFlight()
{
    // A function-local static, so the flight and its arrays are made on the first call.
    static LoadedFlight lf;
    return lf;
}

void ClearFileRecords(LoadedFlight &lf)
{
    lf.IExtCount = 0;
    lf.IExtStart = {};
    lf.IExtLength = {};
    lf.IExtCode = {};
    lf.EnlPresent = false;
    lf.EnlIndex = 0;
    lf.TdsIndex = lf.TdsDivisor = 0;
    lf.LadIndex = 0;
    lf.LadDivisor = 0;
    lf.LodIndex = 0;
    lf.LodDivisor = 0;
    lf.InvalidFixCount = 0;
    lf.PressureAltMax = 0;
    lf.PressureAltSeen = false;
    lf.DroppedFixCount = 0;
    lf.BRecordCount = 0;
    lf.HeaderLines.clear();
    lf.OtherLines.clear();
    lf.IgcTextLines.clear();
    lf.CRecordPoints.clear();
    lf.FRecords.clear();
    lf.IgcFileName.clear();
    lf.FlightNumber = 0;
    lf.FlightTitle.clear();
    lf.FlightTitleIsDate = false;
    lf.LongGapFound = false;
    lf.AutoStartPoint = 1;
}

void ResetLoadedFlight()
{
    LoadedFlight &lf = loadedFlight();
    ClearFileRecords(lf);
    lf.TrackPointCount = 0;
    lf.FlightFirstPoint = 0;
    lf.FlightLastPoint = 0;
    lf.TrackAltHigh = 0;
    lf.TrackAltLow = 0;
    lf.GroundHigh = 0;
    lf.SpeedScaleTop = 0;
    lf.VarioScaleTop = 0;
    lf.VarioScaleBottom = 0;
    lf.LongGapCount = 0;
    lf.LargestGapIndex = 0;
    lf.BaroViewFirst = 0;
    lf.BaroViewLast = 0;
}
