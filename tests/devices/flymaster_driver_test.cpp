// The Flymaster driver against the simulated instrument on an in-memory
// port in virtual time, both ways the instruments are reached (the SD's
// serial line and the B1 Nav's FTDI bridge): identification, flight list,
// download, the uploads, and what goes wrong on the way (silence, corrupt
// answers and packets, a pulled cable, a stop). No thread, no real time.

#include "driverline.h"
#include "fakeclock.h"
#include "flymastersim.h"
#include "instrumentline.h"
#include "mainprogram/instruments/flymaster/flymasterdriver.h"
#include "mainprogram/instruments/flymaster/flymasterupload.h"
#include "mainprogram/instruments/memoryport.h"
#include "mainprogram/flight/geodesy.h"

#include <gtest/gtest.h>

namespace {

const QDateTime FirstStart(QDate(2011, 7, 26), QTime(9, 15, 0), Qt::UTC);
const QDateTime SecondStart(QDate(2011, 7, 28), QTime(12, 34, 56), Qt::UTC);

class FlymasterDriverTest : public ::testing::TestWithParam<FlymasterLine> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pair.program.open());
        driver = std::make_unique<FlymasterDriver>(pair.program, GetParam());
        driver->setListener(listener());
    }
    void TearDown() override { driver.reset(); }

    bool serial() const { return GetParam() == FlymasterLine::Serial; }

    FlymasterListener listener()
    {
        FlymasterListener l;
        l.sent = [this](const QString &text) { sent << text; };
        l.block = [this](int blocks, int payload) { blockLog << qMakePair(blocks, payload); };
        return l;
    }

    // The flight list as the instrument sends it; its line `row`.
    QString ListLine(int row)
    {
        const DeviceResult<FlymasterTextReply> list = driver->listFlights(ctx);
        EXPECT_TRUE(list.ok());
        if (!list)
            return {};
        EXPECT_EQ(list->Lines.size(), int(flights.size()));
        return list->Lines.value(row);
    }

    void ExpectFixesOf(const flymastersim::Flight &flight)
    {
        const FlymasterSession &s = driver->session();
        ASSERT_EQ(s.FixCount, int(flight.Fixes.size()));
        for (int i = 1; i <= s.FixCount; ++i) {
            const flymastersim::Fix &r = flight.Fixes[size_t(i - 1)];
            ASSERT_NEAR(s.Fixes[size_t(i)].Lat / DegToRad * 60000, r.Lat, 1e-6) << i;
            ASSERT_NEAR(-s.Fixes[size_t(i)].Lon / DegToRad * 60000, r.LonWest, 1e-6) << i;
            ASSERT_NEAR(s.Fixes[size_t(i)].Time, FlymasterTime(r.Seconds), 1e-9) << i;
        }
    }

    testkit::FakeDeviceClock clock;
    MemoryPortPair pair;
    testkit::MemoryInstrumentLine line{pair.instrument};
    OperationContext ctx;
    std::unique_ptr<FlymasterDriver> driver;
    QStringList sent;
    QList<QPair<int, int>> blockLog;
    std::vector<flymastersim::Flight> flights{flymastersim::MakeFlight(1, FirstStart, 40),
                                              flymastersim::MakeFlight(2, SecondStart, 700, 13)};
};

INSTANTIATE_TEST_SUITE_P(Lines, FlymasterDriverTest, ::testing::Values(FlymasterLine::Serial, FlymasterLine::D2xx),
                         [](const auto &info) { return info.param == FlymasterLine::Serial ? "Sd" : "B1Nav"; });

