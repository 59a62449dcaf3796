#pragma once
// The turnpoints that task types 5 to 7 choose on the track itself: the
// combination of fixes after task point 1 that gives the longest route from
// task point 1 over one, two or three turnpoints to an end point.
//
// Distances are whole tenths of a metre, Round(CentralAngle x EarthRadiusKm x
// 10000) with halves to even, and the searches are the coarse grids and the
// fine search of plus or minus ten fixes of the rule, with the first
// combination kept among equal sums. No distance table is kept (at 65 000
// fixes it would not fit in memory): every distance is computed when it is
// needed. A grid search fixes its middle index and takes the best of the
// indices on either side separately, which finds the same combination as
// trying every one, in a time that grows with the square of the fixes.

#include "mainprogram/competition/taskscoring.h"
#include "mainprogram/flight/loadedflight.h"   // TLatLon

#include <array>
#include <cstdint>
#include <functional>

struct OptimisedRoute {
    std::array<int, 5> Tp{0, 1, 1, 1, 1};   // 1 .. 4, 1 when nothing longer than 0 was found
    int64_t Sum = 0;                          // tenths of a metre
};

struct OptimisedSearch {
    int TaskType = 5;             // 5, 6 or 7
    TLatLon TaskPoint1;           // centre of task point 1
    int ReachedTp1 = 0;           // T1: the fix at which task point 1 was reached
    int Last = 0;                 // L: the last scorable fix
    int TakeoffIdx = 0;           // first fix of the take-off window (type 7's fine search)
    int Threads = 0;              // 0: every core
    std::function<void(int percent)> Progress;
};

OptimisedRoute SearchOptimisedRoute(const ScoringFixes &fixes, const OptimisedSearch &search);

// One entry of the distance table: a = 0 is task point 1's centre, else a
// fix; a <= b.
int32_t OptimisedDistance(const ScoringFixes &fixes, const TLatLon &taskPoint1, int a, int b);
