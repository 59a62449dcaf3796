#pragma once
// Keys of the settings section "OLCdirect": the online-contest login.

namespace SettingsKeys::OLCdirect {

inline constexpr char Section[] = "OLCdirect";

// Prefix of the password keys "Password1", "Password2" ...
inline constexpr char PasswordPrefix[] = "Password";

// The pilot's country: the whole entry of the country list.
inline constexpr char Land[] = "Land";
// The five XC server entries "Webpath0" ... "Webpath4" (host and path of the
// submission page, no scheme), the position of the selected one and its text.
inline constexpr char WebpathPrefix[] = "Webpath";
inline constexpr char SelectetGroup[] = "SelectetGroup";
inline constexpr char Webpath[] = "Webpath";
// Prefix of the user-name keys "Username0" ... "Username4".
inline constexpr char UsernamePrefix[] = "Username";
// Boolean: the server entry last edited is the DHV XC server's.
inline constexpr char DHV_PG_Typ[] = "DHV-PG-Typ";

} // namespace SettingsKeys::OLCdirect
