// The serial link against a simulated instrument on a pseudo-terminal.

#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/instruments/portcatalog.h"
#include "mainprogram/instruments/seriallink.h"
#include "mainprogram/instruments/serialport.h"
#include "ptyinstrument.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// COM number under which the simulated instrument is registered; SimPort + 1 is used as a port
// nothing is registered under.
constexpr int SimPort = 41;
constexpr int AnswerWaitMs = 3000;

// Each test gets a fresh link, port, conversation and simulated instrument. Members are built in
// declaration order, so link must stay before port and port before talk, because each is built
// from the one above it.
class SerialLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qunsetenv(ExtraComPortsVariable);
        // The machine's own ports play no part.
        portCatalogState().Scan = [] { return QList<SystemSerialPort>(); };
        sim = std::make_unique<testkit::PtyInstrument>();
        // An empty device path means no pseudo-terminal was made; the fatal assertion ends SetUp,
        // and the test body does not run.
        ASSERT_FALSE(sim->devicePath().isEmpty());
        sim->registerComPort(SimPort, QStringLiteral("Prolific USB-Serial Controller"));
        // The port number is set while the link is closed; once it is open, a change is refused.
        ASSERT_TRUE(link.setPortNumber(SimPort));
    }
    void TearDown() override
    {
        // The link is closed before the instrument and its pseudo-terminal are destroyed, and the
        // scan hook is cleared so it does not carry over to the next test.
        link.close();
        sim.reset();
        portCatalogState().Scan = nullptr;
    }

    // The wait of the windows: every chunk until the line has been quiet
    // for longer than `quietMs`, serving messages meanwhile.
    AnswerEnd collectUntilQuiet(QByteArray &got, int quietMs)
    {
        // FirstMs and QuietMs are both quietMs + 1, so with quietMs = 150 the collection ends once
        // 151 ms pass without a chunk. The callback always answers Bytes, so the content never
        // ends it: only quiet or a closed line does.
        return talk.collectAnswer(
            [&](const QByteArray &chunk) {
                got += chunk;
                return AnswerPart::Bytes;
            },
            {.FirstMs = quietMs + 1, .QuietMs = quietMs + 1, .PollMs = WaitStepMs});
    }

    SerialLink link;
    SerialDevicePort port{link};
    DeviceConversation talk{port};
    std::unique_ptr<testkit::PtyInstrument> sim;
};

TEST_F(SerialLinkTest, OpensAtTheBaudRateAndSwitchesWhileOpen)
{
    EXPECT_EQ(link.deviceName(), sim->devicePath());
    QSignalSpy opened(&link, &SerialLink::opened);
    link.setBaudRate(57600);
    link.setDtr(true);   // a pseudo-terminal has no DTR: refused, not fatal
    ASSERT_TRUE(link.open()) << qPrintable(link.errorText());
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(sim->baudRate(), 57600);
    // RTS is refused on a pseudo-terminal just like DTR, and the link still stays open.
    EXPECT_FALSE(link.setRts(false));
    EXPECT_TRUE(link.isOpen());

    // A baud change on an open link reaches the device at once, as the instrument's reported rate
    // shows.
    EXPECT_TRUE(link.setBaudRate(4800));
    EXPECT_EQ(sim->baudRate(), 4800);
    // The port is not changed under an open link.
    EXPECT_FALSE(link.setPortNumber(SimPort + 1));
    EXPECT_EQ(link.portNumber(), SimPort);
}

TEST_F(SerialLinkTest, PortThatIsNotThereDoesNotOpen)
{
    ASSERT_TRUE(link.setPortNumber(SimPort + 1));
    EXPECT_FALSE(link.open());
    EXPECT_FALSE(link.errorText().isEmpty());
    EXPECT_FALSE(link.isOpen());
    EXPECT_FALSE(link.write("x"));   // ignored on a closed port
}

TEST_F(SerialLinkTest, AnswerArrivesThroughTheReceiveEvent)
{
    sim->answer("$PFMSNP,", "$PFMSNP,GPS SD,,12345*00\r\n", 30);
    ASSERT_TRUE(link.open());
    QByteArray got;
    QObject::connect(&link, &SerialLink::received, [&](int count) {
        EXPECT_GT(count, 0);
        got += link.read();
    });
    // One write should give exactly one transmitEmpty.
    QSignalSpy txEmpty(&link, &SerialLink::transmitEmpty);

    ASSERT_TRUE(link.writeText(QStringLiteral("$PFMSNP,*3A\r\n")));
    // On the wire when write returned.
    EXPECT_TRUE(sim->waitForReceived("$PFMSNP,*3A\r\n", AnswerWaitMs));
    // WaitUntil runs the event loop, which is what delivers received to the handler above.
    EXPECT_TRUE(WaitUntil([&] { return got.endsWith("\r\n"); }, AnswerWaitMs));
    EXPECT_EQ(got, "$PFMSNP,GPS SD,,12345*00\r\n");
    EXPECT_EQ(txEmpty.count(), 1);
}

