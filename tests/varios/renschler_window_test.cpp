// The Renschler SOL and CoMo window against the simulated "$PMLR"
// instrument on an in-memory port in virtual time: the read-out log, a
// wrong identification checksum, the speed switched after the read-out
// sentence, fixes of 20000 m and more dropped, gaps filled by the next
// read-out, an empty record, silence, and what stops a read-out.

#include "fakeclock.h"
#include "windowport.h"
#include "mainprogram/devices/fixlistpanel.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/varios/aircotec/formtopnav.h"
#include "mainprogram/varios/mlr/renschler.h"
#include "memorycomport.h"
#include "platform/paths.h"
#include "scriptedprompt.h"
#include "tests/varios/sims/pmlrsim.h"
#include "variotestkit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace {

// SetUp stores this as the window's saved port, so the chooser opens on "COM34", the name the
// first test checks.
constexpr int SimPort = 34;
// Start time of each simulated track, in UTC; its 10:00:00 is the "100000" of the first B record.
const QDateTime Start(QDate(2011, 3, 3), QTime(10, 0, 0), Qt::UTC);

class RenschlerWindowTest : public variotest::VarioWindowTest {
protected:
    void SetUp() override
    {
        VarioWindowTest::SetUp();
        // Written before any test builds a window, so FormShow takes port 34 from the settings.
        settingsObjects().SettingsIni.WriteInteger(QStringLiteral("Renschler"), QStringLiteral("COM Port"), SimPort);
    }

    // The identification runs inside the click; "Track auslesen" comes a
    // second later.
    void Identify(TRenschler &w)
    {
        ASSERT_TRUE(w.ButtonSN->isEnabled());
        w.ButtonSN->click();
        // runUntil advances the fake clock until the start button shows and returns false if it
        // never does.
        ASSERT_TRUE(clock.runUntil([&] { return w.ButtonStart->isVisibleTo(&w); }));
    }
    static void ReadOut(TRenschler &w)
    {
        // The click runs the whole read-out in virtual time, so the identify button is back by the
        // time it returns.
        w.ButtonStart->click();
        ASSERT_TRUE(w.ButtonSN->isVisibleTo(&w));
    }
    // Reads the log as Latin-1; if the file will not open, the failure is reported and the text
    // comes back empty.
    static QString Log(const QString &file)
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        return QString::fromLatin1(f.readAll());
    }

    testkit::FakeDeviceClock clock;
    testkit::MemoryComPort comPort{SimPort, QStringLiteral("FT232R USB UART")};
    // The simulator's end of the in-memory port; every pmlrsim::Instrument of the tests is
    // attached to it.
    testkit::InstrumentLine &line = comPort.line;
};

} // namespace

