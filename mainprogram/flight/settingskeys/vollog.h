#pragma once
// Keys of the settings section "VolLog": the VolLogger read-out window, its
// settings window and its declaration window ("COM Port" is
// SettingsKeys::Device::COM_Port of the device windows).

namespace SettingsKeys::VolLog {

inline constexpr char Section[] = "VolLog";

// Index of the download speed (0 = 4800 ... 5 = 115200 bps).
inline constexpr char COM_Speed[] = "COM Speed";
// The log file of every evaluated line ("Filename " + "Vollog").
inline constexpr char LogName[] = "Vollog";
inline constexpr char Filename_Vollog[] = "Filename Vollog";
// The file of the memory dump.
inline constexpr char Filename_HexDaten[] = "Filename HexDaten";
// Shows the memory-dump button.
inline constexpr char Test[] = "Test";

// What the settings window last wrote into the logger.
inline constexpr char setPLT[] = "setPLT";
inline constexpr char setGTY[] = "setGTY";
inline constexpr char setGID[] = "setGID";
inline constexpr char setRES[] = "setRES";
inline constexpr char setINT[] = "setINT";
inline constexpr char setPWD[] = "setPWD";
inline constexpr char setLCD[] = "setLCD";

// The declaration window: UTC offset (written on change) and the last
// turnpoint file.
inline constexpr char UTCoffset[] = "UTCoffset";
inline constexpr char DMSDatei[] = "DMSDatei";

} // namespace SettingsKeys::VolLog
