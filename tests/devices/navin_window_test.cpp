// The NAVIN miniHomer / SkyTraq Venus window with its driver against the
// simulated chip on an in-memory port in virtual time: auto search,
// download, track choice, signed IGC file, what goes wrong on the way, and
// closing the window in the middle of the download and of the search.

#include "driverline.h"
#include "loggertestkit.h"
#include "windowport.h"
#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/instruments/portcatalog.h"
#include "mainprogram/devices/skytraq/formnavin.h"
#include "mainprogram/devices/trackchoice.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/igcrecords.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/windowbase/formigckonfig.h"
#include "skytraqsim.h"
#include "testkit.h"

#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace {

using namespace skytraqsim;

constexpr int SimPort = 41;
constexpr int X0 = 4251842, Y0 = 725215, Z0 = 4683404;   // near 47.5 N 9.7 E
// Week 252 of the chip's 10-bit count lies more than 7000 days back and is
// taken 1024 weeks later: February 2024.
constexpr int Week = 252;
constexpr int Track1Fixes = 40;

// Two sectors: a track of 40 fixes (speeds 7 and 1023 among them), two
// hours later a single fix, then erased memory.
QByteArray BuiltLog()
{
    QByteArray log = fullFix(Week, 36000, X0, Y0, Z0, 7);
    for (int i = 1; i < Track1Fixes; ++i)
        log += compactFix(5, 3, -2, 1, i == 10 ? 1023 : 20 + i);
    log += fullFix(Week, 36000 + 7200 + 200, X0 + 500, Y0, Z0, 12);
    log.append(QByteArray(2 * 4096 - log.size(), char(0xFF)));
    return log;
}

class NavinWindowTest : public loggertest::LoggerMemoryTest {
protected:
    NavinWindowTest()
        : LoggerMemoryTest("NAVIN", SimPort)
    {
        sim.Flash = BuiltLog();
        sim.SectorsLeft = 254;   // two sectors to read
        sim.TotalSectors = 255;
        sim.SectorSpacingMs = 5;
        sim.Id = "MH-0815";
    }

    static QStringList memo(const TFormNAVIN &w) { return w.Memo1->toPlainText().split(QLatin1Char('\n')); }

    SkytraqSim sim{line};
};

