/*
 * Tests the OpenAir airspace reader from single coordinates up to whole files. OpenAirCoord and
 * OpenAirStr turn text into angles in radians. ReadOpenAir parses text into a list, a count and
 * messages, and FinishAirspaces then works on that list in place. AirInit reads a configured file
 * the same way and reports progress. The tests address airspaces from index 1 up to the count, so
 * r.list[1] is the first one. Faulty input is checked through the message text, the line number
 * and how many airspaces stay.
 */
#include "mainprogram/geodata/airspaces.h"
#include "mainprogram/geodata/openairreader.h"

#include "platform/codepage.h"
#include "platform/rtl.h"
#include "qtprint.h"
#include "testkit.h"

#include <QFile>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Expected values are written in degrees and multiplied by this factor, because the readers return
// radians.
constexpr double kDeg = 3.14159265358979323846 / 180.0;

// Holds one read after finishing: the list, its count and every message from reader and finisher.
struct Read {
    std::vector<TAirspace> list;
    int count = 0;
    GeodataMessages messages;
};

// Reads and finishes a file given as text, as the program's list would be.
Read readFinished(const QString &text, int precision = 1)
{
    // The file name given here is the one the messages quote. The precision scales the number of
    // points per circle: 1 gives 20 for a radius of 2.5 and 2 gives 40.
    OpenAirResult r = ReadOpenAir(text.toUtf8(), QStringLiteral("test.txt"), precision);
    Read out;
    // The reader's messages are copied first, and FinishAirspaces is given the same list, so the
    // finisher's messages come after them.
    out.messages = r.Messages;
    FinishAirspaces(r.List, r.Count, out.messages, QStringLiteral("test.txt"));
    // List and count are taken only after FinishAirspaces, because finishing works on r.List and
    // r.Count in place.
    out.list = std::move(r.List);
    out.count = r.Count;
    return out;
}

// Central angle in radians between two points given in radians (haversine formula). A radius of n
// in OpenAir (nautical miles) is an arc of n/60 degree, which is what the circle tests compare
// against.
double haversine(const TLatLon &a, const TLatLon &b)
{
    const double s1 = std::sin((a.Lat - b.Lat) / 2), s2 = std::sin((a.Lon - b.Lon) / 2);
    return 2 * std::asin(std::sqrt(s1 * s1 + std::cos(a.Lat) * std::cos(b.Lat) * s2 * s2));
}

} // namespace

