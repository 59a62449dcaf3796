#pragma once
// Keys of the settings section "Renschler": besides the port ("COM Port",
// SettingsKeys::Device::COM_Port) the position of the chosen line speed in
// the window's speed list.

namespace SettingsKeys::Renschler {

inline constexpr char Section[] = "Renschler";
inline constexpr char ComSpeed[] = "COM Speed Renschler";

} // namespace SettingsKeys::Renschler