// Both devices, opened from the device menu: download of a built log, the
// track list, the save of the ticked track as a signed file the main window
// opens.
TEST_F(NavinWindowTest, ReadsTheLogIntoASignedIgcFile)
{
    const struct {
        const char *show;
        const char *aRecord;
        QByteArray firstCommands;
    } cases[] = {
        {ShowRoutines::ShowNAVIN, "AXVT MiniHomer MH-0815", QByteArray::fromHex("02 76 77 17 1D")},
        {ShowRoutines::ShowSkytraq, "AXVT MiniHomer NAVIN", QByteArray::fromHex("02 17 1D")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.show);
        ResetLoadedFlight();
        sim.Commands.clear();
        testkit::AnswerIgcHeaderDialog(dir.path(), &headerDialogs);
        std::vector<TNavinFix> fixes;
        QStringList entries;
        testkit::prompt().onDialog(QStringLiteral("TFormNAVIN"), [&](QDialog &dialog) {
            auto &w = static_cast<TFormNAVIN &>(dialog);
            EXPECT_EQ(w.ComboBoxCom->currentText(), QStringLiteral("COM%1").arg(SimPort));
            EXPECT_EQ(w.ComboBoxBaud->currentIndex(), 4);
            EXPECT_EQ(w.bnGetID->isVisibleTo(&w), c.show == ShowRoutines::ShowNAVIN);
            w.bnDownload->click();
            EXPECT_EQ(sim.LineBaud, 57600);
            fixes = w.Fixes;
            for (int i = 0; i < w.Tracks->EntryCount(); ++i)
                entries << w.Tracks->CheckListBoxTrack->item(i)->text();
            EXPECT_TRUE(w.Tracks->CheckListBoxTrack->isVisibleTo(&w));
            EXPECT_TRUE(w.bnDownload->isEnabled());
            EXPECT_FALSE(w.Tracks->bnFertig->isVisibleTo(&w));
            w.Tracks->SetEntryTicked(0, true);
            EXPECT_TRUE(w.Tracks->bnFertig->isVisibleTo(&w));
            EXPECT_TRUE(w.Tracks->DateTimePickerEndzeit->isVisibleTo(&w));
            w.Tracks->bnFertig->click();
            EXPECT_EQ(w.PanelText(2), QStringLiteral("IGC-Datei geschrieben mit G-Record"));
            EXPECT_FALSE(w.Tracks->bnFertig->isVisibleTo(&w));
            EXPECT_TRUE(w.Tracks->EntryTicked(0));
            w.BitBtnClose->click();
            return w.result();
        });
        flymastertest::ShowFromDeviceMenu(c.show);

        QByteArray ids;
        for (const QByteArray &p : sim.Commands)
            if (!ids.endsWith(p.left(1)))
                ids += p.left(1);
        EXPECT_EQ(ids, c.firstCommands);
        EXPECT_EQ(sim.Commands.back(), QByteArray::fromHex("1D00000002"));
        ASSERT_EQ(fixes.size(), size_t(Track1Fixes + 1));
        ASSERT_EQ(entries.size(), 2);
        EXPECT_TRUE(entries[0].startsWith(QStringLiteral("Track 1:   ")));
        EXPECT_TRUE(entries[0].endsWith(QStringLiteral(" UTC 40 Punkte")));
        EXPECT_EQ(entries[1], QStringLiteral("Track 2:     kein gültiger Track"));

        const QString file = loadedFlight().DownloadedIgcFile;
        flymastertest::ExpectSignedFileTheMainWindowReads(file, Track1Fixes);
        const QStringList lines = testkit::FileLines(file);
        ASSERT_GE(lines.size(), 4);
        EXPECT_EQ(lines[0], QLatin1String(c.aRecord));
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("HFDTE")));
        EXPECT_EQ(lines[2], QStringLiteral("HFRFW: SkyTraq Kernel Version: 1.4.20 Version: 1.8.27 Revision: 2012-3-17"));
        EXPECT_TRUE(lines.contains(QStringLiteral("I013638GSP")));
        const QStringList b = lines.filter(QRegularExpression(QStringLiteral("^B")));
        ASSERT_EQ(b.size(), Track1Fixes);
        for (int i = 0; i < Track1Fixes; ++i) {
            const TNavinFix &f = fixes[size_t(i)];
            const TVector3 g = EcefToGeodetic({double(X0 + 3 * i), double(Y0 - 2 * i), double(Z0 + i)});
            ASSERT_EQ(f.Alt, int(std::lround(g[2])));   // no geoid table here: ellipsoid heights
            IgcBFix expected;
            expected.Time = f.Time;
            expected.Lat = g[0];
            expected.Lon = g[1];
            expected.GnssAlt = f.Alt;
            expected.Extensions = NavinSpeedField(f.Speed);
            ASSERT_EQ(b[i], IgcBRecord(expected)) << i;
        }
        EXPECT_TRUE(b[0].endsWith(QStringLiteral("007")));
        EXPECT_TRUE(b[10].endsWith(QStringLiteral("999")));
    }
    EXPECT_EQ(headerDialogs, 2);
}

// The time span narrows the file; a span without fixes writes nothing and a
// cancelled header dialog unticks the tracks.
TEST_F(NavinWindowTest, TimeSpanAndCancelledHeader)
{
    TFormNAVIN w(NavinSkytraqVenus);
    w.FormShow();
    w.bnDownload->click();
    ASSERT_EQ(w.Tracks->EntryCount(), 2);
    w.Tracks->bnAlleClick();
    EXPECT_TRUE(w.Tracks->EntryTicked(1));   // ticked, but never written
    // From the 11th fix on (5 s apart).
    w.Tracks->DateTimePickerStartzeit->setTime(w.Tracks->DateTimePickerStartzeit->time().addSecs(50));
    testkit::AnswerIgcHeaderDialog(dir.path(), &headerDialogs);
    w.Tracks->bnFertig->click();
    const QStringList lines = testkit::FileLines(loadedFlight().DownloadedIgcFile);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^B"))).size(), Track1Fixes - 10);

    w.Tracks->SetEntryTicked(1, false);
    w.Tracks->DateTimePickerStartdatum->setDate(w.Tracks->DateTimePickerEndDatum->date().addDays(1));
    loadedFlight().DownloadedIgcFile.clear();
    w.Tracks->bnFertig->click();
    EXPECT_TRUE(loadedFlight().DownloadedIgcFile.isEmpty());
    EXPECT_TRUE(testkit::prompt().texts().join(QLatin1Char('|')).contains(QStringLiteral("Keine Trackpunkte")));

    testkit::AnswerIgcHeaderDialog(dir.path(), &headerDialogs, false);
    w.Tracks->SetEntryTicked(0, true);
    w.Tracks->SetDateTimePicker();
    w.Tracks->bnFertig->click();
    EXPECT_FALSE(w.Tracks->EntryTicked(0));
    EXPECT_FALSE(w.Tracks->bnFertig->isVisibleTo(&w));
    EXPECT_EQ(headerDialogs, 2);
}

