/*
 * Holds the single competition state and edits its 1-based task point list in place by appending,
 * removing and swapping points; TaskPointCount, not the vector size, marks where the list ends.
 */
#include "mainprogram/competition/competitionstate.h"

CompetitionState &competitionState()
{
    static CompetitionState state;
    return state;
}

void ClearTask(CompetitionState &s)
{
    s.TaskPointCount = 0;
    s.TaskActive = false;
}

void AppendTaskPoint(CompetitionState &s, const TTurnpoint &point)
{
    ++s.TaskPointCount;
    // The count grows first, so an empty task (count 0, size 1) grows the vector to 2 and stores
    // the point in slot 1.
    if (static_cast<int>(s.TaskPoints.size()) < s.TaskPointCount + 1)
        s.TaskPoints.resize(s.TaskPointCount + 1);
    s.TaskPoints[s.TaskPointCount] = point;
}

void RemoveTaskPoint(CompetitionState &s, int index)
{
    if (index < 1 || index > s.TaskPointCount)
        return;
    for (int i = index; i < s.TaskPointCount; ++i)
        s.TaskPoints[i] = s.TaskPoints[i + 1];
    --s.TaskPointCount;
}

static void swapPoints(CompetitionState &s, int a, int b)
{
    if (a < 1 || b < 1 || a > s.TaskPointCount || b > s.TaskPointCount)
        return;
    std::swap(s.TaskPoints[a], s.TaskPoints[b]);
}

void MoveTaskPointUp(CompetitionState &s, int index)
{
    swapPoints(s, index - 1, index);
}

void MoveTaskPointDown(CompetitionState &s, int index)
{
    swapPoints(s, index, index + 1);
}
