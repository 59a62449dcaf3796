#pragma once
// Registers the commands, hooks and show routines of the main window's
// library (map, geodata, flight views) with the program's registries.

void registerMainWindowParts();
