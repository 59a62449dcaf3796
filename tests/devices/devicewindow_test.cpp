// The device-window base against simulated instruments, and each difference
// between the logger and the instrument family pinned.

#include "mainprogram/instruments/devicekeys.h"
#include "mainprogram/instruments/devicetimer.h"
#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/instruments/lineerrors.h"
#include "mainprogram/instruments/portcatalog.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/settingsstore.h"
#include "fakeclock.h"
#include "ptyinstrument.h"
#include "qtprint.h"
#include "devicetestkit.h"
#include "scriptedprompt.h"
#include "testkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <deque>
#include <gtest/gtest.h>

namespace {

constexpr int SimPort = 41;
constexpr int WaitMs = 20000;   // device-clock bound of the waits below
const QString Section = QStringLiteral("TestDevice");

DeviceWindowStyle LoggerStyle()
{
    return DeviceWindowStyle::Logger(Section, QStringLiteral("Test Logger "));
}

DeviceWindowStyle InstrumentStyle()
{
    DeviceWindowStyle s = DeviceWindowStyle::Instrument(Section, QStringLiteral("Test Vario "),
                                                        QStringLiteral("Bräuniger Compeo, Flytec 5030"));
    s.ShowRxVisible = false;   // as the Galileo window: checked and hidden
    return s;
}

// A window with one command that sends "PING" and records what the hooks see.
class TestWindow : public TDeviceWindow {
public:
    explicit TestWindow(const DeviceWindowStyle &style)
        : TDeviceWindow(style)
    {
        setObjectName(QStringLiteral("TFormTest"));
        ButtonStart = addCommandButton(QStringLiteral("ButtonStart"), QStringLiteral("Start"), [this] {
            if (checkCOM())
                Send(QStringLiteral("PING"));
        });
    }
    QPushButton *ButtonStart = nullptr;
    QStringList lines;
    QList<QStringList> evaluations;
    int noAnswers = 0;
    int idles = 0;
    int dataCalls = 0;
    QStringList panel0;   // panel 0 whenever data came

protected:
    void RxLine(const QString &line) override { lines << line; }

    void RxData() override
    {
        ++dataCalls;
        panel0 << PanelText(0);
    }
    void Evaluate() override { evaluations << RxLines; }
    void NoAnswer() override { ++noAnswers; }
    void TransferIdle() override { ++idles; }
};

QStringList MemoLines(const TDeviceWindow &w)
{
    const QString text = w.Memo1->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

class DeviceWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qunsetenv(ExtraComPortsVariable);
        portCatalogState().Scan = [] { return QList<SystemSerialPort>(); };
        ClearSettingsStore();
        sim = std::make_unique<testkit::PtyInstrument>();
        ASSERT_FALSE(sim->devicePath().isEmpty());
        sim->registerComPort(SimPort, QStringLiteral("Simulated vario"));
        settingsObjects().SettingsIni.WriteInteger(Section, SettingsKeys::Device::COM_Port, SimPort);
    }
    void TearDown() override
    {
        sim.reset();
        qunsetenv(ExtraComPortsVariable);
        portCatalogState().Scan = nullptr;
    }

    std::unique_ptr<testkit::PtyInstrument> sim;
};

// ---- A silent instrument: the watchdogs' time-out texts

TEST_F(DeviceWindowTest, SilentLoggerEndsWithTheTimeoutAfterItsIdleInterval)
{
    sim->setSilent(true);
    testkit::FakeDeviceClock clock;
    TestWindow w(LoggerStyle());
    w.FormShow();
    ASSERT_FALSE(w.LabelComErr->isVisibleTo(&w));
    const qint64 start = clock.nowMs();
    w.ButtonStart->click();
    EXPECT_FALSE(w.ButtonStart->isEnabled());
    EXPECT_TRUE(w.ButtonStart->isVisibleTo(&w));   // disabled, not hidden
    EXPECT_EQ(w.PanelText(0), QStringLiteral("Bytes im Puffer"));
    EXPECT_TRUE(sim->waitForReceived("PING\r\n", 3000));

    ASSERT_TRUE(WaitUntil([&] { return w.idles > 0; }, WaitMs));
    const qint64 waited = clock.nowMs() - start;
    EXPECT_GE(waited, 3000);
    EXPECT_LT(waited, 3100);
    EXPECT_EQ(w.PanelText(0), QStringLiteral("Bytes im Puffer 0"));
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Datenübertragung Timeout"));
    EXPECT_TRUE(w.ButtonStart->isEnabled());
    EXPECT_EQ(w.noAnswers, 0);
}