TEST_P(FlymasterDriverTest, IdentifiesListsAndDownloadsAFlight)
{
    const struct {
        const char *name;
        int deltasPerPacket;
        bool deltaFirst;
    } cases[] = {{"small packets", 20, false}, {"full-size packets, deltas first", 42, true}};
    for (const auto &t : cases) {
        SCOPED_TRACE(t.name);
        flymastersim::Options options;
        options.DeltasPerPacket = t.deltasPerPacket;
        options.DeltaBeforeFirstKey = t.deltaFirst;
        flymastersim::Instrument sim(line, options, flights);
        sent.clear();

        const DeviceResult<FlymasterTextReply> id = driver->identify(ctx);
        ASSERT_TRUE(id.ok());
        EXPECT_TRUE(id->Identified);
        EXPECT_TRUE(pair.instrument.received().endsWith("$PFMSNP,*3A\r\n"));
        EXPECT_EQ(driver->session().Device.DeviceName, QStringLiteral("B1NAV"));
        EXPECT_TRUE(driver->identification().startsWith(QStringLiteral("B1NAV,1.0,31337")));
        EXPECT_EQ(pair.instrument.baudRate(), 57600);

        const QString command = ListLine(1);
        const qint64 start = clock.nowMs();
        ASSERT_TRUE(driver->download(ctx, command).ok());
        // Every packet answered at once: no time-out was waited out.
        EXPECT_LT(clock.nowMs() - start, FlymasterB1ReadMs);
        // The SD counts the end packet as a block too.
        EXPECT_EQ(driver->blockCount(), sim.packetsSent() - (serial() ? 0 : 1));
        EXPECT_EQ(sim.accepts(), sim.packetsSent() - 1);
        EXPECT_EQ(sim.downloadsFinished(), 1);
        EXPECT_EQ(sent, (QStringList{QStringLiteral("$PFMSNP,*3A"), QStringLiteral("$PFMDNL,LST,*56"),
                                     FlymasterSentenceText(QStringLiteral("$PFMDNL,110728123456,"))}));
        EXPECT_EQ(driver->session().Device.SerialNumber, 31337u);
        EXPECT_EQ(driver->session().Device.DeviceName, QStringLiteral("B1NAV"));
        ExpectFixesOf(flights[1]);
        // The B1 Nav is closed again after every command.
        EXPECT_EQ(pair.program.isOpen(), serial());
        ASSERT_TRUE(pair.program.open());
    }
}

// A faulty packet: the SD asks for it again and goes on; the B1 Nav answers
// with a resend and ends the download.
TEST_P(FlymasterDriverTest, FaultyPackets)
{
    flymastersim::Options options;
    options.BadChecksumOnce = 5;
    options.DifferingIdsOnce = 2;
    flymastersim::Instrument sim(line, options, flights);
    const DeviceStatus got = driver->download(ctx, ListLine(1));
    if (serial()) {
        ASSERT_TRUE(got.ok());
        EXPECT_EQ(sim.rejects(), 2);
        ExpectFixesOf(flights[1]);
    } else {
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error().Kind, DeviceErrorKind::Corrupt);
        EXPECT_EQ(got.error().Text, QString::fromUtf8(FlymasterRejectedText));
        EXPECT_EQ(sim.rejects(), 1);
        EXPECT_EQ(driver->blockCount(), 3);   // the one with differing ids
        EXPECT_FALSE(pair.program.isOpen());
    }
    EXPECT_EQ(sim.downloadsFinished(), serial() ? 1 : 0);
}

// Silence: the SD's reply watchdog, the B1 Nav's attempts with wake-ups; a
// download that never begins.
TEST_P(FlymasterDriverTest, SilentInstrument)
{
    flymastersim::Options options;
    options.Silent = true;
    flymastersim::Instrument sim(line, options, flights);
    qint64 start = clock.nowMs();
    const DeviceResult<FlymasterTextReply> id = driver->identify(ctx);
    ASSERT_TRUE(id.ok());
    EXPECT_FALSE(id->Identified);
    EXPECT_TRUE(id->Lines.isEmpty());
    if (serial()) {
        EXPECT_EQ(clock.nowMs() - start, FlymasterSdTextWatchdogMs);
        EXPECT_EQ(sim.sentences().size(), 1);
    } else {
        // Three attempts of fifty polls, each followed by a wake-up.
        EXPECT_EQ(sim.sentences().size(), 3);
        EXPECT_EQ(sim.wakeUps(), 6);
        EXPECT_GE(clock.nowMs() - start, 3 * 50 * (100 + FlymasterB1ReadMs));
    }

    start = clock.nowMs();
    const DeviceStatus got = driver->download(ctx, QString::fromLatin1(flymastersim::ListLine(2, flights[1])));
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().Kind, DeviceErrorKind::NoAnswer);
    EXPECT_EQ(got.error().Text, QString::fromUtf8(serial() ? FlymasterNoDataText : FlymasterInterruptedText));
    EXPECT_EQ(clock.nowMs() - start, serial() ? FlymasterSdDownloadWatchdogMs : FlymasterB1ReadMs);
}

