// The airspace upload without a window: the point reduction, the preview
// geometry, the "$PBRCTRW" and "$PFMCT" sentences and the Compeo's answers.

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/instruments/upload/airspacereduction.h"
#include "mainprogram/instruments/upload/airspacesentences.h"
#include "mainprogram/instruments/upload/wptuploadtext.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

// Builds a TLatLon in radians from degrees.
TLatLon Deg(double lat, double lon)
{
    return {lat * DegToRad, lon * DegToRad};
}

// 47°05.123' N 8°05.123' E, then points further north-east.
TAirspace Points(int count)
{
    // Point i lies at 47°(5.123 + i)' N 8°(5.123 + 2i)' E, so point 0 prints as 4705.123,N
    // 00805.123,E.
    TAirspace a;
    a.Name = QStringLiteral("TEST");
    for (int i = 0; i < count; ++i)
        a.Points.push_back(Deg(47 + (5.123 + i) / 60.0, 8 + (5.123 + 2 * i) / 60.0));
    a.PointCount = count;
    return a;
}

// Counts the points still checked.
int Checked(const std::vector<bool> &c)
{
    return int(std::count(c.begin(), c.end(), true));
}

// The reduction as a plain loop over the list, for comparison.
void ReduceByScanning(const std::vector<TLatLon> &p, std::vector<bool> &checked, int limit)
{
    const int n = int(p.size());
    while (Checked(checked) > limit) {
        double best = 1000.0;
        int bestIndex = -1;
        for (int i = 0; i < n; ++i) {
            if (!checked[i])
                continue;
            int next = i, prev = i;
            // The do-while loops step past unchecked points and wrap round the ends of the list.
            do next = (next + 1) % n; while (!checked[next]);
            do prev = (prev + n - 1) % n; while (!checked[prev]);
            const double turn = BoundaryTurn(p[prev], p[i], p[next]);
            if (turn < best) {
                best = turn;
                bestIndex = i;
            }
        }
        checked[bestIndex] = false;
    }
}

// choice picks the firmware; the comment and the warning distance show up in the header sentences,
// for example "1000" after the name.
CompeoAirspaceUpload Upload(int choice)
{
    CompeoAirspaceUpload u;
    u.FirmwareChoice = choice;
    u.Name = QStringLiteral("TEST");
    u.Comment = QStringLiteral("GND>FL 95");
    u.WarnDistance = QStringLiteral("1000");
    return u;
}

// Each sentence as NmeaText renders it, the form with its *checksum used in the expected strings.
QStringList Lines(const QStringList &sentences)
{
    QStringList out;
    for (const QString &s : sentences)
        out << NmeaText(s);
    return out;
}

TAirspaceElement Element(char kind, double lat, double lon, int value = 0)
{
    TAirspaceElement e;
    e.Kind = QChar::fromLatin1(kind);
    e.Lat = lat * DegToRad;
    e.Lon = lon * DegToRad;
    e.Direction = value;
    return e;
}

} // namespace

TEST(AirspaceReduction, KeepsTheLimitDroppingTheStraightestPointsFirst)
{
    // An irregular boundary of 150 points round 47° N 11° E.
    std::vector<TLatLon> p;
    for (int i = 0; i < 150; ++i) {
        const double a = 2 * M_PI * i / 150;
        // Radius ripples of 7 and 23 per round make the turns uneven; longitude is stretched by
        // 1.4.
        const double r = 0.1 + 0.03 * std::sin(7 * a) + 0.01 * std::cos(23 * a);
        p.push_back(Deg(47 + r * std::cos(a), 11 + 1.4 * r * std::sin(a)));
    }
    std::vector<bool> fast(150, true), slow(150, true);
    ReduceAirspacePoints(p, fast, 100);
    ReduceByScanning(p, slow, 100);
    EXPECT_EQ(Checked(fast), 100);
    EXPECT_EQ(fast, slow);

    // Down to 13 from a partly unchecked list.
    fast.assign(150, true);
    // Points 3 and 77 start unchecked, and both reductions must step over them.
    fast[3] = fast[77] = false;
    slow = fast;
    ReduceAirspacePoints(p, fast, 13);
    ReduceByScanning(p, slow, 13);
    EXPECT_EQ(Checked(fast), 13);
    EXPECT_EQ(fast, slow);
}

