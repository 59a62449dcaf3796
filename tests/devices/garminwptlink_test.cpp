// The Garmin side of the waypoint transfer against the simulated GPS: over
// an in-memory serial line (with the GPS's NAKs and silence) and over the
// fake USB layer.

#include "fakeclock.h"
#include "fakeusb.h"
#include "garminsim.h"
#include "instrumentline.h"
#include "mainprogram/instruments/garmin/garminwptlink.h"
#include "mainprogram/instruments/memoryport.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <numbers>

namespace {

// Radians per degree, the unit the upload waypoints take.
constexpr double Deg = std::numbers::pi / 180;

// The second name is all digits after a minus sign; on read-back it is the one the link counts as
// a pilot-id waypoint.
QList<GarminUploadWaypoint> ThreeWaypoints()
{
    return {{QStringLiteral("Gipfel"), QStringLiteral("Hoher Kamm"), 47.5 * Deg, 11.25 * Deg, 2100},
            {QStringLiteral("-4711"), QString(), 47.6 * Deg, 11.3 * Deg, 0},
            {QStringLiteral("Lande"), QStringLiteral("Wiese"), 47.4 * Deg, 11.2 * Deg, 700}};
}

// Wires the simulated GPS to both the in-memory serial line and the fake USB device, and records
// every link event into the members below.
class GarminWptLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sim answers whatever the instrument end of the line receives, so it is attached
        // before the program end is opened.
        sim.ServeLine(line);
        pair.program.open();
        sim.AttachUsb(usb.device);
        events.Memo = [this](const QString &line) { memo << line; };
        events.Panel = [this](int panel, const QString &text) { panels[panel] = text; };
        // TypeKnown and TransferComplete are only counted, so each test can check how often they
        // fired.
        events.TypeKnown = [this] { ++typeKnown; };
        events.WaypointRead = [this](const QString &name) { names << name; };
        events.TransferComplete = [this] { ++completes; };
    }
    testkit::FakeDeviceClock clock;
    fakeusb::Layer usb;
    MemoryPortPair pair;
    testkit::MemoryInstrumentLine line{pair.instrument};
    GarminSim sim;
    OperationContext ctx;
    GarminWptEvents events;
    QStringList memo;
    QStringList names;
    QMap<int, QString> panels;
    int typeKnown = 0;
    int completes = 0;
};

} // namespace

TEST_F(GarminWptLinkTest, SendsThreeOnD108AndReadsThemBack)
{
    // Both transports run against the same fixture; sim and collected texts are reset each pass,
    // but typeKnown and completes add up across both passes.
    for (bool overUsb : {false, true}) {
        SCOPED_TRACE(overUsb ? "USB" : "serial");
        sim.Waypoints.clear();
        sim.TransferCompleteData.clear();
        memo.clear();
        names.clear();
        // overUsb picks the fake USB device instead of the serial pair.
        GarminWaypointLink link(pair.program, overUsb, events);
        ASSERT_TRUE(link.ReadType(ctx));
        EXPECT_EQ(link.ProductText, QStringLiteral("Outdoor GPS Software Version 3.10"));
        EXPECT_EQ(link.Type, 108);
        EXPECT_TRUE(memo.contains(QStringLiteral("D108_Wpt_Type,")));
        if (overUsb) {
            EXPECT_EQ(panels[3], QStringLiteral("Verbunden mit GPS über USB"));
        }

        // The 18 is passed into the records built for the three waypoints.
        const GarminWptSendResult sent = link.SendWaypoints(ctx, ThreeWaypoints(), 18);
        EXPECT_TRUE(sent.Sent);
        EXPECT_EQ(sent.Unacknowledged, 0);
        // Over serial each of the five packets, records plus three waypoints plus transfer
        // complete, is ACKed; over USB no ACKs are counted.
        EXPECT_EQ(sent.Acks, overUsb ? 0 : 5);
        // The sim saw a records packet announcing three waypoints.
        EXPECT_EQ(sim.AnnouncedUpload, 3);
        ASSERT_EQ(sim.TransferCompleteData.size(), 1);
        EXPECT_EQ(sim.TransferCompleteData[0], QByteArray("\x00\x07", 2));
        ASSERT_EQ(sim.Waypoints.size(), 3);
        EXPECT_EQ(sim.Waypoints[0].size(), 60);

        // The read-back requests the waypoints from the sim again and reports each ident through
        // WaypointRead.
        ASSERT_TRUE(link.ReadBack(ctx));
        // D108 idents are sent padded to six characters.
        EXPECT_EQ(names, (QStringList{QStringLiteral("GIPFEL"), QStringLiteral("-4711 "), QStringLiteral("LANDE ")}));
        // Only "-4711" is counted as a pilot-id waypoint.
        EXPECT_EQ(link.PilotIdCount, 1);
        EXPECT_TRUE(memo.contains(QStringLiteral("PilotID Wpt: -4711")));
        EXPECT_TRUE(memo.contains(QStringLiteral("Anzahl der folgenden Records: 3")));
        EXPECT_TRUE(link.Complete);
    }
    EXPECT_EQ(typeKnown, 2);
    EXPECT_EQ(completes, 2);
}

