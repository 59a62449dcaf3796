// Two small device windows on the base, written as a later logger or vario
// window is (a driver that owns the conversation on the window's port runs
// the commands as operations), read a scripted flight from an in-memory
// instrument into a signed IGC file and leave it for the main window.

#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/instruments/conversation.h"
#include "mainprogram/devices/fixlistpanel.h"
#include "mainprogram/devices/igcfromfixes.h"
#include "mainprogram/instruments/portcatalog.h"
#include "mainprogram/windowbase/formigckonfig.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/gsigner.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/trackreader.h"
#include "platform/codepage.h"
#include "fakeclock.h"
#include "memorycomport.h"
#include "qtprint.h"
#include "devicetestkit.h"
#include "scriptedprompt.h"
#include "testkit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QPushButton>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace {

// The number the in-memory COM port registers under; both tests write it as their window's "COM
// Port" setting, and the logger test expects the port box to show it as "COM23".
constexpr int SimPort = 23;
// readLines gives each line its own wait of this length, so a transfer has no overall bound as
// long as lines keep arriving.
constexpr int AnswerMs = 3000;  // silence that ends an answer
// Passed to readLine as the length bound for a single line.
constexpr int LongestLine = 200;

// ---- The demonstration logger: NMEA-style commands with checksum, one fix
// per line "$PDEMB,DDMMYY,HHMMSS,ddmm.mmm,N,dddmm.mmm,E,pressure,gnss".

struct TDemoFix {
    double Lat = 0;   // radians
    double Lon = 0;
    rtl::TDateTime Time = 0;
    int32_t PressureAlt = 0;
    int32_t GnssAlt = 0;
};

// XORs every byte of the encoded sentence after its first character and formats the result as "*"
// plus two upper-case hex digits. For example, "$A" gives 0x41 and so "*41".
QString NmeaChecksum(const QString &sentence)
{
    quint8 x = 0;
    // mid(1) leaves the leading '$' out of the sum.
    for (const char c : rtl::Encode(sentence.mid(1)))
        x ^= static_cast<quint8>(c);
    // The width of 2 with '0' fill keeps small sums two digits long, so 0x0A becomes "*0A".
    return QStringLiteral("*%1").arg(x, 2, 16, QLatin1Char('0')).toUpper();
}

// The demonstration instruments' driver: it owns the conversation on the
// port the window hands it, frames the commands and reads the answers.
class DemoDriver {
public:
    // `baudRate` 0: the line as it is.
    explicit DemoDriver(DevicePort &port, int baudRate = 0)
        : m_conversation(port)
    {
        // With 0 the port keeps whatever speed it already has.
        if (baudRate)
            port.setBaudRate(baudRate);
    }

    // The logger window reads received() through this to show the running byte count.
    DeviceConversation &conversation() { return m_conversation; }

    // The logger's command: the sentence, its checksum, CR LF.
    bool sendSentence(const QString &sentence)
    {
        // The simulated logger in the test compares against the sentence plus checksum without the
        // CR LF, so the line handler sees lines with their line end removed.
        return m_conversation.sendText(sentence + NmeaChecksum(sentence) + QStringLiteral("\r\n"));
    }
    // The vario's command: the line and CR LF.
    bool sendLine(const QString &line) { return m_conversation.sendText(line + QStringLiteral("\r\n")); }

    // Hands the answer's lines to `take` until it says the answer is
    // complete; false when the line went quiet (AnswerMs) before.
    bool readLines(OperationContext &ctx, const std::function<bool(const QByteArray &line)> &take)
    {
        // The scope lives for the whole loop, so every readLine below runs inside the operation
        // `ctx`.
        DeviceConversation::OperationScope scope(m_conversation, ctx);
        for (QByteArray line;;) {
            // Any result other than a complete line ends the transfer as not complete, including
            // the AnswerMs silence.
            if (m_conversation.readLine(line, DeviceLineEnd::CrLf, AnswerMs, LongestLine)
                != DeviceConversation::LineWait::Line)
                return false;
            // Lines that `take` does not accept as the end are simply consumed and the loop waits
            // for the next one.
            if (take(line))
                return true;
        }
    }

