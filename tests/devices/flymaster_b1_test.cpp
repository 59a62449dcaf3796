// The Flymaster B1 Nav window through the stand-in D2XX library, whose
// device is served by the simulated instrument.

#include "fakeclock.h"
#include "flymaster_testkit.h"
#include "flymastersim.h"
#include "mainprogram/instruments/devicetimer.h"
#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/devices/flymaster/formflymasterb1.h"
#include "mainprogram/instruments/ftd2xx.h"
#include "mainprogram/instruments/portcatalog.h"
#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/windowbase/formigckonfig.h"
#include "mainprogram/flight/settingsstore.h"
#include "ptyinstrument.h"
#include "scriptedprompt.h"
#include "testkit.h"

#include <QComboBox>
#include <QLabel>
#include <QLibrary>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QString FakeLibrary = QStringLiteral(VTX_FAKE_FTD2XX);
constexpr int WaitMs = 60000;   // device clock
const QDateTime FlightStart(QDate(2011, 7, 26), QTime(9, 15, 0), Qt::UTC);

// The driver's read time-outs as a share of the real ones: replies that end
// with silence (the flight list's 3 s) pass quickly; packet reads get more
// than their whole time-out, so that a busy machine (sanitizers, parallel
// tests) does not cut a download.
constexpr double DownloadTimeoutScale = 5;
void ScaleReadTimeouts(double factor)
{
    qputenv("FAKE_FTD2XX_TIMEOUT_SCALE", QByteArray::number(factor));
}

class FlymasterB1Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetFtdiState();
        CallFake("FakeFtd2xxReset");
        ftdi().LibraryName = FakeLibrary;
        qunsetenv(ExtraComPortsVariable);
        portCatalogState().Scan = [] { return QList<SystemSerialPort>(); };
        ClearSettingsStore();
        igcKonfig() = IgcKonfig();
        ResetLoadedFlight();
        ScaleReadTimeouts(0.1);
        flights = {flymastersim::MakeFlight(1, FlightStart, 300, 17)};
    }
    void TearDown() override
    {
        ResetFtdiState();
        qunsetenv("FAKE_FTD2XX_DEVICES");
        qunsetenv("FAKE_FTD2XX_TIMEOUT_SCALE");
        portCatalogState().Scan = nullptr;
        ResetLoadedFlight();
    }

    static void CallFake(const char *name)
    {
        QLibrary lib(FakeLibrary);
        if (auto f = reinterpret_cast<void (*)()>(lib.resolve(name)))
            f();
    }
    static int FakeStaleHandleCalls()
    {
        QLibrary lib(FakeLibrary);
        auto calls = reinterpret_cast<int (*)()>(lib.resolve("FakeFtd2xxStaleHandleCalls"));
        return calls ? calls() : -1;
    }
    static int FakeReadCalls()
    {
        QLibrary lib(FakeLibrary);
        auto calls = reinterpret_cast<int (*)()>(lib.resolve("FakeFtd2xxReadCalls"));
        return calls ? calls() : -1;
    }
    static quint32 FakeBaudRate(int index)
    {
        QLibrary lib(FakeLibrary);
        auto baud = reinterpret_cast<quint32 (*)(int)>(lib.resolve("FakeFtd2xxBaudRate"));
        return baud ? baud(index) : 0;
    }
    // The instrument as device `index` of the driver's list.
    QByteArray Device(const char *serial, const char *description = FlymasterB1DeviceDescription)
    {
        return QByteArray(serial) + '|' + description + "|5|" + QByteArray::number(line.programFd());
    }
    static void SetDevices(const QList<QByteArray> &devices)
    {
        QByteArray all;
        for (const QByteArray &d : devices)
            all += (all.isEmpty() ? "" : ";") + d;
        qputenv("FAKE_FTD2XX_DEVICES", all);
    }

    void AnswerHeaderDialog() { testkit::AnswerIgcHeaderDialog(dir.path()); }

    // Window shown until the instrument is found and identified.
    static void WaitIdentified(TFormFlymaster &w)
    {
        ASSERT_TRUE(WaitUntil([&] { return w.ButtonTracklist->isEnabled(); }, WaitMs)) << w.Label1->text().toStdString();
    }

    static void ListFlights(TFormFlymaster &w)
    {
        w.ButtonTracklist->click();
        ASSERT_TRUE(w.CheckListBoxFlights->isVisibleTo(&w));
        ASSERT_EQ(w.CheckListBoxFlights->count(), 1);
    }

    testkit::FakeDeviceClock clock;
    testkit::PtyInstrument line{testkit::PtyInstrument::Transport::SocketPair};
    std::vector<flymastersim::Flight> flights;
    testkit::TempDir dir;
};

bool IsRed(const QLabel *label)
{
    return label->styleSheet().contains(QStringLiteral("red"));
}

} // namespace

