// The Wintec window with its driver against the simulated logger on an
// in-memory port in virtual time: a wrapped ring read block by block into a
// signed IGC file (WBT202 and WBT201), checksum errors, erase and interval,
// silence, a logger that streams NMEA before it logs in or goes on streaming
// after, a corrupt answer, a pulled cable, an answer that stops half-way,
// points outside the earth's ranges, and closing the window mid-download.

#include "driverline.h"
#include "loggertestkit.h"
#include "windowport.h"
#include "mainprogram/devices/trackchoice.h"
#include "mainprogram/devices/wintec/formwintec.h"
#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/windowbase/commandnames.h"
#include "wintecsim.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace wintecsim;

constexpr int SimPort = 45;
constexpr int MemoryStart = 0;
constexpr int MemoryEnd = 65536;
// The log runs from near the memory's end around to 6000: 8496 bytes, 531
// records, three blocks; the first reaches beyond memory end, the second
// starts again at memory start.
constexpr int LogStart = 63040;
constexpr int Records = 531;

// Track 1: 200 points, track 2: 330, track 3: one point.
QByteArray BuiltLog()
{
    QByteArray log;
    for (int i = 0; i < Records; ++i) {
        const int track = i < 200 ? 1 : i < 530 ? 2 : 3;
        const bool first = i == 0 || i == 200 || i == 530;
        const int s = i + (track - 1) * 3600;
        log += Record(first ? 1 : 0, Packed(2011, 1, 5, 9 + s / 3600, s / 60 % 60, s % 60), 47.5 + i * 1e-5,
                      11.25 - i * 1e-5, 1000 + i);
    }
    return log;
}

class WintecWindowTest : public loggertest::LoggerMemoryTest {
protected:
    WintecWindowTest()
        : LoggerMemoryTest("Wintec", SimPort)
    {
    }

    static bool Idle(TFormWintec &w) { return w.bnDownload->isEnabled(); }
    static bool Listed(TFormWintec &w) { return w.Tracks->EntryCount() > 0 && Idle(w); }
    static QStringList Memo(TFormWintec &w) { return w.Memo1->toPlainText().split(QLatin1Char('\n')); }
};

TEST_F(WintecWindowTest, ReadsAWrappedLogIntoASignedFile)
{
    for (const bool wbt201 : {false, true}) {
        SCOPED_TRACE(wbt201 ? "WBT201" : "WBT202");
        WintecSim sim(line, BuiltLog(), LogStart, MemoryStart, MemoryEnd, wbt201);
        ASSERT_EQ(sim.LogEnd(), 6000);
        // NMEA chatter at first is answered by another login.
        sim.NmeaChatter = true;
        testkit::AnswerIgcHeaderDialog(dir.path(), &headerDialogs);
        QStringList entries, memo;
        testkit::prompt().onDialog(QStringLiteral("TFormWintec"), [&](QDialog &dialog) {
            auto &w = static_cast<TFormWintec &>(dialog);
            w.bnDownload->click();
            EXPECT_TRUE(Listed(w)) << w.PanelText(2).toStdString();
            for (int i = 0; i < w.Tracks->EntryCount(); ++i)
                entries << w.Tracks->CheckListBoxTrack->item(i)->text();
            memo = Memo(w);
            EXPECT_TRUE(w.Tracks->Label2->isVisibleTo(&w));
            EXPECT_FALSE(w.ButtonFertig->isVisibleTo(&w));
            w.Tracks->SetEntryTicked(0, true);
            w.Tracks->SetEntryTicked(1, true);
            EXPECT_TRUE(w.ButtonFertig->isVisibleTo(&w));
            w.ButtonFertig->click();
            EXPECT_FALSE(w.ButtonFertig->isVisibleTo(&w));
            EXPECT_EQ(w.PanelText(2), QStringLiteral("IGC-Datei geschrieben mit G-Record"));
            EXPECT_TRUE(w.Tracks->EntryTicked(0));
            w.BitBtnClose->click();
            return w.result();
        });
        flymastertest::ShowFromDeviceMenu(ShowRoutines::ShowWintec);

        // Each block 4096 bytes after the one before; above memory end the
        // next starts at memory start.
        EXPECT_EQ(sim.Requested, (QList<int>{LogStart, 0, 4096}));
        EXPECT_TRUE(memo.contains(QStringLiteral("TotalLogPoint: 531")));
        EXPECT_TRUE(memo.contains(QStringLiteral("jetzt kommt der letzte Block")));
        EXPECT_TRUE(memo.filter(QStringLiteral("Checksum Error")).isEmpty());
        ASSERT_EQ(entries.size(), 3);
        EXPECT_EQ(entries[0], QStringLiteral("Track 1:   05.01.2011 09:00:00 - 09:03:19 UTC 200 Punkte"));
        EXPECT_EQ(entries[2], QStringLiteral("Track 3:     kein gültiger Track"));

        const QString file = loadedFlight().DownloadedIgcFile;
        flymastertest::ExpectSignedFileTheMainWindowReads(file, 530);
        const QStringList lines = testkit::FileLines(file);
        EXPECT_EQ(lines[0], wbt201 ? QStringLiteral("AXVT Wintec WBT201 G-Rays") : QStringLiteral("AXVT Wintec WBT202 G-Rays"));
        const QStringList b = lines.filter(QRegularExpression(QStringLiteral("^B")));
        ASSERT_EQ(b.size(), 530);
        EXPECT_EQ(b[0], QStringLiteral("B0900004730000N01115000EA0000001000"));
        EXPECT_EQ(b[529].mid(0, 7), QStringLiteral("B100849"));
    }
}