// A garbled identification reply: no instrument identified (the B1 Nav
// tries three times), nothing taken from it.
TEST_P(FlymasterDriverTest, CorruptIdentification)
{
    flymastersim::Options options;
    options.GarbledIdentification = true;
    flymastersim::Instrument sim(line, options, flights);
    const DeviceResult<FlymasterTextReply> id = driver->identify(ctx);
    ASSERT_TRUE(id.ok());
    EXPECT_FALSE(id->Identified);
    EXPECT_EQ(id->Lines.size(), 1);
    EXPECT_TRUE(driver->identification().isEmpty());
    EXPECT_TRUE(driver->session().Device.DeviceName.isEmpty());
    EXPECT_EQ(sim.sentences().size(), serial() ? 1 : 3);
}

// An instrument that stops half-way, silent or with its cable pulled: the
// SD asks for the broken packet once and gives up after its watchdog.
TEST_P(FlymasterDriverTest, DownloadThatStopsHalfWay)
{
    for (const bool pull : {false, true}) {
        SCOPED_TRACE(pull ? "cable pulled" : "instrument silent");
        MemoryPortPair pair2;
        testkit::MemoryInstrumentLine line2{pair2.instrument};
        ASSERT_TRUE(pair2.program.open());
        FlymasterDriver fm(pair2.program, GetParam());
        flymastersim::Options options;
        options.StopAfterPackets = 6;
        options.HalfPacketAtStop = true;
        flymastersim::Instrument sim(line2, options, flights);
        const QString list = QString::fromLatin1(flymastersim::ListLine(2, flights[1]));
        if (pull)
            clock.callAt(clock.nowMs() + 50, &pair2.program, [&] { pair2.instrument.pullCable(); });
        const qint64 start = clock.nowMs();
        const DeviceStatus got = fm.download(ctx, list);
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error().Kind, pull ? DeviceErrorKind::CableGone : DeviceErrorKind::NoAnswer);
        EXPECT_EQ(got.error().Text, QString::fromUtf8(FlymasterInterruptedText));
        EXPECT_GT(fm.session().FixCount, 0);
        EXPECT_EQ(sim.downloadsFinished(), 0);
        if (serial()) {
            // Six packets and the broken one, asked for again.
            EXPECT_EQ(fm.blockCount(), 7);
            EXPECT_EQ(sim.rejects(), pull ? 0 : 1);
            if (!pull) {
                // The answer watchdog (3 s) runs from the last packet accepted.
                EXPECT_EQ(clock.nowMs() - start, 3000);
            }
        } else {
            EXPECT_EQ(fm.blockCount(), 6);
            EXPECT_GT(fm.lastPacket().size(), 0);   // the half packet, kept for the dump
            EXPECT_EQ(sim.rejects(), 0);
        }
    }
}

// A stop ends every wait within one wait slice.
TEST_P(FlymasterDriverTest, CancelEndsTheDownloadWithinOneSlice)
{
    flymastersim::Options options;
    options.PacketDelayMs = 30;
    flymastersim::Instrument sim(line, options, flights);
    const QString list = ListLine(1);
    const qint64 cancelAt = clock.nowMs() + 400;
    clock.callAt(cancelAt, &pair.program, [&] { ctx.cancel(); });
    const DeviceStatus got = driver->download(ctx, list);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().Kind, DeviceErrorKind::Cancelled);
    EXPECT_LE(clock.nowMs() - cancelAt, DeviceWaitSliceMs);
    EXPECT_GT(driver->blockCount(), 0);
    EXPECT_EQ(sim.downloadsFinished(), 0);

    // The same for the B1 Nav's identification polls of a silent instrument.
    ctx.reset();
    options.Silent = true;
    flymastersim::Instrument silent(line, options, flights);
    const qint64 again = clock.nowMs() + 2000;
    clock.callAt(again, &pair.program, [&] { ctx.cancel(); });
    const DeviceResult<FlymasterTextReply> id = driver->identify(ctx);
    if (!serial()) {
        ASSERT_FALSE(id.ok());
        EXPECT_EQ(id.error().Kind, DeviceErrorKind::Cancelled);
        EXPECT_LE(clock.nowMs() - again, DeviceWaitSliceMs);
    }
}

