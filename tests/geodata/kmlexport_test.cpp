// The KML document: styles and colours, the track options, the marks, the
// airspace bodies and the escaping that keeps it well-formed.

#include "mainprogram/geodata/airspaces.h"
#include "mainprogram/geodata/kmlexport.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/trackreader.h"
#include "mainprogram/flight/xcresult.h"

#include "platform/datetime.h"
#include "testkit.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// Each test starts from the shared loaded flight, reset and given five fixes 0.01° apart towards
// the north-east, at 1001–1005 m and five minutes apart from 9:05. The result and the airspace set
// start empty.
class KmlExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLoadedFlight();
        LoadedFlight &lf = loadedFlight();
        lf.TrackPointCount = 5;
        for (int i = 1; i <= 5; ++i) {
            lf.TrackLat[i] = (47 + i * 0.01) * DegToRad;
            lf.TrackLon[i] = (11 + i * 0.01) * DegToRad;
            lf.TrackAlt[i] = 1000 + i;
            lf.TrackTime[i] = rtl::EncodeDate(2023, 7, 1) + rtl::EncodeTime(9, 5 * i, 0, 0);
        }
        lf.FlightTitle = QStringLiteral("Pilot:Jörg & Co   01.07.2023");
        result = XcResult{};
        airspaces = AirspaceData{};
    }

    // Writes the document for the fixture's flight, result and airspaces into memory and records
    // each progress report in percents.
    QByteArray kml(const KmlOptions &o = {})
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        KmlSource s;
        s.Flight = &loadedFlight();
        s.Result = &result;
        s.Airspaces = &airspaces;
        s.SourceFileName = QStringLiteral("a&b.igc");
        s.FileName = QStringLiteral("out.kml");
        s.ApplicationTitle = QStringLiteral("Volantrix_Comp_1");
        s.OverlayHref = QStringLiteral("https://example.org/VolLogoGEa.bmp");
        percents.clear();
        WriteKml(buffer, s, o, [this](int p) { percents.push_back(p); });
        return buffer.data();
    }

    void addAirspace(const char *name, QChar cls, const char *lower, const char *upper)
    {
        TAirspace a;
        a.Name = QString::fromUtf8(name);
        a.Class = cls;
        a.Lower = QString::fromLatin1(lower);
        a.Upper = QString::fromLatin1(upper);
        a.Points = {{47.02 * DegToRad, 11.02 * DegToRad}, {47.03 * DegToRad, 11.02 * DegToRad},
                    {47.03 * DegToRad, 11.03 * DegToRad}};
        a.PointCount = 3;
        airspaces.AirspaceList.push_back(a);
        // AirspaceData keeps an entry at index 0, so the count is the list size less one, and the
        // first airspace added is #1.
        airspaces.AirspaceCount = static_cast<int>(airspaces.AirspaceList.size()) - 1;
    }

    XcResult result;
    AirspaceData airspaces;
    std::vector<int> percents;
};

} // namespace

TEST_F(KmlExport, ColoursAndWidths)
{
    KmlOptions o;
    o.LineWidth = 3;
    const QByteArray k = kml(o);
    EXPECT_TRUE(k.startsWith("<kml xmlns=\"http://earth.google.com/kml/2.0\">\r\n<Document>\r\n  <Style id=\"TrackLine\">\r\n"
                             "    <LineStyle>\r\n      <color>FF0000FF</color>\r\n      <width>3</width>\r\n"));
    EXPECT_TRUE(k.contains("<Style id=\"GroundLine\">\r\n    <LineStyle>\r\n      <color>A0000055</color>\r\n"
                           "      <width>3</width>"));
    EXPECT_TRUE(k.contains("<Style id=\"WertungsLine\">\r\n    <LineStyle>\r\n      <color>AF10ff10</color>\r\n"
                           "      <width>6</width>"));
    EXPECT_TRUE(k.endsWith("</ScreenOverlay>\r\n</Document>\r\n</kml>\r\n"));
    o.GroundDark = false;
    // With GroundDark off, the ground line takes the track's colour.
    EXPECT_EQ(KmlGroundColour(o), QByteArray("FF0000FF"));
    // Title from its seventh character, texts escaped.
    EXPECT_TRUE(k.contains("<name>J&#246;rg &amp; Co   01.07.2023</name>"));
    EXPECT_TRUE(k.contains("Quelldatei: a&amp;b.igc   \r\n"));
    // Longitude before latitude, five decimals, then the altitude in metres.
    EXPECT_TRUE(k.contains("<coordinates>\r\n11.01000,47.01000,1001\r\n"));
    // Progress is told each percentage once, up to the end of the track.
    EXPECT_EQ(percents, (std::vector<int>{10, 20, 30, 40, 50}));
}

