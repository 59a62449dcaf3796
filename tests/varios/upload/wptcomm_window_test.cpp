// The waypoint transfer window against simulated instruments on
// pseudo-terminals: the device table, the port choice, the send of every
// serial family byte for byte, the read-back verdicts and the time-outs.

#include "fakeclock.h"
#include "mainprogram/devices/devicewait.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/varios/upload/formwptcomm.h"
#include "mainprogram/windowbase/commandnames.h"
#include "ptyinstrument.h"
#include "scriptedprompt.h"
#include "tests/varios/variotestkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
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

TEST_F(WptCommWindowTest, CompeoSendHeldByXoffAndReadBackVerdicts)
{
    line.registerComPort(SimPort);
    Choose(1, QStringLiteral("Galileo"));
    QList<QByteArray> lines;
    int wps = 0;
    line.onLine([&](testkit::PtyInstrument &self, const QByteArray &l) {
        lines << l;
        if (l.startsWith("$PBRWPR") && lines.size() == 1) {
            self.send(QByteArray(1, CompeoXoff));
            self.send(QByteArray(1, CompeoXon), 400);
        }
        if (l.startsWith("$PBRWPS,")) {
            QByteArray answer;
            for (int i = 0; i < 2 + wps; ++i) {
                const QByteArray name = i < wps ? "-42    PILOT-IDEN" : "ZIEL1  LANDEPLATZ";
                answer += "$PBRWPS,4730.000,N,01115.000,E,,,,,,," + QByteArray(1, ',') + name + ",1720*00\r\n";
            }
            self.send(answer, 20);
        }
    });
    TWPTcomm w;
    w.FormShow();
    ASSERT_TRUE(w.VaComm1->isOpen());
    EXPECT_EQ(line.baudRate(), 57600);
    w.bnSendWPT->click();
    EXPECT_EQ(Memo(w).last(), QStringLiteral("***Fertig***"));
    ASSERT_TRUE(line.waitForReceived("*", WaitMs));
    ASSERT_TRUE(WaitUntil([&] { return lines.size() == 3; }, WaitMs));
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(lines[i - 1] + "\r\n", NmeaLine(CompeoWaypointSentence(waypointData().WptList[i])));
    const QStringList verdicts{"***Keine Pilot-ID gefunden***", "***Pilot-ID OK***", "***Mehrfache Pilot-IDs gefunden***"};
    for (wps = 0; wps < 3; ++wps) {
        w.bnPruefenClick();
        EXPECT_TRUE(WaitUntil([&] { return Memo(w).last().startsWith(QStringLiteral("***")); }, WaitMs));
        EXPECT_EQ(Memo(w).last(), verdicts[wps]);
        EXPECT_TRUE(Memo(w).contains(QStringLiteral("Anzahl WPTs: %1").arg(2 + wps)));
    }
    w.FormClose();
}

TEST_F(WptCommWindowTest, MlrSendsEveryWaypointAndReadsBackInOneEvent)
{
    line.registerComPort(SimPort);
    Choose(6, QStringLiteral("SKYTRAXX"));
    QList<QByteArray> lines;
    line.onLine([&](testkit::PtyInstrument &self, const QByteArray &l) {
        lines << l;
        if (l == MlrWaypointList) {
            QByteArray record;
            record += char(0x8B);
            record += '\0';
            record += 'W';
            record += QByteArray(2, '\0');
            record += char(2);
            record += QByteArray("FINALE") + QByteArray(4, '\x11') + "\r\n" + QByteArray(10, '\x11');
            record += QByteArray("-42   ") + QByteArray(16, '\x11');
            self.send("DEBUT\r\n" + record + "\r\nFIN\r\n", 50);
        }
    });
    TWPTcomm w;
    w.FormShow();
    ASSERT_TRUE(w.VaComm1->isOpen());
    w.bnSendWPT->click();
    ASSERT_TRUE(WaitUntil([&] { return lines.size() == 3; }, WaitMs));
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(lines[i - 1] + "\r\n", NmeaLine(GpwplSentence(waypointData().WptList[i], true)));
    w.bnPruefenClick();
    EXPECT_TRUE(WaitUntil([&] { return Memo(w).last().startsWith(QStringLiteral("***")); }, WaitMs));
    EXPECT_EQ(Memo(w).last(), QStringLiteral("***Pilot-ID OK***"));
    EXPECT_TRUE(Memo(w).contains(QStringLiteral("PilotID Wpt: -42")));
    EXPECT_TRUE(line.waitForReceived(MlrEndOfCommunication, WaitMs));
    w.FormClose();
}