// A sleeping instrument answers the B1 Nav's second attempt, woken by two
// CR LF at its baud rate.
TEST_P(FlymasterDriverTest, WakesASleepingInstrument)
{
    flymastersim::Options options;
    options.NeedsWakeUp = true;
    flymastersim::Instrument sim(line, options, flights);
    driver->openForSentence();
    const qint64 start = clock.nowMs();
    driver->wakeUp();
    EXPECT_EQ(clock.nowMs() - start, FlymasterWakeUpPauseMs);
    EXPECT_EQ(pair.instrument.baudRate(), 57600);
    EXPECT_EQ(sim.wakeUps(), 2);
    EXPECT_TRUE(sim.awake());

    if (serial())
        return;
    flymastersim::Options sleeping;
    sleeping.NeedsWakeUp = true;
    flymastersim::Instrument b1(line, sleeping, flights);
    const DeviceResult<FlymasterTextReply> id = driver->identify(ctx);
    ASSERT_TRUE(id.ok());
    EXPECT_TRUE(id->Identified);
    EXPECT_EQ(b1.sentences().size(), 2);
    EXPECT_EQ(b1.wakeUps(), 2);
}

// A stop ends the wake-up between its two line ends, and a search waiting
// for an answer without waking the instrument after it: nothing goes out
// after the stop.
TEST_P(FlymasterDriverTest, AStopEndsTheWakeUp)
{
    flymastersim::Options options;
    options.Silent = true;
    flymastersim::Instrument sim(line, options, flights);
    qint64 sentAtStop = -1;
    const auto stopIn = [&](int ms) {
        ctx.reset();
        sentAtStop = -1;
        clock.callAt(clock.nowMs() + ms, &pair.program, [&] {
            ctx.cancel();
            sentAtStop = pair.instrument.received().size();
        });
    };
    {
        DeviceConversation::OperationScope scope(driver->conversation(), ctx);
        driver->openForSentence();
        stopIn(FlymasterWakeUpPauseMs / 2);
        const qint64 start = clock.nowMs();
        driver->wakeUp();
        EXPECT_LE(clock.nowMs() - start, FlymasterWakeUpPauseMs / 2 + DeviceWaitSliceMs);
        EXPECT_EQ(pair.instrument.received().size(), sentAtStop);
        EXPECT_EQ(sim.wakeUps(), 1);
    }
    if (serial())
        return;
    // The upload window's search: stopped while it waits after its first
    // identification.
    stopIn(FlymasterUploadPauseMs / 2);
    const DeviceResult<FlymasterTextReply> none = driver->identifyWaking(ctx, 5);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().Kind, DeviceErrorKind::Cancelled);
    EXPECT_EQ(pair.instrument.received().size(), sentAtStop);
}

// The end packet is its two id bytes: ids that differ are no end. The B1
// Nav rejects it and ends the download; the SD asks for it again, which the
// instrument does not repeat.
TEST_P(FlymasterDriverTest, EndPacketWithDifferingIdsIsNoEnd)
{
    flymastersim::Options options;
    options.DifferingIdsOnce = int(flymastersim::Packets(options, flights[0]).size()) - 1;
    flymastersim::Instrument sim(line, options, flights);
    const DeviceStatus got = driver->download(ctx, ListLine(0));
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().Text, QString::fromUtf8(serial() ? FlymasterInterruptedText : FlymasterRejectedText));
    EXPECT_EQ(pair.instrument.received().right(1), QByteArray(1, char(FlymasterReject)));
}

// ---- Uploads

const QStringList Waypoints = {
    QStringLiteral("$PFMWPR,4730.000,N,01115.000,E,,ZIEL1  LANDEPLATZ,1720"),
    QStringLiteral("$PFMWPR,0030.000,S,00806.000,W,,ZRICH-           ,9999"),
    QStringLiteral("$PFMWPR,0000.000,S,00000.000,W,,42     PILOT-IDEN,0000"),
};

