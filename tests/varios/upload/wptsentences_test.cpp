// Waypoint sentences, records and read-back answers of every instrument
// family of the waypoint upload, without a window.

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/instruments/flytec/flytecwaypoints.h"
#include "mainprogram/instruments/upload/uploadsentences.h"
#include "mainprogram/instruments/upload/wptuploadtext.h"
#include "platform/codepage.h"
#include "tests/varios/sims/pmlrsim.h"

#include <gtest/gtest.h>

namespace {

// Builds a waypoint from degrees and stores Lat and Lon in radians, so 47.5 becomes 47.5 *
// DegToRad; name and description are taken as given, with no case change or padding.
TWpt Wpt(const QString &name, const QString &desc, double latDeg, double lonDeg, int alt)
{
    TWpt w;
    w.Name = name;
    w.Description = desc;
    w.Lat = latDeg * DegToRad;
    w.Lon = lonDeg * DegToRad;
    w.Altitude = alt;
    return w;
}

// The reference waypoint: 47.5° N is 47°30.000' and 11.25° E is 11°15.000', which the expected
// sentences show as 4730.000 and 01115.000.
TWpt Ziel1()
{
    return Wpt(QStringLiteral("Ziel1"), QStringLiteral("Landeplatz"), 47.5, 11.25, 1720);
}

// Compares the framed line as Latin-1 text, so each expected string holds the whole tail: "*", two
// hex checksum digits and CR LF.
QString Line(const QString &sentence)
{
    return QString::fromLatin1(NmeaLine(sentence));
}

} // namespace

TEST(WptUploadText, SentencesOfEveryFamilyForZiel1)
{
    // The Compeo name field is 17 characters of upper case: "ZIEL1" padded to 7, then
    // "LANDEPLATZ". An empty field comes before it and four altitude digits after it.
    EXPECT_EQ(Line(CompeoWaypointSentence(Ziel1())),
              QStringLiteral("$PBRWPR,4730.000,N,01115.000,E,,ZIEL1  LANDEPLATZ,1720*38\r\n"));
    // The Flytec 6015 line keeps case, joins name and description with a space, and writes degrees
    // ' minutes. The altitude is right-justified to six characters ("  1720") before the fixed
    // last field.
    EXPECT_EQ(Flytec6015WaypointLine(Ziel1()), QStringLiteral("Ziel1 Landeplatz;N  47'30.000;E  11'15.000;  1720;   400"));
    // GPWPL pads the name to six, puts a "6" after it, then pads the description to 22: the 10
    // characters of "Landeplatz" plus 12 blanks.
    EXPECT_EQ(Line(GpwplSentence(Ziel1(), false)),
              QStringLiteral("$GPWPL,4730.000,N,01115.000,E,Ziel1 6Landeplatz") + QString(12, u' ') + QStringLiteral("*63\r\n"));
    // The true flag adds ",1720" before the checksum, so the checksum changes from 63 to 4B.
    EXPECT_EQ(Line(GpwplSentence(Ziel1(), true)),
              QStringLiteral("$GPWPL,4730.000,N,01115.000,E,Ziel1 6Landeplatz") + QString(12, u' ') + QStringLiteral(",1720*4B\r\n"));
    EXPECT_EQ(Line(PfmwprSentence(Ziel1())),
              QStringLiteral("$PFMWPR,4730.000,N,01115.000,E,,ZIEL1  LANDEPLATZ,1720*23\r\n"));
    EXPECT_EQ(XctWaypointRecord(Ziel1()).toHex(' ').toUpper(),
              QByteArray("40 40 57 50 81 06 B8 5A 49 45 4C 31 20 20 20 20 20 20 43 43 00 00 48 59 04 AC 07 01 AC 0D 0A"));
}

