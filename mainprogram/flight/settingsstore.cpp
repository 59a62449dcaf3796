/*
 * Opens a QSettings on the store for every single operation: the native format on Windows and an
 * INI file elsewhere, at the path SettingsStoreLocation gives. Section and key names are escaped
 * on the way in and unescaped on the way out, and resolve keeps the stored spelling of an existing
 * section and key whatever case the caller uses. Each write calls commit, which syncs and turns an
 * access error into ESettingsError. ReadInteger, ReadBool, WriteInteger and WriteBool go through
 * ReadString and WriteString, so they share the same lookup and write path.
 */
#include "mainprogram/flight/settingsstore.h"

#include "platform/rtl.h"

#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

ESettingsError::ESettingsError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

namespace {

#ifdef Q_OS_WIN
// With the native format on Windows, the location string names a registry key and each section
// becomes a subkey.
const QSettings::Format StoreFormat = QSettings::NativeFormat;
#else
const QSettings::Format StoreFormat = QSettings::IniFormat;
#endif

// QSettings reads "/" and "\" in a name as a step into a sub-group. Section
// and key names are plain names here, so both characters (and "%", to keep
// the mapping reversible) travel escaped.
QString escapeName(const QString &name)
{
    // Example: "a/b%" becomes "a%2Fb%25". "%" itself is escaped so that a literal "%2F" in a name
    // cannot be taken for an escaped slash when it is read back.
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c == u'%')
            out += QStringLiteral("%25");
        else if (c == u'/')
            out += QStringLiteral("%2F");
        else if (c == u'\\')
            out += QStringLiteral("%5C");
        else
            out += c;
    }
    return out;
}

// Only the three codes that escapeName writes are decoded, in either letter case ("%2f" too). Any
// other "%xy" is copied unchanged. For example, "a%2Fb" gives "a/b".
QString unescapeName(const QString &name)
{
    if (!name.contains(u'%'))
        return name;
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == u'%' && i + 2 < name.size()) {
            const QString code = name.mid(i + 1, 2).toUpper();
            const QChar c = code == u"25" ? u'%' : code == u"2F" ? u'/' : code == u"5C" ? u'\\' : QChar();
            if (!c.isNull()) {
                out += c;
                i += 2;
                continue;
            }
        }
        out += name[i];
    }
    return out;
}

QStringList unescapeNames(const QStringList &names)
{
    QStringList out;
    out.reserve(names.size());
    for (const QString &n : names)
        out.append(unescapeName(n));
    return out;
}

// One operation's view of the store. Opening per operation is what keeps
// every settings object in step and every write on disk at once.
class Store {
public:
    // Each Store opens the same location in the same format, so one Store per operation always
    // sees what an earlier operation synced.
    Store() : s(SettingsStoreLocation(), StoreFormat) {}

    // The stored spelling of a section; empty when there is none.
    QString findGroup(const QString &section)
    {
        // An exact match of the escaped name comes first. Otherwise the first group that differs
        // only in case wins, in childGroups order. The return value is the stored, still escaped
        // spelling.
        const QString wanted = escapeName(section);
        const QStringList groups = s.childGroups();
        if (groups.contains(wanted))
            return wanted;
        for (const QString &g : groups)
            if (g.compare(wanted, Qt::CaseInsensitive) == 0)
                return g;
        return {};
    }

    // The path of a value, with the spelling of an existing section and key
    // kept; `exists` says whether the value is there.
    QString resolve(const QString &section, const QString &key, bool &exists)
    {
        // Example: stored "Global/ForceVali", asked for "global"/"FORCEVALI". The direct path is
        // not found, findGroup gives "Global", the key scan finds "ForceVali", and the result is
        // "Global/ForceVali" with exists set to true. A missing key in an existing section still
        // gets that section's spelling. A missing section keeps the caller's spelling.
        const QString k = escapeName(key);
        const QString direct = escapeName(section) + u'/' + k;
        exists = s.contains(direct);
        if (exists)
            return direct;
        const QString group = findGroup(section);
        if (group.isEmpty())
            return direct;
        s.beginGroup(group);
        const QStringList keys = s.childKeys();
        s.endGroup();
        for (const QString &stored : keys) {
            if (stored.compare(k, Qt::CaseInsensitive) == 0) {
                exists = true;
                return group + u'/' + stored;
            }
        }
        return group + u'/' + k;
    }

    void commit(const QString &name)
    {
        // The name passed in only goes into the error message. A failed sync is reported only
        // through status().
        s.sync();
        if (s.status() == QSettings::AccessError)
            throw ESettingsError(QStringLiteral("Fehler beim Setzen der Daten für '%1'").arg(name));
    }

    QSettings s;
};

