// The Digifly window with its driver against the simulated instrument on an
// in-memory port in virtual time: identification, last flight and all
// flights, a chosen flight saved as a signed IGC file, the fixed port list,
// silence, a wrong checksum, a pulled cable, an answer that pauses in the
// middle, and closing the window in the middle of a reception.

#include "digiflysim.h"
#include "windowport.h"
#include "driverline.h"
#include "loggertestkit.h"
#include "mainprogram/devices/digifly/formdigifly.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/instruments/lineerrors.h"
#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/windowbase/formigckonfig.h"
#include "testkit.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int SimPort = 3;
const QByteArray Identification = "DIGIFLY CARTESIO V3.1 SN 4711\r\nREADY\r\n";

class DigiflyWindowTest : public loggertest::LoggerMemoryTest {
protected:
    DigiflyWindowTest()
        : LoggerMemoryTest("Digifly", SimPort)
    {
        for (int i = 0; i < 3; ++i)
            flights << digiflysim::Flight(10 + i, 7, 2026, digiflysim::SimpleTrack(20 + 10 * i, 0.8f + 0.01f * i));
    }

    static void Identify(TFormDigifly &w)
    {
        w.ButtonSN->click();
        ASSERT_TRUE(w.bnAllTracks->isVisibleTo(&w));
    }

    QList<QByteArray> flights;
};

TEST_F(DigiflyWindowTest, ReadsAllFlightsAndSavesTheSecondAsASignedIgcFile)
{
    DigiflySim sim(line, Identification, digiflysim::LastFlightImage(flights[2]), digiflysim::ChainImage(flights));
    int dialogs = 0;
    testkit::AnswerIgcHeaderDialog(dir.path(), &dialogs);
    igcKonfig().IgcApprovedRecorder = true;

    QString file;
    testkit::prompt().onDialog(QStringLiteral("TFormDigifly"), [&](QDialog &dialog) {
        auto &w = static_cast<TFormDigifly &>(dialog);
        [&] {
            // "ComPort auswählen", "Com1" .. "Com8": the item index is the port.
            EXPECT_EQ(w.ComboBoxCom->count(), 9);
            EXPECT_EQ(w.ComboBoxCom->itemText(0), QStringLiteral("ComPort auswählen"));
            EXPECT_EQ(w.ComboBoxCom->currentText(), QStringLiteral("Com3"));
            EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Digifly Cartesio auslesen    ")));
            EXPECT_TRUE(w.Memo1->toPlainText().startsWith(QStringLiteral("Anleitung\n")));
            EXPECT_FALSE(w.bnLastTrack->isVisibleTo(&w));
            Identify(w);
            EXPECT_EQ(line.baudRate(), 38400);
            EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("DIGIFLY CARTESIO V3.1 SN 4711")));
            EXPECT_EQ(w.GpsProductText, QStringLiteral("DIGIFLY CARTESIO V3.1 SN 4711"));

            // The last flight: one flight, no choice.
            w.bnLastTrack->click();
            ASSERT_TRUE(w.ButtonAuswertung->isVisibleTo(&w));
            EXPECT_EQ(w.PanelText(2), QStringLiteral("Checksumme OK"));
            EXPECT_FALSE(w.SpinEditTrkNr->isVisibleTo(&w));
            EXPECT_EQ(w.Flights.size(), 1u);
            EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("Flug Nr. 1: ")));

            // All flights: the chain of three, the last one proposed.
            w.bnAllTracks->click();
            ASSERT_TRUE(w.ButtonAuswertung->isVisibleTo(&w));
            EXPECT_TRUE(w.SpinEditTrkNr->isVisibleTo(&w));
            EXPECT_EQ(w.SpinEditTrkNr->maximum(), 3);
            EXPECT_EQ(w.SpinEditTrkNr->value(), 3);
            EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("EOR gefunden")));
            w.SpinEditTrkNr->setValue(2);
            w.ButtonAuswertung->click();
            EXPECT_TRUE(w.Label1->isVisibleTo(&w));
            EXPECT_TRUE(w.Label1->text().startsWith(QStringLiteral("IGC-Datei geschrieben mit G-Record ")));
            file = w.Label1->text().section(QLatin1Char(' '), 4);
        }();
        w.BitBtnClose->click();
        return w.result();
    });
    flymastertest::ShowFromDeviceMenu(ShowRoutines::ShowDigifly);

    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(igcKonfig().IgcApprovedRecorder);
    ASSERT_FALSE(file.isEmpty());
    const QStringList lines = testkit::FileLines(file);
    ASSERT_GT(lines.size(), 12);
    EXPECT_EQ(lines[0], QStringLiteral("AXVT DIGIFLY CARTESIO V3.1 SN 4711"));
    EXPECT_EQ(lines[1], QStringLiteral("HFDTE110726"));
    EXPECT_EQ(lines.mid(2, 2), (QStringList{QStringLiteral("HFFXA100"), QStringLiteral("HFGPSGPS:XXXXXXXXXXX")}));
    EXPECT_FALSE(lines.contains(QStringLiteral("HODTM100GPSDATUM: WGS-84")));
    EXPECT_TRUE(lines.contains(QStringLiteral("I033639VAR4042IAS4345GSP")));
    const QStringList b = lines.filter(QRegularExpression(QStringLiteral("^B")));
    ASSERT_EQ(b.size(), 30);
    // 10:00:00, pressure altitude 1000, no GNSS altitude, vario 12, IAS 35, GSP 30.
    EXPECT_TRUE(b[0].startsWith(QStringLiteral("B100000")));
    EXPECT_EQ(b[0].mid(24), QStringLiteral("A0100000000") + QStringLiteral("0012035030"));
    flymastertest::ExpectSignedFileTheMainWindowReads(file, 30);
}

