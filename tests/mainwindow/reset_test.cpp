// Program reset, exit and the settings file.

#include "mainwindowfixture.h"

#include "mainprogram/mainwindow/settingsfile.h"
#include "mainprogram/mainwindow/textlinelist.h"
#include "mainprogram/map/timage.h"
#include "mainprogram/views/barogramseries.h"
#include "mainprogram/views/polarseries.h"
#include "platform/codepage.h"
#include "platform/paths.h"

#include <QFile>

namespace {

// Every section, key and value of the store.
QMap<QString, QString> storeContents()
{
    // Flattens the whole store into "section/key" entries, each read with an empty default. Two
    // snapshots taken before and after an action can then be compared with a single EXPECT_EQ, and
    // any added, removed or changed key makes them differ.
    QMap<QString, QString> all;
    const SettingsStore s;
    for (const QString &section : s.ReadSections())
        for (const QString &key : s.ReadSection(section))
            all.insert(section + QLatin1Char('/') + key, s.ReadString(section, key, QString()));
    return all;
}

// Each of the two passes through the loop resets once, so the ProgramReset hook must run exactly
// twice (checked at the end). The second pass starts from the state the first reset left, so the
// loop also shows that a second reset works.
TEST_F(MainWindowTest, ResetForgetsTheFlightAndReturnsToTheStartState)
{
    int resetSteps = 0;
    addHook(QLatin1String(MainHooks::ProgramReset), [&] { ++resetSteps; });
    registerAllWindows();
    TMainForm &f = start();
    // The frame position is taken before any reset, so the last check of each pass shows that
    // neither reset moves the window.
    const QPoint placed = f.frameGeometry().topLeft();

    // With a task active the reset reports "Track reset, Task aktiv" and leaves the IGC-file entry
    // unchecked. Without a task it reports the restart text and checks that entry.
    for (const bool task : {true, false}) {
        LoadedFlight &flight = loadedFlight();
        // Index 2 lies inside the three points set here, so the checks below on TrackLat[2] and
        // BRecordLines[2] show that the arrays are cleared, not merely that the point count drops
        // to zero.
        flight.TrackPointCount = 3;
        flight.TrackLat[2] = 0.8;
        flight.BRecordLines.set(2, QStringLiteral("B1200004730000N00930000EA0100001000"));
        flight.SigningAllowed = true;
        flight.IgcDownloaded = true;
        mainFormValues().PressureSensorHeader = QStringLiteral("HFPRS");
        competitionState().TaskActive = task;
        // These entries are enabled and "Dreieck1" is checked only so that the checks after the
        // reset can show the reset turns them off again.
        for (const char *name : {"BerechnenMenu", "ZeichnenMenu", "Barogrammzeichnen1", "Dreieck1"})
            entry(name)->setEnabled(true);
        entry("Dreieck1")->setChecked(true);
        f.ListBox1->setLines(QStringList{QStringLiteral("AXVT")});
        f.Wertung->show();

        f.Programmzurcksetzen1Click();

        EXPECT_EQ(f.Label1->text(), task ? QStringLiteral("Track reset, Task aktiv") : QStringLiteral("Volantrix neu gestartet"));
        EXPECT_EQ(entry("ZeigeIGCFile1")->isChecked(), !task);
        EXPECT_EQ(flight.TrackPointCount, 0);
        EXPECT_EQ(flight.TrackLat[2], 0.0);
        EXPECT_TRUE(flight.BRecordLines[2].isEmpty());
        EXPECT_EQ(flight.FlightFirstPoint, 1);
        EXPECT_FALSE(flight.IgcDownloaded);
        EXPECT_EQ(flight.PressureAltMax, 0);   // the show step after the reset
        // The activation after the reset allows signing again.
        EXPECT_TRUE(flight.SigningAllowed);
        EXPECT_TRUE(mainFormValues().PressureSensorHeader.isEmpty());
        for (const char *name : {"BerechnenMenu", "ZeichnenMenu", "Barogrammzeichnen1", "Dreieck1"})
            EXPECT_FALSE(entry(name)->isEnabled()) << name;
        EXPECT_FALSE(entry("Dreieck1")->isChecked());
        // A null picture shows that the reset clears the map image rather than drawing something
        // new into it.
        EXPECT_TRUE(f.Karte->Picture().isNull());
        EXPECT_EQ(f.ListBox1->count(), 0);
        EXPECT_TRUE(f.Label2->text().isEmpty());
        EXPECT_TRUE(f.Label3->text().isEmpty());   // the elevation warning is gone too
        // The GPS entry is expected enabled after every reset, whether or not a task was active.
        EXPECT_TRUE(entry("GarminGPS")->isEnabled());
        EXPECT_EQ(f.frameGeometry().topLeft(), placed);
    }
    EXPECT_EQ(resetSteps, 2);
}

// The reset also clears what the barogram and polar views kept. Every field here is set to a
// non-default value first, so each one coming back to zero, false or empty is visible.
TEST_F(MainWindowTest, ResetForgetsWhatTheFlightViewsKept)
{
    TMainForm &f = start();
    BarogrammState &baro = barogrammState();
    baro.TurnColouring = true;
    baro.BaroExtChannel = 3;
    baro.BaroUnitText = QStringLiteral(" m/s");
    baro.LeftCircleCount = 4;
    baro.RightCircleCount = 7;
    baro.PolarSmoothed = true;
    polarState().XScale.Max = 120;
    polarState().YScale.Min = -40;

    f.Programmzurcksetzen1Click();

    EXPECT_FALSE(baro.TurnColouring);
    EXPECT_EQ(baro.BaroExtChannel, 0);
    EXPECT_TRUE(baro.BaroUnitText.isEmpty());
    EXPECT_EQ(baro.LeftCircleCount, 0);
    EXPECT_EQ(baro.RightCircleCount, 0);
    EXPECT_FALSE(baro.PolarSmoothed);
    EXPECT_EQ(polarState().XScale.Max, 0);
    EXPECT_EQ(polarState().YScale.Min, 0);
}

TEST_F(MainWindowTest, ResetOfAMaximizedWindowStoresItFirst)
{
    TMainForm &f = start();
    f.showMaximized();
    ASSERT_TRUE(f.isMaximized());
    bool storedBeforeHooks = false;
    addHook(QLatin1String(MainHooks::ProgramReset),
            [&] { storedBeforeHooks = stored("Hauptfenster", "Maximized") == QStringLiteral("1"); });
    f.Programmzurcksetzen1Click();
    EXPECT_TRUE(storedBeforeHooks);
    EXPECT_TRUE(f.isMaximized());
}

// "Beenden" must terminate without writing anything: the snapshot taken before it must equal the
// one taken after. The terminated counter goes up once per exit path taken.
TEST_F(MainWindowTest, ExitStoresNothingAndSaveAndExitStoresTheDisplay)
{
    TMainForm &f = start();
    const auto before = storeContents();
    entry("Beenden")->trigger();
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(storeContents(), before);

    mapState().TrackColorSetting = 4;
    mapState().ReliefColorModel = 2;
    entry("Map")->setChecked(true);
    entry("KarteXORRelief1")->setChecked(true);
    // The window is brought back to normal state and moved, so the save writes real placement
    // values. The later check of "Links" relies on the 30 written here.
    f.showNormal();
    f.move(30, 40);
    f.SaveAndExitClick();
    EXPECT_EQ(terminated, 2);
    EXPECT_EQ(stored("Zeichnen", "Karte"), QStringLiteral("1"));
    EXPECT_EQ(stored("Zeichnen", "Relief"), QStringLiteral("0"));
    EXPECT_EQ(stored("Zeichnen", "Beides3"), QStringLiteral("1"));
    EXPECT_EQ(stored("Zeichnen", "AirSpace"), QStringLiteral("1"));
    EXPECT_EQ(stored("Zeichnen", "Trackfarbmodell"), QStringLiteral("4"));
    EXPECT_EQ(stored("Zeichnen", "Kartenfarbmodell"), QStringLiteral("2"));
    EXPECT_EQ(stored("Hauptfenster", "Links"), QString::number(f.frameGeometry().x()));
    EXPECT_EQ(stored("Hauptfenster", "Breite"), QString::number(f.frameGeometry().width()));
    EXPECT_EQ(stored("Hauptfenster", "Maximized"), QStringLiteral("0"));
    // "Kartenbereich" holds the map's share of the client width in thousandths, worked out by the
    // same function the next test checks.
    EXPECT_EQ(stored("Hauptfenster", "Kartenbereich"),
              QString::number(MapAreaThousandths(f.Karte->width(), f.Client->width())));

    // Maximized: the placement keys keep what they held.
    f.showMaximized();
    // Saving while maximized writes Maximized=1 but leaves the placement keys alone, so "Links"
    // still holds the 30 from the save made in normal state.
    f.SaveAndExitClick();
    EXPECT_EQ(stored("Hauptfenster", "Maximized"), QStringLiteral("1"));
    EXPECT_EQ(stored("Hauptfenster", "Links"), QStringLiteral("30"));
}

TEST(MapArea, ThousandthsOfTheClientWidth)
{
    // 505/792 is about 0.6376, and the expected 638 shows the result is rounded to nearest rather
    // than truncated, which would give 637. A zero client width gives 0 instead of failing.
    EXPECT_EQ(MapAreaThousandths(505, 792), 638);
    EXPECT_EQ(MapAreaThousandths(500, 1000), 500);
    EXPECT_EQ(MapAreaThousandths(0, 0), 0);
}

// "Benutzerwechseln1" first exports the store to ExportedSettings.vtx after a yes/no question,
// then imports a file chosen in a dialog. Answering the dialog with the file just written must
// leave the store exactly as it was.
TEST_F(MainWindowTest, SettingsFileExportThenImportChangesNothing)
{
    SettingsStore s;
    s.WriteString(QStringLiteral("Dateien"), QStringLiteral("Filename Track"), QStringLiteral("C:\\Flüge\\a b.igc"));
    s.WriteString(QStringLiteral("Global"), QStringLiteral("PilotNN"), QStringLiteral("Müller"));
    // An empty value is included to show that it survives both the export and the re-import.
    s.WriteString(QStringLiteral("Global"), QStringLiteral("Leer"), QString());
    s.WriteInteger(QStringLiteral("Zeichnen"), QStringLiteral("Trackfarbmodell"), 3);
    s.WriteString(QStringLiteral("OLCdirect"), QStringLiteral("Password1"), QStringLiteral("geheim"));
    s.WriteString(QStringLiteral("OLCdirect"), QStringLiteral("User1"), QStringLiteral("pilot"));
    TMainForm &f = start();
    const auto before = storeContents();
    const QString file = QDir::currentPath() + QStringLiteral("/ExportedSettings.vtx");

    prompt().clear();
    // The queued answers are used in order: Yes confirms the overwrite question, then the file
    // path answers the open-file dialog.
    prompt().answer(rtl::Yes);
    prompt().answerFile(file);
    entry("Benutzerwechseln1")->trigger();

    // Only the overwrite question may appear; any further message, such as an error, would fail
    // this check.
    ASSERT_EQ(prompt().messages.size(), 1);
    EXPECT_EQ(prompt().messages[0].text, QStringLiteral("Wenn Sie fortfahren, wird folgende Datei überschrieben: ") + file
                                             + QStringLiteral("\n\nBitte bestätigen"));
    ASSERT_EQ(prompt().fileRequests.size(), 1);
    EXPECT_EQ(prompt().fileRequests[0].title, QStringLiteral("Laden neuer Einstellungen"));
    EXPECT_EQ(prompt().fileRequests[0].initialDir, QDir::currentPath());
    EXPECT_EQ(storeContents(), before);

    // Profile text in the Windows code page with CR LF; no password in it.
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // The expected bytes use CR LF line ends and the single-byte code-page form of the non-ASCII
    // letter in the path, not UTF-8.
    EXPECT_TRUE(bytes.contains("[Dateien]\r\nFilename Track=C:\\Fl\xFC" "ge\\a b.igc\r\n"));
    EXPECT_TRUE(bytes.contains("User1=pilot\r\n"));
    // Neither the password's value nor any key with "Password" in its name may reach the exported
    // file.
    EXPECT_FALSE(bytes.contains("geheim"));
    EXPECT_FALSE(bytes.contains("Password"));
    (void)f;
}

// The import adds sections and overwrites keys that already exist, such as User1. It keeps the
// local Password1, and although it stores a new Programmverzeichnis, ProgramFolder stays the same
// after the next reset.
TEST_F(MainWindowTest, SettingsImportAddsSectionsAndLeavesPasswordsAndProgramFolder)
{
    TMainForm &f = start();
    SettingsStore s;
    s.WriteString(QStringLiteral("OLCdirect"), QStringLiteral("Password1"), QStringLiteral("mine"));
    const QString programFolder = mainFormValues().ProgramFolder;
    const QString other = dir.write(QStringLiteral("other.vtx"),
                                    "[Neu]\r\nSchluessel=Wert\r\nLeer=\r\n"
                                    "[OLCdirect]\r\nPassword1=theirs\r\nUser1=someone\r\n"
                                    "[Global]\r\nProgrammverzeichnis=/elsewhere\r\n");
    prompt().answer(rtl::Yes);
    prompt().answerFile(other);
    f.Benutzerwechseln1Click();

    EXPECT_EQ(stored("Neu", "Schluessel"), QStringLiteral("Wert"));
    // A key written with an empty value arrives as an empty string.
    EXPECT_EQ(stored("Neu", "Leer"), QString());
    EXPECT_EQ(stored("OLCdirect", "User1"), QStringLiteral("someone"));
    EXPECT_EQ(stored("OLCdirect", "Password1"), QStringLiteral("mine"));
    EXPECT_EQ(stored("Global", "Programmverzeichnis"), QStringLiteral("/elsewhere"));

    // The imported values take effect at the next activation, but the
    // validation programs are still run from the folder of the first one.
    f.Programmzurcksetzen1Click();
    EXPECT_EQ(mainFormValues().ProgramFolder, programFolder);
}

// Answering No must stop before both steps: no export file is written, no file dialog is opened,
// and the store is unchanged.
TEST_F(MainWindowTest, SettingsFileAnsweredNoWritesAndReadsNothing)
{
    TMainForm &f = start();
    const auto before = storeContents();
    prompt().answer(rtl::No);
    f.Benutzerwechseln1Click();
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + QStringLiteral("/ExportedSettings.vtx")));
    EXPECT_TRUE(prompt().fileRequests.isEmpty());
    EXPECT_EQ(storeContents(), before);
}

TEST_F(MainWindowTest, SettingsExportIntoAMissingFolderReportsAndStops)
{
    TMainForm &f = start();
    // A ProgramFolder that does not exist makes the export fail after the confirmation. The second
    // message must be an error, and the import dialog is never reached.
    mainFormValues().ProgramFolder = dir.path() + QStringLiteral("/no/such/folder");
    prompt().clear();
    prompt().answer(rtl::Yes);
    f.Benutzerwechseln1Click();
    ASSERT_EQ(prompt().messages.size(), 2);
    EXPECT_EQ(prompt().messages[1].kind, rtl::MessageKind::Error);
    EXPECT_TRUE(prompt().fileRequests.isEmpty());
}

} // namespace