// Covers a space before the hemisphere or none, surrounding blanks, fractional seconds, degrees
// with minutes only, two- or three-digit degrees and a lower-case hemisphere; S and W give
// negative angles.
TEST(OpenAirCoord, ReadsEveryFormRealFilesUse)
{
    const struct {
        const char *text;
        double deg;
    } cases[] = {
        {"47:12:30 N", 47 + 12 / 60.0 + 30 / 3600.0},
        {"47:12:30N", 47 + 12 / 60.0 + 30 / 3600.0},
        {"  47:12:30.5 S  ", -(47 + 12 / 60.0 + 30.5 / 3600.0)},
        {"39:29.7 N", 39 + 29.7 / 60},
        {"119:46.1W", -(119 + 46.1 / 60)},
        {"008:30:00 E", 8.5},
        {"9:56:48 E", 9 + 56 / 60.0 + 48 / 3600.0},
        {"000:05.5 w", -(5.5 / 60)},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(OpenAirCoord(QString::fromLatin1(c.text)), c.deg * kDeg, 1e-12) << c.text;

    // Each of these throws EConvertError: empty text, decimal degrees, no hemisphere, an unknown
    // hemisphere letter, or the hemisphere written first.
    for (const char *bad : {"", "47.5 N", "47:12:30", "47:12:30 X", "N 47:12:30"})
        EXPECT_THROW(OpenAirCoord(QString::fromLatin1(bad)), rtl::EConvertError) << bad;

    TLatLon p;
    // Parses a latitude and a longitude into p; a leading blank and no blank before "W" are both
    // accepted.
    OpenAirStr(QStringLiteral(" 39:36.8 N 119:46.1W"), p);
    EXPECT_NEAR(p.Lat, (39 + 36.8 / 60) * kDeg, 1e-12);
    EXPECT_NEAR(p.Lon, -(119 + 46.1 / 60) * kDeg, 1e-12);
    // Latitude and longitude in the wrong order would mirror the position.
    EXPECT_THROW(OpenAirStr(QStringLiteral("008:30:00 E 47:12:30 N"), p), rtl::EConvertError);
}

TEST(OpenAirReader, PointsLabelsNamesAndLowerCaseKeywords)
{
    // Keywords and values are lower case, yet name, limits and class come out upper case. The "*"
    // line is skipped. Class R gets AirspaceColorOther. Without an AT line LabelLat keeps
    // OpenAirNoLabelLat.
    const Read r = readFinished(QStringLiteral("* comment\n"
                                               "ac r\n"
                                               "an Test area\n"
                                               "al gnd\n"
                                               "ah fl 65\n"
                                               "dp 47:12:30 N 008:30:00 E\n"
                                               "dp 47:12:30 S 008:30:00 E\n"
                                               "dp 47:00:00 N 008:00:00 E\n"));
    ASSERT_EQ(r.count, 1);
    ASSERT_TRUE(r.messages.empty());
    const TAirspace &a = r.list[1];
    EXPECT_EQ(a.Name, QStringLiteral("TEST AREA"));
    EXPECT_EQ(a.Lower, QStringLiteral("GND"));
    EXPECT_EQ(a.Upper, QStringLiteral("FL 65"));
    EXPECT_EQ(a.Class, QChar(u'R'));
    EXPECT_EQ(a.Color, AirspaceColorOther);
    EXPECT_EQ(a.LabelLat, OpenAirNoLabelLat);
    ASSERT_EQ(a.PointCount, 3);
    EXPECT_NEAR(a.Points[0].Lat, (47 + 12 / 60.0 + 30 / 3600.0) * kDeg, 1e-12);
    EXPECT_NEAR(a.Points[0].Lon, 8.5 * kDeg, 1e-12);
    EXPECT_NEAR(a.Points[1].Lat, -(47 + 12 / 60.0 + 30 / 3600.0) * kDeg, 1e-12);
    // Each DP line adds one point and one element of kind 'P', so three lines give three of each.
    ASSERT_EQ(a.ElementCount, 3);
    EXPECT_EQ(a.Elements[0].Kind, QChar(u'P'));

    // An AT line sets the label to its coordinate; class Q gets its own colour.
    const Read labelled = readFinished(QStringLiteral("AC Q\nAT 47:00:00 N 008:00:00 E\n"
                                                      "DP 47:00:00 N 008:00:00 E\nDP 47:01:00 N 008:00:00 E\nDP 47:00:00 N 008:01:00 E\n"));
    EXPECT_NEAR(labelled.list[1].LabelLat, 47 * kDeg, 1e-12);
    EXPECT_NEAR(labelled.list[1].LabelLon, 8 * kDeg, 1e-12);
    EXPECT_EQ(labelled.list[1].Color, AirspaceColorQ);
}

TEST(OpenAirReader, CirclesGetTwentyOrFiftyPointsAndOneCircleElement)
{
    // "V X=" sets the centre and DC the radius. At precision 1 the radius 2.5 gives 20 points and
    // the radius 12 gives 50.
    const Read r = readFinished(QStringLiteral("AC D\nAN SMALL\nV X=47:00:00 N 008:00:00 E\nDC 2.5\n"
                                               "AC D\nAN LARGE\nDC 12\n"));
    ASSERT_EQ(r.count, 2);
    const TAirspace &small = r.list[1];
    ASSERT_EQ(small.PointCount, 20);
    ASSERT_EQ(small.ElementCount, 1);   // the "X" of the centre is dropped
    EXPECT_EQ(small.Elements[0].Kind, QChar(u'C'));
    EXPECT_EQ(small.Elements[0].Direction, 4633);
    // The expected centre in radians: every circle point must lie 2.5/60 degree of arc from it.
    const TLatLon c{47 * kDeg, 8 * kDeg};
    for (const TLatLon &p : small.Points)
        EXPECT_NEAR(haversine(p, c), 2.5 / 60 * kDeg, 1e-9);
    // Clockwise from 18 degrees east of north round to due north.
    EXPECT_GT(small.Points[0].Lon, c.Lon);
    EXPECT_NEAR(small.Points[19].Lon, c.Lon, 1e-12);
    EXPECT_GT(small.Points[19].Lat, c.Lat);
    // CentreLat is computed from the points, so it only matches the circle centre within 1e-5.
    EXPECT_NEAR(small.CentreLat, c.Lat, 1e-5);
    // The centre carries over to the next airspace.
    EXPECT_EQ(r.list[2].PointCount, 50);

    // Precision 2 doubles the 20 points of this circle to 40.
    const Read fine = readFinished(QStringLiteral("AC D\nV X=47:00:00 N 008:00:00 E\nDC 2.5\n"), 2);
    EXPECT_EQ(fine.list[1].PointCount, 40);
    // A precision the drawing cannot use (an imported settings file may hold
    // any number) gives the default instead of gigabytes of points.
    for (int precision : {OpenAirPrecisionMax + 1, 100000, 1 << 27, 0, -5}) {
        const Read r2 = readFinished(QStringLiteral("AC D\nV X=47:00:00 N 008:00:00 E\nDC 2.5\n"), precision);
        EXPECT_EQ(r2.list[1].PointCount, 20) << precision;
    }
    // OpenAirPrecisionMax itself is still accepted, giving 20 points per precision step.
    EXPECT_EQ(readFinished(QStringLiteral("AC D\nV X=47:00:00 N 008:00:00 E\nDC 2.5\n"), OpenAirPrecisionMax)
                  .list[1].PointCount, 20 * OpenAirPrecisionMax);
}

TEST(OpenAirReader, RadiusBeyondAnyIntegerIsReportedForItsLine)
{
    const Read r = readFinished(QStringLiteral("AC D\nAN A\nV X=47:00:00 N 008:00:00 E\nDC 1\n"
                                               "AC D\nAN B\nV X=47:00:00 N 008:00:00 E\nDC 11111111111111111\n"));
    EXPECT_EQ(r.count, 1);
    ASSERT_FALSE(r.messages.empty());
    EXPECT_EQ(r.messages[0].LineNumber, 8);
    EXPECT_TRUE(r.messages[0].ErrorText.startsWith(QStringLiteral("EInvalidOp"))) << qPrintable(r.messages[0].ErrorText);
}

TEST(OpenAirReader, ArcsByPointsFollowTheDirection)
{
    // From a point east of the centre to a point north of it.
    const QString arc = QStringLiteral("V X=47:00:00 N 008:00:00 E\n%1DB 47:00:00 N 008:10:00 E, 47:10:00 N 008:00:00 E\n");
    const Read ccw = readFinished(QStringLiteral("AC R\n") + arc.arg(QStringLiteral("V D=-\n")));
    ASSERT_EQ(ccw.count, 1);
    const TAirspace &a = ccw.list[1];
    ASSERT_EQ(a.PointCount, 10);   // a quarter circle: 8 points between the ends
    // A counterclockwise quarter from east to north runs through the north-east quadrant, so every
    // inner point lies north and east of the centre.
    for (int k = 1; k <= 8; ++k) {
        EXPECT_GT(a.Points[k].Lat, 47 * kDeg) << k;
        EXPECT_GT(a.Points[k].Lon, 8 * kDeg) << k;
    }
    // The arc is stored as Elements[1] with Direction -1 for counterclockwise; 'Z' follows it.
    ASSERT_EQ(a.ElementCount, 3);
    EXPECT_EQ(a.Elements[1].Kind, QChar(u'T'));
    EXPECT_EQ(a.Elements[1].Direction, -1);
    EXPECT_EQ(a.Elements[2].Kind, QChar(u'Z'));

    // Clockwise the long way round: three quarters, Trunc(5 x 3 pi / 2) = 23 points.
    const Read cw = readFinished(QStringLiteral("AC R\n") + arc.arg(QString()));
    // 25 is the two ends plus 23 inner points. The middle point, index 12, lies west of the centre
    // because the clockwise way passes through south and west.
    ASSERT_EQ(cw.list[1].PointCount, 25);
    EXPECT_LT(cw.list[1].Points[12].Lon, 8 * kDeg);

    // A half circle gets 15 points between its ends.
    const Read half = readFinished(QStringLiteral("AC R\nV X=47:00:00 N 008:00:00 E\n"
                                                  "DB 47:00:00 N 008:10:00 E; 47:00:00 N 007:50:00 E\n"));
    // A semicolon separates the two DB points as well as a comma: 2 ends + 15 = 17.
    EXPECT_EQ(half.list[1].PointCount, 17);

    // "V D=-" holds for its own airspace: the next one's arc without a
    // direction of its own is clockwise.
    const Read next = readFinished(QStringLiteral("AC R\nAN CCW\n") + arc.arg(QStringLiteral("V D=-\n"))
                                   + QStringLiteral("AC R\nAN NEXT\n") + arc.arg(QString()));
    ASSERT_EQ(next.count, 2);
    EXPECT_EQ(next.list[1].PointCount, 10);
    const TAirspace &after = next.list[2];
    ASSERT_EQ(after.PointCount, 25);
    EXPECT_LT(after.Points[12].Lon, 8 * kDeg);
    ASSERT_EQ(after.ElementCount, 3);
    EXPECT_EQ(after.Elements[1].Direction, 1);
}

TEST(OpenAirReader, ArcsByAnglesAndTerrainRecords)
{
    // DA takes radius, start angle and end angle in degrees: radius 5 from north (0) to east (90).
    // The TC record and the DP after it are kept apart from the airspace.
    const Read r = readFinished(QStringLiteral("AC R\nAN ARC\nV X=47:00:00 N 008:00:00 E\nDA 5,0,90\n"
                                               "TC Lake\nDP 10:00:00 N 010:00:00 E\n"));
    ASSERT_EQ(r.count, 1);
    const TAirspace &a = r.list[1];
    ASSERT_EQ(a.PointCount, 10);   // the terrain point does not join the airspace
    const TLatLon c{47 * kDeg, 8 * kDeg};
    for (const TLatLon &p : a.Points) {
        EXPECT_NEAR(haversine(p, c), 5.0 / 60 * kDeg, 1e-9);
        // All points of the quarter lie in the north-east quadrant; the tolerances allow for
        // rounding at the two ends.
        EXPECT_GE(p.Lat, c.Lat - 1e-5);
        EXPECT_GE(p.Lon, c.Lon - 1e-12);
    }
    EXPECT_NEAR(a.Points[0].Lon, c.Lon, 1e-12);   // starts due north
    EXPECT_NEAR(a.Points[9].Lat, c.Lat, 1e-5);    // ends due east
}

TEST(OpenAirReader, ClassDColoursAndSortOrder)
{
    const QString box = QStringLiteral("DP 47:00:00 N 008:00:00 E\nDP 47:01:00 N 008:00:00 E\nDP 47:00:00 N 008:01:00 E\n");
    // Classes R, D, D, C, W and F are read in that order. After finishing, the list is sorted by
    // class letter, with D-HIGH before D-GROUND within class D.
    const Read r = readFinished(QStringLiteral("AC R\nAN R1\nAL GND\n") + box +
                                QStringLiteral("AC D\nAN D-GROUND\nAL GND\n") + box +
                                QStringLiteral("AC D\nAN D-HIGH\nAL 2500 ft MSL\n") + box +
                                QStringLiteral("AC C\nAN C1\nAL SFC\n") + box +
                                QStringLiteral("AC W\nAN W1\n") + box + QStringLiteral("AC F\nAN F1\n") + box);
    ASSERT_EQ(r.count, 6);
    QStringList order;
    for (int i = 1; i <= r.count; ++i)
        order << r.list[i].Name;
    EXPECT_EQ(order.join(u','), QStringLiteral("C1,D-HIGH,D-GROUND,F1,R1,W1"));
    // A ground lower limit (GND or SFC) gives class C and D AirspaceColorCDGround, while D at 2500
    // ft MSL gets AirspaceColorCD.
    EXPECT_EQ(r.list[1].Color, AirspaceColorCDGround);
    EXPECT_EQ(r.list[2].Color, AirspaceColorCD);
    EXPECT_EQ(r.list[3].Color, AirspaceColorCDGround);
    EXPECT_EQ(r.list[4].Color, AirspaceColorF);
    EXPECT_EQ(r.list[5].Color, AirspaceColorOther);
    EXPECT_EQ(r.list[6].Color, AirspaceColorW);
}

TEST(OpenAirReader, RepeatedPointsAreRemovedAndAreaComputed)
{
    const Read r = readFinished(QStringLiteral("AC R\nV X=47:00:00 N 008:00:00 E\n"
                                               "DP 47:00:00 N 008:10:00 E\n"
                                               "DB 47:00:00 N 008:10:00 E, 47:10:00 N 008:00:00 E\n"
                                               "DP 47:10:00 N 008:00:00 E\n"
                                               "DP 47:10:00 N 008:00:00 E\n"
                                               "DP 47:10:00 N 008:00:00 E\n"));
    // 1 + (2 + 23) + 3: the arc start repeats the first point (not compared),
    // of the closing run of four equal points two remain.
    EXPECT_EQ(r.list[1].PointCount, 1 + 25 + 3 - 2);

    const Read sq = readFinished(QStringLiteral("AC R\nDP 00:00:00 N 000:00:00 E\nDP 01:00:00 N 000:00:00 E\n"
                                                "DP 01:00:00 N 001:00:00 E\nDP 00:00:00 N 001:00:00 E\n"));
    // A 1 by 1 degree square at the equator: the area in square radians is kDeg squared times the
    // cosine of the middle latitude, 0.5 degree.
    EXPECT_NEAR(sq.list[1].Area, std::cos(0.5 * kDeg) * kDeg * kDeg, 1e-12);
    // CentreLat is the mean of the point latitudes here: (0 + 1 + 1 + 0) / 4 = 0.5 degree.
    EXPECT_NEAR(sq.list[1].CentreLat, 0.5 * kDeg, 1e-15);
}

TEST(OpenAirReader, UnusableAirspacesAreReportedAndDroppedTheOthersKept)
{
    const QString box = QStringLiteral("DP 47:00:00 N 008:00:00 E\nDP 47:01:00 N 008:00:00 E\nDP 47:00:00 N 008:01:00 E\n");
    // FIRST is complete, EMPTY has no points, METRES has a limit in metres that is not read as an
    // integer, and LAST is complete. Only FIRST and LAST stay, and both bad airspaces get a
    // message.
    const Read r = readFinished(QStringLiteral("AC D\nAN FIRST\nAL GND\n") + box +
                                QStringLiteral("AC D\nAN EMPTY\n") +
                                QStringLiteral("AC R\nAN METRES\nAL 1000M MSL\n") + box +
                                QStringLiteral("AC Q\nAN LAST\n") + box);
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r.list[1].Name, QStringLiteral("FIRST"));
    EXPECT_EQ(r.list[1].Color, AirspaceColorCDGround);
    EXPECT_EQ(r.list[2].Name, QStringLiteral("LAST"));
    // The mean of the box latitudes: (47 + 47 1/60 + 47) / 3 = 47 + 1/180 degree.
    EXPECT_NEAR(r.list[2].CentreLat, (47 + 1 / 180.0) * kDeg, 1e-12);
    ASSERT_EQ(r.messages.size(), 2u);
    EXPECT_EQ(GeodataMessageText(r.messages[0]),
              QStringLiteral("Datei für Lufträume nicht gefunden oder fehlerhaft\n"
                             "last correct airspace is: FIRST\n"
                             "EAirspaceError:  airspace EMPTY has no boundary points"));
    // The message for METRES names EMPTY as the last correct airspace, although EMPTY itself was
    // dropped.
    EXPECT_EQ(r.messages[1].Details[0], QStringLiteral("last correct airspace is: EMPTY"));
    EXPECT_TRUE(r.messages[1].ErrorText.startsWith(QStringLiteral("EConvertError:  '1000M' is not a valid integer value")));
}

