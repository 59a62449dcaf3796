#pragma once
// Keys of the settings section "OLCsettings": the online-contest scoring.

namespace SettingsKeys::OLCsettings {

inline constexpr char Section[] = "OLCsettings";

// Score factor of the free distance, real as text with ".".
inline constexpr char Faktor_FS[] = "Faktor FS";
// Score factor of the flat triangle.
inline constexpr char Faktor_Dreieck[] = "Faktor Dreieck";
// Score factor of the FAI triangle.
inline constexpr char Faktor_FAI[] = "Faktor FAI";

} // namespace SettingsKeys::OLCsettings