TEST_P(FlymasterDriverTest, SendsWaypointsAndReadsThemBack)
{
    flymastersim::Instrument sim(line, {}, {});
    QList<QPair<qint64, qint64>> progress;
    ctx.onProgress = [&](qint64 done, qint64 total) { progress << qMakePair(done, total); };
    const DeviceResult<FlymasterUploadResult> r = driver->sendWaypoints(ctx, Waypoints);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->Sent, 3);
    EXPECT_FALSE(r->TimedOut);
    ASSERT_EQ(r->Answers.size(), 3);
    EXPECT_TRUE(r->Answers[2].startsWith("$PFMWPR,OK,42     PILOT-IDEN*")) << r->Answers[2].constData();
    EXPECT_EQ(progress, (QList<QPair<qint64, qint64>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(sim.rejectedWaypoints(), 0);
    ASSERT_EQ(sim.waypoints().size(), 3u);
    EXPECT_EQ(sim.waypoints()[0].Name, "ZIEL1  LANDEPLATZ");

    EXPECT_TRUE(r->Whole);

    const DeviceResult<FlymasterTextReply> list = driver->readWaypoints(ctx);
    ASSERT_TRUE(list.ok());
    QByteArray expected;
    for (const flymastersim::Waypoint &w : sim.waypoints())
        expected += flymastersim::WaypointListLine(w);
    EXPECT_EQ(list->Bytes, expected);
    EXPECT_TRUE(list->Whole);

    const DeviceResult<FlymasterTextReply> id = driver->askIdentity(ctx);
    ASSERT_TRUE(id.ok());
    EXPECT_TRUE(id->Bytes.startsWith("$PFMSNP,B1NAV,1.0,31337*"));
    EXPECT_TRUE(id->Whole);
    EXPECT_EQ(pair.program.isOpen(), serial());
}

// A silent instrument: the SD's send ends before the waypoint that follows
// an unanswered one; the B1 Nav reads each answer in vain and goes on. A
// B1 Nav that cannot be opened ends the send at once.
TEST_P(FlymasterDriverTest, WaypointsToASilentOrMissingInstrument)
{
    flymastersim::Options options;
    options.Silent = true;
    flymastersim::Instrument sim(line, options, {});
    const qint64 start = clock.nowMs();
    const DeviceResult<FlymasterUploadResult> r = driver->sendWaypoints(ctx, Waypoints);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(serial() ? r->TimedOut && r->Aborted : !r->Aborted);
    EXPECT_EQ(r->Sent, serial() ? 2 : 3);
    EXPECT_EQ(sim.sentences().size(), serial() ? 2 : 3);
    EXPECT_GE(clock.nowMs() - start, serial() ? FlymasterSdUploadWatchdogMs : 3 * FlymasterB1WaypointReadMs);

    if (serial())
        return;
    pair.program.close();
    pair.program.setOpenError(QStringLiteral("FT_DEVICE_NOT_FOUND"));
    const DeviceResult<FlymasterUploadResult> none = driver->sendWaypoints(ctx, Waypoints);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().Kind, DeviceErrorKind::Port);
    EXPECT_EQ(none.error().Text, QStringLiteral("Error: FT_DEVICE_NOT_FOUND @SendFlymaster"));
    EXPECT_EQ(sim.sentences().size(), 3);
}

TEST_P(FlymasterDriverTest, SendsAnAirspace)
{
    const QStringList sentences = {QStringLiteral("$PFMCTR,"),
                                   QStringLiteral("$PFMCTD,0,914.4,4,0.1396263402,0.1413716694,TEST CTR,"),
                                   QStringLiteral("$PFMCTP,0.8290313946,0.1396263402,"),
                                   QStringLiteral("$PFMCTP,0.8307767239,0.1413716694,"), QStringLiteral("$PFMCTT,")};
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "answering");
        flymastersim::Options options;
        options.Silent = silent;
        flymastersim::Instrument sim(line, options, {});
        const qint64 start = clock.nowMs();
        const DeviceResult<FlymasterUploadResult> r = driver->sendAirspace(ctx, sentences);
        if (!serial()) {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().Kind, DeviceErrorKind::Refused);
            EXPECT_TRUE(sim.sentences().isEmpty());
            return;
        }
        ASSERT_TRUE(r.ok());
        // The sequence always completes; an unanswered sentence holds the
        // next one back for the whole time-out.
        EXPECT_EQ(r->Sent, 5);
        EXPECT_FALSE(r->Aborted);
        EXPECT_EQ(r->TimedOut, silent);
        EXPECT_EQ(sim.sentences().size(), 5);
        if (silent) {
            EXPECT_GE(clock.nowMs() - start, 5 * FlymasterSdUploadWatchdogMs);
        } else {
            EXPECT_EQ(sim.airspace().size(), 5);
            ASSERT_EQ(r->Answers.size(), 5);
            EXPECT_TRUE(r->Answers.last().startsWith("$PFMCTA,OK*"));
            EXPECT_LT(clock.nowMs() - start, 5 * 300);
        }
    }
}

