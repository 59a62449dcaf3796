// The MLR and Log_it! window against the simulated "$PMLR" instrument on a
// pseudo-terminal: identification, read-out, the listing and a signed IGC
// file for the main window; the Log_it!'s repetitions and the faults.

#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/devices/fixlistpanel.h"
#include "mainprogram/varios/mlr/formmlr.h"
#include "ptyinstrument.h"
#include "scriptedprompt.h"
#include "tests/varios/sims/pmlrsim.h"
#include "variotestkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

constexpr int SimPort = 33;
constexpr int WaitMs = 60000;   // device clock
const QDateTime Start(QDate(2011, 3, 3), QTime(10, 0, 0), Qt::UTC);

class MlrWindowTest : public variotest::VarioWindowTest {
protected:
    void SetUp() override
    {
        VarioWindowTest::SetUp();
        mlrState() = PmlrUnitState();
        line.registerComPort(SimPort, QStringLiteral("Prolific USB-Serial Controller"));
        settingsObjects().SettingsIni.WriteInteger(QStringLiteral("MLR"), QStringLiteral("COM Port"), SimPort);
    }

    static void Identify(TFormMLR &w)
    {
        w.ButtonSN->click();
        ASSERT_TRUE(WaitUntil([&] { return w.ButtonStart->isVisibleTo(&w); }, WaitMs));
    }
    static void ReadOut(TFormMLR &w)
    {
        w.ButtonStart->click();
        ASSERT_TRUE(WaitUntil([&] { return w.ButtonSN->isVisibleTo(&w); }, WaitMs));
    }

    testkit::PtyInstrument line;
};

} // namespace

// The main road: the menu's show routine, identification, read-out at the
// stored speed, listing, the header dialog, a signed file the main window
// opens.
TEST_F(MlrWindowTest, ReadsAnMlrIntoASignedIgcFileForTheMainWindow)
{
    testkit::ScaledDeviceClock clock;
    const std::vector<pmlrsim::Fix> track = pmlrsim::MakeTrack(120, Start);
    pmlrsim::Instrument sim(line, pmlrsim::Options(), track);
    AnswerHeaderDialog();

    QString label1;
    testkit::prompt().onDialog(QStringLiteral("TFormMLR"), [&](QDialog &dialog) {
        auto &w = static_cast<TFormMLR &>(dialog);
        EXPECT_EQ(w.ComboBoxCom->currentText(), QStringLiteral("COM33"));
        EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("MLR/Log_it! auslesen    ")));
        EXPECT_TRUE(w.Memo1->toPlainText().startsWith(QStringLiteral("Anleitung\n\nPrüfe, ob der richtige COM-Port")));
        EXPECT_FALSE(w.ComboBoxBaud->isVisibleTo(&w));
        Identify(w);
        EXPECT_EQ(w.Label1->text(), QStringLiteral("ARecord: AXVT MLR MLR-Q1 V1.23"));
        EXPECT_EQ(w.ComboBoxBaud->count(), 2);
        EXPECT_EQ(w.ComboBoxBaud->currentText(), QStringLiteral("38400 bps"));
        EXPECT_FALSE(w.findChild<QPushButton *>(QStringLiteral("ButtonErase"))->isVisibleTo(&w));
        ReadOut(w);
        EXPECT_EQ(line.baudRate(), 4800);   // back for the end sentence
        EXPECT_TRUE(w.ButtonAuswertung->isVisibleTo(&w));
        EXPECT_FALSE(w.Label2->text().contains(QStringLiteral("Übertragungsfehler")));
        // Every n-th fix in the memo, n from the record count.
        EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("    1. Punkt:  03.03.2011 10:00:00 UTC   N ")));
        w.ButtonAuswertung->click();
        TFixListPanel &p = *w.ListPanel;
        EXPECT_EQ(p.CheckListBoxPunkte->count(), 120);
        EXPECT_TRUE(p.CheckListBoxPunkte->item(0)->text().endsWith(QStringLiteral("1000 m   Rec. start")));
        EXPECT_FALSE(p.CheckListBoxPunkte->item(1)->text().contains(QStringLiteral("Rec. start")));
        p.SetEntryChecked(0, false);
        p.ButtonFertig->click();
        label1 = w.Label1->text();
        w.BitBtnClose->click();
        return w.result();
    });
    variotest::ShowFromDeviceMenu("ShowMLR");

    EXPECT_EQ(headerDialogs, 1);
    // The end sentence after the identification, after the end record and
    // when the read-out is evaluated.
    EXPECT_EQ(sim.sentences(), (QList<QByteArray>{"$PMLR,26,01,01,0339", "$PMLR,06,00,02A9", "$PMLR,24,02,0101,0399",
                                                  "$PMLR,06,00,02A9", "$PMLR,06,00,02A9"}));
    const QString file = dir.file(QStringLiteral("133XABC1.igc"));
    EXPECT_EQ(label1, QStringLiteral("igc-Datei geschrieben (signiert) ") + file);
    const QStringList lines = testkit::FileLines(file);
    ASSERT_GE(lines.size(), 10);
    EXPECT_EQ(lines[0], QStringLiteral("AXVT MLR MLR-Q1 V1.23"));
    EXPECT_EQ(lines[1], QStringLiteral("HFDTE030311"));
    EXPECT_TRUE(lines.contains(QStringLiteral("HODTM100GPSDATUM: WGS-84")));
    const QStringList b = lines.filter(QRegularExpression(QStringLiteral("^B")));
    ASSERT_EQ(b.size(), 119);
    EXPECT_EQ(b[0], QStringLiteral("B1000014730006N01115012EA0000001001"));
    variotest::ExpectSignedFileTheMainWindowReads(119);
}

