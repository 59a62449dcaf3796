// The Syride driver against the simulated instrument on an in-memory HID
// port in virtual time: device information, flight list, download, delete,
// and what goes wrong on the way (silence, corrupt blocks, a pulled cable,
// a write that fails, a stop).

#include "fakeclock.h"
#include "mainprogram/instruments/syride/syridedriver.h"
#include "syridesim.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t Start1 = 1783159200;   // 2026-07-04 10:00:00 UTC
constexpr uint32_t Start2 = 1783332000;   // 2026-07-06 10:00:00 UTC

class SyrideDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hidCatalogState().Scan = [] { return QList<HidDeviceEntry>(); };
        sim.addFlight(Start1, 0, syridesim::Track(90));
        sim.addFlight(Start2, 1, syridesim::Track(130));
        driver.scanDevices();
        ASSERT_EQ(driver.devices().size(), 1);
        driver.selectDevice(driver.devices()[0].Path);
        ASSERT_TRUE(driver.devicePresent());
        ctx.onMessage = [this](const QString &line) { log << line; };
    }
    void TearDown() override { hidCatalogState().Scan = nullptr; }

    void List()
    {
        ASSERT_TRUE(driver.readDeviceInfo(ctx).ok());
        ASSERT_TRUE(driver.readSessions(ctx).ok());
    }

    testkit::FakeDeviceClock clock;
    MemoryHidDevice nav{QStringLiteral("/dev/hidraw3"), SyrideVendorId, 0x5754, QStringLiteral("SYS'Nav"),
                        QStringLiteral("N42")};
    SyrideSim sim{nav.line, 4};
    SyrideDriver driver;
    OperationContext ctx;
    QStringList log;
};

TEST_F(SyrideDriverTest, ReadsTheSessionsAndAFlight)
{
    EXPECT_EQ(driver.kind(), 4);
    ASSERT_TRUE(driver.readDeviceInfo(ctx).ok());
    EXPECT_EQ(driver.serial(), 123456u);
    EXPECT_EQ(driver.firmwareMajor(), 3u);
    EXPECT_EQ(driver.firmwareMinor(), 16u);
    EXPECT_TRUE(driver.qneRecorded());
    const DeviceResult<QStringList> items = driver.readSessions(ctx);
    ASSERT_TRUE(items.ok());
    ASSERT_EQ(items->size(), 2);
    EXPECT_TRUE(items->at(1).startsWith(QStringLiteral("Session:   1  Flightdate: ")));
    ASSERT_EQ(driver.flights().size(), 2);
    EXPECT_EQ(driver.flights()[1].FlightAddress, syridesim::FlightAddressOf(1));
    EXPECT_EQ(driver.flights()[1].FlightSize, FlightSize(130, true));
    EXPECT_TRUE(log.contains(QStringLiteral("Serial_number: (hex40E20100) 123456")));
    EXPECT_TRUE(log.contains(QStringLiteral("Number of sessions: 2")));
    EXPECT_TRUE(log.contains(QStringLiteral("ACK --- CheckSum OK")));
    // The port is open only while an operation runs.
    EXPECT_EQ(nav.program(), nullptr);

    qint64 lastDone = 0, total = 0;
    ctx.onProgress = [&](qint64 done, qint64 of) {
        lastDone = done;
        total = of;
    };
    const DeviceResult<QByteArray> data = driver.download(ctx, driver.flights()[1]);
    ASSERT_TRUE(data.ok());
    EXPECT_EQ(*data, sim.Flights[1].Data.left(int(FlightSize(130, true))));
    EXPECT_EQ(sim.MemoryReads, int((FlightSize(130, true) + 60) / 61));
    EXPECT_EQ(lastDone, total);
    EXPECT_EQ(total, qint64(FlightSize(130, true)));
}

// The driver enumerates the HID devices: the window lists and logs what it
// reports, arrivals and removals included; a chosen device that went away
// is chosen no more.
TEST_F(SyrideDriverTest, EnumeratesTheDevicesAndTellsWhatChanged)
{
    SyrideDriver fresh;
    SyrideDeviceChange change = fresh.scanDevices();
    ASSERT_EQ(change.Arrived.size(), 1);
    EXPECT_EQ(change.Arrived[0].Name, QStringLiteral("SYS'Nav (Serial=N42)"));
    EXPECT_EQ(change.Arrived[0].ItemText, QStringLiteral("SYS'Nav/0483/5754"));
    EXPECT_TRUE(change.Arrived[0].isSyride());
    EXPECT_FALSE(fresh.scanDevices().changed());

    MemoryHidDevice mouse(QStringLiteral("/dev/hidraw5"), 0x046d, 0xc077);
    MemoryHidDevice nav3(QStringLiteral("/dev/hidraw6"), SyrideVendorId, 0x5753);
    change = fresh.scanDevices();
    ASSERT_EQ(change.Arrived.size(), 2);
    EXPECT_EQ(change.Arrived[0].Name, QStringLiteral("Device VID=046d PID=c077"));
    EXPECT_FALSE(change.Arrived[0].isSyride());
    ASSERT_EQ(fresh.devices().size(), 3);

    fresh.selectDevice(QStringLiteral("/dev/hidraw6"));
    ASSERT_TRUE(fresh.device());
    EXPECT_EQ(fresh.kind(), 3);
    EXPECT_TRUE(fresh.devicePresent());
    nav3.unplug();
    mouse.unplug();
    change = fresh.scanDevices();
    EXPECT_EQ(change.Removed.size(), 2);
    EXPECT_TRUE(change.ChosenRemoved);
    EXPECT_FALSE(fresh.device());
    EXPECT_FALSE(fresh.devicePresent());
    // A path no longer there chooses nothing.
    fresh.selectDevice(QStringLiteral("/dev/hidraw6"));
    EXPECT_FALSE(fresh.device());
}

