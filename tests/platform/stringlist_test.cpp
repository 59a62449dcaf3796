/*
 * Checks CommaText and FromCommaText both ways: items with blanks, commas or quotes get double
 * quotes with inner quotes doubled, a lone empty item becomes "", and an empty list empty text.
 */
#include "platform/stringlist.h"

#include <gtest/gtest.h>

TEST(CommaText, WritesAndReadsAsTheClassLibraryDid)
{
    struct Case {
        QStringList lines;
        QString text;
    };
    const Case cases[] = {
        {{"kein Kommentar", "x"}, R"("kein Kommentar",x)"},
        {{"a,b", R"(sagt "hallo")", "c"}, R"("a,b","sagt ""hallo""",c)"},
        {{""}, R"("")"},
        {{}, ""},
        {{"x", "", "y"}, "x,,y"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rtl::CommaText(c.lines), c.text);
        EXPECT_EQ(rtl::FromCommaText(c.text), c.lines) << c.text.toStdString();
    }
}

TEST(CommaText, ReadingSplitsAtUnquotedBlanks)
{
    // Unquoted blanks split like commas, a trailing comma adds an empty item, and an unclosed
    // quote runs to the end.
    EXPECT_EQ(rtl::FromCommaText("a b, c"), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(rtl::FromCommaText("a,"), (QStringList{"a", ""}));
    EXPECT_EQ(rtl::FromCommaText(R"("offen)"), (QStringList{"offen"}));
}
