#pragma once
// The settings file (".vtx"): every setting of the store as profile-file
// text, for moving a pilot's settings between users and machines.
//
// Secrets stay out of it: a key whose name contains "Password" (the logins
// of section "OLCdirect" among them) is never written to the file, and the
// import never writes such a key into the store.

#include <QString>

class SettingsStore;

inline constexpr char ExportedSettingsFileName[] = "ExportedSettings.vtx";

bool IsSecretSettingsKey(const QString &key);

// Writes every section and key of the store, each value as its text, into
// the file, replacing it. Raises ESettingsError when a value cannot be read
// as text (the file is then left empty) and returns false with a message
// when the file cannot be written.
bool ExportSettingsFile(const SettingsStore &store, const QString &fileName, QString &error);

// Writes every section and key of the file into the store as text; keys the
// file does not hold keep their values.
void ImportSettingsFile(SettingsStore &store, const QString &fileName);