TEST_F(KmlExport, TrackOptions)
{
    KmlOptions o;
    // Option 3 leaves out the placemark named Track and draws the ground line.
    o.Option = 3;
    QByteArray k = kml(o);
    EXPECT_FALSE(k.contains("<name>Track</name>"));
    EXPECT_TRUE(k.contains("<styleUrl>#GroundLine</styleUrl>"));
    // Option 2 extrudes the track down to the ground instead of drawing a ground line; the shift
    // of −1 m lowers 1001 to 1000.
    o.Option = 2;
    o.AltitudeShift = -1;
    k = kml(o);
    EXPECT_TRUE(k.contains("<styleUrl>#TrackLine</styleUrl>\r\n<LineString>\r\n<extrude>1</extrude>"));
    EXPECT_FALSE(k.contains("<styleUrl>#GroundLine</styleUrl>"));
    EXPECT_TRUE(k.contains("11.01000,47.01000,1000\r\n"));

    o = {};
    // Colouring by altitude gives one segment per pair of fixes, four for five fixes, each with
    // its own inline style.
    o.ColourByAltitude = true;
    k = kml(o);
    EXPECT_EQ(k.count("<name>t"), 4);
    EXPECT_TRUE(k.contains("<Style><LineStyle><color>FF"));
    // A single fix leaves the polychrome folder empty.
    loadedFlight().TrackPointCount = 1;
    k = kml(o);
    EXPECT_TRUE(k.contains("<name>Tracklinie polychrom</name>\r\n<open>0</open>\r\n</Folder>"));

    // A title that is only the prefix gives an empty name.
    loadedFlight().FlightTitle = QStringLiteral("Pilot");
    EXPECT_TRUE(kml().contains("<Document>\r\n") && kml().contains("</Style>\r\n<name></name>"));
}

TEST_F(KmlExport, MarksAndCRecords)
{
    // Free-route indexes 1 to 5 put the marks on the five fixes: the start at 9:05, the third
    // turnpoint at fix 4 at 9:20, and the goal at 9:25.
    result.FreeStartIdx = 1;
    result.FreeTp1Idx = 2;
    result.FreeTp2Idx = 3;
    result.FreeTp3Idx = 4;
    result.FreeGoalIdx = 5;
    result.BestIsFree = true;
    // One C-record point draws one cylinder.
    loadedFlight().CRecordPoints = {{47 * DegToRad, 11 * DegToRad}};
    QByteArray k = kml();
    EXPECT_TRUE(k.contains("<name>StartP 9:05</name>"));
    EXPECT_TRUE(k.contains("<name>WP3 9:20</name>"));
    EXPECT_TRUE(k.contains("<name>ZielP 9:25</name>"));
    EXPECT_TRUE(k.contains("<description>\r\nfreie Strecke\r\n</description>"));
    EXPECT_TRUE(k.contains("<name>Cylinder #1</name>"));
    const qsizetype ring = k.indexOf("<name>Cylinder #1</name>");
    const qsizetype from = k.indexOf("<coordinates>", ring);
    EXPECT_EQ(k.mid(from, k.indexOf("</coordinates>", ring) - from).count("\r\n"), 1 + 61);   // the tag's line end and 61 pairs

    KmlOptions o;
    // Without turnpoints, the marks folder is written empty.
    o.Turnpoints = false;
    k = kml(o);
    EXPECT_TRUE(k.contains("<name>Markierungen</name>\r\n<open>1</open>\r\n</Folder>"));
}

