// The VolLogger's answers evaluated: status lines, track downloads, memory
// dumps, the track list and the IGC file of one track.

#include "mainprogram/flight/gsigner.h"
#include "mainprogram/flight/igcheader.h"
#include "mainprogram/instruments/vollogger/vollogevaluation.h"
#include "mainprogram/varios/vollogger/vollogigc.h"
#include "sims/volloggersim.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Each line of a track download, as VolLogEvaluateTracks splits it. These are the lines that
// VolLogListTracks and VolLogIgcLines take.
QStringList TrackLines(const QByteArray &answer)
{
    return VolLogEvaluateTracks(answer).Lines;
}

// The names from the header dialog. They differ from the ones the simulated logger writes (Hans
// Mueller, Alpha 7, D-1234), so the IGC tests can tell which source each H line came from.
TIgcHeader Header()
{
    TIgcHeader h;
    h.IgcPilot = QStringLiteral("Erika Muster");
    h.IgcGliderType = QStringLiteral("Beta 2");
    h.IgcGliderId = QStringLiteral("B2-9");
    h.IgcCompetitionId = QStringLiteral("DHV-XC-2011");
    h.IgcClass = QStringLiteral("Paraglider open");
    h.IgcSite = QStringLiteral("Brauneck");
    return h;
}

// A Tuesday, 16 December 2008, 10:11:12 local.
const rtl::TDateTime Tuesday = rtl::EncodeDate(2008, 12, 16) + rtl::EncodeTime(10, 11, 12, 0);

} // namespace

