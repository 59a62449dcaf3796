#pragma once
// Keys of the settings section "Wegpunkte": the waypoint file.

namespace SettingsKeys::Wegpunkte {

inline constexpr char Section[] = "Wegpunkte";

// Folder, with its trailing separator.
inline constexpr char Pfad[] = "Pfad";
// File name.
inline constexpr char Datei[] = "Datei";

} // namespace SettingsKeys::Wegpunkte
