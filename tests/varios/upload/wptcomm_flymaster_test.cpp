// The waypoint transfer window with the simulated Flymaster: the B1 Nav
// through the stand-in D2XX library end to end (its search, wake-up, send
// and read-back in real time, the D2XX transport's path), and the read-back
// verdicts of the B1 Nav and of the SD (on an in-memory port in virtual
// time).

#include "fakeclock.h"
#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/instruments/flymaster/flymasterb1link.h"
#include "mainprogram/instruments/ftd2xx.h"
#include "mainprogram/varios/upload/formwptcomm.h"
#include "memorycomport.h"
#include "ptyinstrument.h"
#include "scriptedprompt.h"
#include "tests/devices/flymastersim.h"
#include "tests/varios/upload/wptlisttestkit.h"
#include "tests/varios/variotestkit.h"

#include <QComboBox>
#include <QLabel>
#include <QLibrary>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// Path of the fake driver library, fixed at build time. The window loads it as its D2XX library
// through D2xxLibraryFile(), and the helpers below open it directly to reset it and to query what
// it recorded.
const QString FakeLibrary = QStringLiteral(VTX_FAKE_FTD2XX);
constexpr int SdPort = 38;
// Cap for the real-time waits: the B1 Nav runs over a socket pair in real time, not on the virtual
// clock.
constexpr int WaitMs = 20000;
// Device chooser items as stored under WPTcomm/nDevice; Choose() writes them before the window is
// built.
constexpr int B1Item = 8;
constexpr int SdItem = 9;

using wpttest::LoadWaypoints;
using wpttest::Waypoint;

// As the instrument keeps them.
const flymastersim::Waypoint Ziel1{"4730.000", 'N', "01115.000", 'E', "ZIEL1  LANDEPLATZ", 1720};
// Pilot ID waypoint as the instrument holds it: the name is padded to six characters, then a space
// and "PILOT-IDEN", at 0000.000 S 00000.000 W, altitude 0. For example "42" gives "42
// PILOT-IDEN", with five spaces.
flymastersim::Waypoint PilotId(const char *name)
{
    return {"0000.000", 'S', "00000.000", 'W', QByteArray(name).leftJustified(6, ' ') + " PILOT-IDEN", 0};
}

class WptCommFlymasterTest : public variotest::VarioWindowTest {
protected:
    // The fake library's state is reset before the window is pointed at it, so devices or baud
    // rates from an earlier test do not leak in.
    void SetUp() override
    {
        VarioWindowTest::SetUp();
        CallFake("FakeFtd2xxReset");
        D2xxLibraryFile() = FakeLibrary;
        LoadWaypoints({});
    }
    void TearDown() override
    {
        // Restores the default library name and drops the two variables the fake library reads, so
        // later tests meet neither.
        D2xxLibraryFile() = QString::fromLatin1(DefaultFTD2XXLibraryName);
        qunsetenv("FAKE_FTD2XX_DEVICES");
        qunsetenv("FAKE_FTD2XX_TIMEOUT_SCALE");
        LoadWaypoints({});
        VarioWindowTest::TearDown();
    }

    // Each call loads the library afresh through QLibrary. A symbol it lacks is skipped without
    // error.
    static void CallFake(const char *name)
    {
        QLibrary lib(FakeLibrary);
        if (auto f = reinterpret_cast<void (*)()>(lib.resolve(name)))
            f();
    }
    // Baud rate the fake library recorded for the device at `index`, or 0 when the symbol is
    // missing. The main test reads index 1, the B1 Nav that is second in its list.
    static quint32 FakeBaudRate(int index)
    {
        QLibrary lib(FakeLibrary);
        auto baud = reinterpret_cast<quint32 (*)(int)>(lib.resolve("FakeFtd2xxBaudRate"));
        return baud ? baud(index) : 0;
    }
    // Devices of the driver's list, each "serial|description|com port|fd".
    QByteArray Device(const char *serial, const char *description = FlymasterB1DeviceDescription) const
    {
        // Builds one driver list entry with com port field "5" and the program end of b1Line as
        // its fd, so every listed device talks to the same simulator. Device("FTB1NAV1") gives
        // "FTB1NAV1|<B1 description>|5|<fd>".
        return QByteArray(serial) + '|' + description + "|5|" + QByteArray::number(b1Line.programFd());
    }
    static void SetDevices(const QList<QByteArray> &devices)
    {
        // Entries are joined with ';'. An empty list leaves the variable empty, which the
        // unplugged case uses to make the device vanish.
        qputenv("FAKE_FTD2XX_DEVICES", devices.join(';'));
    }
    static void Choose(int item)
    {
        // FormShow reads this item, so it must be written before the window is shown.
        settingsObjects().SettingsIni.WriteInteger(QStringLiteral("WPTcomm"), QStringLiteral("nDevice"), item);
    }
    static QStringList Memo(const TWPTcomm &w) { return w.Memo1->toPlainText().split(u'\n'); }

