/*
 * Tests the IGC reader: ReadTrack parses bytes into a LoadedFlight, ReadTrackFile reads a file
 * first, and both return a TrackReadResult with an outcome and messages. The track arrays are
 * 1-based and filled from B records, with time as a day count plus a fraction of the day, latitude
 * and longitude in radians, altitudes, validity and I-record extensions. Header, other, C and F
 * records go to their own lists, and the title comes from the pilot and date lines. Errors in B
 * and C records are reported and skipped, other errors end the read, and every read starts from an
 * empty layout. A plain scan of B records cross-checks every test-data file.
 */
#include "mainprogram/flight/igcreader.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/trackchecks.h"
#include "mainprogram/flight/trackreader.h"
#include "testkit.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A B record: time, latitude (degrees, thousandths of minutes, N/S),
// longitude, validity, pressure and GNSS altitude fields, extension text.
QString bRec(const char *hhmmss, int latDeg, int latMin, char ns, int lonDeg, int lonMin, char ew, char valid = 'A',
             const char *pressure = "00500", const char *gnss = "00550", const char *ext = "")
{
    return QString::asprintf("B%s%02d%05d%c%03d%05d%c%c%s%s%s", hhmmss, latDeg, latMin, ns, lonDeg, lonMin, ew, valid,
                             pressure, gnss, ext);
}

// Joins the lines as Latin-1 bytes and puts the line end after each one, the last included.
QByteArray igc(const QStringList &lines, const char *eol = "\r\n")
{
    QByteArray out;
    for (const QString &l : lines)
        out += l.toLatin1() + eol;
    return out;
}

// Degrees plus thousandths of a minute, in radians: 47 and 5118 give 47.0853 degrees.
double radOf(int deg, int thousandths) { return (deg + thousandths / 60000.0) * DegToRad; }

std::unique_ptr<LoadedFlight> freshFlight() { return std::make_unique<LoadedFlight>(); }

// An A line and a date line for 15 July 2011, the start of most files built below.
const QString Header[] = {QStringLiteral("AXVT001"), QStringLiteral("HFDTE150711")};

} // namespace

TEST(IgcReader, DateFormsGiveTheDayAndTheFlightOfTheDay)
{
    // Each case is a date line and the title it must give together with the pilot line.
    struct Case {
        const char *dateLine;
        const char *title;
    } const cases[] = {
        {"HFDTE150711", "PILOT:Anna Muster   15.7.2011"},
        {"HFDTEDATE:150711,02", "PILOT:Anna Muster   15.7.2011/2"},
        {"HFDTEDATE: 150711,02", "PILOT:Anna Muster   15.7.2011"},   // "8 and 9 after the colon" is "1,"
        {"HFDTEDATE:150711", "PILOT:Anna Muster   15.7.2011"},
    };
    // The second form carries the flight of the day after the comma, shown as "/2"; in the third
    // the space after the colon leaves no flight number, while the date is still read.
    for (const Case &c : cases) {
        auto lf = freshFlight();
        const TrackReadResult r = ReadTrack(QStringLiteral("a.igc"),
                                            igc({QStringLiteral("AXVT001"), QString::fromLatin1(c.dateLine),
                                                 QStringLiteral("HFPLTPILOT:Anna Muster"),
                                                 bRec("102030", 47, 5118, 'N', 8, 30000, 'E')}),
                                            *lf);
        ASSERT_EQ(r.Outcome, TrackReadOutcome::Read) << c.dateLine;
        EXPECT_TRUE(r.Messages.empty()) << c.dateLine;
        EXPECT_EQ(lf->FlightTitle, QString::fromLatin1(c.title)) << c.dateLine;
        EXPECT_TRUE(r.PilotLineSeen);
        ASSERT_EQ(lf->TrackPointCount, 1);
        // Time is EncodeDate plus EncodeTime, so the point at 10:20:30 lands on the day of the
        // date line whichever form it has.
        EXPECT_DOUBLE_EQ(lf->TrackTime[1], rtl::EncodeDate(2011, 7, 15) + rtl::EncodeTime(10, 20, 30, 0)) << c.dateLine;
    }
}

