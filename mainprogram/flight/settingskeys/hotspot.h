#pragma once
// Keys of the settings section "Hotspot": the hotspot list.

namespace SettingsKeys::Hotspot {

inline constexpr char Section[] = "Hotspot";

// Folder, with its trailing separator.
inline constexpr char Pfad[] = "Pfad";
// File name.
inline constexpr char Datei[] = "Datei";

} // namespace SettingsKeys::Hotspot
