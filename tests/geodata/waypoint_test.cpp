/*
 * Tests three waypoint readers and WptInit, which chooses among them by file extension.
 * ReadCupWaypoints takes comma-separated lines after a header, ReadWptWaypoints takes "W" lines
 * and ReadGpxWaypoints takes wpt elements. Each returns a list, a count, a Finished flag and
 * messages. Coordinates come out in radians and altitudes in whole metres. The list always holds
 * one more entry than the count: entry 0 is kept and waypoints start at index 1. A faulty line
 * ends reading with one message that carries the line number and the line's text.
 */
#include "mainprogram/geodata/waypointreader.h"

#include "qtprint.h"
#include "testkit.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Expected coordinates are in degrees and scaled to the radians the readers return.
constexpr double kDeg = 3.14159265358979323846 / 180.0;

// CUP header with "lat" and "lon" in the fourth and fifth columns, the layout every CUP test here
// uses.
const char kCupHeader[] = "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n";

} // namespace

TEST(WaypointReader, CupLines)
{
    // Quoted names may hold commas and may use single quotes. Blank lines and "*" lines are
    // skipped, and the "-----Related Tasks-----" line ends the waypoints, so the task after it is
    // never read. Latitudes are DDMM.mmm and longitudes DDDMM.mmm.
    const QByteArray file = QByteArray(kCupHeader) +
                            "\"Kreuz, Ost\",\"K\",CH,4702.217N,00716.283E,1234.5m,1,,,,\"Gipfel\"\r\n"
                            "Plain,,,3351.417S,15112.916W,1200ft,,,,,\r\n"
                            "\r\n"
                            "* a comment\r\n"
                            "'Single',X,,4700.000N,00800.000E,  488.0M  ,1,,,,'d'\r\n"
                            "-----Related Tasks-----\r\n"
                            "\"Task\",\"Kreuz\"\r\n";
    const WptReadResult r = ReadCupWaypoints(file, QStringLiteral("w.cup"));
    ASSERT_TRUE(r.Messages.empty()) << qPrintable(GeodataMessageText(r.Messages[0]));
    ASSERT_EQ(r.Count, 3);
    EXPECT_TRUE(r.Finished);
    const TWpt &a = r.List[1];
    EXPECT_EQ(a.Name, QStringLiteral("Kreuz, Ost"));
    EXPECT_EQ(a.Description, QStringLiteral("Gipfel"));   // from the desc column despite the empty fields
    EXPECT_NEAR(a.Lat, (47 + 2.217 / 60) * kDeg, 1e-12);
    EXPECT_NEAR(a.Lon, (7 + 16.283 / 60) * kDeg, 1e-12);
    // 1234.5 m rounds half to even, down to 1234.
    EXPECT_EQ(a.Altitude, 1234);   // halves to even
    const TWpt &b = r.List[2];
    EXPECT_EQ(b.Name, QStringLiteral("Plain"));   // no quotes: nothing cut off
    EXPECT_NEAR(b.Lat, -(33 + 51.417 / 60) * kDeg, 1e-12);
    EXPECT_NEAR(b.Lon, -(151 + 12.916 / 60) * kDeg, 1e-12);
    // 1200 ft × 0.3048 = 365.76 m, rounded to 366.
    EXPECT_EQ(b.Altitude, 366);   // 1200 ft
    EXPECT_EQ(r.List[3].Name, QStringLiteral("Single"));
    // Blanks around the value and a capital "M" for metres are accepted.
    EXPECT_EQ(r.List[3].Altitude, 488);
}

