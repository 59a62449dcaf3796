// The Bräuniger/Flytec driver without a window, against the simulated
// instruments on an in-memory port in virtual time: each conversation with
// its answer, silence, a corrupt answer and a pulled cable; the waypoint and
// airspace sentences of the upload windows; the port search.

#include "qtprint.h"
#include "driverline.h"
#include "fakeclock.h"
#include "faultyline.h"
#include "instrumentline.h"
#include "memorycomport.h"
#include "nmeatalker.h"
#include "mainprogram/instruments/comdeviceport.h"
#include "mainprogram/instruments/flytec/comfind.h"
#include "mainprogram/instruments/flytec/flytecdriver.h"
#include "mainprogram/instruments/flytec/memodump.h"
#include "mainprogram/instruments/memoryport.h"
#include "mainprogram/instruments/portcatalog.h"
#include "tests/varios/sims/flytecsim.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>

namespace {

using flytecsim::Flight;

TWpt Waypoint(const QString &name, double latDeg, double lonDeg, int altitude)
{
    TWpt w;
    w.Name = name;
    w.Description = QStringLiteral("Landeplatz");
    w.Lat = latDeg * M_PI / 180;
    w.Lon = lonDeg * M_PI / 180;
    w.Altitude = altitude;
    return w;
}

class FlytecDriverTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pair.program.open()); }

    testkit::FakeDeviceClock clock;
    MemoryPortPair pair;
    testkit::MemoryInstrumentLine line{pair.instrument};
    FlytecDriver driver{pair.program, FlytecLine::PbrReadOut};
    OperationContext ctx;
};

QByteArray IgcFile()
{
    QByteArray file = "AXBR123 Galileo\nHFDTE120709\n";
    for (int i = 0; i < 400; ++i)
        file += "B10153247300" + QByteArray::number(i % 10) + "6N01115012EA0100001001\n";
    return file + "G1A2B\n";
}

} // namespace

// The answer's lines, or why there is none: silence after the answer time,
// four NULs from an instrument outside its menu mode, a cable pulled in the
// middle of a flight.
TEST_F(FlytecDriverTest, PbrCommandsAnswerOrSayWhyNot)
{
    enum class Fault { None, Silent, NotInMenuMode, CablePulled };
    const struct {
        PbrInstrument instrument;
        Fault fault;
        DeviceErrorKind kind;
        const char *text;
    } cases[] = {
        {PbrInstrument::Galileo, Fault::None, DeviceErrorKind::Failed, ""},
        {PbrInstrument::Flytec6015, Fault::None, DeviceErrorKind::Failed, ""},
        {PbrInstrument::Galileo, Fault::Silent, DeviceErrorKind::NoAnswer, "Bräuniger Compeo, Flytec 5030 antwortet nicht!"},
        {PbrInstrument::Flytec6015, Fault::Silent, DeviceErrorKind::NoAnswer,
         "Bräuniger IQ Basis GPS, Flytec 6015 antwortet nicht!"},
        {PbrInstrument::Galileo, Fault::NotInMenuMode, DeviceErrorKind::Refused,
         "Das Gerät ist möglicherweise nicht im Menü-Modus!"},
        {PbrInstrument::Galileo, Fault::CablePulled, DeviceErrorKind::CableGone, "Not connected"},
        {PbrInstrument::Flytec6015, Fault::CablePulled, DeviceErrorKind::CableGone, "Not connected"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.fault) * 10 + int(c.instrument));
        MemoryPortPair p;
        ASSERT_TRUE(p.program.open());
        testkit::MemoryInstrumentLine l(p.instrument);
        FlytecDriver d(p.program, FlytecLine::PbrReadOut);
        flytecsim::PbrOptions o;
        o.IgcFile = IgcFile();
        o.MenuMode = c.fault != Fault::NotInMenuMode;
        o.ChunkBytes = 512;
        if (c.fault == Fault::CablePulled)
            o.PullCableAfter = 5000;
        const bool galileo = c.instrument == PbrInstrument::Galileo;
        flytecsim::PbrInstrument sim(l, galileo ? flytecsim::Kind::Galileo : flytecsim::Kind::Flytec6015, o);
        sim.setSilent(c.fault == Fault::Silent);
        const qint64 start = clock.nowMs();
        const DeviceResult<PbrAnswer> got = c.fault == Fault::CablePulled
                                                  ? d.downloadTrack(ctx, c.instrument, 0)
                                                  : d.trackList(ctx, c.instrument);
        if (c.fault == Fault::None) {
            ASSERT_TRUE(got) << got.error().Text.toStdString();
            ASSERT_EQ(got->Lines.size(), galileo ? 3 : 4);
            EXPECT_TRUE(got->FlightList);
            EXPECT_FALSE(got->Incomplete);
            EXPECT_TRUE(got->Lines.first().startsWith(galileo ? QStringLiteral("$PBRTL,03,01,") : QStringLiteral("  0001")));
            // Done when the line has been quiet for its time after the last byte.
            EXPECT_GE(clock.nowMs() - start, FlytecDriver::PbrQuietMs);
            continue;
        }
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().Kind, c.kind);
        EXPECT_EQ(got.error().Text, QString::fromUtf8(c.text));
        if (c.fault == Fault::Silent) {
            EXPECT_GE(clock.nowMs() - start, FlytecDriver::AnswerMs);
        }
    }
}

