#pragma once
// Keys of the settings section "IGC".

namespace SettingsKeys::IGC {

inline constexpr char Section[] = "IGC";

// The G-record signing key of the user's own, decimal texts (p, q, g and the
// private x). Used only when all four are there; without them the program's
// own key signs, and that one is never written here.
inline constexpr char DsaP[] = "DsaP";
inline constexpr char DsaQ[] = "DsaQ";
inline constexpr char DsaG[] = "DsaG";
inline constexpr char DsaX[] = "DsaX";

// The header values of the IGC header dialog, the defaults of its next
// showing ("Konfiguration speichern" writes them).
inline constexpr char PILOT[] = "PILOT";
inline constexpr char GLIDERTYPE[] = "GLIDERTYPE";
inline constexpr char GLIDERID[] = "GLIDERID";
inline constexpr char COMPETITIONID[] = "COMPETITIONID";
inline constexpr char CLASS[] = "CLASS";
inline constexpr char SITE[] = "SITE";
inline constexpr char COMPID[] = "COMPID";
// The folder for IGC files, with its closing separator.
inline constexpr char PFAD[] = "PFAD";

} // namespace SettingsKeys::IGC
