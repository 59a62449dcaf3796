#pragma once
// Run-time translation of the program's German texts.
//
// The language file (an INI text, "VolxLanguage.ini" in the current folder
// unless "Global"/"Sprachendatei" names another) maps German texts to another
// language, one table per section. The program's own texts use the section
// "Volantrix"; some windows use "Volantrix2" or "Volantrix3". Messages go
// through TranslateText, windows through TranslateForm when they are shown.
// Without a language file every call leaves the German text as it is.
//
// The windows translate themselves with TranslateForm (formtranslation.h).

#include <QString>
#include <QStringList>
#include <vector>

inline constexpr char LanguageFileDefaultName[] = "VolxLanguage.ini";
// Translation tables of the program's own texts.
inline constexpr char ProgramTextSection[] = "Volantrix";
inline constexpr char ProgramTextSection2[] = "Volantrix2";
inline constexpr char ProgramTextSection3[] = "Volantrix3";

struct Translation {
    bool TranslationOn = false;          // a language file with sections is loaded
    QStringList LanguageSections;        // section names in file order
    std::vector<QStringList> LanguageKeys;     // per section (same index): key names in file order
    std::vector<QStringList> LanguageValues;   // per section: the value of each key
    QString LanguageFontName;            // "FontDefinition"/"Name"
    int LanguageFontCharset = 1;         // "FontDefinition"/"CharSet", 0 .. 255
    // "Version"/"Version" trimmed; "none" without that key; empty when no
    // file was loaded.
    QString LanguageFileVersion;
    // The section of the program's texts; the main window sets it to
    // "Volantrix" after loading, or empties it when the user declines a file
    // made for another version (every lookup then fails).
    QString LanguageSection;
    QString LanguageSection2;            // "Volantrix2", set by the main window
};
Translation &translation();

// Reads the language file named in the settings into translation(); the
// file's font character set chooses the code page it is read in, which
// becomes the program's default code page. Called once at start-up.
void LoadLanguageFile();

// True when the loaded file was made for another program version than
// `programVersionShort` ("2.12"), so the user must be asked whether to use it.
bool LanguageFileVersionDiffers(const QString &programVersionShort);

// The translation of a German text: the text without its "&" marks is looked
// up in the section (section names match with letter case); an entry with an
// empty value keeps the German text, "~" gives one blank. A text without an
// entry comes back unchanged, "&" marks included.
QString TranslateText(const QString &Section, const QString &Text);
// The same in the section of the program's texts; units take it in as
// `using Translate::T;` and write T("Deutscher Text").
namespace Translate {
QString T(const QString &German);
// The same in "Volantrix2", the section of the competition windows and
// their messages.
QString T2(const QString &German);
} // namespace Translate
void TranslateStrings(const QString &Section, QStringList &Lines);
