#pragma once
// The figures of the league rules over the current map picture: the
// Ostrawind race (outgoing and return arrows, the flown stretches, the
// walked path, the race stop) and the scored route of the Eggishorn Cup.

#include "mainprogram/competition/leaguerules.h"

struct MapDrawContext;

// The race result of the loaded flight (its fix numbers) with the race's
// start and goal.
void DrawOstrawindResult(MapDrawContext &Ctx, const OstrawindResult &Result, const TLatLon &Start, const TLatLon &Goal);

// Green, width 2: start centre, fix `Farthest`, goal centre.
void DrawEggishornRoute(MapDrawContext &Ctx, const TLatLon &Start, int Farthest, const TLatLon &Goal);
