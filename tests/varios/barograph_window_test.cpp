// The Flytec 40xx and IQ one+ windows with their driver against simulated
// barographs on an in-memory port in virtual time, and the 40xx window on
// saved ".FCM" files: header, directory, memory, the chosen flight handed
// over; the port search; the faults (silence, a pulled cable, a file cut
// short); closing the window in the middle of a read-out or a search.

#include "qtprint.h"
#include "windowport.h"
#include "fakeclock.h"
#include "memorycomport.h"
#include "mainprogram/instruments/flytec/comfind.h"
#include "mainprogram/varios/barohandover.h"
#include "mainprogram/varios/flytec/formbarograph.h"
#include "scriptedprompt.h"
#include "tests/varios/sims/flytecsim.h"
#include "variotestkit.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int SimPort = 3;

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

// An IQ one+ memory with flights A (IAS, 1 s), B (5 s) and C (sensor code 3).
QByteArray IqOneMemory(std::vector<Flight> &flights)
{
    QByteArray memory(flytecsim::iqone::MemorySize, '\0');
    flytecsim::PutSamples(memory, 2000, Ramp(100, 1000), std::vector<int>(100, 40));
    flytecsim::PutSamples(memory, 2400, Ramp(50, 2000));
    flights = Directory(2000);
    flights[0].Flags = 0x85;
    flights[1].Flags = 0x82;
    flights[2].Flags = 0x8D;
    return memory;
}

// The wrapped text of the label fits inside it.
void ExpectWholeText(const QLabel *label)
{
    const QRect room = label->contentsRect();
    const QRect needed = QFontMetrics(label->font()).boundingRect(QRect(0, 0, room.width(), 1 << 20),
                                                                  Qt::TextWordWrap, label->text());
    EXPECT_LE(needed.width(), room.width()) << label->text().toStdString();
    EXPECT_LE(needed.height(), room.height()) << label->text().toStdString();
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
    // An IQ one+ with the memory of IqOneMemory on the line.
    std::unique_ptr<flytecsim::BarographInstrument> IqOneOnTheLine(flytecsim::BarographOptions o = {})
    {
        std::vector<Flight> flights;
        const QByteArray memory = IqOneMemory(flights);
        o.IqOne = true;
        return std::make_unique<flytecsim::BarographInstrument>(line, o, flytecsim::IqOneHeaderAnswer(flights), memory);
    }
    static void ReadInstrument(TBarographWindow &w)
    {
        ASSERT_TRUE(w.bnAuslesen->isVisibleTo(&w));
        w.bnAuslesen->click();
    }

    testkit::FakeDeviceClock clock;
    testkit::MemoryComPort comPort{SimPort};
    testkit::InstrumentLine &line = comPort.line;
};

} // namespace

TEST_F(BarographWindowTest, Flytec40xxReadsAndHandsTheChosenFlightOver)
{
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
        EXPECT_EQ(w.Label1->text(), QStringLiteral("Bytes empfangen: 8193"));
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
        TFormFlytec w(baroHandOver(), file);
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
    TFormFlytec w(baroHandOver(), cut);
    w.FormShow();
    EXPECT_FALSE(w.MemoryPresent());
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Übertragungsfehler! 191 Bytes fehlen"));
    EXPECT_EQ(w.CheckListBox1->count(), 3);
    w.CheckListBox1Click(0);
    EXPECT_FALSE(w.Uebernehmen->isVisibleTo(&w));
    w.FormClose();
    EXPECT_EQ(baroHandOver().BaroInterval, 0);
    EXPECT_TRUE(comPort.instrument.received().isEmpty());
}

// "suchen" finds the instrument on port 3, or nothing; each port tried
// gets 0.2 s for its first bytes.
TEST_F(BarographWindowTest, PortSearchFindsTheInstrumentOrNothing)
{
    QByteArray header, memory;
    FlytecImage(header, memory);
    testkit::prompt().clear();
    {
        flytecsim::BarographOptions silent;
        silent.Silent = true;
        flytecsim::BarographInstrument sim(line, silent, header, memory);
        TFormFlytec w(baroHandOver());
        w.FormShow();
        const qint64 started = clock.nowMs();
        w.ComboBoxCom->setCurrentIndex(9);
        w.ComboBoxComChange();
        EXPECT_GE(clock.nowMs() - started, FlytecSearchFirstMs);
        EXPECT_EQ(w.ComboBoxCom->currentIndex(), 0);
        EXPECT_EQ(w.ComboBoxCom->currentText(), QStringLiteral("COM Fehler"));
        EXPECT_FALSE(w.bnAuslesen->isVisibleTo(&w));
        w.FormClose();
    }
    EXPECT_TRUE(testkit::prompt().texts().isEmpty());
    flytecsim::BarographInstrument sim(line, {}, header, memory);
    TFormFlytec w(baroHandOver());
    w.FormShow();
    w.ComboBoxCom->setCurrentIndex(9);
    w.ComboBoxComChange();
    EXPECT_EQ(w.ComboBoxCom->currentText(), QStringLiteral("COM 3"));
    EXPECT_TRUE(w.bnAuslesen->isVisibleTo(&w));
    EXPECT_EQ(testkit::prompt().texts(), QStringList{QStringLiteral("Flytec Vario S/N 4711 gefunden an Com3")});
    EXPECT_TRUE(w.Label1->text().isEmpty());
    w.FormClose();
}

