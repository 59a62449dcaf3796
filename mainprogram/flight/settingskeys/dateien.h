#pragma once
// Keys of the settings section "Dateien": the files last used.

namespace SettingsKeys::Dateien {

inline constexpr char Section[] = "Dateien";

// The track file read last; preset of the open dialog.
inline constexpr char Filename_Track[] = "Filename Track";
// The file a read-out window wrote last.
inline constexpr char Filename_IGC[] = "Filename IGC";
// The barogram file last opened (".cmp" or ".fcm").
inline constexpr char Filename_Baro[] = "Filename Baro";
// Prefix of the keys "Filename Track1" ... "Filename Track5": the file last
// loaded into each comparison-track slot.
inline constexpr char Filename_TrackPrefix[] = "Filename Track";

} // namespace SettingsKeys::Dateien
