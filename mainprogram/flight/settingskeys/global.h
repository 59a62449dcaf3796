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
// Shows the unfinished windows (the VolLogger declaration).
inline constexpr char HiddenFeatures[] = "HiddenFeatures";

// Pilot and glider data for the direct submission (settings dialog, page 1).
inline constexpr char PilotVN[] = "PilotVN";
// Birth date "dd.MM.yyyy"; "01.01.1900" means none.
inline constexpr char PilotGDate[] = "PilotGDate";
inline constexpr char Startplatz[] = "Startplatz";
inline constexpr char Kennzeichen[] = "Kennzeichen";
// The country as the pilot list import writes it; the settings dialog keeps
// it as OLCdirect::Land, which the submission reads first.
inline constexpr char Land[] = "Land";
inline constexpr char GleiterBrand[] = "GleiterBrand";
inline constexpr char GleiterTyp[] = "GleiterTyp";
// Positions in the dialog's lists.
inline constexpr char StartArt[] = "StartArt";
inline constexpr char GliderKategorie[] = "GliderKategorie";
inline constexpr char GliderCertification[] = "GliderCertification";
inline constexpr char KlasseIndex[] = "KlasseIndex";
inline constexpr char HGmitTurm[] = "HGmitTurm";
// The pilot's comment lines as comma text.
inline constexpr char Pilotenkommentar[] = "Pilotenkommentar";

// Optimisation and distances (page 2).
inline constexpr char MaxOptimierung[] = "MaxOptimierung";
inline constexpr char AutoStartpunkt[] = "AutoStartpunkt";
inline constexpr char AirspaceCheck[] = "AirspaceCheck";
inline constexpr char FAI10kmCheck[] = "FAI10kmCheck";

// The Google Earth export (page 4).
inline constexpr char GoogleEarth_Option[] = "GoogleEarth Option";
inline constexpr char GoogleEarth_AirspaceOption[] = "GoogleEarth AirspaceOption";
inline constexpr char GoogleEarth_Wendepunkte[] = "GoogleEarth Wendepunkte";
inline constexpr char GoogleEarth_Farbe[] = "GoogleEarth Farbe";
inline constexpr char GoogleEarth_GroundtrackDunkel[] = "GoogleEarth GroundtrackDunkel";
inline constexpr char GoogleEarth_PolyFarbe[] = "GoogleEarth PolyFarbe";
inline constexpr char GoogleEarth_SpeedFarbe[] = "GoogleEarth SpeedFarbe";
inline constexpr char GoogleEarth_Linienbreite[] = "GoogleEarth Linienbreite";
inline constexpr char GoogleEarth_Verschiebung[] = "GoogleEarth Verschiebung";

} // namespace SettingsKeys::Global
