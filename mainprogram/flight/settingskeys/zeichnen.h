#pragma once
// Keys of the settings section "Zeichnen": what the map draws.

namespace SettingsKeys::Zeichnen {

inline constexpr char Section[] = "Zeichnen";

// Track colour model: 1 altitude, 2 ground speed, 3 vario, 4 turn direction, 5 black, 6 airspace colour.
inline constexpr char Trackfarbmodell[] = "Trackfarbmodell";
// Draw the calibrated map.
inline constexpr char Karte[] = "Karte";
// Draw the relief.
inline constexpr char Relief[] = "Relief";
// Map copied over the relief.
inline constexpr char Beides1[] = "Beides1";
// Map OR relief.
inline constexpr char Beides2[] = "Beides2";
// Map XOR relief.
inline constexpr char Beides3[] = "Beides3";
// Map AND relief.
inline constexpr char Beides4[] = "Beides4";
// NOT map OR relief.
inline constexpr char Beides5[] = "Beides5";
// Draw airspaces.
inline constexpr char AirSpace[] = "AirSpace";
// Airspace information under the cursor.
inline constexpr char AirspaceInfo[] = "AirspaceInfo";
// Draw waypoints.
inline constexpr char Wegpunkte[] = "Wegpunkte";
// Relief colour model.
inline constexpr char Kartenfarbmodell[] = "Kartenfarbmodell";
// Relief colours for flat land.
inline constexpr char KarteFlachland[] = "KarteFlachland";

} // namespace SettingsKeys::Zeichnen