TEST_F(SerialLinkTest, ReceiveHandlerIsNotReenteredAndSeesEveryByteOnce)
{
    // The answer comes in pieces while the handler collects.
    sim->onLine([](testkit::PtyInstrument &self, const QByteArray &line) {
        // The blocks go out 40 ms apart, well inside the 151 ms quiet window, so a single
        // collection can gather all five.
        if (line == "DUMP")
            for (int i = 0; i < 5; ++i)
                self.send(QByteArray("block") + QByteArray::number(i) + "\r\n", 40 * i);
    });
    ASSERT_TRUE(link.open());
    int depth = 0, maxDepth = 0, events = 0;
    QByteArray got;
    QObject::connect(&link, &SerialLink::received, [&](int) {
        ++events;
        // depth counts nested calls; while collectUntilQuiet serves events, a re-entered handler
        // would push maxDepth to 2.
        maxDepth = std::max(maxDepth, ++depth);
        // The handler of the windows: collect until the line is quiet,
        // serving messages meanwhile.
        collectUntilQuiet(got, 150);
        --depth;
    });
    ASSERT_TRUE(link.write("DUMP\r\n"));
    EXPECT_TRUE(WaitUntil([&] { return got.contains("block4\r\n"); }, AnswerWaitMs));
    // The extra 200 ms lets a late duplicate event or a re-entry show up before the counts are
    // checked.
    WaitUntil([] { return false; }, 200);
    EXPECT_EQ(maxDepth, 1);
    EXPECT_GE(events, 1);
    EXPECT_EQ(got, "block0\r\nblock1\r\nblock2\r\nblock3\r\nblock4\r\n");
}

TEST_F(SerialLinkTest, WaitForASilentInstrumentIsBounded)
{
    sim->setSilent(true);
    sim->answer("PING", "PONG\r\n");
    ASSERT_TRUE(link.open());
    ASSERT_TRUE(link.write("PING\r\n"));
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(link.waitForBytes(1, 300));
    // The lower bound shows the wait used its full 300 ms; the upper bound leaves slack for a busy
    // machine.
    EXPECT_GE(t.elapsed(), 290);
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_EQ(link.bytesWaiting(), 0);
    EXPECT_TRUE(sim->received().contains("PING"));
}

TEST_F(SerialLinkTest, BytesWaitingSeesWhatTheSystemHoldsAndPurgeDropsIt)
{
    ASSERT_TRUE(link.open());
    sim->send("0123456789");
    // No event loop runs here: the count comes from the operating system.
    QElapsedTimer t;
    t.start();
    while (link.bytesWaiting() < 10 && t.elapsed() < AnswerWaitMs)
        QThread::msleep(5);
    EXPECT_EQ(link.bytesWaiting(), 10);
    // read(4) takes the oldest four bytes, and six remain counted.
    EXPECT_EQ(link.read(4), "0123");
    EXPECT_EQ(link.bytesWaiting(), 6);
    link.purgeRead();
    EXPECT_EQ(link.bytesWaiting(), 0);
    EXPECT_EQ(link.read(), QByteArray());
}

TEST_F(SerialLinkTest, EightyPercentOfTheReceiveBufferIsReportedOnce)
{
    // With a 100-byte buffer the mark is 80 bytes. Going from 50 to 90 bytes crosses it once, and
    // rising to 95 must not report it again.
    link.setReceiveBufferSize(100);
    ASSERT_TRUE(link.open());
    QSignalSpy almostFull(&link, &SerialLink::receiveBufferAlmostFull);
    sim->send(QByteArray(50, 'a'));
    EXPECT_TRUE(link.waitForBytes(50, AnswerWaitMs));
    sim->send(QByteArray(40, 'b'));
    EXPECT_TRUE(link.waitForBytes(90, AnswerWaitMs));
    WaitUntil([&] { return almostFull.count() > 0; }, 500);
    sim->send(QByteArray(5, 'c'));
    EXPECT_TRUE(link.waitForBytes(95, AnswerWaitMs));
    WaitUntil([] { return false; }, 50);
    EXPECT_EQ(almostFull.count(), 1);
    // Read empty, then full again: reported again.
    link.read();
    // After the buffer is read empty, 85 bytes cross the 80-byte mark again.
    sim->send(QByteArray(85, 'd'));
    EXPECT_TRUE(WaitUntil([&] { return almostFull.count() == 2; }, AnswerWaitMs));
}

TEST_F(SerialLinkTest, PulledCableIsReportedAndEndsTheCollection)
{
    ASSERT_TRUE(link.open());
    QSignalSpy errors(&link, &SerialLink::lineError);
    QSignalSpy lost(&link, &SerialLink::connectionLost);
    sim->send("partial ");
    sim->send("data", 50);
    QByteArray got;
    // The cable goes at 150 ms, after "data" arrives at 50 ms. The 5000 ms quiet window would
    // otherwise hold the collection for over five seconds.
    QTimer::singleShot(150, [&] { sim->pullCable(); });
    QElapsedTimer t;
    t.start();
    const AnswerEnd r = collectUntilQuiet(got, 5000);
    EXPECT_EQ(r, AnswerEnd::Closed);
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_EQ(got, "partial data");
    EXPECT_TRUE(WaitUntil([&] { return lost.count() == 1; }, AnswerWaitMs));
    ASSERT_GE(errors.count(), 1);
    // lineError carries a bit mask, and the last one must have CE_IOE set.
    EXPECT_EQ(errors.last().at(0).value<quint32>() & CE_IOE, CE_IOE);
    EXPECT_FALSE(link.isOpen());
    // After the loss the link is closed, so writes and waits fail at once.
    EXPECT_FALSE(link.write("more"));
    EXPECT_FALSE(link.waitForBytes(1, 100));
    EXPECT_FALSE(link.errorText().isEmpty());
}

} // namespace
