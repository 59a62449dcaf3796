// The activation: settings from the store into the program's values, the
// geodata layers and the first activation's layout.

#include "mainwindowfixture.h"

#include "mainprogram/map/timage.h"
#include "platform/paths.h"

#include <QMenuBar>
#include <QScreen>

namespace {

// Writes one value into the settings store before start() reads it, so each test decides what the
// activation finds. Every call works through its own temporary store object.
void put(const char *section, const char *key, const QString &value)
{
    SettingsStore{}.WriteString(QLatin1String(section), QLatin1String(key), value);
}

// An empty store: each setting takes its default and most are written back. The user is asked for
// personal data, the window is centred and the elevation-model warning shows.
TEST_F(MainWindowTest, EmptyStoreWritesDefaultsBackAndCentresTheWindow)
{
    registerAllWindows();
    TMainForm &f = start();
    const MainFormValues &v = mainFormValues();

    EXPECT_EQ(v.TempFolder, rtl::TempFolder());
    EXPECT_EQ(stored("Global", "TemporaryFilesFolder"), rtl::TempFolder());
    EXPECT_EQ(stored("Hoehendaten", "Datei"), QStringLiteral("D-und-Alpen.map"));
    EXPECT_EQ(stored("Hoehendaten", "Pfad"), QString());
    EXPECT_EQ(stored("Landkarte", "Datei"), QString());
    EXPECT_EQ(stored("OLCsettings", "Faktor FS"), QStringLiteral("1.50"));
    EXPECT_EQ(stored("OLCsettings", "Faktor Dreieck"), QStringLiteral("1.75"));
    EXPECT_EQ(stored("OLCsettings", "Faktor FAI"), QStringLiteral("2.00"));
    EXPECT_EQ(stored("Eggishorn", "Radius"), QStringLiteral("400"));
    EXPECT_EQ(stored("Luftraum", "Datei"), QStringLiteral("<none>"));   // not written back
    // The stored radius is in metres and the program holds kilometres: "400" gives 0.4, and the
    // next test's "1250" gives 1.25.
    EXPECT_DOUBLE_EQ(competitionState().EggishornRadiusKm, 0.4);
    EXPECT_EQ(loadedFlight().MinDistanceKm, 15);
    EXPECT_TRUE(v.ForceVali);

    const QRect screen = f.screen()->geometry();
    const QRect frame = f.frameGeometry();
    // Centred on the whole screen's geometry, with the position clamped at 0 when the frame is
    // wider or taller than the screen.
    EXPECT_EQ(frame.x(), std::max(0, (screen.width() - frame.width()) / 2));
    EXPECT_EQ(frame.y(), std::max(0, (screen.height() - frame.height()) / 2));
    // The map's share of the client area when none is stored. A stored "0" also falls back to this
    // value, as the map-share test shows.
    EXPECT_DOUBLE_EQ(mapState().MapAreaFraction, 0.63125);

    EXPECT_TRUE(entry("Luftraeume1")->isChecked());
    EXPECT_TRUE(entry("LuftraumInfo1")->isChecked());
    EXPECT_TRUE(entry("MarkiertenLuftraum1")->isVisible());
    EXPECT_TRUE(entry("Hoehe")->isChecked());
    EXPECT_FALSE(entry("Exportcsv1")->isVisible());
    EXPECT_FALSE(entry("AuswertungUL2003Beilrode1")->isVisible());
    // These recorders do not depend on the validation program and stay usable with an empty store.
    for (const char *device : {"GarminGPS", "Flytec6015", "MLR", "FlymasterSDSerie", "VolLogger", "ffen1"})
        EXPECT_TRUE(entry(device)->isEnabled()) << device;
    // No validation program beside us: the validated recorders are blocked.
    EXPECT_FALSE(entry("Galileo")->isEnabled());
    EXPECT_EQ(entry("Galileo")->text(), QStringLiteral("Bräuniger/Flytec blockiert, VALI-BRA.EXE fehlt"));
    EXPECT_FALSE(entry("BraeunigerVario")->isEnabled());

    // No pilot name is stored, so the activation asks for the personal data first.
    EXPECT_TRUE(prompt().texts().contains(
        QStringLiteral("Bitte geben Sie zunächst Ihre perönlichen Daten ein\n=> Optionen   => Einstellungen")));
    // The folder the program runs in becomes the program folder and is stored under Global.
    EXPECT_EQ(v.ProgramFolder, QDir::currentPath());
    EXPECT_EQ(stored("Global", "Programmverzeichnis"), QDir::currentPath());
    EXPECT_TRUE(v.FirstActivationDone);

    // No elevation model in the current folder.
    EXPECT_EQ(f.Label3->text(), QStringLiteral("Achtung: Keine Höhendaten gefunden"));
    EXPECT_EQ(f.Label4->text(), QStringLiteral("Entsprechende Funktionen blockiert"));
    // A red background marks the missing elevation data; the next check keeps its text readable on
    // it.
    EXPECT_EQ(f.Label3->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_NE(f.Label3->palette().color(QPalette::WindowText), QColor(255, 0, 0));   // readable on it
    EXPECT_FALSE(entry("Gelaende")->isEnabled());
    EXPECT_EQ(f.Label1->text(), QStringLiteral("Zum Start igc-Datei öffnen"));
    EXPECT_EQ(f.Label2->text(), QStringLiteral("oder ein Gerät auslesen"));
    EXPECT_TRUE(loadedFlight().SigningAllowed);
}

// Each stored setting reaches its value in the program. VALI-BRA.EXE in the current folder
// unblocks the validated recorders and gives the Galileo entry its model list as text.
TEST_F(MainWindowTest, StoredSettingsReachTheirValues)
{
    put("Global", "PilotNN", QStringLiteral("Muster"));
    put("Global", "ForceVali", QStringLiteral("1"));
    put("Global", "Mindeststrecke", QStringLiteral("25"));
    put("Global", "LuftraumPraezision", QStringLiteral("3"));
    put("Global", "ExportCSV", QStringLiteral("1"));
    put("Global", "ULBeilrode", QStringLiteral("1"));
    put("Global", "WGS84Ellipsoid", QStringLiteral("1"));
    put("Eggishorn", "Radius", QStringLiteral("1250"));
    put("OLCsettings", "Faktor FS", QStringLiteral("1.234"));
    put("Zeichnen", "AirspaceInfo", QStringLiteral("0"));
    put("Zeichnen", "Beides2", QStringLiteral("1"));
    put("Zeichnen", "Beides4", QStringLiteral("1"));
    dir.write(QStringLiteral("VALI-BRA.EXE"), "x");

    start();
    const MainFormValues &v = mainFormValues();
    // Only the map, which no setting names, is reported.
    EXPECT_EQ(prompt().texts(), QStringList{QStringLiteral("Fehler: Dateiname Landkartendatei")});
    // Mindeststrecke feeds the flight's minimum distance in kilometres.
    EXPECT_EQ(loadedFlight().MinDistanceKm, 25);
    EXPECT_EQ(airspaceData().AirspacePrecision, 3);
    EXPECT_TRUE(entry("Exportcsv1")->isVisible());
    EXPECT_TRUE(entry("AuswertungUL2003Beilrode1")->isVisible());
    EXPECT_TRUE(geodesy().UseWgs84Ellipsoid);
    EXPECT_DOUBLE_EQ(competitionState().EggishornRadiusKm, 1.25);
    EXPECT_DOUBLE_EQ(v.FactorFree, 1.234);
    // "1.234" is kept in full in memory but is written back with two decimals.
    EXPECT_EQ(stored("OLCsettings", "Faktor FS"), QStringLiteral("1.23"));
    // AirspaceInfo "0" hides the entry for the marked airspace, which is visible with an empty
    // store.
    EXPECT_FALSE(entry("MarkiertenLuftraum1")->isVisible());
    // The later ticked combination wins.
    EXPECT_EQ(mapState().MapReliefRop, 0x008800C6u);
    EXPECT_EQ(entry("Galileo")->text(), QStringLiteral("Bräuniger Compeo/Competino, Flytec 6030/5030/5020"));
}

// A factor the reader cannot take as a number, such as "1,5" with a comma or "abc", falls back to
// its default, and the default is written back. The activation still runs its later steps.
TEST_F(MainWindowTest, ScoreFactorThatIsNoNumberTakesItsDefault)
{
    put("OLCsettings", "Faktor FS", QStringLiteral("1,5"));
    put("OLCsettings", "Faktor FAI", QStringLiteral("abc"));
    put("Zeichnen", "Trackfarbmodell", QStringLiteral("3"));
    start();
    EXPECT_DOUBLE_EQ(mainFormValues().FactorFree, 1.5);
    EXPECT_DOUBLE_EQ(mainFormValues().FactorFai, 2.0);
    EXPECT_EQ(stored("OLCsettings", "Faktor FS"), QStringLiteral("1.50"));
    EXPECT_EQ(stored("OLCsettings", "Faktor FAI"), QStringLiteral("2.00"));
    // The steps after the factors ran.
    EXPECT_TRUE(entry("Vario")->isChecked());
    EXPECT_TRUE(mainFormValues().FirstActivationDone);
}

// Track colour models 1 to 6 tick the entry at index model - 1, while 0 and 7 tick none but are
// still stored. For example, model 3 ticks "Vario".
TEST_F(MainWindowTest, TrackColourModelTicksItsEntry)
{
    const char *entries[] = {"Hoehe", "Groundspeed", "Vario", "Drehrichtung", "schwarz", "TrLr"};
    for (int model = 0; model <= 7; ++model) {
        // A fresh fixture for every model, so each start reads only the value stored in this
        // round.
        SetUp();
        put("Zeichnen", "Trackfarbmodell", QString::number(model));
        start();
        EXPECT_EQ(mapState().TrackColorSetting, model);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(entry(entries[i])->isChecked(), i + 1 == model) << model << " " << entries[i];
        TearDown();
    }
}

// At the first start the window is as wide as its menu bar, as far as the
// screen allows, so that "Extras", "Wettkampf" and "?" are not behind the
// bar's overflow button; a stored width still decides.
TEST_F(MainWindowTest, FirstStartMakesRoomForEveryMenu)
{
    ConnectorLibraryName() = QStringLiteral("Qt6Core");   // with the competition menu
    TMainForm &f = start();
    ASSERT_TRUE(entry("WettkampfMenu")->isVisible());
    const int menus = f.MainMenu->sizeHint().width();
    ASSERT_GT(menus, MainClientWidth);   // the design width is too narrow for them
    // The frame's width minus the client's is the share of the window's border, added to the menu
    // bar's width.
    const int frame = f.frameGeometry().width() - f.width();
    const int room = f.screen()->availableGeometry().width();
    // The window is at least as wide as the menus plus the border, unless the available screen
    // width is smaller.
    EXPECT_GE(f.frameGeometry().width(), std::min(menus + frame, room));
    // Only when everything fits is each visible menu checked to end inside the bar.
    if (menus + frame <= room)
        for (QAction *menu : f.MainMenu->actions())
            if (menu->isVisible()) {
                EXPECT_LE(f.MainMenu->actionGeometry(menu).right(), f.MainMenu->width()) << qPrintable(menu->text());
            }
    TearDown();

    SetUp();
    // A stored width is taken as the frame's width and wins over the menu bar's width, even one
    // pixel above the minimum.
    put("Hauptfenster", "Breite", QString::number(MainMinWidth + frame + 1));
    EXPECT_EQ(start().frameGeometry().width(), MainMinWidth + frame + 1);
}

// Kartenbereich holds the map's share in thousandths: "600" gives 0.6, and "0" falls back to
// 0.63125. A stored left edge of "0" puts the frame at x 0, while "-1" leads to the centred
// position.
TEST_F(MainWindowTest, MapShareAndPlacementOfTheFirstActivation)
{
    struct Case {
        const char *share;
        double fraction;
        const char *left;
        bool atLeftEdge;
    };
    const Case cases[] = {{"600", 0.6, "0", true}, {"0", 0.63125, "-1", false}};
    for (const Case &c : cases) {
        SetUp();
        put("Hauptfenster", "Kartenbereich", QLatin1String(c.share));
        put("Hauptfenster", "Links", QLatin1String(c.left));
        TMainForm &f = start();
        EXPECT_DOUBLE_EQ(mapState().MapAreaFraction, c.fraction);
        if (c.atLeftEdge)
            EXPECT_EQ(f.frameGeometry().x(), 0);
        else
            EXPECT_EQ(f.frameGeometry().x(), std::max(0, (f.screen()->geometry().width() - f.frameGeometry().width()) / 2));
        // The map's width is the client width times the share, rounded half up by adding 0.5
        // before truncation. For example, a client 800 wide at 0.63125 gives 505.5, so 505.
        EXPECT_EQ(f.Karte->width(), static_cast<int>(f.Client->width() * c.fraction + 0.5));
        TearDown();
    }
}

// A layer's init command runs only when its stored file exists. air.txt exists and runs once,
// missing.wpt does not (the waypoint menu is disabled), and no hotspot file is stored. The
// elevation tile runs once because its header and grid exist under other letter cases.
TEST_F(MainWindowTest, GeodataLayersReloadWhenTheirFilesExist)
{
    // Counted in place of the layers' own commands, registered with the
    // program's parts just before the first activation.
    addHook(QLatin1String(MainHooks::ProgramStart), [this] {
        for (const char *c : {MainCommands::AirInit, MainCommands::WptInit, MainCommands::HotspotInit,
                              MainCommands::DEMinit, MainCommands::LandkarteInit})
            countCommand(QLatin1String(c));
    });
    testkit::TempDir other;
    other.write(QStringLiteral("air.txt"), "AC R\r\n");
    put("Luftraum", "Pfad", other.path() + QStringLiteral("/"));
    put("Luftraum", "Datei", QStringLiteral("air.txt"));
    put("Wegpunkte", "Pfad", other.path() + QStringLiteral("/"));
    put("Wegpunkte", "Datei", QStringLiteral("missing.wpt"));
    // A merged tile: header and grid with extensions in other letter cases
    // than the stored name's.
    other.write(QStringLiteral("alps.HDR"), "x");
    other.write(QStringLiteral("alps.Dem"), "x");
    put("Hoehendaten", "Pfad", other.path() + QStringLiteral("/"));
    put("Hoehendaten", "Datei", QStringLiteral("alps.bil"));

    TMainForm &f = start();
    EXPECT_EQ(airspaceData().AirspaceFileName, QStringLiteral("air.txt"));
    EXPECT_EQ(demData().DemFileName, QStringLiteral("alps.bil"));
    EXPECT_EQ(ran.value(QLatin1String(MainCommands::AirInit)), 1);
    EXPECT_EQ(ran.value(QLatin1String(MainCommands::WptInit)), 0);
    EXPECT_FALSE(entry("WegpunkteMenu")->isEnabled());
    EXPECT_EQ(ran.value(QLatin1String(MainCommands::HotspotInit)), 0);
    EXPECT_EQ(ran.value(QLatin1String(MainCommands::DEMinit)), 1);
    EXPECT_EQ(ran.value(QLatin1String(MainCommands::LandkarteInit)), 1);
    // The elevation model loaded, so the warning label stays empty.
    EXPECT_TRUE(f.Label3->text().isEmpty());

    // Only the header: no model, the warning shows.
    QFile::remove(other.file(QStringLiteral("alps.Dem")));
    // The program reset runs the activation again. The airspace loads a second time, but the
    // elevation model, now without its grid, is not loaded again and the terrain entry is
    // disabled.
    f.Programmzurcksetzen1Click();
    EXPECT_EQ(ran.value(QLatin1String(MainCommands::DEMinit)), 1);
    EXPECT_EQ(ran.value(QLatin1String(MainCommands::AirInit)), 2);
    EXPECT_FALSE(entry("Gelaende")->isEnabled());
}

// ForceVali "0" appends a marker to the caption; the program reset brings back the plain caption.
TEST_F(MainWindowTest, ForceValiOffMarksTheCaptionUntilAReset)
{
    put("Global", "ForceVali", QStringLiteral("0"));
    TMainForm &f = start();
    // The caption is the prefix joined at compile time with the version text macro.
    const QString title = QStringLiteral("Volantrix_Comp_" VTX_VERSION_TEXT);
    EXPECT_EQ(f.windowTitle(), title + QStringLiteral("   ***ForceVali disabled***"));
    EXPECT_FALSE(mainFormValues().ForceVali);
    f.Programmzurcksetzen1Click();
    EXPECT_EQ(f.windowTitle(), title);
}

} // namespace
