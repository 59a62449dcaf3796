#pragma once
// What the task point dialog checks before a point may be taken, and how it
// finds a point's waypoint in the list again.

#include "mainprogram/competition/competitionstate.h"

#include <QString>

struct TaskPointEntries {
    int WptIndex = 0;            // entry of the waypoint list, 0: none chosen
    int Kind = 0;                // 1 .. 4, 0: none chosen
    double OpenTime = 0;         // fractions of a day
    double CloseTime = 0;
    int Radius = 0;              // m
    int DistanceError = 0;       // m
};

// The first missing or inconsistent entry, translated ("Wählen sie einen
// Wegpunkt" ...); empty when the point may be taken.
QString TaskPointProblem(const TaskPointEntries &e);

// The entry (1 .. WptCount) of the waypoint named exactly `name`, the last
// one when several are; 0 when there is none.
int WaypointEntryOf(const std::vector<TWpt> &list, int count, const QString &name);
