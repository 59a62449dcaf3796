#pragma once
// A track reader (chosen by the extension) over fuzzed bytes.

#include "fuzzkit.h"

#include "mainprogram/flight/trackreader.h"

inline void ReadFuzzedTrack(const QString &fileName, const uint8_t *data, size_t size)
{
    // One flight for the whole run, as the program has: every read starts
    // from an empty per-read state, and the arrays are large to build.
    static LoadedFlight flight;
    // A small capacity: the thinning runs on short inputs too, and the
    // collector's storage is quick to make.
    TrackReadOptions options;
    options.Capacity = FuzzTrackCapacity;
    ReadTrack(fileName, FuzzBytes(data, size), flight, options);
}