// Many instruments write the date line after the pilot line: the title
// still carries the file's date. Without a date line it stays "0.0.0". A
// file without a pilot line (as some flight apps write them) is titled by its
// first valid date alone, so the caption and the KML name still say which
// flight it is.
TEST(IgcReader, TheTitleCarriesTheDateWhereverTheDateLineStands)
{
    // Without a pilot line the title is the date alone and PilotLineSeen is false. The first valid
    // date wins, so a later date line is ignored, and an impossible day such as 32 is passed over
    // for the next date line.
    const struct {
        QStringList header;
        const char *title;
        bool pilot = true;
    } cases[] = {
        {{"HFPLTPILOT:Anna Muster", "HFDTE150711"}, "PILOT:Anna Muster   15.7.2011"},
        {{"HFPLTPILOT:Anna Muster", "HFGTYGLIDERTYPE:Wing", "HFDTEDATE:150711,02"}, "PILOT:Anna Muster   15.7.2011/2"},
        {{"HFDTE150711", "HFPLTPILOT:Anna Muster", "HFDTE160711"}, "PILOT:Anna Muster   15.7.2011"},
        {{"HFPLTPILOT:Anna Muster"}, "PILOT:Anna Muster   0.0.0"},
        {{"HFDTE150711", "HFGTYGLIDERTYPE:Wing"}, "15.7.2011", false},
        {{"HFDTEDATE:150711,02"}, "15.7.2011/2", false},
        {{"HFDTE150711", "HFDTE160711"}, "15.7.2011", false},
        {{"HFDTE320711", "HFDTE160711"}, "16.7.2011", false},
        {{"HFGTYGLIDERTYPE:Wing"}, "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.header.join(u' ').toStdString());
        auto lf = freshFlight();
        const TrackReadResult r = ReadTrack(QStringLiteral("a.igc"), igc(QStringList{Header[0]} + c.header), *lf);
        EXPECT_TRUE(r.Messages.empty());
        EXPECT_EQ(r.PilotLineSeen, c.pilot);
        EXPECT_EQ(lf->FlightTitle, QString::fromLatin1(c.title));
        // FlightTitleIsDate is true exactly when no pilot line was seen and a date gave a title.
        EXPECT_EQ(lf->FlightTitleIsDate, !c.pilot && !lf->FlightTitle.isEmpty());
    }
}

TEST(IgcReader, TheTitleOfRealFilesWithTheDateAfterThePilot)
{
    VTX_REQUIRE_TESTDATA(flymaster, "igc/0167.igc");
    VTX_REQUIRE_TESTDATA(skytraxx, "igc/skytraxx21-2023-04-15.igc");
    // One LoadedFlight reads both files, so the second title must replace the first.
    auto lf = freshFlight();
    ReadTrackFile(flymaster, *lf);
    EXPECT_EQ(lf->FlightTitle, QStringLiteral("PILOT:Juven   1.10.2023"));
    ReadTrackFile(skytraxx, *lf);
    EXPECT_EQ(lf->FlightTitle, QStringLiteral("PILOT:Tilmann Bubeck   15.4.2023"));
}

// Current instruments write UTF-8 into their H records. A header line that is
// valid UTF-8 with a byte above 127 reads as UTF-8; a header line that is
// not, and every other record, stays in the Windows code page.
TEST(IgcReader, Utf8HeaderLinesReadAsUtf8)
{
    const QByteArray longSite = "HFSITSITE:" + QByteArray("\xc3\xb6").repeated(150);   // 300 bytes, 160 characters
    // The glider line holds a lone 0xE9 byte, which is no valid UTF-8 and so reads as é from the
    // code page; the LXSX line is valid UTF-8 but no H record, so its two bytes stay two
    // characters.
    const QByteArray bytes = "AXSX004 SKYTRAXX\r\n"
                             "HFPLTPILOT:J\xc3\xb6rg M\xc3\xbcller\r\n"
                             "HFSITSITE:Gasselh\xc3\xb6he\r\n"
                             "HFGTYGLIDERTYPE:Wing Ren\xe9\r\n"
                             "HFDTE150423\r\n"
                             + longSite + "\r\n"
                             "LXSXSITE:Gasselh\xc3\xb6he\r\n"
                             "B1020304705118N00830000EA0050000550\r\n";
    auto lf = freshFlight();
    const TrackReadResult r = ReadTrack(QStringLiteral("a.igc"), bytes, *lf);
    EXPECT_TRUE(r.Messages.empty());
    ASSERT_EQ(lf->TrackPointCount, 1);
    EXPECT_EQ(lf->FlightTitle, QStringLiteral("PILOT:J\u00f6rg M\u00fcller   15.4.2023"));
    const QString site = QStringLiteral("HFSITSITE:Gasselh\u00f6he");
    const QString glider = QStringLiteral("HFGTYGLIDERTYPE:Wing Ren\u00e9");
    const QString siteLong = QStringLiteral("HFSITSITE:") + QString(150, QChar(0xf6));
    // HeaderLines 0 and 1 are the A line and the pilot line; 2 to 5 are the site, glider, date and
    // long site lines.
    EXPECT_EQ(lf->HeaderLines.mid(2, 4),
              (QStringList{site, glider, QStringLiteral("HFDTE150423"), siteLong}));
    EXPECT_EQ(lf->OtherLines, QStringList{QStringLiteral("LXSXSITE:Gasselh\u00c3\u00b6he")});
    // The text list holds all eight lines of the file, the B record included.
    ASSERT_EQ(lf->IgcTextLines.size(), 8);
    EXPECT_EQ(lf->IgcTextLines[2], site);
    // The text list shows the beginning of a line of more than 200
    // characters; this one has fewer, however many bytes it takes.
    EXPECT_EQ(lf->IgcTextLines.excerpt(2), site);
    // excerpt counts characters, so the 160-character site line comes back whole although it takes
    // 300 bytes.
    EXPECT_EQ(lf->IgcTextLines.excerpt(5), siteLong);
    // excerpt gives the decoded line, here with the code-page characters of the L line.
    EXPECT_EQ(lf->IgcTextLines.excerpt(6), QStringLiteral("LXSXSITE:Gasselh\u00c3\u00b6he"));
}

TEST(IgcReader, MidnightRollsTheDayOverOnlyAfterTheDayEnd)
{
    auto lf = freshFlight();
    // Four points: 23:59:59, 00:00:01, 12:00:00, then 00:00:01 again.
    ReadTrack(QStringLiteral("a.igc"),
              igc({Header[0], Header[1], bRec("235959", 47, 0, 'N', 8, 0, 'E'), bRec("000001", 47, 10, 'N', 8, 0, 'E'),
                   bRec("120000", 47, 20, 'N', 8, 0, 'E'), bRec("000001", 47, 30, 'N', 8, 0, 'E')}),
              *lf);
    ASSERT_EQ(lf->TrackPointCount, 4);
    const double day = rtl::EncodeDate(2011, 7, 15);
    EXPECT_DOUBLE_EQ(lf->TrackTime[1], day + rtl::EncodeTime(23, 59, 59, 0));
    // A time earlier than the one before, right after the day's end, moves to the next day.
    EXPECT_DOUBLE_EQ(lf->TrackTime[2], day + 1 + rtl::EncodeTime(0, 0, 1, 0));
    // Later times keep the new day.
    EXPECT_DOUBLE_EQ(lf->TrackTime[3], day + 1 + rtl::EncodeTime(12, 0, 0, 0));
    // Backwards from noon is no new day.
    EXPECT_DOUBLE_EQ(lf->TrackTime[4], day + 1 + rtl::EncodeTime(0, 0, 1, 0));
}

TEST(IgcReader, FieldsOfTheBRecord)
{
    auto lf = freshFlight();
    // The first record has pressure 0 and GNSS -0123; the second is marked V with lowercase s and
    // w; the third is the first with a pressure altitude other than 0.
    const TrackReadResult r = ReadTrack(
        QStringLiteral("a.igc"),
        igc({Header[0], Header[1], bRec("100000", 47, 5118, 'N', 8, 30000, 'E', 'A', "00000", "-0123"),
             bRec("100001", 47, 5118, 's', 8, 30000, 'w', 'V', "00000", "00456"),
             bRec("100002", 47, 5118, 'N', 8, 30000, 'E', 'A', "00512", "00460"),
             bRec("100003", 47, 5118, 'N', 8, 30000, 'E', 'A', "00000", "00470"),
             bRec("100004", 47, 5118, 'N', 8, 30000, 'E', 'A', "-0012", "00480")}),
        *lf);
    ASSERT_EQ(lf->TrackPointCount, 5);
    EXPECT_TRUE(r.Messages.empty());
    // The GNSS altitude keeps its sign.
    EXPECT_EQ(lf->TrackGnssAlt[1], -123);
    // GNSS altitudes until the first pressure altitude other than 0, then
    // pressure altitudes, even a later 0.
    const int alts[] = {0, -123, 456, 512, 0, -12};
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(lf->TrackAlt[i], alts[i]) << i;
    EXPECT_EQ(lf->PressureAltMax, 512);
    EXPECT_TRUE(lf->PressureAltSeen);
    // Hemisphere letters in either case; validity and use.
    EXPECT_DOUBLE_EQ(lf->TrackLat[1], radOf(47, 5118));
    EXPECT_DOUBLE_EQ(lf->TrackLon[1], radOf(8, 30000));
    EXPECT_DOUBLE_EQ(lf->TrackLat[2], -radOf(47, 5118));
    EXPECT_DOUBLE_EQ(lf->TrackLon[2], -radOf(8, 30000));
    // A V record keeps its position but counts as invalid and unused.
    EXPECT_FALSE(lf->TrackValid[2]);
    EXPECT_FALSE(lf->TrackUsed[2]);
    EXPECT_TRUE(lf->TrackUsed[3]);
    EXPECT_EQ(lf->InvalidFixCount, 1);
    EXPECT_EQ(r.InvalidFixCount, 1);
    EXPECT_EQ(lf->FlightFirstPoint, 1);
    EXPECT_EQ(lf->FlightLastPoint, 5);
    EXPECT_EQ(lf->BRecordLines[3], bRec("100002", 47, 5118, 'N', 8, 30000, 'E', 'A', "00512", "00460"));
    // B record line numbers are 1-based line numbers of the file; the A and date lines come first.
    EXPECT_EQ(lf->BRecordLineNumbers[1], 3);
    // BRecordCount counts the B lines read.
    EXPECT_EQ(lf->BRecordCount, 5);
}

TEST(IgcReader, IRecordLayoutAndExtensions)
{
    {
        auto lf = freshFlight();
        ReadTrack(QStringLiteral("a.igc"),
                  igc({Header[0], Header[1], QStringLiteral("I033638FXA3941SIU4246ENL"),
                       bRec("100000", 47, 0, 'N', 8, 0, 'E', 'A', "00500", "00550", "0121x0350")}),
                  *lf);
        // "I033638FXA3941SIU4246ENL" declares three extensions at columns 36–38, 39–41 and 42–46;
        // the length is end minus start plus one, so ENL has 5. The extension text puts "012"
        // under FXA and "1x0" under SIU.
        EXPECT_EQ(lf->IExtCount, 3);
        EXPECT_TRUE(lf->EnlPresent);
        EXPECT_EQ(lf->EnlIndex, 3);
        EXPECT_EQ(lf->LadIndex, 0);
        EXPECT_EQ(lf->LodIndex, 0);
        EXPECT_EQ(lf->IExtCode[2], QStringLiteral("SIU"));
        EXPECT_EQ(lf->IExtStart[3], 42);
        EXPECT_EQ(lf->IExtLength[3], 5);
        ASSERT_EQ(lf->TrackPointCount, 1);
        // TrackExt takes the extension index first and the point second.
        EXPECT_EQ(lf->TrackExt[1][1], 12);
        EXPECT_EQ(lf->TrackExt[2][1], 0);   // "1x" is no number: 0 without a message
        // The record ends at column 44, so ENL reads "350" from the three columns that exist.
        EXPECT_EQ(lf->TrackExt[3][1], 350);
        EXPECT_EQ(lf->HeaderLines.size(), 3);
    }
    {
        // Further decimals of the minutes and fractions of a second.
        auto lf = freshFlight();
        // LAD is one digit at column 36, LOD one at 37, and TDS two at 38–39, written in lowercase
        // and stored as "TDS". The extension "6725" gives LAD 6, LOD 7 and TDS 25.
        ReadTrack(QStringLiteral("a.igc"),
                  igc({Header[0], Header[1], QStringLiteral("I033636LAD3737LOD3839tds"),
                       bRec("235959", 45, 38365, 'S', 12, 56696, 'W', 'A', "00000", "00067", "6725"),
                       bRec("000000", 45, 38365, 'N', 12, 56696, 'E', 'A', "00000", "00067", "0050")}),
                  *lf);
        EXPECT_EQ(lf->LadIndex, 1);
        // One extra digit of the minutes: 60000 × 10.
        EXPECT_EQ(lf->LadDivisor, 600000);
        EXPECT_EQ(lf->LodIndex, 2);
        EXPECT_EQ(lf->TdsIndex, 3);
        EXPECT_EQ(lf->IExtCode[3], QStringLiteral("TDS"));
        // Two digits of hundredths of a second: 86400 × 100, so 25 gives 0.25 s, i.e. 250 ms.
        EXPECT_EQ(lf->TdsDivisor, 8640000);
        ASSERT_EQ(lf->TrackPointCount, 2);
        // Worked: latitude -(45 + 38365/60000 + 6/600000) degrees in radians, negative for S.
        EXPECT_NEAR(lf->TrackLat[1], -(45 + 38365 / 60000.0 + 6 / 600000.0) * DegToRad, 1e-15);
        EXPECT_NEAR(lf->TrackLon[1], -(12 + 56696 / 60000.0 + 7 / 600000.0) * DegToRad, 1e-15);
        const double day = rtl::EncodeDate(2011, 7, 15);
        EXPECT_NEAR(lf->TrackTime[1], day + rtl::EncodeTime(23, 59, 59, 250), 1e-9);
        // 23:59:59.25 then 00:00:00.50: the next day.
        EXPECT_NEAR(lf->TrackTime[2], day + 1 + rtl::EncodeTime(0, 0, 0, 500), 1e-9);
    }
    {
        // More than five extensions keep the first five.
        auto lf = freshFlight();
        ReadTrack(QStringLiteral("a.igc"),
                  igc({Header[0], Header[1],
                       QStringLiteral("I163638FXA3941ENL4246TAS4751GSP5254TRT5559VAT6063OAT6468NET6971MOP7275ACZ7679AOR"
                                      "8082AOP8387RPM8890EGT9193FFL9498FLE")}),
                  *lf);
        EXPECT_EQ(lf->IExtCount, 5);
        EXPECT_EQ(lf->IExtCode[5], QStringLiteral("TRT"));
        EXPECT_EQ(lf->EnlIndex, 2);
    }
}

TEST(IgcReader, BareLineFeedsReadLikeCarriageReturnLineFeed)
{
    const QStringList lines = {Header[0], Header[1], QStringLiteral("I013638FXA"),
                               bRec("100000", 47, 0, 'N', 8, 0, 'E', 'A', "00500", "00550", "012"),
                               bRec("100005", 47, 100, 'N', 8, 200, 'E', 'A', "00510", "00560", "013")};
    auto crlf = freshFlight();
    auto lf = freshFlight();
    ReadTrack(QStringLiteral("a.igc"), igc(lines, "\r\n"), *crlf);
    QByteArray bare = igc(lines, "\n");
    // The bare-LF copy also loses its final LF, so its last line has no line end.
    bare.chop(1);   // and a last line without a line end
    ReadTrack(QStringLiteral("a.igc"), bare, *lf);
    ASSERT_EQ(crlf->TrackPointCount, 2);
    ASSERT_EQ(lf->TrackPointCount, 2);
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(lf->TrackLat[i], crlf->TrackLat[i]);
        EXPECT_EQ(lf->TrackTime[i], crlf->TrackTime[i]);
        EXPECT_EQ(lf->TrackExt[1][i], crlf->TrackExt[1][i]);
        EXPECT_EQ(lf->BRecordLines[i], crlf->BRecordLines[i]);
    }
    EXPECT_EQ(lf->IgcTextLines, crlf->IgcTextLines);
    // Both reads give five text lines.
    EXPECT_EQ(lf->IgcTextLines.size(), 5);
    // LF, CR LF and a lone CR each end a line; CRs right before an LF
    // belong to it.
    EXPECT_EQ(SplitTrackLines("AB\rxx\nC\n\nD\r\r\nE\r"), (QStringList{"AB", "xx", "C", "", "D", "E"}));
    // Windows code-page text, byte by byte.
    EXPECT_EQ(SplitTrackLines("HFPLTPILOT:M\xfcller \x80\r\n"), QStringList{QStringLiteral("HFPLTPILOT:M\u00fcller \u20ac")});
}