    // Everything that comes until the line has been quiet for longer than
    // `quietMs`.
    QByteArray readUntilQuiet(OperationContext &ctx, int quietMs)
    {
        DeviceConversation::OperationScope scope(m_conversation, ctx);
        QByteArray answer;
        // The end reason is dropped: whatever arrived is returned, whether the wait ended quiet,
        // cancelled or closed. The +1 turns "quiet for longer than quietMs" into the bound, so a
        // quietMs of 518 waits 519 ms.
        m_conversation.collectAnswer(
            [&answer](const QByteArray &chunk) {
                answer += chunk;
                return AnswerPart::Bytes;
            },
            {.FirstMs = quietMs + 1, .QuietMs = quietMs + 1, .PollMs = WaitStepMs});
        return answer;
    }

private:
    DeviceConversation m_conversation;
};

// Splits `text` into `degreeDigits` digits of whole degrees followed by decimal minutes. For
// example, "4708.160" with 2 gives 47 + 8.16/60 degrees and "01130.000" with 3 gives 11.5 degrees;
// "S" and "W" make the result negative.
double DegMinToRad(const QString &text, const QString &hemisphere, int degreeDigits)
{
    const double deg = text.left(degreeDigits).toDouble() + text.mid(degreeDigits).toDouble() / 60.0;
    const bool negative = hemisphere == QLatin1String("S") || hemisphere == QLatin1String("W");
    return (negative ? -deg : deg) * DegToRad;
}

class TFormDemoLogger : public TDeviceWindow {
public:
    TFormDemoLogger()
        : TDeviceWindow(Style())
    {
        setObjectName(QStringLiteral("TFormDemoLogger"));
        // The order is: check the port, clear the previous fixes and hide Save, send the request,
        // then read. Sending before RunOperation works because the answer waits in the port until
        // readLines looks.
        ButtonRead = addCommandButton(QStringLiteral("ButtonRead"), QStringLiteral("Flug lesen"), [this] {
            if (!checkCOM())
                return;
            Fixes.clear();
            ButtonIGC->hide();
            m_driver.sendSentence(QStringLiteral("$PDEM,READ"));
            // `ended` is true only when the $PDEME end line was taken.
            const bool ended = RunOperation([this](OperationContext &ctx) {
                return m_driver.readLines(ctx, [this](const QByteArray &line) {
                    ShowReceived(line.size(), m_driver.conversation().received());
                    return takeLine(rtl::Decode(line));
                });
            });
            // The time-out text appears only when no fix came at all; fixes without an end line
            // are kept silently.
            if (!ended && Fixes.empty())
                SetPanelText(2, T(QStringLiteral("Datenübertragung Timeout")));
            // The test relies on ButtonRead being enabled again after the read.
            ButtonEnable();
        });
        ButtonIGC = addButton(QStringLiteral("ButtonIGC"), QStringLiteral("igc-Datei speichern"), [this] { ButtonIGCClick(); });
        ButtonIGC->hide();
    }

    static DeviceWindowStyle Style()
    {
        return DeviceWindowStyle::Logger(QStringLiteral("DemoLogger"), QStringLiteral("Demo Logger "));
    }

    QPushButton *ButtonRead = nullptr;
    QPushButton *ButtonIGC = nullptr;
    // takeLine fills this, and ButtonIGCClick converts it to IGC fixes.
    std::vector<TDemoFix> Fixes;

protected:
    // The driver talks at the logger's speed.
    DemoDriver m_driver{*Port, 57600};

