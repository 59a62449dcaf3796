/*
 * Loads the language file named in the settings into one shared Translation object and looks
 * German texts up in it. LoadLanguageFile first turns translation off and empties the tables, and
 * only a file with at least one section turns it back on. Each section's keys and values are kept
 * as parallel lists in section order. TranslateText finds the section by name, strips the & marks
 * from the text and scans that section's keys, while T, T2 and TranslateStrings only choose the
 * section.
 */
#include "mainprogram/flight/translation.h"

#include "mainprogram/flight/settingskeys/global.h"
#include "mainprogram/flight/settingsstore.h"
#include "platform/codepage.h"
#include "platform/inifile.h"
#include "platform/paths.h"

#include <cstdint>

namespace {

constexpr char FontSection[] = "FontDefinition";
constexpr char FontNameKey[] = "Name";
constexpr char FontCharsetKey[] = "CharSet";
constexpr char DefaultFontName[] = "MS Sans Serif";
constexpr int DefaultFontCharset = 1;
constexpr char VersionSection[] = "Version";
constexpr char VersionKey[] = "Version";
constexpr char NoVersion[] = "none";
// Text kept after each "&" when marks are stripped for the lookup.
constexpr int AcceleratorTailLength = 200;

// Blanks and control characters off both ends.
QString trimControl(const QString &s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b].unicode() <= u' ')
        ++b;
    while (e > b && s[e - 1].unicode() <= u' ')
        --e;
    return s.mid(b, e - b);
}

QString stripAccelerators(QString text)
{
    qsizetype pos;
    // Each pass drops the first "&" and keeps at most 200 characters after it. So "&Datei" becomes
    // "Datei", "&&" vanishes entirely, and text far past a mark is cut off.
    while ((pos = text.indexOf(u'&')) >= 0)
        text = text.left(pos) + text.mid(pos + 1, AcceleratorTailLength);
    return text;
}

} // namespace

Translation &translation()
{
    // Built on first use and shared by every caller.
    static Translation t;
    return t;
}

void LoadLanguageFile()
{
    Translation &t = translation();
    // The reset comes first, so a missing or unreadable file leaves translation off with empty
    // tables.
    t.TranslationOn = false;
    t.LanguageFileVersion.clear();
    t.LanguageSections.clear();
    t.LanguageKeys.clear();
    t.LanguageValues.clear();

    SettingsStore settings;
    using namespace SettingsKeys;
    const QString name = settings.ReadString(Global::Section, Global::Sprachendatei,
                                             QString::fromLatin1(LanguageFileDefaultName));
    const QString path = rtl::FindFileNoCase(rtl::CurrentDir() + u'/' + name);
    if (!rtl::FileExists(path))
        return;
    // The name is written back only once the file exists, so the setting then holds the name in
    // use, even when it is the default.
    settings.WriteString(Global::Section, Global::Sprachendatei, name);

    QByteArray bytes;
    if (!rtl::ReadFileBytes(path, bytes))
        return;
    // The character set is plain digits in every code page, so a first
    // reading in the default code page finds the one to read the texts in.
    const rtl::IniFile probe = rtl::IniFile::fromBytes(bytes, rtl::CodePage::Cp1252);
    // The charset is read as a number and cut to its low byte, with 1 when the key is missing.
    const int charset = static_cast<uint8_t>(probe.readInteger(FontSection, FontCharsetKey, DefaultFontCharset));
    const rtl::CodePage cp = rtl::CodePageForCharset(charset);
    // The file is parsed a second time only when the charset maps to another code page.
    const rtl::IniFile file = cp == rtl::CodePage::Cp1252 ? probe : rtl::IniFile::fromBytes(bytes, cp);

    t.LanguageSections = file.sections();
    t.TranslationOn = !t.LanguageSections.isEmpty();
    // With no sections, the font name and charset keep their earlier values.
    if (!t.TranslationOn)
        return;
    for (const QString &section : std::as_const(t.LanguageSections)) {
        QStringList keys = file.keys(section);
        QStringList values;
        values.reserve(keys.size());
        for (const QString &key : std::as_const(keys))
            values.append(file.readString(section, key, key));
        t.LanguageKeys.push_back(std::move(keys));
        t.LanguageValues.push_back(std::move(values));
    }
    t.LanguageFontName = file.readString(FontSection, FontNameKey, QString::fromLatin1(DefaultFontName));
    t.LanguageFontCharset = charset;
    t.LanguageFileVersion = trimControl(file.readString(VersionSection, VersionKey, QString::fromLatin1(NoVersion)));
    // The program's default code page changes only after a successful load.
    rtl::SetDefaultCodePage(cp);
}

bool LanguageFileVersionDiffers(const QString &programVersionShort)
{
    const QString &v = translation().LanguageFileVersion;
    // The version is empty when no file with sections was loaded, so then no difference is
    // reported.
    return !v.isEmpty() && v != programVersionShort;
}

QString TranslateText(const QString &Section, const QString &Text)
{
    const Translation &t = translation();
    QString result = Text;
    if (!t.TranslationOn || Text.isEmpty())
        return result;
    // The lookup uses the text without its & marks, so "&Datei" and "Datei" find the same entry.
    const QString key = stripAccelerators(Text);
    const qsizetype idx = t.LanguageSections.indexOf(Section);
    if (idx < 0)
        return result;
    const QStringList &keys = t.LanguageKeys[idx];
    const QStringList &values = t.LanguageValues[idx];
    // Every matching key counts, so of repeated keys the last non-empty one
    // decides.
    for (qsizetype j = 0; j < keys.size(); ++j) {
        if (keys[j] != key)
            continue;
        const QString &value = values[j];
        // "~" stands for a single blank, and an empty value keeps the text, so no key translates
        // to nothing.
        if (value == u"~")
            result = QStringLiteral(" ");
        else if (!value.isEmpty())
            result = value;
    }
    return result;
}

QString Translate::T(const QString &German)
{
    return TranslateText(translation().LanguageSection, German);
}

QString Translate::T2(const QString &German)
{
    return TranslateText(QLatin1String(ProgramTextSection2), German);
}

void TranslateStrings(const QString &Section, QStringList &Lines)
{
    if (!translation().TranslationOn)
        return;
    for (QString &line : Lines)
        line = TranslateText(Section, line);
}