TEST_F(DeviceWindowTest, SilentInstrumentSaysItDoesNotAnswerAfterHalfASecond)
{
    sim->setSilent(true);
    testkit::FakeDeviceClock clock;
    TestWindow w(InstrumentStyle());
    w.FormShow();
    const qint64 start = clock.nowMs();
    w.ButtonStart->click();
    EXPECT_FALSE(w.ButtonStart->isVisibleTo(&w));   // hidden while busy
    EXPECT_EQ(w.PanelText(0), QStringLiteral("Warten auf Antwort von Bräuniger Compeo, Flytec 5030"));

    ASSERT_TRUE(WaitUntil([&] { return w.noAnswers > 0; }, WaitMs));
    const qint64 waited = clock.nowMs() - start;
    EXPECT_GE(waited, 500);
    EXPECT_LT(waited, 600);
    EXPECT_EQ(MemoLines(w), QStringList{QStringLiteral("Bräuniger Compeo, Flytec 5030 antwortet nicht!")});
    EXPECT_EQ(w.PanelText(0), QStringLiteral("Bytes im Puffer 0"));
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Datenübertragung abgeschlossen"));
    EXPECT_TRUE(w.ButtonStart->isVisibleTo(&w));
    EXPECT_TRUE(w.evaluations.isEmpty());
}

// ---- A talking instrument: lines and collected answers arrive

TEST_F(DeviceWindowTest, LoggerHandsOverLinesAsTheyArriveAndKeepsAnUnendedRest)
{
    testkit::ScaledDeviceClock clock;
    sim->answer("PING", "$A,1\r\n$B,2\n$C");
    TestWindow w(LoggerStyle());
    w.FormShow();
    w.ButtonStart->click();
    ASSERT_TRUE(WaitUntil([&] { return w.idles > 0; }, WaitMs));
    EXPECT_EQ(w.lines, (QStringList{QStringLiteral("$A,1"), QStringLiteral("$B,2")}));
    EXPECT_EQ(w.RxBuffer, "$C");
    EXPECT_GE(w.dataCalls, 2);   // as it came, and once more at the time-out
    EXPECT_EQ(w.RxByteCount, 13);
    EXPECT_EQ(w.PanelText(1), QStringLiteral("Bytes empfangen: 13"));
    EXPECT_TRUE(w.RxLines.isEmpty());   // loggers keep no line list
    // Data were left in the buffer: no time-out text.
    EXPECT_EQ(w.PanelText(2), QString());
}

TEST_F(DeviceWindowTest, InstrumentEvaluatesTheWholeAnswerOnce)
{
    testkit::FakeDeviceClock clock;
    TestWindow w(InstrumentStyle());
    testkit::TimedAnswer answer(clock, *sim, w);
    answer.at(clock.nowMs() + 20, "$A,1\r\n$B\n,2\r\n");
    answer.at(clock.nowMs() + 200, "$C");   // the rest a little later, without line end
    w.FormShow();
    w.ButtonStart->click();
    ASSERT_TRUE(WaitUntil([&] { return !w.evaluations.isEmpty(); }, WaitMs));
    WaitUntil([] { return false; }, 3000);
    clock.onAdvance = nullptr;
    ASSERT_EQ(w.evaluations.size(), 1);
    const QStringList expected{QStringLiteral("$A,1"), QStringLiteral("$B\n,2"), QStringLiteral("$C")};
    EXPECT_EQ(w.evaluations[0], expected);
    EXPECT_EQ(w.RxBuffer, QByteArray());
    EXPECT_EQ(w.Memo1->toPlainText(), expected.join(QLatin1Char('\n')));
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Datenübertragung abgeschlossen"));
    EXPECT_TRUE(w.ButtonStart->isVisibleTo(&w));
}

