/*
 * Reads GPX and CSV tracks through ReadTrack into a LoadedFlight and checks the stored fixes,
 * altitudes, times and extension channels. The format is chosen from the file name's extension, in
 * either letter case. Each error ends the read with one message and keeps the fixes stored before
 * the failing point. Further cases cover the capacity limit, the clearing of values left over from
 * an IGC file, the read over a file with no point lines, and lines or values of megabytes, which
 * messages show only by their beginning.
 */
#include "mainprogram/flight/gpxcsvreader.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/trackchecks.h"
#include "mainprogram/flight/trackreader.h"

#include <gtest/gtest.h>
#include <array>
#include <memory>
#include <vector>

namespace {

// The given points fill the first segment of the first track. A second segment and a second track
// follow, each with one point at latitude 1 or 2, and the tests expect neither to be read.
// beforeTrack goes in front of the first trk element.
QByteArray gpx(const QString &points, const QString &beforeTrack = QString())
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n")
            + beforeTrack + QStringLiteral("<trk><name>t</name>\n<trkseg>\n") + points
            + QStringLiteral("</trkseg><trkseg><trkpt lat=\"1\" lon=\"1\"><ele>1</ele><time>2011-01-01T00:00:00Z</time></trkpt></trkseg></trk>\n"
                             "<trk><trkseg><trkpt lat=\"2\" lon=\"2\"><ele>1</ele><time>2011-01-01T00:00:00Z</time></trkpt></trkseg></trk>\n"
                             "</gpx>\n"))
        .toUtf8();
}

// A null ele or time leaves that element out. Extension values are wrapped in a
// TrackPointExtension element with a namespace of its own.
QString trkpt(const char *lat, const char *lon, const char *ele, const char *time, const QString &extensions = QString())
{
    QString s = QStringLiteral("<trkpt lat=\"%1\" lon=\"%2\">").arg(QLatin1String(lat), QLatin1String(lon));
    if (ele)
        s += QStringLiteral("<ele>%1</ele>").arg(QLatin1String(ele));
    if (time)
        s += QStringLiteral("<time>%1</time>").arg(QLatin1String(time));
    if (!extensions.isEmpty())
        s += QStringLiteral("<extensions><gpxtpx:TrackPointExtension xmlns:gpxtpx=\"urn:x\">") + extensions
             + QStringLiteral("</gpxtpx:TrackPointExtension></extensions>");
    return s + QStringLiteral("</trkpt>\n");
}

std::unique_ptr<LoadedFlight> freshFlight() { return std::make_unique<LoadedFlight>(); }

} // namespace

TEST(GpxReader, PointsOfTheFirstSegment)
{
    auto lf = freshFlight();
    // The XML comment between the points must be passed over, not read as a point.
    const QString points = trkpt("47.5", "-8.25", "512.5", "2011-07-15T10:20:30.5Z", "<hr>120</hr><cad>80</cad>")
                           + QStringLiteral("<!-- a comment -->\n")
                           + trkpt("47.6", "8.5", "512.4", "2011-07-15T10:20:35Z", "<cad>85</cad>")
                           + trkpt("-47.7", "8.75", "-3.7", "2011-07-15T10:20:40+02:00");
    TrackReadOptions opt;
    // The Ground callback gives every fix a ground height of 777, which the loop at the end
    // checks.
    opt.Ground = [](double, double) { return 777; };
    const TrackReadResult r =
        ReadTrack(QStringLiteral("t.GPX"), gpx(points, QStringLiteral("<metadata><name>m</name></metadata><wpt lat=\"0\" lon=\"0\"/>")),
                  *lf, opt);
    EXPECT_EQ(r.Format, TrackFormat::Gpx);
    EXPECT_EQ(r.Outcome, TrackReadOutcome::Read);
    EXPECT_TRUE(r.Messages.empty());
    ASSERT_EQ(lf->TrackPointCount, 3);
    EXPECT_EQ(lf->FlightLastPoint, 3);
    EXPECT_DOUBLE_EQ(lf->TrackLat[1], 47.5 * DegToRad);
    EXPECT_DOUBLE_EQ(lf->TrackLon[1], -8.25 * DegToRad);
    // Altitudes come out as whole metres: 512.5 gives 513, 512.4 gives 512, and -3.7 gives -3, not
    // -4.
    EXPECT_EQ(lf->TrackAlt[1], 513);
    EXPECT_EQ(lf->TrackAlt[2], 512);
    EXPECT_EQ(lf->TrackAlt[3], -3);
    // Seconds by position: fractions and zone are not read.
    EXPECT_DOUBLE_EQ(lf->TrackTime[1], rtl::EncodeDate(2011, 7, 15) + rtl::EncodeTime(10, 20, 30, 0));
    EXPECT_DOUBLE_EQ(lf->TrackTime[3], rtl::EncodeDate(2011, 7, 15) + rtl::EncodeTime(10, 20, 40, 0));
    // Extension channels named by the first point that has them.
    EXPECT_EQ(lf->IExtCount, 2);
    // The channel codes are the element names of the extensions; a point without a given value
    // gets 0 in that channel.
    EXPECT_EQ(lf->IExtCode[1], QStringLiteral("hr"));
    EXPECT_EQ(lf->IExtCode[2], QStringLiteral("cad"));
    EXPECT_EQ(lf->TrackExt[1][1], 120);
    EXPECT_EQ(lf->TrackExt[2][1], 80);
    EXPECT_EQ(lf->TrackExt[1][2], 0);
    EXPECT_EQ(lf->TrackExt[2][2], 85);
    EXPECT_EQ(lf->TrackExt[2][3], 0);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(lf->TrackValid[i]);
        EXPECT_TRUE(lf->TrackUsed[i]);
        EXPECT_EQ(lf->TrackGround[i], 777);
    }
}