// A Galileo answer that ends without CR LF keeps its rest as a last line;
// the 6015 drops such a rest. Either is marked as broken off, unless the
// rest is a sentence that holds its checksum. Every line goes to the context
// as it comes; what arrived late for an earlier command is no answer to the
// next.
TEST_F(FlytecDriverTest, AnswerLinesAndTheirRest)
{
    QStringList echoed;
    ctx.onMessage = [&](const QString &l) { echoed << l; };
    QByteArray answer = "first\r\nsecond\r\nrest";
    line.setLineHandler([&](const QByteArray &l) {
        if (l.startsWith("$PBRSNP,") || l == "ACT_20_00")
            line.send(answer, 5);
    });
    DeviceResult<PbrAnswer> got = driver.identify(ctx);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->Lines, (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("rest")}));
    EXPECT_TRUE(got->Incomplete);
    EXPECT_EQ(echoed, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_TRUE(pair.instrument.received().startsWith("$PBRSNP,*21\r\n"));

    answer = "$PBRSNP,Compeo*1A";
    got = driver.identify(ctx);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->Lines, QStringList{QStringLiteral("$PBRSNP,Compeo*1A")});
    EXPECT_FALSE(got->Incomplete);

    answer = "first\r\nsecond\r\nrest";
    line.send("late\r\n", 0);
    got = driver.trackList(ctx, PbrInstrument::Flytec6015);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->Lines, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_TRUE(got->Incomplete);
    EXPECT_TRUE(pair.instrument.received().endsWith("ACT_20_00\r\n"));
}

// A 6015 that sends bytes but not one whole line has not answered: noise
// on the line, or another speed, is no flight list.
TEST_F(FlytecDriverTest, Flytec6015BytesWithoutALineAreNoAnswer)
{
    for (const QByteArray &noise : {QByteArray("\x80\xf8\x00\xfe"), QByteArray("  0001  01.09.08")}) {
        line.setLineHandler([&](const QByteArray &l) {
            if (l == "ACT_20_00")
                line.send(noise, 5);
        });
        const DeviceResult<PbrAnswer> got = driver.trackList(ctx, PbrInstrument::Flytec6015);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().Kind, DeviceErrorKind::NoAnswer);
        EXPECT_EQ(got.error().Text, QStringLiteral("Bräuniger IQ Basis GPS, Flytec 6015 antwortet nicht!"));
    }
}

