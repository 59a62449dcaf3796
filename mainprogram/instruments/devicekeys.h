#pragma once
// Keys that every device window keeps in a settings section of its own
// ("GPS", "NAVIN", "MTK", "Digifly", "Flymaster", "Wintec", "Galileo",
// "Flytec6015", "MLR", "VolLog" ...). The section name belongs to the window.

namespace SettingsKeys::Device {

// Number of the last chosen serial port (an integer, "COM" + this number).
inline constexpr char COM_Port[] = "COM Port";
// Index of the last working baud-rate choice.
inline constexpr char Baudrate[] = "Baudrate";
// USB instead of the serial port (Boolean).
inline constexpr char USB[] = "USB";
// "Filename " + the device's name: the raw log file of the conversation.
inline constexpr char FilenamePrefix[] = "Filename ";
// The raw log's name while none has been chosen.
inline constexpr char UnknownFileName[] = "unbekannt";

} // namespace SettingsKeys::Device
