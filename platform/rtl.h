#pragma once
// Numbers as the program has always computed and written them.
//
// The flight formulas, the file formats and the texts on screen were all made
// with one set of rounding and formatting rules; these helpers keep exactly
// those rules so that a distance, a coordinate or a score prints the same
// digits everywhere. Every number the program writes or reads as text uses
// "." as the decimal separator, whatever the user's locale.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <stdexcept>

namespace rtl {

// Raised by the strict parsers; the text is what the user or the caller sees.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Raised by Round and Trunc for a value that has no 64-bit integer (NaN, an
// infinity, or a magnitude of 2^63 and more): a reader turns it into its
// message for the file or line that gave the value.
class EInvalidOp : public std::runtime_error {
public:
    EInvalidOp();
    QString message() const { return QString::fromUtf8(what()); }
};

// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
// Raises EInvalidOp when the value has no 64-bit integer.
int64_t Round(double value);
// Towards zero (-2.7 -> -2). Raises EInvalidOp as Round does.
int64_t Trunc(double value);
// Integer division and remainder that cut towards zero (-7 div 2 = -3).
inline int64_t Div(int64_t a, int64_t b) { return a / b; }
inline int64_t Mod(int64_t a, int64_t b) { return a % b; }
// Fractional part with the sign of the value (-2.25 -> -0.25).
double Frac(double value);

// Strict integer parsing: optional blanks before, optional sign, decimal digits
// or "$"/"0x" hexadecimal; nothing else ("12ab", "" and " " are errors).
bool TryStrToInt(const QString &text, int &value);
bool TryStrToInt64(const QString &text, int64_t &value);
int StrToInt(const QString &text);                 // raises EConvertError
int StrToIntDef(const QString &text, int defaultValue);

// Strict float parsing: blanks around, optional sign, digits with "." as the
// only decimal separator, optional exponent ("1.5", "-.5", "2E3"); "1,5" and
// "" are errors.
bool TryStrToFloat(const QString &text, double &value);
double StrToFloat(const QString &text);            // raises EConvertError
double StrToFloatDef(const QString &text, double defaultValue);

QString IntToStr(int64_t value);

// Fixed notation with `decimals` digits after the point, the value first cut to
// `precision` significant digits (15 unless a caller states otherwise). Ties go
// away from zero on the decimal value: 0.125 with two decimals is "0.13".
// Values with more integer digits than `precision` come out in exponent form.
QString FloatToStrFixed(double value, int decimals, int precision = 15);

// General form: up to `precision` significant digits, no trailing zeros,
// exponent form ("1E-5", "1.5E20") when the magnitude is below 0.0001 or has
// more integer digits than `precision`.
QString FloatToStr(double value, int precision = 15);

// Pattern formatting: "0" a digit always written, "#" a digit written when
// significant, "." the decimal point, "," thousands grouping, text in quotes
// or other characters literal, up to three sections "pos;neg;zero".
QString FormatFloat(const QString &pattern, double value);

// Capitals for a to z only; every other character, accented letters
// included, stays as it is.
QString UpperCase(const QString &text);

// What of a file's line reaches a message box or a list: a line of more than
// LineExcerptLength characters shows its beginning and "…", so that a
// line of megabytes neither blocks the window nor fills the screen.
constexpr qsizetype LineExcerptLength = 200;
QString LineExcerpt(QStringView line);

// Decimal digits of a value: `digits` holds the significant digits without
// leading zeros, the value is 0.digits x 10^exponent. Rounds half away from
// zero at the given number of significant digits (at most 18).
struct DecimalDigits {
    bool negative = false;
    QString digits;   // empty for zero
    int exponent = 0;
};
DecimalDigits ToDecimal(double value, int significant);
// As above, rounded at a fixed position: at most `significant` digits and no
// digit below 10^-decimals.
DecimalDigits ToDecimalFixed(double value, int significant, int decimals);

} // namespace rtl
