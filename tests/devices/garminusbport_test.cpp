// Garmin USB through the fake USB layer: the libusb device finds its
// endpoints, the session starts, commands go out on the bulk pipe and
// packets come back on the interrupt and bulk pipes, through the driver and
// through a conversation on the port; a pulled cable closes it.

#include "fakeclock.h"
#include "fakeusb.h"
#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/garmin/garmindriver.h"
#include "mainprogram/instruments/garmin/garminusbport.h"
#include "mainprogram/instruments/lineerrors.h"
#include "mainprogram/instruments/memoryport.h"

#include <QSignalSpy>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

constexpr quint16 ProductRequest = 254;
constexpr quint16 ProductData = 255;
constexpr quint16 ProtocolArray = 253;

TPacket App(quint16 id, const QByteArray &data = {})
{
    return {GarminPacketTypeApplication, id, quint32(data.size()), data};
}

// A GPS that starts sessions and answers the product request with two
// packets on the bulk pipe, announced on the interrupt pipe.
class GarminUsbPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        usb.device.onBulkOut = [this](fakeusb::Device &self, const QByteArray &bytes) {
            TPacket p;
            if (!GarminUsbParsePacket(bytes, p))
                return;
            if (p.PacketType == GarminPacketTypeProtocol && p.PacketId == GarminUsbStartSession)
                self.queueInterrupt(GarminUsbPacketBytes({0, GarminUsbSessionStarted, 4, QByteArray("\x01\x02\x03\x04")}));
            if (p.PacketType == GarminPacketTypeApplication && p.PacketId == ProductRequest) {
                self.queueInterrupt(GarminUsbPacketBytes({0, GarminUsbDataAvailable, 0, {}}));
                self.queueBulk(GarminUsbPacketBytes(App(ProductData, product)));
                self.queueBulk(GarminUsbPacketBytes(App(ProtocolArray, QByteArray(30, 'p'))));
            }
        };
    }
    testkit::FakeDeviceClock clock;
    fakeusb::Layer usb;
    const QByteArray product = QByteArray("\x87\x00\x0e\x01", 4) + "eTrex Vista\0";
};

TEST_F(GarminUsbPortTest, SessionAndPacketsThroughTheLibusbDevice)
{
    MemoryPortPair unused;
    OperationContext ctx;
    GarminDriver driver(unused.program);
    driver.setUsb(true);
    const DeviceResult<GarminIdentity> id = driver.identify(ctx);
    ASSERT_TRUE(id) << id.error().Text.toStdString();
    EXPECT_TRUE(usb.device.Claimed);
    EXPECT_TRUE(usb.device.KernelDriverDetached);
    EXPECT_EQ(id->ProductData, product);
    EXPECT_EQ(id->Description, QStringLiteral("eTrex Vista"));
    EXPECT_EQ(id->ProtocolArray, QByteArray(30, 'p'));

    // 64 bytes on the bulk pipe are followed by a zero-length packet.
    usb.device.bulkOut.clear();
    GarminSend send;
    send.Packets = {{35, QByteArray(52, 'w')}};
    GarminSendReport report;
    ASSERT_TRUE(driver.send(ctx, send, report));
    ASSERT_EQ(usb.device.bulkOut.size(), 2);
    EXPECT_EQ(usb.device.bulkOut[1].size(), 0);

    // A packet larger than one interrupt transfer is put together again.
    usb.device.queueInterrupt(GarminUsbPacketBytes(App(51, QByteArray(100, 'x'))));
    DeviceConversation c(driver.usbPort());
    TPacket p;
    ASSERT_TRUE(GarminUsbParsePacket(c.readFrame(GarminUsbHeaderSize, GarminUsbPacketLength, GarminUsbTimeoutMs), p));
    EXPECT_EQ(p.Data, QByteArray(100, 'x'));
}

TEST_F(GarminUsbPortTest, ConversationOnThePortAndAPulledCable)
{
    std::unique_ptr<GarminUsbDevice> device = MakeLibusbGarminDevice();
    GarminUsbPort port(*device);
    ASSERT_TRUE(port.open());
    DeviceConversation c(port);
    ASSERT_TRUE(c.send(GarminUsbPacketBytes(App(ProductRequest))));
    TPacket p;
    ASSERT_TRUE(GarminUsbParsePacket(c.readFrame(GarminUsbHeaderSize, GarminUsbPacketLength, GarminUsbTimeoutMs), p));
    EXPECT_EQ(p.PacketId, ProductData);
    ASSERT_TRUE(GarminUsbParsePacket(c.readFrame(GarminUsbHeaderSize, GarminUsbPacketLength, GarminUsbTimeoutMs), p));
    EXPECT_EQ(p.PacketId, ProtocolArray);

    QSignalSpy gone(&port, &DevicePort::cableGone);
    QSignalSpy errors(&port, &DevicePort::lineError);
    usb.device.Unplugged = true;
    EXPECT_TRUE(c.readUpTo(GarminUsbHeaderSize, GarminUsbTimeoutMs).isEmpty());
    EXPECT_EQ(gone.count(), 1);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toUInt(), CE_IOE);
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(c.send(GarminUsbPacketBytes(App(ProductRequest))));
}

TEST_F(GarminUsbPortTest, NoDevice)
{
    usb.device.Present = false;
    MemoryPortPair unused;
    OperationContext ctx;
    GarminDriver driver(unused.program);
    driver.setUsb(true);
    const DeviceResult<GarminIdentity> id = driver.identify(ctx);
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error().Text, QString::fromUtf8(GarminNoUsbText));
    EXPECT_TRUE(usb.device.bulkOut.isEmpty());
}

} // namespace
