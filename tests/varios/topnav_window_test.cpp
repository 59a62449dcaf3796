// The TopNavigator / XC-Trainer window against a simulated instrument that
// sends its transfer on an in-memory port in virtual time: the header in
// the memo, the faults reported, the listing and a signed IGC file for the
// main window; a transfer that stops, a pulled cable, a window closed in
// the middle of a transfer.

#include "fakeclock.h"
#include "windowport.h"
#include "mainprogram/devices/fixlistpanel.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/varios/aircotec/formtopnav.h"
#include "memorycomport.h"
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
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int SimPort = 35;

class TopNavWindowTest : public variotest::VarioWindowTest {
protected:
    void SetUp() override
    {
        VarioWindowTest::SetUp();
        settingsObjects().SettingsIni.WriteInteger(QStringLiteral("TopNav"), QStringLiteral("COM Port"), SimPort);
    }

    // The window receives whatever comes, in virtual time, until it has
    // evaluated it.
    void Receive(const std::function<bool()> &done) { ASSERT_TRUE(clock.runUntil(done)); }

    testkit::FakeDeviceClock clock;
    testkit::MemoryComPort comPort{SimPort, QStringLiteral("Prolific USB-Serial Controller")};
    testkit::InstrumentLine &line = comPort.line;
};

} // namespace

TEST_F(TopNavWindowTest, ReceivesATransferIntoASignedIgcFileForTheMainWindow)
{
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
        EXPECT_TRUE(testkit::WindowPort(w)->isOpen());   // listening
        EXPECT_EQ(line.baudRate(), 57600);
        EXPECT_TRUE(w.Memo1->toPlainText().startsWith(QStringLiteral("Anleitung.\n\nWählen Sie den COM Port")));
        topnavsim::SendTransfer(line, transfer);
        Receive([&] { return w.ButtonAuswertung->isVisibleTo(&w); });
        memo = w.Memo1->toPlainText().split(QLatin1Char('\n'));
        EXPECT_EQ(w.PanelText(2), QStringLiteral("Datenübertragung fehlerfrei beendet"));
        EXPECT_EQ(w.PanelText(1), QStringLiteral("Bytes empfangen: %1").arg(transfer.size()));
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
    TFormTopNav w;
    w.FormShow();

    // No "@" at all.
    line.send("just noise\r\n");
    Receive([&] { return !testkit::prompt().messages.isEmpty(); });
    EXPECT_EQ(testkit::prompt().messages.last().text, QStringLiteral("Fehler: Keine TopNavigator/XC-Trainer Daten"));
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Keine TopNavigator/XC-Trainer Daten"));

    // A skipped interval and a bad checksum are reported; the data stays.
    topnavsim::Options options;
    options.XcTrainer = false;
    options.LongRecords = true;
    options.SkipIntervalAt = 4;
    options.BadChecksumAt = 2;
    line.send(topnavsim::Transfer(options, topnavsim::MakeTrack(8, options.Interval)));
    Receive([&] { return w.ButtonAuswertung->isVisibleTo(&w); });
    const QString memo = w.Memo1->toPlainText();
    EXPECT_TRUE(memo.startsWith(QStringLiteral("TopNavigator FirmwareVersion: v1.604 SerNr. 6699\n")));
    EXPECT_EQ(memo.count(QStringLiteral("Fehler Zeitstempel")), 4);
    EXPECT_EQ(memo.count(QStringLiteral("Checksummenfehler")), 1);
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Fehler Zeitstempel"));
    ASSERT_EQ(w.State().Fixes.size(), 8u);
    EXPECT_EQ(w.State().Fixes[4].GpsAlt, 1754);
    EXPECT_TRUE(w.State().Error);

    // A header of another mode.
    testkit::prompt().messages.clear();
    line.send("@ab1604\r\n");
    Receive([&] { return !testkit::prompt().messages.isEmpty(); });
    EXPECT_EQ(testkit::prompt().messages.last().text, QStringLiteral("Keine TopNavigator/XC-Trainer Daten für Volantrix"));
}

