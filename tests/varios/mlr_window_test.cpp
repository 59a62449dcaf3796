// The MLR and Log_it! window against the simulated "$PMLR" instrument on an
// in-memory port in virtual time: identification, read-out, the listing and
// a signed IGC file for the main window; the Log_it!'s repetitions, its
// erase button, the faults, the port chooser, and what "Com Abbruch" and
// closing the window stop.

#include "fakeclock.h"
#include "windowport.h"
#include "mainprogram/devices/fixlistpanel.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/varios/aircotec/formtopnav.h"
#include "mainprogram/varios/mlr/formmlr.h"
#include "mainprogram/varios/mlr/renschler.h"
#include "mainprogram/windowbase/commandnames.h"
#include "memorycomport.h"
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
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

constexpr int SimPort = 33;
const QDateTime Start(QDate(2011, 3, 3), QTime(10, 0, 0), Qt::UTC);
constexpr char EndSentence[] = "$PMLR,06,00,02A9";
constexpr char EraseSentence[] = "$PMLR,99,00,02B5";

class MlrWindowTest : public variotest::VarioWindowTest {
protected:
    void SetUp() override
    {
        VarioWindowTest::SetUp();
        settingsObjects().SettingsIni.WriteInteger(QStringLiteral("MLR"), QStringLiteral("COM Port"), SimPort);
    }

    // The identification runs inside the click; "Track auslesen" comes a
    // moment later.
    void Identify(TFormMLR &w)
    {
        w.ButtonSN->click();
        ASSERT_TRUE(clock.runUntil([&] { return w.ButtonStart->isVisibleTo(&w); }));
    }
    // The read-out runs to its end inside the click.
    static void ReadOut(TFormMLR &w)
    {
        w.ButtonStart->click();
        ASSERT_TRUE(w.ButtonSN->isVisibleTo(&w));
    }
    int StoredPort() const
    {
        return settingsObjects().SettingsIni.ReadInteger(QStringLiteral("MLR"), QStringLiteral("COM Port"), -1);
    }

    testkit::FakeDeviceClock clock;
    testkit::MemoryComPort comPort{SimPort, QStringLiteral("Prolific USB-Serial Controller")};
    testkit::InstrumentLine &line = comPort.line;
};

} // namespace