// Damaged lines mark the answer: a "$PBR" line whose checksum does not add
// up, a line with a line end that lost its partner, a flight without its G
// record, a 6015 list without its end line. Another instrument's sentences
// are no answer: they are dropped and do not hold the answer open.
TEST_F(FlytecDriverTest, DamagedAnswersAreMarkedAndForeignSentencesDropped)
{
    const QByteArray gga = testkit::nmea::Gga;
    QByteArray answer;
    line.setLineHandler([&](const QByteArray &) { line.send(answer, 5); });
    const auto galileo = [&](const QByteArray &a) {
        answer = a;
        return driver.identify(ctx);
    };
    const QByteArray good = "$PBRSNP,Compeo*1A\r\n";
    DeviceResult<PbrAnswer> got = galileo(gga + good + gga);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->Lines, QStringList{QStringLiteral("$PBRSNP,Compeo*1A")});
    EXPECT_FALSE(got->Incomplete);
    got = galileo("$PBRSNP,Compeo*1B\r\n");
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->Incomplete);
    got = galileo("$PBRSNP,Comp\xf5" + good);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->Incomplete);
    // A sentence whose head changed on the way is no other instrument's:
    // its checksum does not hold.
    got = galileo("$RBRSNP,Compeo*1A\r\n" + good);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->Lines.size(), 2);
    EXPECT_TRUE(got->Incomplete);
    got = galileo(gga);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().Kind, DeviceErrorKind::NoAnswer);

    answer = "\x11" "AXBR123\r\nHFDTE120709\r\nB1015324730006N01115012EA0100001001\r\n";
    got = driver.downloadTrack(ctx, PbrInstrument::Galileo, 0);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->Incomplete);
    answer += "G1A2B\r\n";
    got = driver.downloadTrack(ctx, PbrInstrument::Galileo, 0);
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->Incomplete);
    answer = "HFDTE\r120709\r\nG1A2B\r\n";
    got = driver.downloadTrack(ctx, PbrInstrument::Flytec6015, 0);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->Incomplete);

    answer = "  0001  01.09.08  10:15:32  000012345602:11:05\r\n";
    got = driver.trackList(ctx, PbrInstrument::Flytec6015);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->Incomplete);
    answer += "Done\r\n";
    got = driver.trackList(ctx, PbrInstrument::Flytec6015);
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->Incomplete);

    // A stream of other sentences after the answer ends it in its quiet time.
    line.setLineHandler([&](const QByteArray &) {
        line.send(good, 5);
        for (int i = 1; i <= 50; ++i)
            line.send(gga, 5 + 170 * i);
    });
    const qint64 start = clock.nowMs();
    got = driver.identify(ctx);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->Lines, QStringList{QStringLiteral("$PBRSNP,Compeo*1A")});
    EXPECT_LE(clock.nowMs() - start, 5 + FlytecDriver::PbrQuietMs + 100);
}

// The 6015 names a flight by two hexadecimal digits: an entry beyond the
// 256th is refused, never swapped for the flight its low byte names.
TEST_F(FlytecDriverTest, Flytec6015FlightBeyondItsCommandIsRefused)
{
    flytecsim::PbrOptions o;
    o.IgcFile = IgcFile();
    flytecsim::PbrInstrument sim(line, flytecsim::Kind::Flytec6015, o);
    for (const int index : {256, 257, 300}) {
        const DeviceResult<PbrAnswer> got = driver.downloadTrack(ctx, PbrInstrument::Flytec6015, index);
        ASSERT_FALSE(got) << index;
        EXPECT_EQ(got.error().Kind, DeviceErrorKind::Refused);
        EXPECT_EQ(got.error().Text, QStringLiteral("Nur die ersten 256 Flüge können ausgelesen werden"));
    }
    EXPECT_TRUE(sim.commands().isEmpty());
    const DeviceResult<PbrAnswer> last = driver.downloadTrack(ctx, PbrInstrument::Flytec6015, 255);
    ASSERT_TRUE(last);
    EXPECT_EQ(sim.commands(), QList<QByteArray>{"ACT_21_FF"});
    EXPECT_TRUE(PbrFlightAddressable(PbrInstrument::Galileo, 300));
}

// The driver sets the line its instrument needs, and sets it again when an
// operation starts talking.
TEST_F(FlytecDriverTest, EachInstrumentGetsItsLine)
{
    const struct {
        FlytecLine line;
        int baud;
        bool handshake;
        DeviceFlowControl flow;
    } lines[] = {{FlytecLine::PbrReadOut, 57600, false, DeviceFlowControl::XonXoff},
                 {FlytecLine::Upload, 57600, false, DeviceFlowControl::None},
                 {FlytecLine::Barograph, 9600, false, DeviceFlowControl::None},
                 {FlytecLine::MemoMode, 9600, true, DeviceFlowControl::None}};
    for (const auto &l : lines) {
        SCOPED_TRACE(int(l.line));
        testkit::ExpectDriverSetsTheLine<FlytecDriver>({l.baud, l.handshake, l.handshake, l.flow}, l.line);
        MemoryPortPair p;
        ASSERT_TRUE(p.program.open());
        FlytecDriver d(p.program, l.line);
        p.program.setBaudRate(4800);
        p.program.setDtr(!l.handshake);
        (void)d.identify(ctx);
        EXPECT_EQ(p.instrument.baudRate(), l.baud);
        EXPECT_EQ(p.instrument.dtr(), l.handshake);
    }
}

