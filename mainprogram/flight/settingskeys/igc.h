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

} // namespace SettingsKeys::IGC
