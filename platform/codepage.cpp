/*
 * Converts between QString and single-byte Windows code page bytes, and reads and writes whole
 * files with them. Code page 1252 goes through a table in both directions; the other pages go
 * through Qt's QStringDecoder and QStringEncoder and fall back to 1252 when the Qt build cannot
 * supply that codec. One process-wide default page is the default argument of the converters.
 * Reading takes ReadFileBytes and ReadAllBytes for the bytes, then Decode or DecodeFileText for
 * the text and SplitLines for its lines.
 */
#include "platform/codepage.h"

#include "platform/memory.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <limits>

namespace rtl {

namespace {

// A function-local static, so the default is set up on first use whatever the order of static
// construction; DefaultCodePage and SetDefaultCodePage share it.
CodePage &defaultCp()
{
    static CodePage cp = CodePage::Cp1252;
    return cp;
}

// Cp1252 has no case of its own: it breaks out to the same "windows-1252" that any other value
// gets.
const char *codecName(CodePage cp)
{
    switch (cp) {
    case CodePage::Cp1250: return "windows-1250";
    case CodePage::Cp1251: return "windows-1251";
    case CodePage::Cp1253: return "windows-1253";
    case CodePage::Cp1254: return "windows-1254";
    case CodePage::Cp1257: return "windows-1257";
    case CodePage::Cp1252: break;
    }
    return "windows-1252";
}

// Code page 1252 by table, so that the program never depends on the ICU
// build for its default code page. Bytes 0x80..0x9F map to these characters;
// the five unassigned ones keep their C1 control value, as Windows does.
const char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString decode1252(const QByteArray &bytes)
{
    // Each byte becomes exactly one UTF-16 unit, so the string is sized once and filled in place.
    QString s(bytes.size(), Qt::Uninitialized);
    QChar *out = s.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        // Outside 0x80..0x9F a byte's value is its Unicode code point, as 1252 agrees with Latin-1
        // there, so only that range uses the table.
        out[i] = (b >= 0x80 && b < 0xA0) ? QChar(Cp1252High[b - 0x80]) : QChar(b);
    }
    return s;
}

QByteArray encode1252(const QString &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        char b = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            b = static_cast<char>(c);
        } else {
            for (int k = 0; k < 32; ++k) {
                if (Cp1252High[k] == c) {
                    b = static_cast<char>(0x80 + k);
                    break;
                }
            }
        }
        out[i] = b;
    }
    return out;
}

} // namespace

CodePage CodePageForCharset(int charset)
{
    switch (charset) {
    case 238: return CodePage::Cp1250;
    case 204: return CodePage::Cp1251;
    case 161: return CodePage::Cp1253;
    case 162: return CodePage::Cp1254;
    case 186: return CodePage::Cp1257;
    default: return CodePage::Cp1252;
    }
}

CodePage DefaultCodePage()
{
    return defaultCp();
}

void SetDefaultCodePage(CodePage cp)
{
    defaultCp() = cp;
}

QString Decode(const QByteArray &bytes, CodePage cp)
{
    if (cp == CodePage::Cp1252)
        return decode1252(bytes);
    QStringDecoder dec(codecName(cp));
    // When this Qt build cannot supply the named codec, the bytes are read as 1252.
    if (!dec.isValid())
        return decode1252(bytes);
    return dec.decode(bytes);
}

QByteArray Encode(const QString &text, CodePage cp)
{
    if (cp == CodePage::Cp1252)
        return encode1252(text);
    QStringEncoder enc(codecName(cp));
    if (!enc.isValid())
        return encode1252(text);
    QByteArray out = enc.encode(text);
    return out;
}

QStringList SplitLines(const QString &text)
{
    QStringList lines;
    for (const QStringView line : SplitLineViews(text))
        lines.append(line.toString());
    return lines;
}

