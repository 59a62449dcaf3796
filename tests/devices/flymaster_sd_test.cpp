// The Flymaster SD window with its driver, the instrument simulated on an
// in-memory port in virtual time: identification, flight list, download,
// the signed IGC file, faulty packets, silence, a stop half-way, a pulled
// cable and closing the window in the middle of a command.

#include "fakeclock.h"
#include "windowport.h"
#include "flymaster_testkit.h"
#include "flymastersim.h"
#include "memorycomport.h"
#include "mainprogram/devices/flymaster/flymasterigc.h"
#include "mainprogram/devices/flymaster/formflymastersd.h"
#include "mainprogram/instruments/portcatalog.h"
#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/windowbase/formigckonfig.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/optimiser.h"
#include "mainprogram/flight/settingsstore.h"
#include "scriptedprompt.h"
#include "testkit.h"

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

constexpr int SimPort = 31;

const QDateTime FirstStart(QDate(2011, 7, 26), QTime(9, 15, 0), Qt::UTC);
const QDateTime SecondStart(QDate(2011, 7, 28), QTime(12, 34, 56), Qt::UTC);

bool Idle(TFormFlymasterSD &w)
{
    return w.ButtonSN->isVisibleTo(&w);
}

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
        portCatalogState().Scan = nullptr;
        ResetLoadedFlight();
    }

    void AnswerHeaderDialog() { testkit::AnswerIgcHeaderDialog(dir.path(), &headerDialogs); }

    // Identification and flight list, each one click.
    static void IdentifyAndList(TFormFlymasterSD &w)
    {
        ASSERT_FALSE(w.ButtonTracklist->isEnabled());
        w.ButtonSN->click();
        ASSERT_TRUE(w.ButtonTracklist->isEnabled()) << w.PanelText(2).toStdString();
        ASSERT_TRUE(Idle(w));
        w.ButtonTracklist->click();
        ASSERT_TRUE(w.CheckListBoxFlights->isVisibleTo(&w));
        ASSERT_EQ(w.CheckListBoxFlights->count(), 2);
    }

    void ExpectFixesOf(TFormFlymasterSD &w, const flymastersim::Flight &flight)
    {
        const FlymasterSession &s = w.driver().session();
        ASSERT_EQ(s.FixCount, int(flight.Fixes.size()));
        for (int i = 1; i <= s.FixCount; ++i) {
            const flymastersim::Fix &r = flight.Fixes[size_t(i - 1)];
            ASSERT_NEAR(s.Fixes[size_t(i)].Lat / DegToRad * 60000, r.Lat, 1e-6) << i;
            ASSERT_NEAR(s.Fixes[size_t(i)].Time, FlymasterTime(r.Seconds), 1e-9) << i;
        }
    }

    testkit::FakeDeviceClock clock;
    testkit::MemoryComPort comPort{SimPort, QStringLiteral("Flymaster GPS SD (USB)")};
    testkit::InstrumentLine &line = comPort.line;
    std::vector<flymastersim::Flight> flights;
    testkit::TempDir dir;
    int headerDialogs = 0;
};

} // namespace

// The main road: the menu's show routine, identification, list, download of
// one flight, the header dialog, a signed file the main window can open.
TEST_F(FlymasterSdTest, ReadsAFlightIntoASignedIgcFileForTheMainWindow)
{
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
        w.CheckListBoxFlightsClick(1);
        EXPECT_TRUE(w.ButtonAuswertung->isVisibleTo(&w));
        EXPECT_TRUE(w.Memo1->isVisibleTo(&w));
        EXPECT_TRUE(Idle(w));
        w.ButtonAuswertung->click();
        EXPECT_FALSE(w.ButtonAuswertung->isVisibleTo(&w));
        memo = w.Memo1->toPlainText();
        EXPECT_EQ(w.PanelText(2), QStringLiteral("IGC-Datei geschrieben mit G-Record"));
        w.BitBtnClose->click();
        return w.result();
    });
    flymastertest::ShowFromDeviceMenu(ShowRoutines::ShowFlymasterSD);

    // Every command given once.
    EXPECT_EQ(sim.sentences(), (QList<QByteArray>{"$PFMSNP,", "$PFMDNL,LST,", "$PFMDNL,110728123456,"}));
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
        w.CheckListBoxFlightsClick(1);
        ASSERT_TRUE(w.ButtonAuswertung->isVisibleTo(&w));
        EXPECT_EQ(sim.rejects(), c.rejects);
        EXPECT_EQ(sim.accepts(), sim.packetsSent() - 1 - c.rejects);
        ExpectFixesOf(w, flights[1]);
        EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("Rx: 28.07.2011 12:34:56 47.000000 8.000000 1500m")));
        EXPECT_TRUE(w.Memo1->toPlainText().startsWith(QStringLiteral("Tx: $PFMDNL,110728123456,*")));
        EXPECT_EQ(w.PanelText(2), QStringLiteral("Block %1").arg(sim.packetsSent()));
    }
}

