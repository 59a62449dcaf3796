// The Garmin driver's operations against the simulated GPS on an in-memory
// serial port and behind the fake USB layer, in virtual time: what each
// hands over and returns, and how each ends when the GPS falls silent, sends
// garbage, loses its cable or the operation is stopped.

#include "driverline.h"
#include "fakeclock.h"
#include "fakeusb.h"
#include "garminsim.h"
#include "instrumentline.h"
#include "mainprogram/instruments/garmin/garmindriver.h"
#include "mainprogram/instruments/garmin/garminusbport.h"
#include "mainprogram/instruments/memoryport.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

class GarminDriverTest : public ::testing::Test {
protected:
    GarminDriverTest()
    {
        sim.ServeLine(line);
        sim.AttachUsb(usb.device);
        sim.Track = {{47.0, 11.0, 1000, 900, true}, {47.001, 11.001, 1010, 910, false}};
        sim.Waypoints = {GarminSim::D108(QStringLiteral("EINS"), 47, 11, 0)};
    }

    QList<quint16> ids;
    GarminRecordHandler collect = [this](const GarminRecord &r) { ids << r.Id; };

    testkit::FakeDeviceClock clock;
    fakeusb::Layer usb;
    MemoryPortPair pair;
    testkit::MemoryInstrumentLine line{pair.instrument};
    GarminSim sim;
    GarminDriver driver{pair.program};
    OperationContext ctx;
};

} // namespace

// Each record of the GPS is handed over as it comes and answered; the
// serial port is opened at 9600 baud by the first operation.
TEST_F(GarminDriverTest, RecordsOfAnIdentificationAndATransfer)
{
    for (const bool overUsb : {false, true}) {
        SCOPED_TRACE(overUsb ? "USB" : "serial");
        driver.setUsb(overUsb);
        ids.clear();
        const DeviceResult<GarminIdentity> id = driver.identify(ctx, collect);
        ASSERT_TRUE(id) << id.error().Text.toStdString();
        EXPECT_EQ(id->Description, QStringLiteral("Outdoor GPS Software Version 3.10"));
        EXPECT_EQ(id->ProductId, 410);
        EXPECT_TRUE(id->ProtocolsSeen);
        // Serial: the GPS's ACK of the request first; USB: its extended product data.
        EXPECT_EQ(ids, overUsb ? QList<quint16>({255, 248, 253}) : QList<quint16>({6, 255, 253}));

        ids.clear();
        const DeviceResult<GarminRecord> end = driver.transfer(ctx, GarminCommandTransferWaypoints, collect);
        ASSERT_TRUE(end) << end.error().Text.toStdString();
        EXPECT_EQ(end->Data, QByteArray("\x07\x00", 2));
        EXPECT_EQ(ids.mid(overUsb ? 0 : 1), (QList<quint16>{27, 35, 12}));
    }
    EXPECT_EQ(line.baudRate(), 9600);
    // Every record of the GPS got its ACK.
    EXPECT_TRUE(pair.instrument.received().endsWith(GarminFrame(GarminAck, QByteArray("\x0c\x00", 2))));
}

// What the read-out's decoder is given: application records only, the
// GPS's serial ACKs and NAKs apart, a packet of the USB protocol layer
// nowhere, a USB packet's id and size by their low bytes.
TEST_F(GarminDriverTest, DecoderGetsApplicationRecordsOnly)
{
    QList<quint8> decoded;
    QList<QPair<bool, quint8>> answers;
    const GarminRecordHandler input = driver.decoderInput(
        {[&](quint8 id, const QByteArray &) { decoded << id; }, [&](bool ack, quint8 forId) { answers << qMakePair(ack, forId); }});

    ASSERT_TRUE(driver.identify(ctx, input));
    EXPECT_EQ(decoded, (QList<quint8>{255, 253}));
    EXPECT_EQ(answers, (QList<QPair<bool, quint8>>{{true, GarminIdProductRequest}}));

    driver.setUsb(true);
    ASSERT_TRUE(driver.identify(ctx, input));
    decoded.clear();
    answers.clear();
    sim.UsbProtocolPacketAt = 1;
    ASSERT_TRUE(driver.transfer(ctx, GarminCommandTransferTracks, input));
    EXPECT_EQ(decoded, (QList<quint8>{27, 99, 34, 34, 12}));
    EXPECT_TRUE(answers.isEmpty());

    // Over USB an id 6 is a record like any other; ids and sizes beyond a
    // byte count by their low bytes.
    input({GarminAck, QByteArray("\x0c\x00", 2)});
    input({0x100 + GarminIdRecords, QByteArray(0x100 + 2, '\x01')});
    input({0, {}, false});
    ASSERT_EQ(decoded.size(), 7);
    EXPECT_EQ(decoded.mid(5), (QList<quint8>{GarminAck, GarminIdRecords}));
    QByteArray last;
    driver.decoderInput({[&](quint8, const QByteArray &data) { last = data; }, {}})(
        {0x100 + GarminIdRecords, QByteArray(0x100 + 2, '\x01')});
    EXPECT_EQ(last.size(), 2);
}