TEST_F(DeviceWindowTest, QuietLimitDecidesWhetherAPauseEndsTheAnswer)
{
    // A pause of 750 ms in the middle of an answer.
    struct Case {
        int quietMs;
        int evaluations;
    };
    for (const Case c : {Case{518, 2}, Case{1000, 1}}) {
        testkit::FakeDeviceClock clock;
        DeviceWindowStyle s = InstrumentStyle();
        s.QuietMs = c.quietMs;
        TestWindow w(s);
        testkit::TimedAnswer answer(clock, *sim, w);
        answer.at(clock.nowMs() + 20, "X\r\n");
        answer.at(clock.nowMs() + 770, "Y\r\n");
        w.FormShow();
        w.ButtonStart->click();
        WaitUntil([] { return false; }, 3000);
        EXPECT_EQ(w.evaluations.size(), c.evaluations) << "quiet " << c.quietMs;
        EXPECT_EQ(w.RxByteCount, 6);
        clock.onAdvance = nullptr;
    }
}

TEST_F(DeviceWindowTest, PulledCableEndsByTheWatchdogWithThePartialDataKept)
{
    testkit::ScaledDeviceClock clock;
    sim->answer("PING", "$PART");
    TestWindow w(LoggerStyle());
    w.FormShow();
    w.ButtonStart->click();
    ASSERT_TRUE(WaitUntil([&] { return w.RxBuffer == "$PART"; }, WaitMs));
    sim->pullCable();
    ASSERT_TRUE(WaitUntil([&] { return w.idles > 0; }, WaitMs));
    EXPECT_TRUE(w.ButtonStart->isEnabled());
    EXPECT_EQ(w.RxBuffer, "$PART");
    EXPECT_TRUE(MemoLines(w).contains(LineErrorTexts(CE_IOE).first()));
}

// ---- The differences of the two families, one by one

TEST_F(DeviceWindowTest, LineErrorsGoWhereTheStyleSays)
{
    const quint32 mask = CE_OVERRUN | CE_BREAK;
    const QString breakText = QStringLiteral("The hardware detected a break condition.");
    const QString overrunText = QStringLiteral("A character-buffer overrun has occurred. The next character is lost.");
    const QString panelBoth = QStringLiteral("   ") + breakText + QStringLiteral("   ") + overrunText;

    struct Case {
        const char *name;
        DeviceWindowStyle style;
        bool showRx;
        QStringList memo;
        QString panel;
    };
    DeviceWindowStyle flymaster = LoggerStyle();   // also to the panel, kept text first
    flymaster.ErrorsToPanel = true;
    DeviceWindowStyle mlr = InstrumentStyle();     // memo only while ShowRx
    mlr.ErrorsToPanel = false;
    mlr.ErrorsToMemoOnlyWithShowRx = true;
    DeviceWindowStyle brVario = InstrumentStyle(); // panel only
    brVario.ErrorsToMemo = false;
    DeviceWindowStyle flytec = InstrumentStyle();  // not handled
    flytec.ErrorsToMemo = false;
    flytec.ErrorsToPanel = false;
    const QStringList both{breakText, overrunText};
    const QString old = QStringLiteral("old");
    const std::vector<Case> cases{
        {"logger", LoggerStyle(), true, both, old},
        {"logger with panel", flymaster, true, both, old + panelBoth},
        {"instrument", InstrumentStyle(), true, both, panelBoth},
        {"memo while ShowRx, checked", mlr, true, both, old},
        {"memo while ShowRx, unchecked", mlr, false, {}, old},
        {"panel only", brVario, true, {}, panelBoth},
        {"not handled", flytec, true, {}, old},
    };
    for (const Case &c : cases) {
        TestWindow w(c.style);
        w.ShowRx->setChecked(c.showRx);
        w.SetPanelText(2, old);
        w.VaComm1Error(mask);
        EXPECT_EQ(MemoLines(w), c.memo) << c.name;
        EXPECT_EQ(w.PanelText(2), c.panel) << c.name;
    }
}

