#pragma once
// Keys of the settings section "MLR": besides the port ("COM Port",
// SettingsKeys::Device::COM_Port) the position of the chosen line speed in
// the window's speed list.

namespace SettingsKeys::MLR {

inline constexpr char Section[] = "MLR";
inline constexpr char ComSpeed[] = "COM Speed MLR";

} // namespace SettingsKeys::MLR
