/*
 * Tests the shared competition state: the values it starts with, and how task points are added,
 * moved, removed and cleared. Points are read from index 1 up to TaskPointCount, and moves or
 * removals at a row outside that range are expected to do nothing.
 */
#include "mainprogram/competition/competitionstate.h"

#include <gtest/gtest.h>

TEST(CompetitionState, StartsWithoutATask)
{
    // Resets the global state so that values left by an earlier test cannot affect these checks.
    competitionState() = CompetitionState();
    const CompetitionState &s = competitionState();
    EXPECT_FALSE(s.TaskActive);
    EXPECT_FALSE(s.EggishornMode);
    EXPECT_EQ(s.TaskReachedCount, 0);
    EXPECT_EQ(s.SsCrossIdx, 0);
    EXPECT_EQ(s.OstrawindTurnIdx, 1);
    EXPECT_EQ(s.OstrawindHomeIdx, 1);
    // The limit is held divided by EarthRadiusKm; multiplied by it again, it comes to 288.
    EXPECT_DOUBLE_EQ(s.WalkSpeedLimit * EarthRadiusKm, 288.0);
}

namespace {
QStringList namesOf(const CompetitionState &s)
{
    QStringList names;
    // Index 0 of TaskPoints is never read here; the task's points start at index 1.
    for (int i = 1; i <= s.TaskPointCount; ++i)
        names << s.TaskPoints[i].Wpt.Name;
    return names;
}
} // namespace

TEST(CompetitionState, PointsAreAppendedMovedAndErasedWithinTheTask)
{
    CompetitionState s;
    for (const char *name : {"A", "B", "C"}) {
        TTurnpoint p;
        p.Wpt.Name = name;
        AppendTaskPoint(s, p);
    }
    MoveTaskPointDown(s, 1);
    EXPECT_EQ(namesOf(s), QStringList({"B", "A", "C"}));
    MoveTaskPointUp(s, 3);
    EXPECT_EQ(namesOf(s), QStringList({"B", "C", "A"}));
    // Rows outside the task change nothing.
    for (int row : {0, 4, -1}) {
        MoveTaskPointUp(s, row);
        MoveTaskPointDown(s, row);
        RemoveTaskPoint(s, row);
    }
    MoveTaskPointUp(s, 1);
    MoveTaskPointDown(s, 3);
    EXPECT_EQ(namesOf(s), QStringList({"B", "C", "A"}));
    RemoveTaskPoint(s, 1);
    EXPECT_EQ(namesOf(s), QStringList({"C", "A"}));
    // Removing a point lowers only TaskPointCount to two; the vector keeps the four entries it had
    // after the three appends.
    EXPECT_EQ(s.TaskPoints.size(), 4u);   // the vector keeps its length
    s.TaskActive = true;
    ClearTask(s);
    EXPECT_EQ(s.TaskPointCount, 0);
    EXPECT_FALSE(s.TaskActive);
}