TEST_F(RenschlerWindowTest, ReadsASolIntoASignedIgcFileAndLogsTheReadOut)
{
    pmlrsim::Options options;
    options.Identity = "SOL 3.2";
    // With this checksum the window logs "Checksumme ist: 00 soll:" and still goes on to the
    // read-out.
    options.IdChecksum = "00";
    std::vector<pmlrsim::Fix> track = pmlrsim::MakeTrack(40, Start, true);
    // Altitude in tenths of a metre, so of the 40 fixes 39 remain, which are the counts checked
    // below.
    track[5].Altitude = 200000;   // 20000 m: dropped
    pmlrsim::Instrument sim(line, options, track);
    const QString log = dir.file(QStringLiteral("renschler.txt"));
    testkit::prompt().answerFile(log);
    AnswerHeaderDialog();

    QString label1;
    // The handler runs while the device menu shows the window modally; its checks run inside that
    // dialog, and its return value ends it.
    testkit::prompt().onDialog(QStringLiteral("TRenschler"), [&](QDialog &dialog) {
        auto &w = static_cast<TRenschler &>(dialog);
        EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Renschler-SOL/CoMo auslesen    ")));
        EXPECT_EQ(w.ComboBoxCom->currentText(), QStringLiteral("COM34"));
        Identify(w);
        EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("Checksumme ist: 00 soll: ")));
        EXPECT_EQ(w.Label1->text(), QStringLiteral("ARecord: AXVT Renschler SOL 3.2"));
        ReadOut(w);
        // The read-out itself ran at 19200 baud, as the sentence speeds checked below show.
        EXPECT_EQ(line.baudRate(), 4800);   // back for the end sentence
        EXPECT_EQ(w.Label2->text(), QString());
        EXPECT_EQ(w.State().Fixes.size(), 39u);
        w.ButtonAuswertung->click();
        TFixListPanel &p = *w.ListPanel;
        EXPECT_EQ(p.CheckListBoxPunkte->count(), 39);
        EXPECT_FALSE(w.ComboBoxBaud->isVisibleTo(&w));
        // Two wheel steps down and one up still leave the first row current.
        w.FormMouseWheelDown();
        w.FormMouseWheelDown();
        w.FormMouseWheelUp();
        EXPECT_EQ(p.CheckListBoxPunkte->currentRow(), 0);
        p.ButtonFertig->click();
        // Kept before closing, because closing empties the window's state.
        label1 = w.Label1->text();
        w.BitBtnClose->click();
        EXPECT_TRUE(w.State().Fixes.empty());   // emptied when the window closes
        EXPECT_TRUE(w.State().ReadOut.Receiver.Table.empty());
        return w.result();
    });
    variotest::ShowFromDeviceMenu("ShowRenschler");

    // The read-out sentence goes at 4800 baud, the end sentence after the
    // end record at the read-out's speed, the last one at 4800 again.
    const QList<int> bauds = sim.sentenceBauds();
    ASSERT_GE(bauds.size(), 5);
    // The first two sentences are not checked; from the third on, the speeds are 4800, 19200 and
    // 4800.
    EXPECT_EQ(bauds.mid(2), (QList<int>{4800, 19200, 4800}));
    // The read-out request for this 40-fix track, as the simulator received it.
    EXPECT_TRUE(sim.sentences().contains("$PMLR,24,02,0100,0398"));
    // The window names the IGC file itself and writes it into the test directory.
    const QString file = dir.file(QStringLiteral("133XABC1.igc"));
    EXPECT_EQ(label1, QStringLiteral("igc-Datei geschrieben (signiert) ") + file);
    const QStringList lines = testkit::FileLines(file);
    ASSERT_GE(lines.size(), 10);
    EXPECT_EQ(lines[0], QStringLiteral("AXVT Renschler SOL 3.2"));
    const QStringList b = lines.filter(QRegularExpression(QStringLiteral("^B")));
    ASSERT_EQ(b.size(), 39);
    // The instrument's altitude as pressure altitude.
    EXPECT_EQ(b[0], QStringLiteral("B1000004730000N01115000EA0100000000"));
    // The main window loads the signed file with the same 39 fixes.
    variotest::ExpectSignedFileTheMainWindowReads(39);

    const QString text = Log(log);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Open Port Com34\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("von COM: $PMLR,IDGPS,00,SOL 3.2,*00\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("ARecord erzeugt: AXVT Renschler SOL 3.2\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Record akzeptiert: 2\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Record akzeptiert: 5\r\n")));
    // No record was lost, so the log lists no gaps.
    EXPECT_FALSE(text.contains(QStringLiteral("Fehlende Records")));
    // The log path chosen in the file dialog is remembered in the settings.
    EXPECT_EQ(settingsObjects().SettingsIni.ReadString(QStringLiteral("Renschler"), QStringLiteral("Filename Renschler"),
                                                       QString()),
              log);
}