    // A member, so that the line outlives every simulator a test builds on it.
    testkit::PtyInstrument b1Line{testkit::PtyInstrument::Transport::SocketPair};
};

} // namespace

// The main road: an instrument that answers only after its second wake-up
// is found, takes every waypoint and the pilot ID byte for byte at 57600
// baud, and reads them back to one pilot ID.
TEST_F(WptCommFlymasterTest, B1NavWokenFoundSentAndReadBack)
{
    flymastersim::Options options;
    options.NeedsWakeUp = true;
    options.WakeUpLinesNeeded = 4;   // two wake-ups of two CR LF each
    flymastersim::Instrument sim(b1Line, options, {});
    // A foreign FTDI chip is listed first. The memo's "Device 2(2)" shows the search skipped it
    // and found the second of two.
    SetDevices({Device("FTA1B2C3", "FT245R USB FIFO"), Device("FTB1NAV1")});
    LoadWaypoints({Waypoint("Ziel1", "Landeplatz", 47.5, 11.25, 1720), Waypoint("Zürich-Ost", "", -0.5, -8.1, 12000)});
    Choose(B1Item);

    TWPTcomm w;
    w.FormShow();
    EXPECT_EQ(Memo(w).first(),
              QStringLiteral("Device 2(2) | FTB1NAV1 | FT232R USB UART: Flymaster gefunden"));
    EXPECT_TRUE(Memo(w).last().startsWith(QStringLiteral("$PFMSNP,B1NAV,1.0,31337*"))) << qPrintable(Memo(w).last());
    EXPECT_EQ(sim.wakeUps(), 4);
    // Exactly three identification requests reach the simulator during the search, and the checks
    // further down skip them.
    EXPECT_EQ(sim.sentences(), QList<QByteArray>(3, "$PFMSNP,"));
    EXPECT_TRUE(w.FlymasterFound);
    EXPECT_TRUE(w.bnSendWPT->isEnabled());
    EXPECT_TRUE(w.bnPruefen->isEnabled());
    EXPECT_TRUE(w.bnAskID->isVisibleTo(&w));
    // The D2XX road has no COM port, so the port chooser and refresh button stay hidden.
    EXPECT_FALSE(w.ComboBoxCom->isVisibleTo(&w));
    EXPECT_FALSE(w.BitBtnRefresh->isVisibleTo(&w));
    EXPECT_TRUE(w.flymasterB1().reportErrors());

    w.bnSendWPT->click();
    EXPECT_EQ(Memo(w).last(), QStringLiteral("***Fertig***"));
    // "Zürich-Ost" loses its ü, is upper-cased and padded, giving "ZRICH-" plus eleven spaces in
    // the acknowledgment.
    EXPECT_TRUE(Memo(w).at(1).startsWith(QStringLiteral("$PFMWPR,OK,ZRICH-           *"))) << qPrintable(Memo(w).at(1));
    EXPECT_EQ(FakeBaudRate(1), 57600u);
    w.SpinEditPilotNr->setValue(42);
    w.bnSendPilot->click();
    EXPECT_EQ(Memo(w).last(), QStringLiteral("***Fertig***"));
    // The pilot ID send leaves the program's list as it was. WptList counts from 1, so index 2 is
    // the second waypoint.
    ASSERT_EQ(waypointData().WptCount, 2);
    EXPECT_EQ(waypointData().WptList[2].Name, QStringLiteral("Zürich-Ost"));
    EXPECT_EQ(sim.rejectedWaypoints(), 0);
    // Skips the three search queries, so only the send's sentences are compared.
    const QList<QByteArray> sent = sim.sentences().mid(3);
    // Worked values: -0.5° becomes 0030.000,S (0° 30′), -8.1° becomes 00806.000,W (8° 6′), and the
    // 12000 m altitude is written as 9999.
    EXPECT_EQ(sent, (QList<QByteArray>{"$PFMWPR,4730.000,N,01115.000,E,,ZIEL1  LANDEPLATZ,1720",
                                       "$PFMWPR,0030.000,S,00806.000,W,,ZRICH-           ,9999",
                                       "$PFMWPR,0000.000,S,00000.000,W,,42     PILOT-IDEN,0000"}));
    // The pilot ID line must arrive whole, checksum and CR LF included, within WaitMs of real
    // time.
    EXPECT_TRUE(b1Line.waitForReceived("$PFMWPR,0000.000,S,00000.000,W,,42     PILOT-IDEN,0000*55\r\n", WaitMs));

    w.bnPruefen->click();
    const QStringList memo = Memo(w);
    // The list's lines keep their checksum.
    EXPECT_EQ(memo.filter(QStringLiteral("PilotID Wpt: ")),
              QStringList(QStringLiteral("PilotID Wpt: 42     PILOT-IDEN*57")))
        << qPrintable(memo.join(u'\n'));
    // Three waypoints: the two sent plus the pilot ID.
    EXPECT_EQ(memo.at(memo.size() - 2), QStringLiteral("Anzahl WPTs: 3"));
    EXPECT_EQ(memo.last(), QStringLiteral("***Pilot-ID OK***"));
    // The byte count must equal the sum of the list lines of what the simulator holds, so each
    // read-back byte is counted once.
    qint64 listBytes = 0;
    for (const flymastersim::Waypoint &held : sim.waypoints())
        listBytes += flymastersim::WaypointListLine(held).size();
    EXPECT_EQ(w.RxByteCount, listBytes);
    w.bnAskID->click();
    EXPECT_TRUE(Memo(w).last().startsWith(QStringLiteral("$PFMSNP,B1NAV,1.0,31337*")));
    EXPECT_TRUE(testkit::prompt().texts().isEmpty()) << qPrintable(testkit::prompt().texts().join(u'\n'));

    // Unplugged: the send ends at the first waypoint that cannot go.
    SetDevices({});
    const qsizetype sentBefore = sim.sentences().size();
    w.bnSendWPT->click();
    // Panel(2) is the third panel, the one the search cases call panel3.
    EXPECT_EQ(w.Panel(2), QStringLiteral("Error: FT_DEVICE_NOT_FOUND @SendFlymaster"));
    EXPECT_EQ(Memo(w), (QStringList{QStringLiteral("Sende WPT 1 von 2"), w.Panel(2)}));
    EXPECT_EQ(sim.sentences().size(), sentBefore);
    EXPECT_TRUE(w.bnSendWPT->isEnabled());
    // The failed open was also shown in a prompt naming the driver call.
    EXPECT_FALSE(testkit::prompt().texts().filter(QStringLiteral("Open_USB_Device_By_Serial_Number")).isEmpty());
    w.FormClose();
}