// Each case fixes four things: the page count read from the status, whether a GliderID line was
// seen, how many lines were kept, and the error text. In the lower-case case, the trailing "rest"
// without CR LF adds no line, so only 1 is counted.
TEST(VolLogEvaluation, StatusLinesPagesAndGliderId)
{
    // pages is empty when no count was read; an empty error means the parse raised none.
    const struct {
        const char *name;
        QByteArray answer;
        std::optional<int> pages;
        bool gliderId;
        int lines;
        QString error;
    } cases[] = {
        {"page count", volloggersim::StatusAnswer("00000120"), 120, true, 5, {}},
        // The evaluation ends at the line: the glider ID after it is not seen.
        {"field no number", volloggersim::StatusAnswer("0000X120"), std::nullopt, false, 3,
         QStringLiteral("'0000X120' is not a valid integer value")},
        {"lower case, rest without CR LF", "dataflash used: 00000007\r\nrest", 7, false, 1, {}},
        {"empty line", "\r\nGliderID: x\r\n", std::nullopt, true, 2, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const VolLogStatusResult r = VolLogEvaluateStatus(c.answer);
        EXPECT_EQ(r.Pages, c.pages);
        EXPECT_EQ(r.GliderId, c.gliderId);
        EXPECT_EQ(r.Lines.size(), c.lines);
        EXPECT_EQ(r.Error, c.error);
    }
}

// The answer is grown past 30000 bytes of B records, with the seconds cycling 00 to 59. It ends in
// an unended line that never becomes a line, so the last line is "GABC".
TEST(VolLogEvaluation, TracksRenameTheARecordAndShowEveryStepthBRecord)
{
    QByteArray answer = "AVLG001 VolLogger\r\nAXVL002 X\r\nHFDTE030808\r\n";
    for (int i = 0; answer.size() < 30000; ++i)
        answer += "B0900" + QByteArray::number(i % 60).rightJustified(2, '0') + "4708100N00928120EA0120001300\r\n";
    answer += "GABC\r\nunended";
    const VolLogTrackResult r = VolLogEvaluateTracks(answer);
    EXPECT_EQ(r.Step, 2);
    // An A record's first four characters become "AXVT " whatever its maker code was. So "AVLG001"
    // becomes "AXVT 001", and so does the "AXVL002" line.
    EXPECT_EQ(r.Lines[0], QStringLiteral("AXVT 001 VolLogger"));
    EXPECT_EQ(r.Lines[1], QStringLiteral("AXVT 002 X"));
    EXPECT_EQ(r.Lines.last(), QStringLiteral("GABC"));
    const int bRecords = int(r.Lines.filter(QRegularExpression(QStringLiteral("^B"))).size());
    // With Step 2, the memo keeps half the B records and every other line; the next line checks
    // that no non-B line is lost.
    EXPECT_EQ(r.MemoLines.filter(QRegularExpression(QStringLiteral("^B"))).size(), bRecords / 2);
    EXPECT_EQ(r.MemoLines.size() - bRecords / 2, r.Lines.size() - bRecords);
    EXPECT_EQ(r.MemoLines[3], r.Lines[4]);   // the second B record

    // Answers up to 24999 bytes are shown whole; the roughly 30000-byte answer above gets step 2.
    EXPECT_EQ(VolLogShowStep(0), 1);
    EXPECT_EQ(VolLogShowStep(24999), 1);
}

// Bytes 0 to 599 counting 0..255 cyclically. A page is 257 bytes: one byte alone on the title's
// next line, then 16 lines of 16.
TEST(VolLogEvaluation, HexPages)
{
    QByteArray answer;
    for (int i = 0; i < 600; ++i)
        answer += char(i % 256);
    EXPECT_EQ(VolLogHexPageCount(600), 2);
    // Two whole pages are 514 bytes. A page counts only when at least one byte follows it, so 514
    // gives 1 page and 515 gives 2.
    EXPECT_EQ(VolLogHexPageCount(514), 1);   // no byte after the second page
    EXPECT_EQ(VolLogHexPageCount(515), 2);
    const QByteArray dump = VolLogHexDump(answer);
    EXPECT_TRUE(dump.startsWith("\r\n\r\nSpeicherseite Nr. 0:\r\n00 \r\n01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 \r\n"));
    // Page 1 starts at index 257, whose value is 257 % 256 = 1, so its lone first byte is "01".
    EXPECT_TRUE(dump.contains("\r\n\r\nSpeicherseite Nr. 1:\r\n01 \r\n02 03"));
    EXPECT_FALSE(dump.contains("Speicherseite Nr. 2"));
    // The rest: bytes 515 .. 599 (counted from 1), the last byte left out.
    EXPECT_TRUE(dump.endsWith("\r\n\r\n" + answer.mid(514, 85) + "\r\n"));
    // 17 lines per page after its title.
    const qsizetype page1 = dump.indexOf("Speicherseite Nr. 1");
    EXPECT_EQ(dump.left(page1).count('\n'), 3 + 16 + 2);
}

TEST(VolLogEvaluation, ProgressOfADownload)
{
    // Worked numbers: track downloads count 623 bytes per page, so 37380 bytes of 120 pages is
    // 37380 / (120 × 623) = 50%. Hex dumps count 256 bytes per page, so 15360 / (120 × 256) = 50%.
    EXPECT_EQ(VolLogProgressPercent(VolLogMode::Tracks, 37380, 120), 50);
    EXPECT_EQ(VolLogProgressPercent(VolLogMode::Hex, 15360, 120), 50);
    // Progress is capped at 100. Zero pages gives 0 rather than dividing by zero.
    EXPECT_EQ(VolLogProgressPercent(VolLogMode::Tracks, 999999, 1), 100);
    EXPECT_EQ(VolLogProgressPercent(VolLogMode::Tracks, 100, 0), 0);
}

TEST(VolLogTrackList, TwoTracksAndAnEmptyOne)
{
    // A third track is added with only A, H and G lines. It is listed, but as empty.
    QStringList lines = TrackLines(volloggersim::TwoTracks(20));
    lines << QStringLiteral("AXVT 003 VolLogger") << QStringLiteral("HFDTE050808") << QStringLiteral("GAB");
    const VolLogTrackList list = VolLogListTracks(lines);
    ASSERT_TRUE(list.Error.isEmpty());
    ASSERT_EQ(list.Tracks.size(), 3u);
    // The list's A record and Usb flag come from the first track's A record. Its "USB FW2.2" tail
    // sets Usb.
    EXPECT_EQ(list.ARecord, QStringLiteral("AXVT 001 VolLogger USB FW2.2"));
    EXPECT_TRUE(list.Usb);
    // An entry gives the track number, the date from HFDTE, the first and last fix times and the
    // point count.
    EXPECT_EQ(VolLogTrackEntry(list.Tracks[0], 1),
              QStringLiteral("Track 1 03.08.2008 09:00:00 - 09:01:35 UTC 20 Punkte"));
    EXPECT_EQ(VolLogTrackEntry(list.Tracks[1], 2),
              QStringLiteral("Track 2 04.08.2008 12:00:00 - 12:01:35 UTC 20 Punkte"));
    EXPECT_EQ(VolLogTrackEntry(list.Tracks[2], 3), QStringLiteral("leerer Track, abspeichern sinnlos!"));
    // FirstLine indexes the track's A record in the lines passed in. Both simulated tracks carry
    // the same A record.
    EXPECT_EQ(lines[list.Tracks[1].FirstLine], QStringLiteral("AXVT 001 VolLogger USB FW2.2"));
}

TEST(VolLogTrackList, AnswersWithoutTheLoggersARecordOrWithBadDigits)
{
    // No "AXVT" line: nothing is listed and nothing read beyond the lines.
    EXPECT_TRUE(VolLogListTracks({QStringLiteral("AFOO"), QStringLiteral("B0900004708100N")}).Tracks.empty());
    // An empty list is handled and yields no tracks.
    EXPECT_TRUE(VolLogListTracks({}).Tracks.empty());

    QStringList lines = TrackLines(volloggersim::TwoTracks(3));
    int second = 0;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(QLatin1String("AXVT")))
            second = i;
    ASSERT_GT(second, 0);
    // The line after the second A record is that track's date line. Non-digits in its day stop the
    // listing after the first track and set an error.
    lines[second + 1] = QStringLiteral("HFDTE3X0808");
    const VolLogTrackList list = VolLogListTracks(lines);
    EXPECT_EQ(list.Tracks.size(), 1u);
    EXPECT_FALSE(list.Error.isEmpty());
}