TEST(WaypointReader, CupHeaderAndFaultyLines)
{
    // "lat" in the first column is never taken for the header.
    const WptReadResult none = ReadCupWaypoints("lat,lon,name\r\n4700.000N,00800.000E,A\r\n", {});
    EXPECT_EQ(none.Count, 0);

    const WptReadResult r = ReadCupWaypoints(QByteArray(kCupHeader) +
                                                 "A,,,4700.000N,00800.000E,500m,,,,,\r\n"
                                                 "B,,,47OO.000N,00800.000E,500m,,,,,\r\n"
                                                 "C,,,4700.000N,00800.000E,500m,,,,,\r\n",
                                             QStringLiteral("w.cup"));
    EXPECT_EQ(r.Count, 1);
    EXPECT_EQ(r.List.size(), 2u);   // the failed entry is not kept at 0°/0°
    ASSERT_EQ(r.Messages.size(), 1u);
    EXPECT_EQ(r.Messages[0].Sentence, QStringLiteral("Datei für Wegpunkte nicht gefunden oder fehlerhaft"));
    EXPECT_EQ(r.Messages[0].Details.value(0), QStringLiteral("B,,,47OO.000N,00800.000E,500m,,,,,"));
    EXPECT_EQ(r.Messages[0].LineNumber, 3);
    EXPECT_TRUE(r.Finished);

    // A line that ends after the latitude column is reported as faulty.
    const WptReadResult shortLine = ReadCupWaypoints(QByteArray(kCupHeader) + "A,,,4700.000N\r\n", {});
    EXPECT_EQ(shortLine.Count, 0);
    ASSERT_EQ(shortLine.Messages.size(), 1u);
}

// A waypoint line of megabytes is a faulty line, shown by its beginning;
// the waypoints before it stay. Lines that are no waypoints are passed over
// whatever their length.
TEST(WaypointReader, AVeryLongLineIsAFaultyLineShownByItsBeginning)
{
    const QByteArray huge(3 << 20, 'x');
    const struct {
        const char *name;
        QByteArray file;
        int line;
        qsizetype length;
        WptReadResult (*read)(const QByteArray &, const QString &);
    } cases[] = {
        {"cup", QByteArray(kCupHeader) + "A,,,4700.000N,00800.000E,500m,,,,,\r\n* " + huge
                    + "\r\nB,,,4700.000N,00800.000E,500m,,,,,\"" + huge + "\"\r\nC,,,4700.000N,00800.000E,500m,,,,,\r\n",
         4, huge.size() + 36, ReadCupWaypoints},
        {"wpt", "G  WGS 84\r\nW  AB A 47.5\xBAN 8.25\xBA" "E 27-MAR-62 00:00:00 1.0\r\nU " + huge + "\r\nW  CD A 47.5\xBAN "
                    + huge + "\r\n",
         4, huge.size() + 15, ReadWptWaypoints},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const WptReadResult r = c.read(c.file, QStringLiteral("w"));
        EXPECT_EQ(r.Count, 1);
        ASSERT_EQ(r.Messages.size(), 1u);
        const GeodataMessage &m = r.Messages[0];
        EXPECT_EQ(m.LineNumber, c.line);
        ASSERT_EQ(m.Details.size(), 3);
        // The line is shown by 200 characters and an ellipsis, 201 in all.
        EXPECT_EQ(m.Details[0].size(), 201);
        EXPECT_TRUE(m.Details[0].endsWith(QString(10, u'x') + QChar(0x2026)));
        EXPECT_EQ(m.ErrorText,
                  QStringLiteral("EConvertError:  Line of %1 characters is too long for a waypoint (at most 4096)").arg(c.length));
    }

    // A GPX file has no lines of its own: one line of megabytes is the
    // common form, and it reads.
    QByteArray gpx = "<?xml version=\"1.0\"?><gpx>";
    // 40000 waypoints in one line of more than 2 MiB: no line length limit applies to GPX.
    for (int i = 0; i < 40000; ++i)
        gpx += "<wpt lat=\"47.5\" lon=\"8.5\"><ele>500</ele><name>P" + QByteArray::number(i) + "</name></wpt>";
    gpx += "</gpx>";
    ASSERT_GT(gpx.size(), 2 << 20);
    EXPECT_EQ(ReadGpxWaypoints(gpx, QStringLiteral("w.gpx")).Count, 40000);
}

