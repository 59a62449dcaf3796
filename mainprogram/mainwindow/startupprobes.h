#pragma once
// What the main window learns about itself and its surroundings at start-up:
// its version texts, whether the competition-database connector library is
// there, and whether 3D rendering is possible.

#include "mainprogram/competition/raceconnector.h"   // ConnectorLibraryName, LoadConnectorLibrary
#include "mainprogram/view3d/glprobe.h"               // ProbeOpenGL

#include <QString>

// The program's file version ("1.0.0.0"), from the build.
QString ProgramFileVersion();
// The version text shown in the title: a file version with its ending ".0"
// removed ("3.4.5.0" gives "3.4.5"); "(no version info found)" when the text
// does not end in a digit.
QString ProgramVersionText(const QString &fileVersion);
// The text before the second dot ("3.4.5" gives "3.4"); the whole text when
// it has fewer than two dots.
QString VersionShortText(const QString &version);

// The connector library (ConnectorLibraryName), loaded as every connector of
// the program loads it (LoadConnectorLibrary).
// The library's exported version function: const char *RaceVtxVersion().
inline constexpr char ConnectorVersionFunction[] = "RaceVtxVersion";
bool ConnectorLoadable();
// The version text the library reports; "no version info found" when it
// cannot be loaded or reports none.
QString ConnectorVersionText();