// A transfer whose header is no header of this mode (another mode's, or one
// that stopped after its "@") brings nothing: the status bar does not say
// that it ended without fault.
TEST_F(TopNavWindowTest, AHeaderOfNoTransferIsNoFaultlessEnd)
{
    for (const QByteArray &sent : {QByteArray("@ab1604\r\n"), QByteArray("@")}) {
        SCOPED_TRACE(sent.constData());
        testkit::prompt().clear();
        TFormTopNav w;
        w.FormShow();
        line.send(sent);
        Receive([&] { return !testkit::prompt().messages.isEmpty(); });
        EXPECT_EQ(testkit::prompt().texts(), QStringList{QStringLiteral("Keine TopNavigator/XC-Trainer Daten für Volantrix")});
        EXPECT_EQ(w.PanelText(2), QStringLiteral("Keine TopNavigator/XC-Trainer Daten für Volantrix"));
        EXPECT_FALSE(w.ButtonAuswertung->isVisibleTo(&w));
    }
}

// A transfer that stops half-way (the line falls quiet) and one whose cable
// is pulled: what came is decoded and listed, the cut record waits.
TEST_F(TopNavWindowTest, ATransferThatStopsHalfWayKeepsWhatCame)
{
    topnavsim::Options options;
    const QByteArray transfer = topnavsim::Transfer(options, topnavsim::MakeTrack(20, options.Interval));
    const qsizetype half = 40 + 10 * 30 + 12;   // header, ten records, part of the eleventh
    for (const bool pull : {false, true}) {
        SCOPED_TRACE(pull ? "cable pulled" : "quiet");
        TFormTopNav w;
        w.FormShow();
        topnavsim::SendTransfer(line, transfer, 64, 2, 0, half);
        if (pull)
            clock.callAt(clock.nowMs() + 100, &w, [&] { line.pullCable(); });
        Receive([&] { return w.ButtonAuswertung->isVisibleTo(&w); });
        EXPECT_EQ(w.State().Fixes.size(), 10u);
        EXPECT_EQ(w.Driver().buffer().size(), 12);
        EXPECT_EQ(w.LabelComErr->isVisibleTo(&w), pull);
        // Listed, but not as the whole track.
        EXPECT_TRUE(w.Memo1->toPlainText().contains(QString::fromUtf8(TransferBrokeOffText)));
        EXPECT_EQ(w.PanelText(2), QString::fromUtf8(TransferBrokeOffText));
        EXPECT_TRUE(w.State().Error);
    }
}

// A transfer cut short is listed, but not as the whole track: Label2 says
// the transfer error instead of "Datenübertragung abgeschlossen" and keeps
// saying it beside the list, and the file has no G record.
TEST_F(TopNavWindowTest, ACutTransferIsNeitherFinishedNorSigned)
{
    topnavsim::Options options;
    const QByteArray transfer = topnavsim::Transfer(options, topnavsim::MakeTrack(20, options.Interval));
    const qsizetype half = 40 + 10 * 30 + 12;   // header, ten records, part of the eleventh
    bool warned = false;
    testkit::AnswerIgcHeaderDialogNotingWarning(dir.path(), &warned);
    TFormTopNav w;
    w.FormShow();
    topnavsim::SendTransfer(line, transfer, 64, 2, 0, half);
    Receive([&] { return w.ButtonAuswertung->isVisibleTo(&w); });
    EXPECT_TRUE(w.Label2->isVisibleTo(&w));
    EXPECT_EQ(w.Label2->text(), QString::fromUtf8(TransferBrokeOffText));
    w.ButtonAuswertung->click();
    EXPECT_TRUE(w.Label2->isVisibleTo(&w));
    w.ListPanel->ButtonFertig->click();
    const QString file = testkit::ExpectSavedAsIncomplete(warned, w.Label1->text());
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(testkit::FileLines(file).filter(QRegularExpression(QStringLiteral("^B"))).size(), 10);
}

// A fix that no fix on the earth can be is left out of the list, and so of
// the file, and the memo says how many there were.
TEST_F(TopNavWindowTest, ImpossibleFixesAreLeftOutAndCounted)
{
    topnavsim::Options options;
    std::vector<topnavsim::Fix> track = topnavsim::MakeTrack(10, options.Interval);
    track[4].Altitude = 30000;
    TFormTopNav w;
    w.FormShow();
    line.send(topnavsim::Transfer(options, track));
    Receive([&] { return w.ButtonAuswertung->isVisibleTo(&w); });
    ASSERT_EQ(w.State().Fixes.size(), 9u);
    EXPECT_EQ(w.State().Fixes[4].Number, 6);
    EXPECT_TRUE(w.Memo1->toPlainText().contains(
        QStringLiteral("1 Punkte mit unmöglicher Position, Höhe oder Zeit verworfen")));
    w.ButtonAuswertung->click();
    EXPECT_EQ(w.ListPanel->CheckListBoxPunkte->count(), 9);
}