// A download cut inside a track: that track lacks its end and says so; the
// tracks before it are whole.
TEST(VolLogTrackList, TheTrackADownloadWasCutInIsIncomplete)
{
    const QStringList lines = TrackLines(volloggersim::TwoTracks(5));
    int second = 0;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(QLatin1String("AXVT")))
            second = i;
    ASSERT_GT(second, 0);
    // The cut count is passed either inside the second track or at the very end of the lines.
    // Either way, the track holding the cut is marked incomplete.
    for (const int cut : {second + 11, int(lines.size())}) {
        SCOPED_TRACE(cut);
        const VolLogTrackList list = VolLogListTracks(lines.mid(0, cut), cut);
        ASSERT_EQ(list.Tracks.size(), 2u);
        EXPECT_FALSE(list.Tracks[0].Incomplete);
        EXPECT_TRUE(list.Tracks[1].Incomplete);
        EXPECT_TRUE(VolLogTrackEntry(list.Tracks[1], 2).endsWith(QStringLiteral(" Punkte  (unvollständig)")));
    }
    // Cut right after the first track: nothing says it was whole.
    EXPECT_TRUE(VolLogListTracks(lines.mid(0, second), second).Tracks[0].Incomplete);
    // A whole download.
    for (const VolLogTrack &t : VolLogListTracks(lines).Tracks)
        EXPECT_FALSE(t.Incomplete);
}