TEST(IgcReader, CarriageReturnsAloneAndUtf16ReadLikeCrLf)
{
    // The last line holds ü, so the UTF-16 copies also show the text is decoded rather than taken
    // byte by byte.
    const QStringList lines = {Header[0], Header[1], bRec("100000", 47, 0, 'N', 8, 0, 'E'),
                               bRec("100005", 47, 100, 'N', 8, 200, 'E'), QStringLiteral("HFPLTPILOT:M\u00fcller")};
    auto crlf = freshFlight();
    ReadTrack(QStringLiteral("a.igc"), igc(lines, "\r\n"), *crlf);
    ASSERT_EQ(crlf->TrackPointCount, 2);
    QString text = lines.join(QStringLiteral("\r\n"));
    // The same lines as UTF-16 with a byte-order mark, in both byte orders.
    const QByteArray le = testkit::utf16WithBom(text, true), be = testkit::utf16WithBom(text, false);
    // Lone-CR, little-endian and big-endian input must each give the points and text lines of the
    // CR LF read.
    for (const QByteArray &bytes : {igc(lines, "\r"), le, be}) {
        auto f = freshFlight();
        ReadTrack(QStringLiteral("a.igc"), bytes, *f);
        EXPECT_EQ(f->TrackPointCount, 2);
        EXPECT_EQ(f->IgcTextLines, crlf->IgcTextLines);
    }
}

