// The waypoint transfer window against the simulated instruments on
// in-memory ports in virtual time: the device table, the port choice, the
// send of every serial family (each simulator checks every byte it takes),
// the read-back verdicts, the erase, the time-outs, an instrument that is
// not there, and the window closed in the middle of a send.

#include "mainprogram/flight/geodesy.h"
#include "windowport.h"
#include "mainprogram/instruments/lineerrors.h"
#include "mainprogram/instruments/upload/uploadsentences.h"
#include "mainprogram/varios/upload/formwptcomm.h"
#include "mainprogram/windowbase/commandnames.h"
#include "scriptedprompt.h"
#include "tests/varios/sims/flytecsim.h"
#include "tests/varios/sims/pmlrsim.h"
#include "tests/varios/sims/topnavsim.h"
#include "tests/varios/upload/uploadtestkit.h"
#include "tests/varios/upload/wptlisttestkit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Two port numbers, so a generic instrument and the Flymaster SD can be registered side by side.
constexpr int SimPort = 36;
constexpr int SdPort = 37;

class WptCommWindowTest : public uploadtest::UploadWindowTest {
protected:
    void SetUp() override
    {
        UploadWindowTest::SetUp();
        // Three numbered waypoints back most sends; tests that need more reload the list.
        wpttest::LoadNumbered(3);
    }
    void TearDown() override
    {
        wpttest::LoadNumbered(0);
        UploadWindowTest::TearDown();
    }
    // Writes both the device item and that device's section port, which FormShow reads. The port
    // defaults to SimPort.
    static void Choose(int nDevice, const QString &section, int port = SimPort)
    {
        settingsObjects().SettingsIni.WriteInteger(QStringLiteral("WPTcomm"), QStringLiteral("nDevice"), nDevice);
        settingsObjects().SettingsIni.WriteInteger(section, QStringLiteral("COM Port"), port);
    }
    static QStringList Memo(const TWPTcomm &w) { return w.Memo1->toPlainText().split(u'\n'); }
    // Reads the waypoints back: the verdict is the memo's last line.
    static void ReadBack(TWPTcomm &w, const char *verdict)
    {
        // The verdict is the memo's last line, wrapped in "***".
        w.bnPruefen->click();
        EXPECT_EQ(Memo(w).last(), QStringLiteral("***%1***").arg(QString::fromUtf8(verdict)))
            << qPrintable(Memo(w).join(u'\n'));
    }
    // Sends the pilot ID 42; the instrument then holds `count` waypoints.
    template <class Sim>
    static void SendPilotId(TWPTcomm &w, const Sim &sim, int count)
    {
        // Each call sends pilot ID 42 again. `count` includes what was sent before, so a second
        // call yields two IDs.
        w.SpinEditPilotNr->setValue(42);
        w.bnSendPilot->click();
        EXPECT_EQ(Memo(w).last(), QStringLiteral("***Fertig***"));
        EXPECT_EQ(sim.waypoints().size(), count);
    }

    // No simulator sits on this port unless the test builds one. An unanswered port is how
    // "nothing attached" is made.
    testkit::MemoryComPort port{SimPort};
};

} // namespace

TEST_F(WptCommWindowTest, ShownFromTheRegistryWithCaptionAndDeviceTable)
{
    wpttest::LoadNumbered(25);
    // Item 12 is not accepted: the window falls back to item 0 and writes 0 back.
    settingsObjects().SettingsIni.WriteInteger(QStringLiteral("WPTcomm"), QStringLiteral("nDevice"), 12);
    settingsObjects().SettingsIni.WriteInteger(QStringLiteral("WPTcomm"), QStringLiteral("XCT Delay"), 100);
    bool shown = false;
    // The callback runs once the window is shown from the menu. Its return value becomes the
    // dialog's result.
    testkit::prompt().onDialog(QStringLiteral("TWPTcomm"), [&](QDialog &dialog) {
        auto &w = static_cast<TWPTcomm &>(dialog);
        shown = true;
        EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral("  (25 Wegpunkte)"))) << qPrintable(w.windowTitle());
        EXPECT_EQ(w.DeviceKind, 0);
        EXPECT_EQ(settingsObjects().SettingsIni.ReadInteger(QStringLiteral("WPTcomm"), QStringLiteral("nDevice"), -1), 0);
        // With item 0 no command button is both enabled and visible.
        for (QPushButton *b : {w.bnSendWPT, w.bnSendPilot, w.bnPruefen, w.bnAskID, w.bnEraseWPTRT, w.bnGarminTyp})
            EXPECT_FALSE(b->isEnabled() && b->isVisibleTo(&w)) << qPrintable(b->objectName());
        // A stored XCT delay of 100 is read as 500.
        EXPECT_EQ(w.XctDelay, 500);
        w.BitBtnClose->click();
        return w.result();
    });
    variotest::ShowFromDeviceMenu(ShowRoutines::ShowWPTcomm);
    EXPECT_TRUE(shown);
}

