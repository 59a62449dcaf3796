#pragma once
// The geodata layers in the main window: the readers' window steps, the file
// choices and relief options of the menus, and the relief and raster map
// under the map's content.
//
// Commands (registry.h; names in commandnames.h and the menu table):
// - AirInit, WptInit, HotspotInit, DEMinit, LandkarteInit: each reloads its
//   layer from the file the settings name, with the progress line, the
//   reader's messages (GeodataMessageText, translated) and the menu states
//   that follow from what was read. The activation runs them for every layer
//   whose file exists.
// - LandkarteToFile: writes the ground texture of the 3D view, the map of
//   the current view mirrored, as KarteTextureFileName in the program's
//   private temporary folder (MapTextureFile).
// - DateifuerLuftraeumewaehlen1, DateifuerWegpunktewaehlen1,
//   DateifrHhenmodellwhlen1, SelectMap: the file choices of "Optionen"
//   through the shared geodata open dialog "OpenDialog3"; a confirmed choice
//   is stored, read and drawn.
// - Interpol, Hoehenlinien, Schattieren, KarteKontrast, KarteStandard,
//   KarteGrau, KarteBunt, KarteFlachland: relief options; each redraws the
//   map while a track is loaded and then the legend.
// - KarteaufRelief1 ... KarteANDReliefmerge1: the raster operation that lays
//   the map over the relief.
// Map layer steps (mapdrawing.h): the relief (Hoehenkarte) and the raster map
// (Landkarte), drawn into the map picture's pixels. Each relief drawing
// leaves the heights of the view, the sample counts and steps in the 3D
// view's terrain record (terrainmesh.h).
//
// The airspace check, the airspace information under the cursor and the
// upload entry are airspacewindow.h's.

#include "mainprogram/map/reliefcomposition.h"

#include <QString>

void registerGeodataCommands();

// Full name of the 3D view's ground texture.
QString MapTextureFile();