TEST_F(FlytecDriverTest, Flytec6015IdentificationOrAnotherAnswer)
{
    {
        flytecsim::PbrInstrument sim(line, flytecsim::Kind::Flytec6015, flytecsim::PbrOptions());
        const DeviceResult<Flytec6015Answer> id = driver.identify6015(ctx);
        ASSERT_TRUE(id);
        ASSERT_TRUE(id->Identified);
        EXPECT_FALSE(id->Incomplete);
        EXPECT_EQ(id->Lines[0], QStringLiteral("Flytec 6015"));
        EXPECT_EQ(id->Identity.SerialNumber, 77626);
        EXPECT_EQ(id->Identity.Firmware, 1204);
        EXPECT_EQ(sim.commands(), (QList<QByteArray>{"ACT_BD_00", "RPA_00", "RPA_02"}));
    }

    line.setLineHandler([&](const QByteArray &l) {
        if (l == "RPA_02")
            line.send("Error\r\n", 5);
    });
    const DeviceResult<Flytec6015Answer> other = driver.identify6015(ctx);
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->Identified);
    // Three commands, one line: the others are missing.
    EXPECT_TRUE(other->Incomplete);
    EXPECT_EQ(other->Lines, QStringList{QStringLiteral("Error")});
}

// The command file: only "$PBR" lines, each with its checksum, 0.2 s apart
// and 3 s after a deletion; the answers that came meanwhile are returned.
TEST_F(FlytecDriverTest, CommandFileIsPacedAndAnswersAreKept)
{
    QList<qint64> times;
    line.setLineHandler([&](const QByteArray &l) {
        times << clock.nowMs();
        line.send("$PBRANS,1*" + l.right(2) + "\r\n", 20);
    });
    QList<qint64> progress;
    ctx.onProgress = [&](qint64 sent, qint64 total) {
        progress << sent;
        EXPECT_EQ(total, 15 + 14 + 13);
    };
    const DeviceResult<PbrSendResult> sent = driver.uploadCommandFile(
        ctx, {QStringLiteral("; comment"), QStringLiteral("$PBRCTRD,,"), QString(), QStringLiteral("$PBRWPR,x"),
              QStringLiteral("$PBRRTS,")});
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->Sent, 3);
    EXPECT_EQ(sent->Answers.size(), 3);
    ASSERT_EQ(times.size(), 3);
    EXPECT_GE(times[1] - times[0], FlytecDriver::AirspaceDeleteMs);
    EXPECT_GE(times[2] - times[1], FlytecDriver::UploadPauseMs);
    EXPECT_LT(times[2] - times[1], FlytecDriver::AirspaceDeleteMs);
    EXPECT_EQ(progress, (QList<qint64>{15, 29, 42}));
    EXPECT_EQ(pair.instrument.received(), "$PBRCTRD,,*41\r\n$PBRWPR,x*41\r\n$PBRRTS,*39\r\n");

    // The deletion alone waits for its answer, which a silent Compeo never gives.
    line.setLineHandler(nullptr);
    const DeviceResult<PbrAnswer> erased = driver.eraseAirspaces(ctx);
    ASSERT_FALSE(erased);
    EXPECT_EQ(erased.error().Kind, DeviceErrorKind::NoAnswer);
}