TEST_F(WptCommWindowTest, StoredPortMatchesByWholeNumber)
{
    testkit::MemoryComPort com10(10);
    testkit::MemoryComPort com11(11);
    // Stored port 1 with COM10 and COM11 registered: nothing must be chosen or opened, so "1" does
    // not match the start of "COM10".
    Choose(1, QStringLiteral("Galileo"), 1);
    TWPTcomm w;
    w.FormShow();
    EXPECT_EQ(w.ComboBoxCom->findText(QStringLiteral("COM10")) >= 0, true);
    EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
    EXPECT_EQ(w.ComboBoxCom->currentIndex(), -1);
    // Garmin shows its own controls and hides the others.
    w.ComboBoxDevice->setCurrentIndex(2);
    w.ComboBoxDeviceChange();
    EXPECT_TRUE(w.bnGarminTyp->isVisibleTo(&w));
    EXPECT_TRUE(w.CheckBoxUSB->isVisibleTo(&w));
    EXPECT_FALSE(w.bnAskID->isVisibleTo(&w));
    EXPECT_FALSE(w.bnSendWPT->isEnabled());
    w.FormClose();
}

// A chooser item that names no port, and a port that does not open, are
// neither opened nor stored: later commands cannot reach whatever sits on
// another port.
TEST_F(WptCommWindowTest, APortChoiceThatFailsIsNeitherOpenedNorStored)
{
    // COM77 is listed, but its open fails.
    uploadtest::RefusingComPort busy(77);
    // COM1 is registered only to prove nothing falls back to it: its opens must stay 0.
    testkit::MemoryComPort com1(1);
    pmlrsim::Instrument sim(port.instrument, pmlrsim::Options(), {});
    Choose(5, QStringLiteral("MLR"));
    TWPTcomm w;
    w.FormShow();
    ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
    // Reads the MLR section's stored port, or -1 when none is stored.
    const auto storedPort = [] {
        return settingsObjects().SettingsIni.ReadInteger(QStringLiteral("MLR"), QStringLiteral("COM Port"), -1);
    };

    const int item77 = w.ComboBoxCom->findText(QStringLiteral("COM77"));
    ASSERT_GE(item77, 0);
    w.ComboBoxCom->setCurrentIndex(item77);
    w.ComboBoxComChange();
    EXPECT_TRUE(w.LabelComErr->isVisibleTo(&w));
    EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
    // The failed choice is not stored: the setting still names SimPort.
    EXPECT_EQ(storedPort(), SimPort);

    // A text that is no port: refused the same way, and no COM1 instead.
    w.ComboBoxCom->addItem(QStringLiteral("kein Port frei"));
    w.ComboBoxCom->setCurrentIndex(w.ComboBoxCom->count() - 1);
    w.ComboBoxComChange();
    EXPECT_TRUE(w.LabelComErr->isVisibleTo(&w));
    EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
    EXPECT_EQ(com1.opens, 0);
    EXPECT_EQ(storedPort(), SimPort);

    // The reset-and-erase reaches no instrument.
    testkit::prompt().answer(rtl::Yes);
    w.bnEraseWPTRT->click();
    EXPECT_FALSE(sim.erased());
    EXPECT_TRUE(Memo(w).contains(QStringLiteral("ComPort nicht verfügbar"))) << qPrintable(Memo(w).join(u'\n'));
    EXPECT_TRUE(w.ComboBoxCom->isEnabled());
    w.FormClose();
}