// An instrument that stops half-way: silent, or its cable pulled. The
// window says so and gives the buttons back; nothing can be saved.
TEST_F(FlymasterSdTest, ReportsADownloadThatStopsHalfWay)
{
    for (const bool pull : {false, true}) {
        SCOPED_TRACE(pull ? "cable pulled" : "instrument silent");
        testkit::MemoryComPort port(SimPort + 1, QStringLiteral("Flymaster GPS SD"));
        settingsObjects().SettingsIni.WriteInteger(QStringLiteral("Flymaster"), QStringLiteral("COM Port"), SimPort + 1);
        flymastersim::Options options;
        options.StopAfterPackets = 6;
        options.HalfPacketAtStop = true;
        flymastersim::Instrument sim(port.line, options, flights);
        TFormFlymasterSD w;
        w.FormShow();
        IdentifyAndList(w);
        if (pull)
            clock.callAt(clock.nowMs() + 50, &w, [&] { port.instrument.pullCable(); });
        w.CheckListBoxFlightsClick(1);
        EXPECT_TRUE(sim.stopped());
        EXPECT_TRUE(Idle(w));
        EXPECT_EQ(w.PanelText(2), QStringLiteral("Datenübertragung unterbrochen"));
        EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("Datenübertragung unterbrochen (Block 7)")));
        EXPECT_FALSE(w.ButtonAuswertung->isVisibleTo(&w));
        if (pull)
            EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("An I/O error occurred")));
        else
            EXPECT_EQ(sim.rejects(), 1);   // the half packet was asked for again
        EXPECT_GT(w.driver().session().FixCount, 0);
    }
}

// While the window holds the port open, no new port list can close it; the
// "Tx:" line of "Zeige RxTx" stays above the instrument's answer.
TEST_F(FlymasterSdTest, TextAnswerKeepsTheSentLineAndThePortChoiceStaysLocked)
{
    flymastersim::Instrument sim(line, flymastersim::Options{}, flights);
    TFormFlymasterSD w;
    w.FormShow();
    EXPECT_TRUE(w.BitBtnRefresh->isEnabled());
    w.cbRxTx->setChecked(true);
    w.ButtonSN->click();
    ASSERT_TRUE(w.ButtonTracklist->isEnabled() && Idle(w));
    const QStringList memo = w.Memo1->toPlainText().split(u'\n');
    ASSERT_GE(memo.size(), 2);
    EXPECT_EQ(memo[0], QStringLiteral("Tx: $PFMSNP,*3A"));
    EXPECT_TRUE(memo[1].contains(QStringLiteral("$PFMSNP,"))) << qPrintable(memo.join(u'|'));
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Datenübertragung abgeschlossen"));
    EXPECT_FALSE(w.BitBtnRefresh->isEnabled());
    EXPECT_FALSE(w.ComboBoxCom->isEnabled());
}

TEST_F(FlymasterSdTest, SilentInstrumentAndMissingPort)
{
    {
        // No Flymaster among the ports: the item says so and fails the test.
        testkit::MemoryComPort other(SimPort + 2, QStringLiteral("Prolific USB-to-Serial Comm Port"));
        portCatalogState().Registered.removeIf([](const ComPort &p) { return p.Number == SimPort; });
        TFormFlymasterSD w;
        w.FormShow();
        ASSERT_EQ(w.ComboBoxCom->count(), 1);
        EXPECT_EQ(w.ComboBoxCom->currentText(), QStringLiteral("no FlymasterSD conn."));
        EXPECT_TRUE(w.LabelComErr->isVisibleTo(&w));
    }
    testkit::MemoryComPort port(SimPort + 3, QStringLiteral("Flymaster GPS SD"));
    settingsObjects().SettingsIni.WriteInteger(QStringLiteral("Flymaster"), QStringLiteral("COM Port"), SimPort + 3);
    flymastersim::Options options;
    options.Silent = true;
    flymastersim::Instrument sim(port.line, options, flights);
    TFormFlymasterSD w;
    w.FormShow();
    EXPECT_FALSE(w.LabelComErr->isVisibleTo(&w));
    bool hiddenMeanwhile = false;
    clock.callAt(clock.nowMs() + 100, &w, [&] { hiddenMeanwhile = !Idle(w); });
    const qint64 start = clock.nowMs();
    w.ButtonSN->click();
    EXPECT_TRUE(hiddenMeanwhile);
    EXPECT_TRUE(Idle(w));
    EXPECT_EQ(clock.nowMs() - start, FlymasterSdTextWatchdogMs);
    EXPECT_EQ(w.PanelText(2), QStringLiteral("*** no data received ***"));
    EXPECT_FALSE(w.ButtonTracklist->isEnabled());
    EXPECT_EQ(port.instrument.received(), "$PFMSNP,*3A\r\n");

    // A garbled answer identifies nothing either, and is no finished transfer.
    flymastersim::Options garbled;
    garbled.GarbledIdentification = true;
    flymastersim::Instrument talking(port.line, garbled, flights);
    w.ButtonSN->click();
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Datenübertragung unterbrochen"));
    EXPECT_FALSE(w.ButtonTracklist->isEnabled());
}