TEST(WptUploadText, XctWestAndBelowSeaLevel)
{
    const QByteArray r = XctWaypointRecord(Wpt(QStringLiteral("Ziel1"), QString(), 47.5, -11.25, -5));
    // The record must keep its fixed size even with a negative altitude and a west longitude.
    ASSERT_EQ(r.size(), XctRecordSize);
    // Bytes 5 and 6 hold the altitude high byte first, as 06 B8 = 1720 does for Ziel1. So -5 must
    // appear in two's complement as FFFB.
    EXPECT_EQ(r.mid(5, 2).toHex().toUpper(), QByteArray("FFFB"));
    // The three bytes from 25 on are the ones the west longitude changes; the sign must reach the
    // top byte.
    EXPECT_EQ(r.mid(25, 3).toHex().toUpper(), QByteArray("54F8FE"));
    // Byte 28 is the exclusive or of bytes 2 to 27, so the two leading bytes are left out of the
    // check.
    quint8 x = 0;
    for (int i = 2; i < 28; ++i)
        x ^= quint8(r[i]);
    EXPECT_EQ(quint8(r[28]), x);
}

TEST(WptUploadText, PilotIdWaypointPerFamily)
{
    // Compeo writes the pilot ID with a leading "-" and puts it at 0/0 with hemispheres S and W.
    EXPECT_EQ(Line(CompeoWaypointSentence(PilotIdWaypoint(WptKindCompeo, 42))),
              QStringLiteral("$PBRWPR,0000.000,S,00000.000,W,,-42    PILOT-IDEN,0000*43\r\n"));
    // Flymaster SD writes the bare number, padded to the same seven-character start as the Compeo
    // field.
    EXPECT_EQ(Line(PfmwprSentence(PilotIdWaypoint(WptKindFlymasterSd, 42))),
              QStringLiteral("$PFMWPR,0000.000,S,00000.000,W,,42     PILOT-IDEN,0000*55\r\n"));
    // MLR goes through GPWPL with "-" and the 22-character description "PILOT-IDENTIFICATION" plus
    // two blanks; there the hemispheres at zero are N and E.
    EXPECT_EQ(Line(GpwplSentence(PilotIdWaypoint(WptKindMlr, 42), false)),
              QStringLiteral("$GPWPL,0000.000,N,00000.000,E,-42   6PILOT-IDENTIFICATION  *1F\r\n"));
    EXPECT_TRUE(Flytec6015WaypointLine(PilotIdWaypoint(WptKindFlytec6015, 42))
                    .startsWith(QStringLiteral("-42    PILOT-IDE;N   0'00.000;E   0'00.000;")));
    // Each kind has its own prefix in a six-character name: "_" for XCT and none for Flymaster B1.
    EXPECT_EQ(PilotIdName(WptKindXct, 42), QStringLiteral("_42   "));
    EXPECT_EQ(PilotIdName(WptKindFlymasterB1, 42), QStringLiteral("42    "));
    // A prefix and number that fill six characters stay whole; longer ones are cut, so 123456
    // becomes "-12345".
    EXPECT_EQ(PilotIdName(WptKindCompeo, 99999), QStringLiteral("-99999"));
    EXPECT_EQ(PilotIdName(WptKindGarmin, 123456), QStringLiteral("-12345"));
}