TEST(WaypointReader, OwnWptFormat)
{
    // Names are padded with "_" or cut to six characters. A comma decimal in the latitude is
    // accepted, the text after the altitude becomes the description, and the lower-case "w" line
    // gives no waypoint.
    const WptReadResult r = ReadWptWaypoints("G  WGS 84\r\n"
                                             "U  1\r\n"
                                             "W  AB A 47,5000000000\xBAN 8.2500000000\xBA"
                                             "E 27-MAR-62 00:00:00 1234.500000 Kreuz am Gipfel\r\n"
                                             "w Waypoint,0,-1.0,16777215,255,0,0,7,,0.0,\r\n"
                                             "W  ABCDEFGH A 33.5000000000\xBAS 70.2500000000\xBAW 27-MAR-62 00:00:00 5.000000\r\n",
                                             QStringLiteral("w.wpt"));
    ASSERT_TRUE(r.Messages.empty()) << qPrintable(GeodataMessageText(r.Messages[0]));
    ASSERT_EQ(r.Count, 2);
    EXPECT_EQ(r.List[1].Name, QStringLiteral("AB____"));
    EXPECT_NEAR(r.List[1].Lat, 47.5 * kDeg, 1e-12);
    EXPECT_NEAR(r.List[1].Lon, 8.25 * kDeg, 1e-12);
    EXPECT_EQ(r.List[1].Altitude, 1234);
    EXPECT_EQ(r.List[1].Description, QStringLiteral("Kreuz am Gipfel"));
    EXPECT_EQ(r.List[2].Name, QStringLiteral("ABCDEF"));
    EXPECT_NEAR(r.List[2].Lat, -33.5 * kDeg, 1e-12);
    EXPECT_NEAR(r.List[2].Lon, -70.25 * kDeg, 1e-12);
    EXPECT_TRUE(r.List[2].Description.isEmpty());

    // A single "U" coordinate line makes the whole file incompatible: even the good first line is
    // dropped, and only entry 0 is left.
    const WptReadResult utm = ReadWptWaypoints("W  AB A 47.5\xBAN 8.25\xBA"
                                               "E 27-MAR-62 00:00:00 1.0\r\n"
                                               "W  CD U 32T 0123456 5234567 27-MAR-62 00:00:00 1.0\r\n",
                                               QStringLiteral("w.wpt"));
    EXPECT_EQ(utm.Count, 0);
    EXPECT_EQ(utm.List.size(), 1u);
    ASSERT_EQ(utm.Messages.size(), 1u);
    EXPECT_EQ(utm.Messages[0].Sentence, QStringLiteral("Fehler, Wegpunktdateiformat nicht kompatibel"));
}

TEST(WaypointReader, Gpx)
{
    // ele 1234.5 rounds to 1234, cmt becomes the description and the link's href becomes the link.
    // Track points are no waypoints, and a wpt without ele gets altitude 0.
    const WptReadResult r = ReadGpxWaypoints(
        "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
        "<metadata><name>x</name></metadata>"
        "<wpt lat=\"47.5\" lon=\"-8.25\"><ele>1234.5</ele><name>Kreuz</name><cmt>Gipfel</cmt>"
        "<link href=\"http://example.org/k\"><text>k</text></link></wpt>"
        "<trk><trkseg><trkpt lat=\"1\" lon=\"1\"/></trkseg></trk>"
        "<wpt lat=\"-1.5\" lon=\"2\"><name>Bare</name></wpt>"
        "</gpx>",
        {});
    ASSERT_TRUE(r.Finished);
    ASSERT_EQ(r.Count, 2);
    EXPECT_NEAR(r.List[1].Lat, 47.5 * kDeg, 1e-12);
    EXPECT_NEAR(r.List[1].Lon, -8.25 * kDeg, 1e-12);
    EXPECT_EQ(r.List[1].Altitude, 1234);
    EXPECT_EQ(r.List[1].Name, QStringLiteral("Kreuz"));
    EXPECT_EQ(r.List[1].Description, QStringLiteral("Gipfel"));
    EXPECT_EQ(r.List[1].Link, QStringLiteral("http://example.org/k"));
    EXPECT_EQ(r.List[2].Altitude, 0);
    EXPECT_TRUE(r.List[2].Link.isEmpty());

    // A latitude that is no number stops reading without a message: Finished is false and only the
    // first waypoint stays.
    const WptReadResult bad = ReadGpxWaypoints("<gpx><wpt lat=\"1\" lon=\"2\"/><wpt lat=\"x\" lon=\"2\"/><wpt lat=\"3\" lon=\"4\"/></gpx>", {});
    EXPECT_FALSE(bad.Finished);
    EXPECT_EQ(bad.Count, 1);
    EXPECT_TRUE(bad.Messages.empty());
    // A document cut off in the middle keeps none of its waypoints, not even the complete one.
    const WptReadResult broken = ReadGpxWaypoints("<gpx><wpt lat=\"1\" lon=\"2\"/><wpt", {});
    EXPECT_FALSE(broken.Finished);
    EXPECT_EQ(broken.Count, 0);
}