// Programs write a point's extension values in an order of their own: each
// value goes to the channel of its name, and a name first met at a later
// point opens a channel of its own without renaming the others.
TEST(GpxReader, ExtensionValuesGoToTheChannelOfTheirName)
{
    const struct {
        const char *what;
        const char *first, *second;
        std::vector<const char *> codes;
        // values holds one pair per channel, in the order of codes: the value at the first fix,
        // then the value at the second.
        std::vector<std::array<int, 2>> values;   // per channel: first and second fix
    } cases[] = {
        {"the other order", "<hr>120</hr><cad>80</cad>", "<cad>85</cad><hr>130</hr>", {"hr", "cad"},
         {{120, 130}, {80, 85}}},
        {"a new name in front", "<hr>120</hr>", "<cad>85</cad><hr>130</hr>", {"hr", "cad"}, {{120, 130}, {0, 85}}},
        {"a new name among the others", "<hr>120</hr><cad>80</cad>", "<cad>85</cad><power>200</power><hr>130</hr>",
         {"hr", "cad", "power"}, {{120, 130}, {80, 85}, {0, 200}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto lf = freshFlight();
        const QString points = trkpt("47", "8", "500", "2011-07-15T10:00:00Z", QString::fromLatin1(c.first))
                               + trkpt("47", "8", "500", "2011-07-15T10:00:01Z", QString::fromLatin1(c.second));
        const TrackReadResult r = ReadTrack(QStringLiteral("t.gpx"), gpx(points), *lf);
        ASSERT_EQ(r.Outcome, TrackReadOutcome::Read);
        ASSERT_EQ(lf->TrackPointCount, 2);
        ASSERT_EQ(lf->IExtCount, static_cast<int>(c.codes.size()));
        for (int k = 1; k <= lf->IExtCount; ++k) {
            EXPECT_EQ(lf->IExtCode[k], QString::fromLatin1(c.codes[k - 1]));
            EXPECT_EQ((std::array{lf->TrackExt[k][1], lf->TrackExt[k][2]}), c.values[k - 1]) << c.codes[k - 1];
        }
    }
}

TEST(GpxReader, AnErrorEndsTheReadWithTheFixesReadBeforeIt)
{
    // Each case gives the points, how many fixes are stored before the failing point, and the
    // German message. The message holds the offending value, the point number n, the error class
    // and its text.
    struct Case {
        QString points;
        int fixes;
        const char *message;
    } const cases[] = {
        {trkpt("47", "8", "500", "2011-07-15T10:00:00Z") + trkpt("47", "8", nullptr, "2011-07-15T10:00:01Z"), 1,
         "GPX Parser Error\n8\nn=2\nEXMLDocError:  Node \"ele\" not found"},
        {trkpt("47", "8", "500", "2011-07-15T10:00:00Z") + trkpt("47", "8", "5x", "2011-07-15T10:00:01Z"), 1,
         "GPX Parser Error\n5x\nn=2\nEConvertError:  '5x' is not a valid floating point value"},
        {trkpt("47,5", "8", "500", "2011-07-15T10:00:00Z"), 0,
         "GPX Parser Error\n47,5\nn=1\nEConvertError:  '47,5' is not a valid floating point value"},
        {trkpt("47", "8", "500", "2011-13-15T10:00:00Z"), 0,
         "GPX Parser Error\n2011-13-15T10:00:00Z\nn=1\nEConvertError:  Invalid argument to date encode"},
        {trkpt("47", "8", "500", "2011-07-15T10:00:00Z", QStringLiteral("<hr>1.5</hr>")), 0,
         "GPX Parser Error\n1.5\nn=1\nEConvertError:  '1.5' is not a valid integer value"},
        {trkpt("47", "8", "500", "2011-07-15T10:00:00Z") + trkpt("47", "8", "1e30", "2011-07-15T10:00:01Z"), 1,
         "GPX Parser Error\n1e30\nn=2\nEInvalidOp:  Invalid floating point operation"},
    };
    for (const Case &c : cases) {
        auto lf = freshFlight();
        const TrackReadResult r = ReadTrack(QStringLiteral("t.gpx"), gpx(c.points), *lf);
        EXPECT_EQ(r.Outcome, TrackReadOutcome::EndedByError);
        EXPECT_EQ(lf->TrackPointCount, c.fixes) << c.message;
        ASSERT_EQ(r.Messages.size(), 1u);
        EXPECT_EQ(r.Messages[0].Text.German(), QString::fromUtf8(c.message));
    }

    // Without a trk element the one message names the node that is missing, and no fix is stored.
    auto lf = freshFlight();
    const TrackReadResult noTrack = ReadTrack(QStringLiteral("t.gpx"), QByteArray("<gpx><wpt/></gpx>"), *lf);
    ASSERT_EQ(noTrack.Messages.size(), 1u);
    EXPECT_EQ(noTrack.Messages[0].ErrorText, QStringLiteral("Node \"trk\" not found"));
    EXPECT_EQ(lf->TrackPointCount, 0);

    // The document is cut short, so the XML parser fails after the first point was read. That
    // point stays in the flight.
    const QByteArray cut = gpx(trkpt("47", "8", "500", "2011-07-15T10:00:00Z") + trkpt("47", "8", "500", "2011-07-15T10:00:01Z"))
                               .left(260);
    const TrackReadResult broken = ReadTrack(QStringLiteral("t.gpx"), cut, *lf);
    EXPECT_EQ(broken.Outcome, TrackReadOutcome::EndedByError);
    ASSERT_EQ(broken.Messages.size(), 1u);
    EXPECT_EQ(broken.Messages[0].ErrorClass, QStringLiteral("EDOMParseError"));
    EXPECT_EQ(lf->TrackPointCount, 1);
}

TEST(GpxReader, CapacityAndAFreshStateAfterAnIgcFile)
{
    // The flight starts with lines, channels, a title and per-fix values left from an IGC file;
    // reading a GPX file must clear every one of them.
    auto lf = freshFlight();
    lf->HeaderLines << QStringLiteral("AXVT");
    lf->OtherLines << QStringLiteral("GABC");
    lf->IgcTextLines << QStringLiteral("AXVT");
    lf->IExtCount = 3;
    lf->IExtCode[1] = QStringLiteral("FXA");
    lf->FlightTitle = QStringLiteral("old");
    lf->TrackGnssAlt[2] = 999;
    lf->BRecordLines.set(2, QStringLiteral("B old"));
    lf->TrackSpeed[2] = 55;

    TrackReadOptions opt;
    // With room for only three fixes, each later point replaces fix 3. The fourth point repeats
    // the third point's position.
    opt.Capacity = 3;
    QString points;
    // With room for three fixes only the pair (2, 3) can lose a fix: each
    // further point takes the place of fix 3.
    points += trkpt("47.0", "8", "1", "2011-07-15T10:00:00Z");
    points += trkpt("47.1", "8", "1", "2011-07-15T10:00:01Z");
    points += trkpt("47.2", "8", "1", "2011-07-15T10:00:02Z");
    points += trkpt("47.2", "8", "1", "2011-07-15T10:00:03Z");
    points += trkpt("47.9", "8", "1", "2011-07-15T10:00:04Z");
    const TrackReadResult r = ReadTrack(QStringLiteral("t.gpx"), gpx(points), *lf, opt);
    // All five points are counted as records, three are kept and two are dropped, and the newest
    // point, at 47.9, ends up as fix 3.
    EXPECT_EQ(r.RecordCount, 5);
    ASSERT_EQ(lf->TrackPointCount, 3);
    EXPECT_EQ(lf->DroppedFixCount, 2);
    EXPECT_DOUBLE_EQ(lf->TrackLat[3], 47.9 * DegToRad);
    EXPECT_EQ(lf->HeaderLineCount(), 0);
    EXPECT_EQ(lf->OtherLineCount(), 0);
    EXPECT_TRUE(lf->IgcTextLines.isEmpty());
    EXPECT_EQ(lf->IExtCount, 0);
    EXPECT_TRUE(lf->FlightTitle.isEmpty());
    EXPECT_TRUE(lf->IgcFileName.isEmpty());
    EXPECT_EQ(lf->TrackGnssAlt[2], 0);
    EXPECT_TRUE(lf->BRecordLines[2].isEmpty());
    EXPECT_EQ(lf->TrackSpeed[2], 0);
}

TEST(CsvReader, PointLines)
{
    auto lf = freshFlight();
    // Only lines starting with T or N are points. The header line, the empty line and the comment
    // line are passed over, and the last line is read without a line end. After the letter come
    // name, latitude, longitude, month, day, year, hour, minute, second and altitude. Spaces
    // around a number, a leading zero and a trailing "m" on the altitude are accepted.
    const QByteArray csv = "H,header line\r\n"
                           "T,x,47.5,-8.25,7,15,2011,10,20,30,512\r\n"
                           "N,y,-47.25,8.5,07,15,2011,10,20,35,0513m\n"
                           "\n"
                           "comment\n"
                           "T,z, 47.75 ,8.75,7,16,2011,0,0,1,-12";
    TrackReadOptions opt;
    opt.Ground = [](double, double) { return 10; };
    const TrackReadResult r = ReadTrack(QStringLiteral("t.csv"), csv, *lf, opt);
    EXPECT_EQ(r.Format, TrackFormat::Csv);
    EXPECT_EQ(r.Outcome, TrackReadOutcome::Read);
    EXPECT_TRUE(r.Messages.empty());
    ASSERT_EQ(lf->TrackPointCount, 3);
    EXPECT_EQ(lf->FlightLastPoint, 3);
    EXPECT_DOUBLE_EQ(lf->TrackLat[1], 47.5 * DegToRad);
    EXPECT_DOUBLE_EQ(lf->TrackLon[1], -8.25 * DegToRad);
    EXPECT_DOUBLE_EQ(lf->TrackLat[2], -47.25 * DegToRad);
    EXPECT_DOUBLE_EQ(lf->TrackLat[3], 47.75 * DegToRad);
    EXPECT_EQ(lf->TrackAlt[1], 512);
    EXPECT_EQ(lf->TrackAlt[2], 513);
    EXPECT_EQ(lf->TrackAlt[3], -12);
    EXPECT_DOUBLE_EQ(lf->TrackTime[2], rtl::EncodeDate(2011, 7, 15) + rtl::EncodeTime(10, 20, 35, 0));
    EXPECT_DOUBLE_EQ(lf->TrackTime[3], rtl::EncodeDate(2011, 7, 16) + rtl::EncodeTime(0, 0, 1, 0));
    // The stored line is the point line without its leading letter and comma, and without the
    // carriage return.
    EXPECT_EQ(lf->BRecordLines[1], QStringLiteral("x,47.5,-8.25,7,15,2011,10,20,30,512"));
    EXPECT_TRUE(lf->TrackValid[3]);
    EXPECT_TRUE(lf->TrackUsed[3]);
    EXPECT_EQ(lf->TrackGround[2], 10);
}

TEST(CsvReader, NoPointLinesAndErrors)
{
    auto lf = freshFlight();
    // A file without point lines still counts as read, with no fixes; the track checks then show
    // the red no-data label.
    const TrackReadResult empty = ReadTrack(QStringLiteral("t.CSV"), QByteArray("H,a\nX,b\n"), *lf);
    EXPECT_EQ(empty.Outcome, TrackReadOutcome::Read);
    EXPECT_EQ(lf->TrackPointCount, 0);
    const AfterReadView v = RunTrackChecks(*lf, empty);
    EXPECT_EQ(v.Label1.Text.German(), QStringLiteral("IGC-Datei enthält keine Daten!!!"));
    EXPECT_EQ(v.Label1.Color, LabelColor::Red);

    const struct {
        const char *csv;
        int fixes;
        int line;
        const char *message;
    } cases[] = {
        {"T,a,47,8,7,15,2011,10,0,0,1\nT,b,4x7,8,7,15,2011,10,0,1,1\nT,c,47,8,7,15,2011,10,0,2,1\n", 1, 2,
         "'4x7' is not a valid floating point value"},
        {"T,a,47,8,7,15,2011,10,0,0,1\nT,b,47,8,13,15,2011,10,0,1,1\n", 1, 2, "Invalid argument to date encode"},
        {"T,a,47,8,7,15,2011,24,0,0,1\n", 0, 1, "Invalid argument to time encode"},
        {"T,a,47\n", 0, 1, "'' is not a valid floating point value"},
    };
    for (const auto &c : cases) {
        const TrackReadResult r = ReadTrack(QStringLiteral("t.csv"), QByteArray(c.csv), *lf);
        EXPECT_EQ(r.Outcome, TrackReadOutcome::EndedByError) << c.message;
        EXPECT_EQ(lf->TrackPointCount, c.fixes) << c.message;
        ASSERT_EQ(r.Messages.size(), 1u);
        EXPECT_EQ(r.Messages[0].Text.German(), QString::fromLatin1(c.message));
        EXPECT_EQ(r.Messages[0].LineNumber, c.line);
    }
}

// Lines of megabytes: a point line that long ends the read with its number
// and its beginning; any other line is passed over as before.
TEST(CsvReader, AVeryLongPointLineEndsTheReadWithItsNumber)
{
    // huge is 3 × 2^20 = 3145728 characters, so "T,b," + huge has 3145732, the length the message
    // reports. The X line is just as long but is not a point line, so it is passed over. Line
    // shows the first 200 characters and an ellipsis.
    const QByteArray huge(3 << 20, '4');
    auto lf = freshFlight();
    const TrackReadResult r = ReadTrack(QStringLiteral("t.csv"),
                                        "X," + huge + "\nT,a,47,8,7,15,2011,10,0,0,1\nT,b," + huge + "\nT,c,47,8,7,15,2011,10,0,2,1\n",
                                        *lf);
    EXPECT_EQ(r.Outcome, TrackReadOutcome::EndedByError);
    EXPECT_EQ(lf->TrackPointCount, 1);
    ASSERT_EQ(r.Messages.size(), 1u);
    EXPECT_EQ(r.Messages[0].LineNumber, 3);
    EXPECT_EQ(r.Messages[0].Line, QStringLiteral("T,b,") + QString(196, u'4') + QChar(0x2026));
    EXPECT_EQ(r.Messages[0].Text.German(),
              QStringLiteral("Zeile 3 mit 3145732 Zeichen ist zu lang für einen Trackpunkt (höchstens 1000)"));
    // A text of the program's own: its words go through the translation.
    EXPECT_EQ(r.Messages[0].Text.Render([](const QString &german) { return u'<' + german + u'>'; }),
              QStringLiteral("<Zeile> 3 <mit> 3145732 <Zeichen ist zu lang für einen Trackpunkt> (<höchstens> 1000)"));
}

// A track written on one line of megabytes reads like one with a line per
// point; a value of megabytes is shown by its beginning.
TEST(GpxReader, AVeryLongLineReadsAndAVeryLongValueIsShownByItsBeginning)
{
    QString points;
    // The points are trimmed, so all 30000 of them sit on one line of more than 2 MiB.
    for (int i = 0; i < 30000; ++i)
        points += trkpt("47.5", "8.5", "500", "2011-07-15T10:00:00Z").trimmed();
    ASSERT_GT(points.size(), 2 << 20);
    auto lf = freshFlight();
    const TrackReadResult oneLine = ReadTrack(QStringLiteral("t.gpx"), gpx(points), *lf);
    EXPECT_EQ(oneLine.Outcome, TrackReadOutcome::Read);
    EXPECT_EQ(lf->TrackPointCount, 30000);

    const QByteArray huge(3 << 20, 'x');
    // An elevation of 3 MiB fails to convert. Both the Line and the message show only its first
    // 200 characters and an ellipsis.
    const TrackReadResult value = ReadTrack(QStringLiteral("t.gpx"), gpx(trkpt("47", "8", huge.constData(), "2011-07-15T10:00:00Z")), *lf);
    ASSERT_EQ(value.Messages.size(), 1u);
    const QString shown = QString(200, u'x') + QChar(0x2026);
    EXPECT_EQ(value.Messages[0].Line, shown);
    EXPECT_EQ(value.Messages[0].Text.German(), QStringLiteral("GPX Parser Error\n") + shown
                                                    + QStringLiteral("\nn=1\nEConvertError:  '") + shown
                                                    + QStringLiteral("' is not a valid floating point value"));
}