// Waypoints to the Compeo: held by XOFF until XON, stored, listed again,
// erased; held for good: the send gives up.
TEST_F(FlytecDriverTest, CompeoWaypointsHonourXoffAndComeBack)
{
    flytecsim::PbrInstrument sim(line, flytecsim::Kind::Galileo, flytecsim::PbrOptions());
    const std::vector<TWpt> waypoints{Waypoint(QStringLiteral("Ziel1"), 47.5, 11.25, 1720),
                                      Waypoint(QStringLiteral("Ziel2"), 47.6, 11.3, 900),
                                      Waypoint(QStringLiteral("Ziel3"), -0.5, -1.25, 12000)};
    sim.holdOff();
    clock.callAt(clock.nowMs() + 800, nullptr, [&] { sim.release(); });
    QList<qint64> progress;
    ctx.onProgress = [&](qint64 done, qint64) { progress << done; };
    const qint64 start = clock.nowMs();
    const DeviceResult<PbrSendResult> sent = driver.sendWaypoints(ctx, PbrInstrument::Galileo, waypoints);
    ASSERT_TRUE(sent);
    EXPECT_GE(clock.nowMs() - start, 800);
    EXPECT_EQ(sim.linesWhileHeld(), 0);
    EXPECT_EQ(sim.rejected(), QList<QByteArray>());
    ASSERT_EQ(sim.waypoints().size(), 3);
    EXPECT_EQ(sim.waypoints()[0], "4730.000,N,01115.000,E,,ZIEL1  LANDEPLATZ,1720");
    EXPECT_EQ(sim.waypoints()[2], "0030.000,S,00115.000,W,,ZIEL3  LANDEPLATZ,9999");
    EXPECT_EQ(progress, (QList<qint64>{1, 2, 3}));

    const DeviceResult<PbrAnswer> back = driver.readBackWaypoints(ctx, PbrInstrument::Galileo);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->Lines.size(), 3);
    EXPECT_FALSE(back->Incomplete);
    EXPECT_TRUE(back->Lines.at(1).startsWith(QStringLiteral("$PBRWPS,4736.000,N,01118.000,E,ZIEL2 ,")));

    ASSERT_TRUE(driver.eraseWaypointsAndRoutes(ctx, PbrInstrument::Galileo));
    EXPECT_EQ(sim.waypointErasures(), 1);
    EXPECT_EQ(sim.routeErasures(), 1);
    // An empty memory is listed by saying nothing, which the driver cannot
    // tell from a silent line.
    const DeviceResult<PbrAnswer> none = driver.readBackWaypoints(ctx, PbrInstrument::Galileo);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().Kind, DeviceErrorKind::NoAnswer);

    sim.holdOff();
    const DeviceResult<PbrSendResult> held = driver.sendWaypoints(ctx, PbrInstrument::Galileo, waypoints);
    ASSERT_FALSE(held);
    EXPECT_EQ(held.error().Kind, DeviceErrorKind::NoAnswer);
    EXPECT_EQ(held.error().Text, QStringLiteral("Abbruch wegen Timeout"));
    EXPECT_TRUE(sim.waypoints().isEmpty());
}

// A Compeo that holds the line: a stop, or a cable pulled, while an upload
// waits for its XON ends the upload at once, and nothing goes out after it,
// even when the XON comes with the stop.
TEST_F(FlytecDriverTest, HeldCompeoStopsWithTheUserAndTheCable)
{
    const std::vector<TWpt> waypoints{Waypoint(QStringLiteral("Ziel1"), 47.5, 11.25, 1720)};
    const QStringList airspace{QStringLiteral("$PBRCTRW,003,000,TEST CTR         ,0100")};
    // Each operation's error kind, or None when it succeeded.
    const auto kind = [](const auto &result) { return result ? std::optional<DeviceErrorKind>() : result.error().Kind; };
    constexpr int StopAtMs = 300;
    for (const bool cable : {false, true}) {
        for (const char *operation : {"sendWaypoints", "eraseWaypointsAndRoutes", "sendAirspaceSentences"}) {
            SCOPED_TRACE(std::string(operation) + (cable ? ", cable pulled" : ", stopped"));
            MemoryPortPair p;
            ASSERT_TRUE(p.program.open());
            testkit::MemoryInstrumentLine l(p.instrument);
            flytecsim::PbrInstrument sim(l, flytecsim::Kind::Galileo, flytecsim::PbrOptions());
            FlytecDriver d(p.program, FlytecLine::Upload);
            OperationContext c;
            sim.holdOff();
            clock.callAt(clock.nowMs() + StopAtMs, nullptr, [&] {
                if (cable) {
                    p.instrument.pullCable();
                    return;
                }
                sim.release();
                c.cancel();
            });
            const qint64 start = clock.nowMs();
            std::optional<DeviceErrorKind> got;
            if (QByteArray(operation) == "sendWaypoints")
                got = kind(d.sendWaypoints(c, PbrInstrument::Galileo, waypoints));
            else if (QByteArray(operation) == "eraseWaypointsAndRoutes")
                got = kind(d.eraseWaypointsAndRoutes(c, PbrInstrument::Galileo));
            else
                got = kind(d.sendAirspaceSentences(c, airspace));
            EXPECT_EQ(got, cable ? DeviceErrorKind::CableGone : DeviceErrorKind::Cancelled);
            EXPECT_LE(clock.nowMs() - start, StopAtMs + DeviceWaitSliceMs);
            EXPECT_EQ(sim.received(), QByteArray());
        }
    }
}