    // Everything from '*' on is cut before splitting; without a '*', indexOf gives -1 and left(-1)
    // keeps the whole line. Returns true only for the end line, and lines that are neither a
    // 9-field $PDEMB nor $PDEME are ignored.
    bool takeLine(const QString &line)
    {
        const QStringList f = line.left(line.indexOf(QLatin1Char('*'))).split(QLatin1Char(','));
        // value(0) yields an empty string on an empty list, so an empty line cannot index out of
        // range.
        if (f.value(0) == QLatin1String("$PDEMB") && f.size() == 9) {
            TDemoFix fix;
            const QString d = f[1], t = f[2];
            // Dates are DDMMYY with a two-digit year: "030311" becomes 3 March 2011 and "100000"
            // becomes 10:00:00.
            fix.Time = rtl::EncodeDate(2000 + d.mid(4, 2).toInt(), d.mid(2, 2).toInt(), d.left(2).toInt())
                       + rtl::EncodeTime(t.left(2).toInt(), t.mid(2, 2).toInt(), t.mid(4, 2).toInt(), 0);
            fix.Lat = DegMinToRad(f[3], f[4], 2);
            fix.Lon = DegMinToRad(f[5], f[6], 3);
            fix.PressureAlt = f[7].toInt();
            fix.GnssAlt = f[8].toInt();
            Fixes.push_back(fix);
        } else if (f.value(0) == QLatin1String("$PDEME")) {
            AddMemoLine(QString::number(Fixes.size()) + QStringLiteral(" Punkte gelesen"));
            // At least two fixes are needed before the Save button shows.
            if (Fixes.size() >= 2)
                ButtonIGC->show();
            return true;
        }
        return false;
    }

private:
    void ButtonIGCClick()
    {
        IgcFileLayout layout;
        layout.ARecord = QStringLiteral("AXVT Demo Logger SN4711");
        layout.DeviceHLines << QStringLiteral("HFRFWFIRMWAREVERSION: 1.0");
        std::vector<TIgcFix> fixes;
        for (const TDemoFix &f : Fixes)
            fixes.push_back(IgcFixFrom(f));
        const FlightSaveResult r = WriteIgcFromFixes(layout, fixes);
        // A result other than Written leaves the memo unchanged.
        if (r.Status == FlightSaveStatus::Written)
            AddMemoLine(T(QStringLiteral("IGC-Datei geschrieben mit G-Record")) + QLatin1Char(' ') + r.FileName);
    }
};

void ShowDemoLogger()
{
    ShowDeviceWindow<TFormDemoLogger>();
}

// ---- The demonstration vario: answers evaluated once complete, fixes in
// degrees with longitudes 0 .. 360, listed for the user to drop some.