TEST(OpenAirReader, FaultyLineStopsReadingAndKeepsTheAirspacesBefore)
{
    OpenAirResult r = ReadOpenAir(QByteArray("AC D\nAN GOOD\nDP 47:00:00 N 008:00:00 E\nDP 47:01:00 N 008:00:00 E\n"
                                             "AC D\nAN CUT\nDP 47:00:00 N 008:00:00 E\nDP 47:01:00 N 8.5 E\n"
                                             "AC D\nAN NEVER\nDP 47:00:00 N 008:00:00 E\n"),
                                  QStringLiteral("f.txt"), 1);
    EXPECT_FALSE(r.Complete);
    ASSERT_EQ(r.Count, 1);
    EXPECT_EQ(r.List[1].Name, QStringLiteral("GOOD"));
    ASSERT_EQ(r.Messages.size(), 1u);
    EXPECT_EQ(r.Messages[0].LineNumber, 8);
    EXPECT_EQ(GeodataMessageText(r.Messages[0]),
              QStringLiteral("Datei für Lufträume nicht gefunden oder fehlerhaft\n"
                             "DP 47:01:00 N 8.5 E\n"
                             "Linie number: 8\n"
                             "EConvertError:  '47:01:00 N 8.5 E' is not a valid OpenAir coordinate"));
}

