#pragma once
// The settings store: every setting of the main program, addressed by a
// section and a key, each value kept as text.
//
// - Where it lives: on Windows the registry key
//   HKEY_CURRENT_USER\Software\Volantrix (one subkey per section, string
//   values); elsewhere the INI file Volantrix/Volantrix.conf in the user's
//   configuration folder ($XDG_CONFIG_HOME, else ~/.config).
// - Nothing is cached: every read and write goes to the store at once, so a
//   value written through one settings object is seen by every other one,
//   and a write is on disk when the call returns.
// - Section and key names match without regard to letter case, as the
//   registry does: a key written as "Global"/"ForceVali" is read back as
//   "global"/"FORCEVALI", and a write keeps the spelling that exists.
// - Reading never creates anything; the first write to a section creates it.
// - Integers and Booleans are written as decimal text ("1"/"0" for Booleans)
//   and read back by the strict integer rules: a text that is not an integer
//   gives the caller's default, a Boolean is true for every integer other
//   than 0 ("2" is true, "yes" gives the default, "" gives the default).
//   Colours are integers. Real numbers and dates are written and read as text
//   by their owners.
//
// Key spellings: settingskeys/<section>.h, one header per section.

#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

// A value that cannot be read as text (put into the store by hand with
// another type), or a write the store refused. Escapes to the application's
// default handler, which shows the message.
class ESettingsError : public std::runtime_error {
public:
    explicit ESettingsError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

struct SettingsValue {
    QString Section;
    QString Key;
    QString Value;
};

// A settings object on the store. It holds nothing of its own, so any number
// may exist side by side and a copy is as good as a freshly opened one.
class SettingsStore {
public:
    QString ReadString(const QString &Section, const QString &Key, const QString &Default) const;
    void WriteString(const QString &Section, const QString &Key, const QString &Value);
    // Many values as WriteString writes them one by one, with the store
    // opened and written once (an imported settings file).
    void WriteStrings(const QList<SettingsValue> &Values);
    int ReadInteger(const QString &Section, const QString &Key, int Default) const;
    void WriteInteger(const QString &Section, const QString &Key, int Value);
    bool ReadBool(const QString &Section, const QString &Key, bool Default) const;
    void WriteBool(const QString &Section, const QString &Key, bool Value);

    // Names of all sections, and of all keys of one section (empty when the
    // section does not exist).
    QStringList ReadSections() const;
    QStringList ReadSection(const QString &Section) const;
    bool SectionExists(const QString &Section) const;
    bool ValueExists(const QString &Section, const QString &Key) const;

    // Removing a key or a whole section; nothing happens when it is missing.
    void DeleteKey(const QString &Section, const QString &Key);
    void EraseSection(const QString &Section);
};

// The program's shared settings objects. There is nothing to open: a window
// that "opens the store anew" simply goes on using these.
struct SettingsObjects {
    SettingsStore SettingsIni;       // the dialogs and device windows
    SettingsStore MainSettingsIni;   // the main window's command handlers
};
SettingsObjects &settingsObjects();

// Where the store lives (the INI file, or the registry key on Windows).
QString SettingsStoreLocation();

// Removes every section and key. Tests start from an empty store with it.
void ClearSettingsStore();
