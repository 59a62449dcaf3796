// The VolLogger's commands, the settings and declaration tables, and the
// driver that sends them, on ports joined in memory in virtual time.

#include "driverline.h"
#include "fakeclock.h"
#include "mainprogram/instruments/comdeviceport.h"
#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/instruments/memoryport.h"
#include "mainprogram/instruments/portcatalog.h"
#include "mainprogram/instruments/vollogger/volloggerdriver.h"
#include "mainprogram/instruments/vollogger/vollogprotocol.h"

#include "memorycomport.h"
#include "nmeatalker.h"

#include <gtest/gtest.h>

namespace {

QByteArray Sentence(int address, char value)
{
    return "$PVLG,SET," + QByteArray::number(address, 16).toUpper().rightJustified(4, '0') + ',' + value + "\r\n";
}

// What the table writes at an address.
int ValueAt(const std::vector<VolLogSetEntry> &table, int address)
{
    for (const VolLogSetEntry &e : table)
        if (e.Address == address)
            return e.Value;
    return -1;
}

} // namespace

TEST(VolLogProtocol, DownloadCommandGoesAt4800AndTheLineSwitches200msLater)
{
    testkit::FakeDeviceClock clock;
    MemoryPortPair pair;
    pair.program.open();
    int baudAtCommand = 0;
    qint64 commandAt = -1;
    pair.instrument.onReceived = [&](const QByteArray &) {
        baudAtCommand = pair.instrument.baudRate();
        commandAt = clock.nowMs();
    };
    DeviceConversation c(pair.program);
    const qint64 t0 = clock.nowMs();
    ASSERT_TRUE(VolLogSendCommand(c, VolLogCommand(VolLogCmd::Tracks, 5), 5));
    EXPECT_EQ(pair.instrument.received(), QByteArray("$PVLG,IGC,5\r\n"));
    EXPECT_EQ(baudAtCommand, 4800);
    EXPECT_EQ(commandAt, t0);
    EXPECT_EQ(clock.nowMs() - t0, 200);
    EXPECT_EQ(pair.instrument.baudRate(), 115200);

    // Other commands stay at 4800.
    EXPECT_TRUE(VolLogSendCommand(c, VolLogCommand(VolLogCmd::Status)));
    EXPECT_EQ(pair.instrument.baudRate(), 4800);
    EXPECT_EQ(clock.nowMs() - t0, 200);
}

TEST(VolLogProtocol, CommandTexts)
{
    EXPECT_EQ(VolLogCommand(VolLogCmd::On), QByteArray("$PVLG,ON\r\n"));
    EXPECT_EQ(VolLogCommand(VolLogCmd::Off), QByteArray("$PVLG,OFF\r\n"));
    EXPECT_EQ(VolLogCommand(VolLogCmd::Status), QByteArray("$PVLG,STA\r\n"));
    EXPECT_EQ(VolLogCommand(VolLogCmd::Erase), QByteArray("$PVLG,DEL\r\n"));
    EXPECT_EQ(VolLogCommand(VolLogCmd::Hex, 2), QByteArray("$PVLG,HEX,2\r\n"));
    EXPECT_EQ(VolLogSpeedBaud(0), 4800);
    EXPECT_EQ(VolLogSpeedBaud(9), 57600);
    EXPECT_EQ(VolLogSpeedText(5), QStringLiteral("115200 bps"));
}