// A record line of megabytes is a faulty line, shown by its beginning; a
// comment may be as long as it likes.
TEST(OpenAirReader, AVeryLongRecordIsAFaultyLineAndAVeryLongCommentIsNot)
{
    // The huge block is 3 MiB, 3145728 bytes. With "AN " in front the record has 3145731
    // characters, far above the 1000 allowed, and the message shows only its first 200 characters
    // plus an ellipsis.
    const QByteArray huge(3 << 20, 'X');
    const QByteArray good("AC D\nAN GOOD\nDP 47:00:00 N 008:00:00 E\nDP 47:01:00 N 008:00:00 E\n");
    const OpenAirResult comment = ReadOpenAir("* " + huge + "\n" + good, QStringLiteral("f.txt"), 1);
    EXPECT_TRUE(comment.Messages.empty());
    EXPECT_EQ(comment.Count, 1);

    const OpenAirResult r = ReadOpenAir(good + "AC D\nAN " + huge + "\nDP 47:00:00 N 008:00:00 E\n", QStringLiteral("f.txt"), 1);
    EXPECT_FALSE(r.Complete);
    ASSERT_EQ(r.Count, 1);
    EXPECT_EQ(r.List[1].Name, QStringLiteral("GOOD"));
    ASSERT_EQ(r.Messages.size(), 1u);
    EXPECT_EQ(r.Messages[0].LineNumber, 6);
    EXPECT_EQ(GeodataMessageText(r.Messages[0]),
              QStringLiteral("Datei für Lufträume nicht gefunden oder fehlerhaft\nAN ") + QString(197, u'X') + QChar(0x2026)
                  + QStringLiteral("\nLinie number: 6\n"
                                   "EConvertError:  Line of 3145731 characters is too long for an OpenAir record (at most 1000)"));
}