TEST_F(DeviceWindowTest, MemoLimitsOfTheFamilies)
{
    DeviceWindowStyle garmin = LoggerStyle();
    garmin.MemoKeepLast = 20;
    TestWindow g(garmin);
    for (int i = 1; i <= 25; ++i)
        g.AddMemoLine(QString::number(i));
    ASSERT_EQ(MemoLines(g).size(), 20);
    EXPECT_EQ(MemoLines(g).first(), QStringLiteral("6"));
    EXPECT_EQ(MemoLines(g).last(), QStringLiteral("25"));

    TestWindow logger(LoggerStyle());
    for (int i = 1; i <= 60; ++i)
        logger.AddMemoLine(QString::number(i));
    EXPECT_EQ(MemoLines(logger).size(), 60);
    logger.Memo1DblClick();
    EXPECT_TRUE(MemoLines(logger).isEmpty());

    TestWindow vario(InstrumentStyle());
    for (int i = 1; i <= 50; ++i)
        vario.Anzeigen(QString::number(i));
    EXPECT_EQ(MemoLines(vario).size(), 50);
    vario.Anzeigen(QStringLiteral("51"));
    EXPECT_TRUE(MemoLines(vario).isEmpty());
    vario.Anzeigen(QStringLiteral("52"));
    EXPECT_EQ(MemoLines(vario), QStringList{QStringLiteral("52")});
    vario.Memo1DblClick();   // no double-click clearing in this family
    EXPECT_EQ(MemoLines(vario).size(), 1);

    vario.ShowRx->setChecked(false);
    vario.Anzeigen(QStringLiteral("not shown"));
    EXPECT_EQ(MemoLines(vario).size(), 1);
    vario.VaComm1Rx80Full();
    EXPECT_EQ(MemoLines(vario).last(), QStringLiteral("RxBuffer 80% full"));
    logger.VaComm1Rx80Full();
    EXPECT_TRUE(MemoLines(logger).isEmpty());
}

TEST_F(DeviceWindowTest, PortChooserOfTheTwoFamilies)
{
    testkit::PtyInstrument com1;
    com1.registerComPort(1);
    // COM10 names a device that is not there (a pulled adapter).
    qputenv(ExtraComPortsVariable, qgetenv(ExtraComPortsVariable) + ";10|/dev/volantrix-no-such-tty|Gone");
    SettingsStore &ini = settingsObjects().SettingsIni;

    // The stored number matches whole numbers: 1 is COM1, not COM10.
    ini.WriteInteger(Section, SettingsKeys::Device::COM_Port, 1);
    for (const DeviceWindowStyle &s : {LoggerStyle(), InstrumentStyle()}) {
        TestWindow w(s);
        w.FormShow();
        EXPECT_EQ(w.ComboBoxCom->currentText(), QStringLiteral("COM1"));
        EXPECT_FALSE(w.VaComm1->isOpen());   // tested, then closed again
        EXPECT_FALSE(w.LabelComErr->isVisibleTo(&w));
    }

    // A stored port that is not there: the instrument family takes the first.
    ini.WriteInteger(Section, SettingsKeys::Device::COM_Port, 7);
    {
        TestWindow logger(LoggerStyle());
        logger.FormShow();
        EXPECT_EQ(logger.ComboBoxCom->currentIndex(), -1);
        EXPECT_EQ(ini.ReadInteger(Section, SettingsKeys::Device::COM_Port, 0), 7);
        TestWindow vario(InstrumentStyle());
        vario.FormShow();
        EXPECT_EQ(vario.ComboBoxCom->currentText(), QStringLiteral("COM1"));
        EXPECT_EQ(ini.ReadInteger(Section, SettingsKeys::Device::COM_Port, 0), 1);
    }

    // An item without a number: the logger's test fails and hides the
    // commands, the instrument takes port 1.
    {
        TestWindow logger(LoggerStyle());
        logger.FormShow();
        logger.ComboBoxCom->addItem(QStringLiteral("kein Port frei"));
        logger.ComboBoxCom->setCurrentIndex(logger.ComboBoxCom->count() - 1);
        logger.ComboBoxComChange();
        EXPECT_TRUE(logger.LabelComErr->isVisibleTo(&logger));
        EXPECT_FALSE(logger.ButtonStart->isVisibleTo(&logger));
        logger.ComboBoxCom->setCurrentIndex(0);
        logger.ComboBoxComChange();
        EXPECT_FALSE(logger.LabelComErr->isVisibleTo(&logger));
        EXPECT_TRUE(logger.ButtonStart->isVisibleTo(&logger));

        TestWindow vario(InstrumentStyle());
        vario.FormShow();
        vario.ComboBoxCom->addItem(QStringLiteral("???"));
        vario.ComboBoxCom->setCurrentIndex(vario.ComboBoxCom->count() - 1);
        vario.ComboBoxComChange();
        EXPECT_FALSE(vario.LabelComErr->isVisibleTo(&vario));
        EXPECT_EQ(vario.VaComm1->portNumber(), 1);
    }

    // A port that cannot be opened: the label, and the instrument family keeps
    // its buttons; a port change can leave the port open.
    ini.WriteInteger(Section, SettingsKeys::Device::COM_Port, 10);
    {
        TestWindow vario(InstrumentStyle());
        vario.FormShow();
        EXPECT_EQ(vario.ComboBoxCom->currentText(), QStringLiteral("COM10"));
        EXPECT_TRUE(vario.LabelComErr->isVisibleTo(&vario));
        EXPECT_TRUE(vario.ButtonStart->isVisibleTo(&vario));
        DeviceWindowStyle open = InstrumentStyle();
        open.PortStaysOpen = true;
        TestWindow topNav(open);
        topNav.FormShow();
        topNav.ComboBoxCom->setCurrentIndex(0);
        topNav.ComboBoxComChange();
        EXPECT_TRUE(topNav.VaComm1->isOpen());
        EXPECT_EQ(topNav.VaComm1->portNumber(), 1);
        // A port that does not open is not stored.
        topNav.ComboBoxCom->setCurrentIndex(topNav.ComboBoxCom->findText(QStringLiteral("COM10")));
        topNav.ComboBoxComChange();
        EXPECT_TRUE(topNav.LabelComErr->isVisibleTo(&topNav));
        EXPECT_FALSE(topNav.VaComm1->isOpen());
        EXPECT_EQ(ini.ReadInteger(Section, SettingsKeys::Device::COM_Port, 0), 1);
    }
}