TEST(VolLogProtocol, SettingsTable)
{
    VolLogSettings s;
    s.Pilot = QStringLiteral("Hans");
    s.GliderType = QStringLiteral("Müller");
    s.GliderId = QStringLiteral("D-1234567890ABCDEFGH");   // longer than 16: cut
    s.MinInterval = 5;
    s.PowerDown = 33;
    s.Lcd = true;
    const std::vector<VolLogSetEntry> t = VolLogSettingsTable(s);
    ASSERT_EQ(int(t.size()), VolLogSettingsEntries);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(t[size_t(i)].Address, i);
    QByteArray pilot;
    for (int i = 0; i < 4; ++i)
        pilot += char(t[size_t(i)].Value);
    EXPECT_EQ(pilot, QByteArray("Hans"));
    for (int a = 4; a < 16; ++a)
        EXPECT_EQ(ValueAt(t, a), ' ') << a;
    EXPECT_EQ(ValueAt(t, 17), 0xFC);                         // "ü" in Windows-1252
    EXPECT_EQ(ValueAt(t, 47), 'D');
    EXPECT_EQ(ValueAt(t, 48), ' ');                          // empty reserve
    EXPECT_EQ(VolLogSetSentence(t[64]), Sentence(0xCF, 5));
    EXPECT_EQ(VolLogSetSentence(t[65]), QByteArray("$PVLG,SET,00DF,!\r\n"));
    EXPECT_EQ(VolLogSetSentence(t[66]), Sentence(0xEF, char(255)));
    s.Lcd = false;
    EXPECT_EQ(VolLogSettingsTable(s)[66].Value, 0);
}

TEST(VolLogProtocol, DeclarationText)
{
    VolLogDeclaration d;
    d.Now = rtl::EncodeDate(2008, 8, 2) + rtl::EncodeTime(9, 5, 30, 0);
    d.FlightDate = rtl::EncodeDate(2008, 8, 3);
    d.TaskNumber = 7;
    d.TurnpointCount = 2;
    QByteArray text = VolLogDeclarationText(d);
    EXPECT_TRUE(text.startsWith("C020808090530030808000702\n")) << text.constData();
    EXPECT_EQ(text.size(), 228);
    EXPECT_TRUE(text.endsWith("C5111359N00101899WClubhouse\n"));

    d.TaskNumber = 56;
    EXPECT_EQ(VolLogDeclarationText(d).mid(19, 4), QByteArray("0056"));
    d.TaskNumber = 1234;
    EXPECT_EQ(VolLogDeclarationText(d).mid(19, 4), QByteArray("1234"));

    // Local 01:00 with UTC two hours behind: 23:00 the day before.
    d.Now = rtl::EncodeDate(2008, 8, 2) + rtl::EncodeTime(1, 0, 0, 0);
    d.UtcOffsetHours = 2;
    EXPECT_EQ(VolLogDeclarationText(d).mid(1, 12), QByteArray("010808230000"));
}

TEST(VolLogProtocol, DeclarationTableHolds270Bytes)
{
    VolLogDeclaration d;
    d.Now = rtl::EncodeDate(2008, 8, 2);
    d.FlightDate = d.Now;
    d.Comment = QString(42, QLatin1Char('x'));
    const QByteArray fits = VolLogDeclarationText(d);
    ASSERT_EQ(fits.size(), 270);
    const std::vector<VolLogSetEntry> t = VolLogDeclarationTable(fits);
    ASSERT_EQ(int(t.size()), 270);
    EXPECT_EQ(t.front().Address, 240);
    EXPECT_EQ(t.front().Value, 'C');
    EXPECT_EQ(t.back().Address, 509);
    EXPECT_EQ(t.back().Value, 0);   // the last LF
    EXPECT_EQ(t[268].Value, 'e');

    // Short texts are padded with 0.
    const std::vector<VolLogSetEntry> shortTable = VolLogDeclarationTable("C1\n");
    EXPECT_EQ(shortTable[1].Value, '1');
    EXPECT_EQ(shortTable[2].Value, 0);

    d.Comment += QLatin1Char('x');
    EXPECT_EQ(VolLogDeclarationText(d).size(), 271);
    EXPECT_TRUE(VolLogDeclarationTable(VolLogDeclarationText(d)).empty());
}

// ---- The driver

class VolLogDriverTest : public ::testing::Test {
protected:
    void SetUp() override { pair.program.open(); }