TEST(OpenAirReader, Utf8AndSingleByteNamesReadAlike)
{
    // The same name in UTF-8 and in code page 1252 must come out as the same text.
    const QString text = QStringLiteral("AC R\nAN MÜNCHEN\nDP 47:00:00 N 008:00:00 E\n");
    EXPECT_EQ(ReadOpenAir(text.toUtf8(), {}, 1).List[1].Name, QStringLiteral("MÜNCHEN"));
    EXPECT_EQ(ReadOpenAir(rtl::Encode(text, rtl::CodePage::Cp1252), {}, 1).List[1].Name, QStringLiteral("MÜNCHEN"));
}

TEST(OpenAirFiles, SampleAndNationalFileReadWithoutError)
{
    VTX_REQUIRE_TESTDATA(sample, "openair/sample.txt");
    VTX_REQUIRE_TESTDATA(germany, "openair/2026_03_Airspace_Germany_OA1.txt");
    const struct {
        QString path;
        int count;
    } files[] = {{sample, 25}, {germany, 678}};
    for (const auto &f : files) {
        AirspaceData data;
        data.AirspaceFileName = f.path;
        std::vector<int> steps;
        // The callback receives progress values; they must never fall and must end at 100.
        const GeodataMessages m = AirInit(data, [&](int p) { steps.push_back(p); });
        EXPECT_TRUE(m.empty()) << qPrintable(f.path) << ": " << qPrintable(m.empty() ? QString() : GeodataMessageText(m[0]));
        EXPECT_EQ(data.AirspaceCount, f.count) << qPrintable(f.path);
        ASSERT_FALSE(steps.empty());
        EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
        EXPECT_EQ(steps.back(), 100);
        for (int i = 1; i <= data.AirspaceCount; ++i) {
            // Every kept airspace has at least three points, and the list is ordered by class.
            EXPECT_GE(data.AirspaceList[i].PointCount, 3) << qPrintable(data.AirspaceList[i].Name);
            if (i > 1) {
                EXPECT_LE(data.AirspaceList[i - 1].Class, data.AirspaceList[i].Class);
            }
        }
    }
}

