/*
 * Exercises SettingsStore, whose values live in an INI file at SettingsStoreLocation below
 * XDG_CONFIG_HOME. The tests cover strict integer and boolean parsing of stored text, storage of
 * every kind as text, and case-insensitive section and key names that keep their first spelling.
 * They also cover batch writes, the unchanged round trip of awkward strings, deletion, values of a
 * foreign type, failing writes and empty names. The fixture empties the store before and after
 * each test. forceReread edits the file from outside and waits for the store to show the change,
 * so later checks read what really reached the disk. Several stores, including the shared
 * settingsObjects, see one another's writes at once.
 */
#include "mainprogram/flight/settingskeys/global.h"
#include "mainprogram/flight/settingsstore.h"
#include "platform/inifile.h"
#include "testkit.h"

#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>
#include <optional>

namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    // Clearing on both sides means every test starts from an empty store and leaves nothing for
    // the next one.
    void SetUp() override { ClearSettingsStore(); }
    void TearDown() override { ClearSettingsStore(); }

    // Makes the store read its file from disk again, as a new run of the
    // program would: the file changes behind the store's back, and the
    // change must show.
    void forceReread()
    {
        QFile f(SettingsStoreLocation());
        ASSERT_TRUE(f.open(QIODevice::Append));
        // The file is appended to directly, bypassing the store. The assert below can only pass
        // once the store has taken in the changed file.
        f.write("\n[ReRead]\nseen=1\n");
        f.close();
        ASSERT_EQ(store.ReadString("ReRead", "seen", ""), "1");
        // The marker section is removed again, so it never shows in ReadSections counts such as
        // the 11 expected after the batch write.
        store.EraseSection("ReRead");
    }

    SettingsStore store;
};

TEST_F(SettingsStoreTest, LivesInThePrivateConfigurationFolder)
{
    EXPECT_TRUE(SettingsStoreLocation().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + u'/'));
}