// What the GPS answers to the packets of a send, and how the send ends.
TEST_F(GarminWptLinkTest, NaksAndMissingAcks)
{
    // hostFrames is how many frames the sim received from the link; unacknowledged and stored are
    // what the send reports and what the sim kept.
    const struct {
        const char *name;
        int nakFrames;
        bool nakForever, noAck;
        int hostFrames, unacknowledged, stored;
    } cases[] = {
        {"one NAK: the packet is written again", 1, false, false, 6, 0, 3},
        {"endless NAKs: each packet four times, then the next", 0, true, false, 20, 5, 0},
        {"no ACK: each packet waits 200 ms", 0, false, true, 5, 5, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GarminWaypointLink link(pair.program, false, events);
        ASSERT_TRUE(link.ReadType(ctx));
        sim.Waypoints.clear();
        sim.HostFrames = 0;
        sim.NakHostFrames = c.nakFrames;
        sim.NakForever = c.nakForever;
        sim.NoAck = c.noAck;
        panels.clear();
        memo.clear();
        // The fake clock measures the total wait of the no-ACK case.
        const qint64 start = clock.nowMs();
        const GarminWptSendResult sent = link.SendWaypoints(ctx, ThreeWaypoints(), 0);
        EXPECT_EQ(sim.HostFrames, c.hostFrames);
        EXPECT_EQ(sent.Unacknowledged, c.unacknowledged);
        EXPECT_EQ(sim.Waypoints.size(), c.stored);
        if (c.unacknowledged > 0) {
            EXPECT_EQ(panels[4], QStringLiteral("Wpt Transfer error"));
            // The last memo line reports how many packets went unconfirmed.
            EXPECT_EQ(memo.last(), QStringLiteral("Pakete ohne Bestätigung des GPS: 5"));
        } else {
            EXPECT_FALSE(panels.contains(4));
        }
        if (c.noAck) {
            // Five packets each waiting GarminAckWaitMs give the lower bound on elapsed time.
            EXPECT_GE(clock.nowMs() - start, 5 * GarminAckWaitMs);
        }
        // Turns the failure modes off again so the next case starts from a well-behaved GPS.
        sim.NakForever = sim.NoAck = false;
    }
}

// A received frame with a wrong checksum is NAKed, not evaluated, and taken
// when the GPS sends it again.
TEST_F(GarminWptLinkTest, ReadBackNaksACorruptFrame)
{
    // The sim holds two D108 waypoints to send back.
    sim.Waypoints = {GarminSim::D108(QStringLiteral("EINS"), 47, 11, 0), GarminSim::D108(QStringLiteral("ZWEI"), 47, 11, 0)};
    GarminWaypointLink link(pair.program, false, events);
    ASSERT_TRUE(link.ReadType(ctx));
    sim.NaksReceived = 0;
    sim.LoseFrame = -1;
    // The records packet goes out first; the first waypoint is spoiled.
    sim.StopAfter = -1;
    // Once the sim has counted one host frame, a host frame matching this pattern sets CorruptNext
    // so the GPS's next frame goes out spoiled. Every chunk is then handed to the sim and its
    // answer is written back onto the line.
    line.setBytesHandler([this](const QByteArray &bytes) {
        if (sim.HostFrames == 1 && bytes.startsWith(char(0x10)) && bytes.size() > 1 && bytes[1] == char(6)
            && bytes.contains("\x1b"))
            sim.CorruptNext = true;
        const QByteArray answer = sim.Receive(bytes);
        if (!answer.isEmpty())
            line.send(answer);
    });
    // Resets the frame count so the check in the handler counts from the start of this read-back.
    sim.HostFrames = 0;
    ASSERT_TRUE(link.ReadBack(ctx));
    // Exactly one NAK went back, and the resent frame was still read, so both waypoints arrive
    // once each.
    EXPECT_EQ(sim.NaksReceived, 1);
    EXPECT_EQ(link.WptReadCount, 2);
    EXPECT_EQ(names, (QStringList{QStringLiteral("EINS"), QStringLiteral("ZWEI")}));
}

TEST_F(GarminWptLinkTest, NothingIsSentWithoutTypeOrBeyondTheCount)
{
    GarminWaypointLink link(pair.program, false, events);
    // Before ReadType the link has no waypoint type and refuses to send.
    const GarminWptSendResult unknown = link.SendWaypoints(ctx, ThreeWaypoints(), 0);
    EXPECT_EQ(unknown.Error, QStringLiteral("Wpt_Type unbekannt"));
    ASSERT_TRUE(link.ReadType(ctx));
    // 65536 waypoints exceed the 16-bit count, so the send fails before any packet.
    const GarminWptSendResult many = link.SendWaypoints(ctx, QList<GarminUploadWaypoint>(65536, ThreeWaypoints()[0]), 0);
    EXPECT_FALSE(many.Sent);
    EXPECT_FALSE(many.Error.isEmpty());
    // AnnouncedUpload is still -1, so no records count reached the sim.
    EXPECT_EQ(sim.AnnouncedUpload, -1);

    // No GPS on USB.
    usb.device.Present = false;
    GarminWaypointLink overUsb(pair.program, true, events);
    EXPECT_FALSE(overUsb.ReadType(ctx));
    EXPECT_EQ(panels[3], QStringLiteral("Kein GPS auf USB gefunden"));
}

// A packet of the USB protocol layer during the read-back is one more
// record, not the end of the transfer: the read-back goes on to its
// transfer-complete packet.
TEST_F(GarminWptLinkTest, UsbReadBackGoesOnPastAProtocolLayerPacket)
{
    sim.Waypoints = {GarminSim::D108(QStringLiteral("EINS"), 47, 11, 0), GarminSim::D108(QStringLiteral("-42"), 47, 11, 0)};
    GarminWaypointLink link(pair.program, true, events);
    ASSERT_TRUE(link.ReadType(ctx));
    // The sim slips a protocol-layer packet in at position 2 of the read-back.
    sim.UsbProtocolPacketAt = 2;
    ASSERT_TRUE(link.ReadBack(ctx));
    EXPECT_EQ(names, (QStringList{QStringLiteral("EINS"), QStringLiteral("-42")}));
    // The pilot-id waypoint "-42" is still counted, so the extra packet did not end the read-back
    // early.
    EXPECT_EQ(link.PilotIdCount, 1);
    EXPECT_EQ(completes, 1);
    // The extra packet is logged as an unknown record.
    EXPECT_TRUE(memo.contains(QStringLiteral("Unbekannten Record erhalten. 0")));
    // The read-back did not end in a timeout.
    EXPECT_FALSE(panels.contains(2) && panels[2] == QStringLiteral("Datenübertragung Timeout"));
}