// The auto search tries every port and rate: the logger answers at 57600
// baud on the second port. "115200" then moves the chip; the port follows
// only when opened again.
TEST_F(NavinWindowTest, AutoSearchFindsTheLoggerAndItsRate)
{
    constexpr int OtherPort = 40;
    testkit::MemoryComPort other(OtherPort, QStringLiteral("Silicon Labs CP210x"));   // both in the catalogue
    sim.Baud = 57600;
    settingsObjects().SettingsIni.WriteInteger(QStringLiteral("NAVIN"), QStringLiteral("Baudrate"), 0);
    TFormNAVIN w(NavinSkytraqVenus);
    w.FormShow();
    ASSERT_EQ(w.ComboBoxCom->count(), 2);
    w.BitBtnAuto->click();
    EXPECT_TRUE(w.link().DeviceFound);
    EXPECT_EQ(w.ComboBoxCom->currentText(), QStringLiteral("COM%1").arg(SimPort));
    EXPECT_EQ(w.ComboBoxBaud->currentIndex(), 4);
    EXPECT_EQ(sim.LineBaud, 57600);
    EXPECT_EQ(settingsObjects().SettingsIni.ReadInteger(QStringLiteral("NAVIN"), QStringLiteral("Baudrate"), -1), 4);
    // Acknowledgement, answer, and a third receive that finds nothing more.
    EXPECT_EQ(memo(w), (QStringList{QStringLiteral("SkyTraq Kernel Version: 1.4.20 Version: 1.8.27 Revision: 2012-3-17"),
                                    QStringLiteral("Break1: 0 ")}));

    w.bnSet115200->click();
    EXPECT_EQ(w.ComboBoxBaud->currentText(), QStringLiteral("115200 bpi"));
    EXPECT_EQ(sim.LineBaud, 57600);
    testkit::WindowPort(w)->close();
    w.bnGetFirmwareVersion->click();
    EXPECT_EQ(sim.LineBaud, 115200);
    EXPECT_EQ(memo(w).value(0), QStringLiteral("SkyTraq Kernel Version: 1.4.20 Version: 1.8.27 Revision: 2012-3-17"));

    // In miniHomer mode only the Prolific port is offered.
    TFormNAVIN miniHomer(NavinMiniHomer);
    miniHomer.FormShow();
    EXPECT_EQ(miniHomer.ComboBoxCom->count(), 1);
}

