#pragma once
// A task of the given points with its route computed, for the tests of the
// Race export.

#include "mainprogram/competition/competitionstate.h"
#include "mainprogram/competition/taskroute.h"

#include <vector>

inline CompetitionState routedTask(const std::vector<TTurnpoint> &points, int method, int type)
{
    CompetitionState s;
    for (const TTurnpoint &p : points)
        AppendTaskPoint(s, p);
    s.TaskMethod = method;
    s.TaskType = type;
    UpdateTaskRoute(s);
    return s;
}