// A log that does not wrap: "nur ein Block", one request at log start.
TEST_F(WintecWindowTest, AShortLogIsOneBlock)
{
    WintecSim sim(line, BuiltLog().left(250 * WintecRecordSize), 1000, MemoryStart, MemoryEnd, false);
    ASSERT_EQ(sim.LogEnd(), 5000);
    TFormWintec w;
    w.FormShow();
    w.bnDownload->click();
    ASSERT_TRUE(Listed(w));
    EXPECT_EQ(sim.Requested, QList<int>{1000});
    EXPECT_TRUE(Memo(w).contains(QStringLiteral("nur ein Block")));
    EXPECT_EQ(w.Fixes.size(), 250u);
}

// A bad block checksum: a WBT201 stops, a WBT202 reads on.
TEST_F(WintecWindowTest, BadBlockChecksum)
{
    for (const bool wbt201 : {true, false}) {
        SCOPED_TRACE(wbt201 ? "WBT201" : "WBT202");
        WintecSim sim(line, BuiltLog(), LogStart, MemoryStart, MemoryEnd, wbt201);
        sim.BadChecksumBlock = 1;
        sim.TailWithBlock = false;
        TFormWintec w;
        w.FormShow();
        w.bnDownload->click();
        ASSERT_TRUE(Idle(w));
        if (wbt201) {   // (a WBT202's next request clears the panel at once)
            EXPECT_EQ(w.PanelText(2), QStringLiteral("Checksum Error "));
        }
        EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("Checksum Error")));
        EXPECT_EQ(sim.Blocks, wbt201 ? 2 : 3);
        EXPECT_EQ(w.Tracks->EntryCount(), wbt201 ? 0 : 3);
        EXPECT_FALSE(w.ProgressBar1->isVisibleTo(&w));
    }
}

// A WBT202 that read on past a bad block lists its tracks, but not as what
// the logger holds: each entry says "(unvollständig)", the transfer error
// stands in panel 2 and comes again before the header dialog, and the file
// goes without G record, also when the logger was erased in between.
TEST_F(WintecWindowTest, TracksReadPastABadBlockAreSavedUnsigned)
{
    WintecSim sim(line, BuiltLog(), LogStart, MemoryStart, MemoryEnd, false);
    sim.BadChecksumBlock = 1;
    bool warned = false;
    testkit::AnswerIgcHeaderDialogNotingWarning(dir.path(), &warned);
    TFormWintec w;
    w.FormShow();
    w.bnDownload->click();
    ASSERT_TRUE(Listed(w));
    EXPECT_EQ(w.PanelText(2), QString::fromUtf8(TransferBrokeOffText));
    ASSERT_EQ(w.Tracks->EntryCount(), 3);
    for (int i = 0; i < w.Tracks->EntryCount(); ++i) {
        const QString entry = w.Tracks->CheckListBoxTrack->item(i)->text();
        EXPECT_TRUE(entry.endsWith(QStringLiteral("  (unvollständig)"))) << entry.toStdString();
    }
    testkit::prompt().answer(rtl::Ok);
    w.bnErase->click();
    ASSERT_EQ(sim.Erases, 1);
    w.Tracks->SetEntryTicked(0, true);
    w.ButtonFertig->click();
    EXPECT_TRUE(warned);
    EXPECT_EQ(w.PanelText(2), QStringLiteral("IGC-Datei ohne G-Record geschrieben (unvollständig)"));
    testkit::ExpectFileWithoutGRecord(loadedFlight().DownloadedIgcFile);
}

