/*
 * Checks the numeric and text helpers of the rtl namespace against fixed tables: round-half-even
 * rounding and truncation, which raise EInvalidOp for doubles with no 64-bit integer, strict
 * parsing that raises EConvertError, fixed, general and pattern formatting, upper-casing and line
 * excerpts. Each table loop streams its input into the failure message, so a failing row names
 * itself.
 */
#include "platform/rtl.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace rtl;

TEST(Numbers, RoundHalvesToEvenTruncCutsTowardsZero)
{
    // Round takes the even neighbour on an exact half (2.5 gives 2, 3.5 gives 4), while Trunc cuts
    // towards zero (-2.7 gives -2); 1e12 + 0.5 is exact in a double and rounds to the even 1e12.
    struct { double v; int64_t round, trunc; } cases[] = {
        {0.5, 0, 0}, {1.5, 2, 1}, {2.5, 2, 2}, {3.5, 4, 3}, {-0.5, 0, 0}, {-1.5, -2, -1},
        {-2.5, -2, -2}, {2.4999, 2, 2}, {2.5001, 3, 2}, {-2.7, -3, -2}, {1e12 + 0.5, 1000000000000, 1000000000000},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Round(c.v), c.round) << c.v;
        EXPECT_EQ(Trunc(c.v), c.trunc) << c.v;
    }
    // Div and Mod truncate towards zero: -7 by 2 is -3 remainder -1, not the floored -4 and 1;
    // Frac keeps the sign.
    EXPECT_EQ(Div(-7, 2), -3);
    EXPECT_EQ(Mod(-7, 2), -1);
    EXPECT_DOUBLE_EQ(Frac(-2.25), -0.25);
}