TEST(OpenAirFiles, BrokenFileGivesTheMessage)
{
    VTX_REQUIRE_TESTDATA(broken, "openair/broken.txt");
    AirspaceData data;
    data.AirspaceFileName = broken;
    const GeodataMessages m = AirInit(data);
    ASSERT_EQ(m.size(), 1u);
    // Its first circle has no centre: drawn literally it would lie at 0°/0°.
    EXPECT_EQ(m[0].Sentence, QStringLiteral("Datei für Lufträume nicht gefunden oder fehlerhaft"));
    EXPECT_EQ(m[0].Details, QStringList({QStringLiteral("DC 5"), QStringLiteral("Linie number: 5"),
                                         QStringLiteral("EAirspaceError:  arc or circle without a centre (V X=)")}));
    // A single faulty circle leaves the whole file with no airspaces.
    EXPECT_EQ(data.AirspaceCount, 0);

    AirspaceData missing;
    missing.AirspaceFileName = QStringLiteral("/nonexistent/air.txt");
    const GeodataMessages mm = AirInit(missing);
    ASSERT_EQ(mm.size(), 1u);
    // A file that cannot be opened reports line number 0 and the system's open error.
    EXPECT_EQ(mm[0].Details.value(1), QStringLiteral("Linie number: 0"));
    EXPECT_EQ(mm[0].ErrorText, QStringLiteral("EFOpenError:  Cannot open file \"/nonexistent/air.txt\". No such file or directory"));
}

TEST(OpenAirReader, EmptyFilesSayItAndUtf16FilesRead)
{
    // A file with only a comment gives no airspaces and the message naming the file.
    const OpenAirResult empty = ReadOpenAir(QByteArray("* only a comment\r\n"), QStringLiteral("air.txt"), 1);
    EXPECT_EQ(empty.Count, 0);
    ASSERT_EQ(empty.Messages.size(), 1u);
    EXPECT_EQ(GeodataMessageText(empty.Messages[0]), QStringLiteral("keine Daten: air.txt"));
    const QString text = QStringLiteral("AC D\r\nAN M\u00dcNCHEN\r\nDP 47:00:00 N 008:00:00 E\r\nDP 47:01:00 N 008:00:00 E\r\n");
    // UTF-16 with a byte-order mark is read in both byte orders, with CRLF line ends.
    for (const bool le : {true, false}) {
        const OpenAirResult r = ReadOpenAir(testkit::utf16WithBom(text, le), QStringLiteral("air.txt"), 1);
        ASSERT_EQ(r.Count, 1);
        EXPECT_EQ(r.List[1].Name, QStringLiteral("M\u00dcNCHEN"));
        EXPECT_EQ(r.List[1].PointCount, 2);
    }
}