TEST_F(WptCommWindowTest, CompeoHeldByXoffThenReadBackErasedAndIdentified)
{
    Choose(1, QStringLiteral("Galileo"));
    flytecsim::PbrInstrument sim(port.line, flytecsim::Kind::Galileo, flytecsim::PbrOptions());
    TWPTcomm w;
    w.FormShow();
    ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
    // The Galileo family runs at 57600 baud.
    EXPECT_EQ(port.line.baudRate(), 57600);

    // The instrument's buffer is full before the send: nothing leaves until XON.
    sim.holdOff();
    qsizetype takenBeforeXon = -1;
    // After 300 ms of virtual time the bytes received so far are recorded, then XON is sent. The
    // send runs inside click(), so this timer fires during it.
    clock.callAt(clock.nowMs() + 300, &w, [&] {
        takenBeforeXon = sim.received().size();
        sim.release();
    });
    w.bnSendWPT->click();
    EXPECT_EQ(Memo(w).last(), QStringLiteral("***Fertig***"));
    EXPECT_EQ(takenBeforeXon, 0);
    EXPECT_EQ(w.Panel(4), QStringLiteral("Xon"));
    ASSERT_EQ(sim.waypoints().size(), 3);
    // No line arrived while the simulator held off.
    EXPECT_EQ(sim.linesWhileHeld(), 0);
    // Worked values: WP1 lies at 47.01°, written 4700.600 (47° 00.600′). Its name is padded to
    // seven characters and its description cut to ten, "BESCHREIBU".
    EXPECT_EQ(sim.waypoints()[0], "4700.600,N,01100.600,E,,WP1    BESCHREIBU,1001");

    ReadBack(w, "Keine Pilot-ID gefunden");
    EXPECT_TRUE(Memo(w).contains(QStringLiteral("Anzahl WPTs: 3")));
    SendPilotId(w, sim, 4);
    // For this family the pilot ID name is "-42", not the Flymaster's "42".
    EXPECT_EQ(sim.waypoints()[3], "0000.000,S,00000.000,W,,-42    PILOT-IDEN,0000");
    ReadBack(w, "Pilot-ID OK");
    EXPECT_TRUE(Memo(w).contains(QStringLiteral("PilotID Wpt: -42    PILOT-IDEN")));
    SendPilotId(w, sim, 5);
    // Five waypoints with two pilot IDs give the multiple-ID verdict.
    ReadBack(w, "Mehrfache Pilot-IDs gefunden");
    EXPECT_TRUE(Memo(w).contains(QStringLiteral("Anzahl WPTs: 5")));

    testkit::prompt().answer(rtl::Yes);
    w.bnEraseWPTRT->click();
    // One confirmed erase clears waypoints and routes once each.
    EXPECT_EQ(sim.waypointErasures(), 1);
    EXPECT_EQ(sim.routeErasures(), 1);
    EXPECT_TRUE(sim.waypoints().isEmpty());

    w.bnAskID->click();
    EXPECT_TRUE(Memo(w).contains(QStringLiteral("Compeo,0,12345,1.23*29"))) << qPrintable(Memo(w).join(u'\n'));
    // No sentence from the whole run was refused by the simulator.
    EXPECT_EQ(sim.rejected(), QList<QByteArray>());
    w.FormClose();
}

TEST_F(WptCommWindowTest, CompeoOutsideItsMenuMode)
{
    Choose(1, QStringLiteral("Galileo"));
    flytecsim::PbrOptions options;
    // The simulator still answers the identification, but the window warns that the instrument may
    // be outside its menu.
    options.MenuMode = false;
    flytecsim::PbrInstrument sim(port.line, flytecsim::Kind::Galileo, options);
    TWPTcomm w;
    w.FormShow();
    ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
    w.bnAskID->click();
    EXPECT_TRUE(Memo(w).contains(QStringLiteral("Das Gerät ist möglicherweise nicht im Menü-Modus!")));
    // A send goes no further than the question who is there.
    w.bnSendWPT->click();
    EXPECT_EQ(Memo(w).last(), QStringLiteral("Das Gerät ist möglicherweise nicht im Menü-Modus!"));
    EXPECT_TRUE(sim.waypoints().isEmpty());
    w.FormClose();
}