TEST(IgcReader, RecordsGoToTheirLists)
{
    auto lf = freshFlight();
    const QStringList lines = {
        QStringLiteral("AXVT001"),
        QStringLiteral("HFDTE150711"),
        QStringLiteral("D20331"),
        QStringLiteral("I013638FXA"),
        QStringLiteral("C150711102030150711000102"),
        QStringLiteral("C4745633N01132683E BLPAMARE"),
        QStringLiteral("C0000000N00000000E"),
        QStringLiteral("C00000000N000000000E"),
        QStringLiteral("C3330000S07030000W SOUTH-WEST"),
        QStringLiteral("LXVTcomment"),
        QStringLiteral("E100000PEV"),
        QStringLiteral("K100000123"),
        QStringLiteral("J010812HDT"),
        bRec("100000", 47, 0, 'N', 8, 0, 'E', 'A', "00500", "00550", "012"),
        QStringLiteral("F100001 04 07 12"),
        QStringLiteral("GABCDEF"),
    };
    const TrackReadResult r = ReadTrack(QStringLiteral("a.igc"), igc(lines), *lf);
    EXPECT_TRUE(r.Messages.empty());
    EXPECT_EQ(lf->HeaderLines, (QStringList{lines[0], lines[1], lines[2], lines[3]}));
    // The other lines are the 20-character C record, the L record and the G record; the E, K, J
    // and F records land in neither list.
    EXPECT_EQ(lf->OtherLines, (QStringList{lines[7], lines[9], lines[15]}));
    EXPECT_EQ(lf->IgcTextLines, lines);
    // The declaration header gives no point; "C00000000" lines are other
    // lines; "0000000N00000000E" (no take-off declared) is no point.
    ASSERT_EQ(lf->CRecordCount(), 2);
    // "C4745633N01132683E" gives 47° 45.633' and 11° 32.683'.
    EXPECT_DOUBLE_EQ(lf->CRecordPoints[0].Lat, radOf(47, 45633));
    EXPECT_DOUBLE_EQ(lf->CRecordPoints[0].Lon, radOf(11, 32683));
    // S and W make both values negative.
    EXPECT_DOUBLE_EQ(lf->CRecordPoints[1].Lat, -radOf(33, 30000));
    EXPECT_DOUBLE_EQ(lf->CRecordPoints[1].Lon, -radOf(70, 30000));
    // The B record is the fourteenth line of the file.
    EXPECT_EQ(lf->BRecordLineNumbers[1], 14);
    EXPECT_EQ(lf->FRecordCount(), 1);
}

TEST(IgcReader, FRecordsKeepTwelveSatellites)
{
    auto lf = freshFlight();
    const TrackReadResult r =
        ReadTrack(QStringLiteral("a.igc"),
                  igc({Header[0], Header[1], bRec("235950", 47, 0, 'N', 8, 0, 'E'), bRec("000010", 47, 0, 'N', 8, 0, 'E'),
                       QStringLiteral("F0000200102030405060708091011121314"),
                       QStringLiteral("F000030 01 02 03 04 05 06 07 08 09 10 11 12 13 14"),
                       QStringLiteral("F000040 05 17 2"), QStringLiteral("F0000500507091")}),
                  *lf);
    // Both F forms, packed digits and blank-separated groups, list fourteen satellites; only the
    // first twelve are kept.
    EXPECT_TRUE(r.Messages.empty());
    ASSERT_EQ(lf->FRecordCount(), 4);
    for (int k = 0; k < 2; ++k) {
        const TFRecordEntry &e = lf->FRecords[k];
        EXPECT_EQ(e.SatCount, 12) << k;
        for (int s = 1; s <= 12; ++s)
            EXPECT_EQ(e.Sats[s], s) << k;
    }
    // F records follow the day roll-over of the B records.
    EXPECT_DOUBLE_EQ(lf->FRecords[0].Time, rtl::EncodeDate(2011, 7, 16) + rtl::EncodeTime(0, 0, 20, 0));
    // Blank groups stop before the last two characters; two-digit groups
    // leave an odd last character.
    EXPECT_EQ(lf->FRecords[2].SatCount, 2);
    EXPECT_EQ(lf->FRecords[2].Sats[2], 17);
    EXPECT_EQ(lf->FRecords[3].SatCount, 3);
    EXPECT_EQ(lf->FRecords[3].Sats[3], 9);
}

