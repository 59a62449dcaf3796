// The MTK window with its driver: the chunked download, the track list,
// signed IGC files with and without satellites, and what goes wrong on the
// way. The logger is simulated on an in-memory port in virtual time; one
// test reads it through a pseudo-terminal, the serial path from the device
// menu to the signed file.

#include "driverline.h"
#include "loggertestkit.h"
#include "windowport.h"
#include "mainprogram/devices/mtk/formmtk.h"
#include "mainprogram/devices/trackchoice.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/windowbase/formigckonfig.h"
#include "mtksim.h"
#include "testkit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace mtksim;

constexpr int SimPort = 43;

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

bool Listed(TFormMTK &w) { return w.Tracks->EntryCount() > 0 && w.bnDownload->isEnabled(); }
bool Idle(TFormMTK &w) { return w.bnDownload->isEnabled(); }

class MtkWindowTest : public loggertest::LoggerMemoryTest {
protected:
    MtkWindowTest()
        : LoggerMemoryTest("MTK", SimPort)
    {
    }

    MtkSim sim{line, BuiltImage()};
};

// Download, list, a file with satellite data and one without; "$GP"
// chatter at first is switched off and the download goes on.
TEST_F(MtkWindowTest, ReadsTheLogIntoSignedFiles)
{
    sim.NmeaChatter = true;
    testkit::AnswerIgcHeaderDialog(dir.path(), &headerDialogs);
    TFormMTK w;
    w.FormShow();
    EXPECT_TRUE(w.Tracks->CheckListBoxTrack->isVisibleTo(&w));
    // The chatter is answered by switching NMEA off; the logger then stays
    // silent until the watchdog gives the buttons back.
    w.bnDownload->click();
    EXPECT_TRUE(comPort.instrument.received().contains("$PMTK314,0,"));
    EXPECT_TRUE(Idle(w));
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Datenübertragung Timeout"));
    w.bnDownload->click();
    ASSERT_TRUE(Listed(w));
    EXPECT_EQ(sim.ChunkRequests, 64);
    EXPECT_EQ(w.PanelText(1), QStringLiteral("Bytes empfangen: %1").arg(w.RxByteCount));

    QStringList entries;
    for (int i = 0; i < w.Tracks->EntryCount(); ++i)
        entries << w.Tracks->CheckListBoxTrack->item(i)->text();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0], QStringLiteral("Track 1:   01.06.2024 10:00:00 - 01.06.2024 10:00:55 UTC 12 Punkte"));
    EXPECT_EQ(entries[1], QStringLiteral("Track 2:   01.06.2024 11:00:00 - 01.06.2024 11:00:14 UTC 8 Punkte"));
    EXPECT_EQ(entries[2], QStringLiteral("Track 3:     kein gültiger Track"));

    QStringList files;
    for (const int track : {0, 1}) {
        w.Tracks->UntickAll();
        w.Tracks->SetEntryTicked(track, true);
        w.Tracks->bnFertig->click();
        files << loadedFlight().DownloadedIgcFile;
        EXPECT_EQ(w.PanelText(2), QStringLiteral("file saved: ") + QFileInfo(files.back()).fileName());
        flymastertest::ExpectSignedFileTheMainWindowReads(files.back(), track == 0 ? 12 : 8);
    }
    w.BitBtnClose->click();
    // Closing sends the default output back.
    EXPECT_TRUE(comPort.instrument.received().endsWith("$PMTK314,-1*04\r\n"));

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

// Bad chunks, and one answered for another address, are asked for again:
// the log comes whole.
TEST_F(MtkWindowTest, BadChunksAreAskedAgain)
{
    sim.CorruptChunk = 3;
    sim.BadChecksumChunk = 17;
    sim.ShortChunk = 40;
    sim.WrongAddressChunk = 50;
    TFormMTK w;
    w.FormShow();
    w.bnDownload->click();
    ASSERT_TRUE(Listed(w));
    EXPECT_EQ(sim.ChunkRequests, 64 + 4);
    EXPECT_EQ(w.RawLog, sim.flash());
}

