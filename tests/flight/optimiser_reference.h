#pragma once
// The cross-country optimiser written loop by loop as the rules describe it,
// with the same mends, for comparison with the fast one. Slow on purpose.

#include "mainprogram/flight/optimiser.h"

struct ReferenceOptions {
    // Rescan every start and finish pair of the fine closing search, as the
    // rules read; false remembers the pairs already scanned (the result is
    // the same, which the small random tracks prove with true).
    bool fullClosingRescan = true;
    // false: the fine triangle takes candidates whatever their closing (the
    // unmended search), to show what the mend prevents.
    bool mended = true;
};

// Distances are always TestCentralAngle's; settings.centralAngle is not read.
OptimiserResult ReferenceOptimise(const OptimiserTrack &track, const OptimiserSettings &settings,
                                  const ReferenceOptions &options = {});

// Haversine on the FAI sphere, the distance rule of the tests.
double TestCentralAngle(double lat1, double lon1, double lat2, double lon2);
constexpr double TestEarthRadiusKm = 6371.0;
