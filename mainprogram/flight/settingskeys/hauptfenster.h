#pragma once
// Keys of the settings section "Hauptfenster": the main window's placement.

namespace SettingsKeys::Hauptfenster {

inline constexpr char Section[] = "Hauptfenster";

// The map's share of the client width, thousandths.
inline constexpr char Kartenbereich[] = "Kartenbereich";
// Left edge, pixels; -1 none stored.
inline constexpr char Links[] = "Links";
// Top edge.
inline constexpr char Oben[] = "Oben";
// Width.
inline constexpr char Breite[] = "Breite";
// Height.
inline constexpr char Hoehe[] = "Hoehe";
// The window is maximized.
inline constexpr char Maximized[] = "Maximized";

} // namespace SettingsKeys::Hauptfenster