// Silence, a stop half-way, a pulled cable: the window says so and gives
// the buttons back.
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
        if (w_ == QLatin1String("cable pulled"))
            clock.callAt(t0 + 100, &w, [&] { line.pullCable(); });
        w.bnDownload->click();
        EXPECT_TRUE(Idle(w));
        EXPECT_EQ(w.PanelText(2), QStringLiteral("Datenübertragung Timeout"));
        if (sim.Silent) {
            EXPECT_GE(clock.nowMs() - t0, MtkDriver::IdleMs);
        }
        EXPECT_EQ(w.Tracks->EntryCount(), 0);
        EXPECT_FALSE(w.ProgressBar1->isVisibleTo(&w));
        sim.ChunkRequests = 0;
    }
}

// An answer that stops in the middle of a line is waited for as long as a
// silent line, the idle time of 3 s: a pause shorter than that is waited
// out, a longer one ends the download with the time-out. A slow line whose
// bytes keep coming is waited for as long as they come.
TEST_F(MtkWindowTest, AStalledLineIsWaitedForTheIdleTime)
{
    constexpr int IdleMs = 3000;
    const struct {
        QList<int> pausesMs;   // between the parts of the answer
        bool whole;
    } cases[] = {{{2000}, true}, {{5000}, false}, {{2000, 2000}, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pausesMs.size() * 10000 + c.pausesMs.last());
        TFormMTK w;
        w.FormShow();
        qint64 firstPartAt = -1;
        line.setLineHandler([&](const QByteArray &text) {
            if (text.startsWith("$PMTK182,2,8*")) {
                const QByteArray answer = MtkSim::withChecksum(QStringLiteral("$PMTK182,3,8,00010000")).toLatin1();
                firstPartAt = clock.nowMs();
                const qsizetype part = answer.size() / (c.pausesMs.size() + 1);
                line.send(answer.left(part));
                int at = 0;
                for (qsizetype k = 0; k < c.pausesMs.size(); ++k) {
                    at += c.pausesMs[k];
                    line.send(k + 1 == c.pausesMs.size() ? answer.mid((k + 1) * part) : answer.mid((k + 1) * part, part),
                              at);
                }
            }
        });
        const qint64 t0 = clock.nowMs();
        const qsizetype sentBefore = comPort.instrument.received().size();
        w.bnDownload->click();
        EXPECT_TRUE(Idle(w));
        EXPECT_EQ(w.PanelText(2), QStringLiteral("Datenübertragung Timeout"));
        const QByteArray sent = comPort.instrument.received().mid(sentBefore);
        if (c.whole) {
            // The address came in parts; the chunks were asked for (and
            // the replaced handler gives none of them).
            EXPECT_TRUE(sent.contains("$PMTK182,7,00000000,00000800"));
            EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("Total number of sectors to read: 1")));
        } else {
            EXPECT_FALSE(sent.contains("$PMTK182,7,"));
            EXPECT_GE(clock.nowMs() - firstPartAt, IdleMs);
            EXPECT_LE(clock.nowMs() - t0, IdleMs + DeviceWaitSliceMs);
        }
    }
}