TEST(WptUploadText, TextAndNumberRules)
{
    struct Case {
        const char *what;
        QString got;
        QString want;
    };
    // Each case carries a label that is printed when it fails, so a single loop shows which rule
    // broke.
    const Case cases[] = {
        {"umlaut removed", UploadText(QStringLiteral("Zürich-Ost"), 6), QStringLiteral("ZRICH-")},
        {"filled", UploadText(QStringLiteral("ab"), 4), QStringLiteral("AB  ")},
        {"field characters blank", UploadText(QStringLiteral("a,b*c$d"), 7), QStringLiteral("A B C D")},
        {"altitude 12000", UploadAltitude(12000), QStringLiteral("9999")},
        {"altitude -50", UploadAltitude(-50), QStringLiteral("0000")},
        {"altitude 7", UploadAltitude(7), QStringLiteral("0007")},
        {"lat carry", UploadLatitude((47 + 59.9996 / 60) * DegToRad), QStringLiteral("4800.000")},
        {"lat one digit", UploadLatitude(-(7 + 5.5 / 60) * DegToRad), QStringLiteral("0705.500")},
        {"lon one digit", UploadLongitude((8 + 0.25 / 60) * DegToRad), QStringLiteral("00800.250")},
        {"lon three digits", UploadLongitude(-(123 + 0.25 / 60) * DegToRad), QStringLiteral("12300.250")},
        {"apostrophe carry", FormatDegMinApostrophe((47 + 59.9996 / 60) * DegToRad), QStringLiteral("  48'00.000")},
        {"apostrophe 9.9996", FormatDegMinApostrophe((11 + 9.9996 / 60) * DegToRad), QStringLiteral("  11'10.000")},
        {"apostrophe 9.9994", FormatDegMinApostrophe((11 + 9.9994 / 60) * DegToRad), QStringLiteral("  11'09.999")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(WptUploadText, HemispheresAtZeroAndSpecialNames)
{
    const TWpt zero = Wpt(QStringLiteral("Null"), QString(), 0, 0, 0);
    // At exactly zero, Compeo and Flymaster write S and W, while GPWPL and Flytec write N and E.
    EXPECT_TRUE(CompeoWaypointSentence(zero).startsWith(QStringLiteral("$PBRWPR,0000.000,S,00000.000,W,")));
    EXPECT_TRUE(PfmwprSentence(zero).startsWith(QStringLiteral("$PFMWPR,0000.000,S,00000.000,W,")));
    EXPECT_TRUE(GpwplSentence(zero, false).startsWith(QStringLiteral("$GPWPL,0000.000,N,00000.000,E,")));
    EXPECT_TRUE(Flytec6015WaypointLine(zero).contains(QStringLiteral(";N   0'00.000;E   0'00.000;")));

    // The name has an umlaut, the description has the Flytec field separator, and the altitude is
    // above the four-digit range.
    const TWpt zurich = Wpt(QStringLiteral("Zürich-Ost"), QStringLiteral("a;b"), 47, 8, 12000);
    const QString line = Flytec6015WaypointLine(zurich);
    // Flytec keeps the ü and the case, and turns ";" into a blank because ";" separates its
    // fields.
    EXPECT_TRUE(line.startsWith(QStringLiteral("Zürich-Ost a b  ;"))) << qPrintable(line);
    // Flytec does not clamp the altitude: 12000 is written in full.
    EXPECT_TRUE(line.endsWith(QStringLiteral("; 12000;   400")));
    // In code page 1252 the ü is the single byte 0xFC, so it survives the upload encoding.
    EXPECT_TRUE(rtl::Encode(line, rtl::CodePage::Cp1252).contains(char(0xFC)));
    // Compeo drops the ü, keeps ";" and clamps the altitude to 9999.
    EXPECT_TRUE(CompeoWaypointSentence(zurich).contains(QStringLiteral(",,ZRICH- A;B       ,9999")));
    // A GPWPL name longer than six characters is not cut, and the "6" follows it directly.
    EXPECT_TRUE(GpwplSentence(Wpt(QStringLiteral("Achtchar"), QString(), 1, 1, 0), false).contains(QStringLiteral(",Achtchar6")));
}

TEST(WptUploadText, VerdictLines)
{
    ReadBackTally t;
    t.WptReadCount = 3;
    // With no pilot ID counted, the verdict gives the waypoint count and the not-found line.
    EXPECT_EQ(PilotIdVerdict(t), (QStringList{"Anzahl WPTs: 3", "***Keine Pilot-ID gefunden***"}));
    QStringList memo;
    // The blanks around the name are trimmed before it goes into the memo.
    t.AddPilotId(QStringLiteral(" -42   "), memo);
    EXPECT_EQ(memo, QStringList{"PilotID Wpt: -42"});
    EXPECT_EQ(PilotIdVerdict(t).last(), QStringLiteral("***Pilot-ID OK***"));
    t.AddPilotId(QStringLiteral("-42"), memo);
    // A second pilot ID turns the verdict from OK to multiple.
    EXPECT_EQ(PilotIdVerdict(t).last(), QStringLiteral("***Mehrfache Pilot-IDs gefunden***"));
}

TEST(CompeoAnswers, FlowControlLinesAndMenuMode)
{
    // The XOFF byte sets Xoff and is taken out of the text. The unfinished line waits for more
    // bytes.
    PbrLineCollector rx(true);
    auto r = rx.Feed(QByteArray("$PBRSNP,Comp") + PbrXoff);
    EXPECT_TRUE(r.Xoff);
    EXPECT_TRUE(r.Lines.isEmpty());
    // XON clears Xoff, and CR LF ends the line, which is joined from both feeds. Bytes after it
    // stay pending.
    r = rx.Feed(QByteArray("eo,1234") + PbrXon + "\r\nrest");
    EXPECT_FALSE(r.Xoff);
    EXPECT_EQ(r.Lines, QStringList{"$PBRSNP,Compeo,1234"});
    EXPECT_EQ(rx.Pending(), QByteArray("rest"));
    // Four zero bytes report that the instrument is not in menu mode and drop the pending bytes.
    r = rx.Feed(QByteArray(4, '\0'));
    EXPECT_TRUE(r.NotInMenuMode);
    EXPECT_TRUE(rx.Pending().isEmpty());
}

TEST(CompeoAnswers, ReadBackCountsPilotIds)
{
    // Name field from the 39th character on.
    const auto wps = [](const QString &name) {
        // The one comma from QString(38 - 37) moves the name to index 38. The ASSERT below checks
        // this, so a changed prefix fails there first.
        return QStringLiteral("$PBRWPS,4730.000,N,01115.000,E,,,,,,,") + QString(38 - 37, u',') + name.leftJustified(17, u' ')
            + QStringLiteral(",1720");
    };
    ASSERT_EQ(wps(QStringLiteral("X")).indexOf(u'X'), 38);
    // Each pass reads one ordinary waypoint and then `ids` pilot-ID waypoints. Pilot IDs count as
    // waypoints read, and each one adds a memo line.
    for (int ids : {0, 1, 2}) {
        ReadBackTally t;
        QStringList memo;
        EvaluateCompeoLine(wps(QStringLiteral("ZIEL1  LANDEPLATZ")), t, memo);
        for (int i = 0; i < ids; ++i)
            EvaluateCompeoLine(wps(QStringLiteral("-42    PILOT-IDEN")), t, memo);
        EXPECT_EQ(t.WptReadCount, 1 + ids);
        EXPECT_EQ(t.PilotIdCount, ids);
        EXPECT_EQ(memo.size(), ids);
    }
    ReadBackTally t;
    QStringList memo;
    // A PBRSNP line goes to the memo without "$PBRSNP,", checksum included.
    EvaluateCompeoLine(QStringLiteral("$PBRSNP,Compeo,00123,1.53*2A"), t, memo);
    EXPECT_EQ(memo, QStringList{"Compeo,00123,1.53*2A"});
}

TEST(Flytec6015Answers, IdentificationSerialAndFirmware)
{
    Flytec6015Receiver rx;
    ReadBackTally t;
    QStringList memo;
    // The instrument name and the serial line come first; the memo line appears only once the
    // firmware line arrives in the next feed.
    rx.Feed("IQ Basic\r\nRPA_00_10270000\r\n", false, t, memo);
    rx.Feed("RPA_02_B204\r\n", false, t, memo);
    ASSERT_FALSE(memo.isEmpty());
    EXPECT_EQ(memo.last(), QStringLiteral("IQ Basic  Seriennummer: 10000  Firmware Version: 1.2.02"));
    // No lines are left buffered once the identification is complete.
    EXPECT_EQ(rx.LineCount(), 0);

    memo.clear();
    rx.Feed("IQ Basic\r\nRPA_00_10270000\r\nRPA_02_B004\r\n", false, t, memo);
    // A repeated identification with firmware line "RPA_02_B004" ends in the unsupported-firmware
    // message instead.
    EXPECT_EQ(memo.last(), QStringLiteral("Firmware nicht unterstützt, bitte Firmware Update durchführen"));
}

TEST(Flytec6015Answers, SplitReadBackCountsEachLineOnce)
{
    for (int ids : {0, 1, 2}) {
        // This line is 56 characters plus CR LF, so the split at 70 falls 12 bytes into the first
        // pilot-ID line. With no pilot IDs, the whole 65-byte answer goes in the first feed and
        // the second feed is empty.
        QByteArray answer = "Ziel1 Landeplatz;N  47'30.000;E  11'15.000;  1720;   400\r\n";
        for (int i = 0; i < ids; ++i)
            answer += "-42    PILOT-IDE;N   0'00.000;E   0'00.000;     0;   400\r\n";
        answer += " Done\r\n";
        Flytec6015Receiver rx;
        ReadBackTally t;
        QStringList memo;
        rx.Feed(answer.left(70), true, t, memo);
        rx.Feed(answer.mid(70), true, t, memo);
        EXPECT_EQ(t.WptReadCount, 1 + ids);
        EXPECT_EQ(t.PilotIdCount, ids);
    }
    Flytec6015Receiver rx;
    ReadBackTally t;
    QStringList memo;
    // "No Data" and " Done" are not counted as waypoints.
    rx.Feed("No Data\r\n Done\r\n", true, t, memo);
    EXPECT_EQ(t.WptReadCount, 0);
}

namespace {
// The byte sum that closes every record of the list, 16 bits, high byte first.
// A waypoint record of the read-back as the instrument frames it: 0x8B, its
// number, "W", 0x01, 0x00, the count, 22 bytes per waypoint (the name
// first), the byte sum. `crlfAt` >= 0: the data holds CR LF there.
QByteArray MlrRecord(const QList<QByteArray> &names, int crlfAt = -1, int count = -1, quint8 number = 2)
{
    // The body starts with the zero byte and the count. Passing `count` lets a record claim more
    // names than it holds.
    QByteArray body;
    body += char(0);
    body += char(count >= 0 ? count : names.size());
    for (const QByteArray &n : names)
        body += n.leftJustified(6, ' ') + QByteArray(16, char(0x11));
    // The place counts from the record's first byte (0x8B, number, "W", 0x01).
    if (crlfAt >= 0) {
        // The body starts after the four head bytes, hence -4. For example, crlfAt 38 is body
        // index 34: the zero byte and count, 22 bytes, then 10 bytes into the second waypoint.
        body[crlfAt - 4] = '\r';
        body[crlfAt - 3] = '\n';
    }
    return pmlrsim::Record(number, 'W', body);
}

// "$PMLR,IDGPS,01,<text>,*" and the exclusive or of the characters between
// "$" and "*".
QByteArray IdLine(const QByteArray &text, const QByteArray &checksum = {})
{
    const QByteArray body = "PMLR,IDGPS,01," + text + ",";
    quint8 x = 0;
    for (const char c : body)
        x ^= quint8(c);
    // The exclusive or as two upper-case hex digits. A non-empty `checksum` replaces it, to send a
    // damaged line.
    const QByteArray sum = QByteArray::number(x, 16).toUpper().rightJustified(2, '0');
    return "$" + body + "*" + (checksum.isEmpty() ? sum : checksum);
}
} // namespace

// Each identification line is answered, the first one shown; one that came
// damaged (its checksum wrong) is none but answered all the same, the
// checksum "?:" is taken.
TEST(MlrAnswers, IdentificationShownOnceAnsweredEachTime)
{
    MlrAnswerReader rx;
    ReadBackTally t;
    const QByteArray id = IdLine("MLR-SP24XC V3");
    // The GPRMC line is not an identification and adds nothing.
    auto r = rx.Feed("$GPRMC,x\r\n" + id + "\r\n" + id + "\r\n", t);
    // mid(15) skips "$PMLR,IDGPS,01,", so the memo holds the text from there on, checksum
    // included.
    EXPECT_EQ(r.Memo, QStringList{QString::fromLatin1(id.mid(15))});
    EXPECT_TRUE(r.Identified);
    // Each identification line is counted as answered, the repeated one too.
    EXPECT_EQ(r.EndOfCommunication, 2);

    rx.Restart();
    r = rx.Feed(IdLine("MLR-SP24XC V3", "00") + "\r\n", t);
    EXPECT_FALSE(r.Identified);
    EXPECT_TRUE(r.Memo.isEmpty());
    EXPECT_EQ(r.EndOfCommunication, 1);
    r = rx.Feed(IdLine("SKYTRAXX 2.0", "?:") + "\r\n", t);
    EXPECT_TRUE(r.Identified);
    EXPECT_EQ(r.EndOfCommunication, 1);
}

TEST(MlrAnswers, ReadBackVerdictsInOneEvent)
{
    for (int ids : {0, 1, 2}) {
        QList<QByteArray> names{"FINALE", "Ziel1"};
        for (int i = 0; i < ids; ++i)
            names << "-42";
        // A CR LF inside the binary data of the second waypoint.
        const QByteArray record = MlrRecord(names, 6 + 22 + 10);
        MlrAnswerReader rx;
        ReadBackTally t;
        const auto r = rx.Feed("DEBUT\r\n" + record + "\r\nFIN\r\n", t);
        EXPECT_TRUE(r.StartRecord);
        EXPECT_TRUE(r.EndRecord) << ids;
        EXPECT_EQ(t.PilotIdCount, ids);
        EXPECT_EQ(r.EndOfCommunication, 1);
        EXPECT_EQ(r.CorruptRecords, 0);
    }
}

TEST(MlrAnswers, ShortRecordWaitsForMoreBytesAndNeverReadsPast)
{
    MlrAnswerReader rx;
    ReadBackTally t;
    // The CR LF at 20 falls in the first waypoint's data, 8 bytes past its name.
    const QByteArray record = MlrRecord({"-7", "-8"}, 20);
    rx.Feed("DEBUT\r\n", t);
    // The first 22 bytes stop inside the first waypoint, so nothing may be counted yet.
    auto r = rx.Feed(record.left(22), t);
    EXPECT_EQ(t.PilotIdCount, 0);
    r = rx.Feed(record.mid(22) + "\r\nFIN\r\n", t);
    EXPECT_EQ(t.PilotIdCount, 2);
    EXPECT_TRUE(r.EndRecord);
    EXPECT_EQ(r.CorruptRecords, 0);
}

// A record that claims more names than come before the end line is corrupt:
// the end line is never part of a record, so the read-back ends.
TEST(MlrAnswers, ACountTheRecordCannotHoldEndsItAtTheEndLine)
{
    const struct {
        const char *name;
        QByteArray end;
    } ends[] = {
        {"bare end line", "FIN"},
        {"end record", pmlrsim::Record(3, 'T', "FIN")},
    };
    for (const auto &e : ends) {
        SCOPED_TRACE(e.name);
        MlrAnswerReader rx;
        ReadBackTally t;
        // A count of 200 claims 4400 bytes of waypoints. Nothing after it completes the record, so
        // the feed must not report an end.
        EXPECT_FALSE(rx.Feed("DEBUT\r\n" + MlrRecord({"-1"}, -1, 200) + "\r\n", t).EndRecord);
        const MlrAnswerReader::Result r = rx.Feed(e.end + "\r\n", t);
        EXPECT_TRUE(r.EndRecord);
        EXPECT_EQ(r.CorruptRecords, 1);
        EXPECT_EQ(r.EndOfCommunication, 1);
        EXPECT_EQ(t.PilotIdCount, 0);
        // After the end line the reader is out of the records, whichever of the two forms the end
        // took.
        EXPECT_FALSE(rx.InRecords());
    }
    // A start line in the middle is no piece of the record either: the
    // records after it are read.
    MlrAnswerReader rx;
    ReadBackTally t;
    const MlrAnswerReader::Result r =
        rx.Feed("DEBUT\r\n" + MlrRecord({"-1"}, -1, 3) + "\r\nDEBUT\r\n" + MlrRecord({"-7"}) + "\r\nFIN\r\n", t);
    EXPECT_EQ(r.CorruptRecords, 1);
    EXPECT_TRUE(r.EndRecord);
    EXPECT_EQ(t.PilotIdCount, 1);
}

// Every record begins with its head (0x8B, number, kind) and holds its
// waypoints: a damaged one is counted and dropped, and the good ones after
// it are read, whatever follows it.
TEST(MlrAnswers, ADamagedRecordSwallowsNoGoodOne)
{
    const QByteArray good = MlrRecord({"-42", "WP2"}, -1, -1, 3);
    QByteArray headless = MlrRecord({"-43"}, -1, -1, 4);
    // Inverting every bit of the first byte makes the head no longer match.
    headless[0] = char(~quint8(headless[0]));
    const struct {
        const char *what;
        QByteArray damaged;
    } cases[] = {
        {"claims 3 names, holds 1", MlrRecord({"-1"}, -1, 3)},
        {"its head changed on the way", headless},
        {"cut off in its names", MlrRecord({"-1", "-2"}).left(6 + 22 + 3)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MlrAnswerReader rx;
        ReadBackTally t;
        const MlrAnswerReader::Result r = rx.Feed("DEBUT\r\n" + c.damaged + "\r\n" + good + "\r\nFIN\r\n", t);
        EXPECT_EQ(r.CorruptRecords, 1);
        EXPECT_EQ(t.PilotIdCount, 1);
        EXPECT_TRUE(r.Memo.contains(QStringLiteral("PilotID Wpt: -42")));
        EXPECT_TRUE(r.EndRecord);
    }
    // A start line that came damaged: the waypoints after it are dropped,
    // not taken for a list without a pilot ID.
    MlrAnswerReader rx;
    ReadBackTally t;
    // A start record holding "DEBXT" instead of the start word is counted as corrupt. The good
    // record after it gives no pilot ID.
    const MlrAnswerReader::Result r = rx.Feed(pmlrsim::Record(1, 'T', "DEBXT") + "\r\n" + good + "\r\nFIN\r\n", t);
    EXPECT_EQ(r.CorruptRecords, 1);
    EXPECT_EQ(t.PilotIdCount, 0);
    EXPECT_TRUE(r.EndRecord);
}

// Of a waypoint record only what the instrument defines is read: 0x8B, "W",
// the count and 22 bytes per waypoint. Its fourth byte, a sum after the
// waypoints or more bytes there are the instrument's own business.
TEST(MlrAnswers, ARecordIsReadByWhatTheInstrumentDefines)
{
    const auto record = [](char fourth, const QByteArray &tail) {
        QByteArray r;
        // The head is built by hand so the fourth byte and the tail can vary; number 2 and count 2
        // match the two names.
        r.append(char(0x8B)).append(char(2)).append('W').append(fourth).append(char(0)).append(char(2));
        for (const QByteArray name : {QByteArray("-42"), QByteArray("WP2")})
            r += name.leftJustified(6, ' ') + QByteArray(16, char(0x11));
        return r + tail;
    };
    const struct {
        const char *what;
        QByteArray record;
    } cases[] = {
        {"as the read-out's records, with a sum", MlrRecord({"-42", "WP2"})},
        {"another fourth byte", record(0x02, QByteArray("\x07\x1d", 2))},
        {"no sum", record(0x01, {})},
        {"a sum that is not the byte sum", record(0x01, QByteArray("\x00\x00", 2))},
        {"more bytes after the waypoints", record(0x01, "12345")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MlrAnswerReader rx;
        ReadBackTally t;
        const MlrAnswerReader::Result r = rx.Feed("DEBUT\r\n" + c.record + "\r\nFIN\r\n", t);
        // None of these variants may be counted as corrupt. Each must yield the "-42" pilot ID.
        EXPECT_EQ(r.CorruptRecords, 0);
        EXPECT_EQ(t.PilotIdCount, 1);
        EXPECT_TRUE(r.Memo.contains(QStringLiteral("PilotID Wpt: -42")));
        EXPECT_TRUE(r.EndRecord);
    }
}

TEST(FlymasterAnswers, WaypointListField6)
{
    for (int ids : {0, 1, 2}) {
        // The name is field 6 when "$PFMWPL" counts as field 0, after the altitude.
        QByteArray text = "$PFMWPL,4730.000,N,01115.000,E,1720,ZIEL1  LANDEPLATZ*11\r\n";
        for (int i = 0; i < ids; ++i)
            text += "$PFMWPL,0000.000,S,00000.000,W,0,42     PILOT-IDEN*22\r\n";
        // The PFMSNP line is not a waypoint and leaves the count unchanged.
        text += "$PFMSNP,ignored*00\r\n";
        ReadBackTally t;
        QStringList memo;
        EvaluatePfmwplText(text, t, memo);
        EXPECT_EQ(t.WptReadCount, 1 + ids);
        EXPECT_EQ(t.PilotIdCount, ids);
    }
    // The memo line is the sentence without "$PFMSNP,".
    EXPECT_EQ(PfmsnpMemoLine(QStringLiteral("$PFMSNP,B1NAV,,12345,1.10")), QStringLiteral("B1NAV,,12345,1.10"));
    EXPECT_TRUE(XctAnswerOk("OK\r\n"));
    // Only the letters "OK" are accepted; a digit zero in place of the O is not.
    EXPECT_FALSE(XctAnswerOk("0K\r\n"));
}
