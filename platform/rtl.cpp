/*
 * Provides the number conversions of the original runtime with its exact rules: checked rounding
 * to int64, integer parsing with "$" or "0x" hex, float parsing, and float formatting. The
 * formatters turn a finite double into an 18-digit decimal string with an exponent (rawDigits) and
 * round that string half away from zero to the digits asked for. They then lay the digits out in
 * plain, exponent or pattern form. Each throwing conversion and its defaulting twin share one Try
 * function.
 */
#include "platform/rtl.h"

#include <QList>
#include <QStringList>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace rtl {

EConvertError::EConvertError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

EInvalidOp::EInvalidOp()
    : std::runtime_error("Invalid floating point operation")
{
}

namespace {

// 2^63 as a double: every whole double below it in magnitude fits int64_t.
constexpr double Int64Bound = 9223372036854775808.0;

int64_t checkedInt64(double whole)
{
    // Written so that NaN fails as well.
    if (!(whole >= -Int64Bound && whole < Int64Bound))
        throw EInvalidOp();
    return static_cast<int64_t>(whole);
}

} // namespace

// Example under the default mode: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
int64_t Round(double value)
{
    // nearbyint follows the current rounding mode, which is to-nearest-even
    // unless someone changed it; std::rint would do the same.
    return checkedInt64(std::nearbyint(value));
}

int64_t Trunc(double value)
{
    return checkedInt64(std::trunc(value));
}

double Frac(double value)
{
    // The fraction keeps the sign of value: -1.25 gives -0.25.
    return value - std::trunc(value);
}

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

int hexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

template <typename T>
T convertedOrThrow(bool (*tryConvert)(const QString &, T &), const QString &text, const char *kind)
{
    T v{};
    if (!tryConvert(text, v))
        // The text goes into a message box: a very long one shows its beginning.
        throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(LineExcerpt(text), QLatin1String(kind)));
    return v;
}

template <typename T>
T convertedOr(bool (*tryConvert)(const QString &, T &), const QString &text, T defaultValue)
{
    T v{};
    return tryConvert(text, v) ? v : defaultValue;
}

} // namespace

bool TryStrToInt64(const QString &text, int64_t &value)
{
    int i = 0;
    const int n = text.size();
    // Only leading spaces and tabs are skipped, so a trailing blank makes the text invalid. A
    // sign, "$" or "0x" with no digit after it fails.
    while (i < n && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= n)
        return false;
    // Accumulate as a negative number so that the most negative value fits.
    int64_t acc = 0;
    const int64_t limit = std::numeric_limits<int64_t>::min();
    for (; i < n; ++i) {
        const int d = base == 16 ? hexValue(text[i]) : (text[i] >= u'0' && text[i] <= u'9' ? text[i].unicode() - u'0' : -1);
        if (d < 0)
            return false;
        // Rejects the digit when acc*base - d would fall below the int64 minimum; the division
        // truncates toward zero, which for these negative operands is the bound that still fits.
        // So "-9223372036854775808" parses, while "9223372036854775808" reaches the minimum and
        // fails at the negation below.
        if (acc < (limit + d) / base)
            return false;
        acc = acc * base - d;
    }
    if (!negative) {
        if (acc == limit)
            return false;
        acc = -acc;
    }
    value = acc;
    return true;
}

