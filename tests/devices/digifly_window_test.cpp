// The Digifly window against the simulated instrument on a pseudo-terminal:
// identification, last flight and all flights, a chosen flight saved as a
// signed IGC file, silence, a wrong checksum, a cable pulled half-way.

#include "digiflysim.h"
#include "flymaster_testkit.h"
#include "mainprogram/devices/digifly/formdigifly.h"
#include "mainprogram/instruments/portcatalog.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/windowbase/formigckonfig.h"
#include "ptyinstrument.h"
#include "scriptedprompt.h"
#include "mainprogram/instruments/devicewait.h"
#include "testkit.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

constexpr int SimPort = 3;
constexpr int WaitMs = 60000;   // device clock
const QByteArray Identification = "DIGIFLY CARTESIO V3.1 SN 4711\r\nREADY\r\n";

class DigiflyWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qunsetenv(ExtraComPortsVariable);
        portCatalogState().Scan = [] { return QList<SystemSerialPort>(); };
        ClearSettingsStore();
        igcKonfig() = IgcKonfig();
        ResetLoadedFlight();
        settingsObjects().SettingsIni.WriteInteger(QStringLiteral("Digifly"), QStringLiteral("COM Port"), SimPort);
        line.registerComPort(SimPort, QStringLiteral("Prolific USB-to-Serial Comm Port"));
        for (int i = 0; i < 3; ++i)
            flights << digiflysim::Flight(10 + i, 7, 2026, digiflysim::SimpleTrack(20 + 10 * i, 0.8f + 0.01f * i));
    }
    void TearDown() override
    {
        qunsetenv(ExtraComPortsVariable);
        portCatalogState().Scan = nullptr;
        ResetLoadedFlight();
    }

    static void Identify(TFormDigifly &w)
    {
        w.ButtonSN->click();
        ASSERT_TRUE(WaitUntil([&] { return w.bnAllTracks->isVisibleTo(&w); }, WaitMs));
    }

    testkit::ScaledDeviceClock clock{5};
    testkit::PtyInstrument line;
    QList<QByteArray> flights;
    testkit::TempDir dir;
};

} // namespace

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
            EXPECT_EQ(w.ComboBoxCom->count(), 8);
            EXPECT_EQ(w.ComboBoxCom->currentText(), QStringLiteral("COM3"));
            EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Digifly Cartesio auslesen    ")));
            EXPECT_TRUE(w.Memo1->toPlainText().startsWith(QStringLiteral("Anleitung\n")));
            EXPECT_FALSE(w.bnLastTrack->isVisibleTo(&w));
            Identify(w);
            EXPECT_EQ(line.baudRate(), 38400);
            EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("DIGIFLY CARTESIO V3.1 SN 4711")));
            EXPECT_EQ(digifly().GpsProductText, QStringLiteral("DIGIFLY CARTESIO V3.1 SN 4711"));

            // The last flight: one flight, no choice.
            w.bnLastTrack->click();
            EXPECT_FALSE(w.bnLastTrack->isVisibleTo(&w));
            ASSERT_TRUE(WaitUntil([&] { return w.ButtonAuswertung->isVisibleTo(&w); }, WaitMs));
            EXPECT_EQ(w.PanelText(2), QStringLiteral("Checksumme OK"));
            EXPECT_FALSE(w.SpinEditTrkNr->isVisibleTo(&w));
            EXPECT_EQ(digifly().Flights.size(), 1u);
            EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("Flug Nr. 1: ")));

            // All flights: the chain of three, the last one proposed.
            w.bnAllTracks->click();
            ASSERT_TRUE(WaitUntil([&] { return w.ButtonAuswertung->isVisibleTo(&w); }, WaitMs));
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
    w.ButtonSN->click();
    ASSERT_TRUE(WaitUntil([&] { return w.ButtonSN->isVisibleTo(&w); }, WaitMs));
    EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("Digifly antwortet nicht!")));
    EXPECT_EQ(w.PanelText(2), QStringLiteral("keine Daten"));
    EXPECT_FALSE(w.bnAllTracks->isVisibleTo(&w));

    sim.Silent = false;
    Identify(w);
    w.bnAllTracks->click();
    ASSERT_TRUE(WaitUntil([&] { return w.ButtonAuswertung->isVisibleTo(&w); }, WaitMs));
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Checksumme fehlerhaft"));
    EXPECT_EQ(digifly().Flights.size(), 3u);

    // Half an image, then the cable goes: what came is decoded as far as it
    // goes, and the next command finds no port.
    sim.CutAfter = int(digiflysim::LastFlightImage(flights[0]).size() / 2);
    w.bnLastTrack->click();
    ASSERT_TRUE(WaitUntil([&] { return w.bnLastTrack->isVisibleTo(&w); }, WaitMs));
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Checksumme fehlerhaft"));
    line.pullCable();
    WaitUntil([] { return false; }, 3000);
    w.bnLastTrack->click();
    ASSERT_TRUE(WaitUntil([&] { return w.LabelComErr->isVisibleTo(&w) || w.ButtonSN->isVisibleTo(&w); }, WaitMs));
    EXPECT_TRUE(w.LabelComErr->isVisibleTo(&w) || w.Memo1->toPlainText().contains(QStringLiteral("antwortet nicht")));
}