// Silence: said in red, and the port chooser and "Barograf auslesen" come
// back for another try, on this port or another.
TEST_F(BarographWindowTest, SilenceGivesThePortChoiceAndTheButtonBack)
{
    QByteArray header, memory;
    FlytecImage(header, memory);
    flytecsim::BarographOptions o;
    o.Silent = true;
    flytecsim::BarographInstrument sim(line, o, header, memory);
    TFormFlytec w(baroHandOver());
    w.FormShow();
    ReadInstrument(w);
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Flytec antwortet nicht! Memo-Mode? ComPort?"));
    EXPECT_TRUE(w.bnAuslesen->isVisibleTo(&w));
    EXPECT_TRUE(w.ComboBoxCom->isVisibleTo(&w));
    EXPECT_TRUE(w.ComboBoxCom->isEnabled());
    EXPECT_FALSE(w.Label4->isVisibleTo(&w));
    EXPECT_FALSE(w.ProgressBar1->isVisibleTo(&w));
    EXPECT_FALSE(w.MemoryPresent());
    w.FormClose();
}

// Silent at the identification, then read; A taken over, B clicked, closed:
// the hand-over is A's, with no model text.
TEST_F(BarographWindowTest, IqOneSilentIdentificationThenReadKeepsTheTakenFlight)
{
    flytecsim::BarographOptions o;
    o.SilentIdentification = true;
    const auto sim = IqOneOnTheLine(o);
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
    EXPECT_EQ(sim->commands(), (QList<QByteArray>{"A0000BD", "A000085", "A000086"}));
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
    flytecsim::BarographOptions o;
    o.IqOne = true;
    o.CutDumpAt = 30000;
    o.PullCableAtCut = true;
    flytecsim::BarographInstrument sim(line, o, flytecsim::IqOneHeaderAnswer(Directory(2000)),
                                       QByteArray(flytecsim::iqone::MemorySize, '\0'));
    TFormBrOne w(baroHandOver());
    w.FormShow();
    w.bnAuslesen->click();
    EXPECT_EQ(w.Label4->text(), QStringLiteral("Gerät IQONE+  S/N 4711 auslesen über COM 3"));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Übertragungsfehler! 34257 Bytes fehlen"));
    EXPECT_FALSE(w.MemoryPresent());
    EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
    EXPECT_TRUE(w.ComboBoxCom->isVisibleTo(&w));
    w.CheckListBox1Click(0);
    EXPECT_FALSE(w.Uebernehmen->isVisibleTo(&w));
    w.FormClose();
    EXPECT_EQ(baroHandOver().BaroInterval, 0);
}

// A line error replaces what status panel 3 said before; an identification
// that breaks off before its five-digit serial number names none, and the
// header is read all the same.
TEST_F(BarographWindowTest, IqOneLineErrorsAndAShortIdentification)
{
    flytecsim::BarographOptions o;
    o.Identification = "IQONE+ 047";
    const auto sim = IqOneOnTheLine(o);
    TFormBrOne w(baroHandOver());
    w.FormShow();
    w.VaComm1Error(0x0010);
    w.VaComm1Error(0x0002);
    EXPECT_EQ(w.PanelText(2), QStringLiteral("   A character-buffer overrun has occurred. The next character is lost."));
    w.bnAuslesen->click();
    EXPECT_EQ(w.Label4->text(), QStringLiteral("Gerät auslesen über COM 3"));
    EXPECT_TRUE(w.MemoryPresent());
    EXPECT_EQ(sim->commands(), (QList<QByteArray>{"A0000BD", "A000085", "A000086"}));
    w.FormClose();
}

// Status panel 2 counts the bytes of the answer in hand, not every byte
// since the window opened; the preview's top is the flight's own highest
// altitude (1850 m), not its highest sample (1099 m).
TEST_F(BarographWindowTest, IqOnePanelTwoAndPreviewScale)
{
    const auto sim = IqOneOnTheLine();
    TFormBrOne w(baroHandOver());
    w.FormShow();
    w.show();
    w.bnAuslesen->click();
    ASSERT_TRUE(w.MemoryPresent());
    EXPECT_EQ(w.PanelText(1), QStringLiteral("Bytes empfangen: %1").arg(flytecsim::iqone::DumpAnswer));

    w.CheckListBox1Click(0);
    const QImage picture = w.Image1->pixmap().toImage();
    ASSERT_FALSE(picture.isNull());
    int top = -1;
    for (int y = 0; y < picture.height() && top < 0; ++y)
        for (int x = 0; x < picture.width() && top < 0; ++x)
            if (qGray(picture.pixel(x, y)) < 128)
                top = y;
    const double h = picture.height();
    EXPECT_NEAR(top, h - 1099 * h / 1850, 1.5);
    w.FormClose();
}