bool TryStrToInt(const QString &text, int &value)
{
    int64_t v = 0;
    // Text beyond the range of int fails instead of wrapping: "2147483648" is refused.
    if (!TryStrToInt64(text, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(v);
    return true;
}

int StrToInt(const QString &text)
{
    return convertedOrThrow<int>(TryStrToInt, text, "integer value");
}

int StrToIntDef(const QString &text, int defaultValue)
{
    return convertedOr<int>(TryStrToInt, text, defaultValue);
}

bool TryStrToFloat(const QString &text, double &value)
{
    // Unlike the integer parser, this one trims blanks on both sides.
    const QString t = text.trimmed();
    int i = 0;
    const int n = t.size();
    QByteArray buf;
    if (i < n && (t[i] == u'-' || t[i] == u'+'))
        buf.append(char(t[i++].unicode()));
    int mantissaDigits = 0;
    // Only ASCII digits are copied; a digit of another script stops the scan and then fails the
    // end check.
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
        buf.append(char(t[i++].unicode()));
        ++mantissaDigits;
    }
    if (i < n && t[i] == u'.') {
        buf.append('.');
        ++i;
        while (i < n && t[i] >= u'0' && t[i] <= u'9') {
            buf.append(char(t[i++].unicode()));
            ++mantissaDigits;
        }
    }
    // ".5" and "5." are accepted; a lone "." or sign is not.
    if (mantissaDigits == 0)
        return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        buf.append('e');
        ++i;
        if (i < n && (t[i] == u'-' || t[i] == u'+'))
            buf.append(char(t[i++].unicode()));
        int expDigits = 0;
        while (i < n && t[i] >= u'0' && t[i] <= u'9') {
            buf.append(char(t[i++].unicode()));
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    // from_chars ignores the C locale, so a German LC_NUMERIC cannot turn
    // "." into an error here.
    double v = 0;
    // from_chars takes no leading "+", so it is skipped here. An overflowing exponent such as
    // "1e999" fails through the range error or the finiteness check.
    const auto res = std::from_chars(buf.constData() + (buf.startsWith('+') ? 1 : 0), buf.constData() + buf.size(), v);
    if (res.ec != std::errc() || res.ptr != buf.constData() + buf.size())
        return false;
    if (!std::isfinite(v))
        return false;
    value = v;
    return true;
}

double StrToFloat(const QString &text)
{
    return convertedOrThrow<double>(TryStrToFloat, text, "floating point value");
}

double StrToFloatDef(const QString &text, double defaultValue)
{
    return convertedOr<double>(TryStrToFloat, text, defaultValue);
}

QString IntToStr(int64_t value)
{
    return QString::number(value);
}

namespace {

// Round a digit string to `keep` digits, half away from zero. Returns the
// rounded digits (trailing zeros removed) and adjusts the exponent on carry.
void roundDigits(QString &digits, int &exponent, int keep)
{
    if (keep < 0) {
        digits.clear();
        return;
    }
    if (keep >= digits.size())
        return;
    // Rounding looks only at the first dropped digit, half away from zero on the magnitude.
    // Example: "1996" kept to 3 becomes "200" and then "2"; "999" kept to 2 carries into "100"
    // with the exponent one higher, then "1".
    const bool up = digits[keep] >= u'5';
    digits.truncate(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && digits[i] == u'9') {
            digits[i] = u'0';
            --i;
        }
        if (i < 0) {
            digits.prepend(u'1');
            ++exponent;
        } else {
            digits[i] = QChar(digits[i].unicode() + 1);
        }
    }
    while (!digits.isEmpty() && digits.endsWith(u'0'))
        digits.chop(1);
}

DecimalDigits rawDigits(double value)
{
    DecimalDigits d;
    // Zero and non-finite values come back with no digits, and zero's sign is dropped so -0 prints
    // as 0.
    d.negative = std::signbit(value) && value != 0.0;
    if (value == 0.0 || !std::isfinite(value))
        return d;
    // 18 significant digits, as many as the decimal form of the original's
    // extended-precision numbers carried.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(value));
    QString digits;
    const char *p = buf;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            digits.append(QLatin1Char(*p));
    }
    int e = 0;
    if (*p == 'e')
        e = std::atoi(p + 1);
    d.digits = digits;
    // The digits read as 0.d1d2... times ten to the exponent, one more than printf's. So 0.5,
    // printed as "5.00000000000000000e-01", gives digits "5" and exponent 0.
    d.exponent = e + 1;
    while (!d.digits.isEmpty() && d.digits.endsWith(u'0'))
        d.digits.chop(1);
    return d;
}

QString exponentForm(const DecimalDigits &d)
{
    QString s;
    if (d.negative)
        s += u'-';
    s += d.digits.left(1);
    if (d.digits.size() > 1)
        s += u'.' + d.digits.mid(1);
    // Digits "125" at exponent 4 give "1.25E3".
    s += u'E' + QString::number(d.exponent - 1);
    return s;
}

QString special(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
}

} // namespace

DecimalDigits ToDecimal(double value, int significant)
{
    DecimalDigits d = rawDigits(value);
    // No more than 18 digits are ever kept, since rawDigits produces no more.
    roundDigits(d.digits, d.exponent, std::min(significant, 18));
    return d;
}

DecimalDigits ToDecimalFixed(double value, int significant, int decimals)
{
    DecimalDigits d = rawDigits(value);
    if (d.digits.isEmpty())
        return d;
    // keep counts significant digits down to the requested decimal place. With two decimals, 0.004
    // (digits "4", exponent -2) gives keep 0 and rounds to zero, while 0.006 becomes digits "1" at
    // exponent -1, that is 0.01.
    const int keep = std::min(std::min(significant, 18), d.exponent + decimals);
    if (keep < 0) {
        d.digits.clear();
    } else if (keep == 0) {
        // Everything lies below the last kept position: only a first digit of
        // 5 or more rounds up to one unit of that position.
        if (d.digits[0] >= u'5') {
            d.digits = QStringLiteral("1");
            d.exponent += 1;
        } else {
            d.digits.clear();
        }
    } else {
        roundDigits(d.digits, d.exponent, keep);
    }
    return d;
}

