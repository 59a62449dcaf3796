#pragma once
// Folders and file names.
//
// The program's files name paths with "\" (settings written on Windows,
// language files, calibrated map files); every such path goes through
// NormalizePath before it reaches the file system. Files that other programs
// write with another letter case (".HDR" beside ".dem") are found with
// FindFileNoCase.

#include <QString>

namespace rtl {

// The user's documents folder.
QString DocumentsFolder();
// A private folder of this user for temporary files: mode 0700, owned by the
// user, never a fixed name in a shared folder that someone else could have
// made first. Override with the environment variable VOLANTRIX_TEMP.
QString TempFolder();
// The folder of the running program.
QString ProgramFolder();
QString CurrentDir();

// "\" becomes "/"; nothing else changes.
QString NormalizePath(const QString &path);
// The path as it exists on disk when one differs from it only in the letter
// case of its components; the normalised path itself when it exists or when
// nothing matches.
QString FindFileNoCase(const QString &path);
// Only the last component compared without case, inside `folder`; empty
// when no entry matches.
QString FindInFolderNoCase(const QString &folder, const QString &name);

// The original runtime's path pieces; they accept "\" and "/" alike.
QString ExtractFilePath(const QString &path);   // with the final separator
QString ExtractFileDir(const QString &path);    // without it
QString ExtractFileName(const QString &path);
QString ExtractFileExt(const QString &path);    // with the dot, "" when none
QString ChangeFileExt(const QString &path, const QString &ext);
QString IncludeTrailingPathDelimiter(const QString &path);

bool FileExists(const QString &path);
bool DirectoryExists(const QString &path);
// Size in bytes, -1 when there is no such file (64-bit: files above 2 GB).
qint64 FileSize(const QString &path);

} // namespace rtl