// The main road: the menu's show routine, identification, read-out at the
// stored speed, listing, the header dialog, a signed file the main window
// opens.
TEST_F(MlrWindowTest, ReadsAnMlrIntoASignedIgcFileForTheMainWindow)
{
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

    // The read-out sentence goes at 4800 baud, the end sentence after the
    // end record at the read-out's speed, the last one at 4800 again.
    const QList<int> bauds = sim.sentenceBauds();
    ASSERT_GE(bauds.size(), 5);
    EXPECT_EQ(bauds.mid(2), (QList<int>{4800, 38400, 4800}));
    EXPECT_EQ(headerDialogs, 1);
    // The end sentence after the identification, after the end record and
    // when the read-out is evaluated.
    EXPECT_EQ(sim.sentences(), (QList<QByteArray>{"$PMLR,26,01,01,0339", EndSentence, "$PMLR,24,02,0101,0399",
                                                  EndSentence, EndSentence}));
    EXPECT_EQ(sim.sentenceBauds().mid(0, 3), (QList<int>{4800, 4800, 4800}));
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

// A fix that no fix on the earth can be is left out of the list, and so of
// the file, and the memo says how many there were.
TEST_F(MlrWindowTest, ImpossibleFixesAreLeftOutAndCounted)
{
    std::vector<pmlrsim::Fix> track = pmlrsim::MakeTrack(30, Start);
    track[7].Lat = pmlrsim::CircleUnits(180.0);
    track[8].Seconds = 0xFFFFFFF0u;   // in 2116
    pmlrsim::Instrument sim(line, pmlrsim::Options(), track);
    TFormMLR w;
    w.FormShow();
    Identify(w);
    ReadOut(w);
    ASSERT_EQ(w.State().Fixes.size(), 28u);
    EXPECT_EQ(w.State().Fixes[7].Number, 10);
    EXPECT_TRUE(w.Memo1->toPlainText().endsWith(
        QStringLiteral("2 Punkte mit unmöglicher Position, Höhe oder Zeit verworfen")));
    w.ButtonAuswertung->click();
    EXPECT_EQ(w.ListPanel->CheckListBoxPunkte->count(), 28);
}

// The drivers set the line their instruments need when the window hands
// them the port.
TEST_F(MlrWindowTest, TheDriversSetTheLine)
{
    for (const char *section : {"Renschler", "TopNav"})
        settingsObjects().SettingsIni.WriteInteger(QString::fromLatin1(section), QStringLiteral("COM Port"), SimPort);
    const auto expectLine = [&](TDeviceWindow &w, int baud, bool dtr) {
        SCOPED_TRACE(w.objectName().toStdString());
        EXPECT_EQ(comPort.instrument.baudRate(), baud);
        EXPECT_EQ(comPort.instrument.dtr(), dtr);
        EXPECT_FALSE(comPort.instrument.rts());
        EXPECT_EQ(testkit::WindowPort(w)->flowControl(), DeviceFlowControl::None);
    };
    {
        TFormMLR w;
        w.FormShow();
        ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
        expectLine(w, 4800, true);
    }
    {
        TRenschler w;
        w.FormShow();   // the port is tested and closed again
        ASSERT_EQ(comPort.opens, 2);
        expectLine(w, 4800, false);
    }
    {
        TFormTopNav w;
        w.FormShow();   // listening at the stored speed
        ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
        expectLine(w, 57600, true);
    }
}

// The show routine keeps the instrument's state from one showing to the
// next, without what showing resets.
TEST_F(MlrWindowTest, TheStateOutlivesTheWindow)
{
    PmlrUnitState state;
    pmlrsim::Instrument sim(line, pmlrsim::Options(), pmlrsim::MakeTrack(30, Start));
    {
        TFormMLR w(&state);
        w.FormShow();
        Identify(w);
        ReadOut(w);
    }
    EXPECT_EQ(state.Fixes.size(), 30u);
    TFormMLR again(&state);
    again.FormShow();
    EXPECT_EQ(state.Fixes.size(), 30u);
    EXPECT_TRUE(state.ReadOut.ARecord.isEmpty());
    EXPECT_FALSE(again.ButtonStart->isVisibleTo(&again));
}

// A Log_it! at 4800 baud: the sentence with its own sum, the record lost
// in the first pass comes with the second, and the flash can be erased.
TEST_F(MlrWindowTest, LogItFillsTheGapsOnASecondPassAndErasesItsFlash)
{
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
    EXPECT_EQ(sim.sentences().count(EndSentence), 2);
    EXPECT_FALSE(w.Label2->text().contains(QStringLiteral("Übertragungsfehler")));
    ASSERT_EQ(w.State().Fixes.size(), track.size());
    w.ButtonAuswertung->click();
    EXPECT_TRUE(w.ListPanel->CheckListBoxPunkte->item(3)->text().endsWith(QStringLiteral(" 7 Sats  ")));

    testkit::prompt().answer(rtl::Ok);
    w.ButtonErase->click();
    EXPECT_TRUE(sim.erased());
    EXPECT_EQ(sim.sentences().last(), EraseSentence);
    EXPECT_EQ(testkit::prompt().messages.last().text,
              QStringLiteral("Soll der Track-Speicher des Log_it! wirklich gelöscht werden?"));
    EXPECT_EQ(testkit::prompt().messages.last().caption, QStringLiteral("Löschen bestätigen"));
}

// The erase is a command like the others: gone while the Log_it! reads out,
// and gone when the next identification finds another instrument.
TEST_F(MlrWindowTest, TheLogItEraseGoesNowhereElse)
{
    pmlrsim::Options options;
    options.Identity = "LOG_IT 1.0";
    options.RecordSpacingMs = 100;
    auto sim = std::make_unique<pmlrsim::Instrument>(line, options, pmlrsim::MakeTrack(60, Start));
    testkit::prompt().answer(rtl::Ok);
    TFormMLR w;
    w.FormShow();
    w.show();
    Identify(w);
    ASSERT_TRUE(w.ButtonErase->isVisible());

    bool eraseShown = true;
    clock.callAt(clock.nowMs() + 400, &w, [&] {
        eraseShown = w.ButtonErase->isVisible();
        QTest::mouseClick(w.ButtonErase, Qt::LeftButton);
    });
    ReadOut(w);
    EXPECT_FALSE(eraseShown);
    EXPECT_FALSE(sim->sentences().contains(EraseSentence));
    EXPECT_TRUE(w.ButtonErase->isVisible());   // back with the read-out's end

    // Another instrument on the line: no erase for it.
    sim.reset();
    options.Identity = "MLR-Q1 V1.23";
    sim = std::make_unique<pmlrsim::Instrument>(line, options, pmlrsim::MakeTrack(60, Start));
    Identify(w);
    EXPECT_FALSE(w.ButtonErase->isVisible());
    w.ButtonEraseClick();
    EXPECT_FALSE(sim->sentences().contains(EraseSentence));
}

// A record that never comes: three passes, then the warning, and what came
// before the gap is offered.
TEST_F(MlrWindowTest, LogItStopsAfterThreePassesWithTheWarning)
{
    pmlrsim::Options options;
    options.Identity = "LOG_IT 1.0";
    options.Lost = {{4, 100}};
    pmlrsim::Instrument sim(line, options, pmlrsim::MakeTrack(60, Start));

    TFormMLR w;
    w.FormShow();
    Identify(w);
    ReadOut(w);
    EXPECT_EQ(sim.passes(), 3);
    EXPECT_EQ(w.Label2->text(), QString::fromUtf8(TransferBrokeOffText));
    EXPECT_EQ(w.State().Fixes.size(), 20u);
    EXPECT_TRUE(w.ButtonAuswertung->isVisibleTo(&w));
    // The next read-out keeps the table and goes on filling it.
    EXPECT_TRUE(w.State().ReadOut.Receiver.Error);
}

// A read-out with records missing offers the fixes before the first gap,
// but not as a whole flight: the warning stays beside the list, the
// transfer error is said before the header dialog, the file has no G
// record, and the Log_it!'s erase says first that the read-out was
// incomplete.
TEST_F(MlrWindowTest, FixesBeforeAGapAreNoSignedFlight)
{
    const struct {
        const char *identity;
        int damaged;
        std::map<int, int> lost;
        size_t fixes;
    } cases[] = {
        {"MLR-Q1 V1.23", 5, {}, 30},
        {"LOG_IT 1.0", -1, {{4, 100}}, 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.identity);
        pmlrsim::Options options;
        options.Identity = c.identity;
        options.DamagedRecord = c.damaged;
        options.Lost = c.lost;
        pmlrsim::Instrument sim(line, options, pmlrsim::MakeTrack(100, Start));
        testkit::prompt().clear();
        bool warned = false;
        testkit::AnswerIgcHeaderDialogNotingWarning(dir.path(), &warned);
        TFormMLR w;
        w.FormShow();
        Identify(w);
        ReadOut(w);
        ASSERT_EQ(w.State().Fixes.size(), c.fixes);
        w.ButtonAuswertung->click();
        EXPECT_TRUE(w.Label2->isVisibleTo(&w));
        EXPECT_EQ(w.Label2->text(), QString::fromUtf8(TransferBrokeOffText));
        w.ListPanel->ButtonFertig->click();
        const QString file = testkit::ExpectSavedAsIncomplete(warned, w.Label1->text());
        ASSERT_FALSE(file.isEmpty());
        EXPECT_EQ(size_t(testkit::FileLines(file).filter(QRegularExpression(QStringLiteral("^B"))).size()), c.fixes);
        EXPECT_TRUE(w.Label2->isVisibleTo(&w));

        const bool logIt = QByteArray(c.identity).startsWith("LOG_IT");
        EXPECT_EQ(w.ButtonErase->isVisibleTo(&w), logIt);
        if (!logIt)
            continue;
        testkit::prompt().clear();
        testkit::prompt().answer(rtl::Cancel);
        w.ButtonErase->click();
        EXPECT_EQ(testkit::prompt().texts(),
                  QStringList{testkit::IncompleteReadOutNotice()
                              + QStringLiteral("Soll der Track-Speicher des Log_it! wirklich gelöscht werden?")});
        EXPECT_FALSE(sim.sentences().contains(EraseSentence));
    }
}

// An erase of the Log_it!'s flash that completed ends the warning of a
// read-out with records missing, kept from one showing to the next; one
// that failed (no identification, so nothing went out) or was cancelled
// does not.
TEST_F(MlrWindowTest, ACompletedLogItEraseEndsTheWarning)
{
    // An identification that comes has shown "Track auslesen" by then.
    constexpr qint64 IdentifiedWithinMs = 5000;
    registerVarioWindows();
    std::optional<pmlrsim::Instrument> sim;
    const testkit::EraseWarningSteps<TFormMLR> steps{
        [this](TFormMLR &w) {
            Identify(w);
            ReadOut(w);
        },
        [this](TFormMLR &w) {
            w.ButtonSN->click();
            clock.runUntil([&] { return w.ButtonStart->isVisibleTo(&w); }, IdentifiedWithinMs);
            w.ButtonErase->click();
        },
        [](TFormMLR &w) -> QPushButton & { return *w.ButtonErase; },
        QStringLiteral("Soll der Track-Speicher des Log_it! wirklich gelöscht werden?")};
    const auto instrument = [&](testkit::Answering answering) {
        pmlrsim::Options options;
        options.Identity = "LOG_IT 1.0";
        options.Silent = answering == testkit::Answering::Nothing;
        if (answering == testkit::Answering::ReadOutCut)
            options.Lost = {{4, 100}};
        sim.emplace(line, options, pmlrsim::MakeTrack(60, Start));
    };
    testkit::ExpectACompletedEraseEndsTheWarning<TFormMLR>(ShowRoutines::ShowMLR, steps, instrument);
    clearRegistries();
}

// A SKYTRAXX without a checksum ("?:"): two speeds, no erase button.
TEST_F(MlrWindowTest, SkytraxxWithTheChecksumJokerIsIdentified)
{
    pmlrsim::Options options;
    options.Identity = "SKYTRAXX 2.0";
    options.IdChecksum = "?:";
    pmlrsim::Instrument sim(line, options, {});
    TFormMLR w;
    w.FormShow();
    Identify(w);
    EXPECT_EQ(w.State().ReadOut.ARecord, QStringLiteral("AXVT SKYTRAXX SKYTRAXX 2.0"));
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

// Silence: "antwortet nicht" after 1.5 s with the buttons back and the empty
// track said, the NMEA hint at 3 s. An instrument that talks NMEA gives no
// answer either: the same, and "Com Abbruch" ends the conversation before.
TEST_F(MlrWindowTest, SilenceNmeaAndAbort)
{
    for (const bool nmea : {false, true}) {
        SCOPED_TRACE(nmea ? "NMEA" : "silent");
        pmlrsim::Options options;
        options.Silent = !nmea;
        options.NmeaOnly = nmea;
        pmlrsim::Instrument sim(line, options, std::vector<pmlrsim::Fix>());
        TFormMLR w;
        w.FormShow();
        const qint64 t0 = clock.nowMs();
        w.ButtonSN->click();
        EXPECT_EQ(clock.nowMs() - t0, 1500);
        EXPECT_TRUE(w.ButtonSN->isVisibleTo(&w));
        EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("MLR / Log_it! antwortet nicht!!!"));
        EXPECT_TRUE(w.Label2->isVisibleTo(&w));
        EXPECT_EQ(w.Label2->text(), QStringLiteral("Dieser Track enthält keine Datenpunkte!!"));
        EXPECT_EQ(sim.sentences().last(), EndSentence);
        ASSERT_TRUE(clock.runUntil([&] { return w.Memo1->toPlainText().contains(QStringLiteral("NMEA")); }));
        EXPECT_EQ(clock.nowMs() - t0, 3000);
        EXPECT_TRUE(w.Memo1->toPlainText().endsWith(
            QStringLiteral(" Bitte SERIELLER PORT, DATENEINGANG auf NMEA stellen und noch einmal versuchen")));
    }

    // "Com Abbruch" while the instrument talks NMEA ends the conversation.
    pmlrsim::Options options;
    options.NmeaOnly = true;
    pmlrsim::Instrument sim(line, options, std::vector<pmlrsim::Fix>());
    TFormMLR w;
    w.FormShow();
    w.show();
    bool snHidden = false, abortShown = false;
    const qint64 t1 = clock.nowMs();
    clock.callAt(t1 + 1000, &w, [&] {
        snHidden = !w.ButtonSN->isVisible();
        abortShown = w.ComAbbruch->isVisible();
        QTest::mouseClick(w.ComAbbruch, Qt::LeftButton);
    });
    w.ButtonSN->click();
    EXPECT_LE(clock.nowMs() - (t1 + 1000), DeviceWaitSliceMs);
    EXPECT_TRUE(snHidden);
    EXPECT_TRUE(abortShown);
    EXPECT_FALSE(w.Memo1->toPlainText().contains(QStringLiteral("antwortet nicht")));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Kommunikation abgebrochen"));
    EXPECT_TRUE(w.ButtonSN->isVisibleTo(&w));
    EXPECT_FALSE(w.ComAbbruch->isVisibleTo(&w));
    EXPECT_FALSE(w.ButtonStart->isVisibleTo(&w));
    EXPECT_EQ(sim.sentences().last(), EndSentence);
    EXPECT_TRUE(testkit::WindowPort(w)->isOpen());
}

// A damaged record and a cable pulled half-way: the warning, and the fixes
// before the first missing record are offered.
TEST_F(MlrWindowTest, DamagedRecordsAndAPulledCableEndWithTheWarning)
{
    {
        pmlrsim::Options options;
        options.DamagedRecord = 5;
        pmlrsim::Instrument sim(line, options, pmlrsim::MakeTrack(100, Start));
        TFormMLR w;
        w.FormShow();
        Identify(w);
        ReadOut(w);
        EXPECT_EQ(w.Label2->text(), QString::fromUtf8(TransferBrokeOffText));
        EXPECT_EQ(w.State().Fixes.size(), 30u);
        EXPECT_TRUE(w.ButtonAuswertung->isVisibleTo(&w));
        EXPECT_EQ(sim.passes(), 1);   // an MLR repeats nothing by itself
    }
    pmlrsim::Options options;
    options.StopAfterRecords = 6;
    pmlrsim::Instrument sim(line, options, pmlrsim::MakeTrack(100, Start));
    TFormMLR w;
    w.FormShow();
    Identify(w);
    clock.callAt(clock.nowMs() + 500, &w, [&] { line.pullCable(); });
    ReadOut(w);
    EXPECT_EQ(w.Label2->text(), QString::fromUtf8(TransferBrokeOffText));
    // The last record before the end is dropped as the end record would be.
    EXPECT_EQ(w.State().Fixes.size(), 50u);
    EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
}

// "Com Abbruch" and closing the window stop a read-out within one wait
// slice; closing leaves the port closed and nothing listed or written, and
// a click elsewhere meanwhile does not get through.
TEST_F(MlrWindowTest, ComAbbruchAndClosingStopTheReadOut)
{
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "Com Abbruch");
        pmlrsim::Options options;
        options.RecordSpacingMs = 100;
        pmlrsim::Instrument sim(line, options, pmlrsim::MakeTrack(200, Start));
        TFormMLR w;
        w.FormShow();
        w.show();
        Identify(w);
        qint64 stoppedAt = -1;
        bool rxTicked = false;
        clock.callAt(clock.nowMs() + 700, &w, [&] {
            QTest::mouseClick(w.ShowRx, Qt::LeftButton);
            rxTicked = w.ShowRx->isChecked();
            stoppedAt = clock.nowMs();
            QTest::mouseClick(close ? w.BitBtnClose : w.ComAbbruch, Qt::LeftButton);
        });
        w.ButtonStart->click();
        ASSERT_GE(stoppedAt, 0);
        EXPECT_LE(clock.nowMs() - stoppedAt, DeviceWaitSliceMs);
        EXPECT_FALSE(rxTicked);
        EXPECT_TRUE(w.State().Fixes.empty());
        EXPECT_FALSE(w.ButtonAuswertung->isVisibleTo(&w));
        EXPECT_FALSE(loadedFlight().IgcDownloaded);
        if (close) {
            EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
            EXPECT_FALSE(w.isVisible());
            EXPECT_EQ(sim.sentences().count(EndSentence), 1);   // only the identification's
        } else {
            EXPECT_TRUE(testkit::WindowPort(w)->isOpen());
            EXPECT_EQ(w.Label1->text(), QStringLiteral("Kommunikation abgebrochen"));
            EXPECT_EQ(sim.sentences().last(), EndSentence);
            EXPECT_EQ(sim.sentenceBauds().last(), 4800);
        }
    }
}

