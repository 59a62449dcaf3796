#pragma once
// The cross-country optimiser written loop by loop as the rules describe it,
// with the same mends, for comparison with the fast one. Slow on purpose.

#include "mainprogram/flight/optimiser.h"

struct ReferenceOptions {
    // true: every fine triangle candidate is closed by its own shortest
    // start-finish pair and counts only within the 20 % rule (the mend).
    // false: the search as the rules read, with one closing that only falls
    // and is used whether or not its start and finish suit the candidate, to
    // show what the mend prevents.
    bool mended = true;
    // Unmended search only: rescan every start and finish pair of its
    // closing search, as the rules read; false remembers the pairs already
    // scanned (the same result, much faster).
    bool fullClosingRescan = true;
};

// Distances are always TestCentralAngle's; settings.centralAngle is not read.
OptimiserResult ReferenceOptimise(const OptimiserTrack &track, const OptimiserSettings &settings,
                                  const ReferenceOptions &options = {});

// Haversine on the FAI sphere, the distance rule of the tests.
double TestCentralAngle(double lat1, double lon1, double lat2, double lon2);
constexpr double TestEarthRadiusKm = 6371.0;