// What goes wrong on the way: each ends with its message and the buttons back.
TEST_F(NavinWindowTest, FaultsEndTheDownloadWithTheirMessage)
{
    enum Fault { SilentChip, CorruptReplies, ShortSector, WrongChecksum, CablePulled };
    const struct {
        const char *name;
        Fault fault;
        const char *memoLine;
        const char *panel;
    } cases[] = {
        {"silent chip", SilentChip, nullptr, "Fehler: Kann Firmware-Info nicht lesen"},
        // A damaged firmware text would go into the file: never taken.
        {"corrupt replies", CorruptReplies, nullptr, "Fehler: Kann Firmware-Info nicht lesen"},
        {"short sector", ShortSector, "Read error!", "Read error, data lost"},
        {"wrong log checksum", WrongChecksum, "ChecksumError $", ""},
        {"cable pulled half-way", CablePulled, "Read error!", "Read error, data lost"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim.Silent = c.fault == SilentChip;
        sim.WrongReplyChecksum = c.fault == CorruptReplies;
        sim.ShortSector = c.fault == ShortSector ? 2 : 0;
        sim.WrongLogChecksum = c.fault == WrongChecksum;
        sim.StopAfterSectors = c.fault == CablePulled ? 1 : -1;
        TFormNAVIN w(NavinMiniHomer);
        w.FormShow();
        if (c.fault == CablePulled)
            QObject::connect(w.ProgressBar1, &QProgressBar::valueChanged, &w, [&](int sector) {
                if (sector == 2)
                    line.pullCable();
            });
        sim.Commands.clear();
        w.bnDownload->click();
        EXPECT_EQ(w.PanelText(2), QString::fromUtf8(c.panel));
        if (c.memoLine) {
            EXPECT_TRUE(memo(w).last().startsWith(QLatin1String(c.memoLine))) << memo(w).join('|').toStdString();
        }
        if (c.fault == SilentChip) {
            EXPECT_EQ(sim.Commands.size(), 4u);   // four version queries, nothing more
        }
        EXPECT_EQ(w.Tracks->EntryCount(), 0);
        EXPECT_TRUE(w.bnDownload->isEnabled());
        EXPECT_TRUE(w.bnErase->isEnabled());
        // An erase now says first that the log was not read whole.
        testkit::prompt().clear();
        testkit::prompt().answer(rtl::Cancel);
        w.bnErase->click();
        EXPECT_TRUE(testkit::prompt().texts().value(0).startsWith(testkit::IncompleteReadOutNotice()));
        if (c.fault == CablePulled)
            break;
    }
}

// A fix the decoder finds in space is neither listed nor written; the
// read-out says so.
TEST_F(NavinWindowTest, FixesOutsideTheEarthsRangesAreDropped)
{
    QByteArray log = BuiltLog();
    const QByteArray far = fullFix(Week, 36000 + 7300, 2000000000, Y0, Z0, 12);
    const qsizetype end = fullFix(Week, 0, 0, 0, 0).size() * 2 + compactFix(0, 0, 0, 0).size() * (Track1Fixes - 1);
    log.replace(end, far.size(), far);
    sim.Flash = log;
    TFormNAVIN w(NavinSkytraqVenus);
    w.FormShow();
    w.bnDownload->click();
    ASSERT_EQ(w.Tracks->EntryCount(), 2);
    EXPECT_EQ(w.Fixes.size(), size_t(Track1Fixes + 1));
    EXPECT_EQ(memo(w), QStringList{QStringLiteral("1 Punkte mit unmöglicher Position, Höhe oder Zeit verworfen")});
}

// Closing the window stops the download within one wait slice, and the auto
// search as well: the port is closed, nothing is listed or written, and a
// click elsewhere meanwhile does not get through.
TEST_F(NavinWindowTest, ClosingTheWindowStopsDownloadAndSearch)
{
    // A long log: 251 sectors, 50 ms apart.
    sim.SectorsLeft = 5;
    sim.SectorSpacingMs = 50;
    for (const bool search : {false, true}) {
        SCOPED_TRACE(search ? "auto search" : "download");
        sim.Silent = search;   // the search goes through every rate
        TFormNAVIN w(NavinSkytraqVenus);
        w.FormShow();
        w.show();
        qint64 closedAt = -1;
        int spinMidway = 0;
        int sectorMidway = 0;
        clock.callAt(clock.nowMs() + 5000, &w, [&] {
            sectorMidway = w.ProgressBar1->value();
            QTest::keyClick(w.SpinEditSec, Qt::Key_Up);
            spinMidway = w.SpinEditSec->value();
            closedAt = clock.nowMs();
            QTest::mouseClick(w.BitBtnClose, Qt::LeftButton);
        });
        (search ? w.BitBtnAuto : w.bnDownload)->click();
        ASSERT_GE(closedAt, 0);
        EXPECT_LE(clock.nowMs() - closedAt, DeviceWaitSliceMs);
        EXPECT_EQ(spinMidway, 5);
        if (!search) {
            EXPECT_GT(sectorMidway, 10);   // in the middle of the log
        }
        EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
        EXPECT_EQ(w.Tracks->EntryCount(), 0);
        EXPECT_FALSE(w.Memo1->toPlainText().contains(QStringLiteral("miniHomer nicht gefunden")));
        EXPECT_FALSE(loadedFlight().IgcDownloaded);
        EXPECT_FALSE(w.isVisible());
    }
}

// The driver sets the line it talks on: 38400 baud until the user's choice
// or the search sets another.
TEST(SkytraqDriverLine, SetsTheLineItTalksOn) { testkit::ExpectDriverSetsTheLine<SkytraqDriver>({.Baud = 38400}); }

// The search as the driver runs it: every rate of a port before the next
// port; the first port and rate whose chip answers the version query end it
// with the port open at that rate. Nothing answering is an error.
TEST(SkytraqSearch, FindsThePortAndRateThatAnswer)
{
    testkit::FakeDeviceClock clock;
    MemoryPortPair pair;
    testkit::MemoryInstrumentLine line(pair.instrument);
    SkytraqSim sim(line);
    sim.Baud = 19200;
    SkytraqDriver chip(pair.program);
    OperationContext ctx(clock);
    const auto &rates = SkytraqDriver::Rates;   // 4800, 9600, 19200, 38400, 57600, 115200
    int selected = 0;
    QStringList tried;
    int missed = 0;
    SkytraqSearchSteps steps;
    steps.trying = [&](int port, int rate) { tried << QStringLiteral("%1@%2").arg(port).arg(rates[size_t(rate)]); };
    steps.missed = [&] { ++missed; };
    // Port 5 holds nothing that answers; port 6 the chip.
    const auto select = [&](int port) {
        selected = port;
        sim.Silent = port != 6;
        return true;
    };
    const DeviceResult<SkytraqFound> found = chip.search(ctx, {5, 6}, select, steps);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Port, 6);
    EXPECT_EQ(found->RateIndex, 2);
    EXPECT_EQ(tried, (QStringList{QStringLiteral("5@4800"), QStringLiteral("5@9600"), QStringLiteral("5@19200"),
                                  QStringLiteral("5@38400"), QStringLiteral("5@57600"), QStringLiteral("5@115200"),
                                  QStringLiteral("6@4800"), QStringLiteral("6@9600"), QStringLiteral("6@19200")}));
    EXPECT_EQ(missed, 8);
    EXPECT_TRUE(pair.program.isOpen());
    EXPECT_EQ(pair.instrument.baudRate(), 19200);
    EXPECT_EQ(chip.baudRate(), 19200);
    EXPECT_FALSE(chip.link().FirmwareInfo.isEmpty());

    sim.Baud = 230400;   // none of the rates
    const qint64 t0 = clock.nowMs();
    const DeviceResult<SkytraqFound> none = chip.search(ctx, {5, 6}, select, steps);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().Text, QStringLiteral("miniHomer nicht gefunden"));
    EXPECT_FALSE(pair.program.isOpen());
    // Each rate: 100 ms, the port reopened after 50 ms, three receives of
    // 432 ms with 50 ms before the last, 100 ms.
    EXPECT_GE(clock.nowMs() - t0, 2 * int(rates.size()) * (100 + 50 + 3 * 432 + 50 + 100));
}

