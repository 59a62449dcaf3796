/*
 * Tests the import of a pilot from a line of Pilots.csv into the settings. SplitPilotLine cuts a
 * line at the separator into section/key/value writes plus a leftover Rest; LoadPilotCsv finds and
 * reads the file; StorePilotSplit writes a split into a SettingsStore. The TFormPilotCSV window
 * lists the lines and stores the one chosen, and the last test follows the stored country into the
 * OLC submission data. Tests that touch settings clear the store before and after.
 */
#include "mainprogram/competition/pilotcsv.h"

#include "mainprogram/competition/formpilotcsv.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/olcsubmission.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/xcresult.h"
#include "qtprint.h"
#include "testkit.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>
#include <map>

namespace {

const QStringList Countries = {"???", "AT Austria / Österreich", "DE Germany / Deutschland", "DK Denmark"};

// A key written twice keeps only its last value in the map.
std::map<QString, QString> writesOf(const PilotCsvSplit &split)
{
    std::map<QString, QString> m;
    for (const SettingWrite &w : split.Writes)
        m[w.Section + "/" + w.Key] = w.Value;
    return m;
}

} // namespace

// By the keys, the fields are surname, first name, competition ID, birth date, country,
// registration, glider, site and class; IGC/PILOT puts the first name first.
TEST(PilotCsv, LinesSplitIntoSettings)
{
    const struct {
        const char *line;
        std::map<QString, QString> expected;   // keys that must hold these values
        std::vector<QString> absent;           // keys not written
    } cases[] = {
        {"Meier;Anna;A17;1.2.1980;at;D-123;Alpha 5;Brauneck;Sport",
         {{"Global/PilotNN", "Meier"}, {"Global/PilotVN", "Anna"}, {"IGC/PILOT", "Anna Meier"},
          {"IGC/COMPID", "A17"}, {"Global/PilotGDate", "1.2.1980"}, {"Global/Land", "AT Austria / Österreich"},
          {"OLCdirect/Land", "AT Austria / Österreich"},
          {"Global/Kennzeichen", "D-123"}, {"Global/Flugzeugtyp", "Alpha 5"}, {"Global/GleiterTyp", "Alpha 5"},
          {"IGC/GLIDERTYPE", "Alpha 5"}, {"Global/Startplatz", "Brauneck"}, {"IGC/SITE", "Brauneck"},
          {"Global/Klasse", "Sport"}, {"IGC/CLASS", "Sport"}},
         {}},
        // Two separators after the seventh field: an empty site, no class.
        {"Meier;Anna;A17;1.2.1980;de;D-123;Alpha 5;;",
         {{"Global/Land", "DE Germany / Deutschland"}, {"Global/Startplatz", ""}, {"IGC/SITE", ""},
          {"Global/Flugzeugtyp", "Alpha 5"}},
         {"Global/Klasse"}},
        // Seven fields and nothing after them: the last field is the glider.
        {"Meier;Anna;A17;1.2.1980;fr;D-123;Alpha 5",
         {{"Global/Flugzeugtyp", "Alpha 5"}, {"Global/Land", "FR"}},
         {"Global/Startplatz", "Global/Klasse"}},
        // A short line: the missing fields are empty.
        {"Meier;Anna", {{"IGC/COMPID", ""}, {"Global/Flugzeugtyp", ""}, {"Global/Land", "???"}},
         {"Global/Startplatz"}},
    };
    for (const auto &c : cases) {
        const PilotCsvSplit split = SplitPilotLine(c.line, u';', Countries);
        const auto got = writesOf(split);
        for (const auto &[key, value] : c.expected) {
            ASSERT_TRUE(got.count(key)) << c.line << " " << qPrintable(key);
            EXPECT_EQ(got.at(key), value) << c.line << " " << qPrintable(key);
        }
        for (const QString &key : c.absent)
            EXPECT_FALSE(got.count(key)) << c.line << " " << qPrintable(key);
        // No case leaves anything over; a tenth field, as in the line below, comes back as Rest.
        EXPECT_EQ(split.Rest, "") << c.line;
    }
    EXPECT_EQ(SplitPilotLine("a;b;c;d;de;f;g;h;i;j", u';', Countries).Rest, "j");
}