// A NAKed block and a block with a wrong checksum are asked again; a block
// that stays wrong ends the download.
TEST_F(SyrideDriverTest, WrongBlocksAreAskedAgain)
{
    List();
    sim.NakReads = {2};
    sim.BadChecksumReads = {5};
    ASSERT_TRUE(driver.download(ctx, driver.flights()[0]).ok());
    EXPECT_EQ(sim.MemoryReads, int((FlightSize(90, true) + 60) / 61) + 2);
    EXPECT_EQ(log.filter(QStringLiteral("wiederholt")).size(), 2);

    sim.MemoryReads = 0;
    sim.NakReads = {1, 2, 3};
    const DeviceResult<QByteArray> bad = driver.download(ctx, driver.flights()[0]);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().Kind, DeviceErrorKind::Corrupt);
    EXPECT_EQ(bad.error().Text, QString::fromUtf8(SyrideBlockRejectedText));
    EXPECT_EQ(sim.MemoryReads, 4);
}

// A reply whose checksum does not hold is asked again; one that stays
// spoiled gives no value.
TEST_F(SyrideDriverTest, SpoiledRepliesAreAskedAgain)
{
    sim.Serial = 654321;
    sim.BadChecksumCommands = {{0, 2}, {3, 1}};
    ASSERT_TRUE(driver.readDeviceInfo(ctx).ok());
    EXPECT_EQ(driver.serial(), 654321u);
    ASSERT_TRUE(driver.readSessions(ctx).ok());
    EXPECT_EQ(driver.flights().size(), 2);

    sim.Serial = 1;
    sim.BadChecksumCommands = {{0, SyrideBlockTries}};
    const DeviceStatus info = driver.readDeviceInfo(ctx);
    ASSERT_FALSE(info.ok());
    EXPECT_EQ(info.error().Kind, DeviceErrorKind::Corrupt);
    EXPECT_EQ(info.error().Text, QString::fromUtf8(SyrideReplyCorruptText));
    EXPECT_EQ(driver.serial(), 654321u);
}

// Silence: each exchange waits its time-out once, nothing is taken from an
// earlier reply. A pulled cable ends the download at once.
TEST_F(SyrideDriverTest, SilenceAndAPulledCable)
{
    List();
    sim.Silent = true;
    const qint64 start = clock.nowMs();
    const DeviceStatus info = driver.readDeviceInfo(ctx);
    ASSERT_FALSE(info.ok());
    EXPECT_EQ(info.error().Kind, DeviceErrorKind::NoAnswer);
    EXPECT_EQ(info.error().Text, QString::fromUtf8(SyrideNoReplyText));
    EXPECT_EQ(clock.nowMs() - start, SyrideReadMs);
    EXPECT_EQ(log.last(), QStringLiteral("READ ERROR: no reply"));

    sim.Silent = false;
    sim.RemoveAfterReads = 5;
    const DeviceResult<QByteArray> data = driver.download(ctx, driver.flights()[1]);
    ASSERT_FALSE(data.ok());
    EXPECT_EQ(data.error().Kind, DeviceErrorKind::CableGone);
    EXPECT_EQ(data.error().Text, QString::fromUtf8(SyrideNoReplyText));
    EXPECT_EQ(sim.MemoryReads, 6);
}

// The enumeration may run inside an operation's waits. A device it finds
// gone there is chosen no more, while the download goes on with its port
// until that port is lost: CableGone, and the port let go at the end.
TEST_F(SyrideDriverTest, ADeviceFoundGoneDuringADownload)
{
    List();
    sim.ReplyDelayMs = 20;
    SyrideDeviceChange change;
    clock.callAt(clock.nowMs() + 100, &nav.instrument, [&] {
        nav.unplug();
        change = driver.scanDevices();
        nav.line.pullCable();
    });
    const DeviceResult<QByteArray> data = driver.download(ctx, driver.flights()[1]);
    EXPECT_TRUE(change.ChosenRemoved);
    ASSERT_FALSE(data.ok());
    EXPECT_EQ(data.error().Kind, DeviceErrorKind::CableGone);
    EXPECT_FALSE(driver.device());
    EXPECT_EQ(nav.program(), nullptr);
}