    // Writes the table to its end; the statuses in order.
    QStringList Run(const std::vector<VolLogSetEntry> &table, int quietMs, DeviceStatus *result = nullptr)
    {
        QStringList statuses;
        ctx.onStatus = [&](const QString &text) { statuses << text; };
        const DeviceStatus r = driver.writeMemory(ctx, table, quietMs);
        if (result)
            *result = r;
        return statuses;
    }

    testkit::FakeDeviceClock clock;
    MemoryPortPair pair;
    VolLoggerDriver driver{pair.program};
    OperationContext ctx;
};

TEST_F(VolLogDriverTest, OneSentencePerQuietPeriodWhenTheLoggerAnswers)
{
    QList<qint64> times;
    pair.instrument.onReceived = [&](const QByteArray &) {
        times << clock.nowMs();
        pair.instrument.send("OK\r\n", 30);
    };
    VolLogSettings s;
    s.Pilot = QStringLiteral("Hans");
    const QStringList statuses = Run(VolLogSettingsTable(s), VolLogSettingsQuietMs);
    ASSERT_EQ(times.size(), 67);
    // Each sentence waits for the answer (30 ms) and the quiet period.
    for (int i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], 130) << i;
    EXPECT_TRUE(pair.instrument.received().startsWith(Sentence(0, 'H') + Sentence(1, 'a')));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Bytes übertragen: 4")));
    EXPECT_EQ(statuses.last(), QStringLiteral("Antwort von VolLogger: OK\r\n"));
}

TEST_F(VolLogDriverTest, SilentLoggerStillGetsEveryDeclarationSentence)
{
    int sentences = 0;
    QList<qint64> times;
    pair.instrument.onReceived = [&](const QByteArray &) {
        ++sentences;
        times << clock.nowMs();
    };
    QList<qint64> progress;
    ctx.onProgress = [&](qint64 sent, qint64) { progress << sent; };
    const QStringList statuses = Run(VolLogDeclarationTable("C1\n"), VolLogDeclarationQuietMs);
    EXPECT_EQ(sentences, 270);
    // One quiet period each (the waits move the clock in steps of 10 ms).
    EXPECT_GE(times.last() - times.first(), 269 * 75);
    EXPECT_LE(times.last() - times.first(), 269 * 90);
    EXPECT_EQ(statuses.last(), QStringLiteral("VolLogger antwortet nicht"));
    EXPECT_EQ(progress.last(), 270);
}

TEST_F(VolLogDriverTest, PulledCableStopsTheTable)
{
    int sentences = 0;
    pair.instrument.onReceived = [&](const QByteArray &) {
        if (++sentences == 10)
            pair.instrument.send("OK\r\n", 1);
    };
    ctx.onProgress = [&](qint64 sent, qint64) {
        if (sent == 20)
            pair.instrument.pullCable();
    };
    DeviceStatus result;
    Run(VolLogSettingsTable(VolLogSettings()), VolLogSettingsQuietMs, &result);
    EXPECT_EQ(sentences, 20);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().Kind, DeviceErrorKind::Port);
    EXPECT_FALSE(result.error().Text.isEmpty());
}

// The cable gone while the last sentence was on its way: the logger may
// have half of it, and the table is not written.
TEST_F(VolLogDriverTest, TheCableGoneWithTheLastSentenceIsNoSuccess)
{
    std::vector<VolLogSetEntry> table = VolLogSettingsTable(VolLogSettings());
    table.resize(3);
    int sentences = 0;
    pair.instrument.onReceived = [&](const QByteArray &) {
        if (++sentences == int(table.size()))
            pair.instrument.pullCable();
    };
    DeviceStatus result;
    Run(table, VolLogSettingsQuietMs, &result);
    EXPECT_EQ(sentences, 3);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().Kind, DeviceErrorKind::Port);
}

