// The geodata layers in the main window: loaded by the activation, chosen
// through the menus, reported when faulty, drawn under the flight; the
// airspace check of the flight and the airspace under the cursor.

#include "mainwindowfixture.h"

#include "mainprogram/mainwindow/airspacewindow.h"
#include "mainprogram/mainwindow/geodatacommands.h"
#include "mainprogram/map/mapcanvas.h"
#include "mainprogram/map/mapcommands.h"
#include "mainprogram/map/mapcontroller.h"
#include "mainprogram/map/mapview.h"
#include "mainprogram/view3d/terrainmesh.h"
#include "mainprogram/map/timage.h"
#include "mainprogram/varios/uploadairspace.h"
#include "platform/paths.h"

#include <QFile>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <set>

namespace {

const QString SampleFlight = QStringLiteral(VTX_SOURCE_ROOT "/samples/sample.igc");
constexpr double kDeg = 3.14159265358979323846 / 180.0;

void put(const char *section, const char *key, const QString &value)
{
    SettingsStore{}.WriteString(QLatin1String(section), QLatin1String(key), value);
}

// Two airspaces over the sample flight (47.2 - 47.5 N, 9.5 - 9.8 E): a large
// one of class R and a small one of class D inside it.
const QByteArray Airspaces = "* over the sample flight\r\n"
                             "AC R\r\nAN OUTER\r\nAL GND\r\nAH FL100\r\n"
                             "DP 47:15:00 N 009:30:00 E\r\nDP 47:25:00 N 009:30:00 E\r\n"
                             "DP 47:25:00 N 009:45:00 E\r\nDP 47:15:00 N 009:45:00 E\r\n"
                             "AC D\r\nAN INNER\r\nAL GND\r\nAH 5000ft MSL\r\n"
                             "DP 47:18:00 N 009:35:00 E\r\nDP 47:22:00 N 009:35:00 E\r\n"
                             "DP 47:22:00 N 009:40:00 E\r\nDP 47:18:00 N 009:40:00 E\r\n";

const QByteArray Waypoints = "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n"
                             "\"Hoher Kasten\",HK,CH,4717.000N,00929.000E,1795m,1,,,,\"Gipfel\"\r\n"
                             "\"Altstaetten\",AL,CH,4722.000N,00932.000E,450m,1,,,,\"Tal\"\r\n";

const QByteArray Hotspots = "Kamor,47:18.500N x,009:26.000E,\r\nFaehnern,47:20.000N x,009:30.500E,\r\n";

// A merged grid of 100 x 100 samples of 0.01 degrees from 47.8 N, 9.2 E,
// rising to the south-east.
constexpr int DemSize = 100;
QByteArray demHeader(int rows, int cols)
{
    return QStringLiteral("BYTEORDER      M\r\nLAYOUT       BIL\r\nNROWS         %1\r\nNCOLS         %2\r\n"
                          "NBANDS        1\r\nNBITS         16\r\nBANDROWBYTES         %3\r\n"
                          "TOTALROWBYTES        %3\r\nBANDGAPBYTES         0\r\nNODATA        -32768\r\n"
                          "ULXMAP        9.2\r\nULYMAP        47.8\r\nXDIM          0.01\r\nYDIM          0.01\r\n")
        .arg(rows)
        .arg(cols)
        .arg(cols * 2)
        .toLatin1();
}
QByteArray demGrid()
{
    QByteArray b;
    for (int r = 0; r < DemSize; ++r)
        for (int c = 0; c < DemSize; ++c) {
            const int h = 400 + 20 * r + 10 * c;
            b.append(static_cast<char>(h >> 8));
            b.append(static_cast<char>(h & 0xFF));
        }
    return b;
}

// A blue calibrated map of 1000 x 1000 pixels of 0.001 degrees from 48 N,
// 9 E (coarser pixels would be over-zoomed in the view of the flight).
void writeMap(const testkit::TempDir &d)
{
    QImage picture(1000, 1000, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    ASSERT_TRUE(picture.save(d.file(QStringLiteral("karte.png"))));
    d.write(QStringLiteral("karte.map"), "[Map]\r\nFilename=karte.png\r\nTopLatitude=48.00.00.0000\r\n"
                                         "TopLongitude=9.00.00.0000\r\nLatSecPerPixel=3.6000000\r\n"
                                         "LongSecPerPixel=3.6000000\r\nPixWidth=1000\r\nPixHeight=1000\r\n");
}

class GeodataWindow : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        uploadAirspace() = UploadAirspaceState{};
        airspaceWindowState() = AirspaceWindowState{};
        terrain3DState() = Terrain3DState{};
        put("Global", "PilotNN", QStringLiteral("Muster"));
    }