// What the search finds, and what is left disabled.
TEST_F(WptCommFlymasterTest, B1NavSearchOutcomes)
{
    // One simulator serves every case, so the queries it received are counted per case at the top
    // of the loop.
    flymastersim::Instrument sim(b1Line, {}, {});
    const struct {
        const char *name;
        QList<QByteArray> devices;
        bool library;
        bool silent;
        const char *panel3;
    } cases[] = {
        {"two bridges", {Device("FTB1NAV1"), Device("FTB1NAV2")}, true, false, "mehr als ein Gerät angeschlossen"},
        {"another FTDI chip only", {Device("FTA1B2C3", "FT245R USB FIFO")}, true, false, "Flymaster nicht gefunden"},
        {"silent after five tries", {Device("FTB1NAV1")}, true, true, "Communication error"},
        {"no driver library", {Device("FTB1NAV1")}, false, false, ""},
    };
    Choose(B1Item);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetDevices(c.devices);
        // A path that cannot load stands for a missing driver and must give the red install hint.
        D2xxLibraryFile() = c.library ? FakeLibrary : QStringLiteral("/nonexistent/libftd2xx.so");
        b1Line.setSilent(c.silent);
        // Unanswered reads need not last their whole time-out.
        qputenv("FAKE_FTD2XX_TIMEOUT_SCALE", c.silent ? "0.1" : "1");
        // Queries received before this case, so the silent case counts only its own five tries.
        const qsizetype asked = b1Line.received().count("$PFMSNP,*3A\r\n");
        TWPTcomm w;
        w.FormShow();
        EXPECT_EQ(w.Panel(2), QString::fromUtf8(c.panel3));
        EXPECT_FALSE(w.FlymasterFound);
        for (QPushButton *b : {w.bnSendWPT, w.bnSendPilot, w.bnPruefen})
            EXPECT_FALSE(b->isEnabled()) << qPrintable(b->objectName());
        EXPECT_FALSE(w.bnAskID->isVisibleTo(&w));
        if (c.silent) {
            // A silent instrument is asked five times before "Communication error".
            EXPECT_EQ(b1Line.received().count("$PFMSNP,*3A\r\n") - asked, 5);
        }
        if (!c.library) {
            EXPECT_TRUE(w.Label1->isVisibleTo(&w));
            EXPECT_TRUE(w.Label1->text().startsWith(
                QStringLiteral("libftd2xx.so not found. Please install D2XX-driver from ")));
            EXPECT_TRUE(w.Label1->styleSheet().contains(QStringLiteral("red")));
        }
        w.FormClose();
    }
    EXPECT_TRUE(testkit::prompt().texts().isEmpty()) << qPrintable(testkit::prompt().texts().join(u'\n'));
}

