// The waypoint files and the printed list's lines.

#include "mainprogram/geodata/waypointwriters.h"

#include "mainprogram/flight/geodesy.h"

#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace {

// Builds a waypoint from degrees. The writers read Lat and Lon in radians, so each is multiplied
// by DegToRad, which lets the tests state positions in plain degrees.
TWpt wpt(const QString &name, double latDeg, double lonDeg, int alt, const QString &description = {})
{
    TWpt w;
    w.Name = name;
    w.Lat = latDeg * DegToRad;
    w.Lon = lonDeg * DegToRad;
    w.Altitude = alt;
    w.Description = description;
    return w;
}

std::vector<TWpt> list(std::initializer_list<TWpt> items)
{
    // Slot 0 holds an empty TWpt, so the given items sit at 1..n. The tests pass n as the count (2
    // for two items) and read the results back as List[1] and List[2].
    std::vector<TWpt> l{TWpt{}};
    l.insert(l.end(), items);
    return l;
}

const TWpt Gipfel = wpt(QStringLiteral("Gipfel"), 47.0842361, 8.2091944, 1234, QStringLiteral("Kreuz"));

} // namespace

TEST(WaypointWriters, WptFile)
{
    const auto l = list({Gipfel, wpt(QStringLiteral("Ort"), 0, -0.5, 400, QStringLiteral("Dorf, Kirche"))});
    const QStringList lines = WptFileLines(l, 2);
    // Six lines are two header lines plus two lines for each of the two waypoints: a "W" line
    // followed by a "w" line.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("G  WGS 84"));
    EXPECT_EQ(lines[1], QStringLiteral("U  1"));
    EXPECT_EQ(lines[2], QStringLiteral("W  Gipfel A 47.0842361000\u00BAN 8.2091944000\u00BAE 27-MAR-62 00:00:00 "
                                       "1234.000000 Kreuz"));
    EXPECT_EQ(lines[3], QStringLiteral("w Waypoint,0,-1.0,16777215,255,0,0,7,,0.0,"));
    // A longitude of -0.5 appears as 0.5 with W, and a latitude of 0 appears with N. The name is
    // padded to six characters, as WptShortName("Ort") shows below.
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("W  Ort    A 0.0000000000\u00BAN 0.5000000000\u00BAW ")));
    // In the encoded line, "W  " (3) plus "Gipfel" (6) plus " A " (3) plus "47.0842361000" (13)
    // ends at index 24. Index 25 is therefore the single byte after the latitude digits.
    EXPECT_EQ(rtl::Encode(lines[2]).at(25), '\xBA');
    // Names are cut to six characters with the space turned into "_". Shorter names are padded
    // with spaces instead.
    EXPECT_EQ(WptShortName(QStringLiteral("Hohe Salve")), QStringLiteral("Hohe_S"));
    EXPECT_EQ(WptShortName(QStringLiteral("Ort")), QStringLiteral("Ort   "));

    // Our own reader takes the file back.
    QByteArray bytes;
    // Each line is encoded and ended with "\r\n", which rebuilds the file's bytes for the reader.
    for (const QString &line : lines)
        bytes += rtl::Encode(line) + "\r\n";
    const WptReadResult back = ReadWptWaypoints(bytes, QStringLiteral("x.wpt"));
    ASSERT_EQ(back.Count, 2);
    // Read-back names keep their padding, hence trimmed(). The list counts from 1 like the written
    // one.
    EXPECT_EQ(back.List[1].Name.trimmed(), QStringLiteral("Gipfel"));
    EXPECT_NEAR(back.List[1].Lat, Gipfel.Lat, 1e-9);
    EXPECT_NEAR(back.List[2].Lon, -0.5 * DegToRad, 1e-9);
    EXPECT_EQ(back.List[1].Altitude, 1234);
}

