#pragma once
// Keys of the settings section "Luftraum": the OpenAir airspace file.

namespace SettingsKeys::Luftraum {

inline constexpr char Section[] = "Luftraum";

// Folder, with its trailing separator.
inline constexpr char Pfad[] = "Pfad";
// File name.
inline constexpr char Datei[] = "Datei";

} // namespace SettingsKeys::Luftraum
