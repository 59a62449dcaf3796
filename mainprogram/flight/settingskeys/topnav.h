#pragma once
// Keys of the settings section "TopNav": besides the port ("COM Port",
// SettingsKeys::Device::COM_Port) the position of the chosen line speed in
// the window's speed list.

namespace SettingsKeys::TopNav {

inline constexpr char Section[] = "TopNav";
inline constexpr char ComSpeed[] = "COM Speed TopNav";

} // namespace SettingsKeys::TopNav