TEST(WaypointReader, ConfiguredFileByExtension)
{
    testkit::TempDir dir;
    // The extension is matched without regard to case, so "list.CUP" is read but "list.txt" is
    // not.
    dir.write(QStringLiteral("list.CUP"), QByteArray(kCupHeader) + "A,,,4700.000N,00800.000E,500m,,,,,\r\n");
    dir.write(QStringLiteral("list.txt"), QByteArray(kCupHeader) + "A,,,4700.000N,00800.000E,500m,,,,,\r\n");
    WaypointData data;
    data.WptFilePath = dir.path() + QLatin1Char('/');
    data.WptFileName = QStringLiteral("list.CUP");
    WptInitResult r = WptInit(data);
    EXPECT_TRUE(r.Read);
    EXPECT_TRUE(r.Finished);
    EXPECT_EQ(data.WptCount, 1);

    data.WptFileName = QStringLiteral("list.txt");
    r = WptInit(data);
    // A file whose extension is not read leaves Read false and the previous list untouched.
    EXPECT_FALSE(r.Read);
    EXPECT_EQ(data.WptCount, 1);   // the previous list stays

    // A missing file, a folder and an empty file each say why the list is empty.
    dir.write(QStringLiteral("empty.cup"), QByteArray());
    QDir(dir.path()).mkdir(QStringLiteral("folder.wpt"));
    for (const char *name : {"missing.wpt", "folder.wpt", "empty.cup"}) {
        data.WptFileName = QString::fromLatin1(name);
        r = WptInit(data);
        EXPECT_TRUE(r.Read);
        EXPECT_EQ(data.WptCount, 0);
        ASSERT_EQ(r.Messages.size(), 1u) << name;
        EXPECT_FALSE(GeodataMessageText(r.Messages[0]).isEmpty());
    }
    // r here is the last pass, for empty.cup.
    EXPECT_TRUE(r.Messages[0].Sentence == QStringLiteral("keine Daten"));
    data.WptFileName = QStringLiteral("folder.wpt");
    r = WptInit(data);
    EXPECT_TRUE(r.Messages[0].ErrorText.contains(QStringLiteral("directory"))) << qPrintable(r.Messages[0].ErrorText);
}

TEST(WaypointReader, ValuesBeyondAnyIntegerAndUtf16Files)
{
    // An elevation no integer holds ends the list at its line with a message.
    const WptReadResult cup = ReadCupWaypoints(QByteArray(kCupHeader) + "A,,,4700.000N,00800.000E,500m,,,,,\r\n"
                                                                        "B,,,4700.000N,00800.000E,9999999999999999999,,,,,\r\n",
                                               QStringLiteral("w.cup"));
    EXPECT_EQ(cup.Count, 1);
    ASSERT_EQ(cup.Messages.size(), 1u);
    EXPECT_EQ(cup.Messages[0].LineNumber, 3);
    EXPECT_TRUE(cup.Messages[0].ErrorText.startsWith(QStringLiteral("EInvalidOp")));
    const WptReadResult wpt = ReadWptWaypoints("W  AB A 47.5\xBAN 8.25\xBA" "E 27-MAR-62 00:00:00 9e99\r\n", QStringLiteral("w.wpt"));
    EXPECT_EQ(wpt.Count, 0);
    ASSERT_EQ(wpt.Messages.size(), 1u);
    EXPECT_EQ(wpt.Messages[0].LineNumber, 1);
    const WptReadResult gpx = ReadGpxWaypoints("<gpx><wpt lat=\"1\" lon=\"2\"/><wpt lat=\"3\" lon=\"4\"><ele>1e300</ele></wpt></gpx>",
                                               QStringLiteral("w.gpx"));
    EXPECT_EQ(gpx.Count, 1);
    ASSERT_EQ(gpx.Messages.size(), 1u);
    EXPECT_TRUE(gpx.Messages[0].ErrorText.startsWith(QStringLiteral("EInvalidOp")));

    // UTF-16 with its byte-order mark, either byte order.
    const QString text = QString::fromLatin1(kCupHeader) + QStringLiteral("M\u00fcnster,,,4700.000N,00800.000E,500m,,,,,\r\n");
    // The same CUP text as UTF-16 with a byte-order mark, little- and big-endian, must give the
    // same name.
    const QByteArray le = testkit::utf16WithBom(text, true), be = testkit::utf16WithBom(text, false);
    for (const QByteArray &bytes : {le, be}) {
        const WptReadResult r = ReadCupWaypoints(bytes, QStringLiteral("w.cup"));
        ASSERT_EQ(r.Count, 1);
        EXPECT_EQ(r.List[1].Name, QStringLiteral("M\u00fcnster"));
    }
}