TEST_F(WptCommWindowTest, MlrTakesEveryWaypointAndReadsBackInOneEvent)
{
    // Item 6 (SKYTRAXX) uses the same simulator as the MLR.
    Choose(6, QStringLiteral("SKYTRAXX"));
    pmlrsim::Instrument sim(port.instrument, pmlrsim::Options(), {});
    TWPTcomm w;
    w.FormShow();
    ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
    w.bnSendWPT->click();
    EXPECT_EQ(Memo(w).last(), QStringLiteral("***Fertig***"));
    ASSERT_EQ(sim.waypoints().size(), 3);
    EXPECT_EQ(sim.rejected(), QList<QByteArray>());
    const pmlrsim::Waypoint first = sim.waypoints()[0];
    // The MLR keeps mixed case. The name is padded to six characters and the description to 22.
    EXPECT_EQ(first.Name, "Wp1   ");
    EXPECT_EQ(first.Description, "Beschreibung          ");
    EXPECT_EQ(first.Altitude, "1001");
    // Every waypoint sentence went out at the send baud rate.
    for (int baud : sim.sentenceBauds())
        EXPECT_EQ(baud, MlrSendBaud);

    // A waypoint FINALE whose description holds CR LF, and a pilot ID.
    sim.setWaypoints({{"FINALE", QByteArray(4, '\x11') + "\r\n" + QByteArray(10, '\x11'), {}},
                     {"-42   ", "PILOT-ID", {}}});
    ReadBack(w, "Pilot-ID OK");
    EXPECT_TRUE(Memo(w).contains(QStringLiteral("PilotID Wpt: -42")));
    // The read-back, despite the CR LF inside a description, ends communication once, then the ID
    // query a second time.
    EXPECT_EQ(sim.ends(), 1);
    // After the read-back the port stays at the send baud rate.
    EXPECT_EQ(port.instrument.baudRate(), MlrSendBaud);

    w.bnAskID->click();
    EXPECT_EQ(sim.ends(), 2);
    EXPECT_TRUE(Memo(w).join(u'\n').contains(QStringLiteral("MLR-Q1 V1.23")));

    testkit::prompt().answer(rtl::Yes);
    w.bnEraseWPTRT->click();
    EXPECT_TRUE(sim.erased());
    EXPECT_TRUE(sim.waypoints().isEmpty());
    EXPECT_EQ(Memo(w).last(), QStringLiteral("***Fertig***"));
    w.FormClose();
}

// An MLR or a SKYTRAXX whose identification came damaged: the window says
// so, and the instrument is told the end of communication all the same, so
// that it does not stay in its transfer mode.
TEST_F(WptCommWindowTest, DamagedIdentificationStillEndsTheTransferMode)
{
    // Runs the same check for both items served by the MLR simulator.
    for (const auto &[item, section] : {std::pair{5, "MLR"}, std::pair{6, "SKYTRAXX"}}) {
        SCOPED_TRACE(section);
        Choose(item, QString::fromLatin1(section));
        pmlrsim::Options options;
        // A wrong checksum on the identification answer.
        options.IdChecksum = "00";
        pmlrsim::Instrument sim(port.instrument, options, {});
        TWPTcomm w;
        w.FormShow();
        ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
        w.bnAskID->click();
        EXPECT_EQ(Memo(w).last(), QStringLiteral("Übertragungsfehler!")) << qPrintable(Memo(w).join(u'\n'));
        EXPECT_EQ(sim.identifications(), 1);
        // The end-of-communication sentence goes out exactly once, and afterwards the simulator
        // has left its transfer mode.
        EXPECT_EQ(sim.sentences().count("$PMLR,06,00,02A9"), 1);
        EXPECT_FALSE(sim.inTransferMode());
        w.FormClose();
    }
}

TEST_F(WptCommWindowTest, SilentXcTrainerAndFlymasterSdEndWithTimeout)
{
    {
        // A silent XC Trainer first, in its own scope, so that window is gone before the SD's.
        Choose(4, QStringLiteral("XCT/TopNav"));
        topnavsim::WaypointOptions options;
        options.Silent = true;
        topnavsim::WaypointTaker sim(port.line, options);
        TWPTcomm w;
        w.FormShow();
        ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
        w.bnSendWPT->click();
        EXPECT_EQ(Memo(w).last(), QStringLiteral("***Abbruch wegen Timeout***"));
        EXPECT_EQ(w.Panel(1), QStringLiteral("XCT/TopNav Timeout"));
        // The record after the one that timed out still leaves, no further one.
        EXPECT_EQ(sim.records().size(), 2);
        // WptList counts from 1, so the last bytes received are the second waypoint's record.
        EXPECT_TRUE(port.instrument.received().endsWith(XctWaypointRecord(waypointData().WptList[2])));
        w.FormClose();
    }
    // No handler on the SD line: nothing answers, and two records leave before the time-out.
    testkit::MemoryComPort sd(SdPort, QStringLiteral("Flymaster SD"));
    Choose(9, QStringLiteral("Flymaster SD"), SdPort);
    TWPTcomm w;
    w.FormShow();
    ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
    w.bnSendWPT->click();
    EXPECT_EQ(Memo(w).last(), QStringLiteral("***Abbruch wegen Timeout***"));
    EXPECT_EQ(w.Panel(1), QStringLiteral("Flymaster SD Timeout"));
    EXPECT_EQ(sd.instrument.received().count("$PFMWPR"), 2);
    w.FormClose();
}