// A Log_it! at 4800 baud: the sentence with its own sum, the record lost
// in the first pass comes with the second, and the flash can be erased.
TEST_F(MlrWindowTest, LogItFillsTheGapsOnASecondPassAndErasesItsFlash)
{
    testkit::ScaledDeviceClock clock;
    settingsObjects().SettingsIni.WriteInteger(QStringLiteral("MLR"), QStringLiteral("COM Speed MLR"), 0);
    pmlrsim::Options options;
    options.Identity = "LOG_IT 1.0";
    options.Lost = {{4, 1}};
    const std::vector<pmlrsim::Fix> track = pmlrsim::MakeTrack(95, Start);
    pmlrsim::Instrument sim(line, options, track);

    TFormMLR w;
    w.FormShow();
    Identify(w);
    EXPECT_EQ(w.Label1->text(), QStringLiteral("ARecord: AXVT RUAG LOG_IT 1.0"));
    ASSERT_EQ(w.ComboBoxBaud->count(), 4);
    EXPECT_EQ(w.ComboBoxBaud->currentText(), QStringLiteral("4800 bps"));
    EXPECT_TRUE(w.ButtonErase->isVisibleTo(&w));
    ReadOut(w);
    EXPECT_EQ(sim.passes(), 2);
    EXPECT_EQ(sim.sentences().count("$PMLR,24,02,0110,0388"), 2);
    // The Log_it! gets no end sentence after its records, only at the end.
    EXPECT_EQ(sim.sentences().count("$PMLR,06,00,02A9"), 2);
    EXPECT_FALSE(w.Label2->text().contains(QStringLiteral("Übertragungsfehler")));
    ASSERT_EQ(mlrState().Fixes.size(), track.size());
    w.ButtonAuswertung->click();
    EXPECT_TRUE(w.ListPanel->CheckListBoxPunkte->item(3)->text().endsWith(QStringLiteral(" 7 Sats  ")));

    testkit::prompt().answer(rtl::Ok);
    w.ButtonErase->click();
    ASSERT_TRUE(line.waitForReceived("$PMLR,99,00,02B5", 5000));
    EXPECT_EQ(testkit::prompt().messages.last().text,
              QStringLiteral("Soll der Track-Speicher des Log_it! wirklich gelöscht werden?"));
    EXPECT_EQ(testkit::prompt().messages.last().caption, QStringLiteral("Löschen bestätigen"));
}

// A record that never comes: three passes, then the warning, and what came
// before the gap is offered.
TEST_F(MlrWindowTest, LogItStopsAfterThreePassesWithTheWarning)
{
    testkit::ScaledDeviceClock clock;
    pmlrsim::Options options;
    options.Identity = "LOG_IT 1.0";
    options.Lost = {{4, 100}};
    pmlrsim::Instrument sim(line, options, pmlrsim::MakeTrack(60, Start));

    TFormMLR w;
    w.FormShow();
    Identify(w);
    ReadOut(w);
    EXPECT_EQ(sim.passes(), 3);
    EXPECT_EQ(w.Label2->text(), QString::fromUtf8(PmlrIncompleteText));
    EXPECT_EQ(mlrState().Fixes.size(), 20u);
    EXPECT_TRUE(w.ButtonAuswertung->isVisibleTo(&w));
    // The next read-out keeps the table and goes on filling it.
    EXPECT_TRUE(mlrState().Receiver.Error);
}