// The erase: a stop ends the 6015's wait for its routes' erase, and a cable
// pulled while the last command goes out leaves an erase not done.
TEST_F(FlytecDriverTest, EraseEndsWithAStopAndTellsACutCommand)
{
    {
        flytecsim::PbrInstrument sim(line, flytecsim::Kind::Flytec6015, flytecsim::PbrOptions());
        constexpr int StopAtMs = 200;
        clock.callAt(clock.nowMs() + StopAtMs, nullptr, [&] { ctx.cancel(); });
        const qint64 start = clock.nowMs();
        const DeviceStatus stopped = driver.eraseWaypointsAndRoutes(ctx, PbrInstrument::Flytec6015);
        ASSERT_FALSE(stopped);
        EXPECT_EQ(stopped.error().Kind, DeviceErrorKind::Cancelled);
        EXPECT_LE(clock.nowMs() - start, StopAtMs + DeviceWaitSliceMs);
        EXPECT_EQ(sim.waypointErasures(), 0);
    }
    // The cable goes in the middle of the waypoints' erase, after the
    // routes' ("$PBRRTX,,*cs" and "ACT_40_00" with CR LF).
    const struct {
        flytecsim::Kind kind;
        PbrInstrument instrument;
        qint64 cutAt;
    } cases[] = {{flytecsim::Kind::Galileo, PbrInstrument::Galileo, 14 + 5},
                 {flytecsim::Kind::Flytec6015, PbrInstrument::Flytec6015, 11 + 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.instrument == PbrInstrument::Galileo ? "Compeo" : "6015");
        MemoryPortPair p;
        ASSERT_TRUE(p.program.open());
        testkit::MemoryInstrumentLine plain(p.instrument);
        testkit::FaultyLine cut(plain, testkit::FaultyLine::Fault::CutCommand, c.cutAt);
        flytecsim::PbrInstrument sim(cut, c.kind, flytecsim::PbrOptions());
        FlytecDriver d(p.program, FlytecLine::Upload);
        OperationContext fresh;
        const DeviceStatus erased = d.eraseWaypointsAndRoutes(fresh, c.instrument);
        ASSERT_FALSE(erased);
        EXPECT_EQ(erased.error().Kind, DeviceErrorKind::CableGone);
        EXPECT_EQ(sim.routeErasures(), 1);
        EXPECT_EQ(sim.waypointErasures(), 0);
    }
}

// Waypoints to the 6015: "ACT_32_00" and the line, half a second apart; the
// list read back arrives in two pieces and ends with " Done".
TEST_F(FlytecDriverTest, Flytec6015WaypointsAreStoredAndReadBack)
{
    flytecsim::PbrOptions o;
    o.ListSplitAt = 70;
    o.ListPieceGapMs = 40;
    flytecsim::PbrInstrument sim(line, flytecsim::Kind::Flytec6015, o);
    const std::vector<TWpt> waypoints{Waypoint(QStringLiteral("Ziel1"), 47.5, 11.25, 1720),
                                      Waypoint(QStringLiteral("Ziel2"), 47.6, 11.3, -50)};
    const qint64 start = clock.nowMs();
    ASSERT_TRUE(driver.sendWaypoints(ctx, PbrInstrument::Flytec6015, waypoints));
    EXPECT_GE(clock.nowMs() - start, 2 * FlytecDriver::Flytec6015WaypointMs);
    EXPECT_EQ(sim.rejected(), QList<QByteArray>());
    ASSERT_EQ(sim.waypoints().size(), 2);
    EXPECT_EQ(sim.waypoints()[0], "Ziel1 Landeplatz;N  47'30.000;E  11'15.000;  1720;   400");

    const DeviceResult<PbrAnswer> back = driver.readBackWaypoints(ctx, PbrInstrument::Flytec6015);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->Incomplete);
    EXPECT_EQ(back->Lines, (QStringList{QString::fromLatin1(sim.waypoints()[0]), QString::fromLatin1(sim.waypoints()[1])}));

    ASSERT_TRUE(driver.eraseWaypointsAndRoutes(ctx, PbrInstrument::Flytec6015));
    EXPECT_EQ(sim.routeErasures(), 1);
    EXPECT_EQ(sim.waypointErasures(), 1);
    const DeviceResult<PbrAnswer> none = driver.readBackWaypoints(ctx, PbrInstrument::Flytec6015);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->Incomplete);
    EXPECT_TRUE(none->Lines.isEmpty());
}