TEST_F(WptCommWindowTest, PilotIdSendGivesTheListBackWhenTheCableIsPulled)
{
    wpttest::LoadNumbered(25);
    // A copy of the 25 waypoints, compared name by name after the failed send.
    const std::vector<TWpt> before = waypointData().WptList;
    Choose(1, QStringLiteral("Galileo"));
    flytecsim::PbrInstrument sim(port.line, flytecsim::Kind::Galileo, flytecsim::PbrOptions());
    TWPTcomm w;
    w.FormShow();
    ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
    w.SpinEditPilotNr->setValue(42);
    EXPECT_TRUE(w.bnSendPilot->isEnabled());
    // The cable is pulled before the click, so the pilot ID send fails at once. The window must
    // still give its list back unchanged.
    port.line.pullCable();
    w.bnSendPilot->click();
    EXPECT_TRUE(w.LabelComErr->isVisibleTo(&w));
    EXPECT_FALSE(Memo(w).contains(QStringLiteral("***Fertig***")));
    EXPECT_TRUE(sim.waypoints().isEmpty());
    ASSERT_EQ(waypointData().WptCount, 25);
    for (int i = 1; i <= 25; ++i)
        EXPECT_EQ(waypointData().WptList[i].Name, before[i].Name);
    w.FormClose();
}

TEST_F(WptCommWindowTest, XcTrainerRecordsWithACorruptedAnswer)
{
    Choose(4, QStringLiteral("XCT/TopNav"));
    settingsObjects().SettingsIni.WriteInteger(QStringLiteral("WPTcomm"), QStringLiteral("XCT Delay"), 500);
    // West of Greenwich and below the sea: two's complement in the record.
    waypointData().WptList[2].Lon = -11.25 * DegToRad;
    waypointData().WptList[2].Altitude = -5;
    topnavsim::WaypointOptions options;
    // The third answer comes back corrupted, which leaves one waypoint unconfirmed.
    options.CorruptedAnswer = 3;
    topnavsim::WaypointTaker sim(port.line, options);
    TWPTcomm w;
    w.FormShow();
    ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
    w.bnSendWPT->click();
    EXPECT_EQ(Memo(w).last(), QStringLiteral("Wegpunkte ohne Bestätigung: 1"));
    EXPECT_FALSE(Memo(w).contains(QStringLiteral("***Fertig***")));
    EXPECT_EQ(w.Panel(3), QStringLiteral("Wpt Transfer error"));
    EXPECT_EQ(port.instrument.baudRate(), XctBaud);
    // All three records were taken whole, though one answer was damaged.
    EXPECT_EQ(sim.rejected(), QList<QByteArray>());
    const QList<topnavsim::TakenWaypoint> taken = sim.waypoints();
    ASSERT_EQ(taken.size(), 3);
    // The name is upper-cased and padded to eleven characters.
    EXPECT_EQ(taken[0].Name, "WP1        ");
    EXPECT_EQ(taken[0].Altitude, 1001);
    // Coordinates in thousandths of a minute: 47.01° × 60000 = 2820600 and 11.01° × 60000 =
    // 660600.
    EXPECT_EQ(taken[0].Lat, 2820600);
    EXPECT_EQ(taken[0].Lon, 660600);
    EXPECT_EQ(taken[1].Altitude, -5);
    // West of Greenwich: -11.25° × 60000 = -675000.
    EXPECT_EQ(taken[1].Lon, -675000);
    w.FormClose();
}