class TFormDemoVario : public TDeviceWindow {
public:
    TFormDemoVario()
        : TDeviceWindow(DeviceWindowStyle::Instrument(QStringLiteral("DemoVario"), QStringLiteral("Demo Vario "),
                                                      QStringLiteral("Demo Vario")))
    {
        setObjectName(QStringLiteral("TFormDemoVario"));
        ButtonStart = addCommandButton(QStringLiteral("ButtonStart"), QStringLiteral("Start"), [this] {
            if (!checkCOM())
                return;
            m_driver.sendLine(QStringLiteral("$PDEV,READ"));
            // The answer is evaluated whatever way the quiet wait ended.
            const QByteArray answer =
                RunOperation([this](OperationContext &ctx) { return m_driver.readUntilQuiet(ctx, QuietMs); });
            // Empty pieces are skipped, so a trailing CR LF adds no empty line.
            evaluate(rtl::Decode(answer).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
            ButtonEnable();
        });
        // After saving, the test finds the folded longitudes in this window's Fixes, so the panel
        // works on that same list.
        ListPanel = new TFixListPanel(this, DownloadedFixWindow::Mlr, Fixes, {ButtonStart});
        ListPanel->ARecord = QStringLiteral("AXVT MLR Demo Vario");
        ButtonIGC = addButton(QStringLiteral("ButtonIGC"), QStringLiteral("igc-Datei speichern"),
                              [this] { ListPanel->ButtonIGCClick(); });
        ButtonIGC->hide();
    }

    QPushButton *ButtonStart = nullptr;
    QPushButton *ButtonIGC = nullptr;
    TFixListPanel *ListPanel = nullptr;
    std::vector<TDownloadedFix> Fixes;

private:
    // readUntilQuiet adds 1, so the answer ends after 519 ms of silence.
    static constexpr int QuietMs = 518;

    DemoDriver m_driver{*Port};

    // "lat;lon;DDMMYYYY HHMMSS;alt" per line.
    void evaluate(const QStringList &lines)
    {
        Fixes.clear();
        for (const QString &line : lines) {
            const QStringList f = line.split(QLatin1Char(';'));
            if (f.size() != 4)
                continue;
            TDownloadedFix fix;
            fix.Lat = f[0].toDouble();
            fix.Lon = f[1].toDouble();
            const QString d = f[2];
            fix.Time = rtl::EncodeDate(d.mid(4, 4).toInt(), d.mid(2, 2).toInt(), d.left(2).toInt())
                       + rtl::EncodeTime(d.mid(9, 2).toInt(), d.mid(11, 2).toInt(), d.mid(13, 2).toInt(), 0);
            fix.Alt = f[3].toInt();
            fix.GpsAlt = 1;
            // Numbers start at 1 in the order the lines came, which the list shows as "Nr.    1".
            fix.Number = static_cast<int>(Fixes.size()) + 1;
            fix.Flags = 0x80;
            Fixes.push_back(fix);
        }
        // Fewer than two fixes hides Save again, including after a repeated read.
        ButtonIGC->setVisible(Fixes.size() >= 2);
    }
};

class DemoWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The catalog scan lists no system ports, so the in-memory port is the only one the
        // windows can find.
        qunsetenv(ExtraComPortsVariable);
        portCatalogState().Scan = [] { return QList<SystemSerialPort>(); };
        // The hand-over flags are reset so each test sees only its own download.
        ClearSettingsStore();
        loadedFlight().IgcDownloaded = false;
        loadedFlight().DownloadedIgcFile.clear();
    }
    void TearDown() override
    {
        qunsetenv(ExtraComPortsVariable);
        portCatalogState().Scan = nullptr;
    }

    // The pilot fills in the header dialog and saves. The approved-recorder
    // flag was left set by a window that saved an instrument's own signed
    // file: the writer of downloaded fixes clears it, so every field is asked.
    void AnswerHeaderDialog()
    {
        // Set to true on purpose so the test can check that the downloaded-fixes writer clears it.
        igcKonfig().IgcApprovedRecorder = true;
        testkit::AnswerIgcHeaderDialog(dir.path(), &headerDialogs);
    }

    testkit::FakeDeviceClock clock;
    testkit::MemoryComPort sim{SimPort, QStringLiteral("Demo instrument")};
    testkit::TempDir dir;
    int headerDialogs = 0;
};