// The port chooser: a text without a port number and a port that does not
// open show the label, leave the port closed and store nothing; a port that
// cannot be opened for a command brings the chooser back.
TEST_F(MlrWindowTest, APortThatDoesNotOpenIsNotStored)
{
    qputenv(ExtraComPortsVariable, QByteArrayLiteral(";77|/dev/volantrix-no-such-tty|Gone"));
    TFormMLR w;
    w.FormShow();
    ASSERT_EQ(w.ComboBoxCom->currentText(), QStringLiteral("COM33"));
    ASSERT_TRUE(testkit::WindowPort(w)->isOpen());

    for (const QString &item : {QStringLiteral("COM77"), QStringLiteral("kein Port frei")}) {
        SCOPED_TRACE(item.toStdString());
        if (w.ComboBoxCom->findText(item) < 0)
            w.ComboBoxCom->addItem(item);
        w.ComboBoxCom->setCurrentIndex(w.ComboBoxCom->findText(item));
        w.ComboBoxComChange();
        EXPECT_TRUE(w.LabelComErr->isVisibleTo(&w));
        EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
        EXPECT_EQ(StoredPort(), SimPort);
        EXPECT_EQ(comPort.opens, 1);
    }
    w.ComboBoxCom->setCurrentIndex(w.ComboBoxCom->findText(QStringLiteral("COM33")));
    w.ComboBoxComChange();
    EXPECT_FALSE(w.LabelComErr->isVisibleTo(&w));
    EXPECT_TRUE(testkit::WindowPort(w)->isOpen());

    // Stored 77: nothing opens at showing, the first command says so and
    // gives the chooser back.
    settingsObjects().SettingsIni.WriteInteger(QStringLiteral("MLR"), QStringLiteral("COM Port"), 77);
    TFormMLR later;
    later.FormShow();
    later.show();
    later.ButtonSN->click();
    EXPECT_TRUE(later.LabelComErr->isVisible());
    EXPECT_TRUE(later.ComboBoxCom->isVisible());
    EXPECT_TRUE(later.ComboBoxCom->isEnabled());
    EXPECT_TRUE(later.ButtonSN->isVisible());
}
