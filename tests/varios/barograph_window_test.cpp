// The Flytec 40xx and IQ one+ windows against simulated barographs on a
// pseudo-terminal, and the 40xx window on saved ".FCM" files: header,
// directory, memory, the chosen flight handed over; the port search; the
// faults (silence, a pulled cable, a file cut short).

#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/varios/barohandover.h"
#include "mainprogram/varios/flytec/formbarograph.h"
#include "ptyinstrument.h"
#include "scriptedprompt.h"
#include "tests/varios/sims/flytecsim.h"
#include "variotestkit.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

constexpr int SimPort = 3;
constexpr int WaitMs = 60000;

using flytecsim::Flight;

// Two flights: A (1 s, airspeed) and B (5 s, none), and one that cannot be chosen.
std::vector<Flight> Directory(int firstAddress)
{
    Flight a;
    a.Flags = 0x84;
    a.StartAddress = firstAddress;
    a.EndAddress = firstAddress + 3 * 100 - 1;
    Flight b;
    b.Flags = 0x81;
    b.Start = QTime(14, 5);
    b.StartAddress = firstAddress + 400;
    b.EndAddress = firstAddress + 400 + 2 * 50 - 1;
    Flight c = b;
    c.Flags = 0x83;
    return {a, b, c};
}

std::vector<int> Ramp(int count, int from)
{
    std::vector<int> v;
    for (int i = 0; i < count; ++i)
        v.push_back(from + i);
    return v;
}

class BarographWindowTest : public variotest::VarioWindowTest {
protected:
    void SetUp() override
    {
        VarioWindowTest::SetUp();
        baroHandOver() = BaroHandOver();
        baroHandOver().BaroDeviceName = QStringLiteral("left by another window");
        for (const char *section : {"FlytecVario", "IQOneVario"})
            settingsObjects().SettingsIni.WriteInteger(QLatin1String(section), QStringLiteral("COM Port"), SimPort);
    }
    // A 40xx memory of size code 1 (8191 bytes) with flights A and B.
    void FlytecImage(QByteArray &header, QByteArray &memory, int flightsAt = 100)
    {
        memory = QByteArray(8191, '\0');
        flytecsim::PutSamples(memory, flightsAt, Ramp(100, 1000), std::vector<int>(100, 40));
        flytecsim::PutSamples(memory, flightsAt + 400, Ramp(50, 2000));
        header = flytecsim::FlytecHeader(Directory(flightsAt), 1);
    }
    static void ReadInstrument(TBarographWindow &w)
    {
        // The button shows once the instrument has answered (or stayed silent).
        ASSERT_TRUE(WaitUntil([&] { return w.bnAuslesen->isVisibleTo(&w); }, WaitMs));
        w.bnAuslesen->click();
        ASSERT_TRUE(WaitUntil([&] { return w.MemoryPresent() || w.Label1->text().contains(QStringLiteral("fehlen")); },
                              WaitMs));
    }

    testkit::PtyInstrument line;
};

} // namespace

TEST_F(BarographWindowTest, Flytec40xxReadsAndHandsTheChosenFlightOver)
{
    testkit::ScaledDeviceClock clock;
    line.registerComPort(SimPort);
    QByteArray header, memory;
    FlytecImage(header, memory);
    flytecsim::BarographInstrument sim(line, {}, header, memory);
    testkit::prompt().onDialog(QStringLiteral("TFormFlytec"), [&](QDialog &dialog) {
        auto &w = static_cast<TFormFlytec &>(dialog);
        EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Flytec Vario 40XX auslesen    ")));
        EXPECT_EQ(w.ComboBoxCom->count(), 10);
        EXPECT_EQ(w.ComboBoxCom->currentText(), QStringLiteral("COM 3"));
        ReadInstrument(w);
        EXPECT_TRUE(w.MemoryPresent());
        EXPECT_EQ(w.CheckListBox1->count(), 3);
        EXPECT_TRUE(w.CheckListBox1->item(0)->text().endsWith(QStringLiteral("max alt1: 1850m   Flugzeit: 01:02:03")));
        EXPECT_FALSE(w.IsChoosable(2));
        w.CheckListBox1Click(2);
        EXPECT_FALSE(w.Uebernehmen->isVisibleTo(&w));
        w.CheckListBox1Click(0);
        EXPECT_TRUE(w.Uebernehmen->isVisibleTo(&w));
        EXPECT_EQ(w.CheckListBox1->item(0)->checkState(), Qt::Checked);
        w.Uebernehmen->click();
        EXPECT_TRUE(w.Label3->text().startsWith(QStringLiteral("Das Barogramm steht jetzt in Volantrix zur Verfügung.")));
        w.BitBtnClose->click();
        return w.result();
    });
    variotest::ShowFromDeviceMenu("ShowFlytecVario");
    const BaroHandOver &h = baroHandOver();
    EXPECT_DOUBLE_EQ(h.BaroInterval * 86400, 1);
    EXPECT_EQ(h.BaroSampleCount, 100);
    EXPECT_EQ(h.BaroAltitude[1], 1000);
    EXPECT_EQ(h.BaroAltitude[100], 1099);
    EXPECT_EQ(h.BaroSpeed[1], 40);
    EXPECT_EQ(h.BaroSpeedSensor, QStringLiteral("IAS"));
    EXPECT_EQ(h.BaroStartTime, rtl::EncodeDate(2010, 7, 4) + rtl::EncodeTime(11, 25, 0, 0));
    EXPECT_EQ(h.BaroSerialNumber, 4711);
    EXPECT_EQ(h.BaroDeviceName, QStringLiteral("Flytec 4030 RACE"));
    EXPECT_EQ(sim.commands(), (QList<QByteArray>{"A000085", "A000086"}));
}