TEST(PilotCsv, SeparatorFollowsTheLocaleAndTheListIsFound)
{
    // The German locale gives ';' and the C locale ','.
    EXPECT_EQ(PilotCsvSeparator(QLocale(QLocale::German, QLocale::Germany)), u';');
    EXPECT_EQ(PilotCsvSeparator(QLocale::c()), u',');

    testkit::TempDir dir;
    PilotCsvList missing = LoadPilotCsv(dir.path());
    EXPECT_FALSE(missing.Found);
    // The message names the full path of Pilots.csv inside the searched folder.
    EXPECT_EQ(missing.Message, "Fehler: Datei nicht gefunden: " + dir.path() + "/Pilots.csv");
    // The single byte 0xFC, ü in Latin-1, comes back as ü, so the file is not read as UTF-8; CRLF
    // endings are stripped and no empty last line is kept.
    dir.write("Pilots.csv", "M\xfc" "ller,Jan\r\nMeier,Anna\r\n");
    const PilotCsvList found = LoadPilotCsv(dir.path());
    EXPECT_TRUE(found.Found);
    EXPECT_EQ(found.Lines, QStringList({"Müller,Jan", "Meier,Anna"}));

    ClearSettingsStore();
    SettingsStore store;
    StorePilotSplit(SplitPilotLine(found.Lines[0], u',', Countries), store);
    EXPECT_EQ(store.ReadString("IGC", "PILOT", "x"), "Jan Müller");
    ClearSettingsStore();
}

TEST(PilotCsv, WindowStoresTheChosenPilot)
{
    ClearSettingsStore();
    testkit::TempDir dir;
    {
        // In its own scope, before the file exists: the list stays hidden, the label shows the
        // missing path and OK is disabled.
        TFormPilotCSV w(Countries, u',');
        w.FormShow(dir.path());
        EXPECT_TRUE(w.ListBoxPilots->isHidden());
        EXPECT_TRUE(w.Label1->text().endsWith(dir.path() + "/Pilots.csv"));
        EXPECT_FALSE(w.BitBtnOK->isEnabled());
    }
    // Only the second line has an eighth field, the site.
    dir.write("Pilots.csv", "Meier,Anna,A17,1.2.1980,dk,D-1,Alpha\r\nHuber,Jan,B2,3.4.1990,at,D-2,Beta,Hohe Salve\r\n");
    TFormPilotCSV w(Countries, u',');
    w.FormShow(dir.path());
    EXPECT_FALSE(w.ListBoxPilots->isHidden());
    ASSERT_EQ(w.ListBoxPilots->count(), 2);
    EXPECT_EQ(w.Label1->text(), "Bitte Pilot auswählen, dann OK klicken");
    EXPECT_FALSE(w.BitBtnOK->isEnabled());
    // OK is enabled only once a row is selected.
    w.ListBoxPilots->setCurrentRow(1);
    EXPECT_TRUE(w.BitBtnOK->isEnabled());
    w.BitBtnOK->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // Accepting stored the split of row 1, the Huber line, with its country and site.
    SettingsStore store;
    EXPECT_EQ(store.ReadString("IGC", "PILOT", "x"), "Jan Huber");
    EXPECT_EQ(store.ReadString("Global", "Land", "x"), "AT Austria / Österreich");
    EXPECT_EQ(store.ReadString("IGC", "SITE", "x"), "Hohe Salve");
    ClearSettingsStore();
}

// The country of an imported pilot reaches the submission form, also over
// a country the settings dialog kept for the pilot before; without the
// dialog's key the form takes the import's "Global" one.
TEST(PilotCsv, TheImportedCountryReachesTheSubmission)
{
    ClearSettingsStore();
    SettingsStore store;
    // An older OLCdirect/Land value, which StorePilotSplit replaces because it writes that key
    // too.
    store.WriteString("OLCdirect", "Land", "DE Germany / Deutschland");
    StorePilotSplit(SplitPilotLine("Huber;Jan;B2;3.4.1990;at;D-2;Beta", u';', Countries), store);
    const OlcPilotData pilot = ReadOlcPilotData(store, false, {});
    EXPECT_EQ(pilot.Country, "AT Austria / Österreich");
    const auto flight = std::make_unique<LoadedFlight>();
    // The submission text carries the country as its two-letter code in region=AT.
    EXPECT_TRUE(CalcOLCdata(pilot, *flight, XcResult(), false).Text.contains("&region=AT&"));
    // Settings of an earlier import hold the country under "Global" only.
    store.WriteString("OLCdirect", "Land", "");
    // With the OLCdirect key blank, ReadOlcPilotData falls back to Global/Land.
    EXPECT_EQ(ReadOlcPilotData(store, false, {}).Country, "AT Austria / Österreich");
    ClearSettingsStore();
}