TEST_F(RenschlerWindowTest, GapsAreListedAndFilledByTheNextReadOut)
{
    pmlrsim::Options options;
    options.Identity = "CoMo 1.1";
    // The simulator loses record #4, which the log then lists as missing.
    options.Lost = {{4, 1}};
    pmlrsim::Instrument sim(line, options, pmlrsim::MakeTrack(60, Start, true));
    const QString log = dir.file(QStringLiteral("log.txt"));
    testkit::prompt().answerFile(log);
    // The stored speed index selects the second entry of the baud chooser on FormShow.
    settingsObjects().SettingsIni.WriteInteger(QStringLiteral("Renschler"), QStringLiteral("COM Speed Renschler"), 1);

    TRenschler w;
    w.FormShow();
    EXPECT_EQ(w.ComboBoxBaud->currentIndex(), 1);
    Identify(w);
    ReadOut(w);
    // A different read-out request from the first test, for this 60-fix track.
    EXPECT_TRUE(sim.sentences().contains("$PMLR,24,02,0101,0399"));
    EXPECT_EQ(w.Label2->text(), QString::fromUtf8(TransferBrokeOffText));
    // The read-out breaks off at the gap: 20 fixes are kept and the transfer-error text shows.
    EXPECT_EQ(w.State().Fixes.size(), 20u);
    EXPECT_TRUE(Log(log).contains(QStringLiteral("Fehlende Records: #4 *Ende Liste\r\n")));

    // The second read-out fills the gap; the simulator counts two passes and all 60 fixes arrive.
    ReadOut(w);
    EXPECT_EQ(sim.passes(), 2);
    // Either the label is hidden or it no longer reports a transfer error.
    EXPECT_TRUE(w.Label2->isHidden() || !w.Label2->text().contains(QStringLiteral("Übertragungsfehler")));
    EXPECT_EQ(w.State().Fixes.size(), 60u);
}

// The fixes before a gap are saved without G record, the warning beside the
// list; the read-out that fills the gap gives a signed file.
TEST_F(RenschlerWindowTest, FixesBeforeAGapAreSavedUnsignedUntilTheGapIsFilled)
{
    pmlrsim::Options options;
    options.Identity = "CoMo 1.1";
    options.Lost = {{4, 1}};
    pmlrsim::Instrument sim(line, options, pmlrsim::MakeTrack(60, Start, true));
    bool warned = false;
    // The header dialog is answered with the test directory, and `warned` notes whether a warning
    // was shown.
    testkit::AnswerIgcHeaderDialogNotingWarning(dir.path(), &warned);
    TRenschler w;
    w.FormShow();
    Identify(w);
    ReadOut(w);
    ASSERT_EQ(w.State().Fixes.size(), 20u);
    w.ButtonAuswertung->click();
    EXPECT_TRUE(w.Label2->isVisibleTo(&w));
    EXPECT_EQ(w.Label2->text(), QString::fromUtf8(TransferBrokeOffText));
    w.ListPanel->ButtonFertig->click();
    // Returns the path of the file that was saved as incomplete.
    const QString cut = testkit::ExpectSavedAsIncomplete(warned, w.Label1->text());
    ASSERT_FALSE(cut.isEmpty());

    ReadOut(w);
    ASSERT_EQ(w.State().Fixes.size(), 60u);
    // Cleared so that only the messages of the second save are left.
    testkit::prompt().messages.clear();
    w.ButtonAuswertung->click();
    EXPECT_FALSE(w.Label2->isVisibleTo(&w));
    w.ListPanel->ButtonFertig->click();
    EXPECT_FALSE(warned);
    const QString whole = loadedFlight().DownloadedIgcFile;
    // The complete file has a different name from the cut one.
    EXPECT_NE(whole, cut);
    EXPECT_EQ(w.Label1->text(), QStringLiteral("igc-Datei geschrieben (signiert) ") + whole);
    testkit::ExpectValidIgcSignature(whole);
}

// An empty record ends the read-out; a cancelled log dialog puts the log
// into the private temporary folder.
TEST_F(RenschlerWindowTest, AnEmptyRecordEndsTheReadOut)
{
    pmlrsim::Options options;
    options.Identity = "SOL 3.2";
    // The simulator sends an empty record after the 30 fixes of the track.
    options.EmptyRecordAtEnd = true;
    pmlrsim::Instrument sim(line, options, pmlrsim::MakeTrack(30, Start, true));
    // The log file dialog is cancelled, so the log goes to the temporary folder.
    testkit::prompt().cancelFile();

    TRenschler w;
    w.FormShow();
    Identify(w);
    ReadOut(w);
    EXPECT_EQ(w.State().Fixes.size(), 30u);
    EXPECT_EQ(w.Label2->text(), QString());
    // The end sentence goes out three times during this read-out.
    EXPECT_EQ(sim.sentences().count("$PMLR,06,00,02A9"), 3);
    // The log is read only after the window is closed.
    w.FormClose();
    const QString log = rtl::TempFolder() + QStringLiteral("/RenschlerLog.txt");
    EXPECT_TRUE(Log(log).contains(QStringLiteral("Fehler: Leeren Record empfangen. Abbruch!!\r\n")));
}