// The firmware text and the miniHomer's ID go into the file: a damaged
// reply is asked for again, as the log status is.
TEST(SkytraqDownload, DamagedFirmwareAndIdRepliesAreAskedAgain)
{
    testkit::FakeDeviceClock clock;
    MemoryPortPair pair;
    ASSERT_TRUE(pair.program.open());
    testkit::MemoryInstrumentLine line(pair.instrument);
    SkytraqSim sim(line);
    sim.SectorsLeft = sim.TotalSectors;   // one sector
    SkytraqDriver chip(pair.program);
    OperationContext ctx(clock);
    // The version reply, then after it (76 F0) the first ID reply.
    for (const int spoiled : {1, 3}) {
        SCOPED_TRACE(spoiled);
        chip.startSession();
        sim.SpoilReplies = spoiled;
        const DeviceResult<SkytraqDownload> got = chip.download(ctx, true);
        ASSERT_TRUE(got.ok());
        EXPECT_EQ(chip.link().FirmwareInfo, "SkyTraq Kernel Version: 1.4.20 Version: 1.8.27 Revision: 2012-3-17");
        EXPECT_EQ(chip.link().IdString, "NAVIN");
    }
}

// Closed and opened again, either window still knows that its last read-out
// did not come whole, until one does or an erase completes.
TEST_F(NavinWindowTest, TheLastReadOutsVerdictOutlivesTheWindow)
{
    registerDeviceWindows();
    for (const char *routine : {ShowRoutines::ShowNAVIN, ShowRoutines::ShowSkytraq}) {
        SCOPED_TRACE(routine);
        loggertest::ExpectTheVerdictOutlivesTheWindow<TFormNAVIN>(
            routine, [this](bool whole) { sim.WrongLogChecksum = !whole; },
            [this](bool silent) { sim.Silent = silent; });
    }
    clearRegistries();
}

// Erasing asks first; a cancel sends nothing and gives the buttons back.
TEST_F(NavinWindowTest, EraseAsksFirst)
{
    TFormNAVIN w(NavinSkytraqVenus);
    w.FormShow();
    testkit::prompt().answer(rtl::Cancel);
    w.bnErase->click();
    EXPECT_TRUE(sim.Commands.empty());
    EXPECT_TRUE(w.bnErase->isEnabled());

    testkit::prompt().answer(rtl::Ok);
    w.bnErase->click();
    ASSERT_EQ(sim.Commands.size(), 1u);
    EXPECT_EQ(sim.Commands[0], QByteArray::fromHex("19"));
    EXPECT_EQ(memo(w).first(), QStringLiteral("Erasing flash, please wait..."));
    EXPECT_FALSE(w.bnDownload->isEnabled());
    w.bnGetLogStatus->click();
    EXPECT_TRUE(w.bnDownload->isEnabled());
    EXPECT_EQ(testkit::prompt().messages.size(), 2);
    EXPECT_EQ(testkit::prompt().messages[0].text, QStringLiteral("Sollen alle Trackdaten im GPS wirklich gelöscht werden?"));
}

} // namespace