// The IQ one+ instruction line is shown whole, at the size the window opens
// with and at the smallest it can be made; so is the longer text after the
// hand-over.
TEST_F(BarographWindowTest, IqOneInstructionLineIsNotClipped)
{
    const auto sim = IqOneOnTheLine();
    TFormBrOne w(baroHandOver());
    w.FormShow();
    w.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.Label3->text().startsWith(QStringLiteral("Gerät ausschalten, Kabel anschließen")));
    ExpectWholeText(w.Label3);
    w.resize(w.minimumSizeHint());
    QCoreApplication::processEvents();
    ExpectWholeText(w.Label3);

    w.bnAuslesen->click();
    w.CheckListBox1Click(0);
    w.Uebernehmen->click();
    w.resize(w.minimumSizeHint());
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.Label3->text().startsWith(QStringLiteral("Das Barogramm steht jetzt")));
    ExpectWholeText(w.Label3);
    w.FormClose();
}

// Closing the window stops the dump, the identification wait and the port
// search within one wait slice: the port is closed, nothing is handed over,
// a click elsewhere does not get through.
TEST_F(BarographWindowTest, ClosingTheWindowStopsEveryLongOperation)
{
    QByteArray header, memory;
    FlytecImage(header, memory);
    std::vector<Flight> flights;
    const QByteArray iqMemory = IqOneMemory(flights);
    enum class Step { Flytec40xxDump, IqOneIdentification, PortSearch };
    for (const Step step : {Step::Flytec40xxDump, Step::IqOneIdentification, Step::PortSearch}) {
        SCOPED_TRACE(int(step));
        BeginBaroHandOver();
        flytecsim::BarographOptions o;
        o.IqOne = step == Step::IqOneIdentification;
        o.SilentIdentification = true;
        o.ChunkBytes = 32;
        // The search waits a second for the rest of an answer that began.
        if (step == Step::PortSearch)
            o.HeaderCut = 300;
        flytecsim::BarographInstrument sim(line, o, o.IqOne ? flytecsim::IqOneHeaderAnswer(flights) : header,
                                           o.IqOne ? iqMemory : memory);
        std::unique_ptr<TBarographWindow> window;
        if (o.IqOne)
            window = std::make_unique<TFormBrOne>(baroHandOver());
        else
            window = std::make_unique<TFormFlytec>(baroHandOver());
        TBarographWindow &w = *window;
        w.FormShow();
        w.show();
        qint64 closedAt = -1;
        int clickedRow = -1;
        // In the dump (8 KB at 32 bytes every 2 ms), in the 2 s of the
        // identification, in the search's wait for the rest of an answer.
        clock.callAt(clock.nowMs() + 700, &w, [&] {
            QTest::mouseClick(w.CheckListBox1->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
            clickedRow = w.CheckListBox1->currentRow();
            closedAt = clock.nowMs();
            QTest::mouseClick(w.BitBtnClose, Qt::LeftButton);
        });
        if (step == Step::PortSearch) {
            w.ComboBoxCom->setCurrentIndex(9);
            w.ComboBoxComChange();
        } else {
            w.bnAuslesen->click();
        }
        ASSERT_GE(closedAt, 0);
        EXPECT_LE(clock.nowMs() - closedAt, DeviceWaitSliceMs);
        EXPECT_EQ(clickedRow, -1);
        EXPECT_FALSE(w.isVisible());
        EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
        EXPECT_TRUE(comPort.program() == nullptr || !comPort.program()->isOpen());
        EXPECT_FALSE(w.MemoryPresent());
        EXPECT_EQ(baroHandOver().BaroInterval, 0);
        if (step == Step::IqOneIdentification) {
            EXPECT_EQ(sim.commands(), QList<QByteArray>{"A0000BD"});
        }
    }
}

TEST(BaroPreview, PointsAndTheEmptyCases)
{
    BaroSamples s;
    s.Altitude = {0, 500, 1000, 250};
    const std::vector<QPoint> p = BaroPreviewPoints(s, 1000, 400, 100);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0], QPoint(0, 100));
    EXPECT_EQ(p[2], QPoint(200, 0));
    EXPECT_EQ(p[3], QPoint(300, 75));
    // The flight's highest altitude is the top, whatever the samples reach.
    EXPECT_EQ(BaroPreviewPoints(s, 2000, 400, 100)[2], QPoint(200, 50));
    s.Altitude = {700};
    EXPECT_TRUE(BaroPreviewPoints(s, 1000, 400, 100).empty());
    s.Altitude = {0, 0, 0};
    EXPECT_TRUE(BaroPreviewPoints(s, 0, 400, 100).empty());
}