TEST_F(DemoWindowTest, LoggerReadsAScriptedFlightIntoASignedIgcFileForTheMainWindow)
{
    const QByteArray flight = "$PDEMB,030311,100000,4708.160,N,01130.000,E,1234,1250*00\r\n"
                              "$PDEMB,030311,100001,4708.170,N,01130.020,E,1236,1251*00\r\n"
                              "$PDEMB,030311,100002,4708.180,N,01130.040,E,1238,1253*00\r\n"
                              "$PDEME,3*00\r\n";
    const QByteArray request = "$PDEM,READ" + NmeaChecksum(QStringLiteral("$PDEM,READ")).toLatin1();
    sim.line.setLineHandler([&](const QByteArray &line) {
        if (line == request) {
            // The answer in two pieces, the second after a pause.
            sim.line.send(flight.left(70), 5);
            // The first 70 bytes end inside the second fix line; the rest follows 40 ms later, so
            // readLine has to join a line across two arrivals.
            sim.line.send(flight.mid(70), 40);
        }
    });
    AnswerHeaderDialog();
    settingsObjects().SettingsIni.WriteInteger(QStringLiteral("DemoLogger"), QStringLiteral("COM Port"), SimPort);

    QStringList memo;
    // This handler stands in for the window's modal run: it drives the buttons, reads the memo,
    // closes, and returns the dialog result.
    testkit::prompt().onDialog(QStringLiteral("TFormDemoLogger"), [&](QDialog &dialog) {
        auto &w = static_cast<TFormDemoLogger &>(dialog);
        EXPECT_EQ(w.ComboBoxCom->currentText(), QStringLiteral("COM23"));
        EXPECT_FALSE(w.LabelComErr->isVisibleTo(&w));
        w.findChild<QPushButton *>(QStringLiteral("ButtonRead"))->click();
        QPushButton *save = w.findChild<QPushButton *>(QStringLiteral("ButtonIGC"));
        EXPECT_TRUE(save->isVisibleTo(&w));
        // The end line ends the transfer: no time-out text.
        EXPECT_TRUE(w.ButtonRead->isEnabled());
        EXPECT_EQ(w.PanelText(2), QString());
        save->click();
        memo = w.Memo1->toPlainText().split(QLatin1Char('\n'));
        w.BitBtnClose->click();
        return w.result();
    });
    ShowDemoLogger();

    // The header dialog comes from the Save click inside the logger window.
    EXPECT_EQ(testkit::prompt().dialogsRun,
              (QStringList{QStringLiteral("TFormDemoLogger"), QStringLiteral("TFormIGCKonfig")}));
    EXPECT_FALSE(igcKonfig().IgcApprovedRecorder);
    EXPECT_EQ(headerDialogs, 1);
    const QString file = dir.file(QStringLiteral("133XABC1.igc"));
    ASSERT_TRUE(loadedFlight().IgcDownloaded);
    EXPECT_EQ(loadedFlight().DownloadedIgcFile, file);
    EXPECT_EQ(memo.value(0), QStringLiteral("3 Punkte gelesen"));
    EXPECT_EQ(memo.value(1), QStringLiteral("IGC-Datei geschrieben mit G-Record ") + file);

    const QStringList lines = testkit::FileLines(file);
    ASSERT_GE(lines.size(), 15);
    EXPECT_EQ(lines[0], QStringLiteral("AXVT Demo Logger SN4711"));
    EXPECT_EQ(lines[1], QStringLiteral("HFDTE030311"));
    EXPECT_EQ(lines[2], QStringLiteral("HFRFWFIRMWAREVERSION: 1.0"));
    EXPECT_EQ(lines[3], QStringLiteral("HOPLTPILOT: Erika Muster"));
    // Taking the first line as an example: 100000 is the time, 4708160N the latitude, 01130000E
    // the longitude, A the validity, then pressure 01234 and GNSS 01250 altitude.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^B"))),
              (QStringList{QStringLiteral("B1000004708160N01130000EA0123401250"),
                           QStringLiteral("B1000014708170N01130020EA0123601251"),
                           QStringLiteral("B1000024708180N01130040EA0123801253")}));
    testkit::ExpectValidIgcSignature(file);

    // What the main window then does with the hand-over: the track reader
    // opens the file.
    LoadedFlight &lf = loadedFlight();
    const TrackReadResult read = ReadTrackFile(lf.DownloadedIgcFile, lf);
    EXPECT_EQ(read.Outcome, TrackReadOutcome::Read);
    EXPECT_TRUE(read.PilotLineSeen);
    // The track arrays are checked from index 1 upward, so index 3 is the third fix.
    ASSERT_EQ(lf.TrackPointCount, 3);
    EXPECT_NEAR(lf.TrackLat[1], (47 + 8.16 / 60) * DegToRad, 1e-9);
    EXPECT_NEAR(lf.TrackLon[3], (11 + 30.04 / 60) * DegToRad, 1e-9);
    EXPECT_EQ(lf.TrackAlt[3], 1238);
    EXPECT_EQ(lf.TrackGnssAlt[3], 1253);
    ResetLoadedFlight();
}