// A stop while the line waits to switch to the download's speed ends the
// command at once: the line stays at 4800 and nothing more is sent.
TEST_F(VolLogDriverTest, AStopBeforeTheSpeedSwitchEndsTheCommandAtOnce)
{
    constexpr int StopAfterMs = 50;
    const qint64 stopAt = clock.nowMs() + StopAfterMs;
    clock.callAt(stopAt, nullptr, [&] { ctx.cancel(); });
    const DeviceResult<VolLogAnswer> stopped = driver.command(ctx, VolLogCmd::Tracks, 4, VolLogTracksWatchdogMs);
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error().Kind, DeviceErrorKind::Cancelled);
    EXPECT_LE(clock.nowMs() - stopAt, DeviceWaitSliceMs);
    EXPECT_EQ(pair.instrument.baudRate(), 4800);
    EXPECT_EQ(pair.instrument.received(), QByteArray("$PVLG,IGC,4\r\n"));
}

// A command: its answer collected until quiet at the download's speed and
// the line back at 4800; silence after the watchdog; a pulled cable keeps
// what came; a stop ends the wait within one wait slice.
TEST_F(VolLogDriverTest, CommandsAndTheirAnswers)
{
    QByteArray commands;
    int answerBaud = 0;
    pair.instrument.onReceived = [&](const QByteArray &bytes) {
        commands += bytes;
        if (bytes.startsWith("$PVLG,STA"))
            pair.instrument.send("GLIDERID: D-1\r\n", 20);
        else if (bytes.startsWith("$PVLG,HEX,"))
            pair.instrument.send(QByteArray(3000, 'H'), 300);
        else if (bytes.startsWith("$PVLG,IGC,")) {
            clock.callAt(clock.nowMs() + 300, nullptr, [&] {
                answerBaud = pair.instrument.baudRate();
                pair.instrument.send(QByteArray(2998, 'B') + "\r\n", 0);
                pair.instrument.send(QByteArray(2998, 'C') + "\r\n", 400);
            });
        }
    };
    qint64 lastTotal = 0;
    const DeviceResult<VolLogAnswer> status = driver.command(ctx, VolLogCmd::Status, 0, VolLogStatusWatchdogMs);
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(status->Bytes, QByteArray("GLIDERID: D-1\r\n"));
    EXPECT_TRUE(status->Complete);
    const DeviceResult<VolLogAnswer> tracks = driver.command(
        ctx, VolLogCmd::Tracks, 5, VolLogTracksWatchdogMs, [&](const QByteArray &, qint64 total) { lastTotal = total; });
    ASSERT_TRUE(tracks.ok());
    EXPECT_EQ(tracks->Bytes.size(), 6000);
    EXPECT_TRUE(tracks->Complete);
    EXPECT_EQ(lastTotal, 6000);
    EXPECT_EQ(answerBaud, 115200);
    EXPECT_EQ(pair.instrument.baudRate(), 4800);

    // Silence: the watchdog's time, then no answer.
    const qint64 t0 = clock.nowMs();
    const DeviceResult<VolLogAnswer> none = driver.command(ctx, VolLogCmd::Erase, 0, VolLogEraseWatchdogMs);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().Kind, DeviceErrorKind::NoAnswer);
    EXPECT_EQ(none.error().Text, QStringLiteral("VolLogger antwortet nicht"));
    EXPECT_EQ(clock.nowMs() - t0, VolLogEraseWatchdogMs);

    // Stopped in the middle of the answer.
    qint64 stoppedAt = -1;
    clock.callAt(clock.nowMs() + 500, nullptr, [&] {
        stoppedAt = clock.nowMs();
        ctx.cancel();
    });
    const DeviceResult<VolLogAnswer> stopped = driver.command(ctx, VolLogCmd::Hex, 4, VolLogHexWatchdogMs);
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error().Kind, DeviceErrorKind::Cancelled);
    EXPECT_LE(clock.nowMs() - stoppedAt, DeviceWaitSliceMs);
    ctx.reset();

    // The cable pulled after the first half: what came, cut short.
    clock.callAt(clock.nowMs() + 500, nullptr, [&] { pair.instrument.pullCable(); });
    const DeviceResult<VolLogAnswer> half = driver.command(ctx, VolLogCmd::Tracks, 4, VolLogTracksWatchdogMs);
    ASSERT_TRUE(half.ok());
    EXPECT_EQ(half->Bytes.size(), 3000);
    EXPECT_FALSE(half->Complete);
    EXPECT_TRUE(half->Cut);
    EXPECT_EQ(commands.count("$PVLG,"), 5);
}