TEST(WaypointFiles, RealFiles)
{
    VTX_REQUIRE_TESTDATA(dir, "waypoints");
    const struct {
        const char *name;
        double lat, lon;
        int altitude;
    } five[] = {{"Aconcagua", -32.6533333, -70.0116667, 6962},
                {"Bergneustadt", 51.0519500, 7.7061170, 488},
                {"Golden Gate", 37.8175000, -122.4783333, 227},
                {"Red Square", 55.7541670, 37.6200000, 123},
                {"Sydney", -33.8569500, 151.2152670, 5}};
    // Both files must give the same five waypoints in the same order, within 2e-5 degree.
    for (const char *file : {"waypoints.cup", "waypoints_compe_geo.wpt"}) {
        WaypointData data;
        data.WptFilePath = dir + QLatin1Char('/');
        data.WptFileName = QString::fromLatin1(file);
        const WptInitResult r = WptInit(data);
        EXPECT_TRUE(r.Finished) << file;
        ASSERT_TRUE(r.Messages.empty()) << file << ": " << qPrintable(GeodataMessageText(r.Messages[0]));
        ASSERT_EQ(data.WptCount, 5) << file;
        for (int i = 1; i <= 5; ++i) {
            const TWpt &w = data.WptList[i];
            const auto &e = five[i - 1];
            EXPECT_NEAR(w.Lat / kDeg, e.lat, 2e-5) << file << " " << i;
            EXPECT_NEAR(w.Lon / kDeg, e.lon, 2e-5) << file << " " << i;
            EXPECT_EQ(w.Altitude, e.altitude) << file << " " << i;
        }
    }
    // Waypoint texts of other programs under the same extension: the GeoWpt
    // list has no "W" line and gives no waypoints, which the user is told;
    // the OziExplorer list's datum line "WGS 84" reads as a waypoint of
    // coordinate kind "84".
    for (const char *file : {"waypoints_geo.wpt", "waypoints_ozi.wpt"}) {
        WaypointData data;
        data.WptFilePath = dir + QLatin1Char('/');
        data.WptFileName = QString::fromLatin1(file);
        const WptInitResult r = WptInit(data);
        EXPECT_TRUE(r.Finished) << file;
        EXPECT_EQ(data.WptCount, 0) << file;
        EXPECT_EQ(data.WptList.size(), 1u) << file;
        const bool ozi = QByteArray(file) == "waypoints_ozi.wpt";
        ASSERT_EQ(r.Messages.size(), 1u) << file;
        if (ozi) {
            EXPECT_EQ(r.Messages[0].Sentence, QStringLiteral("Fehler, Wegpunktdateiformat nicht kompatibel"));
            // The OziExplorer list fails on its second line, the datum line.
            EXPECT_EQ(r.Messages[0].LineNumber, 2);
        } else {
            EXPECT_EQ(r.Messages[0].Sentence, QStringLiteral("keine Daten"));
        }
    }

    WaypointData cup;
    cup.WptFilePath = dir + QLatin1Char('/');
    cup.WptFileName = QStringLiteral("waypoints.cup");
    WptInit(cup);
    EXPECT_EQ(cup.WptList[2].Name, QStringLiteral("Bergneustadt"));
    // The description keeps the double quote written inside it.
    EXPECT_EQ(cup.WptList[2].Description, QStringLiteral("Rabbit holes, 20\" ditch south end of rwy"));

    WaypointData simple;
    simple.WptFilePath = dir + QLatin1Char('/');
    simple.WptFileName = QStringLiteral("simple.cup");
    EXPECT_TRUE(WptInit(simple).Messages.empty());
    // simple.cup has eight waypoints, with latitudes in degrees and decimal minutes.
    ASSERT_EQ(simple.WptCount, 8);
    EXPECT_EQ(simple.WptList[1].Name, QStringLiteral("Meiersberg"));
    EXPECT_NEAR(simple.WptList[1].Lat / kDeg, 51 + 17.983 / 60, 1e-9);
    EXPECT_EQ(simple.WptList[8].Description, QStringLiteral("EDDLN P"));
}
