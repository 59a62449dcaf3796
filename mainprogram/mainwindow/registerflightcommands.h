#pragma once
// Registers the flight commands (reading, saving, optimising, validating) with the
// program's registries (registry.h). Called once by the program block and
// by the test set-up, before the main window is shown.

void registerFlightCommands();