TEST_F(DeviceWindowTest, FixedPortLists)
{
    SettingsStore &ini = settingsObjects().SettingsIni;
    DeviceWindowStyle brOne = InstrumentStyle();
    brOne.Ports = DeviceWindowStyle::PortList::FixedWithErrorItem;
    brOne.SearchItem = true;
    brOne.AlsoStorePortIn = {QStringLiteral("VolLog")};
    ini.WriteInteger(Section, SettingsKeys::Device::COM_Port, 9);
    TestWindow w(brOne);
    w.FormShow();
    ASSERT_EQ(w.ComboBoxCom->count(), 10);
    EXPECT_EQ(w.ComboBoxCom->itemText(9), QStringLiteral("suchen"));
    // Stored 9 counts as 1; COM1 is not there, so the chooser falls back to
    // its error item, in red, and port 1 is stored.
    EXPECT_EQ(w.ComboBoxCom->currentIndex(), 0);
    EXPECT_EQ(w.ComboBoxCom->currentText(), QStringLiteral("COM Fehler"));
    EXPECT_TRUE(w.ComboBoxCom->styleSheet().contains(QStringLiteral("red")));
    EXPECT_EQ(ini.ReadInteger(Section, SettingsKeys::Device::COM_Port, 0), 1);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("VolLog"), SettingsKeys::Device::COM_Port, 0), 1);
    // (The Digifly's fixed list is its own: digifly_window_test.cpp.)
}

TEST_F(DeviceWindowTest, CommandPreparationOfTheTwoFamilies)
{
    sim->answer("PING", "OK\r\n");
    for (const bool logger : {true, false}) {
        testkit::ScaledDeviceClock clock(logger ? 5 : 1);
        TestWindow w(logger ? LoggerStyle() : InstrumentStyle());
        w.FormShow();
        for (int round = 1; round <= 2; ++round) {
            w.Label1->setText(QStringLiteral("result"));
            w.ButtonStart->click();
            // The instrument family hides its result line with the buttons.
            EXPECT_EQ(w.Label1->isVisibleTo(&w), logger);
            ASSERT_TRUE(WaitUntil([&] { return w.RxByteCount >= 4 * (logger ? 1 : round); }, WaitMs));
            WaitUntil([&] { return w.ButtonStart->isEnabled() && w.ButtonStart->isVisibleTo(&w); }, WaitMs);
        }
        // Loggers count per command, instruments since the window was shown.
        EXPECT_EQ(w.RxByteCount, logger ? 4 : 8) << logger;
    }
}