// Where the logger signs its tracks, one that does not end with a G line
// lacks its end. A cut as the next track's A record begins leaves the tracks
// before it whole; a pulled cable right after a track's last line leaves
// its G record in doubt; silence there cannot be told from the end.
TEST(VolLogTrackList, TracksOfASigningLoggerEndWithTheirGRecord)
{
    const QByteArray two = volloggersim::TwoTracks(5);
    // Searching from index 1 skips the first A record at 0. The two G indexes point at the first
    // character of each track's first G line.
    const qsizetype second = two.indexOf("AVLG", 1);
    const qsizetype firstG = two.indexOf("\r\nG") + 2;
    const qsizetype secondG = two.indexOf("\r\nG", second) + 2;
    ASSERT_GT(second, firstG);
    // Tracks from Lines carry no G record, so for them a missing G line must not mean a missing
    // end.
    const QByteArray unsignedTracks = volloggersim::Lines(20) + volloggersim::Lines(10);
    const struct {
        const char *name;
        QByteArray answer;
        bool cut;
        std::vector<bool> incomplete;
        bool ended;
        // cut tells the evaluation that the cable was pulled. ended is what VolLogTracksEnded says
        // of the raw answer. brokeOffAfter is the last whole track before the break, with 0
        // meaning none.
        int brokeOffAfter;
    } cases[] = {
        {"whole", two, false, {false, false}, true, 0},
        {"silent after the second track's last B record", two.left(secondG), false, {false, true}, false, 0},
        {"the first track without its G record", two.left(firstG) + two.mid(second), false, {true, false}, false, 0},
        {"silent inside the second A record", two.left(second + 5), false, {false}, false, 1},
        {"cable pulled inside the second A record", two.left(second + 5), true, {false}, false, 1},
        {"silent right after the first track", two.left(second), false, {false}, true, 0},
        {"cable pulled right after the first track", two.left(second), true, {true}, true, 0},
        {"an unsigned logger silent after a B record", unsignedTracks, false, {false, false}, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const VolLogTrackResult r = VolLogEvaluateTracks(c.answer, c.cut);
        // CutAfter from the evaluation goes into the listing. This is how a pulled cable marks the
        // track it fell in.
        const VolLogTrackList list = VolLogListTracks(r.Lines, r.CutAfter);
        std::vector<bool> incomplete;
        for (const VolLogTrack &t : list.Tracks)
            incomplete.push_back(t.Incomplete);
        EXPECT_EQ(incomplete, c.incomplete);
        EXPECT_EQ(VolLogTracksEnded(c.answer), c.ended);
        EXPECT_EQ(r.BrokeOffAfterTrack, c.brokeOffAfter);
    }
}

TEST(VolLogIgcFile, KeepNamesKeepsTheLoggersLinesAndItsGRecord)
{
    const QStringList lines = TrackLines(volloggersim::TwoTracks(5));
    const VolLogTrackList list = VolLogListTracks(lines);
    // Track 2 with names kept. The logger's own H lines come first; the dialog adds only the
    // optional HO lines for competition ID, class and site.
    const VolLogIgcFile f = VolLogIgcLines(lines, list, 2, true, Header(), Tuesday);
    // The logger's G record is kept, so the program does not sign.
    EXPECT_FALSE(f.SignBySystem);
    const QStringList expectedHead = {
        QStringLiteral("AXVT 001 VolLogger USB FW2.2"), QStringLiteral("HFDTE040808"),
        QStringLiteral("HFFXA035"), QStringLiteral("HFPLTPILOT: Hans Mueller"),
        QStringLiteral("HFGTYGLIDERTYPE: Alpha 7"), QStringLiteral("HFGIDGLIDERID: D-1234"),
        QStringLiteral("HFDTM100GPSDATUM: WGS-84"), QStringLiteral("HFRFWFIRMWAREVERSION: 2.2"),
        QStringLiteral("HOCIDCOMPETITIONID: DHV-XC-2011"), QStringLiteral("HOCCLCOMPETITION CLASS: Paraglider open"),
        QStringLiteral("HOSITSite: Brauneck")};
    EXPECT_EQ(f.Lines.mid(0, expectedHead.size()), expectedHead);
    EXPECT_EQ(f.Lines.filter(QStringLiteral("SendTrk")).size(), 0);
    // The second simulated track starts at 12:00:00. The header is directly followed by its first
    // fix, with no command echo in between.
    EXPECT_EQ(f.Lines[expectedHead.size()].left(7), QStringLiteral("B120000"));
    // The L lines once, before the three G lines, which stay together.
    const int n = int(f.Lines.size());
    ASSERT_GE(n, 5);
    // The application name, then the given time with its day name. Both L lines precede the three
    // G lines.
    EXPECT_EQ(f.Lines[n - 5], QStringLiteral("LXVT ") + QCoreApplication::applicationName());
    EXPECT_EQ(f.Lines[n - 4], QStringLiteral("LXVT Tuesday 16.12.2008  10:11:12"));
    EXPECT_EQ(f.Lines.mid(n - 3).join(QString()).left(1), QStringLiteral("G"));
    EXPECT_EQ(f.Lines.filter(QRegularExpression(QStringLiteral("^G"))).size(), 3);
    EXPECT_EQ(f.Lines.filter(QRegularExpression(QStringLiteral("^L"))).size(), 2);
    EXPECT_EQ(f.Lines.filter(QRegularExpression(QStringLiteral("^B"))).size(), 5);
}

TEST(VolLogIgcFile, WithoutNamesTheDialogsLinesComeAndTheGRecordGoes)
{
    const QStringList lines = TrackLines(volloggersim::TwoTracks(5));
    const VolLogTrackList list = VolLogListTracks(lines);
    // Track 1 with names dropped. The logger's pilot, glider and datum lines go, the dialog's
    // names come as HO lines, and the G record is removed so the program signs.
    const VolLogIgcFile f = VolLogIgcLines(lines, list, 1, false, Header(), Tuesday);
    EXPECT_TRUE(f.SignBySystem);
    EXPECT_TRUE(f.Lines.filter(QStringLiteral("HFPLT")).isEmpty());
    EXPECT_TRUE(f.Lines.filter(QStringLiteral("Hans")).isEmpty());
    EXPECT_TRUE(f.Lines.contains(QStringLiteral("HOPLTPILOT: Erika Muster")));
    EXPECT_TRUE(f.Lines.contains(QStringLiteral("HOGTYGLIDERTYPE: Beta 2")));
    EXPECT_TRUE(f.Lines.contains(QStringLiteral("HOGIDGLIDERID: B2-9")));
    EXPECT_FALSE(f.Lines.contains(QStringLiteral("HODTM100GPSDATUM: WGS-84")));
    EXPECT_TRUE(f.Lines.filter(QRegularExpression(QStringLiteral("^G"))).isEmpty());
    // The first track ends before the second one's A record.
    EXPECT_EQ(f.Lines.filter(QStringLiteral("AXVT")).size(), 1);
    EXPECT_EQ(f.Lines.filter(QRegularExpression(QStringLiteral("^B"))).size(), 5);
    // The program signs it: the logger's own day names.
    EXPECT_EQ(f.Lines.last(), QStringLiteral("LXVT Thuesday 16.12.2008  10:11:12"));
}

TEST(VolLogIgcFile, ShortDownloadsStayWithinTheirLines)
{
    // The chosen track's A record is the last line: nothing read past it.
    const QStringList lines = {QStringLiteral("AXVT 1"), QStringLiteral("B0900004708100N00928120EA0120001300"),
                               QStringLiteral("AXVT 2")};
    const VolLogTrackList list = VolLogListTracks(lines);
    ASSERT_EQ(list.Tracks.size(), 1u);
    const VolLogIgcFile f = VolLogIgcLines(lines, list, 1, true, Header(), Tuesday);
    EXPECT_EQ(f.Lines[0], QStringLiteral("AXVT 1"));
    EXPECT_EQ(f.Lines[1], QStringLiteral("B0900004708100N00928120EA0120001300"));
    // No G line follows track 1, so the program signs even though names are kept.
    EXPECT_TRUE(f.SignBySystem);
    // Asking for a track that is not listed yields no lines.
    EXPECT_TRUE(VolLogIgcLines(lines, list, 2, true, Header(), Tuesday).Lines.isEmpty());
}
