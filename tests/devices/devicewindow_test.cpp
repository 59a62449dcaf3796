// The device-window base on an in-memory instrument: the port chooser, the
// preparation of a command, messages, memo and raw log, and each difference
// between the logger and the instrument family pinned.

#include "mainprogram/instruments/devicekeys.h"
#include "windowport.h"
#include "mainprogram/instruments/devicetimer.h"
#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/lineerrors.h"
#include "mainprogram/instruments/portcatalog.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/settingsstore.h"
#include "fakeclock.h"
#include "memorycomport.h"
#include "qtprint.h"
#include "scriptedprompt.h"
#include "testkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Number of the in-memory port that stands for the instrument; SetUp stores it as the section's
// port, so FormShow selects it unless a test stores another.
constexpr int SimPort = 41;
// Settings section shared by both styles, by the port entry SetUp writes, and by the tests that
// read back what a window stored.
const QString Section = QStringLiteral("TestDevice");

// Logger family; the closing test shows the window title starting with this text followed by the
// family's own words.
DeviceWindowStyle LoggerStyle()
{
    return DeviceWindowStyle::Logger(Section, QStringLiteral("Test Logger "));
}

// Instrument family; the device list given here is what panel 0 names while a command waits for an
// answer.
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
    // The command's handler sends only after checkCOM accepts the port, so a failed port test
    // sends nothing.
    explicit TestWindow(const DeviceWindowStyle &style)
        : TDeviceWindow(style)
    {
        setObjectName(QStringLiteral("TFormTest"));
        ButtonStart = addCommandButton(QStringLiteral("ButtonStart"), QStringLiteral("Start"), [this] {
            if (checkCOM())
                conversation().sendText(QStringLiteral("PING\r\n"));
        });
    }
    QPushButton *ButtonStart = nullptr;
    // What the window's driver would say before the port closes.
    QByteArray Goodbye;

protected:
    // Initialised after the TDeviceWindow base, so it talks over the base's Port; both the button
    // handler and SayGoodbye send through it.
    DeviceConversation m_talk{*Port};
    DeviceConversation &conversation() { return m_talk; }

    // Sends nothing while Goodbye is empty, so only the closing test sees bytes after its command.
    void SayGoodbye() override
    {
        if (!Goodbye.isEmpty())
            conversation().send(Goodbye);
    }
};

// Splitting an empty text would give one empty line, so an empty memo is returned as an empty list
// that compares equal to {}.
QStringList MemoLines(const TDeviceWindow &w)
{
    const QString text = w.Memo1->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

class DeviceWindowTest : public ::testing::Test {
protected:
    // Leaves the in-memory ports as the only ones: no extra ports from the environment and a scan
    // that finds no system port; everything the instrument receives is gathered in received.
    void SetUp() override
    {
        qunsetenv(ExtraComPortsVariable);
        portCatalogState().Scan = [] { return QList<SystemSerialPort>(); };
        ClearSettingsStore();
        sim = std::make_unique<testkit::MemoryComPort>(SimPort, QStringLiteral("Simulated vario"));
        sim->line.setBytesHandler([this](const QByteArray &bytes) { received += bytes; });
        settingsObjects().SettingsIni.WriteInteger(Section, SettingsKeys::Device::COM_Port, SimPort);
    }
    // Drops the simulated port and restores the environment variable and the scan, so no other
    // test sees them.
    void TearDown() override
    {
        sim.reset();
        qunsetenv(ExtraComPortsVariable);
        portCatalogState().Scan = nullptr;
    }

    testkit::FakeDeviceClock clock;
    std::unique_ptr<testkit::MemoryComPort> sim;
    QByteArray received;   // what the instrument got
};

// ---- The differences of the two families, one by one

TEST_F(DeviceWindowTest, LineErrorsGoWhereTheStyleSays)
{
    // Both errors at once: the memo gets the break text before the overrun text, and the panel
    // gets each one after three spaces.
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
    // Panel 2 holds "old" before each error. The logger keeps it, or appends to it when
    // ErrorsToPanel is set. The instrument family replaces it.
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
        // ShowRx matters only for the style with ErrorsToMemoOnlyWithShowRx; unchecked, its memo
        // stays empty.
        w.ShowRx->setChecked(c.showRx);
        w.SetPanelText(2, old);
        w.VaComm1Error(mask);
        EXPECT_EQ(MemoLines(w), c.memo) << c.name;
        EXPECT_EQ(w.PanelText(2), c.panel) << c.name;
    }
}