TEST_F(DigiflyWindowTest, SilenceWrongChecksumAndAPulledCable)
{
    QByteArray bad = digiflysim::ChainImage(flights);
    bad[12] = char(bad[12] ^ 0x01);   // a header byte nobody reads
    DigiflySim sim(line, Identification, digiflysim::LastFlightImage(flights[0]), bad);
    TFormDigifly w;
    w.FormShow();

    sim.Silent = true;
    const qint64 t0 = clock.nowMs();
    w.ButtonSN->click();
    EXPECT_GE(clock.nowMs() - t0, DigiflyDriver::AnswerMs);
    EXPECT_TRUE(w.ButtonSN->isVisibleTo(&w));
    EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("Digifly antwortet nicht!")));
    EXPECT_EQ(w.PanelText(2), QStringLiteral("keine Daten"));
    EXPECT_FALSE(w.bnAllTracks->isVisibleTo(&w));

    sim.Silent = false;
    Identify(w);
    w.bnAllTracks->click();
    ASSERT_TRUE(w.ButtonAuswertung->isVisibleTo(&w));
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Checksumme fehlerhaft"));
    EXPECT_EQ(w.Flights.size(), 3u);

    // Half an image, then the cable goes: what came is decoded as far as it
    // goes, and the next command finds no port.
    sim.CutAfter = int(digiflysim::LastFlightImage(flights[0]).size() / 2);
    w.bnLastTrack->click();
    ASSERT_TRUE(w.bnLastTrack->isVisibleTo(&w));
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Checksumme fehlerhaft"));
    line.pullCable();
    w.bnLastTrack->click();
    EXPECT_TRUE(w.LabelComErr->isVisibleTo(&w));
    EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
}

// An image cut short is decoded and offered as far as it goes, but not as
// a whole flight: the transfer error is said before the header dialog, the
// file has no G record, and the memo and the report say "(unvollständig)".
TEST_F(DigiflyWindowTest, ACutImageIsSavedAsIncompleteWithoutGRecord)
{
    const QByteArray flight = digiflysim::Flight(10, 7, 2026, digiflysim::SimpleTrack(20));
    const QByteArray image = digiflysim::LastFlightImage(flight);
    DigiflySim sim(line, Identification, image, digiflysim::ChainImage({flight}));
    sim.CutAfter = int(image.size() / 2);
    bool warned = false;
    testkit::AnswerIgcHeaderDialogNotingWarning(dir.path(), &warned);
    TFormDigifly w;
    w.FormShow();
    Identify(w);
    w.bnLastTrack->click();
    ASSERT_TRUE(w.ButtonAuswertung->isVisibleTo(&w));
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Checksumme fehlerhaft"));
    const QString memo = w.Memo1->toPlainText();
    EXPECT_TRUE(memo.contains(QRegularExpression(QStringLiteral("Flug Nr. 1: .* 20 Trackpunkte  \\(unvollständig\\)"))))
        << memo.toStdString();
    w.ButtonAuswertung->click();
    const QString file = testkit::ExpectSavedAsIncomplete(warned, w.Label1->text());
    ASSERT_FALSE(file.isEmpty());
    const qsizetype b = testkit::FileLines(file).filter(QRegularExpression(QStringLiteral("^B"))).size();
    EXPECT_GT(b, 0);
    EXPECT_LT(b, 20);
}