// A saved memory file: listed at once, nothing sent; a file cut short
// reports the missing bytes and offers nothing.
TEST_F(BarographWindowTest, Flytec40xxEvaluatesMemoryFiles)
{
    QByteArray header, memory;
    FlytecImage(header, memory);
    const QString file = dir.write(QStringLiteral("flight.FCM"), flytecsim::FcmFile(header, memory));
    {
        TFormFlytec w(file);
        w.FormShow();
        EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Flytec Datei auswerten    ")));
        EXPECT_FALSE(w.bnAuslesen->isVisibleTo(&w));
        EXPECT_FALSE(w.ComboBoxCom->isVisibleTo(&w));
        ASSERT_TRUE(w.MemoryPresent());
        w.CheckListBox1Click(1);
        w.Uebernehmen->click();
        w.FormClose();
    }
    EXPECT_DOUBLE_EQ(baroHandOver().BaroInterval * 86400, 5);
    EXPECT_EQ(baroHandOver().BaroSampleCount, 50);
    EXPECT_EQ(baroHandOver().BaroAltitude[50], 2049);

    const QString cut = dir.write(QStringLiteral("cut.FCM"), flytecsim::FcmFile(header, memory.left(8000)));
    BeginBaroHandOver();
    TFormFlytec w(cut);
    w.FormShow();
    EXPECT_FALSE(w.MemoryPresent());
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Übertragungsfehler! 191 Bytes fehlen"));
    EXPECT_EQ(w.CheckListBox1->count(), 3);
    w.CheckListBox1Click(0);
    EXPECT_FALSE(w.Uebernehmen->isVisibleTo(&w));
    w.FormClose();
    EXPECT_EQ(baroHandOver().BaroInterval, 0);
}

// "suchen" finds the instrument on port 3, or nothing.
TEST_F(BarographWindowTest, PortSearchFindsTheInstrumentOrNothing)
{
    // Real time: the search gives each port 200 ms for its first answer,
    // which a busy machine can miss when the clock runs faster.
    testkit::ScaledDeviceClock clock(1);
    QByteArray header, memory;
    FlytecImage(header, memory);
    testkit::prompt().clear();
    {
        TFormFlytec w;
        w.FormShow();
        w.ComboBoxCom->setCurrentIndex(9);
        w.ComboBoxComChange();
        EXPECT_EQ(w.ComboBoxCom->currentIndex(), 0);
        EXPECT_EQ(w.ComboBoxCom->currentText(), QStringLiteral("COM Fehler"));
        EXPECT_FALSE(w.bnAuslesen->isVisibleTo(&w));
        w.FormClose();
    }
    EXPECT_TRUE(testkit::prompt().texts().isEmpty());
    line.registerComPort(SimPort);
    flytecsim::BarographInstrument sim(line, {}, header, memory);
    TFormFlytec w;
    w.FormShow();
    w.ComboBoxCom->setCurrentIndex(9);
    w.ComboBoxComChange();
    EXPECT_EQ(w.ComboBoxCom->currentText(), QStringLiteral("COM 3"));
    EXPECT_TRUE(w.bnAuslesen->isVisibleTo(&w));
    EXPECT_EQ(testkit::prompt().texts(), QStringList{QStringLiteral("Flytec Vario S/N 4711 gefunden an Com3")});
    w.FormClose();
}