TEST_F(DeviceWindowTest, MemoLimitsOfTheFamilies)
{
    // A kept-last limit drops the oldest lines: of 25 lines, only 6 to 25 stay.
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
    // Without a limit the logger keeps all 60 lines, and a double-click clears the memo.
    EXPECT_EQ(MemoLines(logger).size(), 60);
    logger.Memo1DblClick();
    EXPECT_TRUE(MemoLines(logger).isEmpty());

    TestWindow vario(InstrumentStyle());
    // The instrument memo holds 50 lines; the 51st clears it without being shown, and the next
    // line starts it again.
    for (int i = 1; i <= 50; ++i)
        vario.Anzeigen(QString::number(i));
    EXPECT_EQ(MemoLines(vario).size(), 50);
    vario.Anzeigen(QStringLiteral("51"));
    EXPECT_TRUE(MemoLines(vario).isEmpty());
    vario.Anzeigen(QStringLiteral("52"));
    EXPECT_EQ(MemoLines(vario), QStringList{QStringLiteral("52")});
    vario.Memo1DblClick();   // no double-click clearing in this family
    EXPECT_EQ(MemoLines(vario).size(), 1);

    // With ShowRx off, Anzeigen shows nothing, yet the buffer warning still reaches the instrument
    // memo; the logger adds no such line, so its cleared memo stays empty.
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
    // A second in-memory port, COM1, besides the simulated COM41.
    testkit::MemoryComPort com1(1);
    // COM10 names a device that is not there (a pulled adapter).
    qputenv(ExtraComPortsVariable, qgetenv(ExtraComPortsVariable) + ";10|/dev/volantrix-no-such-tty|Gone");
    SettingsStore &ini = settingsObjects().SettingsIni;

    // The stored number matches whole numbers: 1 is COM1, not COM10.
    ini.WriteInteger(Section, SettingsKeys::Device::COM_Port, 1);
    // Both families select the stored port, open it once to test it and close it again; a test
    // that passes hides the error label.
    for (const DeviceWindowStyle &s : {LoggerStyle(), InstrumentStyle()}) {
        TestWindow w(s);
        w.FormShow();
        EXPECT_EQ(w.ComboBoxCom->currentText(), QStringLiteral("COM1"));
        EXPECT_FALSE(testkit::WindowPort(w)->isOpen());   // tested, then closed again
        EXPECT_FALSE(w.LabelComErr->isVisibleTo(&w));
    }

    // A stored port that is not there: the instrument family takes the first.
    ini.WriteInteger(Section, SettingsKeys::Device::COM_Port, 7);
    {
        TestWindow logger(LoggerStyle());
        logger.FormShow();
        // The logger leaves the chooser without a selection and keeps 7 stored, while the
        // instrument selects COM1 and stores 1.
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
        // The logger shows the error label and hides its command until a numbered item is chosen
        // again.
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
        // The instrument shows no error for the unnumbered item and uses port 1 instead.
        EXPECT_FALSE(vario.LabelComErr->isVisibleTo(&vario));
        EXPECT_EQ(testkit::WindowPort(vario)->portNumber(), 1);
    }

    // A port that cannot be opened: the label, and the instrument family keeps
    // its buttons; a port change can leave the port open.
    ini.WriteInteger(Section, SettingsKeys::Device::COM_Port, 10);
    {
        TestWindow vario(InstrumentStyle());
        vario.FormShow();
        // The stored COM10 is listed and selected although its device is missing; the label shows,
        // yet the command button stays visible.
        EXPECT_EQ(vario.ComboBoxCom->currentText(), QStringLiteral("COM10"));
        EXPECT_TRUE(vario.LabelComErr->isVisibleTo(&vario));
        EXPECT_TRUE(vario.ButtonStart->isVisibleTo(&vario));
        DeviceWindowStyle open = InstrumentStyle();
        // PortStaysOpen leaves the port open after a successful change instead of closing it after
        // the test.
        open.PortStaysOpen = true;
        TestWindow topNav(open);
        topNav.FormShow();
        topNav.ComboBoxCom->setCurrentIndex(0);
        topNav.ComboBoxComChange();
        EXPECT_TRUE(testkit::WindowPort(topNav)->isOpen());
        EXPECT_EQ(testkit::WindowPort(topNav)->portNumber(), 1);
        // A port that does not open is not stored.
        topNav.ComboBoxCom->setCurrentIndex(topNav.ComboBoxCom->findText(QStringLiteral("COM10")));
        topNav.ComboBoxComChange();
        EXPECT_TRUE(topNav.LabelComErr->isVisibleTo(&topNav));
        EXPECT_FALSE(testkit::WindowPort(topNav)->isOpen());
        // The failed change to COM10 leaves the 1 stored by the earlier change to COM1.
        EXPECT_EQ(ini.ReadInteger(Section, SettingsKeys::Device::COM_Port, 0), 1);
    }
}

