#pragma once
// The route of a competition task: where it touches every point's cylinder,
// its legs, the total distance, the distance between the centres and the
// length of the speed section. Every change of the task ends in one update.

#include "mainprogram/competition/competitionstate.h"

#include <QString>
#include <vector>

// Places the touch points and computes TaskSsIndex, TaskDistance,
// TaskCentreDistance and TaskSsDistance of the state. Under the shortest
// method the route only touches the cylinders; under the centre method it
// runs through the centres. Returns the legs in km, 1 .. N (element 0 and the
// leg of point 1 are 0).
std::vector<double> UpdateTaskRoute(CompetitionState &s);

// The kind's text for the turnpoint grid ("???" for an unknown kind, not
// translated).
QString TurnpointKindText(int kind);

// "Gesamtstrecke 8.60 km  (10.00 km)" and "Geschwindigkeitsbereich 3.10 km".
QString TaskDistanceText(const CompetitionState &s);
QString SpeedSectionText(const CompetitionState &s);