TEST_F(RenschlerWindowTest, TheIdentifyButtonWaitsForAPortThatOpens)
{
    // Port 77 is not among the chooser's ports, so no entry is current and identification stays
    // off.
    settingsObjects().SettingsIni.WriteInteger(QStringLiteral("Renschler"), QStringLiteral("COM Port"), 77);
    TRenschler w;
    w.FormShow();
    EXPECT_EQ(w.ComboBoxCom->currentIndex(), -1);
    EXPECT_FALSE(w.ButtonSN->isEnabled());
    w.ComboBoxCom->setCurrentIndex(w.ComboBoxCom->findText(QStringLiteral("COM34")));
    // Called directly after the index change to run the window's port check.
    w.ComboBoxComChange();
    EXPECT_TRUE(w.ButtonSN->isEnabled());
    // Picking the port enables the button but does not open the port.
    EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
}

// A chooser text without a port number tests nothing: the label shows, no
// port opens, nothing is stored and "S-Nr. auslesen" stays off.
TEST_F(RenschlerWindowTest, AChooserTextWithoutAPortNumberOpensNothing)
{
    // Counts opens of COM1, of which none are expected.
    testkit::MemoryComPort com1(1);
    settingsObjects().SettingsIni.WriteInteger(QStringLiteral("Renschler"), QStringLiteral("COM Port"), 77);
    TRenschler w;
    w.FormShow();
    ASSERT_FALSE(w.ButtonSN->isEnabled());
    w.ComboBoxCom->addItem(QStringLiteral("kein Port frei"));
    w.ComboBoxCom->setCurrentIndex(w.ComboBoxCom->count() - 1);
    w.ComboBoxComChange();
    EXPECT_TRUE(w.LabelComErr->isVisibleTo(&w));
    EXPECT_EQ(com1.opens, 0);
    // The stored port keeps its earlier value.
    EXPECT_EQ(settingsObjects().SettingsIni.ReadInteger(QStringLiteral("Renschler"), QStringLiteral("COM Port"), -1),
              77);
    EXPECT_FALSE(w.ButtonSN->isEnabled());
}

// The end time of the fix list's time window applies on every change of
// its field, by the keyboard as by the arrows, in the Renschler and the
// TopNav window.
TEST_F(RenschlerWindowTest, TheEndTimeAppliesOnEveryChange)
{
    std::vector<TDownloadedFix> fixes;
    // Six fixes one second apart, 10:00:00 to 10:00:05, on the day the date field is set to.
    for (int i = 0; i < 6; ++i) {
        TDownloadedFix f;
        f.Lat = 47.5;
        f.Lon = 11.25;
        f.Time = rtl::EncodeDate(2011, 3, 3) + rtl::EncodeTime(10, 0, i, 0);
        f.Alt = 1000;
        f.Number = i + 1;
        fixes.push_back(f);
    }
    TRenschler renschler;
    TFormTopNav topNav;
    const struct {
        TDeviceWindow *window;
        DownloadedFixWindow kind;
    } windows[] = {{&renschler, DownloadedFixWindow::Renschler}, {&topNav, DownloadedFixWindow::TopNav}};
    for (const auto &c : windows) {
        SCOPED_TRACE(c.window->objectName().toStdString());
        // The same fixes are listed once for each window kind.
        TFixListPanel p(c.window, c.kind, fixes);
        p.ButtonIGCClick();
        p.ButtonTimeClick();
        p.DateTimePicker3->setDate(QDate(2011, 3, 3));
        const auto checked = [&p] {
            int n = 0;
            for (int j = 0; j < p.EntryCount(); ++j)
                n += p.EntryChecked(j) ? 1 : 0;
            return n;
        };
        // With the default end time all six fixes are checked.
        ASSERT_EQ(checked(), 6);
        // From 23:59:59 down to 09:59:59 by the keyboard: before every fix.
        p.DateTimePicker2->setCurrentSection(QDateTimeEdit::HourSection);
        // Fourteen steps down from hour 23 reach hour 9.
        for (int i = 0; i < 14; ++i)
            QTest::keyClick(p.DateTimePicker2, Qt::Key_Down);
        ASSERT_EQ(p.DateTimePicker2->time().hour(), 9);
        EXPECT_EQ(checked(), 0);
        // One step up gives 10:59:59, after every fix, so all six are checked again.
        QTest::keyClick(p.DateTimePicker2, Qt::Key_Up);
        EXPECT_EQ(checked(), 6);
    }
}