// A SKYTRAXX without a checksum ("?:"): two speeds, no erase button.
TEST_F(MlrWindowTest, SkytraxxWithTheChecksumJokerIsIdentified)
{
    testkit::ScaledDeviceClock clock;
    pmlrsim::Options options;
    options.Identity = "SKYTRAXX 2.0";
    options.IdChecksum = "?:";
    pmlrsim::Instrument sim(line, options, {});
    TFormMLR w;
    w.FormShow();
    Identify(w);
    EXPECT_EQ(mlrState().ARecord, QStringLiteral("AXVT SKYTRAXX SKYTRAXX 2.0"));
    EXPECT_EQ(w.ComboBoxBaud->count(), 2);
    EXPECT_FALSE(w.ButtonErase->isVisibleTo(&w));
}

TEST_F(MlrWindowTest, LineErrorsShowOnlyWithShowRx)
{
    TFormMLR w;
    w.FormShow();
    w.Memo1->clear();
    w.VaComm1Error(0x0010);
    EXPECT_TRUE(w.Memo1->toPlainText().isEmpty());
    w.ShowRx->setChecked(true);
    w.VaComm1Error(0x0010);
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("The hardware detected a break condition."));
}

TEST_F(MlrWindowTest, SilenceNmeaAndAbort)
{
    testkit::ScaledDeviceClock clock;
    pmlrsim::Options options;
    options.Silent = true;
    auto sim = std::make_unique<pmlrsim::Instrument>(line, options, std::vector<pmlrsim::Fix>());
    TFormMLR w;
    w.FormShow();
    w.ButtonSN->click();
    ASSERT_TRUE(WaitUntil([&] { return w.ButtonSN->isVisibleTo(&w); }, WaitMs));
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("MLR / Log_it! antwortet nicht!!!"));
    ASSERT_TRUE(WaitUntil([&] { return w.Memo1->toPlainText().contains(QStringLiteral("NMEA")); }, WaitMs));
    EXPECT_TRUE(w.Memo1->toPlainText().endsWith(
        QStringLiteral(" Bitte SERIELLER PORT, DATENEINGANG auf NMEA stellen und noch einmal versuchen")));

    // An instrument that sends NMEA sentences: only the hint.
    sim.reset();
    options.Silent = false;
    options.NmeaOnly = true;
    sim = std::make_unique<pmlrsim::Instrument>(line, options, std::vector<pmlrsim::Fix>());
    w.ButtonSN->click();
    ASSERT_TRUE(WaitUntil([&] { return w.Memo1->toPlainText().contains(QStringLiteral("NMEA stellen")); }, WaitMs));
    EXPECT_FALSE(w.Memo1->toPlainText().contains(QStringLiteral("antwortet nicht")));
    EXPECT_FALSE(w.ButtonSN->isVisibleTo(&w));

    // "Com Abbruch" ends the conversation.
    EXPECT_TRUE(w.ComAbbruch->isVisibleTo(&w));
    w.ComAbbruch->click();
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Kommunikation abgebrochen"));
    EXPECT_TRUE(w.ButtonSN->isVisibleTo(&w));
    EXPECT_FALSE(w.ComAbbruch->isVisibleTo(&w));
    EXPECT_FALSE(w.ButtonStart->isVisibleTo(&w));
    EXPECT_TRUE(line.waitForReceived("$PMLR,06,00,02A9", 5000));
}

// A damaged record and a cable pulled half-way: the warning, and the fixes
// before the first missing record are offered.
TEST_F(MlrWindowTest, DamagedRecordsAndAPulledCableEndWithTheWarning)
{
    testkit::ScaledDeviceClock clock;
    {
        pmlrsim::Options options;
        options.DamagedRecord = 5;
        pmlrsim::Instrument sim(line, options, pmlrsim::MakeTrack(100, Start));
        TFormMLR w;
        w.FormShow();
        Identify(w);
        ReadOut(w);
        EXPECT_EQ(w.Label2->text(), QString::fromUtf8(PmlrIncompleteText));
        EXPECT_EQ(mlrState().Fixes.size(), 30u);
        EXPECT_TRUE(w.ButtonAuswertung->isVisibleTo(&w));
        EXPECT_EQ(sim.passes(), 1);   // an MLR repeats nothing by itself
    }
    mlrState() = PmlrUnitState();
    pmlrsim::Options options;
    options.StopAfterRecords = 6;
    pmlrsim::Instrument sim(line, options, pmlrsim::MakeTrack(100, Start));
    TFormMLR w;
    w.FormShow();
    Identify(w);
    w.ButtonStart->click();
    ASSERT_TRUE(WaitUntil([&] { return sim.recordsSent() >= 7 && mlrState().Receiver.MaxRecord >= 7; }, WaitMs));
    line.pullCable();
    ASSERT_TRUE(WaitUntil([&] { return w.ButtonSN->isVisibleTo(&w); }, WaitMs));
    EXPECT_EQ(w.Label2->text(), QString::fromUtf8(PmlrIncompleteText));
    // The last record before the end is dropped as the end record would be.
    EXPECT_EQ(mlrState().Fixes.size(), 50u);
}