TEST_F(DemoWindowTest, VarioListsTheFixesAndWritesTheCheckedOnes)
{
    QByteArray answer;
    // The six fixes have longitudes 350.000 to 350.005, seconds 00 to 05 and altitudes 900 to 905.
    for (int i = 0; i < 6; ++i)
        answer += QStringLiteral("46.5;%1;03032011 1000%2;%3\r\n").arg(350.0 + i * 0.001).arg(i, 2, 10, QLatin1Char('0')).arg(900 + i).toLatin1();
    sim.line.setLineHandler([&](const QByteArray &line) {
        if (line.contains("$PDEV,READ"))
            sim.line.send(answer, 5);
    });
    AnswerHeaderDialog();
    settingsObjects().SettingsIni.WriteInteger(QStringLiteral("DemoVario"), QStringLiteral("COM Port"), SimPort);

    TFormDemoVario w;
    w.FormShow();
    w.ButtonStart->click();
    ASSERT_TRUE(w.ButtonIGC->isVisibleTo(&w));
    ASSERT_EQ(w.Fixes.size(), 6u);
    w.ButtonIGC->click();
    TFixListPanel &p = *w.ListPanel;
    ASSERT_EQ(p.CheckListBoxPunkte->count(), 6);
    EXPECT_FALSE(w.Memo1->isVisibleTo(&w));
    EXPECT_FALSE(w.ButtonStart->isVisibleTo(&w));
    EXPECT_TRUE(p.ButtonFertig->isVisibleTo(&w));
    // The list shows the longitude as received, east of 350 degrees, before any folding.
    EXPECT_TRUE(p.CheckListBoxPunkte->item(0)->text().startsWith(QStringLiteral("Nr.    1  03.03.2011 10:00:00  N 46:30.000  E 350:00.000")));

    // The time window: today's date first (nothing of 2011 stays), then the
    // flight's day from just after the first fix to the fourth.
    p.ButtonTimeClick();
    EXPECT_EQ(p.DateTimePicker1->time(), QTime(0, 0));
    EXPECT_EQ(p.DateTimePicker2->time(), QTime(23, 59, 59, 500));
    EXPECT_EQ(p.DateTimePicker3->date(), QDate::currentDate());
    // Under today's date no 2011 fix falls inside the window.
    for (int j = 0; j < 6; ++j)
        EXPECT_FALSE(p.EntryChecked(j)) << j;
    p.DateTimePicker3->setDate(QDate(2011, 3, 3));
    p.DateTimePicker1->setTime(QTime(10, 0, 0));
    p.DateTimePicker2->setTime(QTime(10, 0, 3));   // applies on change in this window
    QList<bool> checked;
    for (int j = 0; j < 6; ++j)
        checked << p.EntryChecked(j);
    // Only the fixes at seconds 1 to 3 are checked: 10:00:00 itself, 04 and 05 stay unchecked.
    EXPECT_EQ(checked, (QList<bool>{false, true, true, true, false, false}));
    // Unchecking the fix at second 02 is what produces the removal line between the two B records.
    p.SetEntryChecked(2, false);

    const FlightSaveResult r = p.ButtonFertigClick();
    ASSERT_EQ(r.Status, FlightSaveStatus::Written);
    EXPECT_EQ(w.Label1->text(), QStringLiteral("igc-Datei geschrieben (signiert) ") + r.FileName);
    EXPECT_FALSE(p.CheckListBoxPunkte->isVisibleTo(&w));
    EXPECT_TRUE(w.Memo1->isVisibleTo(&w));
    EXPECT_TRUE(loadedFlight().IgcDownloaded);
    const QStringList lines = testkit::FileLines(r.FileName);
    const QStringList body = lines.mid(9, 3);
    // The longitude 350.001 folds to -9.999 degrees, which is 9 degrees 59.940 minutes west,
    // written as 00959940W. The first fix's 350 becomes -10.
    EXPECT_EQ(body, (QStringList{QStringLiteral("B1000014630000N00959940WA0000000901"),
                                 QStringLiteral("LXVT 1 Trackpoints removed by user"),
                                 QStringLiteral("B1000034630000N00959820WA0000000903")}));
    // The window's own list now holds the folded longitudes.
    EXPECT_NEAR(w.Fixes[0].Lon, -10.0, 1e-9);
}

} // namespace
