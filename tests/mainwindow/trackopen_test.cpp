// Reading a track through the main window: the command-line track of the
// first activation, a downloaded flight and the open dialog.

#include "mainwindowfixture.h"

#include <QFile>
#include <QListWidget>

namespace {

const QString SampleFlight = QStringLiteral(VTX_SOURCE_ROOT "/samples/sample.igc");
// The pilot text is taken from column 6 of the PLT line on.
const QString SampleTitle = QStringLiteral("PILOTINCHARGE:Sample Pilot   15.7.2023/1");

TEST_F(MainWindowTest, CommandLineTrackIsReadAtStart)
{
    ASSERT_TRUE(QFile::exists(SampleFlight));
    TMainForm &f = start({SampleFlight});
    const LoadedFlight &flight = loadedFlight();

    EXPECT_EQ(flight.TrackPointCount, 16163);
    EXPECT_EQ(flight.FlightTitle, SampleTitle);
    EXPECT_EQ(f.Label1->text(), QStringLiteral("16163 Trackpunkte aus Datei gelesen"));
    EXPECT_EQ(f.Label3->text(), QStringLiteral("mittl. Datenrate: 1.0 sec je Punkt"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Volantrix_Comp_" VTX_VERSION_TEXT "        ") + SampleTitle
                                   + QStringLiteral("      Datei: sample.igc"));
    EXPECT_FALSE(f.ListBox1->isHidden());
    EXPECT_EQ(f.ListBox1->item(0)->text(), QStringLiteral("AXVTSMPFLIGHT:1"));
    EXPECT_TRUE(entry("BerechnenMenu")->isEnabled());
    EXPECT_TRUE(entry("ZeichnenMenu")->isEnabled());
    EXPECT_FALSE(entry("ffen1")->isEnabled());
    // A track from a file cannot be saved with the program's G record.
    EXPECT_FALSE(flight.SigningAllowed);
    EXPECT_EQ(flight.NoSignReason, QStringLiteral("Trackdaten aus Datei verwendet"));
    EXPECT_EQ(stored("Dateien", "Filename Track"), SampleFlight);
    EXPECT_FALSE(f.LabelProgress->isVisible());

    // The reset forgets it and makes the open entry usable again.
    f.Programmzurcksetzen1Click();
    EXPECT_EQ(flight.TrackPointCount, 0);
    EXPECT_TRUE(entry("ffen1")->isEnabled());
}

TEST_F(MainWindowTest, DownloadedFlightIsReadAndKeepsSigning)
{
    registerAllWindows();
    start();
    const QString copy = dir.file(QStringLiteral("2023-07-15-XVT-SMP-01.igc"));
    ASSERT_TRUE(QFile::copy(SampleFlight, copy));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowGPS), [&](const QString &) {
        HandOverDownloadedIgc(copy);
        return false;
    });
    int read = 0;
    addHook(QLatin1String(MainHooks::FormShow), [&] { ++read; });   // a reset would show here
    entry("GarminGPS")->trigger();

    EXPECT_EQ(loadedFlight().TrackPointCount, 16163);
    EXPECT_TRUE(loadedFlight().SigningAllowed);
    EXPECT_TRUE(loadedFlight().DownloadedIgcFile.isEmpty());
    EXPECT_EQ(stored("Dateien", "Filename IGC"), copy);
    EXPECT_EQ(read, 0);
    EXPECT_FALSE(entry("GarminGPS")->isEnabled());   // the reader disables the devices
}

TEST_F(MainWindowTest, OpenDialogPresetCancelAndTaskReset)
{
    SettingsStore{}.WriteString(QStringLiteral("Dateien"), QStringLiteral("Filename Track"),
                                QStringLiteral("C:\\Flights"));
    start();
    prompt().clear();
    prompt().cancelFile();
    entry("ffen1")->trigger();
    ASSERT_EQ(prompt().fileRequests.size(), 1);
    EXPECT_EQ(prompt().fileRequests[0].title, QStringLiteral("Öffnen einer igc-Datei"));
    EXPECT_EQ(prompt().fileRequests[0].fileName, QStringLiteral("*.igc"));
    EXPECT_EQ(prompt().fileRequests[0].initialDir, QStringLiteral("C:/Flights/"));
    EXPECT_EQ(loadedFlight().TrackPointCount, 0);
    EXPECT_TRUE(entry("ffen1")->isEnabled());

    // With a task open the program is reset before a file is chosen.
    competitionState().TaskActive = true;
    int resets = 0;
    addHook(QLatin1String(MainHooks::ProgramReset), [&] { ++resets; });
    prompt().answerFile(SampleFlight);
    entry("ffen1")->trigger();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(loadedFlight().TrackPointCount, 16163);
    EXPECT_FALSE(loadedFlight().SigningAllowed);
}

} // namespace