// The read-out's decoding over USB: the packets after the records packet
// are kept and decoded at the transfer's end, with the window told before
// and after; what a transfer that stopped half-way kept is decoded into
// nothing, neither then nor with the next transfer.
TEST_F(GarminDriverTest, ReadOutDecodesTheKeptUsbPacketsAtTheTransfersEnd)
{
    constexpr int Points = 60;                          // more than are decoded aloud at the end
    constexpr quint32 Start = 680572800 + 9 * 3600;     // 26.07.2011 09:00 UTC in the GPS's seconds
    sim.Track.clear();
    for (int i = 0; i < Points; ++i)
        sim.Track.append({47.0 + 0.0001 * i, 11.0, Start + 10 * quint32(i), 900, i == 0});
    driver.setUsb(true);
    QList<bool> converting;
    QList<int> progress;
    GarminDecodingView view;
    view.Converting = [&](bool begins) { converting << begins; };
    view.Progress = [&](int count) { progress << count; };
    ASSERT_TRUE(driver.identify(ctx, driver.decodingInput(view)));
    ASSERT_TRUE(driver.decoding().decoder().ProtocolKnown);

    sim.StopAfter = 20;
    driver.decoding().beginTransfer(GarminCommandTransferTracks);
    EXPECT_FALSE(driver.transfer(ctx, GarminCommandTransferTracks, driver.decodingInput(view)));
    EXPECT_TRUE(driver.decoding().decoder().Points.isEmpty());
    EXPECT_TRUE(converting.isEmpty());
    EXPECT_EQ(progress, (QList<int>{10}));

    sim.StopAfter = -1;
    progress.clear();
    driver.decoding().beginTransfer(GarminCommandTransferTracks);
    ASSERT_TRUE(driver.transfer(ctx, GarminCommandTransferTracks, driver.decodingInput(view)));
    EXPECT_EQ(converting, (QList<bool>{true, false}));
    EXPECT_EQ(driver.decoding().decoder().Points.size(), Points);
    EXPECT_EQ(driver.decoding().decoder().PointsReceived, Points);
    // Header, points and transfer complete kept: counted as they came, then
    // as they were decoded.
    EXPECT_EQ(progress.mid(0, 6), (QList<int>{10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(progress.mid(6), (QList<int>{0, 10, 20, 30, 40, 50, 60}));
}

// The driver sets the serial line it needs on its port: 9600 baud, no flow
// control, DTR and RTS raised for the read-out only; a port closed at
// another line is opened at this one.
TEST_F(GarminDriverTest, SetsItsLineOnThePort)
{
    testkit::ExpectDriverSetsTheLine<GarminDriver>({.Baud = 9600});
    testkit::ExpectDriverSetsTheLine<GarminDriver>({.Baud = 9600, .Dtr = true, .Rts = true}, GarminLineUse::ReadOut);

    MemoryPortPair wire;
    testkit::MemoryInstrumentLine gps(wire.instrument);
    GarminSim other;
    other.ServeLine(gps);
    GarminDriver readout(wire.program, GarminLineUse::ReadOut);
    wire.program.setBaudRate(4800);
    wire.program.setRts(false);
    ASSERT_TRUE(readout.identify(ctx));
    EXPECT_EQ(wire.instrument.baudRate(), 9600);
    EXPECT_TRUE(wire.instrument.rts());
}

// Silence, garbage and a pulled cable on the serial link, per operation.
TEST_F(GarminDriverTest, SerialSilenceGarbageAndAPulledCable)
{
    const QList<GarminOutPacket> packets = {{GarminIdRecords, QByteArray("\x01\x00", 2)},
                                            {GarminIdWaypoint, QByteArray(58, 'w')},
                                            {GarminIdTransferComplete, QByteArray("\x00\x07", 2)}};
    const struct {
        const char *name;
        int fault;   // 0 silent, 1 garbage, 2 cable
        DeviceErrorKind kind;
        const char *text;
    } cases[] = {
        {"silent", 0, DeviceErrorKind::NoAnswer, GarminSilentText},
        {"garbage", 1, DeviceErrorKind::Corrupt, GarminInterfaceText},
        {"cable pulled", 2, DeviceErrorKind::CableGone, "Not connected"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPortPair wire;
        testkit::MemoryInstrumentLine gps(wire.instrument);
        gps.setBytesHandler([&](const QByteArray &) {
            if (c.fault == 1)
                gps.send(QByteArray(GarminGiveUpBytes, '\x55'));
            if (c.fault == 2)
                gps.pullCable();
        });
        GarminDriver d(wire.program);
        const DeviceResult<GarminIdentity> id = d.identify(ctx);
        ASSERT_FALSE(id);
        EXPECT_EQ(id.error().Kind, c.kind);
        EXPECT_EQ(id.error().Text, QString::fromUtf8(c.text));
        const DeviceResult<GarminRecord> end = d.transfer(ctx, GarminCommandTransferTracks, {});
        ASSERT_FALSE(end);
        if (c.fault != 2) {
            EXPECT_EQ(end.error().Kind, c.kind);
            EXPECT_EQ(end.error().Text, QString::fromUtf8(c.text));
        } else {
            EXPECT_EQ(end.error().Kind, DeviceErrorKind::Port);   // the line stays gone
        }
        GarminSendReport report;
        GarminSend send;
        send.Packets = packets;
        const DeviceStatus sent = d.send(ctx, send, report);
        if (c.fault == 0) {
            // Nobody answers: every packet is given up after its wait.
            EXPECT_TRUE(sent);
            EXPECT_EQ(report.Unacknowledged, 3);
        } else {
            EXPECT_FALSE(sent);
        }
    }
}

// A corrupt answer: the frame is NAKed and taken when the GPS sends it
// again; an ACK with a wrong checksum is no ACK, so the packet counts as
// unacknowledged once its wait is over.
TEST_F(GarminDriverTest, CorruptFramesAreNakedAndCorruptAcksDoNotCount)
{
    sim.CorruptNext = true;
    const DeviceResult<GarminRecord> end = driver.transfer(ctx, GarminCommandTransferTracks, collect);
    ASSERT_TRUE(end);
    EXPECT_EQ(sim.NaksReceived, 1);
    EXPECT_EQ(ids.count(GarminIdTrackPoint), 2);

    line.setBytesHandler([this](const QByteArray &bytes) {
        if (bytes.size() > 1 && quint8(bytes[1]) != GarminAck) {
            QByteArray ack = GarminFrame(GarminAck, QByteArray(1, bytes[1]) + '\0');
            ack[ack.size() - 3] = char(ack[ack.size() - 3] ^ 0x01);
            line.send(ack);
        }
    });
    GarminSend send;
    send.Packets = {{GarminIdRecords, QByteArray("\x00\x00", 2)}};
    GarminSendReport report;
    const qint64 start = clock.nowMs();
    ASSERT_TRUE(driver.send(ctx, send, report));
    EXPECT_EQ(report.Acks, 0);
    EXPECT_EQ(report.Unacknowledged, 1);
    EXPECT_GE(clock.nowMs() - start, GarminAckWaitMs);
}

// Stopping: every operation that waits ends within one wait slice of the
// stop, on either link.
TEST_F(GarminDriverTest, StoppedOperationsEndWithinOneWaitSlice)
{
    const struct {
        const char *name;
        bool usb;
        int op;   // 0 identify, 1 transfer, 2 send
    } cases[] = {
        {"serial identification", false, 0}, {"serial transfer", false, 1}, {"serial send", false, 2},
        {"USB identification", true, 0},     {"USB transfer", true, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        driver.setUsb(c.usb);
        sim.Silent = false;
        sim.NoAck = false;
        sim.StopAfter = -1;
        ctx.reset();
        if (c.usb && c.op != 0) {
            ASSERT_TRUE(driver.identify(ctx));   // the session, before the GPS falls silent
        }
        sim.Silent = c.op == 0 || c.usb;
        sim.StopAfter = c.op == 1 ? 1 : -1;
        sim.NoAck = c.op == 2;
        QObject owner;
        qint64 stoppedAt = -1;
        clock.callAt(clock.nowMs() + 150, &owner, [&] {
            stoppedAt = clock.nowMs();
            ctx.cancel();
        });
        DeviceError error;
        if (c.op == 0) {
            error = driver.identify(ctx).error();
        } else if (c.op == 1) {
            error = driver.transfer(ctx, GarminCommandTransferTracks, {}).error();
        } else {
            GarminSend send;
            send.Packets = QList<GarminOutPacket>(20, {GarminIdWaypoint, QByteArray(58, 'w')});
            GarminSendReport report;
            error = driver.send(ctx, send, report).error();
            EXPECT_LT(report.Sent, 20);
        }
        EXPECT_EQ(error.Kind, DeviceErrorKind::Cancelled) << error.Text.toStdString();
        ASSERT_GE(stoppedAt, 0);
        EXPECT_LE(clock.nowMs() - stoppedAt, DeviceWaitSliceMs);
    }
}

namespace {

// How an operation ended: Failed stands for a success here.
template <class Result>
DeviceErrorKind EndOf(const Result &r)
{
    return r ? DeviceErrorKind::Failed : r.error().Kind;
}

// The GPS on Garmin USB as an in-memory line that answers a moment after
// each packet, for a driver of its own.
struct UsbLine {
    UsbLine()
    {
        sim.ReplyDelayMs = 2;
        sim.ServeUsbLine(line);
        garminUsbCatalogState().Registered = &pair.program;
        gps.setUsb(true);
    }
    ~UsbLine() { garminUsbCatalogState().Registered = nullptr; }
    MemoryPortPair pair;
    testkit::MemoryInstrumentLine line{pair.instrument};
    GarminSim sim;
    MemoryPort serial;
    GarminDriver gps{serial};
};

} // namespace

// After a stop the driver sends nothing more: no ACK of the GPS's records
// that wait already, no product request after the abort command's pause or
// after the USB session's start.
TEST_F(GarminDriverTest, AStopSendsNothingMore)
{
    sim.Track = QList<GarminSim::Point>(20, {47.0, 11.0, 1000, 900, false});
    int handed = 0;
    const qint64 received = pair.instrument.received().size();
    const DeviceResult<GarminRecord> stopped = driver.transfer(ctx, GarminCommandTransferTracks, [&](const GarminRecord &r) {
        if (r.Id != GarminAck && ++handed == 2)
            ctx.cancel();
    });
    EXPECT_EQ(EndOf(stopped), DeviceErrorKind::Cancelled);
    EXPECT_EQ(handed, 2);
    // The command and the ACKs of the two records.
    EXPECT_EQ(pair.instrument.received().size() - received, 3 * 8);

    ctx.reset();
    qint64 sentAtStop = -1;
    const qint64 stopAt = clock.nowMs() + GarminAbortPauseMs / 2;
    clock.callAt(stopAt, nullptr, [&] {
        ctx.cancel();
        sentAtStop = pair.instrument.received().size();
    });
    EXPECT_EQ(EndOf(driver.identify(ctx, {}, true)), DeviceErrorKind::Cancelled);
    EXPECT_EQ(pair.instrument.received().size(), sentAtStop);
    EXPECT_LE(clock.nowMs() - stopAt, DeviceWaitSliceMs);

    UsbLine usb;
    ctx.reset();
    clock.callAt(clock.nowMs() + 1, nullptr, [&] { ctx.cancel(); });
    EXPECT_EQ(EndOf(usb.gps.identify(ctx)), DeviceErrorKind::Cancelled);
    EXPECT_FALSE(usb.pair.instrument.received().contains(QByteArray("\x14\0\0\0\xfe", 5)));
}

// A line that goes away while the last bytes are written carried nothing:
// the abort command and a USB send say so.
TEST_F(GarminDriverTest, ALineGoneInTheWriteIsNoSuccess)
{
    ASSERT_TRUE(driver.identify(ctx));
    sim.AfterReceive = [&] { pair.instrument.pullCable(); };
    EXPECT_FALSE(driver.abort());
    EXPECT_EQ(sim.AbortsReceived, 1);

    UsbLine usb;
    ASSERT_TRUE(usb.gps.identify(ctx));
    GarminSend what;
    what.Packets = {{GarminIdRecords, QByteArray("\x01\x00", 2)},
                    {GarminIdWaypoint, GarminSim::D108(QStringLiteral("ZWEI"), 47, 11, 0)},
                    {GarminIdTransferComplete, QByteArray("\x07\x00", 2)}};
    what.BeforePacket = [&](int i) {
        if (i == 2)
            usb.sim.AfterReceive = [&] { usb.pair.instrument.pullCable(); };
    };
    GarminSendReport report;
    const DeviceStatus sent = usb.gps.send(ctx, what, report);
    EXPECT_EQ(EndOf(sent), DeviceErrorKind::CableGone);
    EXPECT_EQ(report.Sent, 2);
}