QString FloatToStrFixed(double value, int decimals, int precision)
{
    if (!std::isfinite(value))
        return special(value);
    DecimalDigits d = ToDecimalFixed(value, precision, decimals);
    // A whole part longer than precision switches to FloatToStr's exponent form.
    if (!d.digits.isEmpty() && d.exponent > precision)
        return FloatToStr(value, precision);
    QString intPart;
    QString fracPart;
    if (d.digits.isEmpty()) {
        intPart = QStringLiteral("0");
    } else if (d.exponent <= 0) {
        intPart = QStringLiteral("0");
        // 0.05 with two decimals has digits "5" at exponent -1, written as "0" and "05".
        fracPart = QString(-d.exponent, u'0') + d.digits;
    } else {
        intPart = d.digits.left(d.exponent);
        if (intPart.size() < d.exponent)
            intPart += QString(d.exponent - intPart.size(), u'0');
        fracPart = d.digits.mid(d.exponent);
    }
    if (fracPart.size() < decimals)
        fracPart += QString(decimals - fracPart.size(), u'0');
    fracPart.truncate(decimals);
    QString s;
    // The sign is dropped when the value rounds to zero, so -0.001 with two decimals prints
    // "0.00".
    if (d.negative && !d.digits.isEmpty())
        s += u'-';
    s += intPart;
    if (decimals > 0)
        s += u'.' + fracPart;
    return s;
}

QString FloatToStr(double value, int precision)
{
    if (!std::isfinite(value))
        return special(value);
    DecimalDigits d = ToDecimal(value, precision);
    if (d.digits.isEmpty())
        return QStringLiteral("0");
    // Plain form covers exponents from -3 up to precision: 0.0001 (exponent -3) prints "0.0001",
    // while 0.00001 prints "1E-5".
    if (d.exponent > precision || d.exponent < -3)
        return exponentForm(d);
    QString s;
    if (d.negative)
        s += u'-';
    if (d.exponent <= 0) {
        s += QStringLiteral("0.") + QString(-d.exponent, u'0') + d.digits;
    } else {
        QString intPart = d.digits.left(d.exponent);
        if (intPart.size() < d.exponent)
            intPart += QString(d.exponent - intPart.size(), u'0');
        s += intPart;
        const QString frac = d.digits.mid(d.exponent);
        if (!frac.isEmpty())
            s += u'.' + frac;
    }
    return s;
}

namespace {

struct PatternItem {
    enum Kind { Digit0, DigitHash, Point, Literal } kind;
    QString text;   // for literals
};

// Splits on ";" outside quotes; the quote characters stay in the section text for parseSection to
// read.
QList<QString> splitSections(const QString &pattern)
{
    QList<QString> sections;
    QString cur;
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            cur += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            cur += c;
        } else if (c == u';') {
            sections.append(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    sections.append(cur);
    return sections;
}

// Only the first "." is the decimal point; a later one is a literal. A "," anywhere only switches
// grouping on, and an unclosed quote takes the rest of the section as a literal.
QList<PatternItem> parseSection(const QString &section, bool &grouping)
{
    QList<PatternItem> items;
    grouping = false;
    bool pointSeen = false;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'"' || c == u'\'') {
            const int end = section.indexOf(c, i + 1);
            const QString lit = end < 0 ? section.mid(i + 1) : section.mid(i + 1, end - i - 1);
            items.append(PatternItem{PatternItem::Literal, lit});
            i = end < 0 ? section.size() : end;
        } else if (c == u'0') {
            items.append(PatternItem{PatternItem::Digit0, {}});
        } else if (c == u'#') {
            items.append(PatternItem{PatternItem::DigitHash, {}});
        } else if (c == u'.' && !pointSeen) {
            pointSeen = true;
            items.append(PatternItem{PatternItem::Point, {}});
        } else if (c == u',') {
            grouping = true;
        } else {
            items.append(PatternItem{PatternItem::Literal, QString(c)});
        }
    }
    return items;
}

} // namespace

