/*
 * Tests reading IGC text into a comparison track, storing it in a slot, and the load command that
 * ties both to a file dialog and the settings. bRecord and igc build files from B records whose
 * only changing field is the latitude. The cases cover coordinate parsing, including lower-case
 * hemisphere letters, and thinning a file longer than ComparisonTrackCapacity. They also cover
 * when a slot is replaced, how a bad or overlong record ends a read, and the whole command run
 * through the scripted prompt.
 */
#include "mainprogram/flight/comparisontracks.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/settingskeys/dateien.h"
#include "mainprogram/flight/settingsstore.h"
#include "scriptedprompt.h"
#include "testkit.h"

#include <gtest/gtest.h>

namespace {

// A B record at a latitude of `milliMinutes` thousandths of a minute north
// and 8°30' east.
QString bRecord(int milliMinutes)
{
    // Two digits of degrees, then five digits of thousandths of a minute: Lat47 + 60 gives "47"
    // and "00060", that is 47°00.060'. A step of 60 moves about 111 m north, a step of 1 about 2
    // m.
    return QStringLiteral("B120000%1%2N00830000EA0100001000")
        .arg(milliMinutes / 60000, 2, 10, QLatin1Char('0'))
        .arg(milliMinutes % 60000, 5, 10, QLatin1Char('0'));
}

QByteArray igc(const QStringList &records)
{
    return (QStringList{QStringLiteral("AXXX001"), QStringLiteral("HFDTE150711")} + records).join("\r\n").toLatin1() + "\r\n";
}

// 47 degrees in thousandths of a minute.
constexpr int Lat47 = 47 * 60000;

} // namespace

TEST(ComparisonTrack, PositionsFromTheRecordColumns)
{
    // 4730000N is 47°30.000', giving 47.5; 3345000s is 33°45' south, giving -33.75; 07015500w is
    // 70°15.5' west, giving -70.25833. The lower-case s and w count as south and west, and the L
    // record is skipped, giving 2 fixes.
    const ComparisonTrackRead r = ReadComparisonTrack(igc({QStringLiteral("B1200004730000N00830000EA0100001000"),
                                                           QStringLiteral("B1200013345000s07015500wA0100001000"),
                                                           QStringLiteral("LXXX not a fix")}));
    ASSERT_TRUE(r.Ok);
    ASSERT_EQ(r.Track.Count, 2);
    EXPECT_FLOAT_EQ(r.Track.Lat[1], static_cast<float>(47.5 * DegToRad));
    EXPECT_FLOAT_EQ(r.Track.Lon[1], static_cast<float>(8.5 * DegToRad));
    EXPECT_FLOAT_EQ(r.Track.Lat[2], static_cast<float>(-33.75 * DegToRad));
    EXPECT_FLOAT_EQ(r.Track.Lon[2], static_cast<float>(-70.2583333333 * DegToRad));
}

TEST(ComparisonTrack, TenThousandFixesAreThinnedAtTheirClosestPairs)
{
    // 8192 fixes 111 m apart, and 1808 more, each 2 m behind one of them.
    QStringList records;
    int extras = 0;
    // The extras follow grid fixes with k % 4 == 1 and stop once the file holds 10000 records.
    for (int k = 0; k < ComparisonTrackCapacity; ++k) {
        records << bRecord(Lat47 + 60 * k);
        if (k % 4 == 1 && extras < 10000 - ComparisonTrackCapacity) {
            records << bRecord(Lat47 + 60 * k + 1);
            ++extras;
        }
    }
    ASSERT_EQ(records.size(), 10000);
    int lastPercent = -1;
    bool rising = true;
    // The progress callback must rise strictly on every call and end at 100.
    const ComparisonTrackRead r = ReadComparisonTrack(igc(records), [&](int p) {
        rising = rising && p > lastPercent;
        lastPercent = p;
    });
    EXPECT_TRUE(rising);
    EXPECT_EQ(lastPercent, 100);

    EXPECT_EQ(r.RecordCount, 10000);
    ASSERT_EQ(r.Track.Count, ComparisonTrackCapacity);
    // Exactly the close followers went, the first fixes stayed.
    for (int i = 1; i <= r.Track.Count; ++i) {
        ASSERT_FLOAT_EQ(r.Track.Lat[i], static_cast<float>((Lat47 + 60 * (i - 1)) / 60000.0 * DegToRad)) << i;
    }
}