    // Every layer's file in `geo`, named in the settings.
    void storeLayers()
    {
        const QString folder = geo.path() + QLatin1Char('/');
        geo.write(QStringLiteral("air.txt"), Airspaces);
        geo.write(QStringLiteral("points.cup"), Waypoints);
        geo.write(QStringLiteral("hot.txt"), Hotspots);
        geo.write(QStringLiteral("alpstein.hdr"), demHeader(DemSize, DemSize));
        geo.write(QStringLiteral("alpstein.dem"), demGrid());
        writeMap(geo);
        for (const char *section : {"Luftraum", "Wegpunkte", "Hotspot", "Hoehendaten", "Landkarte"})
            put(section, "Pfad", folder);
        put("Luftraum", "Datei", QStringLiteral("air.txt"));
        put("Wegpunkte", "Datei", QStringLiteral("points.cup"));
        put("Hotspot", "Datei", QStringLiteral("hot.txt"));
        put("Hoehendaten", "Datei", QStringLiteral("alpstein.hdr"));
        put("Landkarte", "Datei", QStringLiteral("karte.map"));
    }

    // Each relief drawing leaves its steps in the 3D view's record.
    static void forgetRelief() { terrain3DState().Terrain3D.XStep = 0; }
    static bool reliefDrawn() { return terrain3DState().Terrain3D.XStep > 0; }

    MapView *karte() const { return dynamic_cast<MapView *>(static_cast<QWidget *>(form->Karte)); }
    QColor mapPixel(int x, int y) const { return karte()->Picture().pixelColor(x, y); }

    int fixesInAirspace() const
    {
        const LoadedFlight &f = loadedFlight();
        int n = 0;
        for (int i = 1; i <= f.TrackPointCount; ++i)
            n += f.TrackInAirspace[i] ? 1 : 0;
        return n;
    }

    // Rests the mouse on a position of the map and waits for the airspace
    // information.
    void restMouseAt(double latDeg, double lonDeg)
    {
        restMouseAt(mapState().Projection().xy(lonDeg * kDeg, latDeg * kDeg));
    }
    void restMouseAt(QPoint px)
    {
        QTest::mouseMove(karte(), px);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->TimerAirspace->isActive(); }, testkit::WaitBoundMs))
            << "the airspace information did not come";
    }

    testkit::TempDir geo;
};

TEST_F(GeodataWindow, ActivationLoadsEveryStoredLayer)
{
    storeLayers();
    put("Zeichnen", "Relief", QStringLiteral("1"));
    put("Zeichnen", "Kartenfarbmodell", QStringLiteral("3"));
    TMainForm &f = start();

    EXPECT_TRUE(prompt().messages.isEmpty()) << qPrintable(prompt().texts().join(QLatin1Char('|')));
    EXPECT_EQ(airspaceData().AirspaceCount, 2);
    EXPECT_EQ(airspaceData().AirspaceList[1].Name, QStringLiteral("INNER"));   // D before R
    EXPECT_EQ(waypointData().WptCount, 2);
    EXPECT_EQ(hotspotData().HotspotCount, 2);
    EXPECT_EQ(demData().DemRowCount, DemSize);
    EXPECT_FALSE(mapCalibration().MapPicture.isNull());
    EXPECT_TRUE(f.Label3->text().isEmpty());

    // Relief entries enabled, the stored relief and colour model ticked.
    for (const char *e : {"Gelaende", "Interpol", "Hoehenlinien", "Schattieren", "KarteStandard", "KarteGrau",
                          "KarteFlachland", "Map", "ReliefundLandkarte", "WegpunkteMenu", "ZoomWPTs1"})
        EXPECT_TRUE(entry(e)->isEnabled()) << e;
    EXPECT_TRUE(entry("Gelaende")->isChecked());
    EXPECT_TRUE(entry("KarteGrau")->isChecked());
    EXPECT_FALSE(entry("KarteStandard")->isChecked());
    EXPECT_EQ(mapState().ReliefColorModel, 3);
    // Without a flight the layers wait to be drawn.
    EXPECT_TRUE(entry("Wegpunkte1")->isChecked());
    EXPECT_FALSE(entry("Wegpunkte1")->isEnabled());
    EXPECT_FALSE(entry("Luftraeume1")->isEnabled());
    EXPECT_TRUE(entry("LuftraumInfo1")->isVisible());
    EXPECT_FALSE(f.LabelProgress->isVisible());
    EXPECT_FALSE(f.ProgressBar1->isVisible());

    // The reset reads everything again: a changed airspace file shows.
    geo.write(QStringLiteral("air.txt"), Airspaces.left(Airspaces.indexOf("AC D")));
    f.Programmzurcksetzen1Click();
    EXPECT_EQ(airspaceData().AirspaceCount, 1);
}