// Silent at the identification, then read; A taken over, B clicked, closed:
// the hand-over is A's, with no model text.
TEST_F(BarographWindowTest, IqOneSilentIdentificationThenReadKeepsTheTakenFlight)
{
    testkit::ScaledDeviceClock clock;
    line.registerComPort(SimPort);
    QByteArray memory(IqOneMemorySize, '\0');
    flytecsim::PutSamples(memory, 2000, Ramp(100, 1000), std::vector<int>(100, 40));
    flytecsim::PutSamples(memory, 2400, Ramp(50, 2000));
    std::vector<Flight> flights = Directory(2000);
    flights[0].Flags = 0x85;   // IAS, 1 s
    flights[1].Flags = 0x82;   // 5 s
    flights[2].Flags = 0x8D;   // sensor code 3
    flytecsim::BarographOptions o;
    o.IqOne = true;
    o.SilentIdentification = true;
    flytecsim::BarographInstrument sim(line, o, flytecsim::IqOneHeaderAnswer(flights), memory);
    testkit::prompt().onDialog(QStringLiteral("TFormBrOne"), [&](QDialog &dialog) {
        auto &w = static_cast<TFormBrOne &>(dialog);
        ReadInstrument(w);
        EXPECT_TRUE(w.MemoryPresent());
        EXPECT_FALSE(w.IsChoosable(2));
        w.CheckListBox1Click(0);
        EXPECT_TRUE(w.Image1->isVisibleTo(&w));
        w.Uebernehmen->click();
        w.CheckListBox1Click(1);
        EXPECT_EQ(w.ChosenSamples().Altitude.size(), 50u);
        w.BitBtnClose->click();
        return w.result();
    });
    variotest::ShowFromDeviceMenu("ShowBrOneVario");
    EXPECT_EQ(sim.commands(), (QList<QByteArray>{"A0000BD", "A000085", "A000086"}));
    const BaroHandOver &h = baroHandOver();
    EXPECT_DOUBLE_EQ(h.BaroInterval * 86400, 1);
    EXPECT_EQ(h.BaroSampleCount, 100);
    EXPECT_EQ(h.BaroAltitude[1], 1000);
    EXPECT_EQ(h.BaroStartTime, rtl::EncodeDate(2010, 7, 4) + rtl::EncodeTime(11, 25, 0, 0));
    EXPECT_TRUE(h.BaroDeviceName.isEmpty());
}

// The identification gives the serial number; a cable pulled half-way
// through the dump: the missing count, nothing handed over.
TEST_F(BarographWindowTest, IqOneIdentifiesAndReportsAPulledCable)
{
    testkit::ScaledDeviceClock clock;
    line.registerComPort(SimPort);
    flytecsim::BarographOptions o;
    o.IqOne = true;
    o.CutDumpAt = 30000;
    flytecsim::BarographInstrument sim(line, o, flytecsim::IqOneHeaderAnswer(Directory(2000)),
                                       QByteArray(IqOneMemorySize, '\0'));
    TFormBrOne w;
    w.FormShow();
    w.bnAuslesen->click();
    bool pulled = false;
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (!pulled && w.RxBuffer.size() >= 30000) {
                line.pullCable();
                pulled = true;
            }
            return w.Label1->text().contains(QStringLiteral("fehlen"));
        },
        WaitMs));
    EXPECT_TRUE(pulled);
    EXPECT_EQ(w.Label4->text(), QStringLiteral("Gerät IQONE+  S/N 4711 auslesen über COM 3"));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Übertragungsfehler! 34257 Bytes fehlen"));
    EXPECT_FALSE(w.MemoryPresent());
    w.CheckListBox1Click(0);
    EXPECT_FALSE(w.Uebernehmen->isVisibleTo(&w));
    w.FormClose();
    EXPECT_EQ(baroHandOver().BaroInterval, 0);
}

TEST(BaroPreview, PointsAndTheEmptyCases)
{
    BaroSamples s;
    s.Altitude = {0, 500, 1000, 250};
    const std::vector<QPoint> p = BaroPreviewPoints(s, 400, 100);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0], QPoint(0, 100));
    EXPECT_EQ(p[2], QPoint(200, 0));
    EXPECT_EQ(p[3], QPoint(300, 75));
    s.Altitude = {700};
    EXPECT_TRUE(BaroPreviewPoints(s, 400, 100).empty());
    s.Altitude = {0, 0, 0};
    EXPECT_TRUE(BaroPreviewPoints(s, 400, 100).empty());
}
