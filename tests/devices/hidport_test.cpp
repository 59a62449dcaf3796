// The HID port end to end through the fake HID layer: the device list, a
// request and its reply report through the conversation, bounded waits in
// slices, a pulled cable.

#include "fakeclock.h"
#include "fakehid.h"
#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/hidport.h"
#include "mainprogram/instruments/lineerrors.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

constexpr quint16 Vendor = 0x0483;

// [1][command] ... [checksum of bytes 1 .. 62]
QByteArray Report(quint8 first, quint8 command, quint8 ack = 0)
{
    QByteArray r(HidReportSize, '\0');
    r[0] = char(first);
    r[1] = char(command);
    r[62] = char(ack);
    quint8 sum = 0;
    for (int i = 1; i <= 62; ++i)
        sum = quint8(sum + quint8(r[i]));
    r[63] = char(sum);
    return r;
}

class HidPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hid.add("/dev/hidraw1", 0x046d, 0xc52b, L"Receiver");
        instrument = &hid.add("/dev/hidraw4", Vendor, 0x5754, L"", L"SN0042");
        instrument->onReport = [](fakehid::Device &self, const QByteArray &report) {
            self.input.push_back(Report(0, report[1], 23));
        };
        port.setPath(QStringLiteral("/dev/hidraw4"));
    }

    testkit::FakeDeviceClock clock;
    fakehid::Layer hid;
    fakehid::Device *instrument = nullptr;
    HidDevicePort port;
    DeviceConversation c{port};
};

TEST_F(HidPortTest, ListsTheVendorsDevicesAndExchangesReports)
{
    const QList<HidDeviceEntry> devices = ListHidDevices(Vendor);
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices[0].Path, QStringLiteral("/dev/hidraw4"));
    EXPECT_EQ(devices[0].ProductId, 0x5754);
    EXPECT_EQ(devices[0].ProductName, QString());
    EXPECT_EQ(devices[0].SerialNumber, QStringLiteral("SN0042"));
    EXPECT_EQ(ListHidDevices(0).size(), 2);

    ASSERT_TRUE(port.open());
    EXPECT_TRUE(instrument->Open);
    ASSERT_TRUE(c.send(Report(1, 9)));
    EXPECT_EQ(instrument->written, QList<QByteArray>{Report(1, 9)});
    const QByteArray reply = c.readUpTo(HidReportSize, 1000);
    EXPECT_EQ(reply, Report(0, 9, 23));

    // A short request goes out as one whole report, padded with zeros.
    ASSERT_TRUE(c.send(QByteArray("\x01\x03", 2)));
    EXPECT_EQ(instrument->written.last(), QByteArray("\x01\x03", 2) + QByteArray(HidReportSize - 2, '\0'));
    port.close();
    EXPECT_FALSE(instrument->Open);

    HidDevicePort missing;
    missing.setPath(QStringLiteral("/dev/hidraw9"));
    EXPECT_FALSE(missing.open());
    EXPECT_FALSE(missing.errorText().isEmpty());
}

// A silent instrument: the driver's read time-outs add up to the wait, in
// slices, and a cancel ends the wait between two of them.
TEST_F(HidPortTest, WaitsAreBoundedInSlicesAndCancellable)
{
    instrument->onReport = nullptr;
    ASSERT_TRUE(port.open());
    EXPECT_TRUE(c.readUpTo(HidReportSize, 1000).isEmpty());
    int total = 0;
    for (int t : std::as_const(instrument->readTimeouts)) {
        EXPECT_LE(t, DeviceWaitSliceMs);
        total += t;
    }
    EXPECT_GE(total, 1000);
    EXPECT_LT(total, 1000 + instrument->readTimeouts.size());

    instrument->readTimeouts.clear();
    int slices = 0;
    EXPECT_FALSE(port.waitForBytes(1, 1000, [&] { return ++slices == 3; }));
    EXPECT_EQ(instrument->readTimeouts.size(), 3);
}

TEST_F(HidPortTest, PulledCableClosesThePort)
{
    ASSERT_TRUE(port.open());
    QSignalSpy gone(&port, &DevicePort::cableGone);
    QSignalSpy errors(&port, &DevicePort::lineError);
    instrument->Unplugged = true;
    EXPECT_TRUE(c.readUpTo(HidReportSize, 1000).isEmpty());
    EXPECT_EQ(gone.count(), 1);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toUInt(), CE_IOE);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.errorText(), QStringLiteral("device disconnected"));
    EXPECT_FALSE(c.send(Report(1, 0)));
    EXPECT_EQ(instrument->readTimeouts.size(), 1);
}

} // namespace
