#pragma once
// Keys of the settings section "Ostrawindline": start and goal of the
// Ostrawind hike-and-fly race (decimal degrees as text) and its minimum share
// of flying in percent.

namespace SettingsKeys::Ostrawindline {

inline constexpr char Section[] = "Ostrawindline";

inline constexpr char Start_Latitude[] = "Start_Latitude";
inline constexpr char Start_Longitude[] = "Start_Longitude";
inline constexpr char Goal_Latitude[] = "Goal_Latitude";
inline constexpr char Goal_Longitude[] = "Goal_Longitude";
inline constexpr char MinProzentFliegen[] = "MinProzentFliegen";
// Daily finish time, a time of day as a fraction of a day ("0.625" = 15:00).
inline constexpr char FinishTime[] = "FinishTime";
// The results workbook; a name without a folder lies in the documents folder.
inline constexpr char XLS_Datei[] = "XLS_Datei";

} // namespace SettingsKeys::Ostrawindline
