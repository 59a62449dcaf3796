#pragma once
// Registers the competition, waypoint and flight-exchange commands and windows with the
// program's registries (registry.h). Called once by the program block and
// by the test set-up, before the main window is shown.

void registerCompetitionCommands();