QList<QStringView> SplitLineViews(QStringView text)
{
    QList<QStringView> lines;
    // Room for the lines at once: one per line feed, or per carriage return
    // in a text without line feeds.
    qsizetype breaks = text.count(u'\n');
    if (breaks == 0)
        breaks = text.count(u'\r');
    lines.reserve(breaks + 1);
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\n' || c == u'\r') {
            // Views point into `text`, so that string must outlive the list; SplitLines copies
            // them at once. Example: "a\r\nb\n\nc" gives "a", "b", "" and "c".
            lines.append(text.mid(start, i - start));
            // CR LF is one break: the LF is skipped so that it does not end a second, empty line.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    // A final break leaves start equal to n, so no empty last line is added; an empty text gives
    // an empty list.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool HasUtf16Bom(const QByteArray &bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

QString DecodeFileText(const QByteArray &bytes, bool utf8Allowed, CodePage cp)
{
    if (HasUtf16Bom(bytes)) {
        QStringDecoder dec(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                           QStringDecoder::Flag::Default);
        return dec.decode(bytes);
    }
    return utf8Allowed && LooksLikeUtf8(bytes) ? QString::fromUtf8(bytes) : Decode(bytes, cp);
}

QByteArray ReadAllBytes(QFile &file)
{
    // A sequential device has no usable size, so 0 sends it to readAll. The size counts from the
    // current position: a 10-byte file at position 4 gives 6.
    const qint64 size = file.isSequential() ? 0 : file.size() - file.pos();
    if (size <= 0 || size > std::numeric_limits<qsizetype>::max() / 2)
        return file.readAll();
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    PrefaultForWrite(bytes.data(), static_cast<std::size_t>(size));
    qint64 got = 0;
    while (got < size) {
        // read may return fewer bytes than asked, so the loop goes on until the size is reached,
        // and stops at end of file (0) or on an error (-1).
        const qint64 n = file.read(bytes.data() + got, size - got);
        if (n <= 0)
            break;
        got += n;
    }
    // After a short read the buffer keeps only the bytes actually read.
    bytes.truncate(static_cast<qsizetype>(got));
    // A file that grew since its size was taken is read to its end.
    if (got == size && file.error() == QFileDevice::NoError)
        bytes += file.readAll();
    return bytes;
}

bool ReadFileBytes(const QString &path, QByteArray &bytes)
{
    QString reason;
    return ReadFileBytes(path, bytes, reason);
}

bool ReadFileBytes(const QString &path, QByteArray &bytes, QString &reason)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        reason = path.isEmpty() ? QStringLiteral("No file name") : f.errorString();
        return false;
    }
    bytes = ReadAllBytes(f);
    if (f.error() != QFileDevice::NoError) {
        reason = f.errorString();
        return false;
    }
    return true;
}

QString CannotOpenText(const QString &path, const QString &reason)
{
    const QString text = QStringLiteral("Cannot open file \"%1\"").arg(path);
    // Example: path a.txt with reason "Permission denied" gives: Cannot open file "a.txt".
    // Permission denied.
    return reason.isEmpty() ? text : text + QStringLiteral(". ") + reason;
}

bool ReadTextFile(const QString &path, QStringList &lines, CodePage cp)
{
    QByteArray bytes;
    if (!ReadFileBytes(path, bytes))
        return false;
    // No byte-order mark or UTF-8 check here: the bytes are always decoded in `cp`.
    lines = SplitLines(Decode(bytes, cp));
    return true;
}

bool WriteTextFile(const QString &path, const QStringList &lines, CodePage cp)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The whole file is encoded into one buffer and written once; an empty list gives an empty
    // file.
    QByteArray out;
    for (const QString &l : lines) {
        out += Encode(l, cp);
        out += "\r\n";
    }
    return f.write(out) == out.size() && f.flush();
}

bool LooksLikeUtf8(const QByteArray &bytes)
{
    bool high = false;
    // A text without a byte above 0x7F returns false before any decoding.
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            high = true;
            break;
        }
    }
    if (!high)
        return false;
    // Stateless: a sequence cut off at the end is an error, not a wait for
    // more bytes.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = dec.decode(bytes);
    return !dec.hasError();
}

} // namespace rtl
