/*
 * Copies settings between the SettingsStore and a profile-style text file in both directions. The
 * export walks every section and key of the store into an in-memory IniFile and saves it in one
 * step; the import reads the file and hands all values to the store in one WriteStrings call. Both
 * directions drop every key that IsSecretSettingsKey matches.
 */
#include "mainprogram/mainwindow/settingsfile.h"

#include "mainprogram/flight/settingsstore.h"
#include "platform/codepage.h"
#include "platform/inifile.h"
#include "platform/paths.h"

#include <QFile>

namespace {

constexpr char SecretKeyMark[] = "Password";

} // namespace

bool IsSecretSettingsKey(const QString &key)
{
    // The test is a case-insensitive substring match, so "SmtpPassword" and "password2" both count
    // as secret.
    return key.contains(QLatin1String(SecretKeyMark), Qt::CaseInsensitive);
}

bool ExportSettingsFile(const SettingsStore &store, const QString &fileName, QString &error)
{
    const QString path = rtl::NormalizePath(fileName);
    {
        // Created empty first, as the file stands when reading the store fails.
        QFile f(path);
        // Truncate empties an existing file; the QFile closes at the end of this block, before the
        // save writes the same path.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            error = f.errorString();
            return false;
        }
    }
    rtl::IniFile ini;
    for (const QString &section : store.ReadSections())
        for (const QString &key : store.ReadSection(section))
            if (!IsSecretSettingsKey(key))
                ini.writeString(section, key, store.ReadString(section, key, QString()));
    if (!ini.save(path)) {
        error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

void ImportSettingsFile(SettingsStore &store, const QString &fileName)
{
    // The file is read as Windows-1252 text.
    const rtl::IniFile ini(rtl::NormalizePath(fileName), rtl::CodePage::Cp1252);
    QList<SettingsValue> values;
    for (const QString &section : ini.sections())
        for (const QString &key : ini.keys(section))
            if (!IsSecretSettingsKey(key))
                values.append({section, key, ini.readString(section, key, QString())});
    // Values are collected first and written in one call, so no store write happens while the file
    // is still being read.
    store.WriteStrings(values);
}
