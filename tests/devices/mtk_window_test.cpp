// The MTK window against the simulated logger on a pseudo-terminal: the
// chunked download, the track list, signed IGC files with and without
// satellites, and what goes wrong on the way.

#include "loggertestkit.h"
#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/devices/mtk/formmtk.h"
#include "mainprogram/instruments/portcatalog.h"
#include "mainprogram/devices/trackchoice.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/windowbase/formigckonfig.h"
#include "mtksim.h"
#include "testkit.h"

#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using namespace mtksim;

constexpr int SimPort = 43;
constexpr int WaitMs = 60000;   // device clock

// Sector 1 (satellites logged): track 1 of 12 fixes, a track mark, track 2
// of 3 fixes. Sector 2 (basic format): track 2 goes on with 5 fixes, a mark,
// a single fix (track 3).
QByteArray BuiltImage()
{
    const uint32_t t0 = Utc(2024, 6, 1, 10, 0, 0);
    QByteArray s1 = SectorHeader(MtkFormatWithSatellites);
    for (int i = 0; i < 12; ++i)
        s1 += FixRecordWithSatellites(t0 + uint32_t(5 * i), 47.5 + i * 1e-4, 11.25, 800.0f + float(i),
                                      i < 6 ? QList<int>{14, 6, 31} : QList<int>{6, 14, 22, 31}, 2);
    s1 += Special(7, 2);
    for (int i = 0; i < 3; ++i)
        s1 += FixRecordWithSatellites(t0 + 3600 + uint32_t(i), 47.6, 11.3, 900.0f, {}, 0);
    QByteArray s2 = SectorHeader(MtkFormatBasic);
    for (int i = 0; i < 5; ++i)
        s2 += FixRecord(t0 + 3610 + uint32_t(i), 47.6, 11.3 + i * 1e-4, 901.0f);
    s2 += Special(7, 2);
    s2 += FixRecord(t0 + 7200, 47.7, 11.4, 950.0f);
    return Erased(s1) + Erased(s2);
}

class MtkWindowTest : public loggertest::LoggerWindowTest {
protected:
    MtkWindowTest()
        : LoggerWindowTest("MTK", SimPort)
    {
    }

    static bool Listed(TFormMTK &w) { return w.Tracks->EntryCount() > 0 && w.bnDownload->isEnabled(); }
    static bool Idle(TFormMTK &w) { return w.bnDownload->isEnabled(); }

    MtkSim sim{line, BuiltImage()};
};

// From the device menu: download, list, a file with satellite data and one
// without; "$GP" chatter at first.
TEST_F(MtkWindowTest, ReadsTheLogIntoSignedFiles)
{
    sim.NmeaChatter = true;
    testkit::AnswerIgcHeaderDialog(dir.path(), &headerDialogs);
    QStringList entries;
    QStringList files;
    testkit::prompt().onDialog(QStringLiteral("TFormMTK"), [&](QDialog &dialog) {
        auto &w = static_cast<TFormMTK &>(dialog);
        EXPECT_TRUE(w.Tracks->CheckListBoxTrack->isVisibleTo(&w));
        w.bnDownload->click();
        // The chatter is answered by switching NMEA off; the buttons come back.
        EXPECT_TRUE(WaitUntil([&] { return line.received().contains("$PMTK314,0,0,"); }, WaitMs));
        EXPECT_TRUE(WaitUntil([&] { return Idle(w); }, WaitMs));
        w.bnDownload->click();
        EXPECT_TRUE(WaitUntil([&] { return Listed(w); }, WaitMs));
        for (int i = 0; i < w.Tracks->EntryCount(); ++i)
            entries << w.Tracks->CheckListBoxTrack->item(i)->text();
        for (const int track : {0, 1}) {
            w.Tracks->UntickAll();
            w.Tracks->SetEntryTicked(track, true);
            w.Tracks->bnFertig->click();
            files << loadedFlight().DownloadedIgcFile;
            EXPECT_EQ(w.PanelText(2), QStringLiteral("file saved: ") + QFileInfo(files.back()).fileName());
            flymastertest::ExpectSignedFileTheMainWindowReads(files.back(), track == 0 ? 12 : 8);
        }
        w.BitBtnClose->click();
        return w.result();
    });
    flymastertest::ShowFromDeviceMenu(ShowRoutines::ShowMTK);

    EXPECT_EQ(sim.ChunkRequests, 64);
    // Closing sends the default output back; the line may still be carrying it.
    EXPECT_TRUE(line.waitForReceived("$PMTK314,-1*04\r\n", WaitMs));
    EXPECT_TRUE(line.received().endsWith("$PMTK314,-1*04\r\n"));
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0], QStringLiteral("Track 1:   01.06.2024 10:00:00 - 01.06.2024 10:00:55 UTC 12 Punkte"));
    EXPECT_EQ(entries[1], QStringLiteral("Track 2:   01.06.2024 11:00:00 - 01.06.2024 11:00:14 UTC 8 Punkte"));
    EXPECT_EQ(entries[2], QStringLiteral("Track 3:     kein gültiger Track"));

    const QStringList sat = testkit::FileLines(files[0]);
    EXPECT_EQ(sat[0], QStringLiteral("AXVT MST-Logger M-core 1.94"));
    EXPECT_TRUE(sat.contains(QStringLiteral("I013637SIU")));
    const QStringList f = sat.filter(QRegularExpression(QStringLiteral("^F")));
    EXPECT_EQ(f, (QStringList{QStringLiteral("F100000061431"), QStringLiteral("F10003006142231")}));
    const int firstF = int(sat.indexOf(f[0]));
    EXPECT_TRUE(sat[firstF + 1].startsWith(QStringLiteral("B100000")));
    EXPECT_TRUE(sat[firstF + 1].endsWith(QStringLiteral("00800" "03")));

    const QStringList basic = testkit::FileLines(files[1]);
    EXPECT_FALSE(basic.contains(QStringLiteral("I013637SIU")));
    EXPECT_TRUE(basic.filter(QRegularExpression(QStringLiteral("^F"))).isEmpty());
    EXPECT_TRUE(basic.filter(QRegularExpression(QStringLiteral("^B")))[0].endsWith(QStringLiteral("A0000000900")));
}

