#pragma once
// Keys of the settings section "Global".
//
// One small header per settings section (settingskeys/<section>.h), each a
// namespace SettingsKeys::<Section> with the section's own spelling in
// `Section` and one constant per key, named after the key's spelling
// (blanks and other characters that a name cannot hold become "_"). Every
// unit that reads or writes a key takes its spelling from here, so that two
// windows working with one setting cannot drift apart:
//
//     using namespace SettingsKeys;
//     store.ReadString(Global::Section, Global::Sprachendatei, "VolxLanguage.ini");
//
// Defaults stay with the code that reads a key: they differ between readers.

namespace SettingsKeys::Global {

inline constexpr char Section[] = "Global";

// File name of the language file, in the current directory.
inline constexpr char Sprachendatei[] = "Sprachendatei";

// Host (with an optional ":port") of the online G-record validation service.
inline constexpr char ValiOnlineHost[] = "ValiOnlineHost";

// Read by the main window's activation.
inline constexpr char TemporaryFilesFolder[] = "TemporaryFilesFolder";
inline constexpr char Mindeststrecke[] = "Mindeststrecke";
inline constexpr char LuftraumPraezision[] = "LuftraumPraezision";
inline constexpr char ExportCSV[] = "ExportCSV";
inline constexpr char ULBeilrode[] = "ULBeilrode";
inline constexpr char WGS84Ellipsoid[] = "WGS84Ellipsoid";
inline constexpr char PilotNN[] = "PilotNN";
inline constexpr char Programmverzeichnis[] = "Programmverzeichnis";
inline constexpr char ForceVali[] = "ForceVali";

} // namespace SettingsKeys::Global