// Closed and opened again, the window still knows that its last read-out
// went past a bad block, until one comes whole or an erase completes.
TEST_F(WintecWindowTest, TheLastReadOutsVerdictOutlivesTheWindow)
{
    WintecSim sim(line, BuiltLog(), LogStart, MemoryStart, MemoryEnd, false);
    registerDeviceWindows();
    loggertest::ExpectTheVerdictOutlivesTheWindow<TFormWintec>(
        ShowRoutines::ShowWintec, [&sim](bool whole) { sim.BadChecksumBlock = whole ? -1 : 1; },
        [&sim](bool silent) { sim.Silent = silent; });
    clearRegistries();
}

// Nothing to read, erase, the interval, and a cable pulled in the middle of
// the log.
TEST_F(WintecWindowTest, EmptyLogEraseIntervalAndPulledCable)
{
    {
        WintecSim sim(line, QByteArray(), 5000, MemoryStart, MemoryEnd, false);
        TFormWintec w;
        w.FormShow();
        w.bnDownload->click();
        ASSERT_TRUE(Idle(w));
        EXPECT_EQ(w.PanelText(2), QStringLiteral("keine Daten"));
        EXPECT_EQ(sim.Blocks, 0);

        testkit::prompt().answer(rtl::Cancel);
        w.bnErase->click();
        EXPECT_EQ(sim.Erases, 0);
        EXPECT_TRUE(Idle(w));
        testkit::prompt().answer(rtl::Ok);
        w.bnErase->click();
        EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("Alle Tracks im Gerät wurden gelöscht")));
        EXPECT_EQ(sim.Erases, 1);
        EXPECT_TRUE(Idle(w));

        w.SpinEditSec->setValue(7);
        const qint64 t0 = clock.nowMs();
        w.bnConfig->click();
        EXPECT_EQ(sim.Settings, (QStringList{QStringLiteral("@AL,06,01,3"), QStringLiteral("@AL,06,13,7"),
                                             QStringLiteral("@AL,06,02,0")}));
        EXPECT_GE(clock.nowMs() - t0, 2 * WintecDriver::ConfigPauseMs);
        EXPECT_EQ(w.PanelText(2), QStringLiteral("GPS konfiguriert"));
        EXPECT_TRUE(Idle(w));
    }
    WintecSim sim(line, BuiltLog(), LogStart, MemoryStart, MemoryEnd, false);
    sim.StopAtBlock = 1;
    TFormWintec w;
    w.FormShow();
    clock.callAt(clock.nowMs() + 200, &w, [&] { line.pullCable(); });
    w.bnDownload->click();
    EXPECT_EQ(sim.Blocks, 1);
    EXPECT_TRUE(Idle(w));
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Datenübertragung Timeout"));
    EXPECT_EQ(w.Tracks->EntryCount(), 0);
    EXPECT_FALSE(w.ProgressBar1->isVisibleTo(&w));
}