TEST_F(WptCommWindowTest, Flytec6015TakesWaypointsAndReadsBackASplitAnswer)
{
    Choose(2, QStringLiteral("Flytec6015"));
    flytecsim::PbrOptions options;
    // The simulator splits its list answer at byte 70, inside a line.
    options.ListSplitAt = 70;
    flytecsim::PbrInstrument sim(port.line, flytecsim::Kind::Flytec6015, options);
    TWPTcomm w;
    w.FormShow();
    ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
    w.bnSendWPT->click();
    EXPECT_EQ(Memo(w).last(), QStringLiteral("***Fertig***"));
    ASSERT_EQ(sim.waypoints().size(), 3);
    // Name and description share sixteen characters, "Wp1 Beschreibung", followed by ';'-separated
    // position and altitude fields.
    EXPECT_EQ(sim.waypoints()[0], "Wp1 Beschreibung;N  47'00.600;E  11'00.600;  1001;   400");
    SendPilotId(w, sim, 4);
    // The pilot ID is "-42", padded to seven characters, then "PILOT-IDE" to fill the sixteen.
    EXPECT_EQ(sim.waypoints()[3], "-42    PILOT-IDE;N   0'00.000;E   0'00.000;     0;   400");
    // Each line of the answer counts once, however it is split.
    ReadBack(w, "Pilot-ID OK");
    EXPECT_TRUE(Memo(w).contains(QStringLiteral("Anzahl WPTs: 4")));

    w.bnAskID->click();
    EXPECT_TRUE(Memo(w).contains(QStringLiteral("Flytec 6015  Seriennummer: 77626  Firmware Version: 1.2.04")));

    testkit::prompt().answer(rtl::Yes);
    w.bnEraseWPTRT->click();
    EXPECT_EQ(sim.waypointErasures(), 1);
    EXPECT_EQ(sim.routeErasures(), 1);
    // After the erase the read-back finds nothing.
    ReadBack(w, "Keine Pilot-ID gefunden");
    EXPECT_TRUE(Memo(w).contains(QStringLiteral("Anzahl WPTs: 0")));
    EXPECT_EQ(sim.rejected(), QList<QByteArray>());
    w.FormClose();
}

TEST_F(WptCommWindowTest, FlymasterSdReadBackCollectsEveryLine)
{
    testkit::MemoryComPort sd(SdPort, QStringLiteral("Flymaster SD"));
    Choose(9, QStringLiteral("Flymaster SD"), SdPort);
    // Answers the list query with three lines, sent 10, 200 and 400 ms of virtual time later. The
    // read-back must wait for all three.
    sd.line.setLineHandler([&](const QByteArray &l) {
        if (l.startsWith("$PFMWPL,*")) {
            sd.line.send("$PFMWPL,4730.000,N,01115.000,E,1720,ZIEL1  LANDEPLATZ*11\r\n", 10);
            sd.line.send("$PFMWPL,0000.000,S,00000.000,W,0,42     PILOT-IDEN*57\r\n", 200);
            sd.line.send("$PFMWPL,0000.000,S,00000.000,W,0,42     PILOT-IDEN*57\r\n", 400);
        }
    });
    TWPTcomm w;
    w.FormShow();
    ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
    // Called directly, not through the button, and must still wait for the late lines.
    w.bnPruefenClick();
    EXPECT_EQ(Memo(w).last(), QStringLiteral("***Mehrfache Pilot-IDs gefunden***"));
    EXPECT_TRUE(Memo(w).contains(QStringLiteral("Anzahl WPTs: 3")));
    w.FormClose();
}

// The memo keeps every progress and result line of a long send; a double
// click clears it.
TEST_F(WptCommWindowTest, MemoKeepsEveryLineAndADoubleClickClearsIt)
{
    // Sixty waypoints, so the memo must keep sixty progress lines.
    wpttest::LoadNumbered(60);
    Choose(2, QStringLiteral("Flytec6015"));
    flytecsim::PbrInstrument sim(port.line, flytecsim::Kind::Flytec6015, flytecsim::PbrOptions());
    TWPTcomm w;
    w.FormShow();
    // The window must be shown so the double click reaches the memo's viewport.
    w.show();
    w.bnSendWPT->click();
    const QStringList memo = Memo(w);
    EXPECT_EQ(memo.first(), QStringLiteral("Sende WPT 1 von 60"));
    EXPECT_EQ(memo.filter(QStringLiteral("Sende WPT")).size(), 60);
    EXPECT_EQ(memo.last(), QStringLiteral("***Fertig***"));
    EXPECT_EQ(sim.waypoints().size(), 60);
    QTest::mouseDClick(w.Memo1->viewport(), Qt::LeftButton);
    EXPECT_TRUE(w.Memo1->toPlainText().isEmpty());
    w.FormClose();
}

