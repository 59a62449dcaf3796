#pragma once
// Keys of the settings section "Dateien": the files last used.

namespace SettingsKeys::Dateien {

inline constexpr char Section[] = "Dateien";

// The track file read last; preset of the open dialog.
inline constexpr char Filename_Track[] = "Filename Track";
// The file a read-out window wrote last.
inline constexpr char Filename_IGC[] = "Filename IGC";

} // namespace SettingsKeys::Dateien
