// The Flymaster SD window against the simulated instrument on a
// pseudo-terminal: identification, flight list, download, signed IGC file.

#include "flymaster_testkit.h"
#include "flymastersim.h"
#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/devices/flymaster/flymasterigc.h"
#include "mainprogram/devices/flymaster/formflymastersd.h"
#include "mainprogram/instruments/portcatalog.h"
#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/windowbase/formigckonfig.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/optimiser.h"
#include "mainprogram/flight/settingsstore.h"
#include "ptyinstrument.h"
#include "scriptedprompt.h"
#include "testkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

constexpr int SimPort = 31;
constexpr int WaitMs = 60000;   // device clock
// The text commands' watchdog is short (500 ms): the device clock runs in
// real time.
constexpr int ClockFactor = 1;
// How long an answer that came too late is waited for.
constexpr int LateAnswerMs = 1500;

const QDateTime FirstStart(QDate(2011, 7, 26), QTime(9, 15, 0), Qt::UTC);
const QDateTime SecondStart(QDate(2011, 7, 28), QTime(12, 34, 56), Qt::UTC);

class FlymasterSdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qunsetenv(ExtraComPortsVariable);
        portCatalogState().Scan = [] { return QList<SystemSerialPort>(); };
        ClearSettingsStore();
        igcKonfig() = IgcKonfig();
        ResetLoadedFlight();
        settingsObjects().SettingsIni.WriteInteger(QStringLiteral("Flymaster"), QStringLiteral("COM Port"), SimPort);
        flights = {flymastersim::MakeFlight(1, FirstStart, 40),
                   flymastersim::MakeFlight(2, SecondStart, 700, 13)};
    }
    void TearDown() override
    {
        qunsetenv(ExtraComPortsVariable);
        portCatalogState().Scan = nullptr;
        ResetLoadedFlight();
    }

    void AnswerHeaderDialog() { testkit::AnswerIgcHeaderDialog(dir.path(), &headerDialogs); }

    // Clicks a command until `done`. A busy machine may hold an answer back
    // beyond the window's short watchdog: the window then says that no data
    // came. The late answer is let in (a late flight list is not shown), and
    // the command is given again, as a user would (three times at the most).
    template <class Done>
    static void ClickUntil(TFormFlymasterSD &w, QPushButton *button, Done done)
    {
        const auto noData = [&] {
            return w.PanelText(2) == QStringLiteral("*** no data received ***") && w.ButtonSN->isVisibleTo(&w);
        };
        for (int attempt = 1;; ++attempt) {
            button->click();
            ASSERT_TRUE(WaitUntil([&] { return done() || noData(); }, WaitMs));
            if (done() || WaitUntil(done, LateAnswerMs))
                return;
            ASSERT_LT(attempt, 3) << "no answer to three clicks";
        }
    }

    // Identification and flight list, until the list shows.
    static void IdentifyAndList(TFormFlymasterSD &w)
    {
        ASSERT_FALSE(w.ButtonTracklist->isEnabled());
        ClickUntil(w, w.ButtonSN, [&] { return w.ButtonTracklist->isEnabled() && w.ButtonSN->isVisibleTo(&w); });
        ClickUntil(w, w.ButtonTracklist, [&] { return w.CheckListBoxFlights->isVisibleTo(&w); });
    }

    // A click on the second flight, until the download has ended.
    static void Download(TFormFlymasterSD &w)
    {
        QListWidget *list = w.CheckListBoxFlights;
        ASSERT_EQ(list->count(), 2);
        w.CheckListBoxFlightsClick(1);
        ASSERT_TRUE(WaitUntil([&] { return w.ButtonAuswertung->isVisibleTo(&w); }, WaitMs));
    }

    void ExpectFixesOf(const flymastersim::Flight &flight)
    {
        const FlymasterSession &s = flymasterSd().Session;
        ASSERT_EQ(s.FixCount, int(flight.Fixes.size()));
        for (int i = 1; i <= s.FixCount; ++i) {
            const flymastersim::Fix &r = flight.Fixes[size_t(i - 1)];
            ASSERT_NEAR(s.Fixes[size_t(i)].Lat / DegToRad * 60000, r.Lat, 1e-6) << i;
            ASSERT_NEAR(s.Fixes[size_t(i)].Time, FlymasterTime(r.Seconds), 1e-9) << i;
        }
    }

    testkit::PtyInstrument line;
    std::vector<flymastersim::Flight> flights;
    testkit::TempDir dir;
    int headerDialogs = 0;
};

} // namespace

