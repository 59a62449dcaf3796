// The main menu, the pop-up menu and the commands that open windows.

#include "mainwindowfixture.h"

#include "mainprogram/map/timage.h"

#include <QMenu>
#include <QMenuBar>

namespace {

TEST_F(MainWindowTest, EveryEntryExistsWithItsDesign)
{
    // The counting show routines are registered before the window is built, so the window entries
    // can be enabled where the table says so.
    registerAllWindows();
    // The window as built, before its activation changes entries.
    TMainForm built;
    int count = 0;
    // Table rows without a name are skipped. Only named rows are counted and looked up as actions.
    for (const MenuEntryDesign &e : MainMenuTable()) {
        if (!e.Name)
            continue;
        ++count;
        auto *a = built.findChild<QAction *>(QLatin1String(e.Name));
        ASSERT_TRUE(a) << e.Name;
        EXPECT_EQ(a->text(), QString::fromUtf8(e.Caption)) << e.Name;
        const bool hidden = e.Flags & meHidden;
        // Visibility follows meHidden. The enabled state is compared only for visible entries.
        EXPECT_EQ(a->isVisible(), !hidden) << e.Name;
        if (!hidden) {
            EXPECT_EQ(a->isEnabled(), !(e.Flags & meDisabled)) << e.Name;
        }
        EXPECT_EQ(a->isChecked(), (e.Flags & meTicked) != 0) << e.Name;
    }
    // The number of named rows in the menu table.
    EXPECT_EQ(count, 144);

    // A few entries as the menu shows them, read from the menus themselves.
    QStringList top;
    for (QAction *a : built.MainMenu->actions())
        top << a->objectName();
    // The top-level menus in the order the menu bar holds them.
    EXPECT_EQ(top, (QStringList{"DateiMenu", "GeraetauslesenMenu", "WegpunkteMenu", "ZeitverschiebungMenu", "Optionen1",
                                "BerechnenMenu", "ZeichnenMenu", "FarbcodierungMenu", "ExtrasMenu", "WettkampfMenu", "N1"}));
    auto *datei = built.findChild<QMenu *>(QStringLiteral("DateiMenu"));
    ASSERT_TRUE(datei);
    EXPECT_EQ(datei->actions().first()->text(),
              QStringLiteral("Datei öffnen (Track)    Warnung: Kein G-Record abspeicherbar!!!"));
    EXPECT_EQ(datei->actions().size(), 19);   // 16 entries and 3 separators
    auto *relief = built.findChild<QMenu *>(QStringLiteral("ReliefundLandkarte"));
    ASSERT_TRUE(relief);
    EXPECT_EQ(relief->actions().last()->objectName(), QStringLiteral("KarteANDReliefmerge1"));
    // The actions of the pop-up menu, counted directly on PopupMenu1.
    EXPECT_EQ(built.PopupMenu1->actions().size(), 14);
    EXPECT_EQ(built.findChild<QAction *>(QStringLiteral("GoogleMapOpen"))->toolTip(), QStringLiteral("derzeit nur kurze Tracks"));
}

TEST_F(MainWindowTest, EntryRunsTheCommandOfItsNameAndKeepsItsTick)
{
    start();
    countCommand(QStringLiteral("MouseZoom1"));
    countCommand(QStringLiteral("Neuzeichnen2"));
    entry("MouseZoom1")->trigger();
    EXPECT_TRUE(entry("MouseZoom1")->isChecked());
    // The entry name and the command name differ here: the entry NeuZeichnen3 runs the command
    // registered as Neuzeichnen2.
    entry("NeuZeichnen3")->trigger();
    EXPECT_EQ(ran.value(QStringLiteral("MouseZoom1")), 1);
    EXPECT_EQ(ran.value(QStringLiteral("Neuzeichnen2")), 1);
    // Nothing registered: nothing happens.
    entry("OptimaleWendepunkte1")->trigger();
}

TEST_F(MainWindowTest, WindowEntryWaitsForItsShowRoutine)
{
    start();
    // The activation enabled the device entries, but there is no window yet.
    EXPECT_FALSE(entry("Digifly")->isEnabled());
    EXPECT_TRUE(entry("Programmzurcksetzen1")->isEnabled());
    // The flight views of this library and the pilot list are there from
    // the start.
    EXPECT_TRUE(entry("ueber1")->isEnabled());
    EXPECT_TRUE(entry("PilotendatenausCSVDateiholen1")->isEnabled());
    // A disabled QAction ignores trigger, so this shows nothing and runs nothing.
    entry("Digifly")->trigger();

    registerShowRoutine(QLatin1String(ShowRoutines::ShowDigifly), [](const QString &) { return false; });
    // Registering the show routine is what enables its entry.
    EXPECT_TRUE(entry("Digifly")->isEnabled());
    // Disabled by the program meanwhile: stays disabled when the window comes.
    entry("BraeunigerVario")->setEnabled(false);
    registerShowRoutine(QLatin1String(ShowRoutines::ShowBrVario), [](const QString &) { return false; });
    EXPECT_FALSE(entry("BraeunigerVario")->isEnabled());
}

TEST_F(MainWindowTest, MainWindowIsDimmedWhileAWindowIsOpen)
{
    registerAllWindows();
    TMainForm &f = start();
    const MainFormValues &v = mainFormValues();
    // The two colours must differ, or the palette checks could not tell dimmed from bright.
    ASSERT_NE(v.FormColor, v.DimColor);
    // Run with the score panel both shown and hidden. The panel is hidden while the window is open
    // and afterwards gets its earlier visibility back.
    for (const bool scoreShown : {true, false}) {
        f.Wertung->setVisible(scoreShown);
        bool dimmedInside = false;
        bool scoreHiddenInside = false;
        // Runs while the window is open, so it records the form's state at that moment, with the
        // dimming in place.
        registerShowRoutine(QLatin1String(ShowRoutines::ShowAbout), [&](const QString &) {
            dimmedInside = f.Dimmed() && f.Label5->palette().color(QPalette::Window) == v.DimColor
                && f.Client->palette().color(QPalette::Window) == v.DimColor;
            scoreHiddenInside = f.Wertung->isHidden();
            return true;
        });
        entry("ueber1")->trigger();
        EXPECT_TRUE(dimmedInside);
        EXPECT_TRUE(scoreHiddenInside);
        // After the window the dimming is undone and Label5 has FormColor again.
        EXPECT_FALSE(f.Dimmed());
        EXPECT_EQ(f.Label5->palette().color(QPalette::Window), v.FormColor);
        EXPECT_EQ(!f.Wertung->isHidden(), scoreShown);
    }

    // The pilot list opens without dimming.
    bool dimmed = true;
    // The pilot list is an exception among the windows: its routine sees an undimmed form.
    registerShowRoutine(QLatin1String(ShowRoutines::ShowPilotCSV), [&](const QString &) {
        dimmed = f.Dimmed();
        return true;
    });
    entry("PilotendatenausCSVDateiholen1")->trigger();
    EXPECT_FALSE(dimmed);
}

TEST_F(MainWindowTest, DownloadedFlightIsOpenedOnceAfterTheWindowCloses)
{
    registerAllWindows();
    TMainForm &f = start();
    QString downloaded;
    // The GPS window hands a file over only when downloaded is set. An empty downloaded stands for
    // a cancelled download.
    registerShowRoutine(QLatin1String(ShowRoutines::ShowGPS), [&](const QString &) {
        if (!downloaded.isEmpty())
            HandOverDownloadedIgc(downloaded);
        return false;
    });
    QStringList opened;
    bool brightWhenOpened = false;
    // Records the file name and brightness at the time of opening. The later checks show that
    // opening happens after the dimming is undone.
    registerCommand(QLatin1String(MainCommands::oeffnen1Click), [&] {
        opened << loadedFlight().DownloadedIgcFile;
        brightWhenOpened = !f.Dimmed();
    });

    // Cancelled: nothing is read.
    entry("GarminGPS")->trigger();
    EXPECT_TRUE(opened.isEmpty());

    downloaded = QStringLiteral("/flights/2011-07-15-XGD-123-01.igc");
    loadedFlight().SigningAllowed = true;
    entry("GarminGPS")->trigger();
    EXPECT_EQ(opened, QStringList{downloaded});
    EXPECT_TRUE(brightWhenOpened);
    // After opening, the download flag and file name are cleared and SigningAllowed is still true.
    EXPECT_TRUE(loadedFlight().SigningAllowed);
    EXPECT_FALSE(loadedFlight().IgcDownloaded);
    EXPECT_TRUE(loadedFlight().DownloadedIgcFile.isEmpty());

    // Another window closing does not open it again.
    downloaded.clear();
    // Nothing is handed over this time, so opened stays at one entry: a hand-over is opened once
    // only.
    entry("FlymasterSDSerie")->trigger();
    entry("GarminGPS")->trigger();
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(MainWindowTest, BarogramOfAVariometerIsAppliedOnlyWhenHandedOver)
{
    registerAllWindows();
    TMainForm &f = start();
    countCommand(QLatin1String(MainCommands::wieaufgezeichnet1Click));
    int serial = 1234;
    bool handOver = true;
    bool resetBeforeShow = false;
    auto vario = [&](const QString &) {
        // Records whether the barogram hand-over was reset to interval 0 before each variometer
        // window ran.
        resetBeforeShow = baroHandOver().BaroInterval == 0;
        if (handOver) {
            BaroHandOver &b = baroHandOver();
            b.BaroAltitude[1] = 500;
            b.BaroSampleCount = 1;
            b.BaroSerialNumber = serial;
            // One sample of 500 m, with an interval of 5 s given as a fraction of a day.
            b.BaroInterval = 5.0 / 86400;
        }
        return false;
    };
    registerShowRoutine(QLatin1String(ShowRoutines::ShowBrVario), vario);
    registerShowRoutine(QLatin1String(ShowRoutines::ShowFlytecVario), vario);
    // The variometer entries are enabled once a flight is loaded.
    entry("BraeunigerVario")->setEnabled(true);
    entry("FlytecVario40XX")->setEnabled(true);

    f.Entry(QStringLiteral("BraeunigerVario"))->trigger();
    EXPECT_EQ(ran.value(QLatin1String(MainCommands::wieaufgezeichnet1Click)), 1);
    // The header is built from the device name and the serial number handed over.
    EXPECT_EQ(mainFormValues().PressureSensorHeader, QStringLiteral("HFPRSPRESSUREALTSENSOR: Bräuniger IQ-Serie, S/N 1234"));

    // A window that hands nothing over: the barogram applied before stays.
    handOver = false;
    // resetBeforeShow shows the hand-over was cleared for this window, yet afterwards the earlier
    // barogram values are back. Nothing is applied.
    entry("FlytecVario40XX")->trigger();
    EXPECT_TRUE(resetBeforeShow);
    EXPECT_EQ(ran.value(QLatin1String(MainCommands::wieaufgezeichnet1Click)), 1);
    EXPECT_DOUBLE_EQ(baroHandOver().BaroInterval, 5.0 / 86400);
    EXPECT_EQ(baroHandOver().BaroSerialNumber, 1234);

    handOver = true;
    serial = 77;
    // With the device name emptied, the header has nothing between the colon and "S/N". That
    // leaves two spaces.
    baroHandOver().BaroDeviceName.clear();
    entry("FlytecVario40XX")->trigger();
    EXPECT_EQ(ran.value(QLatin1String(MainCommands::wieaufgezeichnet1Click)), 2);
    EXPECT_EQ(mainFormValues().PressureSensorHeader, QStringLiteral("HFPRSPRESSUREALTSENSOR:  S/N 77"));
}

TEST_F(MainWindowTest, SettingsWindowBringsTheResultsInLine)
{
    registerAllWindows();
    start();
    for (const char *c : {MainCommands::optText, MainCommands::AirspacePunkte, MainCommands::PunkteAnzeigen})
        countCommand(QLatin1String(c));
    // optText is counted from its value at this point, not from zero.
    const int before = ran.value(QLatin1String(MainCommands::optText));
    int newDistance = 15;
    registerShowRoutine(QLatin1String(ShowRoutines::ShowSettings), [&](const QString &) {
        loadedFlight().MinDistanceKm = newDistance;
        return true;
    });

    // No flight read: nothing to recompute.
    newDistance = 20;
    entry("GlobaleEinstellungen1")->trigger();
    EXPECT_EQ(ran.value(QLatin1String(MainCommands::optText)), before + 1);
    // AirspacePunkte runs each time the settings window closes, even with no flight read.
    EXPECT_EQ(ran.value(QLatin1String(MainCommands::AirspacePunkte)), 1);
    // With "Datei öffnen" enabled, meaning no flight is read, the score panel is not recomputed.
    EXPECT_EQ(ran.value(QLatin1String(MainCommands::PunkteAnzeigen)), 0);

    // A flight read (the reader disables "Datei öffnen"): a new minimum
    // distance recomputes the score panel, the same one does not.
    entry("ffen1")->setEnabled(false);
    newDistance = 30;
    entry("GlobaleEinstellungen1")->trigger();
    EXPECT_EQ(ran.value(QLatin1String(MainCommands::PunkteAnzeigen)), 1);
    entry("GlobaleEinstellungen1")->trigger();
    // The second closing keeps 30 km, so the score panel is not recomputed again.
    EXPECT_EQ(ran.value(QLatin1String(MainCommands::PunkteAnzeigen)), 1);
    // Three closings of the settings window give three AirspacePunkte runs.
    EXPECT_EQ(ran.value(QLatin1String(MainCommands::AirspacePunkte)), 3);
}

TEST_F(MainWindowTest, HelpSaysThereIsNone)
{
    start();
    // Cleared first, so messages from the start do not count toward the single expected message.
    prompt().clear();
    entry("Hilfe1")->trigger();
    ASSERT_EQ(prompt().messages.size(), 1);
    EXPECT_EQ(prompt().messages[0].caption, QStringLiteral("Keine Hilfe, sorry!"));
    EXPECT_EQ(prompt().messages[0].kind, rtl::MessageKind::Plain);
    EXPECT_TRUE(prompt().messages[0].text.startsWith(
        QStringLiteral("Derzeit ist keine Hilfe-Funktion implementiert. Bei Problemen bitte erst einmal unter ")));
}

} // namespace
