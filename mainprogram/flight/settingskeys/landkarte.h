#pragma once
// Keys of the settings section "Landkarte": the calibrated map file.

namespace SettingsKeys::Landkarte {

inline constexpr char Section[] = "Landkarte";

// Folder, with its trailing separator.
inline constexpr char Pfad[] = "Pfad";
// File name.
inline constexpr char Datei[] = "Datei";

} // namespace SettingsKeys::Landkarte
