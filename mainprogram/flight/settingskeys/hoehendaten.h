#pragma once
// Keys of the settings section "Hoehendaten": the elevation model.

namespace SettingsKeys::Hoehendaten {

inline constexpr char Section[] = "Hoehendaten";

// Folder, with its trailing separator.
inline constexpr char Pfad[] = "Pfad";
// File name.
inline constexpr char Datei[] = "Datei";

} // namespace SettingsKeys::Hoehendaten