// The verdict of a read-back by what the instrument holds, for the B1 Nav
// through the driver and the SD on its serial port.
TEST_F(WptCommFlymasterTest, ReadBackVerdictsOfB1NavAndSd)
{
    const struct {
        const char *name;
        std::vector<flymastersim::Waypoint> held;
        const char *verdict;
    } cases[] = {
        {"no pilot ID", {Ziel1}, "***Keine Pilot-ID gefunden***"},
        {"one pilot ID", {Ziel1, PilotId("42")}, "***Pilot-ID OK***"},
        {"two pilot IDs", {PilotId("42"), Ziel1, PilotId("4711")}, "***Mehrfache Pilot-IDs gefunden***"},
    };
    for (const int item : {B1Item, SdItem}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(item == B1Item ? "B1 Nav: " : "SD: ") + c.name);
            flymastersim::Options options;
            options.Waypoints = c.held;
            // Registered in every case, though only the SD path uses it.
            testkit::MemoryComPort sdPort(SdPort, QStringLiteral("Flymaster SD"));
            // Only the SD path runs on the virtual clock and in-memory line; the B1 Nav keeps real
            // time. The declaration order lets the simulator go first, then the line, then the
            // clock.
            std::optional<testkit::FakeDeviceClock> clock;
            std::optional<testkit::MemoryInstrumentLine> sdLine;
            std::optional<flymastersim::Instrument> sim;
            if (item == B1Item) {
                sim.emplace(b1Line, options, std::vector<flymastersim::Flight>{});
                SetDevices({Device("FTB1NAV1")});
            } else {
                clock.emplace();
                sdLine.emplace(sdPort.instrument);
                sim.emplace(*sdLine, options, std::vector<flymastersim::Flight>{});
                settingsObjects().SettingsIni.WriteInteger(QStringLiteral("Flymaster SD"), QStringLiteral("COM Port"),
                                                           SdPort);
            }
            Choose(item);
            TWPTcomm w;
            w.FormShow();
            w.bnPruefen->click();
            // Verdict lines begin with "***", so the wait polls the memo's last line up to WaitMs.
            ASSERT_TRUE(WaitUntil([&] { return Memo(w).last().startsWith(QStringLiteral("***")); }, WaitMs))
                << qPrintable(Memo(w).join(u'\n'));
            EXPECT_EQ(Memo(w).last(), QString::fromLatin1(c.verdict));
            EXPECT_TRUE(Memo(w).contains(QStringLiteral("Anzahl WPTs: %1").arg(c.held.size())));
            // As many "PilotID Wpt:" lines as held waypoints named PILOT: none, one, or two in the
            // last case.
            EXPECT_EQ(Memo(w).filter(QStringLiteral("PilotID Wpt: ")).size(),
                      std::count_if(c.held.begin(), c.held.end(),
                                    [](const flymastersim::Waypoint &h) { return h.Name.contains("PILOT"); }));
            w.FormClose();
        }
    }
}
