#pragma once
// Names in the registries (registry.h) that more than one unit uses.
//
// Menu entries need no constant here: an entry runs the command of its own
// object name, as the menu table of the main window spells it.

namespace MainCommands {

// The track reader, "Datei öffnen (Track)". It also opens the command-line
// track during the first activation (MainFormValues::StartupTrackOpen is
// true then) and a flight a read-out window has just written
// (LoadedFlight::DownloadedIgcFile not empty).
inline constexpr char oeffnen1Click[] = "ffen1";
// Applies the barogram of the hand-over with the offset "wie aufgezeichnet".
inline constexpr char wieaufgezeichnet1Click[] = "wieaufgezeichnet1";
// The G-record checks of the menu, offline and online, each showing its
// result box. The track reader runs the offline check itself, without the box.
inline constexpr char PruefeVALI1Click[] = "PruefeVALI1";
inline constexpr char PruefeVALIonline1Click[] = "PruefeVALIonline1";
// Competition task scoring, after reading with a task open.
inline constexpr char Taskwertung1Click[] = "Taskwertung1";
// The program reset ("Programm zurücksetzen", also "neuer Pilot").
inline constexpr char Programmzurcksetzen1Click[] = "Programmzurcksetzen1";

// Map.
inline constexpr char KarteZeichnen[] = "KarteZeichnen";
inline constexpr char KarteInhaltZeichnen[] = "KarteInhaltZeichnen";
// Redraws the colour legend "Farbkeil" (after a long computation showed it again).
inline constexpr char FarbkeilZeichnen[] = "FarbkeilZeichnen";
// Writes the map texture of the current view for the 3D view.
inline constexpr char LandkarteToFile[] = "LandkarteToFile";
// The one-shot zoom of Timer1 and the airspace information of TimerAirspace.
inline constexpr char Timer1Timer[] = "Zoomalles1";
inline constexpr char TimerAirspaceTimer[] = "TimerAirspaceTimer";

// Geodata layers reloaded by every activation, each only when its file exists.
inline constexpr char AirInit[] = "AirInit";
inline constexpr char WptInit[] = "WptInit";
inline constexpr char HotspotInit[] = "HotspotInit";
inline constexpr char DEMinit[] = "DEMinit";
inline constexpr char LandkarteInit[] = "LandkarteInit";

// Steps of the reading chain and of the settings follow-up.
inline constexpr char mdr[] = "mdr";
inline constexpr char TimeGap[] = "TimeGap";
inline constexpr char SpeedBerechnen[] = "SpeedBerechnen";
inline constexpr char AirspacePunkte[] = "AirspacePunkte";
inline constexpr char PunkteAnzeigen[] = "PunkteAnzeigen";
// The optimiser's point limit and its menu caption from the settings.
inline constexpr char optText[] = "optText";

} // namespace MainCommands

namespace MainHooks {

// Once after the registrations, before the main window is shown: the lists
// the program builds once for the whole run.
inline constexpr char ProgramStart[] = "ProgramStart";
// The main window's show step, where the map and flight state return to
// their start values.
inline constexpr char FormShow[] = "FormShow";
// The program reset: every unit clears the state it keeps of the flight, its
// results and its views (the settings, geodata lists, barogram hand-over and
// competition task stay).
inline constexpr char ProgramReset[] = "ProgramReset";
// After the main window has laid out its controls for a new size, and after
// the splitter between the left panel and the map was moved.
inline constexpr char FormResize[] = "FormResize";
inline constexpr char SplitMoved[] = "SplitMoved";

} // namespace MainHooks

// Show routines of the windows the main menu opens.
namespace ShowRoutines {

inline constexpr char ShowAbout[] = "ShowAbout";
inline constexpr char ShowBarogramm[] = "ShowBarogramm";
inline constexpr char ShowFRecord[] = "ShowFRecord";
inline constexpr char ShowPolar[] = "ShowPolar";
inline constexpr char ShowPerspektive[] = "ShowPerspektive";
inline constexpr char ShowWelt[] = "ShowWelt";
inline constexpr char ShowStatistik[] = "ShowStatistik";
inline constexpr char ShowMemory[] = "ShowMemory";
inline constexpr char ShowSettings[] = "ShowSettings";
inline constexpr char ShowPilotCSV[] = "ShowPilotCSV";
// Device read-out windows.
inline constexpr char ShowGPS[] = "ShowGPS";
inline constexpr char ShowFlymaster[] = "ShowFlymaster";
inline constexpr char ShowFlymasterSD[] = "ShowFlymasterSD";
inline constexpr char ShowSyrideV3[] = "ShowSyrideV3";
inline constexpr char ShowDigifly[] = "ShowDigifly";
inline constexpr char ShowWintec[] = "ShowWintec";
inline constexpr char ShowMTK[] = "ShowMTK";
inline constexpr char ShowNAVIN[] = "ShowNAVIN";       // NAVIN miniHomer (device mode 1)
inline constexpr char ShowSkytraq[] = "ShowSkytraq";   // SkyTraq Venus logger (device mode 2)
// Vario read-out windows that write an IGC file.
inline constexpr char ShowMLR[] = "ShowMLR";
inline constexpr char ShowRenschler[] = "ShowRenschler";
inline constexpr char ShowGalileo[] = "ShowGalileo";
inline constexpr char ShowFlytec6015[] = "ShowFlytec6015";
inline constexpr char ShowVolLogger[] = "ShowVolLogger";
inline constexpr char ShowTopNav[] = "ShowTopNav";
// Vario windows that hand a barogram over; the last two take a file name.
inline constexpr char ShowBrVario[] = "ShowBrVario";
inline constexpr char ShowFlytecVario[] = "ShowFlytecVario";
inline constexpr char ShowBrOneVario[] = "ShowBrOneVario";
// Further windows opened from elsewhere.
inline constexpr char ShowUploadAirspace[] = "ShowUploadAirspace";
inline constexpr char ShowEditWPT[] = "ShowEditWPT";
// Waypoint windows of the waypoint menu.
inline constexpr char ShowWPTliste[] = "ShowWPTliste";
inline constexpr char ShowWPTcomm[] = "ShowWPTcomm";
// The competition task wizard; the argument is its mode ("0" new, "1" open,
// "3" change).
inline constexpr char ShowWettkampf[] = "ShowWettkampf";

} // namespace ShowRoutines
