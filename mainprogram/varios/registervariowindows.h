#pragma once
// Registers the variometer read-out and instrument upload windows with the
// program's registries (registry.h). Called once by the program block and
// by the test set-up, before the main window is shown.

void registerVarioWindows();