// Bad chunks are asked for again.
TEST_F(MtkWindowTest, BadChunksAreAskedAgain)
{
    sim.CorruptChunk = 3;
    sim.BadChecksumChunk = 17;
    sim.ShortChunk = 40;
    sim.WrongAddressChunk = 50;
    TFormMTK w;
    w.FormShow();
    w.bnDownload->click();
    ASSERT_TRUE(WaitUntil([&] { return Listed(w); }, WaitMs));
    // The chunk under another address is stored there, not asked again.
    EXPECT_EQ(sim.ChunkRequests, 64 + 3);
}

// Silence, a stop half-way, a pulled cable: the idle watchdog says so and
// gives the buttons back.
TEST_F(MtkWindowTest, SilenceAndStopsGiveTheButtonsBack)
{
    for (const char *what : {"silent", "stop half-way", "cable pulled"}) {
        SCOPED_TRACE(what);
        const QString w_ = QLatin1String(what);
        sim.Silent = w_ == QLatin1String("silent");
        sim.StopAtChunk = sim.Silent ? -1 : 20;
        TFormMTK w;
        w.FormShow();
        const qint64 t0 = clock.nowMs();
        w.bnDownload->click();
        EXPECT_FALSE(Idle(w));
        if (w_ == QLatin1String("cable pulled")) {
            ASSERT_TRUE(WaitUntil([&] { return sim.ChunkRequests >= 20; }, WaitMs));
            line.pullCable();
        }
        ASSERT_TRUE(WaitUntil([&] { return Idle(w); }, WaitMs));
        EXPECT_EQ(w.PanelText(2), QStringLiteral("Datenübertragung Timeout"));
        if (sim.Silent)
            EXPECT_GE(clock.nowMs() - t0, 3000);
        EXPECT_EQ(w.Tracks->EntryCount(), 0);
        if (w_ == QLatin1String("cable pulled"))
            break;
        sim.ChunkRequests = 0;
    }
}

// A chunk that stays bad is asked for three more times, then the download
// stops with the buttons back; a sector without its mark is "invalid
// pattern", also with the buttons back.
TEST_F(MtkWindowTest, BadDataStopsTheDownload)
{
    TFormMTK w;
    w.FormShow();
    sim.CorruptChunk = 2;
    sim.SpoilEveryAnswer = true;
    w.bnDownload->click();
    ASSERT_TRUE(WaitUntil([&] { return Idle(w); }, WaitMs));
    EXPECT_EQ(sim.ChunkRequests, 2 + 4);
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Error: bad data, download stopped"));
    EXPECT_FALSE(w.ProgressBar1->isVisibleTo(&w));

    sim.CorruptChunk = -1;
    sim.AddressInUse = 0x30000;   // beyond the image: the third sector is erased
    w.bnDownload->click();
    ASSERT_TRUE(WaitUntil([&] { return Idle(w) && w.PanelText(2) == QLatin1String("invalid pattern"); }, WaitMs));
    EXPECT_EQ(w.Tracks->EntryCount(), 0);
}

TEST_F(MtkWindowTest, EraseAsksFirst)
{
    TFormMTK w;
    w.FormShow();
    testkit::prompt().answer(rtl::Cancel);
    w.bnErase->click();
    EXPECT_TRUE(Idle(w));
    testkit::prompt().answer(rtl::Ok);
    w.bnErase->click();
    ASSERT_TRUE(WaitUntil([&] { return w.Memo1->toPlainText().contains(QStringLiteral("Flash erase OK")); }, WaitMs));
    EXPECT_TRUE(Idle(w));
    EXPECT_EQ(sim.Erases, 1);
}

} // namespace