// An empty section or key makes reads return the default, and writes, deletes and existence checks
// do nothing.
bool validNames(const QString &section, const QString &key)
{
    return !section.isEmpty() && !key.isEmpty();
}

} // namespace

QString SettingsStoreLocation()
{
#ifdef Q_OS_WIN
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\Volantrix");
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Volantrix/Volantrix.conf");
#endif
}

QString SettingsStore::ReadString(const QString &Section, const QString &Key, const QString &Default) const
{
    if (!validNames(Section, Key))
        return Default;
    Store st;
    bool exists = false;
    const QString path = st.resolve(Section, Key, exists);
    if (!exists)
        return Default;
    const QVariant v = st.s.value(path);
    if (!v.isValid())
        return Default;
    // A value stored by hand with another type raises an error rather than being converted.
    if (v.typeId() != QMetaType::QString)
        throw ESettingsError(QStringLiteral("Ungültiger Datentyp für '%1'").arg(Key));
    return v.toString();
}

void SettingsStore::WriteString(const QString &Section, const QString &Key, const QString &Value)
{
    if (!validNames(Section, Key))
        return;
    Store st;
    bool exists = false;
    // exists is ignored here; only the resolved spelling matters, so an overwrite never creates a
    // second key that differs only in case.
    st.s.setValue(st.resolve(Section, Key, exists), Value);
    st.commit(Key);
}

void SettingsStore::WriteStrings(const QList<SettingsValue> &Values)
{
    Store st;
    QString last;
    // Pairs with an empty section or key are skipped. If every pair is skipped, nothing is synced.
    for (const SettingsValue &v : Values) {
        if (!validNames(v.Section, v.Key))
            continue;
        bool exists = false;
        st.s.setValue(st.resolve(v.Section, v.Key, exists), v.Value);
        last = v.Key;
    }
    if (!last.isEmpty())
        st.commit(last);
}

int SettingsStore::ReadInteger(const QString &Section, const QString &Key, int Default) const
{
    // A missing value reaches StrToIntDef as empty text, together with the caller's default.
    return rtl::StrToIntDef(ReadString(Section, Key, QString()), Default);
}

void SettingsStore::WriteInteger(const QString &Section, const QString &Key, int Value)
{
    WriteString(Section, Key, QString::number(Value));
}

bool SettingsStore::ReadBool(const QString &Section, const QString &Key, bool Default) const
{
    int v = 0;
    // Only a text that TryStrToInt accepts is turned into a Boolean; anything else returns
    // Default.
    if (!rtl::TryStrToInt(ReadString(Section, Key, QString()), v))
        return Default;
    return v != 0;
}

void SettingsStore::WriteBool(const QString &Section, const QString &Key, bool Value)
{
    WriteString(Section, Key, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList SettingsStore::ReadSections() const
{
    Store st;
    // Sections are listed in their stored spelling, which may differ in case from the spelling a
    // caller used.
    return unescapeNames(st.s.childGroups());
}

QStringList SettingsStore::ReadSection(const QString &Section) const
{
    if (Section.isEmpty())
        return {};
    Store st;
    const QString group = st.findGroup(Section);
    if (group.isEmpty())
        return {};
    st.s.beginGroup(group);
    const QStringList keys = st.s.childKeys();
    st.s.endGroup();
    return unescapeNames(keys);
}

bool SettingsStore::SectionExists(const QString &Section) const
{
    return !Section.isEmpty() && !Store().findGroup(Section).isEmpty();
}

bool SettingsStore::ValueExists(const QString &Section, const QString &Key) const
{
    if (!validNames(Section, Key))
        return false;
    Store st;
    bool exists = false;
    st.resolve(Section, Key, exists);
    return exists;
}

void SettingsStore::DeleteKey(const QString &Section, const QString &Key)
{
    if (!validNames(Section, Key))
        return;
    Store st;
    bool exists = false;
    const QString path = st.resolve(Section, Key, exists);
    if (!exists)
        return;
    // The path removed is the stored spelling that resolve found, not the caller's.
    st.s.remove(path);
    st.commit(Key);
}

void SettingsStore::EraseSection(const QString &Section)
{
    if (Section.isEmpty())
        return;
    Store st;
    const QString group = st.findGroup(Section);
    if (group.isEmpty())
        return;
    // Removing the group removes every key inside it.
    st.s.remove(group);
    st.commit(Section);
}

SettingsObjects &settingsObjects()
{
    // A function-local static, built on the first call.
    static SettingsObjects objects;
    return objects;
}

void ClearSettingsStore()
{
    Store st;
    // The error message, if any, names the whole store's location.
    st.s.clear();
    st.commit(SettingsStoreLocation());
}
