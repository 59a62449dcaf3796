/*
 * Checks the code-page layer and the INI reader and writer. Bytes decode to QString under a chosen
 * Windows code page and encode back unchanged. Text splits into lines at CR, LF or CRLF, and files
 * are written in the code page with CRLF line ends. The IniFile tests first read a profile from
 * text, where section and key lookups ignore letter case. They then edit a file on disk, where
 * save keeps every untouched line and appends new sections at the end.
 */
#include "platform/codepage.h"
#include "platform/inifile.h"

#include "testkit.h"

#include <gtest/gtest.h>

using namespace rtl;

TEST(CodePage, EveryByteOf1252RoundTrips)
{
    // Holds every byte value 0..255 once, so the round trip covers the whole table.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString s = Decode(all, CodePage::Cp1252);
    EXPECT_EQ(s.size(), 256);
    // Byte 0x80 decodes to U+20AC rather than U+0080, while 0xE4 keeps its Latin-1 value.
    EXPECT_EQ(s[0x80], QChar(0x20AC));
    EXPECT_EQ(s[0xE4], QChar(0xE4));   // ä
    // Encoding the 256 decoded characters must give back the identical bytes, so no byte is lost
    // to a replacement character.
    EXPECT_EQ(Encode(s, CodePage::Cp1252), all);
}