// The main road: the menu's show routine, identification, list, download of
// one flight, the header dialog, a signed file the main window can open.
TEST_F(FlymasterSdTest, ReadsAFlightIntoASignedIgcFileForTheMainWindow)
{
    testkit::ScaledDeviceClock clock(ClockFactor);
    line.registerComPort(SimPort, QStringLiteral("Flymaster GPS SD (USB)"));
    flymastersim::Options options;
    options.DeviceName = "GpsSD";
    flymastersim::Instrument sim(line, options, flights);
    AnswerHeaderDialog();
    loadedFlight().FlightTitle = QStringLiteral("Some other flight in the main window");

    QString memo;
    testkit::prompt().onDialog(QStringLiteral("TFormFlymasterSD"), [&](QDialog &dialog) {
        auto &w = static_cast<TFormFlymasterSD &>(dialog);
        EXPECT_EQ(w.ComboBoxCom->currentText(), QStringLiteral("COM31"));
        EXPECT_FALSE(w.LabelComErr->isVisibleTo(&w));
        EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Flamaster SD auslesen    ")));
        EXPECT_TRUE(w.Memo1->toPlainText().startsWith(QStringLiteral("Anleitung\n")));
        IdentifyAndList(w);
        if (HasFatalFailure())
            return w.result();
        EXPECT_EQ(line.baudRate(), 57600);
        EXPECT_EQ(w.CheckListBoxFlights->item(1)->text(),
                  QStringLiteral("Nr.:002   Datum: 28.07.11   Start UTC: 12:34:56  Dauer: ")
                      + QString::fromLatin1(flymastersim::ListLine(2, flights[1]).mid(34, 8)));
        EXPECT_TRUE(w.Label1->isVisibleTo(&w));
        EXPECT_FALSE(w.Memo1->isVisibleTo(&w));
        Download(w);
        EXPECT_TRUE(w.Memo1->isVisibleTo(&w));
        EXPECT_TRUE(w.ButtonSN->isVisibleTo(&w));
        w.ButtonAuswertung->click();
        EXPECT_FALSE(w.ButtonAuswertung->isVisibleTo(&w));
        memo = w.Memo1->toPlainText();
        EXPECT_EQ(w.PanelText(2), QStringLiteral("IGC-Datei geschrieben mit G-Record"));
        w.BitBtnClose->click();
        return w.result();
    });
    flymastertest::ShowFromDeviceMenu(ShowRoutines::ShowFlymasterSD);

    QList<QByteArray> sent = sim.sentences();
    sent.erase(std::unique(sent.begin(), sent.end()), sent.end());   // a command given again
    EXPECT_EQ(sent, (QList<QByteArray>{"$PFMSNP,", "$PFMDNL,LST,", "$PFMDNL,110728123456,"}));
    EXPECT_EQ(sim.downloadsFinished(), 1);
    EXPECT_EQ(sim.rejects(), 0);
    EXPECT_EQ(headerDialogs, 1);
    EXPECT_EQ(testkit::prompt().dialogsRun, (QStringList{QStringLiteral("TFormFlymasterSD"), QStringLiteral("TFormIGCKonfig")}));
    const QString file = dir.file(QStringLiteral("17SXABC1.igc"));
    const flymastersim::Flight &flight = flights[1];
    flymastertest::ExpectSignedFileTheMainWindowReads(file, int(flight.Fixes.size()));
    EXPECT_TRUE(memo.endsWith(QStringLiteral("IGC-Datei geschrieben mit G-Record ") + file));

    const QStringList lines = testkit::FileLines(file);
    ASSERT_GE(lines.size(), 12);
    EXPECT_EQ(lines.mid(0, 6), (QStringList{QStringLiteral("AXVT Flymaster GpsSD SN 31337"), QStringLiteral("HFDTE280711"),
                                            QStringLiteral("HFRFWFIRMWAREVERSION: 2.3"),
                                            QStringLiteral("HFRHWHARDWAREVERSION: 1.4"),
                                            QStringLiteral("HFPLTPILOT: Erika Muster"),
                                            QStringLiteral("HFGTYGLIDERTYPE: Advance Epsilon 6")}));
    EXPECT_TRUE(lines.contains(QStringLiteral("HOPLTPILOT: Erika Muster")));
    EXPECT_FALSE(lines.filter(QStringLiteral("HFDTE")).isEmpty());
    const QStringList bRecords = lines.filter(QRegularExpression(QStringLiteral("^B")));
    ASSERT_EQ(bRecords.size(), int(flight.Fixes.size()));
    int invalid = 0;
    for (size_t i = 0; i < flight.Fixes.size(); ++i) {
        ASSERT_EQ(bRecords[int(i)], QString::fromLatin1(flymastersim::BRecordOf(flight.Fixes[i]))) << i;
        invalid += flight.Fixes[i].Valid ? 0 : 1;
    }
    ASSERT_GT(invalid, 0);
    EXPECT_EQ(bRecords[12].mid(24, 1), QStringLiteral("V"));
    EXPECT_EQ(bRecords[12].mid(30, 5), QStringLiteral("00000"));

    // What the main window does with the hand-over, read in above.
    LoadedFlight &lf = loadedFlight();
    ASSERT_GT(lf.TrackPointCount, 100);
    EXPECT_NEAR(lf.TrackLat[1], flight.Fixes[0].Lat / 60000.0 * DegToRad, 1e-9);
    EXPECT_NEAR(lf.TrackLon[1], -flight.Fixes[0].LonWest / 60000.0 * DegToRad, 1e-9);

    // "optimale Wendepunkte": the flight scores at least its straight line.
    OptimiserSettings settings;
    settings.pointLimit = 200;
    const OptimiserResult scored = OptimiseLoadedFlight(lf, settings);
    ASSERT_EQ(scored.outcome, OptimiserOutcome::Done);
    const int last = lf.TrackPointCount;
    EXPECT_GE(scored.freeAngle, CentralAngle(lf.TrackLat[1], lf.TrackLon[1], lf.TrackLat[last], lf.TrackLon[last]) - 1e-9);
    EXPECT_GT(scored.freeAngle * EarthRadiusKm, 30);
}