// With nothing attached, no command reports a success: each ends with what
// did not answer, the buttons come back and the port can be changed.
TEST_F(WptCommWindowTest, NothingAttachedIsNoSuccess)
{
    // Only the SD port is registered as an extra. No simulator serves SimPort, so every command
    // below meets silence.
    testkit::MemoryComPort sd(SdPort, QStringLiteral("Flymaster SD"));
    const struct {
        int item;
        const char *section;
        int port;
        const char *command;
        const char *line;
    } cases[] = {
        {1, "Galileo", SimPort, "bnSendWPT", "Compeo / Flytec 6030 antwortet nicht!"},
        {1, "Galileo", SimPort, "bnPruefen", "Compeo / Flytec 6030 antwortet nicht!"},
        {2, "Flytec6015", SimPort, "bnSendWPT", "IQ Basic / Flytec 6015 antwortet nicht!"},
        {2, "Flytec6015", SimPort, "bnAskID", "IQ Basic / Flytec 6015 antwortet nicht!"},
        {3, "GPS", SimPort, "bnGarminTyp", "GPS antwortet nicht!"},
        {4, "XCT/TopNav", SimPort, "bnSendWPT", "***Abbruch wegen Timeout***"},
        {5, "MLR", SimPort, "bnAskID", "MLR antwortet nicht!"},
        {5, "MLR", SimPort, "bnPruefen", "MLR antwortet nicht!"},
        {9, "Flymaster SD", SdPort, "bnAskID", "Flymaster SD antwortet nicht!"},
        {9, "Flymaster SD", SdPort, "bnPruefen", "Flymaster SD antwortet nicht!"},
    };
    // One waypoint keeps each failing send short.
    wpttest::LoadNumbered(1);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + c.command);
        Choose(c.item, QString::fromUtf8(c.section), c.port);
        TWPTcomm w;
        w.FormShow();
        ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
        // The command is found by object name, so each case names its button as text.
        auto *button = w.findChild<QPushButton *>(QString::fromLatin1(c.command));
        ASSERT_TRUE(button && button->isEnabled());
        button->click();
        EXPECT_EQ(Memo(w).last(), QString::fromUtf8(c.line)) << qPrintable(Memo(w).join(u'\n'));
        EXPECT_FALSE(Memo(w).join(u'\n').contains(QStringLiteral("Fertig")));
        EXPECT_TRUE(button->isEnabled());
        EXPECT_TRUE(w.ComboBoxCom->isEnabled());
        EXPECT_TRUE(w.ComboBoxCom->isVisibleTo(&w));
        EXPECT_FALSE(w.ProgressBar1->isVisibleTo(&w));
        // A failed MLR command leaves the port at the send baud rate.
        if (c.item == 5) {
            EXPECT_EQ(port.instrument.baudRate(), MlrSendBaud);
        }
        w.FormClose();
    }
}

// Closing the window in the middle of a long send stops it within one wait
// slice: the port is closed, and what the instrument took ends with a
// whole record. A click on another button meanwhile does not get through.
TEST_F(WptCommWindowTest, ClosingTheWindowStopsEveryLongSend)
{
    // Twenty waypoints: each close time ends the send before all are out, so `sent` below is above
    // 0 and below 20.
    wpttest::LoadNumbered(20);
    testkit::MemoryComPort sd(SdPort, QStringLiteral("Flymaster SD"));
    const struct {
        int item;
        const char *section;
        int port;
        int closeAfterMs;
        const char *record;   // what begins each waypoint on the line
    } cases[] = {
        {1, "Galileo", SimPort, 900, "$PBRWPR"},       {2, "Flytec6015", SimPort, 1700, "ACT_32_00"},
        {4, "XCT/TopNav", SimPort, 1400, "@@WP"},      {5, "MLR", SimPort, 1300, "$GPWPL"},
        {9, "Flymaster SD", SdPort, 900, "$PFMWPR"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.section);
        // SD cases run on their own port, the others on the fixture's.
        testkit::MemoryComPort &line = c.port == SdPort ? sd : port;
        // Every instrument is there and answers, so that only the click ends the send.
        std::optional<flytecsim::PbrInstrument> pbr;
        // Only the chosen case's simulator exists, and it is destroyed at the end of its
        // iteration.
        std::optional<pmlrsim::Instrument> mlr;
        std::optional<topnavsim::WaypointTaker> xct;
        if (c.item == 1 || c.item == 2)
            pbr.emplace(line.line, c.item == 1 ? flytecsim::Kind::Galileo : flytecsim::Kind::Flytec6015,
                        flytecsim::PbrOptions());
        else if (c.item == 5)
            mlr.emplace(line.instrument, pmlrsim::Options(), std::vector<pmlrsim::Fix>{});
        else if (c.item == 4)
            xct.emplace(line.line, topnavsim::WaypointOptions());
        else
            line.line.setLineHandler([&line](const QByteArray &) { line.line.send("$PFMACK*00\r\n", 20); });
        // Bytes from earlier iterations on the same port are skipped when the taken bytes are
        // counted.
        const qsizetype before = line.instrument.received().size();
        Choose(c.item, QString::fromUtf8(c.section), c.port);
        TWPTcomm w;
        w.FormShow();
        w.show();
        ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
        const int pilot = w.SpinEditPilotNr->value();
        bool pilotTyped = false;
        // Halfway to the close, an Up key on the pilot number. It must not change the value,
        // because input is blocked while the send runs.
        clock.callAt(clock.nowMs() + c.closeAfterMs / 2, &w, [&] {
            QTest::keyClick(w.SpinEditPilotNr, Qt::Key_Up);
            pilotTyped = w.SpinEditPilotNr->value() != pilot;
        });
        // The send starts inside the click, and CloseDuring reports how long it ran after the
        // close click.
        const qint64 after = uploadtest::CloseDuring(clock, w, w.BitBtnClose, c.closeAfterMs, [&] { w.bnSendWPT->click(); });
        ASSERT_GE(after, 0);
        // The send must stop within one wait slice of the close.
        EXPECT_LE(after, DeviceWaitSliceMs);
        EXPECT_FALSE(pilotTyped);
        EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
        EXPECT_FALSE(w.isVisible());
        EXPECT_FALSE(Memo(w).contains(QStringLiteral("***Fertig***")));
        const QByteArray taken = line.instrument.received().mid(before);
        ASSERT_FALSE(taken.isEmpty());
        const int sent = int(taken.count(c.record));
        EXPECT_GT(sent, 0);
        EXPECT_LT(sent, 20);
        // XC Trainer records have a fixed size, so whole records mean a multiple of XctRecordSize.
        // The line families end each record with CR LF.
        if (c.item == 4) {
            EXPECT_EQ(taken.size() % XctRecordSize, 0);
        } else {
            EXPECT_TRUE(taken.endsWith("\r\n"));
        }
        // The SD handler holds a reference to the port, so it is removed before the next case
        // reuses that port.
        line.line.setLineHandler(nullptr);
    }
}