TEST(Numbers, RoundAndTruncRaiseForValuesWithoutA64BitInteger)
{
    // The largest doubles below 2^63 still convert; 2^63 itself does not.
    EXPECT_EQ(Round(-9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(Trunc(9223372036854774784.0), 9223372036854774784LL);
    // -9223372036854777856.0 is the next double below -2^63; NaN and both infinities have no
    // integer either.
    for (double v : {9223372036854775808.0, -9223372036854777856.0, 1e30, -1e300, std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        EXPECT_THROW(Round(v), EInvalidOp) << v;
        EXPECT_THROW(Trunc(v), EInvalidOp) << v;
    }
}

TEST(Numbers, StrictIntegerParsing)
{
    // Leading blanks, a sign, $ or 0x hex and the full int range pass; trailing blanks, a decimal
    // point, overflow by one, and a bare sign or $ fail.
    struct { const char *text; bool ok; int value; } cases[] = {
        {"12", true, 12}, {"-12", true, -12}, {"+7", true, 7}, {"  42", true, 42}, {"$1F", true, 31},
        {"0x10", true, 16}, {"2147483647", true, 2147483647}, {"-2147483648", true, -2147483647 - 1},
        {"12ab", false, 0}, {"", false, 0}, {" ", false, 0}, {"42 ", false, 0}, {"1.0", false, 0},
        {"2147483648", false, 0}, {"-", false, 0}, {"$", false, 0},
    };
    for (const auto &c : cases) {
        int v = -999;
        EXPECT_EQ(TryStrToInt(QString::fromLatin1(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_THROW(StrToInt(QStringLiteral("12ab")), EConvertError);
    try {
        StrToInt(QStringLiteral("x1"));
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'x1' is not a valid integer value"));
    }
    EXPECT_EQ(StrToIntDef(QString(), 5), 5);
}

TEST(Numbers, StrictFloatParsingUsesDotOnly)
{
    // Blanks on both sides and a dot with digits on one side pass; a comma, a lone dot, an
    // exponent missing its mantissa or digits, and a double sign fail.
    struct { const char *text; bool ok; double value; } cases[] = {
        {"1.5", true, 1.5}, {"-.5", true, -0.5}, {"2E3", true, 2000}, {" 3.25 ", true, 3.25},
        {"1e-2", true, 0.01}, {"7.", true, 7}, {"1,5", false, 0}, {"", false, 0}, {".", false, 0},
        {"1.5x", false, 0}, {"e5", false, 0}, {"1e", false, 0}, {"--1", false, 0},
    };
    for (const auto &c : cases) {
        double v = -999;
        EXPECT_EQ(TryStrToFloat(QString::fromLatin1(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_THROW(StrToFloat(QStringLiteral("1,5")), EConvertError);
}

TEST(Numbers, FixedFormattingRoundsHalvesAwayOnTheDecimalValue)
{
    // Halves go away from zero (0.125 to 0.13, 2.5 to 3), yet 1.005 gives 1.00 and 99.995 gives
    // 100.00; -0.001 prints unsigned, and precision 5 makes 123.4567 into 123.46 before padding to
    // 123.460.
    struct { double v; int decimals; int precision; const char *text; } cases[] = {
        {0.125, 2, 15, "0.13"}, {-0.125, 2, 15, "-0.13"}, {2.5, 0, 15, "3"}, {1.005, 2, 15, "1.00"},
        {0.0, 3, 15, "0.000"}, {123.4567, 3, 5, "123.460"}, {99.995, 2, 15, "100.00"},
        {-0.001, 2, 15, "0.00"}, {1234567.891, 1, 15, "1234567.9"}, {0.05, 1, 15, "0.1"},
        {111.19492664455873, 3, 15, "111.195"}, {5, 2, 15, "5.00"}, {0.0004, 3, 15, "0.000"},
        {0.0005, 3, 15, "0.001"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FloatToStrFixed(c.v, c.decimals, c.precision), QString::fromLatin1(c.text)) << c.v;
}

TEST(Numbers, GeneralFormatting)
{
    // Exponent form starts below 0.0001 and at 1e15, trailing zeros go, and 15 significant digits
    // turn 0.1 + 0.2 into 0.3.
    struct { double v; const char *text; } cases[] = {
        {0, "0"}, {1.5, "1.5"}, {0.0001, "0.0001"}, {0.00001, "1E-5"}, {0.000015, "1.5E-5"},
        {123456789012345.0, "123456789012345"}, {1e15, "1E15"}, {-2.25, "-2.25"}, {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FloatToStr(c.v), QString::fromLatin1(c.text)) << c.v;
}

TEST(Numbers, FormatFloatPatterns)
{
    // 0 forces a digit, # allows one, a comma groups thousands, quoted text is copied, and after ;
    // negatives format without their minus; 7.5 with 000 rounds up to 008.
    struct { const char *pattern; double v; const char *text; } cases[] = {
        {"0000", 5, "0005"}, {"0000", -5, "-0005"}, {"0000", 12345, "12345"}, {"000", 7.5, "008"},
        {"#0.00", 3.14159, "3.14"}, {"#0.00", 0.125, "0.13"}, {"#0.00", 12.5, "12.50"}, {"#.##", 0.5, ".5"},
        {"00000", -12, "-00012"}, {"0.0", -0.04, "0.0"}, {"#,##0", 1234567, "1,234,567"},
        {"0.00\"s\"", 1.5, "1.50s"}, {"0;(0)", -3, "(3)"}, {"0.###", 1.5, "1.5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromLatin1(c.pattern), c.v), QString::fromLatin1(c.text)) << c.pattern << " " << c.v;
}

TEST(Text, UpperCaseChangesOnlyAtoZ)
{
    EXPECT_EQ(UpperCase(QStringLiteral("fl 65 msl, ägl ß z")), QStringLiteral("FL 65 MSL, äGL ß Z"));
    EXPECT_EQ(UpperCase(QString()), QString());
}

// A line reaches a message box or a list by its first 200 characters; a
// character outside the basic plane is not cut in half. A conversion error
// quotes its text the same way.
TEST(Text, LineExcerptShowsTheBeginningOfALongLine)
{
    EXPECT_EQ(LineExcerpt(QString(200, u'x')), QString(200, u'x'));
    EXPECT_EQ(LineExcerpt(QString(201, u'x')), QString(200, u'x') + QChar(0x2026));
    // U+1D11E takes UTF-16 units 199 and 200, so the excerpt stops at 199 characters plus the
    // ellipsis rather than split the pair.
    const QString clef = QString(199, u'x') + QStringLiteral(u"\U0001D11E");
    EXPECT_EQ(LineExcerpt(clef + u'y'), QString(199, u'x') + QChar(0x2026));
    try {
        // Over three million digits are quoted in the message by only their first 200 and an
        // ellipsis.
        StrToInt(QString(3 << 20, u'7') + u'x');
        ADD_FAILURE();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), u'\'' + QString(200, u'7') + QChar(0x2026) + QStringLiteral("' is not a valid integer value"));
    }
}