TEST(IgcReader, BadRecordsAreReportedAndSkipped)
{
    auto lf = freshFlight();
    // The 'x' in the latitude minutes makes this B record unparsable. After it come a C
    // declaration header, a bad C record, a B record at hour 25 and a good B record.
    const QString bad = QStringLiteral("B1000014700x00N00800000EA0050000550");
    const TrackReadResult r = ReadTrack(
        QStringLiteral("/data/a.igc"),
        igc({Header[0], Header[1], bRec("100000", 47, 0, 'N', 8, 0, 'E'), bad, QStringLiteral("C150711102030150711000102"),
             QStringLiteral("C47456x3N01132683E"), bRec("250000", 47, 0, 'N', 8, 0, 'E'), bRec("100002", 47, 0, 'N', 8, 0, 'E')}),
        *lf);
    // Bad B and C records do not stop the read.
    EXPECT_EQ(r.Outcome, TrackReadOutcome::Read);
    EXPECT_EQ(lf->TrackPointCount, 2);
    // BRecordCount also counts the two B records that gave no point.
    EXPECT_EQ(lf->BRecordCount, 4);
    // No C point: the declaration header gives none and the other C record is bad.
    EXPECT_EQ(lf->CRecordCount(), 0);
    // One message for the first bad record, counting the two after it.
    ASSERT_EQ(r.Messages.size(), 1u);
    const TrackReadMessage &m = r.Messages[0];
    EXPECT_EQ(m.LineNumber, 4);
    EXPECT_FALSE(m.EndedReading);
    // The two further lines are the bad C record and the hour-25 B record.
    EXPECT_EQ(m.FurtherErrorLines, 2);
    // Heading, exception class and text, the last line read, its line number, then the count of
    // further bad lines; the path is not part of it.
    EXPECT_EQ(m.Text.German(), QStringLiteral("Fehler beim Einlesen der IGC-Datei\nEConvertError:  '00x00' is not a valid "
                                              "integer value\nLetzte gelesene Zeile: ")
                                   + bad + QStringLiteral("\nZeilen Nummer in der IGC-Datei: 4\n… und 2 weitere fehlerhafte Zeilen"));
    // The translation applies to the German pieces only.
    const QString shown = m.Text.Render([](const QString &t) { return QStringLiteral("<%1>").arg(t); });
    EXPECT_TRUE(shown.startsWith(QStringLiteral("<Fehler beim Einlesen der IGC-Datei>\nEConvertError:  ")));
}

TEST(IgcReader, AnErrorOutsideBAndCEndsTheReadWithTheFixesReadSoFar)
{
    auto lf = freshFlight();
    // An earlier, longer flight must not show through.
    ReadTrack(QStringLiteral("a.igc"),
              igc({Header[0], Header[1], bRec("100000", 47, 0, 'N', 8, 0, 'E'), bRec("100001", 47, 0, 'N', 8, 0, 'E'),
                   bRec("100002", 47, 0, 'N', 8, 0, 'E')}),
              *lf);
    ASSERT_EQ(lf->TrackPointCount, 3);
    const TrackReadResult r = ReadTrack(QStringLiteral("b.igc"),
                                        igc({Header[0], Header[1], bRec("110000", 47, 0, 'N', 8, 0, 'E'),
                                             QStringLiteral("F110001 0x"), bRec("110002", 47, 0, 'N', 8, 0, 'E')}),
                                        *lf);
    EXPECT_EQ(r.Outcome, TrackReadOutcome::EndedByError);
    // A read ended by an error still runs the after-read chain, unlike a file that was not read.
    EXPECT_TRUE(r.RunsAfterReadChain());
    // The three points of the earlier read are gone.
    EXPECT_EQ(lf->TrackPointCount, 1);
    EXPECT_EQ(lf->FlightLastPoint, 1);
    // The text lines stop at the failing line.
    EXPECT_EQ(lf->IgcTextLines.size(), 4);
    ASSERT_EQ(r.Messages.size(), 1u);
    EXPECT_TRUE(r.Messages[0].EndedReading);
    EXPECT_EQ(r.Messages[0].LineNumber, 4);

    // A B record before the date line has no date: reported, no fix. An F
    // record there ends the read.
    const TrackReadResult early = ReadTrack(QStringLiteral("c.igc"),
                                            igc({Header[0], bRec("110000", 47, 0, 'N', 8, 0, 'E'),
                                                 QStringLiteral("F110001 01"), Header[1]}),
                                            *lf);
    // The B record before the date line gives no point.
    EXPECT_EQ(lf->TrackPointCount, 0);
    ASSERT_EQ(early.Messages.size(), 2u);
    // The failed date encoding is reported without ending the read; the F record's error ends it.
    EXPECT_EQ(early.Messages[0].ErrorText, QStringLiteral("Invalid argument to date encode"));
    EXPECT_FALSE(early.Messages[0].EndedReading);
    EXPECT_TRUE(early.Messages[1].EndedReading);
}

TEST(IgcReader, EveryReadStartsFromAnEmptyLayoutAndCounters)
{
    auto lf = freshFlight();
    ReadTrack(QStringLiteral("first-07.igc"),
              igc({Header[0], QStringLiteral("HFDTEDATE:150711,03"), QStringLiteral("HFPLTPILOT:A"),
                   QStringLiteral("I023636LAD3737LOD"), bRec("100000", 47, 0, 'N', 8, 0, 'E', 'V', "00800", "00550", "55"),
                   QStringLiteral("F100001 01 02 03 04"), QStringLiteral("LXVT x"), QStringLiteral("C150711102030150711000102"),
                   QStringLiteral("C4745633N01132683E")}),
              *lf);
    EXPECT_EQ(lf->IExtCount, 2);
    EXPECT_EQ(lf->InvalidFixCount, 1);
    EXPECT_EQ(lf->FlightNumber, 7);
    const TrackReadResult r = ReadTrack(QStringLiteral("second.igc"),
                                        igc({Header[0], QStringLiteral("HFDTE160711"), QStringLiteral("HFPLTPILOT:B"),
                                             bRec("100000", 47, 0, 'N', 8, 0, 'E', 'A', "00000", "00550", "99")}),
                                        *lf);
    EXPECT_TRUE(r.Messages.empty());
    EXPECT_EQ(lf->IExtCount, 0);
    EXPECT_EQ(lf->LadIndex, 0);
    EXPECT_EQ(lf->InvalidFixCount, 0);
    EXPECT_EQ(lf->PressureAltMax, 0);
    EXPECT_FALSE(lf->PressureAltSeen);
    EXPECT_EQ(lf->TrackExt[1][1], 0);
    EXPECT_DOUBLE_EQ(lf->TrackLat[1], radOf(47, 0));
    EXPECT_EQ(lf->FRecordCount(), 0);
    EXPECT_EQ(lf->CRecordCount(), 0);
    EXPECT_EQ(lf->OtherLineCount(), 0);
    // The A, date and pilot lines.
    EXPECT_EQ(lf->HeaderLineCount(), 3);
    EXPECT_EQ(lf->FlightTitle, QStringLiteral("PILOT:B   16.7.2011"));   // no flight of the day from the first file
    EXPECT_EQ(lf->FlightNumber, 0);
    EXPECT_EQ(lf->IgcFileName, QStringLiteral("second.igc"));
}