// The window shows and saves the driver's one verdict on a transfer. A fix
// dropped as impossible is the instrument's, not the line's, and more
// records than announced miss nothing: whole, signed. A record whose
// checksum does not hold, or fewer records than announced, are listed, but
// not as the whole track.
TEST_F(TopNavWindowTest, TheTransfersOneVerdictReachesLabelAndFile)
{
    const struct {
        const char *what;
        int impossibleAt;   // fix index 30000 m up
        int announced;      // -1: as many as sent
        int badChecksumAt;
        bool whole;
        int listed;
    } cases[] = {
        {"a fix 30000 m up", 4, -1, -1, true, 9},
        {"more records than announced", -1, 8, -1, true, 10},
        {"a record's checksum wrong", -1, -1, 3, false, 10},
        {"fewer records than announced", -1, 12, -1, false, 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testkit::prompt().clear();
        topnavsim::Options options;
        options.AnnouncedOverride = c.announced;
        options.BadChecksumAt = c.badChecksumAt;
        std::vector<topnavsim::Fix> track = topnavsim::MakeTrack(10, options.Interval);
        if (c.impossibleAt >= 0)
            track[size_t(c.impossibleAt)].Altitude = 30000;
        const QByteArray transfer = topnavsim::Transfer(options, track);
        // The driver's verdict is the case's.
        ASSERT_EQ(DecodeTopNavTransfer(transfer).Whole(), c.whole);
        bool warned = false;
        testkit::AnswerIgcHeaderDialogNotingWarning(dir.path(), &warned);
        TFormTopNav w;
        w.FormShow();
        line.send(transfer);
        Receive([&] { return w.ButtonAuswertung->isVisibleTo(&w); });
        EXPECT_EQ(w.Label2->text(), c.whole ? QStringLiteral("Datenübertragung abgeschlossen")
                                            : QString::fromUtf8(TransferBrokeOffText));
        w.ButtonAuswertung->click();
        EXPECT_EQ(w.ListPanel->CheckListBoxPunkte->count(), c.listed);
        w.ListPanel->ButtonFertig->click();
        if (c.whole) {
            EXPECT_FALSE(warned);
            variotest::ExpectSignedFileTheMainWindowReads(c.listed);
        } else {
            testkit::ExpectSavedAsIncomplete(warned, w.Label1->text());
        }
        w.FormClose();
    }
}

// Closing the window in the middle of a transfer stops the reception within
// one wait slice: the port closed, nothing decoded or written.
TEST_F(TopNavWindowTest, ClosingTheWindowStopsAReception)
{
    topnavsim::Options options;
    const QByteArray transfer = topnavsim::Transfer(options, topnavsim::MakeTrack(200, options.Interval));
    TFormTopNav w;
    w.FormShow();
    w.show();
    topnavsim::SendTransfer(line, transfer, 32, 20);
    qint64 closedAt = -1;
    bool baudChanged = false;
    clock.callAt(clock.nowMs() + 500, &w, [&] {
        QTest::mouseClick(w.ComboBoxBaud, Qt::LeftButton);
        baudChanged = w.ComboBoxBaud->view()->isVisible();
        closedAt = clock.nowMs();
        QTest::mouseClick(w.BitBtnClose, Qt::LeftButton);
    });
    ASSERT_TRUE(clock.runUntil([&] { return closedAt >= 0 && !w.OperationRunning(); }));
    EXPECT_LE(clock.nowMs() - closedAt, DeviceWaitSliceMs);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(baudChanged);
    EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
    EXPECT_TRUE(w.State().Fixes.empty());
    EXPECT_FALSE(w.ButtonAuswertung->isVisibleTo(&w));
    EXPECT_FALSE(loadedFlight().IgcDownloaded);
}