TEST(CodePage, EastEuropeanAndCyrillicFiles)
{
    // "Łódź" in 1250 and "Привет" in 1251.
    EXPECT_EQ(Decode(QByteArray("\xA3\xF3\x64\x9F"), CodePage::Cp1250), QStringLiteral(u"Łódź"));
    EXPECT_EQ(Decode(QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2"), CodePage::Cp1251), QStringLiteral(u"Привет"));
    EXPECT_EQ(Encode(QStringLiteral(u"Привет"), CodePage::Cp1251), QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2"));
    // Windows charset number 238 selects 1250, and charset 1 maps to 1252.
    EXPECT_EQ(CodePageForCharset(238), CodePage::Cp1250);
    EXPECT_EQ(CodePageForCharset(1), CodePage::Cp1252);
}

TEST(CodePage, LinesSplitAtEveryLineEnd)
{
    // CRLF counts as one break, and a lone CR or lone LF each as one; a final line end yields no
    // trailing empty line.
    EXPECT_EQ(SplitLines(QStringLiteral("a\r\nb\nc\rd\r\n")), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(SplitLines(QStringLiteral("a\r\n\r\nb")), QStringList({"a", "", "b"}));
    // Empty input gives no lines at all, not one empty line.
    EXPECT_TRUE(SplitLines(QString()).isEmpty());
    const QString text = QStringLiteral("a\r\nb\rc\n\nd");
    const QList<QStringView> views = SplitLineViews(text);
    EXPECT_EQ(views, QList<QStringView>({u"a", u"b", u"c", u"", u"d"}));
    // In a,CR,LF,b,CR,c,LF,LF,d the d sits at offset 8, so the view points into text itself.
    EXPECT_EQ(views[4].data(), text.constData() + 8);   // a view into the text, no copy
    testkit::TempDir dir;
    // ö is written as the single code-page byte 0xF6, and every line, the last included, ends in
    // CRLF.
    ASSERT_TRUE(WriteTextFile(dir.file("x.txt"), {QStringLiteral(u"Höhe"), QStringLiteral("b")}));
    QByteArray bytes;
    ASSERT_TRUE(ReadFileBytes(dir.file("x.txt"), bytes));
    EXPECT_EQ(bytes, QByteArray("H\xF6he\r\nb\r\n"));
    EXPECT_FALSE(LooksLikeUtf8(bytes));
    EXPECT_TRUE(LooksLikeUtf8(QByteArray("H\xC3\xB6he")));
    // Pure ASCII also counts as not UTF-8, so only text with a valid multibyte sequence is taken
    // as UTF-8.
    EXPECT_FALSE(LooksLikeUtf8(QByteArray("plain")));
    // Code-page text that ends in what would begin a UTF-8 sequence ("Ren\xe9")
    // is no UTF-8.
    EXPECT_FALSE(LooksLikeUtf8(QByteArray("Ren\xE9")));
    // A lead byte cut off at the end is rejected as well.
    EXPECT_FALSE(LooksLikeUtf8(QByteArray("H\xC3")));
}

TEST(IniFile, ProfileRules)
{
    // The profile mixes lines the parser must skip (the comment, the line without '=', the key
    // behind ';') with keys that differ only in case and with quoted values.
    const IniFile ini = IniFile::fromText(QStringLiteral(
        "; comment\r\n"
        "[Volantrix]\r\n"
        "  Ende  =  End  \r\n"
        "ende=Second\r\n"
        "Quoted=\"  spaced  \"\r\n"
        "Single='x'\r\n"
        "Half=\"open\r\n"
        "no key line\r\n"
        ";Hidden=1\r\n"
        "[FontDefinition]\r\n"
        "CharSet=238\r\n"
        "Bad=12ab\r\n"));
    EXPECT_EQ(ini.sections(), QStringList({"Volantrix", "FontDefinition"}));
    // Section lookup ignores case, while keys keep their case and file order, so both Ende and
    // ende are listed.
    EXPECT_EQ(ini.keys(QStringLiteral("volantrix")), QStringList({"Ende", "ende", "Quoted", "Single", "Half"}));
    // Of two keys differing only in case, the first wins; blanks around key and value are trimmed,
    // giving End.
    EXPECT_EQ(ini.readString(QStringLiteral("VOLANTRIX"), QStringLiteral("ENDE")), QStringLiteral("End"));
    // Matching quotes are removed and the blanks inside them are kept; an unmatched quote stays
    // part of the value.
    EXPECT_EQ(ini.readString(QStringLiteral("Volantrix"), QStringLiteral("Quoted")), QStringLiteral("  spaced  "));
    EXPECT_EQ(ini.readString(QStringLiteral("Volantrix"), QStringLiteral("Single")), QStringLiteral("x"));
    EXPECT_EQ(ini.readString(QStringLiteral("Volantrix"), QStringLiteral("Half")), QStringLiteral("\"open"));
    EXPECT_EQ(ini.readString(QStringLiteral("Volantrix"), QStringLiteral("Hidden"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("FontDefinition"), QStringLiteral("CharSet"), 1), 238);
    // 12ab is not a whole integer, so the default 1 comes back rather than 12.
    EXPECT_EQ(ini.readInteger(QStringLiteral("FontDefinition"), QStringLiteral("Bad"), 1), 1);
    EXPECT_EQ(ini.readString(QStringLiteral("Missing"), QStringLiteral("x"), QStringLiteral("def")), QStringLiteral("def"));
}

TEST(IniFile, WritingOneValueKeepsEverythingElse)
{
    testkit::TempDir dir;
    const QString path = dir.write("s.ini", "; keep me\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny = 2\r\n");
    IniFile ini(path);
    // The existing x=1 line in [A] is replaced, and it takes the key as written, X.
    ini.writeString(QStringLiteral("a"), QStringLiteral("X"), QStringLiteral("9"));
    // A new key goes after the last key of its section, before the blank line ahead of [B].
    ini.writeString(QStringLiteral("A"), QStringLiteral("z"), QStringLiteral("3"));
    ini.writeString(QStringLiteral("C"), QStringLiteral("k"), QStringLiteral("v"));
    ASSERT_TRUE(ini.save());
    QByteArray bytes;
    ASSERT_TRUE(ReadFileBytes(path, bytes));
    // The comment, the blank line and the blanks in "y = 2" are kept byte for byte; the new
    // section [C] follows a blank line.
    EXPECT_EQ(bytes, QByteArray("; keep me\r\n[A]\r\nX=9\r\nz=3\r\n\r\n[B]\r\ny = 2\r\n\r\n[C]\r\nk=v\r\n"));
    IniFile back(path);
    EXPECT_EQ(back.readString(QStringLiteral("A"), QStringLiteral("x")), QStringLiteral("9"));
    EXPECT_EQ(back.readString(QStringLiteral("B"), QStringLiteral("y")), QStringLiteral("2"));
    back.eraseSection(QStringLiteral("b"));
    EXPECT_FALSE(back.hasSection(QStringLiteral("B")));
    EXPECT_FALSE(IniFile(dir.file("none.ini")).exists());
}