// The pilot line as loggers write it: the caption keeps "PILOT:" before the
// name, the KML document's name is the name alone; a file without one is
// named by its date.
TEST_F(KmlExport, DocumentNameOfEveryPilotLineFormAndOfNone)
{
    const struct {
        const char *line;
        const char *title;
    } cases[] = {
        {"HFPLTPILOTINCHARGE:Sample Pilot", "PILOT:Sample Pilot"},
        {"HFPLTPILOTINCHARGE: Bloggs Bill D", "PILOT: Bloggs Bill D"},
        {"HFPLTPILOT:Tom Payne", "PILOT:Tom Payne"},
        {"HFPLTPilot:MULLER-MA", "Pilot:MULLER-MA"},
        {"HFPLT:Anna", "PILOT:Anna"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // A minimal IGC file: a logger line, the date line, the pilot line and one B fix.
        const QByteArray igc = QByteArray("AXVT001\r\nHFDTE150723\r\n") + c.line
                               + "\r\nB1020304705118N00830000EA0050000550\r\n";
        ReadTrack(QStringLiteral("a.igc"), igc, loadedFlight());
        const QString title = QString::fromLatin1(c.title);
        // The caption keeps the header's prefix and appends the date; a bare HFPLT: line gets
        // PILOT:.
        EXPECT_EQ(loadedFlight().FlightTitle, title + QStringLiteral("   15.7.2023"));
        // The KML name is the caption's text after the first colon.
        const QString name = title.mid(title.indexOf(u':') + 1);
        EXPECT_TRUE(kml().contains(("<name>" + name + "   15.7.2023</name>").toUtf8())) << qPrintable(name);
    }
    // Without a pilot line the name is the flight's date.
    ReadTrack(QStringLiteral("a.igc"), "AXCT7\r\nHFDTEDATE:150723,01\r\nB1020304705118N00830000EA0050000550\r\n",
              loadedFlight());
    // The date line's number after the comma appears after a slash.
    EXPECT_TRUE(kml().contains("</Style>\r\n<name>15.7.2023/1</name>"));
}

// The name carries the file's date also where the date line follows the
// pilot line, and a pilot's name written in UTF-8 as it was written.
TEST_F(KmlExport, NameOfFilesWithTheDateAfterThePilotAndOfAUtf8Pilot)
{
    VTX_REQUIRE_TESTDATA(flymaster, "igc/0167.igc");
    VTX_REQUIRE_TESTDATA(skytraxx, "igc/skytraxx21-2023-04-15.igc");
    const struct {
        QString file;
        QByteArray bytes;
        const char *name;
    } cases[] = {
        {flymaster, testkit::readFile(flymaster), "<name>Juven   1.10.2023</name>"},
        {skytraxx, testkit::readFile(skytraxx), "<name>Tilmann Bubeck   15.4.2023</name>"},
        {QStringLiteral("a.igc"),
         "AXSX004\r\nHFPLTPILOT:J\xc3\xb6rg M\xc3\xbcller\r\nHFDTE150423\r\nB1020304705118N00830000EA0050000550\r\n",
         "<name>J&#246;rg M&#252;ller   15.4.2023</name>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ResetLoadedFlight();
        // Reset before each read so that nothing of the previous file carries over.
        ReadTrack(c.file, c.bytes, loadedFlight());
        EXPECT_TRUE(kml().contains(c.name));
    }
}

TEST_F(KmlExport, AirspaceBodies)
{
    // Ground to 2500 ft, about 762 m.
    addAirspace("CTR A&B <C> Zürich", u'D', "GND", "2500ft MSL");
    addAirspace("TMA", u'C', "1500ft MSL", "FL 65");
    addAirspace("FAR", u'C', "GND", "FL 100");
    // Moved to 10° north, far beyond the 50 km of option 1.
    airspaces.AirspaceList[3].Points = {{10 * DegToRad, 11 * DegToRad}};
    // A metre limit, which AirspaceLimitFeet refuses; the document leaves this airspace out.
    addAirspace("BAD", u'E', "1000M MSL", "FL 100");
    airspaces.AirspaceFileName = QStringLiteral("de.txt");
    KmlOptions o;
    o.AirspaceOption = 1;
    const QByteArray k = kml(o);

    const qsizetype ctr = k.indexOf("<name>CTR A&amp;B &lt;C&gt; Z&#252;rich</name>");
    ASSERT_GE(ctr, 0);
    const QByteArray ctrPart = k.mid(ctr, k.indexOf("</Folder>", ctr) - ctr);
    EXPECT_TRUE(ctrPart.contains("<name>#1</name>\r\n<styleUrl>#AirspaceClassDCTR</styleUrl>"));
    EXPECT_TRUE(ctrPart.contains("<extrude>1</extrude>"));
    EXPECT_TRUE(ctrPart.contains("11.02000,47.02000,762\r\n"));
    // Ground-based: one extruded body, with no lower face and no sides.
    EXPECT_FALSE(ctrPart.contains(" low") || ctrPart.contains(" side"));

    const qsizetype tma = k.indexOf("<name>TMA</name>");
    const QByteArray tmaPart = k.mid(tma, k.indexOf("</Folder>", tma) - tma);
    EXPECT_TRUE(tmaPart.contains("<name>#2 up</name>"));
    // FL 65 = 6500 ft ≈ 1981 m on top and 1500 ft ≈ 457 m below, with one side for each edge of
    // the triangle.
    EXPECT_TRUE(tmaPart.contains("11.02000,47.02000,1981\r\n"));
    EXPECT_TRUE(tmaPart.contains("<name>#2 low</name>"));
    EXPECT_TRUE(tmaPart.contains("11.02000,47.02000,457\r\n"));
    EXPECT_EQ(tmaPart.count("<name>#2 side"), 3);
    EXPECT_TRUE(tmaPart.contains("<description>Klasse C,  1500ft MSL - FL 65</description>"));

    // Far away (option 1: 50 km) and unreadable limits are left out.
    EXPECT_FALSE(k.contains("<name>FAR</name>"));
    EXPECT_FALSE(k.contains("<name>BAD</name>"));
    EXPECT_EQ(k.count("<name>Lufträume Klasse"), 0);
    // Folder names are escaped too, and class D gets exactly one folder.
    EXPECT_EQ(k.count("<name>Luftr&#228;ume Klasse D</name>"), 1);
    // Every folder that is opened is closed.
    EXPECT_EQ(k.count("<Folder>"), k.count("</Folder>"));

    o.AirspaceOption = 3;
    EXPECT_TRUE(kml(o).contains("<name>FAR</name>"));
}

TEST(KmlText, EscapesForXml)
{
    // Non-ASCII characters become decimal references: ü is 252 and € is 8364.
    EXPECT_EQ(KmlText(QStringLiteral("a&b<c>\"ü€")), QByteArray("a&amp;b&lt;c&gt;&quot;&#252;&#8364;"));
    // Five decimals, rounded, with a point as separator.
    EXPECT_EQ(FormatDecimalPoint(8.123456789), QByteArray("8.12346"));
    EXPECT_EQ(FormatDecimalPoint(-120.5), QByteArray("-120.50000"));
    // Alpha first, then the six hex digits of the colour value as given.
    EXPECT_EQ(KmlColour(0xFF, 0x123456), QByteArray("FF123456"));
}
