// The Wintec window against the simulated logger on a pseudo-terminal: a
// wrapped ring read block by block into a signed IGC file (WBT202 and
// WBT201), checksum errors, erase, a cable pulled half-way.

#include "loggertestkit.h"
#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/devices/wintec/formwintec.h"
#include "mainprogram/windowbase/commandnames.h"
#include "wintecsim.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using namespace wintecsim;

constexpr int SimPort = 45;
constexpr int WaitMs = 60000;   // device clock
constexpr int MemorySize = 65536;
// The log runs from near the memory's end around to 6000: 8496 bytes, 531
// records, three blocks (the first crosses the end of the ring).
constexpr int LogStart = 63040;
constexpr int LogEnd = 6000;
constexpr int Records = (MemorySize - LogStart + LogEnd) / WintecRecordSize;

// Track 1: 200 points, track 2: 330, track 3: one point.
QByteArray BuiltMemory()
{
    QByteArray ring(MemorySize, char(0xFF));
    for (int i = 0; i < Records; ++i) {
        const int track = i < 200 ? 1 : i < 530 ? 2 : 3;
        const bool first = i == 0 || i == 200 || i == 530;
        const int s = i + (track - 1) * 3600;
        const QByteArray r = Record(first ? 1 : 0, Packed(2011, 1, 5, 9 + s / 3600, s / 60 % 60, s % 60),
                                    47.5 + i * 1e-5, 11.25 - i * 1e-5, 1000 + i);
        for (int k = 0; k < WintecRecordSize; ++k)
            ring[(LogStart + i * WintecRecordSize + k) % MemorySize] = r[k];
    }
    return ring;
}

class WintecWindowTest : public loggertest::LoggerWindowTest {
protected:
    WintecWindowTest()
        : LoggerWindowTest("Wintec", SimPort)
    {
    }

    static bool Idle(TFormWintec &w) { return w.bnDownload->isEnabled(); }
    static bool Listed(TFormWintec &w) { return w.CheckListBoxTrack->count() > 0 && Idle(w); }
};

TEST_F(WintecWindowTest, ReadsAWrappedLogIntoASignedFile)
{
    for (const bool wbt201 : {false, true}) {
        SCOPED_TRACE(wbt201 ? "WBT201" : "WBT202");
        WintecSim sim(line, BuiltMemory(), LogStart, LogEnd, wbt201);
        testkit::AnswerIgcHeaderDialog(dir.path(), &headerDialogs);
        QStringList entries, memo;
        testkit::prompt().onDialog(QStringLiteral("TFormWintec"), [&](QDialog &dialog) {
            auto &w = static_cast<TFormWintec &>(dialog);
            w.bnDownload->click();
            EXPECT_TRUE(WaitUntil([&] { return Listed(w); }, WaitMs));
            for (int i = 0; i < w.CheckListBoxTrack->count(); ++i)
                entries << w.CheckListBoxTrack->item(i)->text();
            memo = w.Memo1->toPlainText().split(QLatin1Char('\n'));
            EXPECT_FALSE(w.ButtonFertig->isVisibleTo(&w));
            w.CheckListBoxTrack->item(0)->setCheckState(Qt::Checked);
            w.CheckListBoxTrack->item(1)->setCheckState(Qt::Checked);
            EXPECT_TRUE(w.ButtonFertig->isVisibleTo(&w));
            w.ButtonFertig->click();
            EXPECT_FALSE(w.ButtonFertig->isVisibleTo(&w));
            EXPECT_EQ(w.PanelText(2), QStringLiteral("IGC-Datei geschrieben mit G-Record"));
            w.BitBtnClose->click();
            return w.result();
        });
        flymastertest::ShowFromDeviceMenu(ShowRoutines::ShowWintec);

        EXPECT_EQ(sim.Requested, (QList<int>{LogStart, LogStart + 4096 - MemorySize, LogStart + 8192 - MemorySize}));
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

// A bad block checksum: a WBT201 stops, a WBT202 reads on.
TEST_F(WintecWindowTest, BadBlockChecksum)
{
    for (const bool wbt201 : {true, false}) {
        SCOPED_TRACE(wbt201 ? "WBT201" : "WBT202");
        WintecSim sim(line, BuiltMemory(), LogStart, LogEnd, wbt201);
        sim.BadChecksumBlock = 1;
        sim.TailWithBlock = false;
        TFormWintec w;
        w.FormShow();
        w.bnDownload->click();
        ASSERT_TRUE(WaitUntil([&] { return Idle(w) && sim.Blocks >= 2; }, WaitMs));
        if (wbt201) {
            deviceClock().processMessages(3000);   // nothing more comes
            // (a WBT202's next request clears the panel at once)
            EXPECT_EQ(w.PanelText(2), QStringLiteral("Checksum Error "));
        }
        EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("Checksum Error")));
        EXPECT_EQ(sim.Blocks, wbt201 ? 2 : 3);
        EXPECT_EQ(w.CheckListBoxTrack->count(), wbt201 ? 0 : 3);
    }
}

// Nothing to read, erase, and a cable pulled in the middle of the log.
TEST_F(WintecWindowTest, EmptyLogEraseAndPulledCable)
{
    {
        WintecSim sim(line, BuiltMemory(), 5000, 5000, false);
        TFormWintec w;
        w.FormShow();
        w.bnDownload->click();
        ASSERT_TRUE(WaitUntil([&] { return Idle(w) && !w.PanelText(2).isEmpty(); }, WaitMs));
        EXPECT_EQ(w.PanelText(2), QStringLiteral("keine Daten"));
        EXPECT_EQ(sim.Blocks, 0);

        testkit::prompt().answer(rtl::Ok);
        w.bnErase->click();
        ASSERT_TRUE(WaitUntil([&] { return w.Memo1->toPlainText().contains(QStringLiteral("Alle Tracks im Gerät wurden gelöscht")); }, WaitMs));
        EXPECT_EQ(sim.Erases, 1);
    }
    WintecSim sim(line, BuiltMemory(), LogStart, LogEnd, false);
    sim.StopAtBlock = 1;
    TFormWintec w;
    w.FormShow();
    w.bnDownload->click();
    ASSERT_TRUE(WaitUntil([&] { return sim.Blocks >= 1; }, WaitMs));
    line.pullCable();
    ASSERT_TRUE(WaitUntil([&] { return Idle(w); }, WaitMs));
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Datenübertragung Timeout"));
    EXPECT_EQ(w.CheckListBoxTrack->count(), 0);
}

} // namespace
