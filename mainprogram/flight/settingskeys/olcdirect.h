#pragma once
// Keys of the settings section "OLCdirect": the online-contest login.

namespace SettingsKeys::OLCdirect {

inline constexpr char Section[] = "OLCdirect";

// Prefix of the password keys "Password1", "Password2" ...
inline constexpr char PasswordPrefix[] = "Password";

} // namespace SettingsKeys::OLCdirect
