#pragma once
// Registers the device read-out windows (GPS loggers and USB instruments) with the
// program's registries (registry.h). Called once by the program block and
// by the test set-up, before the main window is shown.

void registerDeviceWindows();
