/*
 * Keeps a profile as its raw lines plus a per-section index of line numbers built from them. Reads
 * find the first section of the name, then the key's first line through the index, and re-parse
 * that stored line with splitKey. Writes edit the lines in place, so comments and layout survive.
 * Any edit that inserts or removes lines must run reindex, since the index holds line positions.
 */
#include "platform/inifile.h"

#include "platform/rtl.h"

#include <QFile>

namespace rtl {

IniFile::IniFile(const QString &path, CodePage cp)
    : m_path(path), m_cp(cp)
{
    QByteArray bytes;
    if (ReadFileBytes(path, bytes)) {
        m_exists = true;
        m_lines = SplitLines(DecodeFileText(bytes, false, cp));
    }
    reindex();
}

IniFile IniFile::fromBytes(const QByteArray &bytes, CodePage cp)
{
    IniFile f;
    f.m_cp = cp;
    f.m_exists = true;
    f.m_lines = SplitLines(DecodeFileText(bytes, false, cp));
    f.reindex();
    return f;
}

// No code page is set here, so a later save uses the member's default. m_path stays empty, so save
// then needs a path.
IniFile IniFile::fromText(const QString &text)
{
    IniFile f;
    f.m_exists = true;
    f.m_lines = SplitLines(text);
    f.reindex();
    return f;
}

// Rebuilds the whole index from m_lines. Lines before the first header belong to no section and
// are skipped. lastLine moves only on non-empty lines, so blank lines between sections stay
// outside and a new key lands right after the section's last text. A ";" comment line does count.
void IniFile::reindex()
{
    m_sections.clear();
    QString k, v;
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString t = m_lines[i].trimmed();
        if (t.startsWith(u'[')) {
            const int close = t.indexOf(u']');
            Section s;
            s.name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
            s.headerLine = s.lastLine = i;
            m_sections.push_back(std::move(s));
        } else if (!m_sections.empty() && !t.isEmpty()) {
            Section &s = m_sections.back();
            s.lastLine = i;
            if (splitKey(t, k, v)) {
                s.keyNames.append(k);
                const QString lower = k.toLower();
                // Only the first line of a repeated key enters the lookup table, which is why
                // reads return the first; keyNames keeps every occurrence.
                if (!s.firstKeyLine.contains(lower))
                    s.firstKeyLine.insert(lower, i);
            }
        }
    }
}

int IniFile::findSection(const QString &section) const
{
    for (size_t i = 0; i < m_sections.size(); ++i)
        if (m_sections[i].name.compare(section, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

bool IniFile::splitKey(const QString &line, QString &key, QString &value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'['))
        return false;
    const int eq = t.indexOf(u'=');
    if (eq < 0)
        return false;
    key = t.left(eq).trimmed();
    value = t.mid(eq + 1).trimmed();
    // Quotes are removed only when the same kind closes the value: "a b" in double quotes reads as
    // a b, while a value opened with ' and closed with " stays as written.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return !key.isEmpty();
}

int IniFile::findKeyLine(int sectionIdx, const QString &key) const
{
    // A section name may occur twice; the profile functions read the first.
    if (sectionIdx < 0)
        return -1;
    return m_sections[sectionIdx].firstKeyLine.value(key.toLower(), -1);
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Section &s : m_sections) {
        bool seen = false;
        for (const QString &o : out)
            if (o.compare(s.name, Qt::CaseInsensitive) == 0)
                seen = true;
        if (!seen)
            out.append(s.name);
    }
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    const int idx = findSection(section);
    return idx < 0 ? QStringList() : m_sections[idx].keyNames;
}

bool IniFile::hasSection(const QString &section) const
{
    return findSection(section) >= 0;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return findKeyLine(findSection(section), key) >= 0;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const int line = findKeyLine(findSection(section), key);
    if (line < 0)
        return def;
    QString k, v;
    splitKey(m_lines[line], k, v);
    return v;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    return StrToIntDef(readString(section, key), def);
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    int v = 0;
    // Any integer text decides: "2" or "$10" reads as true and "0" as false, while "yes" or an
    // absent key gives def.
    if (!TryStrToInt(readString(section, key), v))
        return def;
    return v != 0;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    m_exists = true;
    int idx = findSection(section);
    const QString entry = key + u'=' + value;
    if (idx < 0) {
        if (!m_lines.isEmpty() && !m_lines.back().trimmed().isEmpty())
            m_lines.append(QString());
        m_lines.append(u'[' + section + u']');
        m_lines.append(entry);
        reindex();
        return;
    }
    const int line = findKeyLine(idx, key);
    if (line >= 0) {
        // Replacing one line moves no other line, so the stored positions stay valid for lookups
        // without reindexing. The key is written in the caller's spelling.
        m_lines[line] = entry;
        return;
    }
    // A new key goes to the first section of that name, just after its last non-blank line. The
    // value is written unquoted, so a value that starts and ends with the same quote reads back
    // without them.
    m_lines.insert(m_sections[idx].lastLine + 1, entry);
    reindex();
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::eraseSection(const QString &section)
{
    int idx;
    // Repeats until no section of that name is left. Each pass removes one section from its header
    // up to the next section's header (or the end of the file), with blank lines and comments in
    // between.
    while ((idx = findSection(section)) >= 0) {
        const int end = idx + 1 < static_cast<int>(m_sections.size()) ? m_sections[idx + 1].headerLine : m_lines.size();
        m_lines.erase(m_lines.begin() + m_sections[idx].headerLine, m_lines.begin() + end);
        reindex();
    }
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    const int line = findKeyLine(findSection(section), key);
    if (line >= 0) {
        // Only the first matching line goes; a second key of the same name then becomes the one
        // that is read.
        m_lines.removeAt(line);
        reindex();
    }
}

bool IniFile::save(const QString &path) const
{
    return WriteTextFile(path.isEmpty() ? m_path : path, m_lines, m_cp);
}

} // namespace rtl