// Faulty and unusual packets: each is asked for again or decoded as it is.
TEST_F(FlymasterSdTest, ResendsRejectedPacketsAndTakesFullSizeOnes)
{
    testkit::ScaledDeviceClock clock(ClockFactor);
    line.registerComPort(SimPort, QStringLiteral("Flymaster GPS SD"));
    const struct {
        const char *name;
        int badChecksum, differingIds, deltasPerPacket;
        bool deltaFirst;
        int rejects;
    } cases[] = {
        {"full-size packets, a bad checksum and differing ids", 5, 2, 42, false, 2},
        {"deltas before the first key position, a bad checksum", 3, -1, 20, true, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        flymastersim::Options options;
        options.BadChecksumOnce = c.badChecksum;
        options.DifferingIdsOnce = c.differingIds;
        options.DeltasPerPacket = c.deltasPerPacket;
        options.DeltaBeforeFirstKey = c.deltaFirst;
        flymastersim::Instrument sim(line, options, flights);
        TFormFlymasterSD w;
        w.FormShow();
        w.cbRxTx->setChecked(true);
        IdentifyAndList(w);
        Download(w);
        EXPECT_EQ(sim.rejects(), c.rejects);
        EXPECT_EQ(sim.accepts(), sim.packetsSent() - 1 - c.rejects);
        ExpectFixesOf(flights[1]);
        EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("Rx: 28.07.2011 12:34:56 47.000000 8.000000 1500m")));
        EXPECT_TRUE(w.Memo1->toPlainText().startsWith(QStringLiteral("Tx: $PFMDNL,110728123456,*")));
    }
}

