/*
 * Checks TaskPointProblem, which returns the message of the first rule a task point's entries
 * break or an empty string when all hold, and WaypointEntryOf, which looks up a waypoint entry by
 * its exact name.
 */
#include "mainprogram/competition/taskpointrules.h"

#include "qtprint.h"

#include <gtest/gtest.h>

TEST(TaskPointRules, TheFirstFailingRuleIsNamed)
{
    const double noon = 0.5;
    const struct {
        TaskPointEntries e;
        const char *problem;
    } cases[] = {
        {{0, 3, 0, 0, 400, 0}, "Wählen sie einen Wegpunkt"},
        {{2, 0, 0, 0, 400, 0}, "Wählen sie die Art des Wegpunkts"},
        {{2, KindTakeOff, 0, noon, 400, 0}, "Eröffnungszeit angeben"},
        {{2, KindSsStart, noon, noon, 400, 0}, "Schlusszeit muss nach der Eröffnungszeit liegen"},
        {{2, KindTakeOff, noon, noon + 1e-7, 400, 0}, "Schlusszeit muss nach der Eröffnungszeit liegen"},
        {{2, KindTurnpoint, 0, 0, 0, 0}, "Geben sie den Radius an"},
        {{2, KindSsEnd, 0, 0, 0, 0}, "Geben sie den Radius oder Abstandfehler an"},
        {{2, KindTurnpoint, 0, 0, 400, 0}, ""},                 // no times needed
        {{2, KindSsEnd, 0, 0, 0, 50}, ""},                      // distance error alone
        {{2, KindSsStart, noon, noon + 1.0 / 24, 400, 0}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TaskPointProblem(c.e), QString::fromUtf8(c.problem)) << c.problem;
}

TEST(TaskPointRules, AWaypointIsFoundByItsWholeName)
{
    std::vector<TWpt> list(4);
    list[1].Name = "W1";
    list[2].Name = "W10";
    list[3].Name = "W1";
    // Entry 0 stays unnamed. With a limit of 3 the later duplicate at 3 is returned; with 2 only
    // entry 1 is in range. The bare prefix W matches nothing and gives 0.
    EXPECT_EQ(WaypointEntryOf(list, 3, "W1"), 3);
    EXPECT_EQ(WaypointEntryOf(list, 2, "W1"), 1);
    EXPECT_EQ(WaypointEntryOf(list, 3, "W10"), 2);
    EXPECT_EQ(WaypointEntryOf(list, 3, "W"), 0);
}