// Line errors are only shown, in panel 3, each after what the panel shows
// already (a status text, the errors before); the memo does not get them.
TEST_F(WptCommWindowTest, LineErrorsGoOnInPanelThree)
{
    // No simulator is attached; only VaComm1Error drives the panel.
    Choose(1, QStringLiteral("Galileo"));
    TWPTcomm w;
    w.FormShow();
    // The status text that is already there must stay in front of the errors.
    w.SetPanel(2, QStringLiteral("Tx-Puffer leer"));
    w.VaComm1Error(CE_FRAME);
    // Two flags in one call give two texts, break before overrun, each after three spaces.
    w.VaComm1Error(CE_BREAK | CE_OVERRUN);
    EXPECT_EQ(w.Panel(2), QStringLiteral("Tx-Puffer leer   The hardware detected a framing error."
                                         "   The hardware detected a break condition."
                                         "   A character-buffer overrun has occurred. The next character is lost."));
    EXPECT_FALSE(w.Memo1->toPlainText().contains(QStringLiteral("framing")));
    w.FormClose();
}

// A send that fails leaves the keyboard focus anywhere but on "Lösche
// alles", and Enter then erases nothing: the erase is reached by a click
// only.
TEST_F(WptCommWindowTest, EnterAfterAFailedSendErasesNothing)
{
    Choose(1, QStringLiteral("Galileo"));
    TWPTcomm w;
    w.FormShow();
    w.show();
    // The window must be active for setFocus to take effect.
    QApplication::setActiveWindow(&w);
    w.bnSendWPT->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w.bnSendWPT);
    // Space clicks the focused button. With nothing attached the send fails.
    QTest::keyClick(w.bnSendWPT, Qt::Key_Space);   // nothing attached: "antwortet nicht"
    ASSERT_TRUE(Memo(w).last().contains(QStringLiteral("antwortet nicht")));
    EXPECT_NE(QApplication::focusWidget(), w.bnEraseWPTRT);
    // Prompts are cleared so only those raised by the Enter keys are checked.
    testkit::prompt().clear();
    // Falls back to the window when no widget holds focus.
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
    QTest::keyClick(focus, Qt::Key_Return);
    QTest::keyClick(&w, Qt::Key_Enter);
    for (const QString &asked : testkit::prompt().texts())
        EXPECT_FALSE(asked.contains(QStringLiteral("löscht"))) << qPrintable(asked);
    // Neither flag is set on the erase button, so Enter cannot reach it through the default
    // button.
    EXPECT_FALSE(w.bnEraseWPTRT->autoDefault());
    EXPECT_FALSE(w.bnEraseWPTRT->isDefault());
    w.hide();
    w.FormClose();
}