// While an answer comes, panel 2 says so; an identification that stops in
// the middle of its first line is waited for, and comes whole.
TEST_F(DigiflyWindowTest, ReceptionIsShownAndAPauseInALineIsWaitedFor)
{
    DigiflySim sim(line, Identification, digiflysim::LastFlightImage(flights[0]), digiflysim::ChainImage(flights));
    TFormDigifly w;
    w.FormShow();
    for (const bool identification : {true, false}) {
        SCOPED_TRACE(identification ? "identification" : "image");
        sim.PauseAfter = 10;
        sim.PauseMs = identification ? 1500 : 300;
        QString panelMidway;
        clock.callAt(clock.nowMs() + 200, &w, [&] { panelMidway = w.PanelText(2); });
        (identification ? w.ButtonSN : w.bnLastTrack)->click();
        EXPECT_EQ(panelMidway, QStringLiteral("Empfange Daten..."));
        if (identification) {
            EXPECT_EQ(w.GpsProductText, QStringLiteral("DIGIFLY CARTESIO V3.1 SN 4711"));
            EXPECT_TRUE(w.PanelText(2).isEmpty());
        } else {
            EXPECT_EQ(w.PanelText(2), QStringLiteral("Checksumme OK"));
            EXPECT_EQ(w.Flights.size(), 1u);
        }
    }
}

// An identification whose first line stops is waited for as long as the
// window's idle time, 2 s after its last byte; then it is taken as it came.
TEST_F(DigiflyWindowTest, AStalledIdentificationEndsAfterTheIdleTime)
{
    DigiflySim sim(line, Identification, digiflysim::LastFlightImage(flights[0]), digiflysim::ChainImage(flights));
    TFormDigifly w;
    w.FormShow();
    sim.PauseAfter = 10;
    sim.PauseMs = 5000;
    const qint64 t0 = clock.nowMs();
    w.ButtonSN->click();
    EXPECT_EQ(w.GpsProductText, QStringLiteral("DIGIFLY CA"));
    EXPECT_LE(clock.nowMs() - t0, sim.DelayMs + 2000 + DeviceWaitSliceMs);
    EXPECT_TRUE(w.ButtonSN->isVisibleTo(&w));
}

// Line errors go to the memo, to panel 2 (each after three blanks) and into
// the raw log; so does the warning of a receive buffer 80 % full. The log
// holds the command sent and the answer too.
TEST_F(DigiflyWindowTest, LineErrorsGoToThePanelAndTheRawLog)
{
    DigiflySim sim(line, Identification, digiflysim::LastFlightImage(flights[0]), digiflysim::ChainImage(flights));
    const QString log = dir.file(QStringLiteral("digifly.log"));
    testkit::prompt().answerFile(log);
    {
        TFormDigifly w;
        w.FormShow();
        Identify(w);
        w.VaComm1Error(CE_BREAK | CE_FRAME);
        EXPECT_EQ(w.PanelText(2), QStringLiteral("   The hardware detected a break condition."
                                                 "   The hardware detected a framing error."));
        w.VaComm1Rx80Full();
        EXPECT_TRUE(w.Memo1->toPlainText().endsWith(QStringLiteral("The hardware detected a break condition.\n"
                                                                   "The hardware detected a framing error.\n"
                                                                   "RxBuffer 80% full")));
        w.BitBtnClose->click();
    }
    const QStringList lines = testkit::FileLines(log);
    const qsizetype sent = lines.indexOf(QStringLiteral("Tx: V"));
    ASSERT_GE(sent, 0);
    EXPECT_EQ(lines.value(sent + 1), QStringLiteral("DIGIFLY CARTESIO V3.1 SN 4711"));
    EXPECT_TRUE(lines.contains(QStringLiteral("The hardware detected a break condition.")));
    EXPECT_TRUE(lines.contains(QStringLiteral("The hardware detected a framing error.")));
    EXPECT_EQ(lines.last(), QStringLiteral("RxBuffer 80% full"));
}