TEST(ComparisonTrack, SlotIsReplacedOnlyByAFileWithFixes)
{
    ComparisonTrack slot;
    // Three fixes fill the slot; a file with no B record leaves it untouched, and one with one fix
    // replaces it.
    StoreComparisonTrack(slot, ReadComparisonTrack(igc({bRecord(Lat47), bRecord(Lat47 + 60), bRecord(Lat47 + 120)})));
    EXPECT_EQ(slot.Count, 3);
    StoreComparisonTrack(slot, ReadComparisonTrack(igc({QStringLiteral("LXXX nothing")})));
    EXPECT_EQ(slot.Count, 3);
    StoreComparisonTrack(slot, ReadComparisonTrack(igc({bRecord(Lat47 + 600)})));
    ASSERT_EQ(slot.Count, 1);
    // Holds 2 entries for 1 fix: the tracks count from index 1.
    EXPECT_EQ(slot.Lat.size(), 2u);
    ExtraTrackRemove(slot);
    EXPECT_EQ(slot.Count, 0);
}

TEST(ComparisonTrack, BadRecordEndsTheReadKeepingTheFixesBefore)
{
    const ComparisonTrackRead r = ReadComparisonTrack(
        igc({bRecord(Lat47), QStringLiteral("B1200004x30000N00830000EA0100001000"), bRecord(Lat47 + 60)}));
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.LineNumber, 4);
    EXPECT_EQ(r.Track.Count, 1);
    EXPECT_FALSE(r.ErrorText.isEmpty());

    EXPECT_FALSE(ReadComparisonTrack(igc({QStringLiteral("B12000047")})).Ok);

    // A line of megabytes is that bad record, shown by its beginning.
    const QString huge(3 << 20, u'B');
    const ComparisonTrackRead longLine = ReadComparisonTrack(igc({bRecord(Lat47), huge, bRecord(Lat47 + 60)}));
    EXPECT_FALSE(longLine.Ok);
    EXPECT_EQ(longLine.LineNumber, 4);
    EXPECT_EQ(longLine.Track.Count, 1);
    // Shows the first 200 characters followed by an ellipsis.
    EXPECT_EQ(longLine.Line, huge.left(200) + QChar(0x2026));
    EXPECT_EQ(longLine.ErrorText,
              QStringLiteral("Zeile mit 3145728 Zeichen ist zu lang für einen IGC-Datensatz (höchstens 1000)"));
}

TEST(ComparisonTrack, LoadCommandAsksReadsReportsAndRedraws)
{
    // Cleared so the stored "Filename Track3" starts empty.
    ClearSettingsStore();
    testkit::TempDir dir;
    const QString good = dir.write("vergleich.igc", igc({bRecord(Lat47), bRecord(Lat47 + 60)}));
    const QString bad = dir.write("kaputt.IGC", igc({bRecord(Lat47), QStringLiteral("B1200004x30000N00830000E")}));

    int legendHidden = 0, redraws = 0, progressHidden = 0;
    QStringList progressTexts;
    ComparisonTrackUi ui;
    ui.HideColourLegend = [&] { ++legendHidden; };
    ui.ShowProgress = [&](const QString &t, int) { progressTexts << t; };
    ui.HideProgress = [&] { ++progressHidden; };
    ui.RedrawMapContent = [&] { ++redraws; };
    ComparisonTrack slot;

    testkit::prompt().answerFile(good);
    // Picks the answered file, reads and stores it, hides the progress display, redraws once and
    // saves the path.
    EXPECT_TRUE(ExtraTrackClick(3, slot, ui));
    EXPECT_EQ(slot.Count, 2);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(progressHidden, 1);
    EXPECT_TRUE(progressTexts.contains(QStringLiteral("Lese igc-Datei")));
    EXPECT_TRUE(testkit::prompt().messages.isEmpty());
    EXPECT_EQ(settingsObjects().MainSettingsIni.ReadString("Dateien", "Filename Track3", ""), good);

    // The next time the dialog starts at that file.
    testkit::prompt().answerFile(bad);
    EXPECT_TRUE(ExtraTrackClick(3, slot, ui));
    EXPECT_EQ(testkit::prompt().fileRequests.last().fileName, QStringLiteral("vergleich.igc"));
    EXPECT_EQ(testkit::prompt().fileRequests.last().title,
              QStringLiteral("Öffnen von weiteren igc-Dateien zum Vergleich von Tracks"));
    ASSERT_EQ(testkit::prompt().messages.size(), 1);
    EXPECT_TRUE(testkit::prompt().messages[0].text.contains(QStringLiteral("kaputt.IGC")));
    // The bad file still replaces the slot with the one fix read before its error.
    EXPECT_EQ(slot.Count, 1);
    EXPECT_EQ(redraws, 2);

    testkit::prompt().cancelFile();
    // A cancelled dialog returns false without a redraw; the legend is still hidden on every call,
    // three in all.
    EXPECT_FALSE(ExtraTrackClick(3, slot, ui));
    EXPECT_EQ(redraws, 2);
    EXPECT_EQ(legendHidden, 3);
}
