#pragma once
// Keys of the settings section "Competition": the last task file and the
// folders the task wizard's dialogs start in.

namespace SettingsKeys::Competition {

inline constexpr char Section[] = "Competition";

// Full path of the last task file: the open dialog's preset, the file
// "Task ändern" reads.
inline constexpr char TaskFile[] = "TaskFile";
// Folder of a new task's file, without the trailing separator.
inline constexpr char TaskInitialDir[] = "TaskInitialDir";
// Folder of the chosen Race database, without the trailing separator.
inline constexpr char DBInitialDir[] = "DBInitialDir";

} // namespace SettingsKeys::Competition
