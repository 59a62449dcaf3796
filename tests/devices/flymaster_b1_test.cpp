// The Flymaster B1 Nav window with its driver. The instrument sits on the
// FTDI bus as an in-memory device in virtual time: the search, the wake-up,
// the commands, what goes wrong and closing the window. One test reads a
// flight through the stand-in D2XX library from the device menu into a
// signed file: the D2XX path end to end.

#include "fakeclock.h"
#include "flymaster_testkit.h"
#include "flymastersim.h"
#include "instrumentline.h"
#include "memoryftdidevice.h"
#include "mainprogram/devices/flymaster/formflymasterb1.h"
#include "mainprogram/instruments/d2xxport.h"
#include "mainprogram/instruments/devicetimer.h"
#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/instruments/ftd2xx.h"
#include "mainprogram/instruments/memoryport.h"
#include "mainprogram/instruments/portcatalog.h"
#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/windowbase/formigckonfig.h"
#include "mainprogram/flight/settingsstore.h"
#include "ptyinstrument.h"
#include "scriptedprompt.h"
#include "testkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLibrary>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QDateTime FlightStart(QDate(2011, 7, 26), QTime(9, 15, 0), Qt::UTC);
const QString NoLibrary = QStringLiteral("/nonexistent/libftd2xx.so");

bool IsRed(const QLabel *label)
{
    return label->styleSheet().contains(QStringLiteral("red"));
}

// Fresh settings, header and loaded flight, no serial port, and the FTDI bus
// as `libraryFile` lists it (plus the devices a test puts on it).
class B1Fixture : public ::testing::Test {
protected:
    B1Fixture(const QString &libraryFile, bool busStandsIn)
        : m_libraryFile(libraryFile)
        , m_busStandsIn(busStandsIn)
    {
    }
    void SetUp() override
    {
        D2xxLibraryFile() = m_libraryFile;
        ftdiBusState().StandsIn = m_busStandsIn;
        qunsetenv(ExtraComPortsVariable);
        portCatalogState().Scan = [] { return QList<SystemSerialPort>(); };
        ClearSettingsStore();
        igcKonfig() = IgcKonfig();
        ResetLoadedFlight();
        flights = {flymastersim::MakeFlight(1, FlightStart, 300, 17)};
    }
    void TearDown() override
    {
        D2xxLibraryFile() = QString::fromLatin1(DefaultFTD2XXLibraryName);
        ftdiBusState().StandsIn = false;
        portCatalogState().Scan = nullptr;
        ResetLoadedFlight();
    }

    testkit::FakeDeviceClock clock;
    std::vector<flymastersim::Flight> flights;

private:
    QString m_libraryFile;
    bool m_busStandsIn;
};

// Only the devices a test puts on the bus are there.
class FlymasterB1Test : public B1Fixture {
protected:
    FlymasterB1Test()
        : B1Fixture(NoLibrary, true)
    {
    }

    // Window shown until the instrument is found and identified.
    void WaitIdentified(TFormFlymaster &w)
    {
        ASSERT_TRUE(clock.runUntil([&] { return w.ButtonTracklist->isEnabled(); }, 60000))
            << w.Label1->text().toStdString();
    }
    static void ListFlights(TFormFlymaster &w)
    {
        w.ButtonTracklist->click();
        ASSERT_TRUE(w.CheckListBoxFlights->isVisibleTo(&w));
        ASSERT_EQ(w.CheckListBoxFlights->count(), 1);
    }
};

} // namespace

TEST_F(FlymasterB1Test, MissingDriverLibraryStopsTheSearch)
{
    ftdiBusState().StandsIn = false;
    TFormFlymaster w;
    w.FormShow();
    ASSERT_TRUE(clock.runUntil([&] { return !w.Label1->text().isEmpty(); }));
    EXPECT_TRUE(w.Label1->text().startsWith(QStringLiteral("libftd2xx.so not found. Please install D2XX-driver from ")));
    EXPECT_TRUE(IsRed(w.Label1));
    EXPECT_FALSE(w.TimerD2XX->isActive());
    EXPECT_FALSE(w.ButtonSN->isEnabled());
    EXPECT_FALSE(w.ButtonTracklist->isEnabled());
    EXPECT_TRUE(testkit::prompt().texts().isEmpty());
}