TEST(IgcReader, FlightNumberFromTheEndOfTheName)
{
    // The number comes from the digits at the end of the file-name stem: four digits give 237,
    // while a single digit gives 0, as do eleven; digits in a folder name do not count, and
    // backslash folders and an uppercase extension are handled.
    const std::pair<const char *, int> cases[] = {
        {"2011-07-15-XVT-ABC-03.igc", 3}, {"flight.igc", 0},     {"/tmp/12/flight.igc", 0},
        {"0237.igc", 237},                {"7.igc", 0},          {"ab99999999999.igc", 0},
        {"C:\\flights\\x-42.IGC", 42},
    };
    for (const auto &[name, number] : cases)
        EXPECT_EQ(FlightNumberFromFileName(QString::fromLatin1(name)), number) << name;
}

TEST(IgcReader, TheFixBeyondTheCapacityDropsTheLaterFixOfTheClosestPair)
{
    // 65001 fixes 10 thousandths of a minute apart, fixes 100 and 101 only 1.
    QStringList lines = {Header[0], Header[1]};
    // lat counts thousandths of a minute.
    int lat = 0;
    for (int i = 1; i <= TrackCapacity + 1; ++i) {
        // For i up to TrackCapacity + 1 the time stays within one day.
        const int sec = i % 86400;
        // hhmmss from seconds: i = 3661 gives "010101".
        lines << bRec(QString::asprintf("%02d%02d%02d", sec / 3600, sec / 60 % 60, sec % 60).toLatin1().constData(),
                      lat / 60000, lat % 60000, 'N', 8, 0, 'E');
        // After the 100th record the step is 1 instead of 10, so points 100 and 101 are the
        // closest pair.
        lat += i == 100 ? 1 : 10;
    }
    auto lf = freshFlight();
    const TrackReadResult r = ReadTrack(QStringLiteral("big.igc"), igc(lines), *lf);
    EXPECT_TRUE(r.Messages.empty());
    ASSERT_EQ(lf->TrackPointCount, TrackCapacity);
    EXPECT_EQ(lf->DroppedFixCount, 1);
    EXPECT_EQ(r.DroppedFixCount, 1);
    // Every B line is counted although one point is dropped.
    EXPECT_EQ(lf->BRecordCount, TrackCapacity + 1);
    // Record i stands on file line i + 2.
    EXPECT_EQ(lf->BRecordLineNumbers[1], 3);
    EXPECT_EQ(lf->BRecordLineNumbers[100], 102);
    EXPECT_EQ(lf->BRecordLineNumbers[101], 104);   // the B record of fix 101 is gone
    // The last stored point is the last B record of the file.
    EXPECT_EQ(lf->BRecordLines[TrackCapacity], lines.last());

    // RunTrackChecks reports the dropped point in a red label.
    const AfterReadView v = RunTrackChecks(*lf, r);
    EXPECT_EQ(v.Label2.Text.German(), QStringLiteral("Achtung! 1 Punkte unberücksichtigt"));
    EXPECT_EQ(v.Label2.Color, LabelColor::Red);
}