// A configuration the logger does not acknowledge shows the time-out 3 s
// after it was sent; acknowledged, it shows what the logger said.
TEST_F(MtkWindowTest, AnUnansweredConfigurationShowsTheTimeout)
{
    TFormMTK w;
    w.FormShow();
    sim.Silent = true;
    const qint64 t0 = clock.nowMs();
    w.bnConfig->click();
    EXPECT_TRUE(Idle(w));
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Datenübertragung Timeout"));
    EXPECT_GE(clock.nowMs() - t0, 3000);
    EXPECT_LE(clock.nowMs() - t0, 3000 + DeviceWaitSliceMs);

    sim.Silent = false;
    w.cbSat->setChecked(true);
    w.bnConfig->click();
    EXPECT_TRUE(Idle(w));
    EXPECT_EQ(w.PanelText(2), QString());
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("Setup log control OK\nSetup log control OK"));
    EXPECT_TRUE(comPort.instrument.received().contains("$PMTK182,1,2,0000301F*"));
    EXPECT_TRUE(comPort.instrument.received().contains("$PMTK182,1,3,50*"));

    // Refused settings are no success and no time-out either.
    w.Memo1->clear();
    sim.RefuseConfiguration = true;
    w.bnConfig->click();
    EXPECT_TRUE(Idle(w));
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Setup log control failed"));
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("Setup log control failed\nSetup log control failed"));
    EXPECT_TRUE(w.bnConfig->isEnabled());
}

// A fix that cannot lie on the earth is neither listed nor written; the
// read-out says how many there were.
TEST_F(MtkWindowTest, FixesOutsideTheEarthsRangesAreDropped)
{
    const uint32_t t0 = Utc(2024, 6, 1, 10, 0, 0);
    QByteArray s = SectorHeader(MtkFormatBasic);
    for (int i = 0; i < 6; ++i)
        s += FixRecord(t0 + uint32_t(i), i == 2 ? 91.0 : 47.5, 11.25, i == 4 ? 30000.0f : 800.0f);
    MtkSim logger(line, Erased(s));
    testkit::AnswerIgcHeaderDialog(dir.path(), &headerDialogs);
    TFormMTK w;
    w.FormShow();
    w.bnDownload->click();
    ASSERT_TRUE(Listed(w));
    EXPECT_EQ(w.Fixes.size(), 4u);
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("2 Punkte mit unmöglicher Position, Höhe oder Zeit verworfen"));
    w.Tracks->SetEntryTicked(0, true);
    w.Tracks->bnFertig->click();
    const QStringList b =
        testkit::FileLines(loadedFlight().DownloadedIgcFile).filter(QRegularExpression(QStringLiteral("^B")));
    EXPECT_EQ(b.size(), 4);
}

// The simulated logger answers what the command table says, by its own
// reckoning: a sentence with a wrong checksum gets no answer, and a chunk
// request gets as many bytes as it asks for.
TEST(MtkSimulator, AnswersOnlyWhatTheTableSays)
{
    const auto sentence = [](const QByteArray &body, int checksumChange = 0) {
        quint8 x = 0;
        for (const char c : body.mid(1))
            x ^= quint8(c);
        return body + '*' + QByteArray::number(x ^ checksumChange, 16).toUpper().rightJustified(2, '0') + "\r\n";
    };
    testkit::FakeDeviceClock clock;
    MemoryPortPair pair;
    pair.program.open();
    testkit::MemoryInstrumentLine line(pair.instrument);
    MtkSim logger(line, BuiltImage());
    QList<QByteArray> answers;
    for (const QByteArray &request : {sentence("$PMTK605", 1), sentence("$PMTK605"),
                                      sentence("$PMTK182,7,00000800,00000400")}) {
        pair.program.write(request);
        clock.sleep(50);
        answers << pair.program.read();
    }
    EXPECT_TRUE(answers[0].isEmpty());
    EXPECT_TRUE(answers[1].startsWith("$PMTK705,M-core 1.94*"));
    ASSERT_TRUE(answers[2].startsWith("$PMTK182,8,00000800,"));
    EXPECT_EQ(answers[2].indexOf('*'), 20 + 2 * 1024);
}

