#pragma once
// The cross-country result of the loaded flight: what the optimiser found
// (the fifteen route indices, the route lengths and the closing distances),
// what the score panel made of it (points and the claimed kind) and the
// route of the best-N-turnpoints command.
//
// The optimiser command and the score panel write it; the map, the online
// submission, the KML export and the halving of the fixes read it. Track
// indices are 1-based; 0 means that nothing was found.

#include "mainprogram/flight/optimiser.h"

#include <array>
#include <vector>

struct XcResult {
    // Free distance: start, turnpoints 1 to 3, finish.
    int FreeStartIdx = 0;
    int FreeTp1Idx = 0;
    int FreeTp2Idx = 0;
    int FreeTp3Idx = 0;
    int FreeGoalIdx = 0;
    // Flat triangle.
    int TriStartIdx = 0;
    int TriTp1Idx = 0;
    int TriTp2Idx = 0;
    int TriTp3Idx = 0;
    int TriGoalIdx = 0;
    // FAI triangle.
    int FaiStartIdx = 0;
    int FaiTp1Idx = 0;
    int FaiTp2Idx = 0;
    int FaiTp3Idx = 0;
    int FaiGoalIdx = 0;

    // Central angles (radians): the four legs of the free distance, the
    // perimeters of the triangles' turnpoints and their start-to-finish
    // closings.
    double FreeAngle = 0;
    double TriangleAngle = 0;
    double FaiAngle = 0;
    double TriangleClosingAngle = 0;
    double FaiClosingAngle = 0;

    // "Global"/"FAI10kmCheck" as the last run read it (the map draws by it).
    bool Fai10kmCheck = false;

    // Points of the three kinds and the claimed kind(s), by the score panel.
    double FreeScore = 0;
    double TriangleScore = 0;
    double FaiScore = 0;
    bool BestIsFree = false;
    bool BestIsTriangle = false;
    bool BestIsFai = false;

    // Best N turnpoints: track indices in flight order (0-based list).
    std::vector<int> MultiRoute;

    XcRoute FreeRoute() const { return {FreeStartIdx, FreeTp1Idx, FreeTp2Idx, FreeTp3Idx, FreeGoalIdx}; }
    XcRoute TriangleRoute() const { return {TriStartIdx, TriTp1Idx, TriTp2Idx, TriTp3Idx, TriGoalIdx}; }
    XcRoute FaiRoute() const { return {FaiStartIdx, FaiTp1Idx, FaiTp2Idx, FaiTp3Idx, FaiGoalIdx}; }

    // The fifteen route indices, free distance, flat triangle, FAI triangle,
    // each start, turnpoints, finish (for the halving, which renumbers them).
    std::array<int *, 15> RouteIndices();

    // Takes over the routes, lengths and closings of an optimiser run.
    void SetRoutes(const OptimiserResult &result);
};

XcResult &xcResult();

// What the program reset forgets: every route, length, score and claim.
void ResetXcResult();

// "Global"/"MaxOptimierung" as the optimiser's point limit, set by the
// activation and the settings command (optText).
constexpr int OptimiserPointLimitDefault = 2048;
int &OptimiserPointLimit();