TEST_F(FlymasterB1Test, MissingDriverLibraryStopsTheSearch)
{
    ftdi().LibraryName = QStringLiteral("/nonexistent/libftd2xx.so");
    TFormFlymaster w;
    w.FormShow();
    ASSERT_TRUE(WaitUntil([&] { return !w.Label1->text().isEmpty(); }, WaitMs));
    EXPECT_TRUE(w.Label1->text().startsWith(QStringLiteral("libftd2xx.so not found. Please install D2XX-driver from ")));
    EXPECT_TRUE(IsRed(w.Label1));
    EXPECT_FALSE(w.TimerD2XX->isActive());
    EXPECT_FALSE(w.ButtonSN->isEnabled());
    EXPECT_FALSE(w.ButtonTracklist->isEnabled());
    EXPECT_TRUE(testkit::prompt().texts().isEmpty());
}

TEST_F(FlymasterB1Test, SearchesUntilExactlyOneInstrumentIsThere)
{
    flymastersim::Instrument sim(line, {}, flights);
    // Another FTDI chip is never taken for the instrument.
    SetDevices({Device("FTA1B2C3", "FT245R USB FIFO")});
    TFormFlymaster w;
    w.FormShow();
    ASSERT_TRUE(WaitUntil([&] { return w.Label1->text().endsWith(QStringLiteral(">>>")); }, WaitMs));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Suche Flymaster>>>"));
    EXPECT_TRUE(IsRed(w.Label1));
    EXPECT_TRUE(w.TimerD2XX->isActive());
    EXPECT_FALSE(w.ButtonSN->isEnabled());

    // Two instruments: found, but neither is asked.
    SetDevices({Device("FTA1B2C3", "FT245R USB FIFO"), Device("FTB1NAV1"), Device("FTB1NAV2")});
    ASSERT_TRUE(WaitUntil([&] { return flymasterB1().Found; }, WaitMs));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Flymaster gefunden: Device 3(3) | DevString: FTB1NAV2 | DevDescription: "
                                               "FT232R USB UART *****mehr als ein Gerät angeschlossen*****"));
    EXPECT_FALSE(IsRed(w.Label1));
    EXPECT_FALSE(w.TimerD2XX->isActive());
    EXPECT_FALSE(w.ButtonSN->isEnabled());
    EXPECT_TRUE(sim.sentences().isEmpty());
    EXPECT_TRUE(testkit::prompt().texts().isEmpty());
}

// An instrument that sleeps answers once woken: when it turns up only at a
// later search, and when the first identification gets no answer.
TEST_F(FlymasterB1Test, WakesASleepingInstrument)
{
    for (const bool laterSearch : {true, false}) {
        SCOPED_TRACE(laterSearch ? "found at the second search" : "first identification unanswered");
        flymastersim::Options options;
        options.NeedsWakeUp = true;
        flymastersim::Instrument sim(line, options, flights);
        TFormFlymaster w;
        if (laterSearch) {
            SetDevices({});
            w.FormShow();
            ASSERT_TRUE(WaitUntil([&] { return w.Label1->text().endsWith(QLatin1Char('>')); }, WaitMs));
            SetDevices({Device("FTB1NAV1")});
        } else {
            // Fifty unanswered polls pass quickly.
            ScaleReadTimeouts(0.05);
            SetDevices({Device("FTB1NAV1")});
            w.FormShow();
        }
        WaitIdentified(w);
        EXPECT_EQ(sim.wakeUps(), 2);   // two CR LF
        EXPECT_EQ(FakeBaudRate(0), 57600u);
        EXPECT_EQ(flymasterB1().Identification, QStringLiteral("B1NAV,1.0,31337"));
        EXPECT_EQ(flymasterB1().Session.Device.DeviceName, QStringLiteral("B1NAV"));
        EXPECT_EQ(sim.sentences().size(), laterSearch ? 1 : 2);
        EXPECT_EQ(w.PanelText(2), QString());
        EXPECT_TRUE(w.ButtonSN->isEnabled());
        EXPECT_TRUE(ftdi().FtReportErrors);
        EXPECT_FALSE(flymasterB1().DeviceOpen);
    }
}

// An instrument unplugged after it was found: the failed open is reported
// once, and nothing is read from or written to a device that is not open.
TEST_F(FlymasterB1Test, UnpluggedInstrumentIsNotUsedThroughAClosedHandle)
{
    flymastersim::Instrument sim(line, {}, flights);
    SetDevices({Device("FTB1NAV1")});
    TFormFlymaster w;
    w.FormShow();
    WaitIdentified(w);
    ASSERT_TRUE(testkit::prompt().texts().isEmpty());
    const int sentences = int(sim.sentences().size());

    SetDevices({});
    w.ButtonTracklist->click();
    const QStringList texts = testkit::prompt().texts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.filter(QStringLiteral("Open_USB_Device_By_Serial_Number")), texts)
        << texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Error: FT_DEVICE_NOT_FOUND @SendFlymaster"));
    EXPECT_EQ(int(sim.sentences().size()), sentences);
    EXPECT_FALSE(flymasterB1().DeviceOpen);
    EXPECT_EQ(FakeStaleHandleCalls(), 0);
}