TEST_F(SettingsStoreTest, IntegerAndBooleanTextsReadByTheStrictRules)
{
    struct Case {
        const char *text;
        std::optional<int> integer;   // empty: the default
        std::optional<bool> boolean;
    };
    // Only plain decimal text within int range is an integer. A boolean is such an integer, true
    // when nonzero. Every other text, including one too large for 32 bits, yields the caller's
    // default. Each case reads the boolean with both defaults, which tells a parsed value apart
    // from a fallback.
    const Case cases[] = {
        {"15", 15, true},
        {"0", 0, false},
        {"2", 2, true},
        {"-1", -1, true},
        {"-15", -15, true},
        {"16711680", 16711680, true},       // pure blue
        {"-16777201", -16777201, true},     // a system colour
        {"yes", {}, {}},
        {"", {}, {}},
        {"12ab", {}, {}},
        {"1.5", {}, {}},
        {"99999999999", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        store.WriteString("Global", "Wert", QString::fromUtf8(c.text));
        EXPECT_EQ(store.ReadInteger("Global", "Wert", 77), c.integer.value_or(77));
        EXPECT_EQ(store.ReadBool("Global", "Wert", true), c.boolean.value_or(true));
        EXPECT_EQ(store.ReadBool("Global", "Wert", false), c.boolean.value_or(false));
        // ReadString hands back the stored text unchanged, whether it parses or not.
        EXPECT_EQ(store.ReadString("Global", "Wert", "x"), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(store.ReadInteger("Global", "Fehlt", -3), -3);
    EXPECT_TRUE(store.ReadBool("Global", "Fehlt", true));
    EXPECT_EQ(store.ReadString("Global", "Fehlt", "vorgabe"), "vorgabe");
}

TEST_F(SettingsStoreTest, EveryKindIsStoredAsText)
{
    // Integers are stored in decimal and booleans as "1" or "0", and ReadInteger parses them back.
    store.WriteInteger("Zeichnen", "Zahl", 15);
    store.WriteInteger("Zeichnen", "Negativ", -7);
    store.WriteInteger("Zeichnen", "Farbe", 0xFF0000);
    store.WriteBool("Zeichnen", "Ja", true);
    store.WriteBool("Zeichnen", "Nein", false);
    forceReread();
    EXPECT_EQ(store.ReadString("Zeichnen", "Zahl", ""), "15");
    EXPECT_EQ(store.ReadString("Zeichnen", "Negativ", ""), "-7");
    EXPECT_EQ(store.ReadString("Zeichnen", "Farbe", ""), "16711680");
    EXPECT_EQ(store.ReadString("Zeichnen", "Ja", ""), "1");
    EXPECT_EQ(store.ReadString("Zeichnen", "Nein", ""), "0");
    EXPECT_EQ(store.ReadInteger("Zeichnen", "Negativ", 0), -7);
}

TEST_F(SettingsStoreTest, ReadingNeverCreatesASection)
{
    store.WriteString("Global", "A", "1");
    // A read of a missing section returns the default and creates nothing, neither in the store
    // nor in the file.
    EXPECT_EQ(store.ReadString("NieGeschrieben", "Key", "d"), "d");
    EXPECT_EQ(store.ReadInteger("NieGeschrieben", "Key", 4), 4);
    EXPECT_TRUE(store.ReadSection("NieGeschrieben").isEmpty());
    EXPECT_FALSE(store.SectionExists("NieGeschrieben"));
    EXPECT_EQ(store.ReadSections(), QStringList{"Global"});
    EXPECT_FALSE(rtl::IniFile(SettingsStoreLocation()).hasSection("NieGeschrieben"));

    store.WriteString("NieGeschrieben", "Key", "v");
    EXPECT_TRUE(store.SectionExists("NieGeschrieben"));
}

TEST_F(SettingsStoreTest, AWriteIsSeenAtOnceByEveryObjectAndOnDisk)
{
    // The shared objects and a new SettingsStore all see a write at once, and the file holds the
    // value straight away.
    SettingsObjects &o = settingsObjects();
    o.SettingsIni.WriteBool("Global", "ForceVali", false);
    EXPECT_FALSE(o.MainSettingsIni.ReadBool("Global", "ForceVali", true));
    EXPECT_FALSE(SettingsStore().ReadBool("Global", "ForceVali", true));
    EXPECT_EQ(rtl::IniFile(SettingsStoreLocation()).readString("Global", "ForceVali"), "0");

    SettingsStore privateObject;
    privateObject.WriteString("Global", "ForceVali", "1");
    EXPECT_TRUE(o.SettingsIni.ReadBool("Global", "ForceVali", false));
}

TEST_F(SettingsStoreTest, NamesMatchWithoutLetterCaseAndKeepTheirFirstSpelling)
{
    // Later writes with other letter case reach the existing entry and keep its first spelling,
    // "Global" and "ForceVali".
    store.WriteString("Global", "ForceVali", "1");
    EXPECT_EQ(store.ReadString("GLOBAL", "forcevali", ""), "1");
    EXPECT_TRUE(store.ValueExists("global", "FORCEVALI"));

    store.WriteString("global", "FORCEVALI", "0");
    store.WriteString("gLoBaL", "Neu", "n");
    EXPECT_EQ(store.ReadSections(), QStringList{"Global"});
    EXPECT_EQ(store.ReadSection("GLOBAL"), (QStringList{"ForceVali", "Neu"}));
    EXPECT_EQ(store.ReadString("Global", "ForceVali", ""), "0");

    store.DeleteKey("GLOBAL", "forceVALI");
    EXPECT_EQ(store.ReadSection("Global"), QStringList{"Neu"});
    store.EraseSection("gLOBAL");
    EXPECT_TRUE(store.ReadSections().isEmpty());
}

TEST_F(SettingsStoreTest, ManyValuesAtOnceAsIfWrittenOneByOne)
{
    store.WriteString("Global", "ForceVali", "1");
    // In a batch, an entry with an empty section or key is dropped, so no "Karte" section appears.
    // The 1000 generated entries fill S0 to S9 with 100 keys each; with Global that makes 11
    // sections.
    QList<SettingsValue> values = {{"GLOBAL", "forcevali", "0"}, {"", "x", "y"}, {"Karte", "", "z"}};
    for (int i = 0; i < 1000; ++i)
        values.append({QStringLiteral("S%1").arg(i % 10), QStringLiteral("K%1").arg(i), QString::number(i)});
    values.append({"s3", "k3", "last"});   // the same key again: the later value wins
    store.WriteStrings(values);
    forceReread();
    EXPECT_EQ(store.ReadSection("Global"), QStringList{"ForceVali"});
    EXPECT_EQ(store.ReadString("Global", "ForceVali", ""), "0");
    EXPECT_EQ(store.ReadSections().size(), 11);
    EXPECT_EQ(store.ReadSection("S7").size(), 100);
    EXPECT_EQ(store.ReadString("S9", "K999", ""), "999");
    EXPECT_EQ(store.ReadString("S3", "K3", ""), "last");
    EXPECT_FALSE(store.SectionExists("Karte"));
}

TEST_F(SettingsStoreTest, TextsAndNamesSurviveTheFileUnchanged)
{
    // These values hold separators, quotes, backslashes, CR LF, percent signs and non-ASCII text,
    // and the keys and one section hold slashes. All must read back exactly as written.
    const QStringList values = {
        "", "  blanks around  ", "a, b", "x;y", "\"quoted\"", "'single'", "@at", "C:\\Flüge\\",
        "k=v", "line1\r\nline2", "Höhe ü € ł", "#hash", "%41",
    };
    const QStringList keys = {"Filename Track", "a/b", "c\\d", "50%", "Ümlaut", "%2F"};
    for (int i = 0; i < values.size(); ++i)
        store.WriteString("Dateien", QStringLiteral("Wert%1").arg(i), values[i]);
    for (const QString &k : keys)
        store.WriteString("Sek/tion", k, k);
    // "General" is the group name that QSettings' INI format uses for keys outside any group, so
    // it is checked to come back as an ordinary section.
    store.WriteString("General", "Key", "g");
    forceReread();

    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(store.ReadString("Dateien", QStringLiteral("Wert%1").arg(i), "missing"), values[i]) << i;
    for (const QString &k : keys)
        EXPECT_EQ(store.ReadString("Sek/tion", k, "missing"), k) << qPrintable(k);
    // The order of the listed names is not part of the check, so both lists are sorted first.
    QStringList listed = store.ReadSection("Sek/tion");
    listed.sort();
    QStringList expected = keys;
    expected.sort();
    EXPECT_EQ(listed, expected);
    QStringList sections = store.ReadSections();
    sections.sort();
    EXPECT_EQ(sections, (QStringList{"Dateien", "General", "Sek/tion"}));
    EXPECT_EQ(store.ReadString("General", "Key", ""), "g");
}

TEST_F(SettingsStoreTest, DeletingKeysAndSections)
{
    // Deleting a key or a section that does not exist is silent. The later forceReread shows that
    // the deletion reached the file.
    store.WriteString("OLCdirect", "Passwort", "geheim");
    store.WriteString("OLCdirect", "Name", "Pilot");
    store.WriteString("Global", "A", "1");
    store.DeleteKey("OLCdirect", "Passwort");
    store.DeleteKey("OLCdirect", "GibtEsNicht");
    store.DeleteKey("GibtEsNicht", "Name");
    EXPECT_FALSE(store.ValueExists("OLCdirect", "Passwort"));
    EXPECT_EQ(store.ReadSection("OLCdirect"), QStringList{"Name"});
    forceReread();
    EXPECT_EQ(store.ReadString("OLCdirect", "Passwort", "weg"), "weg");

    store.EraseSection("OLCdirect");
    EXPECT_EQ(store.ReadSections(), QStringList{"Global"});
    EXPECT_EQ(store.ReadString("OLCdirect", "Name", "weg"), "weg");
}

TEST_F(SettingsStoreTest, AValueOfAnotherTypeCannotBeRead)
{
    {
        // QSettings writes a list value that the store cannot read. The scope ends the QSettings
        // object, which writes the file before the store reads it.
        QSettings raw(SettingsStoreLocation(), QSettings::IniFormat);
        raw.setValue("Global/Liste", QStringList{"a", "b"});
    }
    try {
        store.ReadInteger("Global", "Liste", 0);
        FAIL() << "no error";
    } catch (const ESettingsError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Ungültiger Datentyp für 'Liste'"));
    }
    // The type error also comes with names in other letter case.
    EXPECT_THROW(store.ReadString("global", "liste", ""), ESettingsError);
}

TEST_F(SettingsStoreTest, AWriteThatCannotBeStoredIsReported)
{
    // A regular file stands where a directory is needed, so the write fails and must throw. The
    // saved variable is put back afterwards for the tests that follow.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    testkit::TempDir dir;
    // A file where the configuration folder should be: nothing can be made below it.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.write("blocked", "x") + QStringLiteral("/config")));
    EXPECT_THROW(store.WriteString("Global", "A", "1"), ESettingsError);
    qputenv("XDG_CONFIG_HOME", saved);
}

TEST_F(SettingsStoreTest, EmptyNamesAreNeverStored)
{
    // Writes with an empty section or key are dropped, and reading an empty key yields the
    // default.
    store.WriteString("", "Key", "v");
    store.WriteString("Global", "", "v");
    EXPECT_TRUE(store.ReadSections().isEmpty());
    EXPECT_EQ(store.ReadString("Global", "", "d"), "d");
}

TEST_F(SettingsStoreTest, KeyConstantsSpellTheStoredNames)
{
    using namespace SettingsKeys;
    // The constants must spell the exact stored names "Global" and "Sprachendatei".
    store.WriteString(Global::Section, Global::Sprachendatei, "english.ini");
    EXPECT_EQ(store.ReadString("Global", "Sprachendatei", ""), "english.ini");
}

} // namespace