TEST_F(FlymasterB1Test, SearchesUntilExactlyOneInstrumentIsThere)
{
    // Another FTDI chip is never taken for the instrument.
    MemoryFtdiDevice fifo(QStringLiteral("FTA1B2C3"), QStringLiteral("FT245R USB FIFO"));
    flymastersim::Instrument sim(fifo.line, {}, flights);
    TFormFlymaster w;
    w.FormShow();
    ASSERT_TRUE(clock.runUntil([&] { return w.Label1->text().endsWith(QStringLiteral(">>>")); }));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Suche Flymaster>>>"));
    EXPECT_TRUE(IsRed(w.Label1));
    EXPECT_TRUE(w.TimerD2XX->isActive());
    EXPECT_FALSE(w.ButtonSN->isEnabled());

    // Two instruments: found, but neither is asked.
    MemoryFtdiDevice first(QStringLiteral("FTB1NAV1"));
    MemoryFtdiDevice second(QStringLiteral("FTB1NAV2"));
    flymastersim::Instrument sim1(first.line, {}, flights);
    flymastersim::Instrument sim2(second.line, {}, flights);
    ASSERT_TRUE(clock.runUntil([&] { return w.Found; }));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Flymaster gefunden: Device 3(3) | DevString: FTB1NAV2 | DevDescription: "
                                               "FT232R USB UART *****mehr als ein Gerät angeschlossen*****"));
    EXPECT_FALSE(IsRed(w.Label1));
    EXPECT_FALSE(w.TimerD2XX->isActive());
    EXPECT_FALSE(w.ButtonSN->isEnabled());
    EXPECT_TRUE(sim.sentences().isEmpty() && sim1.sentences().isEmpty() && sim2.sentences().isEmpty());
    EXPECT_TRUE(testkit::prompt().texts().isEmpty());
}

// An instrument that sleeps answers once woken: when it turns up only at a
// later search, and when the first identification gets no answer.
TEST_F(FlymasterB1Test, WakesASleepingInstrument)
{
    for (const bool laterSearch : {true, false}) {
        SCOPED_TRACE(laterSearch ? "found at the second search" : "first identification unanswered");
        std::optional<MemoryFtdiDevice> b1;
        TFormFlymaster w;
        flymastersim::Options options;
        options.NeedsWakeUp = true;
        std::optional<flymastersim::Instrument> sim;
        if (laterSearch) {
            w.FormShow();
            ASSERT_TRUE(clock.runUntil([&] { return w.Label1->text().endsWith(QLatin1Char('>')); }));
            b1.emplace(QStringLiteral("FTB1NAV1"));
            sim.emplace(b1->line, options, flights);
        } else {
            b1.emplace(QStringLiteral("FTB1NAV1"));
            sim.emplace(b1->line, options, flights);
            w.FormShow();
        }
        WaitIdentified(w);
        EXPECT_EQ(sim->wakeUps(), 2);   // two CR LF
        EXPECT_EQ(b1->instrument.baudRate(), 57600);
        EXPECT_EQ(w.driver().identification(), QStringLiteral("B1NAV,1.0,31337"));
        EXPECT_EQ(w.driver().session().Device.DeviceName, QStringLiteral("B1NAV"));
        EXPECT_EQ(sim->sentences().size(), laterSearch ? 1 : 2);
        EXPECT_EQ(w.PanelText(2), QString());
        EXPECT_TRUE(w.ButtonSN->isEnabled());
        EXPECT_TRUE(w.link().reportErrors());
        EXPECT_FALSE(w.link().isOpen());
    }
}

// An instrument unplugged after it was found: the failed open is said, and
// nothing goes to a device that is not open.
TEST_F(FlymasterB1Test, UnpluggedInstrumentIsNotUsed)
{
    MemoryFtdiDevice b1(QStringLiteral("FTB1NAV1"));
    flymastersim::Instrument sim(b1.line, {}, flights);
    TFormFlymaster w;
    w.FormShow();
    WaitIdentified(w);
    const qsizetype sentences = sim.sentences().size();

    b1.Unplugged = true;
    w.ButtonTracklist->click();
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Error: FT_DEVICE_NOT_FOUND @SendFlymaster"));
    EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("Flymaster antwortet nicht!")));
    EXPECT_EQ(sim.sentences().size(), sentences);
    EXPECT_FALSE(w.link().isOpen());
}

