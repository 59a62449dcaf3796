#pragma once
// Best N turnpoints: the route through N track points, in flight order,
// whose summed leg length is greatest (experimental; drawn, not scored).
// Pure: the dialog asks for N and the map draws the route.

#include "mainprogram/flight/optimiser.h"

#include <QString>
#include <cstddef>
#include <vector>

enum class BestTurnpointsOutcome {
    Done,
    Cancelled,     // N below 2: nothing computed
    TooLarge,      // the distance table would not fit in memory; nothing computed
};

struct BestTurnpointsResult {
    BestTurnpointsOutcome outcome = BestTurnpointsOutcome::Cancelled;
    std::vector<int> route;     // MultiRoute: N track indices from the first to the finish
    std::size_t tableBytes = 0;
};

struct BestTurnpointsSettings {
    CentralAngleFunction centralAngle = nullptr;   // nullptr: CentralAngle (sphere or ellipsoid)
    int threads = 0;                               // 0: every core
    std::size_t memoryLimit = 0;                   // 0: half the physical memory
};

// Every track point takes part, valid and used or not. Progress stages 1 to
// 3 ("Optimieren... (n)"), positions up to 100, on the calling thread.
BestTurnpointsResult BestTurnpoints(const OptimiserTrack &track, int n,
                                    const BestTurnpointsSettings &settings = {},
                                    const OptimiserProgress &progress = {});

// The message of a refused run, empty otherwise.
QString BestTurnpointsMessage(const BestTurnpointsResult &result, int pointCount,
                              const TextTranslator &translate = {});
