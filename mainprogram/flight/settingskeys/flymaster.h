#pragma once
// Keys of the settings section "Flymaster": the Flymaster SD window's port
// (key "COM Port", SettingsKeys::Device::COM_Port of the device windows).

namespace SettingsKeys::Flymaster {

inline constexpr char Section[] = "Flymaster";

} // namespace SettingsKeys::Flymaster