// A rejected packet, a packet whose first id byte came as the end packet's
// (no end of the flight: both make the end) and an instrument that stops
// all end the download with a notice; the device is closed and nothing can
// be saved, nor signed short.
TEST_F(FlymasterB1Test, ReportsADownloadThatDoesNotReachItsEnd)
{
    const struct {
        const char *name;
        int badChecksum, endIdFirst, stopAfter;
        const char *text;
    } cases[] = {
        {"rejected packet", 4, -1, -1, "Fehlerhaftes Paket, Datenübertragung abgebrochen (Block 5)"},
        {"end mark in one id byte", -1, 4, -1, "Fehlerhaftes Paket, Datenübertragung abgebrochen (Block 5)"},
        {"instrument stops", -1, -1, 6, "Datenübertragung unterbrochen (Block 6)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFtdiDevice b1(QStringLiteral("FTB1NAV1"));
        flymastersim::Options options;
        options.BadChecksumOnce = c.badChecksum;
        options.DifferingIdsOnce = c.endIdFirst;
        options.FirstIdAsEnd = true;
        options.StopAfterPackets = c.stopAfter;
        options.HalfPacketAtStop = true;
        flymastersim::Instrument sim(b1.line, options, flights);
        TFormFlymaster w;
        w.FormShow();
        WaitIdentified(w);
        ListFlights(w);
        w.CheckListBoxFlightsClick(0);
        EXPECT_TRUE(w.Memo1->toPlainText().endsWith(QString::fromUtf8(c.text))) << w.Memo1->toPlainText().toStdString();
        EXPECT_EQ(w.PanelText(2), QString::fromUtf8(c.text).section(QStringLiteral(" ("), 0, 0));
        EXPECT_FALSE(w.ButtonAuswertung->isVisibleTo(&w));
        EXPECT_FALSE(w.link().isOpen());
        EXPECT_EQ(sim.rejects(), c.stopAfter < 0 ? 1 : 0);
        // The command buttons come back with the watchdog.
        EXPECT_TRUE(clock.runUntil([&] { return w.ButtonSN->isVisibleTo(&w); }));
    }
}

// Closing the window ends each command within one wait slice (the flight
// list's seconds of silence, a download, a silent instrument's
// identification polls); the device is closed, nothing is listed or saved,
// and another click does not get through meanwhile.
TEST_F(FlymasterB1Test, ClosingTheWindowEndsEachCommand)
{
    for (const char *command : {"identify", "list", "download"}) {
        SCOPED_TRACE(command);
        const QString c = QLatin1String(command);
        MemoryFtdiDevice b1(QStringLiteral("FTB1NAV1"));
        flymastersim::Options options;
        options.PacketDelayMs = 30;
        std::optional<flymastersim::Instrument> sim(std::in_place, b1.line, options, flights);
        TFormFlymaster w;
        w.FormShow();
        w.show();
        WaitIdentified(w);
        if (c == QLatin1String("download"))
            ListFlights(w);
        if (c == QLatin1String("identify")) {
            options.Silent = true;
            sim.reset();
            sim.emplace(b1.line, options, flights);
        }
        qint64 closedAt = -1;
        bool rxTxTicked = false;
        clock.callAt(clock.nowMs() + 300, &w, [&] {
            QTest::mouseClick(w.cbRxTx, Qt::LeftButton);
            rxTxTicked = w.cbRxTx->isChecked();
            closedAt = clock.nowMs();
            QTest::mouseClick(w.BitBtnClose, Qt::LeftButton);
        });
        const int listItems = w.CheckListBoxFlights->count();
        if (c == QLatin1String("identify"))
            w.ButtonSN->click();
        else if (c == QLatin1String("list"))
            w.ButtonTracklist->click();
        else
            w.CheckListBoxFlightsClick(0);
        ASSERT_GE(closedAt, 0);
        EXPECT_LE(clock.nowMs() - closedAt, DeviceWaitSliceMs);
        EXPECT_FALSE(rxTxTicked);
        EXPECT_FALSE(w.isVisible());
        EXPECT_FALSE(w.link().isOpen());
        EXPECT_EQ(w.CheckListBoxFlights->count(), listItems);
        EXPECT_FALSE(w.ButtonAuswertung->isVisibleTo(&w));
        EXPECT_EQ(sim->downloadsFinished(), 0);
        EXPECT_FALSE(loadedFlight().IgcDownloaded);
        if (c == QLatin1String("list")) {
            EXPECT_EQ(sim->sentences().last(), "$PFMDNL,LST,");
        }
    }
}

// ---- The D2XX path end to end

class FlymasterB1D2xxTest : public B1Fixture {
protected:
    FlymasterB1D2xxTest()
        : B1Fixture(QStringLiteral(VTX_FAKE_FTD2XX), false)
    {
    }
    void SetUp() override
    {
        B1Fixture::SetUp();
        CallFake("FakeFtd2xxReset");
    }
    void TearDown() override
    {
        qunsetenv("FAKE_FTD2XX_DEVICES");
        qunsetenv("FAKE_FTD2XX_TIMEOUT_SCALE");
        B1Fixture::TearDown();
    }

    static void CallFake(const char *name)
    {
        QLibrary lib(QStringLiteral(VTX_FAKE_FTD2XX));
        if (auto f = reinterpret_cast<void (*)()>(lib.resolve(name)))
            f();
    }
    // The stand-in library's read time-outs as a share of the real ones.
    // The simulated instrument answers from a thread of its own in real
    // time: a read that waits for an answer gets more than its whole
    // time-out, so that a busy machine makes the program neither ask again
    // nor cut a download.
    static void ScaleReadTimeouts(double factor)
    {
        qputenv("FAKE_FTD2XX_TIMEOUT_SCALE", QByteArray::number(factor));
    }

    testkit::PtyInstrument line{testkit::PtyInstrument::Transport::SocketPair};
    testkit::TempDir dir;
};

// From the device menu: found, identified, listed, downloaded, saved and
// opened by the track reader.
TEST_F(FlymasterB1D2xxTest, ReadsAFlightIntoASignedIgcFileForTheMainWindow)
{
    constexpr int WaitMs = 60000;   // device clock
    flymastersim::Options options;
    options.DeltasPerPacket = 42;   // full-size packets
    flymastersim::Instrument sim(line, options, flights);
    qputenv("FAKE_FTD2XX_DEVICES", QByteArray("FTB1NAV1|") + FlymasterB1DeviceDescription + "|5|"
                                       + QByteArray::number(line.programFd()));
    ScaleReadTimeouts(5);
    testkit::AnswerIgcHeaderDialog(dir.path());
    loadedFlight().FlightTitle = QStringLiteral("Some other flight in the main window");

    testkit::prompt().onDialog(QStringLiteral("TFormFlymaster"), [&](QDialog &dialog) {
        auto &w = static_cast<TFormFlymaster &>(dialog);
        EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Flymaster B1 Nav auslesen    ")));
        EXPECT_FALSE(w.ComboBoxCom->isVisibleTo(&w));
        EXPECT_TRUE(WaitUntil([&] { return w.ButtonTracklist->isEnabled(); }, WaitMs)) << w.Label1->text().toStdString();
        EXPECT_TRUE(w.Label1->text().startsWith(QStringLiteral("Flymaster gefunden: Device 1(1) | DevString: FTB1NAV1")));
        // The flight list ends with 3 s of silence, taken as they are.
        ScaleReadTimeouts(1);
        w.ButtonTracklist->click();
        EXPECT_EQ(w.CheckListBoxFlights->count(), 1);
        EXPECT_EQ(w.CheckListBoxFlights->item(0)->text().left(54),
                  QStringLiteral("Nr.:001   Datum: 26.07.11   Start UTC: 09:15:00  Dauer"));
        EXPECT_EQ(w.Label1->text(), QStringLiteral("Zum Auslesen eines Flugs markiere diesen Flug"));
        ScaleReadTimeouts(5);
        w.CheckListBoxFlightsClick(0);
        EXPECT_TRUE(w.ButtonAuswertung->isVisibleTo(&w));
        EXPECT_TRUE(w.Memo1->toPlainText().endsWith(QStringLiteral("OK")));
        EXPECT_FALSE(w.link().isOpen());
        // The command buttons come back with the watchdog.
        EXPECT_TRUE(WaitUntil([&] { return w.ButtonSN->isVisibleTo(&w); }, WaitMs));
        w.ButtonAuswertung->click();
        EXPECT_EQ(w.PanelText(2), QStringLiteral("IGC-Datei geschrieben mit G-Record"));
        w.BitBtnClose->click();
        return w.result();
    });
    flymastertest::ShowFromDeviceMenu(ShowRoutines::ShowFlymaster);

    EXPECT_EQ(sim.sentences(), (QList<QByteArray>{"$PFMSNP,", "$PFMDNL,LST,", "$PFMDNL,110726091500,"}));
    EXPECT_EQ(sim.downloadsFinished(), 1);
    const QString file = dir.file(QStringLiteral("17QXABC1.igc"));
    flymastertest::ExpectSignedFileTheMainWindowReads(file, int(flights[0].Fixes.size()));
    const QStringList lines = testkit::FileLines(file);
    EXPECT_EQ(lines.value(0), QStringLiteral("AXVT Flymaster B1NAV SN 31337"));
    EXPECT_EQ(lines.value(4), QStringLiteral("HFPLTPILOT: Erika Muster"));
    const QStringList bRecords = lines.filter(QRegularExpression(QStringLiteral("^B")));
    ASSERT_EQ(bRecords.size(), int(flights[0].Fixes.size()));
    for (size_t i = 0; i < flights[0].Fixes.size(); ++i)
        ASSERT_EQ(bRecords[int(i)], QString::fromLatin1(flymastersim::BRecordOf(flights[0].Fixes[i]))) << i;
    EXPECT_TRUE(testkit::prompt().texts().isEmpty()) << qPrintable(testkit::prompt().texts().join(u'\n'));
}