// A write that fails is logged with what the port tells, without an error
// code the HID layer does not give.
TEST_F(SyrideDriverTest, WriteErrorShowsNoMadeUpCode)
{
    sim.PullAfterReplies = 1;
    const DeviceStatus info = driver.readDeviceInfo(ctx);
    ASSERT_FALSE(info.ok());
    EXPECT_EQ(info.error().Kind, DeviceErrorKind::Port);
    EXPECT_EQ(info.error().Text, QString::fromUtf8(SyrideWriteFailedText));
    EXPECT_EQ(driver.serial(), 123456u);   // the first exchange went through
    EXPECT_EQ(log.filter(QStringLiteral("WRITE ERROR")), QStringList{QStringLiteral("WRITE ERROR: Not connected")});
}

TEST_F(SyrideDriverTest, DeviceThatDoesNotOpen)
{
    HidDeviceEntry lone;
    lone.Path = QStringLiteral("/dev/hidraw9");
    lone.VendorId = SyrideVendorId;
    lone.ProductId = 0x5754;
    lone.Open = [] { return std::make_unique<MemoryPort>(); };
    driver.selectDevice(lone);
    const DeviceStatus info = driver.readDeviceInfo(ctx);
    ASSERT_FALSE(info.ok());
    EXPECT_EQ(info.error().Kind, DeviceErrorKind::Port);
    EXPECT_EQ(info.error().Text, QString::fromUtf8(SyrideOpenFailedText) + QStringLiteral(": Not connected"));
    EXPECT_EQ(log, QStringList{QStringLiteral("OPEN ERROR: Not connected")});
}

TEST_F(SyrideDriverTest, DeleteRepeatsAtMostThreeTimes)
{
    List();
    sim.DeleteNaks = 1;
    ASSERT_TRUE(driver.deleteSession(ctx, 0).ok());
    EXPECT_EQ(sim.Deletes, 2);
    EXPECT_EQ(sim.Flights.size(), 1);

    sim.Deletes = 0;
    sim.DeleteNaks = 10;
    const DeviceStatus refused = driver.deleteSession(ctx, 0);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().Kind, DeviceErrorKind::Refused);
    EXPECT_EQ(refused.error().Text, QString::fromUtf8(SyrideNotDeletedText));
    EXPECT_EQ(sim.Deletes, 3);
    EXPECT_EQ(sim.Flights.size(), 1);
}

// A delete whose reply is late or spoiled may have been done, and the
// instrument has then numbered the flights anew: it is not sent again (the
// same number would delete the next flight), and the outcome is left open.
TEST_F(SyrideDriverTest, ADeleteWithoutItsReplyIsNeverSentAgain)
{
    const struct {
        const char *what;
        int replyDelayMs;
        int spoiledReplies;
        DeviceErrorKind kind;
    } cases[] = {
        {"the reply comes after the wait", SyrideReadMs + 500, 0, DeviceErrorKind::NoAnswer},
        {"the reply comes spoiled", -1, 1, DeviceErrorKind::Corrupt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        sim.Flights.clear();
        sim.addFlight(Start1, 0, syridesim::Track(90));
        sim.addFlight(Start2, 1, syridesim::Track(130));
        sim.Deletes = 0;
        sim.DeleteReplyDelayMs = c.replyDelayMs;
        sim.BadChecksumCommands[8] = c.spoiledReplies;
        const DeviceStatus deleted = driver.deleteSession(ctx, 0);
        ASSERT_FALSE(deleted.ok());
        EXPECT_EQ(deleted.error().Kind, c.kind);
        EXPECT_EQ(deleted.error().Text, QString::fromUtf8(SyrideDeleteUnconfirmedText));
        EXPECT_EQ(sim.Deletes, 1);
        ASSERT_EQ(sim.Flights.size(), 1);
        EXPECT_EQ(sim.Flights[0].Start, Start2);
    }
}

// A stop ends the download within one wait slice and closes the port.
TEST_F(SyrideDriverTest, CancelEndsTheDownloadWithinOneSlice)
{
    List();
    sim.ReplyDelayMs = 20;
    const qint64 cancelAt = clock.nowMs() + 200;
    clock.callAt(cancelAt, &nav.instrument, [&] { ctx.cancel(); });
    const DeviceResult<QByteArray> data = driver.download(ctx, driver.flights()[1]);
    ASSERT_FALSE(data.ok());
    EXPECT_EQ(data.error().Kind, DeviceErrorKind::Cancelled);
    EXPECT_LE(clock.nowMs() - cancelAt, DeviceWaitSliceMs);
    EXPECT_LT(sim.MemoryReads, int((FlightSize(130, true) + 60) / 61));
    EXPECT_EQ(nav.program(), nullptr);
}

} // namespace