TEST(AirspaceReduction, SquareKeepsItsCornersAndEqualTurnsGoLowestFirst)
{
    // Corners at 0, 3, 4 and 7; the points between them lie on meridians
    // (course exactly north or south), so their turns are all 0.
    const std::vector<TLatLon> p = {Deg(47.0, 11.0), Deg(47.1, 11.0), Deg(47.2, 11.0), Deg(47.3, 11.0),
                                    Deg(47.3, 11.4), Deg(47.2, 11.4), Deg(47.1, 11.4), Deg(47.0, 11.4)};
    std::vector<bool> checked(p.size(), true);
    // One of the zero-turn points 1, 2, 5 and 6 must go; index 1 is the lowest of them.
    ReduceAirspacePoints(p, checked, 7);
    EXPECT_EQ(checked, std::vector<bool>({true, false, true, true, true, true, true, true}));
    // Going down to 4 drops 2, 5 and 6 as well, which leaves the corners 0, 3, 4 and 7.
    ReduceAirspacePoints(p, checked, 4);
    EXPECT_EQ(checked, std::vector<bool>({true, false, false, true, true, false, false, true}));

    // A limit at or above the count, or below 1, changes nothing.
    std::vector<bool> all(p.size(), true);
    // 8 equals the count and 0 is below 1, so neither call removes a point.
    ReduceAirspacePoints(p, all, 8);
    ReduceAirspacePoints(p, all, 0);
    EXPECT_EQ(Checked(all), 8);
}

TEST(AirspaceReduction, ATurnAcrossNorthIsSmall)
{
    // In at 355°, out at 5°: a turn of 10°, not 350°.
    const double d = 0.001;
    const TLatLon at = Deg(0, 0);
    const TLatLon before = Deg(-d * std::cos(355 * DegToRad), -d * std::sin(355 * DegToRad));
    const TLatLon after = Deg(d * std::cos(5 * DegToRad), d * std::sin(5 * DegToRad));
    EXPECT_NEAR(BoundaryTurn(before, at, after) / DegToRad, 10.0, 1e-3);
    // Courses are clockwise from north: east 90°, south 180°, west 270°.
    EXPECT_NEAR(CourseBetween(Deg(0, 0), Deg(0, 1)) / DegToRad, 90.0, 1e-9);
    EXPECT_NEAR(CourseBetween(Deg(0, 0), Deg(-1, 0)) / DegToRad, 180.0, 1e-9);
    EXPECT_NEAR(CourseBetween(Deg(0, 0), Deg(0, -1)) / DegToRad, 270.0, 1e-9);

    // Such a vertex goes before a real corner of 90°.
    const std::vector<TLatLon> p = {before, at, after, Deg(0.001, 0.01), Deg(-0.01, 0.01)};
    std::vector<bool> checked(p.size(), true);
    ReduceAirspacePoints(p, checked, 4);
    EXPECT_FALSE(checked[1]);
}

TEST(AirspacePreview, FrameAndPixelsWithoutDivisionByZero)
{
    const std::vector<TLatLon> square = {Deg(47.0, 11.0), Deg(47.2, 11.0), Deg(47.2, 11.2), Deg(47.0, 11.2)};
    // A square 0.2° on each side at 47° N.
    const AirspacePreviewFrame f = MakePreviewFrame(square);
    EXPECT_FALSE(f.Flat);
    EXPECT_NEAR(f.Ratio, 1.0, 1e-9);
    // The longitude span shrinks with the cosine: the square is taller than wide.
    EXPECT_NEAR(f.Scale, std::cos(47 * DegToRad), 1e-9);
    const QPoint nw = PreviewXy(f, square[1], 200, 200);
    const QPoint se = PreviewXy(f, square[3], 200, 200);
    // A 5 px margin leaves 190 px. The NW corner sits at (5, 5); the SE x is 5 + round(190 ·
    // 0.682) = 135.
    EXPECT_EQ(nw, QPoint(5, 5));
    EXPECT_EQ(se.y(), 195);
    EXPECT_EQ(se.x(), 5 + int(std::lround(190 * std::cos(47 * DegToRad))));

    // One point, a meridian line and no point at all stay inside the picture.
    for (const std::vector<TLatLon> &pts : {std::vector<TLatLon>{Deg(47, 11)},
                                            std::vector<TLatLon>{Deg(47, 11), Deg(47.5, 11)},
                                            std::vector<TLatLon>{Deg(47, 11), Deg(47, 11.5)}}) {
        const AirspacePreviewFrame flat = MakePreviewFrame(pts);
        EXPECT_TRUE(flat.Flat);
        for (const TLatLon &pt : pts) {
            const QPoint px = PreviewXy(flat, pt, 200, 200);
            EXPECT_TRUE(px.x() >= 5 && px.x() <= 195 && px.y() >= 5 && px.y() <= 195) << px.x() << ',' << px.y();
        }
    }
    // An empty list is Flat too.
    EXPECT_TRUE(MakePreviewFrame({}).Flat);
}

