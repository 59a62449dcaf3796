#pragma once
// Keys of the settings section "Wegpunkte": the waypoint file and the
// waypoint list window.

namespace SettingsKeys::Wegpunkte {

inline constexpr char Section[] = "Wegpunkte";

// Folder, with its trailing separator.
inline constexpr char Pfad[] = "Pfad";
// File name.
inline constexpr char Datei[] = "Datei";
// Coordinates of the waypoint list: 1 degrees and decimal minutes, 2
// degrees, minutes and seconds.
inline constexpr char Wegpunktformat[] = "Wegpunktformat";
// The waypoint edit dialog offers the C-record import.
inline constexpr char HiddenImport[] = "HiddenImport";

} // namespace SettingsKeys::Wegpunkte
