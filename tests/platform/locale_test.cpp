/*
 * Checks that Qt, the C library and the rtl helpers all format and parse numbers with a dot,
 * whatever user locale the process starts under.
 */
#include "platform/rtl.h"

#include <QLocale>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

// Run once more by CTest under LC_ALL=de_DE.UTF-8, where the user's decimal
// separator is ",".
TEST(Locale, NumbersUseDotUnderAnyUserLocale)
{
    // A de_DE value in LC_MONETARY shows the environment locale took effect, so the dot checks
    // below test it rather than a fallback.
    if (qEnvironmentVariable("VTX_EXPECT_LOCALE") == QStringLiteral("de_DE")) {
        const char *monetary = std::setlocale(LC_MONETARY, nullptr);
        ASSERT_NE(monetary, nullptr);
        ASSERT_TRUE(QByteArray(monetary).startsWith("de_DE"))
            << "the de_DE.UTF-8 locale is not installed (scripts/setup generates it)";
    }
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral("."));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    EXPECT_STREQ(buf, "1.5");
    EXPECT_DOUBLE_EQ(std::strtod("2.25", nullptr), 2.25);
    EXPECT_DOUBLE_EQ(rtl::StrToFloat(QStringLiteral("2.25")), 2.25);
    double unused = 0;
    // A comma is rejected rather than read as the decimal separator.
    EXPECT_FALSE(rtl::TryStrToFloat(QStringLiteral("2,25"), unused));
    // Fixed formatting adds no thousands separator.
    EXPECT_EQ(rtl::FloatToStrFixed(1234.5, 2), QStringLiteral("1234.50"));
    EXPECT_EQ(QLocale().toString(1.5), QStringLiteral("1.5"));
}