// The SD's driver sets its line on the port when it is made (57600 baud,
// no flow control, DTR and RTS off) and again when it opens the port; the
// B1 Nav's leaves its port alone until it opens it.
TEST(FlymasterLineTest, TheSdDriverSetsItsLine)
{
    testkit::ExpectDriverSetsTheLine<FlymasterDriver>({.Baud = 57600}, FlymasterLine::Serial);

    MemoryPortPair pair;
    pair.program.setBaudRate(9600);
    pair.program.setDtr(true);
    pair.program.setRts(true);
    FlymasterDriver b1(pair.program, FlymasterLine::D2xx);
    EXPECT_EQ(pair.instrument.baudRate(), 9600);
    FlymasterDriver sd(pair.program, FlymasterLine::Serial);

    pair.program.setBaudRate(4800);
    pair.program.setDtr(true);
    ASSERT_TRUE(sd.openForSentence());
    EXPECT_EQ(pair.instrument.baudRate(), 57600);
    EXPECT_FALSE(pair.instrument.dtr());
}

// An airspace upload that stops after its first sentence, which erased
// the SD's airspaces (the window closed, the cable pulled), says that they
// are gone and must be sent again; one that went out whole does not.
TEST(FlymasterSdAirspaceUploadTest, StopAfterTheEraseSaysTheAirspacesAreGone)
{
    const QString erased = QString::fromUtf8(FlymasterAirspacesErasedText);
    const QStringList sentences = {QStringLiteral("$PFMCTR,"), QStringLiteral("$PFMCTD,0,914.4,4,0.1,0.2,TEST CTR,"),
                                   QStringLiteral("$PFMCTP,0.8290313946,0.1396263402,"), QStringLiteral("$PFMCTT,")};
    enum class Stop { None, Cancel, Cable, BeforeTheErase };
    for (const Stop stop : {Stop::None, Stop::Cancel, Stop::Cable, Stop::BeforeTheErase}) {
        SCOPED_TRACE(int(stop));
        testkit::FakeDeviceClock clock;
        MemoryPortPair pair;
        testkit::MemoryInstrumentLine line{pair.instrument};
        ASSERT_TRUE(pair.program.open());
        flymastersim::Instrument sim(line, flymastersim::Options(), {});
        OperationContext ctx;
        QStringList memo;
        ctx.onMessage = [&](const QString &l) { memo << l; };
        line.setLineHandler([&](const QByteArray &l) {
            // After the answer to the second sentence has gone out.
            if (!l.startsWith("$PFMCTD"))
                return;
            clock.callAt(clock.nowMs() + 50, nullptr, [&] {
                if (stop == Stop::Cancel)
                    ctx.cancel();
                if (stop == Stop::Cable)
                    line.pullCable();
            });
        });
        if (stop == Stop::BeforeTheErase)
            ctx.cancel();
        FlymasterSdAirspaceUpload sd(pair.program, UploadListener());
        const DeviceStatus sent = sd.send(ctx, sentences);
        EXPECT_EQ(sent.ok(), stop == Stop::None);
        EXPECT_EQ(memo.contains(erased), stop == Stop::Cancel || stop == Stop::Cable) << memo.join(u'|').toStdString();
        EXPECT_EQ(sim.airspace().size(), stop == Stop::None ? 4 : stop == Stop::BeforeTheErase ? 0 : 2);
        line.setLineHandler(nullptr);
    }
}

// The upload window's search for the B1 Nav: up to five identifications,
// each unanswered one followed by a wake-up.
class FlymasterB1SearchTest : public FlymasterDriverTest {};
INSTANTIATE_TEST_SUITE_P(Lines, FlymasterB1SearchTest, ::testing::Values(FlymasterLine::D2xx),
                         [](const auto &) { return "B1Nav"; });

TEST_P(FlymasterB1SearchTest, IdentifiesWakingTheInstrument)
{
    flymastersim::Options options;
    options.NeedsWakeUp = true;
    options.WakeUpLinesNeeded = 4;   // two wake-ups of two CR LF each
    {
        flymastersim::Instrument sim(line, options, {});
        const DeviceResult<FlymasterTextReply> answer = driver->identifyWaking(ctx, 5);
        ASSERT_TRUE(answer.ok());
        EXPECT_TRUE(answer->Bytes.startsWith("$PFMSNP,B1NAV,"));
        EXPECT_TRUE(answer->Whole);
        EXPECT_EQ(sim.sentences().size(), 3);
    }
    options.Silent = true;
    flymastersim::Instrument silent(line, options, {});
    const DeviceResult<FlymasterTextReply> none = driver->identifyWaking(ctx, 5);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->Bytes.isEmpty());
    EXPECT_FALSE(none->Whole);
    EXPECT_EQ(silent.sentences().size(), 5);
    EXPECT_FALSE(pair.program.isOpen());
}

} // namespace