// A chunk that stays bad, or keeps coming for another address, is asked
// for three more times, then the download stops with the buttons back; a
// sector without its mark is "invalid pattern", also with the buttons back.
TEST_F(MtkWindowTest, BadDataStopsTheDownload)
{
    TFormMTK w;
    w.FormShow();
    sim.SpoilEveryAnswer = true;
    for (std::atomic<int> *fault : {&sim.CorruptChunk, &sim.WrongAddressChunk}) {
        *fault = 2;
        sim.ChunkRequests = 0;
        w.bnDownload->click();
        ASSERT_TRUE(Idle(w));
        EXPECT_EQ(sim.ChunkRequests, 2 + 4);
        EXPECT_EQ(w.PanelText(2), QStringLiteral("Error: bad data, download stopped"));
        EXPECT_FALSE(w.ProgressBar1->isVisibleTo(&w));
        *fault = -1;
    }

    sim.AddressInUse = 0x30000;   // beyond the image: the third sector is erased
    w.bnDownload->click();
    EXPECT_TRUE(Idle(w));
    EXPECT_EQ(w.PanelText(2), QStringLiteral("invalid pattern"));
    EXPECT_EQ(w.Tracks->EntryCount(), 0);
}

TEST_F(MtkWindowTest, EraseAsksFirst)
{
    TFormMTK w;
    w.FormShow();
    testkit::prompt().answer(rtl::Cancel);
    w.bnErase->click();
    EXPECT_TRUE(Idle(w));
    EXPECT_EQ(sim.Erases, 0);
    testkit::prompt().answer(rtl::Ok);
    w.bnErase->click();
    EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("Flash erase OK")));
    EXPECT_TRUE(Idle(w));
    EXPECT_EQ(sim.Erases, 1);
}

// After a download that did not come whole (stopped, a chunk that never
// came for its own address, a log that could not be decoded) the erase says
// so before it asks; after a whole one it asks as always.
TEST_F(MtkWindowTest, EraseAfterADownloadThatDidNotComeWholeSaysSo)
{
    const QString question = QStringLiteral("Sollen alle Trackdaten im GPS wirklich gelöscht werden?");
    const uint32_t image = uint32_t(sim.flash().size());
    const struct {
        const char *what;
        int stopAt, wrongAddress;
        uint32_t addressInUse;
        bool whole;
    } cases[] = {
        {"whole", -1, -1, image, true},
        {"stopped half-way", 20, -1, image, false},
        {"a chunk always for another address", -1, 7, image, false},
        {"invalid pattern", -1, -1, image + MtkSectorSize, false},
    };
    TFormMTK w;
    w.FormShow();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        sim.StopAtChunk = c.stopAt;
        sim.WrongAddressChunk = c.wrongAddress;
        sim.SpoilEveryAnswer = c.wrongAddress >= 0;
        sim.AddressInUse = c.addressInUse;
        w.bnDownload->click();
        ASSERT_TRUE(Idle(w));
        ASSERT_EQ(Listed(w), c.whole);
        testkit::prompt().clear();
        testkit::prompt().answer(rtl::Cancel);
        w.bnErase->click();
        EXPECT_EQ(testkit::prompt().texts(), QStringList{c.whole ? question : testkit::IncompleteReadOutNotice() + question});
        EXPECT_EQ(sim.Erases, 0);
    }
}

// Closed and opened again, the window still knows that its last read-out
// did not come whole, until one does or an erase completes.
TEST_F(MtkWindowTest, TheLastReadOutsVerdictOutlivesTheWindow)
{
    registerDeviceWindows();
    loggertest::ExpectTheVerdictOutlivesTheWindow<TFormMTK>(
        ShowRoutines::ShowMTK, [this](bool whole) { sim.StopAtChunk = whole ? -1 : 20; },
        [this](bool silent) { sim.Silent = silent; });
    clearRegistries();
}