TEST(WaypointWriters, GeoWpt)
{
    const auto l = list({Gipfel, wpt(QStringLiteral("Äq\"u'tor"), 0, 120.5, 5)});
    const QStringList lines = GeoWptLines(l, 2);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("$FormatGEO"));
    // 0.0842361 degrees x 60 = 5.0542 minutes, and 0.0542 x 60 = 3.25 seconds. 0.2091944 degrees
    // gives 12 minutes and 33.10 seconds. Longitude degrees are padded to three digits.
    EXPECT_EQ(lines[1], QStringLiteral("Gipfel    N 47 05 03.25     E 008 12 33.10   1234  Kreuz"));
    // Both quote characters in the name come out as spaces. An empty description leaves the line
    // ending in two spaces.
    EXPECT_EQ(lines[2], QStringLiteral("Äq u tor    s 00 00 00.00     E 120 30 00.00      5  "));
}

TEST(WaypointWriters, OziExplorer)
{
    std::vector<TWpt> l{TWpt{}};
    for (int i = 1; i <= 7; ++i)
        l.push_back(Gipfel);
    // Both the name and the description contain a comma. The description is 50 characters long, so
    // the test exercises both comma replacement and truncation.
    l[7] = wpt(QStringLiteral("a,b"), -33.5, -70.25, 1000, QString(50, u'd').replace(3, 1, u','));
    const QStringList lines = OziWptLines(l, 7);
    // Eleven lines are four header lines plus one line per waypoint.
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0], QStringLiteral("OziExplorer Waypoint File Version 1.1"));
    EXPECT_EQ(lines[3], QStringLiteral("garmin"));
    // The description is padded to 40 characters ("Kreuz" plus 35 spaces). The 4049 matches 1234 m
    // divided by 0.3048 (4048.6), rounded.
    EXPECT_EQ(lines[4], QStringLiteral("   1,Gipfel, 47.084236, 8.209194, 0.00000, 0, 1, 3, 0, 65535,Kreuz")
                            + QString(35, u' ') + QStringLiteral(", 0, 0, 0, 4049, 6, 0,17"));
    // Both commas became "-". The 50-character description is cut to 40 characters ("ddd-" plus 36
    // "d"). 1000 m gives 3281 the same way.
    EXPECT_EQ(lines[10], QStringLiteral("   7,a-b, -33.500000, -70.250000, 0.00000, 0, 1, 3, 0, 65535,ddd-")
                             + QString(36, u'd') + QStringLiteral(", 0, 0, 0, 3281, 6, 0,17"));
}

TEST(WaypointWriters, PrintedLines)
{
    std::vector<TWpt> l{TWpt{}};
    for (int i = 1; i <= 51; ++i)
        l.push_back(wpt(QStringLiteral("P%1").arg(i), -5.5, 9.25, 800, QString(50, u'x')));
    const std::vector<PrintedWaypointLine> lines = PrintedWaypointLines(l, 51);
    ASSERT_EQ(lines.size(), 51u);
    EXPECT_EQ(lines[49].Page, 1);
    EXPECT_EQ(lines[49].Line, 50);
    EXPECT_EQ(lines[50].Page, 2);
    EXPECT_EQ(lines[50].Line, 1);
    EXPECT_EQ(lines[0].Columns[1].size(), 23);
    // -5.5 degrees is 5 degrees 30 minutes south. 9.25 degrees is 9 degrees 15 minutes east, with
    // degrees padded to three digits.
    EXPECT_EQ(lines[0].Columns[2], QStringLiteral("S 05°30'00.0\""));
    EXPECT_EQ(lines[0].Columns[3], QStringLiteral("E 009°15'00.0\""));
    // The altitude is right-aligned to four characters before " m".
    EXPECT_EQ(lines[0].Columns[4], QStringLiteral(" 800 m"));
    // A count of 0 yields no lines at all, even though the list holds 51 entries.
    EXPECT_TRUE(PrintedWaypointLines(l, 0).empty());
}
