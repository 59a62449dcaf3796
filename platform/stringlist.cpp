/*
 * Turns a list of lines into one comma-separated text and back. CommaText quotes only the lines
 * that need it and doubles their quotes, while FromCommaText walks the text with a single cursor
 * `p`: it reads one quoted or unquoted entry, then skips gaps and at most one comma before the
 * next.
 */
#include "platform/stringlist.h"

namespace rtl {

namespace {

constexpr QChar Quote = u'"';
constexpr QChar Delimiter = u',';

// A code of 0x20 or below (blanks, control characters, NUL) forces quotes, as do a quote and a
// comma.
bool needsQuotes(const QString &line)
{
    for (const QChar c : line) {
        if (c.unicode() <= u' ' || c == Quote || c == Delimiter)
            return true;
    }
    return false;
}

// Blanks and control characters between entries (not the string's end).
bool isGap(QChar c)
{
    // NUL is left out, so that a NUL stops the reading loop instead of being skipped.
    return c.unicode() >= 1 && c.unicode() <= u' ';
}

} // namespace

QString CommaText(const QStringList &lines)
{
    // Joined plainly, a lone empty line would give an empty text, which reads back as no lines at
    // all; two quotes read back as one empty line.
    if (lines.size() == 1 && lines.front().isEmpty())
        return QString(2, Quote);
    QStringList parts;
    parts.reserve(lines.size());
    for (const QString &line : lines) {
        if (!needsQuotes(line)) {
            parts << line;
            continue;
        }
        QString quoted = line;
        // A line a"b is written as "a""b".
        quoted.replace(Quote, QStringLiteral("\"\""));
        parts << Quote + quoted + Quote;
    }
    return parts.join(Delimiter);
}

QStringList FromCommaText(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype p = 0;
    auto skipGaps = [&] {
        while (p < n && isGap(text[p]))
            ++p;
    };
    skipGaps();
    while (p < n && text[p] != QChar(0)) {
        QString line;
        if (text[p] == Quote) {
            // Up to the closing quote; a doubled quote is one quote, and a
            // missing closing quote takes the rest of the text.
            ++p;
            while (p < n) {
                if (text[p] == Quote) {
                    if (p + 1 < n && text[p + 1] == Quote) {
                        line += Quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                line += text[p++];
            }
        } else {
            const qsizetype start = p;
            // An unquoted entry ends at the first blank, control character or comma, so a comma
            // right after another yields an empty line ("a,,b" reads as a, empty, b).
            while (p < n && text[p].unicode() > u' ' && text[p] != Delimiter)
                ++p;
            line = text.mid(start, p - start);
        }
        lines << line;
        skipGaps();
        if (p < n && text[p] == Delimiter) {
            // A comma that is the text's last character still ends an entry: "a," reads as "a" and
            // one empty line.
            if (p + 1 >= n)
                lines << QString();
            do
                ++p;
            while (p < n && isGap(text[p]));
        }
    }
    return lines;
}

} // namespace rtl
