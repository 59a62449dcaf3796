/*
 * Keeps the one shared XcResult and the optimiser's point limit as function-local statics, and
 * copies an optimiser run into the result.
 */
#include "mainprogram/flight/xcresult.h"

std::array<int *, 15> XcResult::RouteIndices()
{
    return {&FreeStartIdx, &FreeTp1Idx, &FreeTp2Idx, &FreeTp3Idx, &FreeGoalIdx,
            &TriStartIdx,  &TriTp1Idx,  &TriTp2Idx,  &TriTp3Idx,  &TriGoalIdx,
            &FaiStartIdx,  &FaiTp1Idx,  &FaiTp2Idx,  &FaiTp3Idx,  &FaiGoalIdx};
}

void XcResult::SetRoutes(const OptimiserResult &r)
{
    const XcRoute *routes[] = {&r.freeRoute, &r.triangle, &r.fai};
    std::array<int *, 15> indices = RouteIndices();
    // The routes fill slot kind × 5 + i in RouteIndices' order: the triangle (kind 1), turnpoint 2
    // (i 2) lands in slot 7, TriTp2Idx.
    for (int kind = 0; kind < 3; ++kind) {
        const XcRoute &q = *routes[kind];
        const int values[] = {q.start, q.tp1, q.tp2, q.tp3, q.finish};
        for (int i = 0; i < 5; ++i)
            *indices[static_cast<std::size_t>(kind * 5 + i)] = values[i];
    }
    FreeAngle = r.freeAngle;
    TriangleAngle = r.triangleAngle;
    FaiAngle = r.faiAngle;
    TriangleClosingAngle = r.triangleClosingAngle;
    FaiClosingAngle = r.faiClosingAngle;
}

XcResult &xcResult()
{
    static XcResult result;
    return result;
}

void ResetXcResult()
{
    // Assigning a fresh XcResult also empties MultiRoute and clears Fai10kmCheck; the point limit
    // is kept.
    xcResult() = XcResult{};
}

int &OptimiserPointLimit()
{
    static int limit = OptimiserPointLimitDefault;
    return limit;
}