// Points whose position or altitude cannot be a fix on the earth are
// neither listed nor written; the read-out says how many there were.
TEST_F(DigiflyWindowTest, PointsOutsideTheEarthsRangesAreDropped)
{
    QList<digiflysim::Point> points = digiflysim::SimpleTrack(10);
    points[3].Lat = 2.0f;          // beyond the pole (radians)
    points[4].Lat = 0.8f;
    points[6].Altitude = 30000;    // too high
    points[7].Altitude = 1007;
    const QByteArray flight = digiflysim::Flight(10, 7, 2026, points);
    DigiflySim sim(line, Identification, digiflysim::LastFlightImage(flight), digiflysim::ChainImage({flight}));
    testkit::AnswerIgcHeaderDialog(dir.path(), &headerDialogs);
    TFormDigifly w;
    w.FormShow();
    Identify(w);
    w.bnLastTrack->click();
    EXPECT_TRUE(w.Memo1->toPlainText().contains(
        QStringLiteral("\n2 Punkte mit unmöglicher Position, Höhe oder Zeit verworfen")));
    w.ButtonAuswertung->click();
    const QStringList b =
        testkit::FileLines(loadedFlight().DownloadedIgcFile).filter(QRegularExpression(QStringLiteral("^B")));
    EXPECT_EQ(b.size(), 8);
}

// The driver sets the line it talks on: 38400 baud.
TEST(DigiflyDriverLine, SetsTheLineItTalksOn) { testkit::ExpectDriverSetsTheLine<DigiflyDriver>({.Baud = 38400}); }

// The fixed list: item 0 is no port; a stored port outside 1 .. 8 counts as 1.
TEST_F(DigiflyWindowTest, PortList)
{
    TFormDigifly w;
    w.FormShow();
    EXPECT_FALSE(w.LabelComErr->isVisibleTo(&w));
    w.ComboBoxCom->setCurrentIndex(0);
    w.ComboBoxComChange();
    EXPECT_TRUE(w.LabelComErr->isVisibleTo(&w));
    EXPECT_EQ(settingsObjects().SettingsIni.ReadInteger(Section, QStringLiteral("COM Port"), -1), 0);
    for (const int stored : {0, 9}) {
        settingsObjects().SettingsIni.WriteInteger(Section, QStringLiteral("COM Port"), stored);
        TFormDigifly again;
        again.FormShow();
        EXPECT_EQ(again.ComboBoxCom->currentText(), QStringLiteral("Com1"));
    }
}

// Closing the window in the middle of a reception stops it within one wait
// slice: the port is closed, nothing is decoded or written.
TEST_F(DigiflyWindowTest, ClosingTheWindowStopsTheReception)
{
    DigiflySim sim(line, Identification, digiflysim::LastFlightImage(flights[0]), digiflysim::ChainImage(flights));
    TFormDigifly w;
    w.FormShow();
    w.show();
    Identify(w);
    sim.PauseAfter = 100;
    sim.PauseMs = 400;
    qint64 closedAt = -1;
    clock.callAt(clock.nowMs() + 200, &w, [&] {
        closedAt = clock.nowMs();
        QTest::mouseClick(w.BitBtnClose, Qt::LeftButton);
    });
    w.bnAllTracks->click();
    ASSERT_GE(closedAt, 0);
    EXPECT_LE(clock.nowMs() - closedAt, DeviceWaitSliceMs);
    EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
    EXPECT_TRUE(w.Flights.empty());
    EXPECT_FALSE(w.ButtonAuswertung->isVisibleTo(&w));
    EXPECT_FALSE(loadedFlight().IgcDownloaded);
    EXPECT_FALSE(w.isVisible());
}

} // namespace
