#include "mainprogram/competition/competitionstate.h"

#include <gtest/gtest.h>

TEST(CompetitionState, StartsWithoutATask)
{
    competitionState() = CompetitionState();
    const CompetitionState &s = competitionState();
    EXPECT_FALSE(s.TaskActive);
    EXPECT_FALSE(s.EggishornRouteActive);
    EXPECT_EQ(s.TaskReachedCount, 0);
    EXPECT_EQ(s.TaskStartTrackIdx, 0);
    EXPECT_EQ(s.OstrawindTurnIdx, 1);
    EXPECT_EQ(s.OstrawindFinishIdx, 1);
    EXPECT_DOUBLE_EQ(s.RaceDistanceAngle * EarthRadiusKm, 288.0);
}