// A flight list that falls silent in the middle of its second line, or
// whose line is spoiled on the way, is listed as it came and said to be
// interrupted; an identification spoiled on the way names no instrument.
TEST_F(FlymasterSdTest, ListThatDidNotComeWholeIsSaidToBeInterrupted)
{
    const QByteArray first = flymastersim::ListLine(2, flights[0]);
    const QByteArray second = flymastersim::ListLine(2, flights[1]);
    QByteArray listReply;
    QByteArray identification = "$PFMSNP,GpsSD,1.0,31337*00\r\n";
    line.setLineHandler([&](const QByteArray &l) {
        if (l.startsWith("$PFMSNP,"))
            line.send(identification, 5);
        if (l.startsWith("$PFMDNL,LST,"))
            line.send(listReply, 5);
    });
    TFormFlymasterSD w;
    w.FormShow();
    w.ButtonSN->click();
    EXPECT_FALSE(w.ButtonTracklist->isEnabled());
    identification = "$PFMSNP,GpsSD,1.0,31337*73\r\n";
    w.ButtonSN->click();
    ASSERT_TRUE(w.ButtonTracklist->isEnabled());

    const QByteArray spoiled = QByteArray(second).replace("12:34", "12:35");
    for (const QByteArray &reply : {first + second.left(20), first + spoiled, first + second}) {
        listReply = reply;
        w.ButtonTracklist->click();
        const bool whole = reply == first + second;
        EXPECT_EQ(w.CheckListBoxFlights->count(), whole || reply.endsWith("\r\n") ? 2 : 1);
        EXPECT_EQ(w.PanelText(2), whole ? QStringLiteral("Datenübertragung abgeschlossen")
                                        : QStringLiteral("Datenübertragung unterbrochen"));
    }
    line.setLineHandler(nullptr);
}

// A download that stops half-way takes back the flight offered before it
// and offers nothing of its own: neither the next identification nor the
// next flight list shows "igc-Datei speichern".
TEST_F(FlymasterSdTest, AnInterruptedDownloadIsNotOfferedByTheNextReply)
{
    std::optional<flymastersim::Instrument> sim(std::in_place, line, flymastersim::Options{}, flights);
    TFormFlymasterSD w;
    w.FormShow();
    IdentifyAndList(w);
    w.CheckListBoxFlightsClick(0);
    ASSERT_TRUE(w.ButtonAuswertung->isVisibleTo(&w));

    flymastersim::Options stopping;
    stopping.StopAfterPackets = 6;
    sim.reset();
    sim.emplace(line, stopping, flights);
    w.ButtonTracklist->click();
    ASSERT_EQ(w.CheckListBoxFlights->count(), 2);
    w.CheckListBoxFlightsClick(1);
    ASSERT_EQ(w.PanelText(2), QStringLiteral("Datenübertragung unterbrochen"));
    EXPECT_FALSE(w.ButtonAuswertung->isVisibleTo(&w));
    w.ButtonSN->click();
    // The identification's own reply came whole; no flight came with it.
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Datenübertragung abgeschlossen"));
    EXPECT_FALSE(w.ButtonAuswertung->isVisibleTo(&w));
    w.ButtonTracklist->click();
    EXPECT_TRUE(w.CheckListBoxFlights->isVisibleTo(&w));
    EXPECT_FALSE(w.ButtonAuswertung->isVisibleTo(&w));
}