// The main road over the driver: the menu's show routine, found,
// identified, listed, downloaded, saved and opened by the track reader.
TEST_F(FlymasterB1Test, ReadsAFlightIntoASignedIgcFileForTheMainWindow)
{
    flymastersim::Options options;
    options.DeltasPerPacket = 42;   // full-size packets
    flymastersim::Instrument sim(line, options, flights);
    SetDevices({Device("FTB1NAV1")});
    AnswerHeaderDialog();
    loadedFlight().FlightTitle = QStringLiteral("Some other flight in the main window");

    testkit::prompt().onDialog(QStringLiteral("TFormFlymaster"), [&](QDialog &dialog) {
        auto &w = static_cast<TFormFlymaster &>(dialog);
        EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Flymaster B1 Nav auslesen    ")));
        EXPECT_FALSE(w.ComboBoxCom->isVisibleTo(&w));
        WaitIdentified(w);
        EXPECT_TRUE(w.Label1->text().startsWith(QStringLiteral("Flymaster gefunden: Device 1(1) | DevString: FTB1NAV1")));
        ListFlights(w);
        EXPECT_EQ(w.CheckListBoxFlights->item(0)->text().left(54),
                  QStringLiteral("Nr.:001   Datum: 26.07.11   Start UTC: 09:15:00  Dauer"));
        EXPECT_EQ(w.Label1->text(), QStringLiteral("Zum Auslesen eines Flugs markiere diesen Flug"));
        ScaleReadTimeouts(DownloadTimeoutScale);
        w.CheckListBoxFlightsClick(0);
        EXPECT_TRUE(w.ButtonAuswertung->isVisibleTo(&w));
        EXPECT_TRUE(w.Memo1->toPlainText().endsWith(QStringLiteral("OK")));
        EXPECT_FALSE(flymasterB1().DeviceOpen);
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
}

// A rejected packet and an instrument that stops both end the download with
// a notice; the device is closed and nothing can be saved.
TEST_F(FlymasterB1Test, ReportsADownloadThatDoesNotReachItsEnd)
{
    ScaleReadTimeouts(DownloadTimeoutScale);
    const struct {
        const char *name;
        int badChecksum, stopAfter;
        const char *text;
    } cases[] = {
        {"rejected packet", 4, -1, "Fehlerhaftes Paket, Datenübertragung abgebrochen (Block 5)"},
        {"instrument stops", -1, 6, "Datenübertragung unterbrochen (Block 6)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        flymastersim::Options options;
        options.BadChecksumOnce = c.badChecksum;
        options.StopAfterPackets = c.stopAfter;
        options.HalfPacketAtStop = true;
        flymastersim::Instrument sim(line, options, flights);
        SetDevices({Device("FTB1NAV1")});
        TFormFlymaster w;
        w.FormShow();
        WaitIdentified(w);
        ScaleReadTimeouts(0.1);
        ListFlights(w);
        ScaleReadTimeouts(DownloadTimeoutScale);
        w.CheckListBoxFlightsClick(0);
        EXPECT_TRUE(w.Memo1->toPlainText().endsWith(QString::fromUtf8(c.text))) << w.Memo1->toPlainText().toStdString();
        EXPECT_EQ(w.PanelText(2), QString::fromUtf8(c.text).section(QStringLiteral(" ("), 0, 0));
        EXPECT_FALSE(w.ButtonAuswertung->isVisibleTo(&w));
        EXPECT_FALSE(flymasterB1().DeviceOpen);
        ftdi().FtReportErrors = false;
        EXPECT_EQ(D2xxClose(), FT_INVALID_HANDLE);   // closed already
        // The answer byte is on its way to the instrument's thread.
        if (c.badChecksum >= 0) {
            EXPECT_TRUE(line.waitForReceived(QByteArray(1, char(FlymasterReject)), 5000));
        }
        EXPECT_EQ(sim.rejects(), c.badChecksum >= 0 ? 1 : 0);
    }
}

// The flight list ends with seconds of silence; closing the window meanwhile
// ends the reading at once, and the closed device is not read again.
TEST_F(FlymasterB1Test, ClosingTheWindowEndsAConversation)
{
    flymastersim::Instrument sim(line, {}, flights);
    SetDevices({Device("FTB1NAV1")});
    TFormFlymaster w;
    w.FormShow();
    WaitIdentified(w);
    // The list's 3 s of silence at its full length: some 30 reads of 100 ms.
    ScaleReadTimeouts(1);
    const int readsBefore = FakeReadCalls();
    bool closed = false;
    // Runs between two reads of the waiting conversation.
    QTimer::singleShot(0, &w, [&] {
        closed = true;
        w.reject();
    });
    w.ButtonTracklist->click();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(w.isVisible());
    EXPECT_LT(FakeReadCalls() - readsBefore, 10);
    EXPECT_FALSE(flymasterB1().DeviceOpen);
    EXPECT_EQ(FakeStaleHandleCalls(), 0);
    EXPECT_EQ(sim.sentences().last(), "$PFMDNL,LST,");
}
