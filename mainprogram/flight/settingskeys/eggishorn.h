#pragma once
// Keys of the settings section "Eggishorn": the Eggishorn Cup rule.

namespace SettingsKeys::Eggishorn {

inline constexpr char Section[] = "Eggishorn";

// Radius of the route's cylinders, whole metres.
inline constexpr char Radius[] = "Radius";

} // namespace SettingsKeys::Eggishorn