// The erase button takes no keyboard focus and is no default: after a
// failed download neither Tab nor Enter reaches it.
TEST_F(MtkWindowTest, EnterAfterAFailedDownloadErasesNothing)
{
    sim.Silent = true;
    TFormMTK w;
    w.FormShow();
    w.show();
    QApplication::setActiveWindow(&w);
    w.bnDownload->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w.bnDownload);
    QTest::keyClick(w.bnDownload, Qt::Key_Space);   // silent: the time-out
    ASSERT_TRUE(Idle(w));
    EXPECT_NE(QApplication::focusWidget(), w.bnErase);
    w.bnConfig->setFocus();
    QTest::keyClick(w.bnConfig, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), w.bnErase);
    testkit::prompt().clear();
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
    QTest::keyClick(focus, Qt::Key_Return);
    QTest::keyClick(&w, Qt::Key_Enter);
    for (const QString &asked : testkit::prompt().texts())
        EXPECT_FALSE(asked.contains(QStringLiteral("gelöscht"))) << qPrintable(asked);
    EXPECT_EQ(sim.Erases, 0);
    EXPECT_FALSE(w.bnErase->autoDefault());
    EXPECT_FALSE(w.bnErase->isDefault());
    w.hide();
    w.FormClose();
}

// Closing the window in the middle of a download stops it within one wait
// slice: the port is closed and nothing is listed or written. A click on
// another button meanwhile does not get through.
TEST_F(MtkWindowTest, ClosingTheWindowStopsTheDownload)
{
    TFormMTK w;
    w.FormShow();
    w.show();
    sim.StopAtChunk = 30;   // the logger falls silent half-way
    qint64 closedAt = -1;
    bool satTicked = false;
    clock.callAt(clock.nowMs() + 200, &w, [&] {
        QTest::mouseClick(w.cbSat, Qt::LeftButton);
        satTicked = w.cbSat->isChecked();
        closedAt = clock.nowMs();
        QTest::mouseClick(w.BitBtnClose, Qt::LeftButton);
    });
    w.bnDownload->click();
    ASSERT_GE(closedAt, 0);
    EXPECT_LE(clock.nowMs() - closedAt, DeviceWaitSliceMs);
    EXPECT_FALSE(satTicked);
    // Once the download has ended, the same click gets through.
    QTest::mouseClick(w.cbSat, Qt::LeftButton);
    EXPECT_TRUE(w.cbSat->isChecked());
    EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
    EXPECT_EQ(w.Tracks->EntryCount(), 0);
    EXPECT_FALSE(loadedFlight().IgcDownloaded);
    EXPECT_FALSE(w.isVisible());
}

// The driver sets the line it talks on: 57600 baud until the user's choice.
TEST(MtkDriverLine, SetsTheLineItTalksOn) { testkit::ExpectDriverSetsTheLine<MtkDriver>({.Baud = 57600}); }

// The serial path end to end: the window from the device menu, the logger on
// a pseudo-terminal in real time, the signed file the main window reads.
class MtkSerialTest : public loggertest::LoggerSerialTest {
protected:
    MtkSerialTest()
        : LoggerSerialTest("MTK", SimPort)
    {
    }

    MtkSim sim{line, BuiltImage()};
};

TEST_F(MtkSerialTest, ReadsTheLogFromTheDeviceMenuIntoASignedFile)
{
    testkit::AnswerIgcHeaderDialog(dir.path(), &headerDialogs);
    QString file;
    testkit::prompt().onDialog(QStringLiteral("TFormMTK"), [&](QDialog &dialog) {
        auto &w = static_cast<TFormMTK &>(dialog);
        w.bnDownload->click();
        EXPECT_TRUE(Listed(w)) << w.PanelText(2).toStdString();
        w.Tracks->UntickAll();
        w.Tracks->SetEntryTicked(0, true);
        w.Tracks->bnFertig->click();
        file = loadedFlight().DownloadedIgcFile;
        w.BitBtnClose->click();
        return w.result();
    });
    flymastertest::ShowFromDeviceMenu(ShowRoutines::ShowMTK);
    EXPECT_EQ(sim.ChunkRequests, 64);
    flymastertest::ExpectSignedFileTheMainWindowReads(file, 12);
    EXPECT_TRUE(line.waitForReceived("$PMTK314,-1*04\r\n", 10000));
}

} // namespace
