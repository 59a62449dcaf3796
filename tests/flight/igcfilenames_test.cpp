/*
 * Tests NextFreeIgcName, which keeps the folder part of a proposed IGC path and forms the name
 * from the first seven characters of its stem, then the first character of IgcFlightChars that
 * gives a name not yet in the folder, then ".igc". Existing names match regardless of letter case.
 * When every character is taken it returns false, leaves the name as it was and shows one message
 * through the prompt.
 */
#include "mainprogram/flight/igcfilenames.h"

#include "scriptedprompt.h"
#include "testkit.h"

#include <gtest/gtest.h>

TEST(IgcFileNames, FirstFreeFlightCharacter)
{
    // Each case is a proposed name, the files already in the folder, and the name expected back.
    struct Case {
        const char *proposed;
        QStringList existing;
        const char *expected;
    } cases[] = {
        {"9B3X123A.igc", {"9B3X1231.igc", "9B3X1232.igc"}, "9B3X1233.igc"},
        {"9B3X123A.igc", {}, "9B3X1231.igc"},
        // A name taken in another letter case is taken.
        {"9B3X123A.igc", {"9B3X1231.IGC"}, "9B3X1232.igc"},
        {"9B3X123A.igc", {"9B3X1231.igc", "9B3X1232.igc", "9B3X1233.igc", "9B3X1234.igc", "9B3X1235.igc",
                          "9B3X1236.igc", "9B3X1237.igc", "9B3X1238.igc", "9B3X1239.igc"},
         "9B3X123A.igc"},
        // A short file name part is the stem as it is.
        {"abcd", {}, "abcd1.igc"},
        {"2023-10-28.igc", {"2023-101.igc"}, "2023-102.igc"},
    };
    // Every case gets its own empty folder.
    for (const Case &c : cases) {
        testkit::TempDir dir;
        for (const QString &name : c.existing)
            dir.write(name, "x");
        QString name = dir.file(QString::fromLatin1(c.proposed));
        ASSERT_TRUE(NextFreeIgcName(name)) << c.proposed;
        EXPECT_EQ(name, dir.file(QString::fromLatin1(c.expected))) << c.proposed;
    }
    // No successful search shows a message.
    EXPECT_TRUE(testkit::prompt().messages.isEmpty());
}

TEST(IgcFileNames, FolderWrittenWithBackslashesIsKept)
{
    testkit::TempDir dir;
    dir.write(QStringLiteral("ABCDEFG1.igc"), "x");
    QString folder = dir.path() + u'/';
    // Backslashes in the folder part must come back unchanged in the new name.
    folder.replace(u'/', u'\\');
    QString name = folder + QStringLiteral("ABCDEFGH.igc");
    ASSERT_TRUE(NextFreeIgcName(name));
    EXPECT_EQ(name, folder + QStringLiteral("ABCDEFG2.igc"));
}

TEST(IgcFileNames, AllThirtyOneTaken)
{
    testkit::TempDir dir;
    // One file for every character of IgcFlightChars, so no name with this stem is free.
    for (const char *c = IgcFlightChars; *c; ++c)
        dir.write(QStringLiteral("9B3X123") + QLatin1Char(*c) + QStringLiteral(".igc"), "x");
    const QString proposed = dir.file(QStringLiteral("9B3X123A.igc"));
    QString name = proposed;
    EXPECT_FALSE(NextFreeIgcName(name));
    EXPECT_EQ(name, proposed);
    // The single message names the folder with a trailing slash and the name with '?' in place of
    // the varied character.
    ASSERT_EQ(testkit::prompt().texts().size(), 1);
    EXPECT_EQ(testkit::prompt().texts().first(), QStringLiteral("Es gibt keinen freien igc-Dateinamen\nVerzeichnis: ")
                                                    + dir.path() + QStringLiteral("/\nDateiname: 9B3X123?.igc"));
    // NextFreeIgcPath returns an empty path in the same case.
    EXPECT_TRUE(NextFreeIgcPath(proposed).isEmpty());
}
