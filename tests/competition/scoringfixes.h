#pragma once
// Fixes of a synthetic flight as the scoring reads them.

#include "mainprogram/competition/taskscoring.h"

#include <vector>

// The view of 1-based position and time vectors (element 0 unused); the
// flight's limits are its first and last fix.
inline ScoringFixes FixesView(const std::vector<double> &lat, const std::vector<double> &lon,
                              const std::vector<double> &time)
{
    ScoringFixes f;
    f.Lat = lat.data();
    f.Lon = lon.data();
    f.Time = time.data();
    f.Count = static_cast<int>(lat.size()) - 1;
    f.FirstPoint = 1;
    f.LastPoint = f.Count;
    return f;
}