TEST_F(GeodataWindow, FlightOverReliefMapAndAirspaces)
{
    storeLayers();
    put("Zeichnen", "Relief", QStringLiteral("1"));
    put("Global", "AirspaceCheck", QStringLiteral("1"));
    TMainForm &f = start({SampleFlight});
    const LoadedFlight &flight = loadedFlight();
    ASSERT_EQ(flight.TrackPointCount, 16163);

    // The relief under the track, its legend, the ground under the fixes.
    EXPECT_GT(mapState().ReliefHeightMax, mapState().ReliefHeightMin);
    EXPECT_FALSE(f.Farbkeil->isHidden());
    // The heights of the view for the 3D view.
    const TD3DHeightSurfaceTerrain &terrain = terrain3DState().Terrain3D;
    EXPECT_FLOAT_EQ(terrain.XStep, karte()->Picture().width() / 104.0f);
    EXPECT_EQ(terrain.XCount, 104);
    EXPECT_GE(terrain.Heights[50][50], mapState().ReliefHeightMin);
    EXPECT_LE(terrain.Heights[50][50], mapState().ReliefHeightMax);
    int16_t ground = 0;
    ASSERT_TRUE(DemSampleAt(demData(), flight.TrackLat[100], flight.TrackLon[100], ground));
    EXPECT_EQ(flight.TrackGround[100], ground);
    EXPECT_TRUE(entry("Luftraeume1")->isEnabled());
    EXPECT_TRUE(entry("Wegpunkte1")->isEnabled());

    // The airspace check: every fix of the band counted in the red label.
    const int inside = fixesInAirspace();
    EXPECT_GT(inside, 0);
    EXPECT_EQ(f.Label4->text(), QStringLiteral("Trackpunkte in Lufträumen: %1").arg(inside));
    EXPECT_EQ(f.Label4->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_FALSE(f.ProgressBar1->isVisible());

    // Relief options: contour lines need the interpolation; each redraws.
    forgetRelief();
    entry("Hoehenlinien")->trigger();
    EXPECT_TRUE(entry("Hoehenlinien")->isChecked());
    EXPECT_TRUE(entry("Interpol")->isChecked());
    EXPECT_TRUE(reliefDrawn());
    forgetRelief();
    entry("Interpol")->trigger();
    EXPECT_FALSE(entry("Interpol")->isChecked());
    EXPECT_FALSE(entry("Hoehenlinien")->isChecked());
    EXPECT_TRUE(reliefDrawn());
    forgetRelief();
    entry("KarteGrau")->trigger();
    EXPECT_EQ(mapState().ReliefColorModel, 3);
    EXPECT_TRUE(entry("KarteGrau")->isChecked());
    EXPECT_FALSE(entry("KarteStandard")->isChecked());
    EXPECT_TRUE(reliefDrawn());
    const QColor grey = mapPixel(3, 3);
    EXPECT_TRUE(grey.red() == grey.green() && grey.green() == grey.blue()) << qPrintable(grey.name());

    // Map OR relief: the blue map leaves blue at full strength.
    entry("KarteORRelief1")->trigger();
    EXPECT_EQ(mapState().MapReliefRop, RopSrcPaint);
    EXPECT_TRUE(entry("Map")->isChecked());
    EXPECT_TRUE(entry("Gelaende")->isChecked());
    EXPECT_TRUE(entry("KarteORRelief1")->isChecked());
    EXPECT_FALSE(entry("KarteANDRelief1")->isChecked());
    EXPECT_FALSE(f.Farbkeil->isHidden());
    const QColor combined = mapPixel(3, 3);
    EXPECT_EQ(combined.blue(), 255);
    EXPECT_EQ(combined.red(), grey.red());

    // The 3D view's ground texture: the map of the view, mirrored.
    QFile::remove(MapTextureFile());
    runCommand(QLatin1String(MainCommands::LandkarteToFile));
    const QImage texture(MapTextureFile());
    ASSERT_FALSE(texture.isNull());
    EXPECT_TRUE(MapTextureFile().startsWith(rtl::TempFolder()));
    EXPECT_EQ(texture.size(), karte()->Picture().size());
    EXPECT_EQ(texture, MapTexture(mapCalibration(), mapState().Extent(), texture.width(), texture.height())
                           .convertToFormat(texture.format()));

    // With the check switched off the next check leaves nothing behind.
    put("Global", "AirspaceCheck", QStringLiteral("0"));
    f.Label4->setText(QStringLiteral("kept"));
    runCommand(QLatin1String(MainCommands::AirspacePunkte));
    EXPECT_EQ(fixesInAirspace(), 0);
    EXPECT_EQ(flight.TrackAirspaceColor[100], 0);
    EXPECT_EQ(f.Label4->text(), QStringLiteral("kept"));
}

TEST_F(GeodataWindow, ChosenFilesAreStoredReadAndDrawn)
{
    storeLayers();
    // Files that are not there: nothing is read at the start.
    put("Luftraum", "Datei", QStringLiteral("none.txt"));
    put("Wegpunkte", "Datei", QStringLiteral("none.cup"));
    put("Hoehendaten", "Datei", QStringLiteral("none.hdr"));
    put("Landkarte", "Datei", QStringLiteral("none.map"));
    TMainForm &f = start({SampleFlight});
    prompt().clear();
    const QString folder = geo.path() + QLatin1Char('/');

    // A cancelled choice changes nothing.
    prompt().cancelFile();
    entry("DateifuerLuftraeumewaehlen1")->trigger();
    EXPECT_EQ(stored("Luftraum", "Datei"), QStringLiteral("none.txt"));
    ASSERT_EQ(prompt().fileRequests.size(), 1);
    EXPECT_EQ(prompt().fileRequests[0].title, QStringLiteral("Öffnen von Dateien für Lufträume, Landkarten und Höhenmodelle"));
    EXPECT_EQ(prompt().fileRequests[0].filter, QStringLiteral("Luftraum-Datei (*.txt)|*.txt"));

    const QImage before = karte()->Picture();
    prompt().answerFile(geo.file(QStringLiteral("air.txt")));
    entry("DateifuerLuftraeumewaehlen1")->trigger();
    EXPECT_EQ(stored("Luftraum", "Pfad"), folder);
    EXPECT_EQ(stored("Luftraum", "Datei"), QStringLiteral("air.txt"));
    EXPECT_EQ(airspaceData().AirspaceCount, 2);
    EXPECT_NE(karte()->Picture(), before);   // the airspaces were drawn

    prompt().answerFile(geo.file(QStringLiteral("points.cup")));
    entry("DateifuerWegpunktewaehlen1")->trigger();
    EXPECT_EQ(prompt().fileRequests.last().filter,
              QStringLiteral("alle (*.wpt, *.xml, *.gpx, *.cup)|*.wpt;*.xml;*.gpx;*.cup|Volantrix Wegpunktdatei (*.wpt)|*.wpt|"
                             "GPX Wegpunktdatei (*.xml, *.gpx)|*.xml;*.gpx|SeeYou Wegpunktdatei (*.cup)|*.cup"));
    EXPECT_EQ(stored("Wegpunkte", "Datei"), QStringLiteral("points.cup"));
    EXPECT_EQ(waypointData().WptCount, 2);
    EXPECT_TRUE(entry("Wegpunkte1")->isEnabled());

    EXPECT_FALSE(entry("Gelaende")->isEnabled());
    prompt().answerFile(geo.file(QStringLiteral("alpstein.hdr")));
    entry("DateifrHhenmodellwhlen1")->trigger();
    EXPECT_EQ(prompt().fileRequests.last().filter,
              QStringLiteral("alle (*.hgt, *.hdr)|*.hgt;*.hdr|DEM-Header Datei (*.hdr)|*.hdr|3 ArcSec Datei (*.hgt)|*.hgt"));
    EXPECT_EQ(stored("Hoehendaten", "Datei"), QStringLiteral("alpstein.hdr"));
    EXPECT_EQ(demData().DemRowCount, DemSize);
    EXPECT_TRUE(entry("Gelaende")->isEnabled());
    entry("Gelaende")->trigger();
    EXPECT_TRUE(reliefDrawn());

    prompt().answerFile(geo.file(QStringLiteral("karte.map")));
    entry("SelectMap")->trigger();
    EXPECT_EQ(prompt().fileRequests.last().fileName, QStringLiteral("none.map"));
    EXPECT_EQ(stored("Landkarte", "Datei"), QStringLiteral("karte.map"));
    EXPECT_TRUE(entry("Map")->isEnabled());
    EXPECT_TRUE(entry("ReliefundLandkarte")->isEnabled());
    entry("Map")->trigger();
    EXPECT_EQ(mapPixel(3, 3), QColor(0, 0, 255));
    // Everything chosen reported nothing.
    EXPECT_TRUE(prompt().messages.isEmpty()) << qPrintable(prompt().texts().join(QLatin1Char('|')));
    (void)f;
}

// The tile merger writes a grid and its header: choosing either gives the
// relief; a grid without its header says which file is missing.
TEST_F(GeodataWindow, TheMergersGridOpensThroughItsHeader)
{
    storeLayers();
    put("Hoehendaten", "Datei", QStringLiteral("none.hdr"));
    geo.write(QStringLiteral("lone.dem"), demGrid());
    start({SampleFlight});
    prompt().clear();

    prompt().answerFile(geo.file(QStringLiteral("lone.dem")));
    entry("DateifrHhenmodellwhlen1")->trigger();
    ASSERT_EQ(prompt().messages.size(), 1);
    EXPECT_TRUE(prompt().messages[0].text.startsWith(QStringLiteral("Datei für DEM nicht gefunden oder fehlerhaft\n")
                                                     + geo.file(QStringLiteral("lone.hdr"))))
        << qPrintable(prompt().messages[0].text);
    EXPECT_FALSE(entry("Gelaende")->isEnabled());

    prompt().answerFile(geo.file(QStringLiteral("alpstein.dem")));
    entry("DateifrHhenmodellwhlen1")->trigger();
    EXPECT_EQ(prompt().messages.size(), 1);
    EXPECT_EQ(demData().DemRowCount, DemSize);
    EXPECT_TRUE(entry("Gelaende")->isEnabled());
    forgetRelief();
    entry("Gelaende")->trigger();
    EXPECT_TRUE(reliefDrawn());
}

TEST_F(GeodataWindow, FaultyFilesAreReportedAndWhatWasReadStays)
{
    storeLayers();
    TMainForm &f = start({SampleFlight});
    prompt().clear();
    // A language file's table: the messages and filters are translated.
    Translation &t = translation();
    t.TranslationOn = true;
    t.LanguageSection = QLatin1String(ProgramTextSection);
    t.LanguageSections = {t.LanguageSection};
    t.LanguageKeys = {{QStringLiteral("Datei für Lufträume nicht gefunden oder fehlerhaft"), QStringLiteral("Luftraum-Datei")}};
    t.LanguageValues = {{QStringLiteral("Airspace file missing or faulty"), QStringLiteral("Airspace file")}};

    // An airspace whose point cannot be read: the one before it stays.
    geo.write(QStringLiteral("bad.txt"), Airspaces.left(Airspaces.indexOf("AC D")) + "AC D\r\nAN BROKEN\r\nDP 47:1x:00 N 009:35:00 E\r\n");
    prompt().answerFile(geo.file(QStringLiteral("bad.txt")));
    entry("DateifuerLuftraeumewaehlen1")->trigger();
    EXPECT_EQ(prompt().fileRequests.last().filter, QStringLiteral("Airspace file (*.txt)|*.txt"));
    ASSERT_EQ(prompt().messages.size(), 1);
    EXPECT_TRUE(prompt().texts()[0].startsWith(QStringLiteral("Airspace file missing or faulty\n")))
        << qPrintable(prompt().texts()[0]);
    EXPECT_EQ(airspaceData().AirspaceCount, 1);
    EXPECT_EQ(airspaceData().AirspaceList[1].Name, QStringLiteral("OUTER"));

    // A waypoint whose elevation is no number: the first one stays.
    geo.write(QStringLiteral("bad.cup"), Waypoints.left(Waypoints.lastIndexOf("\"Alt")) + "\"Altstaetten\",AL,CH,4722.000N,00932.000E,hoch,1,,,,\"Tal\"\r\n");
    prompt().answerFile(geo.file(QStringLiteral("bad.cup")));
    entry("DateifuerWegpunktewaehlen1")->trigger();
    ASSERT_EQ(prompt().messages.size(), 2);
    EXPECT_TRUE(prompt().texts()[1].startsWith(QStringLiteral("Datei für Wegpunkte nicht gefunden oder fehlerhaft\n")))
        << qPrintable(prompt().texts()[1]);
    EXPECT_EQ(waypointData().WptCount, 1);
    EXPECT_TRUE(entry("WegpunkteMenu")->isEnabled());

    // A grid too wide: the loaded one stays, the relief is switched off.
    entry("Gelaende")->trigger();
    ASSERT_TRUE(entry("Gelaende")->isChecked());
    geo.write(QStringLiteral("wide.hdr"), demHeader(1, 20001));
    prompt().answerFile(geo.file(QStringLiteral("wide.hdr")));
    entry("DateifrHhenmodellwhlen1")->trigger();
    ASSERT_EQ(prompt().messages.size(), 3);
    EXPECT_TRUE(prompt().texts()[2].startsWith(QStringLiteral("Anzahl Spalten in DEM zu groß\n")));
    EXPECT_FALSE(entry("Gelaende")->isChecked());
    EXPECT_EQ(demData().DemRowCount, DemSize);

    // A map file naming a picture that is not there.
    geo.write(QStringLiteral("nopic.map"), "[Map]\r\nFilename=missing.png\r\nTopLatitude=48.00.00.0000\r\n"
                                           "TopLongitude=9.00.00.0000\r\nLatSecPerPixel=36.0\r\nLongSecPerPixel=36.0\r\n"
                                           "PixWidth=100\r\nPixHeight=100\r\n");
    prompt().answerFile(geo.file(QStringLiteral("nopic.map")));
    entry("SelectMap")->trigger();
    ASSERT_EQ(prompt().messages.size(), 4);
    EXPECT_TRUE(prompt().texts()[3].startsWith(QStringLiteral("Fehler beim Einlesen der Landkarte\n")));
    EXPECT_TRUE(prompt().texts()[3].endsWith(QStringLiteral("Dateiname: missing.png")));
    EXPECT_FALSE(f.LabelProgress->isVisible());
}

// A line of megabytes in an airspace or waypoint file: one message box that
// names the line and shows its beginning; what was read before it stays.
TEST_F(GeodataWindow, AVeryLongLineIsOneShortMessage)
{
    storeLayers();
    start({SampleFlight});
    const QByteArray huge(3 << 20, 'X');
    geo.write(QStringLiteral("long.txt"), Airspaces.left(Airspaces.indexOf("AC D")) + "AC D\r\nAN " + huge + "\r\n");
    geo.write(QStringLiteral("long.cup"), Waypoints.left(Waypoints.lastIndexOf("\"Alt")) + "\"" + huge + "\"\r\n");
    geo.write(QStringLiteral("long.wpt"), "G  WGS 84\r\nU  1\r\nW  AB A 47.5\xBAN 8.25\xBA" "E 27-MAR-62 00:00:00 1.0\r\n"
                                          "W  CD A 47.5\xBAN " + huge + "\r\n");
    const struct {
        const char *file;
        const char *command;
        const char *record;
    } cases[] = {{"long.txt", "DateifuerLuftraeumewaehlen1", "an OpenAir record (at most 1000)"},
                 {"long.cup", "DateifuerWegpunktewaehlen1", "a waypoint (at most 4096)"},
                 {"long.wpt", "DateifuerWegpunktewaehlen1", "a waypoint (at most 4096)"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        prompt().clear();
        prompt().answerFile(geo.file(QLatin1String(c.file)));
        entry(c.command)->trigger();
        ASSERT_EQ(prompt().messages.size(), 1);
        const QString text = prompt().texts()[0];
        EXPECT_LT(text.size(), 600);
        EXPECT_TRUE(text.contains(QString(100, u'X') + QChar(0x2026))) << qPrintable(text.left(600));
        EXPECT_TRUE(text.contains(QStringLiteral(" characters is too long for ") + QLatin1String(c.record)));
    }
    EXPECT_EQ(airspaceData().AirspaceCount, 1);
    EXPECT_EQ(waypointData().WptCount, 1);
}

// The box is as wide as the longest of its lines in the font it is drawn
// with: a long name is not cut to the width of the limits.
TEST_F(GeodataWindow, AirspaceBoxFitsItsLongestLine)
{
    storeLayers();
    const QString name = QStringLiteral("TMZ-EDNY 119.925 A2677");
    geo.write(QStringLiteral("long.txt"), "AC D\r\nAN TMZ-EDNY 119.925 A2677\r\nAL GND\r\nAH FL100\r\n"
                                          "DP 47:15:00 N 009:30:00 E\r\nDP 47:25:00 N 009:30:00 E\r\n"
                                          "DP 47:25:00 N 009:45:00 E\r\nDP 47:15:00 N 009:45:00 E\r\n");
    put("Luftraum", "Datei", QStringLiteral("long.txt"));
    TMainForm &f = start({SampleFlight});
    restMouseAt(47.30, 9.60);
    ASSERT_EQ(uploadAirspace().MarkedAirspace.Name, name);
    ASSERT_FALSE(f.ASInfo->isHidden());
    const QFontMetrics metrics(MapCanvas::QtFont(CanvasFont{}));
    EXPECT_GE(f.ASInfo->width(), metrics.horizontalAdvance(name) + 10);
    // Nothing of the text touches the right edge.
    const QImage box = f.ASInfo->Picture();
    for (int y = 0; y < box.height(); ++y)
        EXPECT_EQ(box.pixelColor(box.width() - 1, y), QColor(Qt::white)) << y;
    const QString shots = qEnvironmentVariable("VTX_MAP_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        f.grab().save(shots + QStringLiteral("/airspace-box.png"));
}

// Near the map's right and lower edges the box turns to the other side of
// the cursor. A reset takes away what the cursor showed: the box, the
// position line, the point panel, and the warning colour of the emptied
// labels.
TEST_F(GeodataWindow, CursorInformationStaysOnTheMapAndGoesWithAReset)
{
    storeLayers();
    put("Hoehendaten", "Datei", QStringLiteral("none.hdr"));   // the red elevation warning
    geo.write(QStringLiteral("wide.txt"), "AC D\r\nAN CTR FRIEDRICHSHAFEN\r\nAL GND\r\nAH 4500FT MSL\r\n"
                                          "DP 46:00:00 N 008:00:00 E\r\nDP 49:00:00 N 008:00:00 E\r\n"
                                          "DP 49:00:00 N 011:00:00 E\r\nDP 46:00:00 N 011:00:00 E\r\n");
    put("Luftraum", "Datei", QStringLiteral("wide.txt"));
    TMainForm &f = start({SampleFlight});
    const LoadedFlight &flight = loadedFlight();
    restMouseAt(mapState().Projection().xy(flight.TrackLon[100], flight.TrackLat[100]));
    restMouseAt(QPoint(karte()->width() - 3, karte()->height() - 3));
    QLabel *position = MapWindowController()->PositionLabel();
    ASSERT_FALSE(f.ASInfo->isHidden());
    EXPECT_TRUE(f.Karte->geometry().contains(f.ASInfo->geometry()));
    ASSERT_FALSE(position->isHidden());
    ASSERT_FALSE(f.Punktinfo->Picture().isNull());

    f.Programmzurcksetzen1Click();
    EXPECT_TRUE(f.ASInfo->isHidden());
    EXPECT_TRUE(position->isHidden());
    EXPECT_TRUE(f.Punktinfo->Picture().isNull());
    const QColor formColor = mainFormValues().FormColor;
    for (int i = 1; i <= 7; ++i) {
        EXPECT_TRUE(f.LabelN(i)->text().isEmpty() || i == 1) << i;
        EXPECT_EQ(f.LabelN(i)->palette().color(QPalette::Window), formColor) << i;
    }
}

TEST_F(GeodataWindow, AirspaceUnderTheRestingCursor)
{
    storeLayers();
    TMainForm &f = start({SampleFlight});
    // In place of the upload window the main window registered.
    int uploads = 0;
    registerShowRoutine(QLatin1String(ShowRoutines::ShowUploadAirspace), [&](const QString &) {
        ++uploads;
        return false;
    });
    ASSERT_TRUE(entry("Luftraeume1")->isEnabled());
    ASSERT_TRUE(entry("MarkiertenLuftraum1")->isVisible());

    // Over the inner one of two nested airspaces: the smaller one is shown.
    restMouseAt(47.34, 9.625);
    const TAirspace &marked = uploadAirspace().MarkedAirspace;
    EXPECT_EQ(marked.Name, QStringLiteral("INNER"));
    EXPECT_EQ(marked.PointCount, 4);
    EXPECT_TRUE(entry("MarkiertenLuftraum1")->isEnabled());
    EXPECT_EQ(mapState().HighlightedAirspace, 1);
    EXPECT_FALSE(airspaceWindowState().HighlightPolygon.empty());
    ASSERT_FALSE(f.ASInfo->isHidden());
    const QPoint cursor = mapState().Projection().xy(mapState().MouseLon, mapState().MouseLat);
    EXPECT_EQ(f.ASInfo->pos(), f.Karte->pos() + cursor + QPoint(10, 10));
    // The text in the airspace's purple.
    const QImage box = f.ASInfo->Picture();
    int purple = 0;
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x) {
            const QColor c = box.pixelColor(x, y);
            purple += c.red() > c.green() + 60 && c.blue() > c.green() + 60 ? 1 : 0;
        }
    EXPECT_GT(purple, 10);
    // The hatching lies over the picture, not in it.
    EXPECT_NE(karte()->ComposedPicture(), karte()->Picture());

    entry("MarkiertenLuftraum1")->trigger();
    EXPECT_EQ(uploads, 1);

    // Outside both: no record, no entry, no box, no hatching.
    restMouseAt(47.45, 9.55);
    EXPECT_TRUE(uploadAirspace().MarkedAirspace.Name.isEmpty());
    EXPECT_EQ(uploadAirspace().MarkedAirspace.PointCount, 0);
    EXPECT_FALSE(entry("MarkiertenLuftraum1")->isEnabled());
    EXPECT_TRUE(f.ASInfo->isHidden());
    EXPECT_EQ(mapState().HighlightedAirspace, 0);

    // With the information switched off the cursor changes nothing.
    entry("LuftraumInfo1")->trigger();
    restMouseAt(47.34, 9.625);
    EXPECT_TRUE(uploadAirspace().MarkedAirspace.Name.isEmpty());
}

// The real thing: the sample flight over the SRTM tile of the Alpstein with
// the German airspaces and the waypoints of the test data. The window is
// saved as a picture when VTX_GEODATA_SCREENSHOT_DIR names a folder.
TEST_F(GeodataWindow, RealFlightOverSrtmReliefWithAirspacesAndWaypoints)
{
    VTX_REQUIRE_TESTDATA(tile, "srtm/N47E009.hgt");
    VTX_REQUIRE_TESTDATA(air, "openair/2026_03_Airspace_Germany_OA1.txt");
    VTX_REQUIRE_TESTDATA(cup, "waypoints/waypoints.cup");
    const std::pair<const char *, QString> files[] = {{"Hoehendaten", tile}, {"Luftraum", air}, {"Wegpunkte", cup}};
    for (const auto &[section, file] : files) {
        put(section, "Pfad", rtl::ExtractFilePath(file));
        put(section, "Datei", rtl::ExtractFileName(file));
    }
    put("Zeichnen", "Relief", QStringLiteral("1"));
    put("Global", "AirspaceCheck", QStringLiteral("1"));
    TMainForm &f = start({SampleFlight});
    f.resize(1200, 860);
    QApplication::processEvents();

    EXPECT_EQ(demData().DemRowCount, 1201);
    EXPECT_GT(airspaceData().AirspaceCount, 600);
    EXPECT_GT(waypointData().WptCount, 0);
    const LoadedFlight &flight = loadedFlight();
    ASSERT_EQ(flight.TrackPointCount, 16163);
    EXPECT_GT(flight.TrackGround[8000], 300);
    EXPECT_TRUE(reliefDrawn());
    EXPECT_GT(mapState().ReliefHeightMax - mapState().ReliefHeightMin, 500);

    const QImage &img = karte()->Picture();
    std::set<QRgb> colours;
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            colours.insert(img.pixel(x, y));
    EXPECT_GT(colours.size(), 200u);

    const QString shots = qEnvironmentVariable("VTX_GEODATA_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        f.grab().save(shots + QStringLiteral("/flight-over-relief.png"));
        entry("Hoehenlinien")->trigger();
        entry("Schattieren")->trigger();
        f.grab().save(shots + QStringLiteral("/flight-over-relief-contours-shaded.png"));
        // Far enough out for the airspaces north of the lake and the edges of the tile.
        entry("Zoomout2x1")->trigger();
        entry("Zoomout2x1")->trigger();
        f.grab().save(shots + QStringLiteral("/flight-over-relief-zoomed-out.png"));
    }
}

} // namespace