TEST_F(WptCommWindowTest, SilentXcTrainerAndFlymasterSdEndWithTimeout)
{
    testkit::FakeDeviceClock clock;
    line.registerComPort(SimPort);
    line.setSilent(true);
    {
        Choose(4, QStringLiteral("XCT/TopNav"));
        TWPTcomm w;
        w.FormShow();
        ASSERT_TRUE(w.VaComm1->isOpen());
        w.bnSendWPT->click();
        EXPECT_EQ(Memo(w).last(), QStringLiteral("***Abbruch wegen Timeout***"));
        EXPECT_EQ(w.Panel(1), QStringLiteral("XCT/TopNav Timeout"));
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
    TWPTcomm w;
    w.FormShow();
    ASSERT_TRUE(w.VaComm1->isOpen());
    w.SpinEditPilotNr->setValue(42);
    EXPECT_TRUE(w.bnSendPilot->isEnabled());
    line.pullCable();
    w.bnSendPilot->click();
    EXPECT_TRUE(w.LabelComErr->isVisibleTo(&w));
    EXPECT_FALSE(Memo(w).contains(QStringLiteral("***Fertig***")));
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
    QByteArray got;
    int records = 0;
    line.onBytes([&](testkit::PtyInstrument &self, const QByteArray &bytes) {
        got += bytes;
        while (got.size() >= records * XctRecordSize + XctRecordSize) {
            ++records;
            self.send(records == 3 ? testkit::PtyInstrument::corrupted("OK\r\n", 1) : QByteArray("OK\r\n"), 20);
        }
    });
    TWPTcomm w;
    w.FormShow();
    ASSERT_TRUE(w.VaComm1->isOpen());
    w.bnSendWPT->click();
    EXPECT_EQ(Memo(w).last(), QStringLiteral("***Fertig***"));
    EXPECT_EQ(w.Panel(3), QStringLiteral("Wpt Transfer error"));
    EXPECT_EQ(line.baudRate(), XctBaud);
    ASSERT_EQ(got.size(), 3 * XctRecordSize);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(got.mid((i - 1) * XctRecordSize, XctRecordSize), XctWaypointRecord(waypointData().WptList[i]));
    w.FormClose();
}

TEST_F(WptCommWindowTest, Flytec6015AndFlymasterSdReadBackVerdicts)
{
    line.registerComPort(SimPort);
    Choose(2, QStringLiteral("Flytec6015"));
    line.onLine([&](testkit::PtyInstrument &self, const QByteArray &l) {
        if (l == "ACT_31_00") {
            const QByteArray answer = "Ziel1 Landeplatz;N  47'30.000;E  11'15.000;  1720;   400\r\n"
                                      "-42    PILOT-IDE;N   0'00.000;E   0'00.000;     0;   400\r\n Done\r\n";
            self.send(answer.left(70), 10);
            self.send(answer.mid(70), 30);
        }
    });
    {
        TWPTcomm w;
        w.FormShow();
        ASSERT_TRUE(w.VaComm1->isOpen());
        w.bnPruefenClick();
        EXPECT_TRUE(WaitUntil([&] { return Memo(w).last().startsWith(QStringLiteral("***")); }, WaitMs));
        EXPECT_EQ(Memo(w).last(), QStringLiteral("***Pilot-ID OK***"));
        EXPECT_TRUE(Memo(w).contains(QStringLiteral("Anzahl WPTs: 2")));
        w.FormClose();
    }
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