// Only ASCII letters change; "ä" stays as it is.
QString UpperCase(const QString &text)
{
    QString s = text;
    for (QChar &c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return s;
}

QString LineExcerpt(QStringView line)
{
    if (line.size() <= LineExcerptLength)
        return line.toString();
    qsizetype n = LineExcerptLength;
    // A character outside the basic plane is not cut in half.
    if (line[n - 1].isHighSurrogate())
        --n;
    return line.left(n).toString() + QChar(0x2026);
}

QString FormatFloat(const QString &pattern, double value)
{
    if (!std::isfinite(value))
        return special(value);
    const QList<QString> sections = splitSections(pattern);
    QString section = sections.value(0);
    bool writeSign = true;
    // A negative value uses the second section when it is present and not empty. That section
    // writes no minus sign of its own.
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty()) {
        section = sections[1];
        writeSign = false;
    }
    bool grouping = false;
    QList<PatternItem> items = parseSection(section, grouping);

    // firstZeroInt and fracMin record the outermost "0" on each side of the point: "#0.0#" needs
    // one integer digit and one fraction digit, and allows at most two fraction digits.
    int pointIdx = -1;
    int intPlaceholders = 0;
    int firstZeroInt = -1;   // index among integer placeholders
    int fracMin = 0, fracMax = 0;
    for (int i = 0; i < items.size(); ++i) {
        const auto k = items[i].kind;
        if (k == PatternItem::Point) {
            pointIdx = i;
        } else if (k == PatternItem::Digit0 || k == PatternItem::DigitHash) {
            if (pointIdx < 0) {
                if (k == PatternItem::Digit0 && firstZeroInt < 0)
                    firstZeroInt = intPlaceholders;
                ++intPlaceholders;
            } else {
                ++fracMax;
                if (k == PatternItem::Digit0)
                    fracMin = fracMax;
            }
        }
    }
    if (intPlaceholders == 0 && fracMax == 0) {
        // A pattern without placeholders is written as it stands.
        QString s;
        for (const auto &it : items)
            if (it.kind == PatternItem::Literal)
                s += it.text;
        return s;
    }

    // Digits are rounded at the last fraction placeholder.
    DecimalDigits d = ToDecimalFixed(value, 18, fracMax);
    // The zero section applies to whatever rounds to zero under the section chosen above.
    if (d.digits.isEmpty() && sections.size() >= 3 && !sections[2].isEmpty()) {
        return FormatFloat(sections[2], 0.0);
    }
    QString intDigits;
    QString fracDigits;
    if (!d.digits.isEmpty()) {
        if (d.exponent > 0) {
            intDigits = d.digits.left(d.exponent);
            if (intDigits.size() < d.exponent)
                intDigits += QString(d.exponent - intDigits.size(), u'0');
            fracDigits = d.digits.mid(d.exponent);
        } else {
            fracDigits = QString(-d.exponent, u'0') + d.digits;
        }
    }
    while (fracDigits.size() < fracMin)
        fracDigits += u'0';
    // Minimum integer digits: from the first "0" placeholder to the point.
    const int minInt = firstZeroInt < 0 ? 0 : intPlaceholders - firstZeroInt;
    while (intDigits.size() < minInt)
        intDigits.prepend(u'0');
    // Groups of three from the right: "1234" becomes "1,234".
    if (grouping) {
        QString g;
        for (int i = 0; i < intDigits.size(); ++i) {
            if (i > 0 && (intDigits.size() - i) % 3 == 0)
                g += u',';
            g += intDigits[i];
        }
        intDigits = g;
    }

    QString out;
    bool numberStarted = false;
    // The sign and all integer digits go out at the first integer placeholder or at the point.
    // Literals before that precede the sign, and later integer placeholders add nothing. Example:
    // "#,##0.00" with 1234.5 gives intDigits "1234", grouped "1,234", fraction "5" padded to "50",
    // output "1,234.50".
    auto startNumber = [&]() {
        if (!numberStarted) {
            numberStarted = true;
            if (writeSign && d.negative && !d.digits.isEmpty())
                out += u'-';
            out += intDigits;
        }
    };
    int fracPos = 0;
    bool afterPoint = false;
    for (const auto &it : items) {
        switch (it.kind) {
        case PatternItem::Literal:
            out += it.text;
            break;
        case PatternItem::Digit0:
        case PatternItem::DigitHash:
            if (!afterPoint) {
                startNumber();
            } else {
                if (fracPos < fracDigits.size())
                    out += fracDigits[fracPos];
                ++fracPos;
            }
            break;
        case PatternItem::Point:
            startNumber();
            afterPoint = true;
            // The point is written only when fraction digits exist, so "#.##" shows 3 as "3" and 0
            // as an empty string.
            if (!fracDigits.isEmpty())
                out += u'.';
            break;
        }
    }
    startNumber();
    return out;
}

} // namespace rtl