// An instrument that stops half-way: silent, or its cable pulled. The
// window says so and gives the buttons back; nothing can be saved.
TEST_F(FlymasterSdTest, ReportsADownloadThatStopsHalfWay)
{
    testkit::ScaledDeviceClock clock(ClockFactor);
    line.registerComPort(SimPort, QStringLiteral("Flymaster GPS SD"));
    for (const bool pull : {false, true}) {
        SCOPED_TRACE(pull ? "cable pulled" : "instrument silent");
        flymastersim::Options options;
        options.StopAfterPackets = 6;
        options.HalfPacketAtStop = true;
        flymastersim::Instrument sim(line, options, flights);
        TFormFlymasterSD w;
        w.FormShow();
        IdentifyAndList(w);
        w.CheckListBoxFlightsClick(1);
        ASSERT_TRUE(WaitUntil([&] { return sim.stopped(); }, WaitMs));
        if (pull)
            line.pullCable();
        ASSERT_TRUE(WaitUntil([&] { return w.ButtonSN->isVisibleTo(&w); }, WaitMs));
        EXPECT_EQ(w.PanelText(2), QStringLiteral("Datenübertragung unterbrochen"));
        EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("Datenübertragung unterbrochen (Block 7)")));
        EXPECT_FALSE(w.ButtonAuswertung->isVisibleTo(&w));
        if (pull)
            EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("An I/O error occurred")));
        else
            EXPECT_EQ(sim.rejects(), 1);   // the half packet was asked for again
        EXPECT_GT(flymasterSd().Session.FixCount, 0);
    }
}

// While the window holds the port open, no new port list can close it; the
// "Tx:" line of "Zeige RxTx" stays above the instrument's answer.
TEST_F(FlymasterSdTest, TextAnswerKeepsTheSentLineAndThePortChoiceStaysLocked)
{
    testkit::ScaledDeviceClock clock(ClockFactor);
    line.registerComPort(SimPort, QStringLiteral("Flymaster GPS SD"));
    flymastersim::Instrument sim(line, flymastersim::Options{}, flights);
    TFormFlymasterSD w;
    w.FormShow();
    EXPECT_TRUE(w.BitBtnRefresh->isEnabled());
    w.cbRxTx->setChecked(true);
    w.ButtonSN->click();
    ASSERT_TRUE(WaitUntil([&] { return w.ButtonTracklist->isEnabled() && w.ButtonSN->isVisibleTo(&w); }, WaitMs));
    const QStringList memo = w.Memo1->toPlainText().split(u'\n');
    ASSERT_GE(memo.size(), 2);
    EXPECT_EQ(memo[0], QStringLiteral("Tx: $PFMSNP,*3A"));
    EXPECT_TRUE(memo[1].contains(QStringLiteral("$PFMSNP,"))) << qPrintable(memo.join(u'|'));
    EXPECT_FALSE(w.BitBtnRefresh->isEnabled());
    EXPECT_FALSE(w.ComboBoxCom->isEnabled());
}

TEST_F(FlymasterSdTest, SilentInstrumentAndMissingPort)
{
    testkit::ScaledDeviceClock clock(ClockFactor);
    {
        // No Flymaster among the ports: the item says so and fails the test.
        portCatalogState().Scan = [] { return QList<SystemSerialPort>(); };
        TFormFlymasterSD w;
        w.FormShow();
        ASSERT_EQ(w.ComboBoxCom->count(), 1);
        EXPECT_EQ(w.ComboBoxCom->currentText(), QStringLiteral("no FlymasterSD conn."));
        EXPECT_TRUE(w.LabelComErr->isVisibleTo(&w));
    }
    line.registerComPort(SimPort, QStringLiteral("Flymaster GPS SD"));
    line.setSilent(true);
    TFormFlymasterSD w;
    w.FormShow();
    EXPECT_FALSE(w.LabelComErr->isVisibleTo(&w));
    w.ButtonSN->click();
    EXPECT_FALSE(w.ButtonSN->isVisibleTo(&w));
    ASSERT_TRUE(WaitUntil([&] { return w.ButtonSN->isVisibleTo(&w); }, WaitMs));
    EXPECT_EQ(w.PanelText(2), QStringLiteral("*** no data received ***"));
    EXPECT_FALSE(w.ButtonTracklist->isEnabled());
    EXPECT_TRUE(line.waitForReceived("$PFMSNP,*3A\r\n", 1000));
}

// A download that brought no fix writes no file and says so.
TEST_F(FlymasterSdTest, NoFileWithoutFixes)
{
    AnswerHeaderDialog();
    FlymasterSession session;
    session.Fixes.resize(10);   // storage of an earlier download
    EXPECT_EQ(WriteFlymasterIgc(session).Status, IgcFromFixesStatus::NothingSelected);
    EXPECT_EQ(headerDialogs, 0);
    EXPECT_EQ(testkit::prompt().texts(), QStringList{QStringLiteral("Keine Trackpunkte ausgewählt, keine IGC-Datei geschrieben")});
    EXPECT_FALSE(loadedFlight().IgcDownloaded);
}