// The tracks are IGC lines: a download that ends inside one is not whole,
// however quiet the line falls after it, nor one that stops inside a track
// of a logger that signs its tracks. A memory dump is raw pages and ends
// where it ends.
TEST_F(VolLogDriverTest, ATrackDownloadEndsWithAWholeLine)
{
    const struct {
        const char *name;
        VolLogCmd command;
        QByteArray answer;
        bool complete;
    } cases[] = {
        {"tracks ending with CR LF", VolLogCmd::Tracks, "AVLG001\r\nB0900004708100N\r\n", true},
        {"tracks cut inside a line", VolLogCmd::Tracks, "AVLG001\r\nB0900004708100N\r\nB09000147", false},
        {"tracks cut between CR and LF", VolLogCmd::Tracks, "AVLG001\r\nB0900004708100N\r", false},
        // A logger that signs its tracks ends each with its G record.
        {"signed tracks each ending with a G line", VolLogCmd::Tracks,
         "AVLG001\r\nB0900004708100N\r\nGAB\r\nAVLG002\r\nB1200004708100N\r\nGCD\r\nGEF\r\n", true},
        {"a signed track silent after a B record", VolLogCmd::Tracks,
         "AVLG001\r\nB0900004708100N\r\nGAB\r\nAVLG002\r\nB1200004708100N\r\n", false},
        {"a dump without CR LF", VolLogCmd::Hex, QByteArray(600, '\xFF'), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        pair.instrument.onReceived = [&](const QByteArray &) {
            clock.callAt(clock.nowMs() + 300, nullptr, [&] { pair.instrument.send(c.answer, 0); });
        };
        const DeviceResult<VolLogAnswer> got = driver.command(ctx, c.command, 4, VolLogTracksWatchdogMs);
        ASSERT_TRUE(got.ok());
        EXPECT_EQ(got->Bytes, c.answer);
        EXPECT_EQ(got->Complete, c.complete);
        // The line fell quiet: what the lines tell is all there is.
        EXPECT_FALSE(got->Cut);
    }
}

// "Logger on" and "off" wait for nothing; their answer is taken when it
// comes, until the line is quiet, and a logger that says nothing is no
// answer after the quiet time.
TEST_F(VolLogDriverTest, SwitchingWaitsForNothingAndTheAnswerIsTakenWhenItComes)
{
    pair.instrument.onReceived = [&](const QByteArray &bytes) {
        if (bytes == "$PVLG,ON\r\n")
            pair.instrument.send("VolLogger ON\r\n", 7000);
    };
    const qint64 t0 = clock.nowMs();
    ASSERT_TRUE(driver.switchLogger(ctx, true).ok());
    EXPECT_EQ(clock.nowMs(), t0);
    EXPECT_EQ(pair.instrument.received(), QByteArray("$PVLG,ON\r\n"));
    ASSERT_TRUE(driver.switchLogger(ctx, false).ok());
    EXPECT_EQ(pair.instrument.received(), QByteArray("$PVLG,ON\r\n$PVLG,OFF\r\n"));

    const DeviceResult<VolLogAnswer> early = driver.receive(ctx);
    ASSERT_FALSE(early.ok());
    EXPECT_EQ(early.error().Kind, DeviceErrorKind::NoAnswer);
    EXPECT_GT(clock.nowMs() - t0, VolLogQuietMs);
    EXPECT_LE(clock.nowMs() - t0, VolLogQuietMs + WaitStepMs);

    clock.runUntil([&] { return pair.program.bytesWaiting() > 0; });
    const DeviceResult<VolLogAnswer> late = driver.receive(ctx);
    ASSERT_TRUE(late.ok());
    EXPECT_EQ(late->Bytes, QByteArray("VolLogger ON\r\n"));
    EXPECT_TRUE(late->Complete);
}

// The line set by the driver, whatever the port had: 4800 baud, no flow
// control, DTR and RTS off.
TEST(VolLogDriverLine, TheDriverSetsTheLoggersLine)
{
    testkit::ExpectDriverSetsTheLine<VolLoggerDriver>({.Baud = 4800});
}

// Other talkers' NMEA sentences on the line are no answer: they neither
// begin one nor keep it going, and an answer that stops while they go on
// is not whole.
TEST(VolLogAnswerScan, SortsOutOtherTalkersSentences)
{
    const QByteArray gga = testkit::nmea::Gga;
    const struct {
        const char *name;
        QList<QByteArray> chunks;
        QList<bool> answer;   // per chunk
        bool any;
    } cases[] = {
        {"a sentence alone", {gga}, {false}, false},
        {"split over chunks", {gga.left(10), gga.mid(10, 50), gga.mid(60)}, {false, false, false}, false},
        {"inside a cut line", {"B0900124708", gga}, {true, false}, true},
        {"no checksum: an answer", {gga.left(gga.indexOf('*')) + "\r\n"}, {true}, true},
        {"no talker: an answer", {QByteArray(gga).replace("$G", "$1")}, {true}, true},
        {"a $ without sentence", {"PILOT: $ave\r\n"}, {true}, true},
        {"begun and never ended", {"$GPGGA,1"}, {false}, true},
        {"binary with a sentence", {QByteArray("\x00\xFF\x24", 3) + gga}, {true}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        VolLogAnswerScan scan;
        for (int i = 0; i < c.chunks.size(); ++i)
            EXPECT_EQ(scan.take(c.chunks[i]), c.answer[i]) << i;
        EXPECT_EQ(scan.anyAnswer(), c.any);
        EXPECT_EQ(scan.bytes(), c.chunks.join());
    }
}

TEST_F(VolLogDriverTest, OtherTalkersNeitherAnswerNorKeepAnAnswerGoing)
{
    bool answers = false;
    pair.instrument.onReceived = [&](const QByteArray &) {
        if (answers)
            pair.instrument.send("VolLogger FW2.2\r\nGLIDERID: D-1\r\n", 20);
    };
    testkit::NmeaTalker talking([&](const QByteArray &sentence, qint64) { pair.instrument.send(sentence); },
                                170, {testkit::nmea::Gga}, clock.nowMs());

    // Only sentences: no answer, at the watchdog.
    qint64 t0 = clock.nowMs();
    const DeviceResult<VolLogAnswer> none = driver.command(ctx, VolLogCmd::Status, 0, VolLogStatusWatchdogMs);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().Kind, DeviceErrorKind::NoAnswer);
    EXPECT_EQ(clock.nowMs() - t0, VolLogStatusWatchdogMs);

    // An answer among them ends half a second after its last byte, not whole.
    answers = true;
    t0 = clock.nowMs();
    const DeviceResult<VolLogAnswer> status = driver.command(ctx, VolLogCmd::Status, 0, VolLogStatusWatchdogMs);
    ASSERT_TRUE(status.ok());
    EXPECT_TRUE(status->Bytes.contains("GLIDERID: D-1\r\n"));
    EXPECT_FALSE(status->Complete);
    EXPECT_LE(clock.nowMs() - t0, 20 + VolLogQuietMs + WaitStepMs);
}
