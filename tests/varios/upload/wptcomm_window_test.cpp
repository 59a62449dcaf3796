// The waypoint transfer window against the simulated instruments on
// pseudo-terminals: the device table, the port choice, the send of every
// serial family (each simulator checks every byte it takes), the read-back
// verdicts, the erase and the time-outs.

#include "fakeclock.h"
#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/varios/upload/formwptcomm.h"
#include "mainprogram/windowbase/commandnames.h"
#include "ptyinstrument.h"
#include "scriptedprompt.h"
#include "tests/varios/sims/flytecsim.h"
#include "tests/varios/sims/pmlrsim.h"
#include "tests/varios/sims/topnavsim.h"
#include "tests/varios/variotestkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

constexpr int SimPort = 36;
constexpr int WaitMs = 20000;

void LoadWaypoints(int count)
{
    WaypointData &d = waypointData();
    d.WptList.assign(1, TWpt());
    for (int i = 1; i <= count; ++i) {
        TWpt w;
        w.Name = QStringLiteral("Wp%1").arg(i);
        w.Description = QStringLiteral("Beschreibung");
        w.Lat = (47 + i / 100.0) * DegToRad;
        w.Lon = (11 + i / 100.0) * DegToRad;
        w.Altitude = 1000 + i;
        d.WptList.push_back(w);
    }
    d.WptCount = count;
}

class WptCommWindowTest : public variotest::VarioWindowTest {
protected:
    void SetUp() override
    {
        VarioWindowTest::SetUp();
        LoadWaypoints(3);
    }
    void TearDown() override
    {
        LoadWaypoints(0);
        VarioWindowTest::TearDown();
    }
    void Choose(int nDevice, const QString &section)
    {
        settingsObjects().SettingsIni.WriteInteger(QStringLiteral("WPTcomm"), QStringLiteral("nDevice"), nDevice);
        settingsObjects().SettingsIni.WriteInteger(section, QStringLiteral("COM Port"), SimPort);
    }
    QStringList Memo(TWPTcomm &w) { return w.Memo1->toPlainText().split(u'\n'); }
    // Reads the waypoints back and waits for the verdict.
    void ReadBack(TWPTcomm &w, const char *verdict)
    {
        const QString expected = QStringLiteral("***%1***").arg(QString::fromUtf8(verdict));
        w.bnPruefenClick();
        EXPECT_TRUE(WaitUntil([&] { return Memo(w).last() == expected; }, WaitMs)) << qPrintable(Memo(w).join(u'\n'));
    }
    // Sends the pilot ID and waits until the instrument holds `count` waypoints.
    template <class Sim>
    void SendPilotId(TWPTcomm &w, const Sim &sim, int count)
    {
        w.SpinEditPilotNr->setValue(42);
        w.bnSendPilot->click();
        EXPECT_TRUE(WaitUntil([&] { return sim.waypoints().size() == count; }, WaitMs));
    }

    testkit::PtyInstrument line;
};

} // namespace

TEST_F(WptCommWindowTest, ShownFromTheRegistryWithCaptionAndDeviceTable)
{
    LoadWaypoints(25);
    settingsObjects().SettingsIni.WriteInteger(QStringLiteral("WPTcomm"), QStringLiteral("nDevice"), 12);
    settingsObjects().SettingsIni.WriteInteger(QStringLiteral("WPTcomm"), QStringLiteral("XCT Delay"), 100);
    bool shown = false;
    testkit::prompt().onDialog(QStringLiteral("TWPTcomm"), [&](QDialog &dialog) {
        auto &w = static_cast<TWPTcomm &>(dialog);
        shown = true;
        EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral("  (25 Wegpunkte)"))) << qPrintable(w.windowTitle());
        EXPECT_EQ(w.DeviceKind, 0);
        EXPECT_EQ(settingsObjects().SettingsIni.ReadInteger(QStringLiteral("WPTcomm"), QStringLiteral("nDevice"), -1), 0);
        for (QPushButton *b : {w.bnSendWPT, w.bnSendPilot, w.bnPruefen, w.bnAskID, w.bnEraseWPTRT, w.bnGarminTyp})
            EXPECT_FALSE(b->isEnabled() && b->isVisibleTo(&w)) << qPrintable(b->objectName());
        EXPECT_EQ(w.XctDelay, 500);
        w.BitBtnClose->click();
        return w.result();
    });
    variotest::ShowFromDeviceMenu(ShowRoutines::ShowWPTcomm);
    EXPECT_TRUE(shown);
}

