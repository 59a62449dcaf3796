// The TopNavigator / XC-Trainer window against a simulated instrument that
// sends its transfer through a pseudo-terminal: the header in the memo, the
// faults reported, the listing and a signed IGC file for the main window.

#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/devices/fixlistpanel.h"
#include "mainprogram/varios/aircotec/formtopnav.h"
#include "ptyinstrument.h"
#include "scriptedprompt.h"
#include "tests/varios/sims/topnavsim.h"
#include "variotestkit.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

constexpr int SimPort = 35;
constexpr int WaitMs = 60000;   // device clock

class TopNavWindowTest : public variotest::VarioWindowTest {
protected:
    void SetUp() override
    {
        VarioWindowTest::SetUp();
        topNavState() = TopNavUnitState();
        line.registerComPort(SimPort, QStringLiteral("Prolific USB-Serial Controller"));
        settingsObjects().SettingsIni.WriteInteger(QStringLiteral("TopNav"), QStringLiteral("COM Port"), SimPort);
    }

    testkit::PtyInstrument line;
};

} // namespace

TEST_F(TopNavWindowTest, ReceivesATransferIntoASignedIgcFileForTheMainWindow)
{
    testkit::ScaledDeviceClock clock(2);
    topnavsim::Options options;
    options.Noise = QByteArray("\x00\xFF noise \r\n", 11);
    const QByteArray transfer = topnavsim::Transfer(options, topnavsim::MakeTrack(30, options.Interval));
    const QString log = dir.file(QStringLiteral("topnav.txt"));
    testkit::prompt().answerFile(log);
    AnswerHeaderDialog();

    QStringList memo;
    testkit::prompt().onDialog(QStringLiteral("TFormTopNav"), [&](QDialog &dialog) {
        auto &w = static_cast<TFormTopNav &>(dialog);
        EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("aircotec TopNavigator / XC Trainer auslesen    ")));
        EXPECT_EQ(w.ComboBoxCom->currentText(), QStringLiteral("COM35"));
        EXPECT_TRUE(w.VaComm1->isOpen());   // listening
        EXPECT_EQ(line.baudRate(), 57600);
        EXPECT_TRUE(w.Memo1->toPlainText().startsWith(QStringLiteral("Anleitung.\n\nWählen Sie den COM Port")));
        topnavsim::SendTransfer(line, transfer);
        EXPECT_TRUE(WaitUntil([&] { return w.ButtonAuswertung->isVisibleTo(&w); }, WaitMs));
        memo = w.Memo1->toPlainText().split(QLatin1Char('\n'));
        EXPECT_EQ(w.PanelText(2), QStringLiteral("Datenübertragung fehlerfrei beendet"));
        EXPECT_EQ(w.Label2->text(), QStringLiteral("Datenübertragung abgeschlossen"));
        w.ButtonAuswertung->click();
        TFixListPanel &p = *w.ListPanel;
        EXPECT_EQ(p.CheckListBoxPunkte->count(), 30);
        EXPECT_TRUE(p.CheckListBoxPunkte->item(0)->text().endsWith(QStringLiteral("1720 m   C/S valid 3D")));
        p.ButtonFertig->click();
        w.BitBtnClose->click();
        return w.result();
    });
    variotest::ShowFromDeviceMenu("ShowTopNav");

    EXPECT_EQ(memo.mid(0, 6), (QStringList{QStringLiteral("XC-Trainer FirmwareVersion: v1.6-04 SerNr. 6699"),
                                           QStringLiteral("Start: 03.08.2011 09:15:30"),
                                           QStringLiteral("Geodetic datum: WGS84"),
                                           QStringLiteral("Anzahl Trackpunkte: 30"), QStringLiteral("Intervall: 5 sec"),
                                           QStringLiteral("Baro- and GPS-Altidudes")}));
    const QString file = dir.file(QStringLiteral("183XABC1.igc"));
    const QStringList lines = testkit::FileLines(file);
    ASSERT_GE(lines.size(), 10);
    EXPECT_EQ(lines[0], QStringLiteral("AXVT XC-Trainer FirmwareVersion: v1.6-04 SerNr. 6699"));
    EXPECT_EQ(lines[1], QStringLiteral("HFDTE030811"));
    EXPECT_EQ(lines[2], QStringLiteral("HFDTM100GPSDATUM: WGS-84"));
    EXPECT_FALSE(lines.contains(QStringLiteral("HODTM100GPSDATUM: WGS-84")));
    const QStringList b = lines.filter(QRegularExpression(QStringLiteral("^B")));
    ASSERT_EQ(b.size(), 30);
    EXPECT_EQ(b[0], QStringLiteral("B0915304730000N01115000WA0172000000"));
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^L   "))).size(), 2);
    variotest::ExpectSignedFileTheMainWindowReads(30);

    QFile raw(log);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(raw.readAll().startsWith(transfer));
}

TEST_F(TopNavWindowTest, ReportsFaultsAndRefusesWhatIsNoTransfer)
{
    testkit::ScaledDeviceClock clock(2);
    TFormTopNav w;
    w.FormShow();

    // No "@" at all.
    line.send("just noise\r\n");
    ASSERT_TRUE(WaitUntil([&] { return !testkit::prompt().messages.isEmpty(); }, WaitMs));
    EXPECT_EQ(testkit::prompt().messages.last().text, QStringLiteral("Fehler: Keine TopNavigator/XC-Trainer Daten"));
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Keine TopNavigator/XC-Trainer Daten"));

    // A skipped interval and a bad checksum are reported; the data stays.
    topnavsim::Options options;
    options.XcTrainer = false;
    options.LongRecords = true;
    options.SkipIntervalAt = 4;
    options.BadChecksumAt = 2;
    line.send(topnavsim::Transfer(options, topnavsim::MakeTrack(8, options.Interval)));
    ASSERT_TRUE(WaitUntil([&] { return w.ButtonAuswertung->isVisibleTo(&w); }, WaitMs));
    const QString memo = w.Memo1->toPlainText();
    EXPECT_TRUE(memo.startsWith(QStringLiteral("TopNavigator FirmwareVersion: v1.604 SerNr. 6699\n")));
    EXPECT_EQ(memo.count(QStringLiteral("Fehler Zeitstempel")), 4);
    EXPECT_EQ(memo.count(QStringLiteral("Checksummenfehler")), 1);
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Fehler Zeitstempel"));
    ASSERT_EQ(topNavState().Fixes.size(), 8u);
    EXPECT_EQ(topNavState().Fixes[4].GpsAlt, 1754);
    EXPECT_TRUE(topNavState().Error);

    // A header of another mode.
    testkit::prompt().messages.clear();
    line.send("@ab1604\r\n");
    ASSERT_TRUE(WaitUntil([&] { return !testkit::prompt().messages.isEmpty(); }, WaitMs));
    EXPECT_EQ(testkit::prompt().messages.last().text, QStringLiteral("Keine TopNavigator/XC-Trainer Daten für Volantrix"));
}
