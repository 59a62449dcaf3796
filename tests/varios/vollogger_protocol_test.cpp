// The VolLogger's commands, the settings and declaration tables, and the
// sender that writes them, on ports joined in memory.

#include "fakeclock.h"
#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/instruments/memoryport.h"
#include "mainprogram/instruments/vollogger/vollogprotocol.h"
#include "mainprogram/varios/vollogger/vollogsetsender.h"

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
    qint64 sleptAtCommand = -1;
    pair.instrument.onReceived = [&](const QByteArray &) {
        baudAtCommand = pair.instrument.baudRate();
        sleptAtCommand = clock.sleptMs;
    };
    DeviceConversation c(pair.program);
    ASSERT_TRUE(VolLogSendCommand(c, VolLogCommand(VolLogCmd::Tracks, 5), 5));
    EXPECT_EQ(pair.instrument.received(), QByteArray("$PVLG,IGC,5\r\n"));
    EXPECT_EQ(baudAtCommand, 4800);
    EXPECT_EQ(sleptAtCommand, 0);
    EXPECT_EQ(clock.sleptMs, 200);
    EXPECT_EQ(pair.instrument.baudRate(), 115200);

    // Other commands stay at 4800.
    EXPECT_TRUE(VolLogSendCommand(c, VolLogCommand(VolLogCmd::Status)));
    EXPECT_EQ(pair.instrument.baudRate(), 4800);
    EXPECT_EQ(clock.sleptMs, 200);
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

// ---- The sender

class VolLogSenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pair.program.open();
        // A memory port notices due bytes when asked: ask at every step of
        // the clock, as a serial port's own events would tell.
        clock.onAdvance = [this](qint64) { pair.program.bytesWaiting(); };
    }

    // Runs the table to its end; the statuses in order.
    QStringList Run(VolLogSetSender &sender, const std::vector<VolLogSetEntry> &table)
    {
        QStringList statuses;
        sender.onStatus = [&](const QString &text) { statuses << text; };
        sender.start(table);
        EXPECT_TRUE(WaitUntil([&] { return !sender.running(); }, 60000));
        return statuses;
    }

    testkit::FakeDeviceClock clock;
    MemoryPortPair pair;
};

TEST_F(VolLogSenderTest, OneSentencePerQuietPeriodWhenTheLoggerAnswers)
{
    QList<qint64> times;
    pair.instrument.onReceived = [&](const QByteArray &) {
        times << clock.nowMs();
        pair.instrument.send("OK\r\n", 30);
    };
    VolLogSetSender sender(pair.program, VolLogSettingsQuietMs);
    VolLogSettings s;
    s.Pilot = QStringLiteral("Hans");
    const QStringList statuses = Run(sender, VolLogSettingsTable(s));
    ASSERT_EQ(times.size(), 67);
    // Each sentence waits for the answer (30 ms) and the quiet period.
    for (int i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], 130) << i;
    EXPECT_TRUE(pair.instrument.received().startsWith(Sentence(0, 'H') + Sentence(1, 'a')));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Bytes übertragen: 4")));
    EXPECT_EQ(statuses.last(), QStringLiteral("Antwort von VolLogger: OK\r\n"));
}

TEST_F(VolLogSenderTest, SilentLoggerStillGetsEveryDeclarationSentence)
{
    int sentences = 0;
    QList<qint64> times;
    pair.instrument.onReceived = [&](const QByteArray &) {
        ++sentences;
        times << clock.nowMs();
    };
    VolLogSetSender sender(pair.program, VolLogDeclarationQuietMs);
    QList<int> progress;
    sender.onQuiet = [&](int sent) { progress << sent; };
    const QStringList statuses = Run(sender, VolLogDeclarationTable("C1\n"));
    EXPECT_EQ(sentences, 270);
    // One quiet period each (the waits move the clock in steps of 10 ms).
    EXPECT_GE(times.last() - times.first(), 269 * 75);
    EXPECT_LE(times.last() - times.first(), 269 * 90);
    EXPECT_EQ(statuses.last(), QStringLiteral("VolLogger antwortet nicht"));
    EXPECT_EQ(progress.last(), 270);
}

TEST_F(VolLogSenderTest, PulledCableStopsTheTable)
{
    int sentences = 0;
    pair.instrument.onReceived = [&](const QByteArray &) {
        if (++sentences == 10)
            pair.instrument.send("OK\r\n", 1);
    };
    VolLogSetSender sender(pair.program, VolLogSettingsQuietMs);
    QString failure = QStringLiteral("none");
    sender.onFailed = [&](const QString &error) { failure = error; };
    sender.onQuiet = [&](int sent) {
        if (sent == 20)
            pair.instrument.pullCable();
    };
    Run(sender, VolLogSettingsTable(VolLogSettings()));
    EXPECT_EQ(sentences, 20);
    EXPECT_NE(failure, QStringLiteral("none"));
    EXPECT_EQ(sender.sent(), 21);
}
