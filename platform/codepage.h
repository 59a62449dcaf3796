#pragma once
// Single-byte text in the Windows code pages.
//
// Every text file the program reads or writes (tracks, waypoints, airspaces,
// language and settings files, device command files) is single-byte text in a
// Windows ANSI code page, 1252 unless a language file's font says otherwise.
// Such files are never decoded as UTF-8: a byte is a character.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

class QFile;

namespace rtl {

enum class CodePage { Cp1250 = 1250, Cp1251 = 1251, Cp1252 = 1252, Cp1253 = 1253, Cp1254 = 1254, Cp1257 = 1257 };

// The code page of a Windows font character set (238 east European, 204
// Cyrillic, 161 Greek, 162 Turkish, 186 Baltic); everything else is 1252.
CodePage CodePageForCharset(int charset);

// The code page used when nothing else is said (1252, or what the language
// file chose at start-up).
CodePage DefaultCodePage();
void SetDefaultCodePage(CodePage cp);

QString Decode(const QByteArray &bytes, CodePage cp = DefaultCodePage());
// Characters the code page lacks become "?".
QByteArray Encode(const QString &text, CodePage cp = DefaultCodePage());

// Splits at CR LF, LF or a lone CR; a final line break gives no empty line.
QStringList SplitLines(const QString &text);
// The same lines as views into the text, for reading a large text without a
// copy of every line.
QList<QStringView> SplitLineViews(QStringView text);

// The bytes begin with a UTF-16 byte-order mark (FF FE or FE FF).
bool HasUtf16Bom(const QByteArray &bytes);
// The text of a file as the readers take it: UTF-16 when it begins with a
// byte-order mark (the mark not part of the text); else UTF-8 when
// `utf8Allowed` and LooksLikeUtf8; else single-byte text in the code page.
QString DecodeFileText(const QByteArray &bytes, bool utf8Allowed = false, CodePage cp = DefaultCodePage());

// Whole-file helpers. Reading returns false when the file cannot be opened;
// writing puts CR LF after every line.
bool ReadTextFile(const QString &path, QStringList &lines, CodePage cp = DefaultCodePage());
bool ReadFileBytes(const QString &path, QByteArray &bytes);
// The rest of an open file, read at once (into memory made present before
// it is filled, see PrefaultForWrite). A read error shows in file.error().
QByteArray ReadAllBytes(QFile &file);
// As above; on failure `reason` holds the system's words for it ("Permission
// denied", a folder given as a file ...).
bool ReadFileBytes(const QString &path, QByteArray &bytes, QString &reason);
// The message of a file that cannot be read: Cannot open file "<path>". <reason>
QString CannotOpenText(const QString &path, const QString &reason);
bool WriteTextFile(const QString &path, const QStringList &lines, CodePage cp = DefaultCodePage());

// True when the bytes are valid UTF-8 and contain at least one byte above
// 0x7F (a pure ASCII file is the same in every code page).
bool LooksLikeUtf8(const QByteArray &bytes);

} // namespace rtl