TEST(AirspaceSentences, EntriesFieldsAndWarningDistance)
{
    // -45.1208° gives S 45:07.250, and -73.5° gives W 73:30.000.
    EXPECT_EQ(AirspacePointEntry(Deg(-(45 + 7.25 / 60), -(73 + 30.0 / 60))), QStringLiteral("S 45:07.250   W 73:30.000"));
    EXPECT_EQ(AirspaceElementEntry(Element('C', 47.5, 11.25, 2500)), QStringLiteral("C N 47:30.000   E 11:15.000 2500m"));
    EXPECT_EQ(AirspaceElementEntry(Element('T', 47.5, 11.25, -1)), QStringLiteral("T N 47:30.000   E 11:15.000 -"));
    EXPECT_EQ(AirspaceElementEntry(Element('Z', 47.5, 11.25, 0)), QStringLiteral("Z N 47:30.000   E 11:15.000 ???"));
    EXPECT_EQ(AirspaceLatitudeField(7.5 * DegToRad), QStringLiteral("0730.000,N"));
    // Longitude 0 takes "W", as the MLR sentences do.
    EXPECT_EQ(AirspaceLongitudeField(0.0), QStringLiteral("00000.000,W"));
    EXPECT_EQ(AirspaceLongitudeField(-8.5 * DegToRad), QStringLiteral("00830.000,W"));
    const QStringList expected = {"0100", "0200", "0400", "1000", "2000", "4000"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(WarnDistanceText(QString::fromLatin1(WarnDistanceItems[i])), expected[i]);
    // A free text keeps only its first four digits: "12345 m" gives "1234".
    EXPECT_EQ(WarnDistanceText(QStringLiteral("12345 m")), QStringLiteral("1234"));
}

TEST(AirspaceSentences, FirstFirmwareFivePoints)
{
    const TAirspace a = Points(5);
    // The first firmware: the header plus 5 points make 6 sentences, with two-digit total and
    // index fields.
    const QStringList s = Lines(CompeoAirspaceSentences(a, std::vector<bool>(5, true), Upload(1)));
    ASSERT_EQ(s.size(), 6);
    // The name is padded to 17 characters, followed by the warning distance.
    EXPECT_EQ(s[0], QStringLiteral("$PBRCTRW,00,06,00,TEST             ,1000*4F"));
    EXPECT_EQ(s[1], QStringLiteral("$PBRCTRW,00,06,01,4705.123,N,00805.123,E*49"));
    for (int i = 1; i < 6; ++i)
        EXPECT_TRUE(s[i].startsWith(QStringLiteral("$PBRCTRW,00,06,0%1,").arg(i))) << qPrintable(s[i]);
}

TEST(AirspaceSentences, SecondFirmwarePointsAndSkytraxx)
{
    const TAirspace a = Points(98);
    std::vector<bool> checked(98, true);
    const QStringList s = CompeoAirspaceSentences(a, checked, Upload(2));
    // The second firmware: name line + comment line + 98 points = 100, with three-digit fields and
    // a "P" on each point.
    ASSERT_EQ(s.size(), 100);
    EXPECT_EQ(s[0], QStringLiteral("$PBRCTRW,100,000,TEST             ,1000"));
    EXPECT_EQ(s[1], QStringLiteral("$PBRCTRW,100,001,GND>FL 95        "));
    EXPECT_TRUE(s[99].startsWith(QStringLiteral("$PBRCTRW,100,099,P,"))) << qPrintable(s[99]);

    // Only the checked points go out.
    checked.assign(98, false);
    // Two checked points make 4 sentences.
    checked[4] = checked[90] = true;
    EXPECT_EQ(CompeoAirspaceSentences(a, checked, Upload(2)).size(), 4);

    CompeoAirspaceUpload sky = Upload(1);
    sky.Skytraxx = true;
    sky.ElementsMode = true;   // the SKYTRAXX always takes points
    const QStringList t = Lines(CompeoAirspaceSentences(Points(12), std::vector<bool>(12, true), sky));
    // The SKYTRAXX with the first firmware still uses the three-digit point format: 12 points + 2
    // = 14.
    ASSERT_EQ(t.size(), 14);
    EXPECT_EQ(t[2], QStringLiteral("$PBRCTRW,014,002,P,4705.123,N,00805.123,E*19"));
}

TEST(AirspaceSentences, ElementsWithCirclesArcsAndTheClosingPoint)
{
    // Only 3 points but 10 elements; ElementsMode sends the elements.
    TAirspace a = Points(3);
    a.Elements = {Element('P', 47.5, 11.0), Element('X', 47.4, 11.1, 1), Element('T', 47.3, 11.2, 0),
                  Element('Z', 47.2, 11.3, 1), Element('C', 47.1, 11.4, 800), Element('C', 47.0, 11.5, 120000),
                  Element('P', 46.9, 11.6), Element('P', 46.8, 11.7), Element('P', 46.7, 11.8), Element('P', 46.6, 11.9)};
    a.ElementCount = 10;
    CompeoAirspaceUpload u = Upload(2);
    u.ElementsMode = true;
    const QStringList s = CompeoAirspaceSentences(a, std::vector<bool>(10, true), u);
    // 10 elements + name + comment + a closing P that repeats element 0 = 13, which is why the
    // entry count with true is 11.
    ASSERT_EQ(s.size(), 13);
    EXPECT_EQ(s[0].left(17), QStringLiteral("$PBRCTRW,013,000,"));
    EXPECT_EQ(s[2], QStringLiteral("$PBRCTRW,013,002,P,4730.000,N,01100.000,E"));
    EXPECT_EQ(s[3], QStringLiteral("$PBRCTRW,013,003,X,4724.000,N,01106.000,E"));
    EXPECT_EQ(s[4], QStringLiteral("$PBRCTRW,013,004,T,4718.000,N,01112.000,E,-"));
    EXPECT_EQ(s[5], QStringLiteral("$PBRCTRW,013,005,Z,4712.000,N,01118.000,E,+"));
    // The radius has five digits: 800 gives 00800, and 120000 is capped at 99999.
    EXPECT_EQ(s[6], QStringLiteral("$PBRCTRW,013,006,C,4706.000,N,01124.000,E,00800"));
    EXPECT_EQ(s[7], QStringLiteral("$PBRCTRW,013,007,C,4700.000,N,01130.000,E,99999"));
    EXPECT_EQ(s[11].left(18), QStringLiteral("$PBRCTRW,013,011,P"));
    EXPECT_EQ(s[12], QStringLiteral("$PBRCTRW,013,012,P,4730.000,N,01100.000,E"));
    EXPECT_EQ(CompeoAirspaceEntryCount(a, 10, true), 11);
    EXPECT_EQ(CompeoAirspaceEntryCount(a, 10, false), 10);

    // Field characters in the name and comment become blanks.
    u.Name = QStringLiteral("A,B*C$D\r\nE");
    u.Comment = QStringLiteral("1,2");
    const QStringList n = CompeoAirspaceSentences(a, std::vector<bool>(10, true), u);
    EXPECT_EQ(n[0], QStringLiteral("$PBRCTRW,013,000,A B C D  E       ,1000"));
    EXPECT_EQ(n[1], QStringLiteral("$PBRCTRW,013,001,1 2              "));
}

TEST(AirspaceSentences, FlymasterSequenceAndLimits)
{
    struct Case {
        const char *text;
        const char *metres;
    } cases[] = {{"3000 ft", "914.4"}, {"3000", "914.4"}, {"FL 95", "2895.6"}, {"GND", "0.0"}, {"1000ft AGL", "304.8"}};
    for (const Case &c : cases) {
        TAirspace a = Points(3);
        a.Lower = QString::fromLatin1(c.text);
        a.Upper = QStringLiteral("FL 100");
        a.Class = u'D';
        QStringList s;
        QString error;
        ASSERT_TRUE(FlymasterAirspaceSentences(a, s, error)) << c.text;
        EXPECT_TRUE(s[1].startsWith(QStringLiteral("$PFMCTD,%1,3048.0,7,").arg(QString::fromLatin1(c.metres))))
            << qPrintable(s[1]);
    }

    TAirspace a = Points(4);
    a.Lower = QStringLiteral("GND");
    a.Upper = QStringLiteral("FL 95");
    // Class W gives 10; in the name the comma becomes a blank and the text from "*" on is dropped.
    a.Class = u'W';
    a.Name = QStringLiteral("SEGELFLUG,GEBIET*NORD");
    QStringList s;
    QString error;
    ASSERT_TRUE(FlymasterAirspaceSentences(a, s, error));
    // Start + description + 4 points + end.
    ASSERT_EQ(s.size(), 7);
    EXPECT_EQ(s[0], QStringLiteral("$PFMCTR,"));
    // The description carries the westmost and eastmost longitudes in radians to 10 decimals; the
    // points run north-east, so these are points 0 and 3.
    const QString west = QString::number(a.Points[0].Lon, 'f', 10);
    const QString east = QString::number(a.Points[3].Lon, 'f', 10);
    EXPECT_EQ(s[1], QStringLiteral("$PFMCTD,0.0,2895.6,10,") + west + u',' + east + QStringLiteral(",SEGELFLUG GEBIET,"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s[2 + i], QStringLiteral("$PFMCTP,") + QString::number(a.Points[i].Lat, 'f', 10) + u','
                                + QString::number(a.Points[i].Lon, 'f', 10) + u',');
    EXPECT_EQ(s[6], QStringLiteral("$PFMCTT,"));
    EXPECT_EQ(FlymasterAirspaceClass(u'R'), QStringLiteral("1"));
    EXPECT_EQ(FlymasterAirspaceClass(u'G'), QString());

    // A limit that cannot be read: nothing at all, since "$PFMCTR" erases.
    a.Upper = QStringLiteral("1000M MSL");
    // On failure the list is emptied, not left half built.
    EXPECT_FALSE(FlymasterAirspaceSentences(a, s, error));
    EXPECT_TRUE(s.isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("1000M"))) << qPrintable(error);
}

TEST(AirspaceSentences, CompeoAnswersNamesCodesAndCounts)
{
    const QStringList memo = {
        "$PBRCTR,001,000,TEST LOW         ,1000*11",
        "$PBRCTR,001,001,GND>FL 95        *22",
        "$PBRCTR,002,000,ZWEITER          ,0400*33",
        "$PBRANS,1*3D",
        "$PBRCTRI,002,300,03990*44",
        "$PBRANS,2*3E",
        "$PBRANS,5*39",
    };
    CompeoAnswerWords words;
    words.CtrCount = QStringLiteral("Airspaces");
    // 2 is the expected airspace count; words.CtrCount replaces the label on the count line.
    const CompeoAnswerResult r = EvaluateCompeoAirspaceAnswer(memo, 2, words);
    ASSERT_EQ(r.Names.size(), 2);
    // The name and comment lines of one airspace are joined with " | ", each kept from its fourth
    // field on, checksum included.
    EXPECT_EQ(r.Names[0], QStringLiteral("TEST LOW         ,1000 | GND>FL 95        *22"));
    EXPECT_EQ(r.Names[1], QStringLiteral("ZWEITER          ,0400"));
    EXPECT_TRUE(r.CommandsBack);
    EXPECT_TRUE(r.Error.isEmpty());
    // Each answer line gets its meaning appended, and the $PBRCTRI line is kept with two count
    // lines added after it: 2/300, and 03990 read as 3990.
    EXPECT_EQ(r.Memo[3], QStringLiteral("$PBRANS,1*3D *Acknowledge*"));
    EXPECT_EQ(r.Memo[5], QStringLiteral("Airspaces: 2/300"));
    EXPECT_EQ(r.Memo[6], QStringLiteral("Anzahl freie CTR-Elemente: 3990"));
    EXPECT_EQ(r.Memo[7], QStringLiteral("$PBRANS,2*3E *Plausibility error*"));
    EXPECT_EQ(r.Memo[8], QStringLiteral("$PBRANS,5*39 *NMEA syntax error*"));

    // Not last, and counts that are no numbers: the lines so far stay.
    const CompeoAnswerResult bad =
        EvaluateCompeoAirspaceAnswer({"$PBRANS,3*3C", "$PBRCTRI,0x2,300,03990*44", "$PBRANS,1*3D"}, 2);
    EXPECT_FALSE(bad.CommandsBack);
    EXPECT_FALSE(bad.Error.isEmpty());
    EXPECT_EQ(bad.Memo.size(), 3);
    EXPECT_EQ(bad.Memo[0], QStringLiteral("$PBRANS,3*3C *No further memory*"));

    // The first firmware lists its names with two numbers before them.
    const CompeoAnswerResult one =
        EvaluateCompeoAirspaceAnswer({"$PBRCTR,02,01,00,EINS             ,0100*11", "$PBRCTR,02,01,01,4705.123,N"}, 1);
    EXPECT_EQ(one.Names, QStringList{QStringLiteral("EINS             ,0100")});
}