// Airspace sentences to the Compeo: each acknowledged, held while the
// instrument says XOFF; an acknowledgement that comes while the line is
// held counts as well.
TEST_F(FlytecDriverTest, CompeoAirspaceSentencesAreAcknowledged)
{
    const QString h = QStringLiteral("$PBRCTRW,003,");
    const QStringList sentences{h + QStringLiteral("000,TEST CTR         ,0100"), h + QStringLiteral("001,Kommentar        "),
                                h + QStringLiteral("002,P,4730.000,N,01115.000,E")};
    for (const int answerDelayMs : {0, 200}) {
        SCOPED_TRACE(answerDelayMs);
        MemoryPortPair p;
        ASSERT_TRUE(p.program.open());
        testkit::MemoryInstrumentLine l(p.instrument);
        flytecsim::CompeoAirspaceOptions o;
        o.XoffAfter = 1;
        o.XonAfterMs = 400;
        o.AnswerDelayMs = answerDelayMs;
        flytecsim::CompeoAirspaceInstrument compeo(l, o);
        FlytecDriver d(p.program, FlytecLine::Upload);
        const qint64 start = clock.nowMs();
        const DeviceResult<PbrSendResult> sent = d.sendAirspaceSentences(ctx, sentences);
        ASSERT_TRUE(sent) << sent.error().Text.toStdString();
        EXPECT_GE(clock.nowMs() - start, 400);
        EXPECT_EQ(sent->Sent, 3);
        EXPECT_EQ(sent->Answers, QStringList(3, QStringLiteral("$PBRANS,1*01")));
        EXPECT_FALSE(sent->Incomplete);
        EXPECT_EQ(compeo.badLines(), 0) << compeo.problems().join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(compeo.airspaces().size(), 1);
        EXPECT_EQ(compeo.airspaces()[0].Name, "TEST CTR         ");
    }
}

// The barograph answers: header, identification and memory; silence in the
// model's words; an answer of the wrong length and one cut by a pulled
// cable come back with what is missing.
TEST_F(FlytecDriverTest, BarographAnswersSilenceAndShortAnswers)
{
    QByteArray memory(8191, '\0');
    flytecsim::PutSamples(memory, 100, {1000, 1001, 1002});
    const QByteArray header = flytecsim::FlytecHeader({Flight()}, 1);
    {
        flytecsim::BarographInstrument sim(line, {}, header, memory);
        const DeviceResult<BarographAnswer> h = driver.readBarographHeader(ctx, BarographModel::Flytec40xx);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->Missing(), 0);
        EXPECT_EQ(h->Bytes.left(512), header);
        qint64 lastProgress = 0;
        ctx.onProgress = [&](qint64 done, qint64 total) {
            lastProgress = done;
            EXPECT_EQ(total, 8193);
        };
        const DeviceResult<BarographAnswer> m = driver.readBarographMemory(ctx, BarographModel::Flytec40xx, 8193);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->Missing(), 0);
        EXPECT_EQ(m->Bytes.left(8191), memory);
        EXPECT_EQ(lastProgress, 8193);
        ctx.onProgress = nullptr;
    }
    {
        flytecsim::BarographOptions o;
        o.Silent = true;
        flytecsim::BarographInstrument sim(line, o, header, memory);
        const struct {
            BarographModel model;
            const char *text;
        } silent[] = {{BarographModel::Flytec40xx, "Flytec antwortet nicht! Memo-Mode? ComPort?"},
                      {BarographModel::IqOne, "Gerät antwortet nicht!"}};
        for (const auto &s : silent) {
            const DeviceResult<BarographAnswer> h = driver.readBarographHeader(ctx, s.model);
            ASSERT_FALSE(h);
            EXPECT_EQ(h.error().Kind, DeviceErrorKind::NoAnswer);
            EXPECT_EQ(h.error().Text, QString::fromUtf8(s.text));
        }
        const qint64 start = clock.nowMs();
        const DeviceResult<BarographIdentity> id = driver.identifyBarograph(ctx);
        ASSERT_FALSE(id);
        EXPECT_EQ(id.error().Text, QStringLiteral("Gerät antwortet nicht!"));
        EXPECT_GE(clock.nowMs() - start, FlytecDriver::IdentificationMs);
    }
    {
        flytecsim::BarographOptions o;
        o.HeaderCut = 300;
        o.CutDumpAt = 5000;
        o.PullCableAtCut = true;
        flytecsim::BarographInstrument sim(line, o, header, memory);
        const DeviceResult<BarographAnswer> h = driver.readBarographHeader(ctx, BarographModel::Flytec40xx);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->Missing(), 213);
        const DeviceResult<BarographAnswer> m = driver.readBarographMemory(ctx, BarographModel::Flytec40xx, 8193);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->Missing(), 3193);
        EXPECT_FALSE(pair.program.isOpen());
    }
}