TEST_F(WptCommWindowTest, StoredPortMatchesByWholeNumber)
{
    testkit::PtyInstrument com11;
    line.registerComPort(10);
    com11.registerComPort(11);
    settingsObjects().SettingsIni.WriteInteger(QStringLiteral("WPTcomm"), QStringLiteral("nDevice"), 1);
    settingsObjects().SettingsIni.WriteInteger(QStringLiteral("Galileo"), QStringLiteral("COM Port"), 1);
    TWPTcomm w;
    w.FormShow();
    EXPECT_EQ(w.ComboBoxCom->count(), 2);
    EXPECT_FALSE(w.VaComm1->isOpen());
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

TEST_F(WptCommWindowTest, CompeoHeldByXoffThenReadBackErasedAndIdentified)
{
    line.registerComPort(SimPort);
    Choose(1, QStringLiteral("Galileo"));
    flytecsim::PbrInstrument sim(line, flytecsim::Kind::Galileo, flytecsim::PbrOptions());
    TWPTcomm w;
    w.FormShow();
    ASSERT_TRUE(w.VaComm1->isOpen());
    EXPECT_EQ(line.baudRate(), 57600);

    // The instrument's buffer is full before the send: nothing leaves until XON.
    sim.holdOff();
    ASSERT_TRUE(WaitUntil([&] { return w.Panel(4) == QStringLiteral("Xoff"); }, WaitMs));
    qsizetype takenBeforeXon = -1;
    QTimer::singleShot(300, &w, [&] {
        takenBeforeXon = line.received().size();
        sim.release();
    });
    w.bnSendWPT->click();
    EXPECT_EQ(Memo(w).last(), QStringLiteral("***Fertig***"));
    EXPECT_EQ(takenBeforeXon, 0);
    ASSERT_TRUE(WaitUntil([&] { return sim.waypoints().size() == 3; }, WaitMs));
    EXPECT_EQ(sim.linesWhileHeld(), 0);
    EXPECT_EQ(sim.waypoints()[0], "4700.600,N,01100.600,E,,WP1    BESCHREIBU,1001");

    ReadBack(w, "Keine Pilot-ID gefunden");
    EXPECT_TRUE(Memo(w).contains(QStringLiteral("Anzahl WPTs: 3")));
    SendPilotId(w, sim, 4);
    EXPECT_EQ(sim.waypoints()[3], "0000.000,S,00000.000,W,,-42    PILOT-IDEN,0000");
    ReadBack(w, "Pilot-ID OK");
    EXPECT_TRUE(Memo(w).contains(QStringLiteral("PilotID Wpt: -42    PILOT-IDEN")));
    SendPilotId(w, sim, 5);
    ReadBack(w, "Mehrfache Pilot-IDs gefunden");
    EXPECT_TRUE(Memo(w).contains(QStringLiteral("Anzahl WPTs: 5")));

    testkit::prompt().answer(rtl::Yes);
    w.bnEraseWPTRT->click();
    ASSERT_TRUE(WaitUntil([&] { return sim.waypointErasures() == 1 && sim.routeErasures() == 1; }, WaitMs));
    EXPECT_TRUE(sim.waypoints().isEmpty());

    w.bnAskID->click();
    EXPECT_TRUE(WaitUntil([&] { return Memo(w).contains(QStringLiteral("Compeo,0,12345,1.23*00")); }, WaitMs));
    EXPECT_EQ(sim.rejected(), QList<QByteArray>());
    w.FormClose();
}

TEST_F(WptCommWindowTest, CompeoOutsideItsMenuMode)
{
    line.registerComPort(SimPort);
    Choose(1, QStringLiteral("Galileo"));
    flytecsim::PbrOptions options;
    options.MenuMode = false;
    flytecsim::PbrInstrument sim(line, flytecsim::Kind::Galileo, options);
    TWPTcomm w;
    w.FormShow();
    ASSERT_TRUE(w.VaComm1->isOpen());
    w.bnAskID->click();
    EXPECT_TRUE(WaitUntil([&] {
        return Memo(w).contains(QStringLiteral("Das Gerät ist möglicherweise nicht im Menü-Modus!"));
    }, WaitMs));
    w.FormClose();
}

TEST_F(WptCommWindowTest, MlrTakesEveryWaypointAndReadsBackInOneEvent)
{
    line.registerComPort(SimPort);
    Choose(6, QStringLiteral("SKYTRAXX"));
    pmlrsim::Instrument sim(line, pmlrsim::Options(), {});
    TWPTcomm w;
    w.FormShow();
    ASSERT_TRUE(w.VaComm1->isOpen());
    w.bnSendWPT->click();
    ASSERT_TRUE(WaitUntil([&] { return sim.waypoints().size() == 3; }, WaitMs));
    EXPECT_EQ(sim.rejected(), QList<QByteArray>());
    const pmlrsim::Waypoint first = sim.waypoints()[0];
    EXPECT_EQ(first.Name, "Wp1   ");
    EXPECT_EQ(first.Description, "Beschreibung          ");
    EXPECT_EQ(first.Altitude, "1001");
    for (int baud : sim.sentenceBauds())
        EXPECT_EQ(baud, MlrSendBaud);

    // A waypoint FINALE whose description holds CR LF, and a pilot ID.
    sim.setWaypoints({{"FINALE", QByteArray(4, '\x11') + "\r\n" + QByteArray(10, '\x11'), {}},
                     {"-42   ", "PILOT-ID", {}}});
    ReadBack(w, "Pilot-ID OK");
    EXPECT_TRUE(Memo(w).contains(QStringLiteral("PilotID Wpt: -42")));
    EXPECT_TRUE(WaitUntil([&] { return sim.ends() == 1; }, WaitMs));
    EXPECT_EQ(line.baudRate(), MlrSendBaud);

    w.bnAskID->click();
    EXPECT_TRUE(WaitUntil([&] { return sim.ends() == 2; }, WaitMs));
    EXPECT_TRUE(WaitUntil([&] { return Memo(w).join(u'\n').contains(QStringLiteral("MLR-Q1 V1.23")); }, WaitMs));

    testkit::prompt().answer(rtl::Yes);
    w.bnEraseWPTRT->click();
    EXPECT_TRUE(WaitUntil([&] { return sim.erased() && sim.waypoints().isEmpty(); }, WaitMs));
    w.FormClose();
}

TEST_F(WptCommWindowTest, SilentXcTrainerAndFlymasterSdEndWithTimeout)
{
    testkit::FakeDeviceClock clock;
    line.registerComPort(SimPort);
    {
        Choose(4, QStringLiteral("XCT/TopNav"));
        topnavsim::WaypointOptions options;
        options.Silent = true;
        topnavsim::WaypointTaker sim(line, options);
        TWPTcomm w;
        w.FormShow();
        ASSERT_TRUE(w.VaComm1->isOpen());
        w.bnSendWPT->click();
        EXPECT_EQ(Memo(w).last(), QStringLiteral("***Abbruch wegen Timeout***"));
        EXPECT_EQ(w.Panel(1), QStringLiteral("XCT/TopNav Timeout"));
        // The record after the one that timed out still leaves, no further one.
        EXPECT_TRUE(line.waitForReceived(XctWaypointRecord(waypointData().WptList[2]), WaitMs));
        EXPECT_EQ(sim.records().size(), 2);
        w.FormClose();
    }
    settingsObjects().SettingsIni.WriteInteger(QStringLiteral("WPTcomm"), QStringLiteral("nDevice"), 9);
    testkit::PtyInstrument sd;
    sd.registerComPort(SimPort + 1, QStringLiteral("Flymaster SD"));
    sd.setSilent(true);
    settingsObjects().SettingsIni.WriteInteger(QStringLiteral("Flymaster SD"), QStringLiteral("COM Port"), SimPort + 1);
    TWPTcomm w;
    w.FormShow();
    ASSERT_TRUE(w.VaComm1->isOpen());
    w.bnSendWPT->click();
    EXPECT_EQ(Memo(w).last(), QStringLiteral("***Abbruch wegen Timeout***"));
    EXPECT_EQ(w.Panel(1), QStringLiteral("Flymaster SD Timeout"));
    w.FormClose();
}

TEST_F(WptCommWindowTest, PilotIdSendGivesTheListBackWhenTheCableIsPulled)
{
    LoadWaypoints(25);
    const std::vector<TWpt> before = waypointData().WptList;
    line.registerComPort(SimPort);
    Choose(1, QStringLiteral("Galileo"));
    flytecsim::PbrInstrument sim(line, flytecsim::Kind::Galileo, flytecsim::PbrOptions());
    TWPTcomm w;
    w.FormShow();
    ASSERT_TRUE(w.VaComm1->isOpen());
    w.SpinEditPilotNr->setValue(42);
    EXPECT_TRUE(w.bnSendPilot->isEnabled());
    line.pullCable();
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
    line.registerComPort(SimPort);
    Choose(4, QStringLiteral("XCT/TopNav"));
    settingsObjects().SettingsIni.WriteInteger(QStringLiteral("WPTcomm"), QStringLiteral("XCT Delay"), 500);
    // West of Greenwich and below the sea: two's complement in the record.
    waypointData().WptList[2].Lon = -11.25 * DegToRad;
    waypointData().WptList[2].Altitude = -5;
    topnavsim::WaypointOptions options;
    options.CorruptedAnswer = 3;
    topnavsim::WaypointTaker sim(line, options);
    TWPTcomm w;
    w.FormShow();
    ASSERT_TRUE(w.VaComm1->isOpen());
    w.bnSendWPT->click();
    EXPECT_EQ(Memo(w).last(), QStringLiteral("***Fertig***"));
    EXPECT_EQ(w.Panel(3), QStringLiteral("Wpt Transfer error"));
    EXPECT_EQ(line.baudRate(), XctBaud);
    EXPECT_EQ(sim.rejected(), QList<QByteArray>());
    const QList<topnavsim::TakenWaypoint> taken = sim.waypoints();
    ASSERT_EQ(taken.size(), 3);
    EXPECT_EQ(taken[0].Name, "WP1        ");
    EXPECT_EQ(taken[0].Altitude, 1001);
    EXPECT_EQ(taken[0].Lat, 2820600);
    EXPECT_EQ(taken[0].Lon, 660600);
    EXPECT_EQ(taken[1].Altitude, -5);
    EXPECT_EQ(taken[1].Lon, -675000);
    w.FormClose();
}

TEST_F(WptCommWindowTest, Flytec6015TakesWaypointsAndReadsBackASplitAnswer)
{
    line.registerComPort(SimPort);
    Choose(2, QStringLiteral("Flytec6015"));
    flytecsim::PbrOptions options;
    options.ListSplitAt = 70;
    flytecsim::PbrInstrument sim(line, flytecsim::Kind::Flytec6015, options);
    TWPTcomm w;
    w.FormShow();
    ASSERT_TRUE(w.VaComm1->isOpen());
    w.bnSendWPT->click();
    ASSERT_TRUE(WaitUntil([&] { return sim.waypoints().size() == 3; }, WaitMs));
    EXPECT_EQ(sim.waypoints()[0], "Wp1 Beschreibung;N  47'00.600;E  11'00.600;  1001;   400");
    SendPilotId(w, sim, 4);
    EXPECT_EQ(sim.waypoints()[3], "-42    PILOT-IDE;N   0'00.000;E   0'00.000;     0;   400");
    // Each line of the answer counts once, however it is split.
    ReadBack(w, "Pilot-ID OK");
    EXPECT_TRUE(WaitUntil([&] { return Memo(w).contains(QStringLiteral("Anzahl WPTs: 4")); }, WaitMs));

    w.bnAskID->click();
    EXPECT_TRUE(WaitUntil([&] {
        return Memo(w).contains(QStringLiteral("Flytec 6015  Seriennummer: 77626  Firmware Version: 1.2.04"));
    }, WaitMs));

    testkit::prompt().answer(rtl::Yes);
    w.bnEraseWPTRT->click();
    ASSERT_TRUE(WaitUntil([&] { return sim.waypointErasures() == 1 && sim.routeErasures() == 1; }, WaitMs));
    ReadBack(w, "Keine Pilot-ID gefunden");
    EXPECT_TRUE(Memo(w).contains(QStringLiteral("Anzahl WPTs: 0")));
    EXPECT_EQ(sim.rejected(), QList<QByteArray>());
    w.FormClose();
}

TEST_F(WptCommWindowTest, FlymasterSdReadBackCollectsEveryLine)
{
    testkit::PtyInstrument sd;
    sd.registerComPort(SimPort + 1, QStringLiteral("Flymaster SD"));
    settingsObjects().SettingsIni.WriteInteger(QStringLiteral("WPTcomm"), QStringLiteral("nDevice"), 9);
    settingsObjects().SettingsIni.WriteInteger(QStringLiteral("Flymaster SD"), QStringLiteral("COM Port"), SimPort + 1);
    sd.onLine([&](testkit::PtyInstrument &self, const QByteArray &l) {
        if (l.startsWith("$PFMWPL,*")) {
            self.send("$PFMWPL,4730.000,N,01115.000,E,1720,ZIEL1  LANDEPLATZ*11\r\n", 10);
            self.send("$PFMWPL,0000.000,S,00000.000,W,0,42     PILOT-IDEN*22\r\n", 200);
            self.send("$PFMWPL,0000.000,S,00000.000,W,0,42     PILOT-IDEN*22\r\n", 400);
        }
    });
    TWPTcomm w;
    w.FormShow();
    ASSERT_TRUE(w.VaComm1->isOpen());
    w.bnPruefenClick();
    EXPECT_TRUE(WaitUntil([&] { return Memo(w).last().startsWith(QStringLiteral("***")); }, WaitMs));
    EXPECT_EQ(Memo(w).last(), QStringLiteral("***Mehrfache Pilot-IDs gefunden***"));
    EXPECT_TRUE(Memo(w).contains(QStringLiteral("Anzahl WPTs: 3")));
    w.FormClose();
}