TEST(IgcReader, UnknownExtensionsAndMissingFilesReadNothing)
{
    auto lf = freshFlight();
    ReadTrack(QStringLiteral("a.igc"), igc({Header[0], Header[1], bRec("100000", 47, 0, 'N', 8, 0, 'E')}), *lf);
    // This first read leaves one point, so the refused files below can be seen to keep it.
    ASSERT_EQ(lf->TrackPointCount, 1);
    // Only the final extension counts: "x.igc.txt" is no track.
    for (const char *name : {"x.igc.txt", "x.kml", "igc"}) {
        // Names whose last extension is not igc are refused before parsing, with one message and
        // no after-read chain.
        const TrackReadResult r = ReadTrack(QString::fromLatin1(name), igc({Header[0], Header[1]}), *lf);
        EXPECT_EQ(r.Outcome, TrackReadOutcome::NotRead) << name;
        EXPECT_FALSE(r.RunsAfterReadChain());
        ASSERT_EQ(r.Messages.size(), 1u);
        EXPECT_TRUE(r.Messages[0].Text.German().startsWith(QStringLiteral("Unbekanntes Dateiformat: "))) << name;
    }
    // A missing file is still known as IGC by its name; the open error comes back as a message and
    // the flight stays.
    const TrackReadResult missing = ReadTrackFile(QStringLiteral("/nonexistent/folder/x.IGC"), *lf);
    EXPECT_EQ(missing.Outcome, TrackReadOutcome::NotRead);
    EXPECT_EQ(missing.Format, TrackFormat::Igc);
    ASSERT_EQ(missing.Messages.size(), 1u);
    EXPECT_TRUE(missing.Messages[0].Text.German().startsWith(QStringLiteral("Cannot open file")));
    EXPECT_EQ(lf->TrackPointCount, 1);
    EXPECT_EQ(lf->HeaderLineCount(), 2);

    testkit::TempDir dir;
    const QString path = dir.write(QStringLiteral("upper.IGC"), igc({Header[0], Header[1], bRec("100000", 47, 0, 'N', 8, 0, 'E'),
                                                                     bRec("100001", 47, 0, 'N', 8, 0, 'E')}));
    // An uppercase .IGC extension reads.
    const TrackReadResult read = ReadTrackFile(path, *lf);
    EXPECT_EQ(read.Outcome, TrackReadOutcome::Read);
    EXPECT_EQ(lf->TrackPointCount, 2);

    // A folder given as a file says so and keeps the flight.
    QDir(dir.path()).mkdir(QStringLiteral("folder.igc"));
    // A folder named like an IGC file is refused with an error text containing "directory".
    const TrackReadResult folder = ReadTrackFile(dir.file(QStringLiteral("folder.igc")), *lf);
    EXPECT_EQ(folder.Outcome, TrackReadOutcome::NotRead);
    ASSERT_EQ(folder.Messages.size(), 1u);
    EXPECT_TRUE(folder.Messages[0].ErrorText.contains(QStringLiteral("directory"))) << qPrintable(folder.Messages[0].ErrorText);
    EXPECT_EQ(lf->TrackPointCount, 2);

    // A file beyond 2 GB (sparse: it takes no room) is refused before it is
    // read, with the system's words.
    QFile huge(dir.file(QStringLiteral("huge.igc")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // qint64(1) << 31 is 2^31 bytes.
    if (!huge.resize(qint64(1) << 31))
        GTEST_SKIP() << "no sparse file of 2 GB here";
    huge.close();
    const TrackReadResult tooLarge = ReadTrackFile(huge.fileName(), *lf);
    EXPECT_EQ(tooLarge.Outcome, TrackReadOutcome::NotRead);
    ASSERT_EQ(tooLarge.Messages.size(), 1u);
    // The error text is the system's text for EFBIG.
    EXPECT_EQ(tooLarge.Messages[0].ErrorText, qt_error_string(EFBIG));
    EXPECT_TRUE(tooLarge.Messages[0].Text.German().startsWith(QStringLiteral("Cannot read file"))) << qPrintable(tooLarge.Messages[0].Text.German());
    EXPECT_EQ(lf->TrackPointCount, 2);
}

TEST(IgcReader, GroundAndProgressComeFromTheCaller)
{
    auto lf = freshFlight();
    // opt supplies a ground-height callback and a progress callback.
    TrackReadOptions opt;
    std::vector<std::pair<double, double>> asked;
    // Ground is asked once per point with latitude and longitude in radians; its answer goes to
    // TrackGround.
    opt.Ground = [&asked](double lat, double lon) {
        asked.emplace_back(lat, lon);
        return 1234;
    };
    std::vector<int> progress;
    opt.Progress = [&progress](int p) { progress.push_back(p); };
    ReadTrack(QStringLiteral("a.igc"), igc({Header[0], Header[1], bRec("100000", 47, 5118, 'N', 8, 30000, 'E')}), *lf, opt);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_DOUBLE_EQ(asked[0].first, radOf(47, 5118));
    EXPECT_EQ(lf->TrackGround[1], 1234);
    // Progress runs from 0 to 100 and never goes back.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

    // Without a Ground callback the earlier 1234 does not survive: TrackGround is 0.
    ReadTrack(QStringLiteral("a.igc"), igc({Header[0], Header[1], bRec("100000", 47, 5118, 'N', 8, 30000, 'E')}), *lf);
    EXPECT_EQ(lf->TrackGround[1], 0);
}

// ---------------------------------------------------------------------------
// Real files: what the reader gives must be what a plain scan of the file's
// B records says.

namespace {

// Latitude and longitude in radians and time as a day count plus a fraction of the day, like the
// reader's arrays.
struct ScannedFix {
    double Lat = 0, Lon = 0, Time = 0;
};

// The number of B records and the first and last of them.
struct Scan {
    int Count = 0;
    ScannedFix First, Last;
};

// An independent scan: date line, I record positions of LAD/LOD/TDS, B
// records, day roll-over.
Scan scanIgc(const QByteArray &bytes)
{
    Scan s;
    double date = 0;
    int ladStart = 0, ladLen = 0, lodStart = 0, lodLen = 0;
    double prev = 0;
    int days = 0;
    // Splitting at LF and dropping one trailing CR handles both CR LF and LF files.
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith("HFDTE")) {
            // "HFDTEDATE:ddmmyy" takes six characters after the colon, trimmed; otherwise the six
            // after "HFDTE". The year is 2000 + yy.
            const int colon = line.indexOf(':');
            QByteArray d = colon >= 0 ? line.mid(colon + 1).trimmed().left(6) : line.mid(5, 6);
            date = rtl::EncodeDate(2000 + d.mid(4, 2).toInt(), d.mid(2, 2).toInt(), d.left(2).toInt());
            // A date line restarts the roll-over check.
            prev = 0;
        } else if (line.startsWith('I')) {
            // The count stands at offsets 1–2; each 7-character group from offset 3 holds start,
            // end and code, and at most five are read. "3636LAD" gives start 36, length 1.
            const int n = line.mid(1, 2).toInt();
            for (int k = 0; k < n && k < 5; ++k) {
                const QByteArray code = line.mid(7 + 7 * k, 3);
                const int start = line.mid(3 + 7 * k, 2).toInt();
                const int len = line.mid(5 + 7 * k, 2).toInt() - start + 1;
                if (code == "LAD")
                    ladStart = start, ladLen = len;
                if (code == "LOD")
                    lodStart = start, lodLen = len;
            }
        } else if (line.startsWith('B')) {
            ScannedFix f;
            // 0-based offsets: degrees at 7–8, thousandths of minutes at 9–13.
            double lat = line.mid(7, 2).toInt() + line.mid(9, 5).toInt() / 60000.0;
            if (ladLen > 0)
                lat += line.mid(ladStart - 1, ladLen).toInt() / (std::pow(10.0, ladLen) * 60000.0);
            double lon = line.mid(15, 3).toInt() + line.mid(18, 5).toInt() / 60000.0;
            if (lodLen > 0)
                lon += line.mid(lodStart - 1, lodLen).toInt() / (std::pow(10.0, lodLen) * 60000.0);
            // The hemisphere letters stand at offsets 14 and 23.
            f.Lat = (line[14] == 'S' ? -lat : lat) * DegToRad;
            f.Lon = (line[23] == 'W' ? -lon : lon) * DegToRad;
            // Seconds since midnight as a fraction of a day.
            const double t = (line.mid(1, 2).toInt() * 3600 + line.mid(3, 2).toInt() * 60 + line.mid(5, 2).toInt()) / 86400.0;
            // A step back after 0.99 of a day (23:45:36) counts as a new day: 23:59:59 then
            // 00:00:01 moves to the next day.
            if (t < prev && prev > 0.99)
                ++days;
            prev = t;
            f.Time = date + t + days;
            // Every B record counts; the first one also becomes First.
            if (s.Count++ == 0)
                s.First = f;
            s.Last = f;
        }
    }
    return s;
}

} // namespace

TEST(IgcReader, EveryTestDataFileReadsAsItsBRecordsSay)
{
    // testDataDir is empty when the data are not found, and the test is skipped.
    const QString dir = testkit::testDataDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "test data not found (../shared/testdata is absent)";
    const QStringList files = QDir(dir + QStringLiteral("/igc")).entryList({"*.igc", "*.IGC"}, QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 10);
    // One LoadedFlight reads all files in turn, so each read must start afresh.
    auto lf = freshFlight();
    for (const QString &name : files) {
        const QString path = dir + QStringLiteral("/igc/") + name;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(name);
        const Scan expected = scanIgc(f.readAll());
        const TrackReadResult r = ReadTrackFile(path, *lf);
        EXPECT_EQ(r.Outcome, TrackReadOutcome::Read) << qPrintable(name);
        // Any message from the reader fails the test, with the file's name.
        for (const TrackReadMessage &m : r.Messages)
            ADD_FAILURE() << qPrintable(name) << ": " << qPrintable(m.Text.German());
        // The point count must equal the number of B records.
        ASSERT_EQ(lf->TrackPointCount, expected.Count) << qPrintable(name);
        ASSERT_GT(expected.Count, 0) << qPrintable(name);
        const int n = lf->TrackPointCount;
        // 1e-9 of a day is under 0.1 ms; the angles must agree to 1e-12 radians.
        EXPECT_NEAR(lf->TrackTime[1], expected.First.Time, 1e-9) << qPrintable(name);
        EXPECT_NEAR(lf->TrackTime[n], expected.Last.Time, 1e-9) << qPrintable(name);
        EXPECT_NEAR(lf->TrackLat[1], expected.First.Lat, 1e-12) << qPrintable(name);
        EXPECT_NEAR(lf->TrackLon[1], expected.First.Lon, 1e-12) << qPrintable(name);
        EXPECT_NEAR(lf->TrackLat[n], expected.Last.Lat, 1e-12) << qPrintable(name);
        EXPECT_NEAR(lf->TrackLon[n], expected.Last.Lon, 1e-12) << qPrintable(name);
    }
}