TEST_F(DeviceWindowTest, FixedPortLists)
{
    SettingsStore &ini = settingsObjects().SettingsIni;
    // A fixed list with an error item first and a search item last; AlsoStorePortIn also stores
    // the chosen port into the VolLog section.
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
    // The same command in each family: both send PING and reset RxByteCount from 5 to 0, but they
    // show being busy in different ways.
    for (const bool logger : {true, false}) {
        TestWindow w(logger ? LoggerStyle() : InstrumentStyle());
        w.FormShow();
        received.clear();
        w.Label1->setText(QStringLiteral("result"));
        w.RxByteCount = 5;
        w.ButtonStart->click();
        EXPECT_EQ(received, "PING\r\n") << logger;
        EXPECT_EQ(w.RxByteCount, 0) << logger;
        if (logger) {
            // Disabled, not hidden; the result line stays.
            EXPECT_FALSE(w.ButtonStart->isEnabled());
            EXPECT_TRUE(w.ButtonStart->isVisibleTo(&w));
            EXPECT_TRUE(w.Label1->isVisibleTo(&w));
            EXPECT_EQ(w.PanelText(0), QStringLiteral("Bytes im Puffer"));
        } else {
            // Hidden with the result line while busy.
            EXPECT_FALSE(w.ButtonStart->isVisibleTo(&w));
            EXPECT_FALSE(w.Label1->isVisibleTo(&w));
            EXPECT_EQ(w.PanelText(0), QStringLiteral("Warten auf Antwort von Bräuniger Compeo, Flytec 5030"));
        }
        // ShowReceived writes the buffered and received counts into panels 0 and 1 and stores the
        // received count.
        w.ShowReceived(3, 12);
        EXPECT_EQ(w.PanelText(0), QStringLiteral("Bytes im Puffer: 3"));
        EXPECT_EQ(w.PanelText(1), QStringLiteral("Bytes empfangen: 12"));
        EXPECT_EQ(w.RxByteCount, 12);
        // ButtonEnable ends the busy state: the button is enabled and visible again in either
        // family.
        w.ButtonEnable();
        EXPECT_TRUE(w.ButtonStart->isEnabled() && w.ButtonStart->isVisibleTo(&w)) << logger;
    }
}

TEST_F(DeviceWindowTest, ClosingSaysGoodbyeAndTheRawLogRecords)
{
    testkit::TempDir dir;
    const QString log = dir.file(QStringLiteral("digifly.log"));
    DeviceWindowStyle s = LoggerStyle();
    s.RawLogName = QStringLiteral("Digifly");
    s.ErrorsToRawLog = true;
    // The scripted prompt answers the raw log's file question with this path, and the window
    // stores it under "Filename " followed by RawLogName.
    testkit::prompt().answerFile(log);
    {
        TestWindow w(s);
        w.Goodbye = "BYE\r\n";
        w.FormShow();
        EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Test Logger auslesen    ")));
        // The command opens the port; the frame error that follows goes to the raw log because
        // ErrorsToRawLog is set.
        w.ButtonStart->click();
        ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
        w.VaComm1Error(CE_FRAME);
        // Closing sends the goodbye before the port closes, so received ends with BYE after PING;
        // the dialog's result is 1.
        w.BitBtnClose->click();
        EXPECT_EQ(w.result(), 1);
        EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
    }
    EXPECT_EQ(received, "PING\r\nBYE\r\n");
    EXPECT_EQ(settingsObjects().SettingsIni.ReadString(Section, QStringLiteral("Filename Digifly"), QString()), log);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The raw log starts with the program version and ends with the error text after a blank line.
    EXPECT_TRUE(text.startsWith("Programmversion: "));
    EXPECT_TRUE(text.endsWith("\r\n\r\nThe hardware detected a framing error.\r\n"));
}

TEST_F(DeviceWindowTest, ShowingClearsTheHandOverFlag)
{
    // Constructing a window already clears the flag, and FormShow clears it again, unless
    // ClearsDownloadFlag is false.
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
    // Reset so that later tests do not start with a handed-over flight.
    loadedFlight().IgcDownloaded = false;
}

TEST(DeviceTimer, FiresOnceOnTheDeviceClock)
{
    testkit::FakeDeviceClock clock;
    DeviceTimer t;
    int fired = 0;
    QObject::connect(&t, &DeviceTimer::timeout, [&] { ++fired; });
    // Single shot: it has not fired 10 ms before its 3000 ms are up, fires within the next 100 ms,
    // and is then inactive and never fires again.
    t.start(3000);
    EXPECT_TRUE(t.isActive());
    EXPECT_FALSE(WaitUntil([&] { return fired > 0; }, 2990));
    EXPECT_TRUE(WaitUntil([&] { return fired > 0; }, 100));
    EXPECT_FALSE(t.isActive());
    // A WaitUntil whose predicate never holds just lets the time pass.
    WaitUntil([] { return false; }, 5000);
    EXPECT_EQ(fired, 1);
    // A timer stopped before its time does not fire.
    t.start(100);
    t.stop();
    WaitUntil([] { return false; }, 500);
    EXPECT_EQ(fired, 1);
}

} // namespace