// The memo dump as the instrument sends it; nothing, a pulled cable and a
// cancel are errors.
TEST_F(FlytecDriverTest, MemoDumpIsTakenUntilTheLineIsQuiet)
{
    flytecsim::MemoFlightData data;
    data.Altitudes.assign(300, 1000);
    data.Speeds.assign(300, 40);
    const QByteArray dump = flytecsim::MemoDump(data);
    for (qsizetype i = 0; i < dump.size(); i += 100)
        line.send(dump.mid(i, 100), int(i));
    DeviceResult<BarographAnswer> got = driver.receiveMemoDump(ctx);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->Bytes, dump);
    EXPECT_EQ(got->Missing(), 0);

    got = driver.receiveMemoDump(ctx);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().Kind, DeviceErrorKind::NoAnswer);

    line.send(dump.left(100));
    clock.callAt(clock.nowMs() + 200, nullptr, [&] { ctx.cancel(); });
    line.send(dump.mid(100, 100), 400);
    got = driver.receiveMemoDump(ctx);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().Kind, DeviceErrorKind::Cancelled);
    ctx.reset();

    line.send(dump.left(100));
    clock.callAt(clock.nowMs() + 200, nullptr, [&] { line.pullCable(); });
    got = driver.receiveMemoDump(ctx);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().Kind, DeviceErrorKind::CableGone);
}

// The port search tries the ports of the catalogue by number: the header's
// 513 bytes name the instrument, anything else or silence does not; only a
// "Flytec" name searches; a cancel ends it with the port in turn closed.
class FlytecPortSearchTest : public ::testing::Test {
protected:
    void SetUp() override { portCatalogState().Scan = [] { return QList<SystemSerialPort>(); }; }
    void TearDown() override { portCatalogState().Scan = nullptr; }

    testkit::FakeDeviceClock clock;
    OperationContext ctx;
};

TEST_F(FlytecPortSearchTest, FindsTheHeaderAndNothingElse)
{
    const QByteArray header = flytecsim::FlytecHeader({Flight()}, 1, 815);
    const QByteArray memory(8191, '\0');
    testkit::MemoryComPort silentPort(2);
    flytecsim::BarographOptions quiet;
    quiet.Silent = true;
    flytecsim::BarographInstrument silent(silentPort.line, quiet, header, memory);
    testkit::MemoryComPort shortPort(4);
    flytecsim::BarographOptions cut;
    cut.HeaderCut = 400;
    flytecsim::BarographInstrument shortAnswer(shortPort.line, cut, header, memory);
    testkit::MemoryComPort flytecPort(6);
    flytecsim::BarographInstrument flytec(flytecPort.line, {}, header, memory);

    const DeviceResult<FlytecPortSearch> none = FindFlytecPort(ctx, QStringLiteral("Vario"));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().Kind, DeviceErrorKind::NoAnswer);
    EXPECT_EQ(silentPort.opens + shortPort.opens + flytecPort.opens, 0);

    const qint64 start = clock.nowMs();
    const DeviceResult<FlytecPortSearch> found = FindFlytecPort(ctx, QStringLiteral("Flytec Vario"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Port, 6);
    EXPECT_EQ(found->SerialNumber, 815);
    EXPECT_EQ(FlytecPortFoundText(QStringLiteral("Flytec Vario"), *found),
              QStringLiteral("Flytec Vario S/N 815 gefunden an Com6"));
    // Port 2 had its 0.2 s, port 4 and port 6 their 1.2 s each.
    EXPECT_GE(clock.nowMs() - start,
              FlytecSearchFirstMs + 2 * (FlytecSearchFirstMs + FlytecSearchRestMs));
    for (testkit::MemoryComPort *p : {&silentPort, &shortPort, &flytecPort}) {
        EXPECT_EQ(p->opens, 1);
        EXPECT_TRUE(p->program() == nullptr || !p->program()->isOpen());
        EXPECT_EQ(p->instrument.baudRate(), 9600);
    }
    EXPECT_EQ(flytec.commands(), QList<QByteArray>{"A000085"});

    clock.callAt(clock.nowMs() + 300, nullptr, [&] { ctx.cancel(); });
    const DeviceResult<FlytecPortSearch> stopped = FindFlytecPort(ctx, QStringLiteral("Flytec Vario"));
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().Kind, DeviceErrorKind::Cancelled);
    EXPECT_EQ(flytecPort.opens, 1);
    EXPECT_TRUE(shortPort.program() == nullptr || !shortPort.program()->isOpen());
}
