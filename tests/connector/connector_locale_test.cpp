// CTest runs the writing tests once more under LC_ALL=de_DE.UTF-8, where the
// user's decimal separator is "," and dates read "dd.MM.yy": the stored
// values must stay the same. This one proves that the locale is really there.

#include <QLocale>
#include <gtest/gtest.h>

TEST(ConnectorLocale, GermanUserLocaleIsActive)
{
    if (qEnvironmentVariable("VTX_EXPECT_LOCALE") != QStringLiteral("de_DE"))
        GTEST_SKIP() << "checked only in the run under the German locale";
    EXPECT_EQ(QLocale::system().name(), QStringLiteral("de_DE"))
        << "the de_DE.UTF-8 locale is not installed (scripts/setup generates it)";
    EXPECT_EQ(QLocale::system().decimalPoint(), QStringLiteral(","));
}
