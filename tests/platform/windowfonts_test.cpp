// The window fonts the program names are drawn with fonts of their widths.

#include "platform/desktop/application.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <gtest/gtest.h>

namespace {

TEST(WindowFonts, WindowsNamesUseMetricCompatibleFonts)
{
    // The expected families are the Liberation fonts, so without them the test is skipped, not
    // failed.
    if (!QFontDatabase::families().contains(QStringLiteral("Liberation Sans")))
        GTEST_SKIP() << "the Liberation fonts are not installed (fonts-liberation)";
    rtl::MapWindowsFontNames();
    const struct {
        const char *name;
        const char *drawnWith;
    } cases[] = {
        {"Arial", "Liberation Sans"},           {"Tahoma", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},   {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
    };
    // QFontInfo reports the family actually drawn with, not the one asked for, so it shows what
    // MapWindowsFontNames substituted for each name.
    for (const auto &c : cases)
        EXPECT_EQ(QFontInfo(QFont(QString::fromLatin1(c.name), 8)).family(), QString::fromLatin1(c.drawnWith)) << c.name;
}

} // namespace