// Silence: after 10 s "antwortet nicht", the empty track said, the buttons
// back, the instrument switched off with the end sentence.
TEST_F(RenschlerWindowTest, SilenceEndsWithTheButtonsBack)
{
    pmlrsim::Options options;
    options.Silent = true;
    // A silent instrument with an empty track, so nothing answers.
    pmlrsim::Instrument sim(line, options, {});
    testkit::prompt().answerFile(dir.file(QStringLiteral("log.txt")));
    TRenschler w;
    w.FormShow();
    const qint64 t0 = clock.nowMs();
    w.ButtonSN->click();
    // The click blocks for exactly 10000 ms of virtual time.
    EXPECT_EQ(clock.nowMs() - t0, 10000);
    EXPECT_TRUE(w.ButtonSN->isVisibleTo(&w));
    EXPECT_FALSE(w.ComAbbruch->isVisibleTo(&w));
    EXPECT_TRUE(w.Memo1->toPlainText().endsWith(QStringLiteral("Renschler SOL antwortet nicht!!!")));
    EXPECT_TRUE(w.Label2->isVisibleTo(&w));
    EXPECT_EQ(w.Label2->text(), QStringLiteral("Dieser Track enthält keine Datenpunkte!!"));
    // The last sentence is the end sentence that switches the instrument off.
    EXPECT_EQ(sim.sentences().last(), "$PMLR,06,00,02A9");
}

// "Com Abbruch" stops a read-out within one wait slice and switches the
// instrument off; closing the window stops it and closes the port.
TEST_F(RenschlerWindowTest, ComAbbruchAndClosingStopTheReadOut)
{
    testkit::prompt().answerFile(dir.file(QStringLiteral("log.txt")));
    // The read-out is stopped once by "Com Abbruch" and once by closing the window.
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "Com Abbruch");
        pmlrsim::Options options;
        options.Identity = "SOL 3.2";
        // 200 fixes 100 ms apart keep the read-out running long past the 700 ms mark where the
        // stop comes.
        options.RecordSpacingMs = 100;
        pmlrsim::Instrument sim(line, options, pmlrsim::MakeTrack(200, Start, true));
        TRenschler w;
        w.FormShow();
        w.show();
        Identify(w);
        qint64 stoppedAt = -1;
        // Scheduled 700 ms after the identification; the click fires while the read-out is waiting
        // on the port.
        clock.callAt(clock.nowMs() + 700, &w, [&] {
            stoppedAt = clock.nowMs();
            QTest::mouseClick(close ? w.BitBtnClose : w.ComAbbruch, Qt::LeftButton);
        });
        w.ButtonStart->click();
        ASSERT_GE(stoppedAt, 0);
        // The read-out has returned within one wait slice after the click.
        EXPECT_LE(clock.nowMs() - stoppedAt, DeviceWaitSliceMs);
        // Neither way of stopping keeps fixes or loads a flight.
        EXPECT_TRUE(w.State().Fixes.empty());
        EXPECT_FALSE(loadedFlight().IgcDownloaded);
        if (close) {
            EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
        } else {
            EXPECT_EQ(w.Label1->text(),
                      QStringLiteral("Kommunikation mit Renschler-Gerät abgebrochen, Gerät ausgeschaltet"));
            EXPECT_EQ(sim.sentences().last(), "$PMLR,06,00,02A9");
            EXPECT_TRUE(w.ButtonSN->isVisibleTo(&w));
        }
    }
}