// A download that never begins: "no data" within its watchdog.
TEST_F(FlymasterSdTest, DownloadThatNeverBegins)
{
    std::optional<flymastersim::Instrument> sim(std::in_place, line, flymastersim::Options{}, flights);
    TFormFlymasterSD w;
    w.FormShow();
    IdentifyAndList(w);
    flymastersim::Options silent;
    silent.Silent = true;
    sim.reset();
    sim.emplace(line, silent, flights);
    const qint64 start = clock.nowMs();
    w.CheckListBoxFlightsClick(0);
    EXPECT_EQ(clock.nowMs() - start, FlymasterSdDownloadWatchdogMs);
    EXPECT_EQ(w.PanelText(2), QStringLiteral("*** no data received ***"));
    EXPECT_TRUE(Idle(w));
    EXPECT_FALSE(w.ButtonAuswertung->isVisibleTo(&w));
}

// Closing the window stops each command within one wait slice: the port is
// closed, nothing is listed or saved, and a click on another control does
// not get through meanwhile.
TEST_F(FlymasterSdTest, ClosingTheWindowStopsEachCommand)
{
    for (const char *command : {"identify", "list", "download"}) {
        SCOPED_TRACE(command);
        const QString c = QLatin1String(command);
        flymastersim::Options options;
        options.PacketDelayMs = 30;
        flymastersim::Instrument sim(line, options, flights);
        TFormFlymasterSD w;
        w.FormShow();
        w.show();
        if (c != QLatin1String("identify"))
            IdentifyAndList(w);
        qint64 closedAt = -1;
        bool rxTxTicked = false;
        // The text replies take 5 ms to begin and 518 ms of quiet to end.
        clock.callAt(clock.nowMs() + 200, &w, [&] {
            QTest::mouseClick(w.cbRxTx, Qt::LeftButton);
            rxTxTicked = w.cbRxTx->isChecked();
            closedAt = clock.nowMs();
            QTest::mouseClick(w.BitBtnClose, Qt::LeftButton);
        });
        if (c == QLatin1String("identify"))
            w.ButtonSN->click();
        else if (c == QLatin1String("list"))
            w.ButtonTracklist->click();
        else
            w.CheckListBoxFlightsClick(1);
        ASSERT_GE(closedAt, 0);
        EXPECT_LE(clock.nowMs() - closedAt, DeviceWaitSliceMs);
        EXPECT_FALSE(rxTxTicked);
        EXPECT_FALSE(w.isVisible());
        EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
        EXPECT_FALSE(w.ButtonAuswertung->isVisibleTo(&w));
        if (c == QLatin1String("identify")) {
            EXPECT_FALSE(w.ButtonTracklist->isEnabled());
        }
        if (c == QLatin1String("download")) {
            EXPECT_EQ(sim.downloadsFinished(), 0);
        }
        EXPECT_FALSE(loadedFlight().IgcDownloaded);
    }
}

// A fix that cannot lie on the earth (60 km up) is left out of the list
// and the file, and the memo says how many went.
TEST_F(FlymasterSdTest, ImpossibleFixIsLeftOutAndCounted)
{
    flights[0].Fixes[10].GnssAlt = 60000;
    flymastersim::Instrument sim(line, flymastersim::Options(), flights);
    TFormFlymasterSD w;
    w.FormShow();
    IdentifyAndList(w);
    w.CheckListBoxFlightsClick(0);
    ASSERT_TRUE(w.ButtonAuswertung->isVisibleTo(&w));
    const FlymasterSession &s = w.driver().session();
    ASSERT_EQ(s.FixCount, int(flights[0].Fixes.size()) - 1);
    EXPECT_EQ(s.Dropped, 1);
    for (int i = 1; i <= s.FixCount; ++i)
        EXPECT_LT(s.Fixes[size_t(i)].GnssAlt, 20000) << i;
    EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("1 Punkte mit unmöglicher Position, Höhe oder Zeit verworfen")))
        << w.Memo1->toPlainText().toStdString();
}

// A download that brought no fix writes no file and says so.
TEST_F(FlymasterSdTest, NoFileWithoutFixes)
{
    AnswerHeaderDialog();
    FlymasterSession session;
    session.Fixes.resize(10);   // storage of an earlier download
    EXPECT_EQ(WriteFlymasterIgc(session).Status, FlightSaveStatus::NothingSelected);
    EXPECT_EQ(headerDialogs, 0);
    EXPECT_EQ(testkit::prompt().texts(), QStringList{QStringLiteral("Keine Trackpunkte ausgewählt, keine IGC-Datei geschrieben")});
    EXPECT_FALSE(loadedFlight().IgcDownloaded);
}