TEST_F(DeviceWindowTest, BufferCountShowsThisReadOrTheBufferLength)
{
    DeviceWindowStyle galileo = InstrumentStyle();
    DeviceWindowStyle flytec6015 = InstrumentStyle();
    flytec6015.BufferCountIsBufferLength = true;
    flytec6015.SplitEachPass = true;
    flytec6015.RemainderAsLastLine = false;
    flytec6015.EchoLines = true;
    flytec6015.PollMs = 10;
    QStringList panels;
    for (const DeviceWindowStyle &s : {galileo, flytec6015}) {
        testkit::FakeDeviceClock clock;
        TestWindow w(s);
        testkit::TimedAnswer answer(clock, *sim, w);
        answer.at(clock.nowMs() + 20, "one\r\ntw");
        answer.at(clock.nowMs() + 250, "o");
        w.FormShow();
        w.ButtonStart->click();
        ASSERT_TRUE(WaitUntil([&] { return !w.evaluations.isEmpty(); }, WaitMs));
        clock.onAdvance = nullptr;
        EXPECT_EQ(w.RxByteCount, 8);
        panels << w.panel0.last();
        if (s.SplitEachPass) {
            EXPECT_EQ(w.evaluations.value(0), QStringList{QStringLiteral("one")});
            EXPECT_EQ(w.RxBuffer, "two");   // the rest waits for its line end
        } else {
            EXPECT_EQ(w.evaluations.value(0), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
        }
    }
    // Galileo: the bytes of the last read; 6015: what the buffer holds once
    // the complete line is out ("two").
    EXPECT_EQ(panels[0], QStringLiteral("Bytes im Puffer: 1"));
    EXPECT_EQ(panels[1], QStringLiteral("Bytes im Puffer: 3"));
}

TEST_F(DeviceWindowTest, ClosingSendsTheClosingCommandAndTheRawLogRecords)
{
    testkit::TempDir dir;
    const QString log = dir.file(QStringLiteral("digifly.log"));
    DeviceWindowStyle s = LoggerStyle();
    s.ClosingCommand = QStringLiteral("$PMTK314,-1");
    s.RawLogName = QStringLiteral("Digifly");
    s.ErrorsToRawLog = true;
    testkit::prompt().answerFile(log);
    {
        TestWindow w(s);
        w.FormShow();
        EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Test Logger auslesen    ")));
        w.ButtonStart->click();
        ASSERT_TRUE(w.VaComm1->isOpen());
        w.VaComm1Error(CE_FRAME);
        w.BitBtnClose->click();
        EXPECT_EQ(w.result(), 1);
        EXPECT_FALSE(w.VaComm1->isOpen());
    }
    EXPECT_TRUE(sim->waitForReceived("PING\r\n$PMTK314,-1\r\n", 3000));
    EXPECT_EQ(settingsObjects().SettingsIni.ReadString(Section, QStringLiteral("Filename Digifly"), QString()), log);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.startsWith("Programmversion: "));
    EXPECT_TRUE(text.endsWith("\r\n\r\nThe hardware detected a framing error.\r\n"));
}

TEST_F(DeviceWindowTest, ShowingClearsTheHandOverFlag)
{
    loadedFlight().IgcDownloaded = true;
    TestWindow w(LoggerStyle());
    EXPECT_FALSE(loadedFlight().IgcDownloaded);
    loadedFlight().IgcDownloaded = true;
    w.FormShow();
    EXPECT_FALSE(loadedFlight().IgcDownloaded);
    DeviceWindowStyle upload = InstrumentStyle();
    upload.ClearsDownloadFlag = false;
    loadedFlight().IgcDownloaded = true;
    TestWindow u(upload);
    u.FormShow();
    EXPECT_TRUE(loadedFlight().IgcDownloaded);
    loadedFlight().IgcDownloaded = false;
}

TEST(DeviceTimer, FiresOnceOnTheDeviceClock)
{
    testkit::FakeDeviceClock clock;
    DeviceTimer t;
    int fired = 0;
    QObject::connect(&t, &DeviceTimer::timeout, [&] { ++fired; });
    t.start(3000);
    EXPECT_TRUE(t.isActive());
    EXPECT_FALSE(WaitUntil([&] { return fired > 0; }, 2990));
    EXPECT_TRUE(WaitUntil([&] { return fired > 0; }, 100));
    EXPECT_FALSE(t.isActive());
    WaitUntil([] { return false; }, 5000);
    EXPECT_EQ(fired, 1);
    t.start(100);
    t.stop();
    WaitUntil([] { return false; }, 500);
    EXPECT_EQ(fired, 1);
}

} // namespace