TEST(IgcReader, RealFileDetails)
{
    VTX_REQUIRE_TESTDATA(path, "igc/example.igc");
    auto lf = freshFlight();
    const TrackReadResult r = ReadTrackFile(path, *lf);
    EXPECT_TRUE(r.Messages.empty());
    EXPECT_EQ(lf->IExtCount, 3);
    EXPECT_EQ(lf->EnlIndex, 3);
    // 15 C records, the first a declaration header; the second header of
    // the file reads as a point.
    EXPECT_EQ(lf->CRecordCount(), 14);
    EXPECT_EQ(lf->FRecordCount(), 2);
    EXPECT_EQ(lf->FlightTitle, QStringLiteral("PILOT: Bloggs Bill D   16.7.2001"));
    EXPECT_EQ(lf->OtherLineCount(), 7);   // two L and five G records
    // The ENL value of the first point.
    EXPECT_EQ(lf->TrackExt[3][1], 950);
}

// Take-off and landing written as 0000000N00000000E: only the four
// turnpoints between them are declared points.
TEST(IgcReader, UndeclaredTakeOffAndLandingAreNoPoints)
{
    VTX_REQUIRE_TESTDATA(path, "igc/45bvafx1.igc");
    auto lf = freshFlight();
    ReadTrackFile(path, *lf);
    ASSERT_EQ(lf->CRecordCount(), 4);
    EXPECT_DOUBLE_EQ(lf->CRecordPoints.front().Lat, radOf(44, 15173));
    EXPECT_DOUBLE_EQ(lf->CRecordPoints.back().Lon, radOf(5, 55772));
}

TEST(IgcReader, PilotNumberFromTheDigitsBeforeTheExtension)
{
    const struct {
        const char *file;
        int number;
    } cases[] = {
        {"C:/Tasks/Task3_017.igc", 17}, {"/tmp/42.IGC", 42}, {"pilot12a.igc", 0},   // the digits must end the name
        {"/tmp/12/track.igc", 0},       {"1.2.igc", 2},      {"99999999999.igc", 0},   // too long for a number
    };
    // Only digits that end the stem count: "1.2" gives 2, digits followed by a letter give 0, a
    // digit run in a folder gives 0, and eleven digits give 0.
    for (const auto &c : cases)
        EXPECT_EQ(PilotNumberOfFileName(QString::fromLatin1(c.file)), c.number) << c.file;

    auto lf = freshFlight();
    // A preset 5 must be replaced by the number from the name.
    lf->TrackPilotNumber = 5;
    ReadTrack(QStringLiteral("/tmp/Run_117.igc"),
              igc({Header[0], Header[1], bRec("100000", 47, 0, 'N', 9, 0, 'E')}), *lf);
    EXPECT_EQ(lf->TrackPilotNumber, 117);
    // A name without such digits resets it to 0, even for a file without B records.
    ReadTrack(QStringLiteral("/tmp/flight.igc"), igc({Header[0], Header[1]}), *lf);
    EXPECT_EQ(lf->TrackPilotNumber, 0);
}

// A line of megabytes is one faulty line: reported with its number and its
// beginning only, kept as no record, and the lines after it are read. Up to
// a thousand characters a line is still a record; a record the reader passes
// over is passed over whatever its length.
TEST(IgcReader, AVeryLongLineIsOneFaultyLineShownByItsBeginning)
{
    // B, H and L lines of 3 Mi characters and an L line of 1001 are faulty; an L line of exactly
    // 1000 is kept as an other line, and a K line of any length is passed over.
    const struct {
        char record;
        qsizetype length;
        bool faulty;
    } cases[] = {{'B', 3 << 20, true},  {'H', 3 << 20, true}, {'L', 3 << 20, true},
                 {'L', 1000, false},    {'L', 1001, true},    {'K', 3 << 20, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.record << " " << c.length);
        const QString line = QLatin1Char(c.record) + QString(c.length - 1, u'B');
        auto lf = freshFlight();
        const TrackReadResult r = ReadTrack(QStringLiteral("a.igc"),
                                            igc({Header[0], line, Header[1], bRec("100000", 47, 0, 'N', 8, 0, 'E'),
                                                 bRec("100001", 47, 0, 'N', 8, 0, 'E')}),
                                            *lf);
        EXPECT_EQ(r.Outcome, TrackReadOutcome::Read);
        EXPECT_EQ(lf->TrackPointCount, 2);
        EXPECT_EQ(lf->BRecordLineNumbers[1], 4);
        // The text list keeps every line of the file.
        ASSERT_EQ(lf->IgcTextLines.size(), 5);
        // span(1) keeps the full length of the long line.
        EXPECT_EQ(lf->IgcTextLines.span(1).Length, static_cast<uint32_t>(c.length));
        if (!c.faulty) {
            EXPECT_TRUE(r.Messages.empty());
            EXPECT_EQ(lf->OtherLines, c.record == 'L' ? QStringList{line} : QStringList());
            continue;
        }
        EXPECT_EQ(lf->HeaderLines, QStringList({Header[0], Header[1]}));
        EXPECT_TRUE(lf->OtherLines.isEmpty());
        ASSERT_EQ(r.Messages.size(), 1u);
        const TrackReadMessage &m = r.Messages[0];
        EXPECT_EQ(m.LineNumber, 2);
        EXPECT_FALSE(m.EndedReading);
        // The message shows the first 200 characters and an ellipsis.
        EXPECT_EQ(m.Line, line.left(200) + QChar(0x2026));
        EXPECT_EQ(m.ErrorText,
                  QStringLiteral("Zeile mit %1 Zeichen ist zu lang für einen IGC-Datensatz (höchstens 1000)").arg(c.length));
        // A text of the program's own: its words go through the translation.
        const QString marked = m.Text.Render([](const QString &german) { return u'<' + german + u'>'; });
        EXPECT_TRUE(marked.contains(
            QStringLiteral("<Zeile mit> %1 <Zeichen ist zu lang für einen IGC-Datensatz> (<höchstens> 1000)").arg(c.length)))
            << qPrintable(marked);
        EXPECT_EQ(m.Text.German(), QStringLiteral("Fehler beim Einlesen der IGC-Datei\nEConvertError:  ") + m.ErrorText
                                       + QStringLiteral("\nLetzte gelesene Zeile: ") + m.Line
                                       + QStringLiteral("\nZeilen Nummer in der IGC-Datei: 2"));
        // The text list's excerpt of the long line is the same cut.
        EXPECT_EQ(lf->IgcTextLines.excerpt(1), m.Line);
    }
}