// What goes wrong on the way ends the download with its message and the
// buttons back.
TEST_F(WintecWindowTest, SilenceAndCorruptAnswers)
{
    const struct {
        const char *what;
        bool silent, streaming;
        QByteArray logStartText;
        int stopAtBlock;
        const char *panel;
        qint64 atLeastMs;
    } cases[] = {
        {"silent logger", true, false, {}, -1, "Datenübertragung Timeout", WintecDriver::IdleMs},
        {"only NMEA", false, true, {}, -1, "Datenübertragung Timeout", WintecDriver::IdleMs},
        {"silent in the middle of the log", false, false, {}, 2, "Datenübertragung Timeout", WintecDriver::IdleMs},
        {"an address that is no number", false, false, "63O40", -1, "'63O40' is not a valid integer value", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WintecSim sim(line, BuiltLog(), LogStart, MemoryStart, MemoryEnd, false);
        sim.Silent = c.silent;
        sim.Streaming = c.streaming;
        sim.LogStartText = c.logStartText;
        sim.StopAtBlock = c.stopAtBlock;
        TFormWintec w;
        w.FormShow();
        const qint64 t0 = clock.nowMs();
        const qsizetype logins = comPort.instrument.received().count("@AL\r\n");
        w.bnDownload->click();
        EXPECT_TRUE(Idle(w));
        EXPECT_GE(clock.nowMs() - t0, c.atLeastMs);
        EXPECT_EQ(w.PanelText(2), QString::fromUtf8(c.panel));
        EXPECT_EQ(w.Tracks->EntryCount(), 0);
        EXPECT_FALSE(w.ProgressBar1->isVisibleTo(&w));
        if (c.streaming) {
            // "@AL" again after every sentence of the bursts, but the
            // stream does not lengthen the wait for the login.
            EXPECT_GT(comPort.instrument.received().count("@AL\r\n") - logins, 2 * WintecSim::StreamBurstLines);
            EXPECT_LE(clock.nowMs() - t0, WintecDriver::IdleMs + DeviceWaitSliceMs);
        }
        // An erase now says first that the log was not read whole.
        testkit::prompt().clear();
        testkit::prompt().answer(rtl::Cancel);
        w.bnErase->click();
        EXPECT_TRUE(testkit::prompt().texts().value(0).startsWith(testkit::IncompleteReadOutNotice()));
        EXPECT_EQ(sim.Erases, 0);
    }
}

// A logger that streams NMEA is asked "@AL" again after each sentence, for
// as long as the idle time: one that logs in after two seconds of bursts
// is read. (One that never does: SilenceAndCorruptAnswers.)
TEST_F(WintecWindowTest, AStreamingLoggerIsGivenTheIdleTimeToLogIn)
{
    WintecSim sim(line, BuiltLog(), LogStart, MemoryStart, MemoryEnd, false);
    sim.Streaming = true;
    sim.StreamLoginAfterMs = 2000;
    TFormWintec w;
    w.FormShow();
    w.bnDownload->click();
    ASSERT_TRUE(Listed(w)) << w.PanelText(2).toStdString();
    EXPECT_EQ(w.Fixes.size(), size_t(Records));
    EXPECT_EQ(w.PanelText(2), QString());
}

// A logger that goes on streaming, a sentence every 50 ms, also once logged
// in, and answers a little slower than that: each sentence draws another
// "@AL" (and its "LoginOK"), but the questions go on where they stand. One
// that answers them all is read; one that leaves a question unanswered is
// given up once the login and the questions have had their time, not kept
// alive by the logins its sentences draw.
TEST_F(WintecWindowTest, ALoggerThatGoesOnStreamingIsReadOrGivenUp)
{
    constexpr int SentenceMs = 50;
    constexpr int AnswerMs = 20;
    const struct {
        const char *what;
        QByteArray unanswered;
    } cases[] = {
        {"every question answered", {}},
        {"\"@AL,05,09\" unanswered", "@AL,05,09"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WintecSim sim(line, BuiltLog(), LogStart, MemoryStart, MemoryEnd, false);
        sim.Streaming = true;
        sim.StreamLoginAfterMs = 0;
        sim.StreamAfterLogin = true;
        sim.StreamSentenceMs = SentenceMs;
        sim.DelayMs = AnswerMs;
        sim.Unanswered = c.unanswered;
        TFormWintec w;
        w.FormShow();
        const qint64 t0 = clock.nowMs();
        const qsizetype logins = comPort.instrument.received().count("@AL\r\n");
        // A download that never ends is stopped by closing the window.
        clock.callAt(t0 + 10 * WintecDriver::LoginAndSizeMs, &w, [&] { w.BitBtnClose->click(); });
        w.bnDownload->click();
        const qint64 tookMs = clock.nowMs() - t0;
        const qsizetype sent = comPort.instrument.received().count("@AL\r\n") - logins;
        if (c.unanswered.isEmpty()) {
            EXPECT_TRUE(Listed(w)) << w.PanelText(2).toStdString();
            EXPECT_EQ(w.Fixes.size(), size_t(Records));
            // Only the sentences while the seven questions were answered
            // drew an "@AL".
            EXPECT_LE(sent, 1 + 7 * AnswerMs / SentenceMs + 2);
        } else {
            EXPECT_TRUE(Idle(w));
            EXPECT_EQ(w.PanelText(2), QStringLiteral("Datenübertragung Timeout"));
            EXPECT_EQ(sim.Blocks, 0);
            EXPECT_GE(tookMs, WintecDriver::LoginAndSizeMs);
            EXPECT_LE(tookMs, WintecDriver::LoginAndSizeMs + DeviceWaitSliceMs);
        }
    }
}

// An answer or a block that stops in the middle is waited for as long as a
// silent line, the idle time of 3 s: a shorter pause is waited out and the
// download goes on, a longer one ends it with the time-out.
TEST_F(WintecWindowTest, AStallIsWaitedForTheIdleTime)
{
    constexpr int IdleMs = 3000;
    for (const bool inBlock : {false, true}) {
        for (const int pauseMs : {2000, 5000}) {
            SCOPED_TRACE(QStringLiteral("%1, %2 ms").arg(inBlock ? "in a block" : "in a line").arg(pauseMs).toStdString());
            WintecSim sim(line, BuiltLog(), LogStart, MemoryStart, MemoryEnd, false);
            (inBlock ? sim.PauseInBlock : sim.PauseInLine) = pauseMs;
            TFormWintec w;
            w.FormShow();
            w.bnDownload->click();
            if (pauseMs < IdleMs) {
                EXPECT_TRUE(Listed(w));
                EXPECT_EQ(w.Fixes.size(), size_t(Records));
                EXPECT_EQ(w.PanelText(2), QString());
            } else {
                EXPECT_TRUE(Idle(w));
                EXPECT_EQ(w.Tracks->EntryCount(), 0);
                EXPECT_EQ(w.PanelText(2), QStringLiteral("Datenübertragung Timeout"));
            }
        }
    }
}

// Points that cannot lie on the earth are neither listed nor written; the
// read-out says how many there were.
TEST_F(WintecWindowTest, PointsOutsideTheEarthsRangesAreDropped)
{
    QByteArray log = BuiltLog().left(20 * WintecRecordSize);
    const QByteArray bad[] = {
        Record(0, Packed(2011, 1, 5, 9, 0, 30), 95.0, 11.25, 1000),      // beyond the pole
        Record(0, Packed(2011, 1, 5, 9, 0, 31), 47.5, -181.0, 1000),     // beyond the date line
        Record(0, Packed(2011, 1, 5, 9, 0, 32), 47.5, 11.25, 25000),     // too high
        Record(0, Packed(2063, 12, 31, 9, 0, 33), 47.5, 11.25, 1000),    // decades ahead
    };
    for (int i = 0; i < 4; ++i)
        log.replace((3 + 4 * i) * WintecRecordSize, WintecRecordSize, bad[i]);
    // A first record whose date does not exist has no time to keep either.
    log.replace(0, WintecRecordSize, Record(1, Packed(2011, 2, 30, 9, 0, 0), 47.5, 11.25, 1000));
    WintecSim sim(line, log, 1000, MemoryStart, MemoryEnd, false);
    testkit::AnswerIgcHeaderDialog(dir.path(), &headerDialogs);
    TFormWintec w;
    w.FormShow();
    w.bnDownload->click();
    ASSERT_TRUE(Listed(w));
    EXPECT_TRUE(Memo(w).contains(QStringLiteral("5 Punkte mit unmöglicher Position, Höhe oder Zeit verworfen")));
    ASSERT_EQ(w.Fixes.size(), 15u);
    EXPECT_EQ(w.Tracks->CheckListBoxTrack->item(0)->text(),
              QStringLiteral("Track 1:   05.01.2011 09:00:01 - 09:00:19 UTC 15 Punkte"));
    w.Tracks->SetEntryTicked(0, true);
    w.ButtonFertig->click();
    const QStringList b = testkit::FileLines(loadedFlight().DownloadedIgcFile).filter(QRegularExpression(QStringLiteral("^B")));
    EXPECT_EQ(b.size(), 15);
}

// The driver sets the line it talks on: 57600 baud.
TEST(WintecDriverLine, SetsTheLineItTalksOn) { testkit::ExpectDriverSetsTheLine<WintecDriver>({.Baud = 57600}); }

// Closing the window in the middle of a download stops it within one wait
// slice: the port is closed and nothing is listed or written. A click on
// another control meanwhile does not get through.
TEST_F(WintecWindowTest, ClosingTheWindowStopsTheDownload)
{
    WintecSim sim(line, BuiltLog(), LogStart, MemoryStart, MemoryEnd, false);
    sim.StopAtBlock = 1;   // the logger falls silent after the first block
    TFormWintec w;
    w.FormShow();
    w.show();
    qint64 closedAt = -1;
    int spinMidway = 0;
    clock.callAt(clock.nowMs() + 500, &w, [&] {
        QTest::keyClick(w.SpinEditSec, Qt::Key_Up);
        spinMidway = w.SpinEditSec->value();
        closedAt = clock.nowMs();
        QTest::mouseClick(w.BitBtnClose, Qt::LeftButton);
    });
    w.bnDownload->click();
    ASSERT_GE(closedAt, 0);
    EXPECT_LE(clock.nowMs() - closedAt, DeviceWaitSliceMs);
    EXPECT_EQ(spinMidway, 5);
    EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
    EXPECT_EQ(w.Tracks->EntryCount(), 0);
    EXPECT_FALSE(loadedFlight().IgcDownloaded);
    EXPECT_FALSE(w.isVisible());
}

} // namespace
