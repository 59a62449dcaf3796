#pragma once
// The map in the program: its commands and hooks in the main window's
// registries (registry.h).
//
// - Every map entry of the main menu and of the pop-up menu runs the command
//   of its name (MapController::Commands), as do "KarteZeichnen" and
//   "KarteInhaltZeichnen", "Zoomalles1" (also Timer1) and the printing
//   entries.
// - Hooks: the window's show step and the program reset take the marks off
//   the map and forget the results it shows; FormResize and SplitMoved refit
//   the map to its new size.
//
// The commands work on the map controller of the current main window, made
// when a command first needs it.

class MapController;

void registerMapCommands();

// The controller of the current main window (MainWindow()); nullptr while
// there is none.
MapController *MapWindowController();
