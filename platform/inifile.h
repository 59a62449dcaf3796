#pragma once
// Profile files: INI text read and written with the rules of the Windows
// profile functions, which the language file, the settings export, the
// calibrated map file and the device command files all rely on.
//
// - "[name]" opens a section; "key=value" gives a key; lines beginning with
//   ";" are comments; other lines are kept but carry no key.
// - Section and key names compare without regard to letter case.
// - Key names and values are trimmed of blanks; one pair of enclosing double
//   (or single) quotes is removed from a value.
// - Of two keys with one name in one section the first wins on reading.
// - Writing one value changes that line only (or adds it); every other line,
//   comments included, stays as it was.

#include "platform/codepage.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace rtl {

class IniFile {
public:
    IniFile() = default;
    // Reads the file at once; a missing file gives an empty profile.
    explicit IniFile(const QString &path, CodePage cp = DefaultCodePage());

    static IniFile fromBytes(const QByteArray &bytes, CodePage cp = DefaultCodePage());
    static IniFile fromText(const QString &text);

    QString path() const { return m_path; }
    bool exists() const { return m_exists; }

    // Section names in file order (each once, first spelling).
    QStringList sections() const;
    // Key names of a section in file order, duplicates included as the
    // profile functions list them.
    QStringList keys(const QString &section) const;
    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;

    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    int readInteger(const QString &section, const QString &key, int def) const;
    bool readBool(const QString &section, const QString &key, bool def) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    void eraseSection(const QString &section);
    void deleteKey(const QString &section, const QString &key);

    QStringList lines() const { return m_lines; }
    // Writes the lines with CR LF; false when the file cannot be written.
    bool save(const QString &path = {}) const;

private:
    struct Section {
        QString name;
        int headerLine = -1;   // -1 for keys before any section header
        int lastLine = -1;     // last line that belongs to the section
        QStringList keyNames;  // in file order, duplicates included
        QHash<QString, int> firstKeyLine;   // lower-cased name -> line
    };
    void reindex();
    int findSection(const QString &section) const;
    int findKeyLine(int sectionIdx, const QString &key) const;
    static bool splitKey(const QString &line, QString &key, QString &value);

    QString m_path;
    CodePage m_cp = CodePage::Cp1252;
    bool m_exists = false;
    QStringList m_lines;
    std::vector<Section> m_sections;
};

} // namespace rtl
