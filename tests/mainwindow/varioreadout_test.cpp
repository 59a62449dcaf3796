// A vario read-out from the device menu to the loaded flight: the aircotec
// entry opens the TopNavigator window, the instrument sends its transfer
// through a pseudo-terminal, the signed file is written and the main window
// reads it once the window has closed.

#include "mainwindowfixture.h"

#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/devices/fixlistpanel.h"
#include "mainprogram/instruments/portcatalog.h"
#include "mainprogram/varios/aircotec/formtopnav.h"
#include "mainprogram/instruments/aircotec/topnavprotocol.h"
#include "mainprogram/varios/barohandover.h"
#include "mainprogram/varios/flytec/formbarograph.h"
#include "mainprogram/flight/mainformvalues.h"
#include "ptyinstrument.h"
#include "tests/devices/devicetestkit.h"

#include <QListWidget>
#include <QPushButton>

namespace {

constexpr int SimPort = 36;

TEST_F(MainWindowTest, AircotecEntryReadsATransferIntoTheLoadedFlight)
{
    qunsetenv(ExtraComPortsVariable);
    portCatalogState().Scan = [] { return QList<SystemSerialPort>(); };
    testkit::PtyInstrument line;
    line.registerComPort(SimPort, QStringLiteral("Prolific USB-Serial Controller"));
    start();
    store().WriteInteger(QStringLiteral("TopNav"), QStringLiteral("COM Port"), SimPort);
    testkit::ScaledDeviceClock clock(2);
    testkit::AnswerIgcHeaderDialog(dir.path());

    // A TopNavigator track of 20 fixes, 10 s apart, barometric altitudes.
    QByteArray transfer = "~~" + TopNavWithChecksum("@tn16041A2B001108030915300100140A000") + "\r\n";
    for (int i = 0; i < 20; ++i) {
        const QByteArray r = QByteArray::number(i + 1, 16).rightJustified(4, '0')
                             + QByteArray::number(i * 10, 16).rightJustified(4, '0') + "03"
                             + QByteArray::number(1140000 + 40 * i, 16).rightJustified(6, '0') + "0D2F00"
                             + QByteArray::number(1500 + i, 16).rightJustified(4, '0');
        transfer += TopNavWithChecksum(r.toUpper()) + "\r\n";
    }
    testkit::prompt().onDialog(QStringLiteral("TFormTopNav"), [&](QDialog &dialog) {
        auto &w = static_cast<TFormTopNav &>(dialog);
        line.send(transfer);
        EXPECT_TRUE(WaitUntil([&] { return w.ButtonAuswertung->isVisibleTo(&w); }, 60000));
        w.ButtonAuswertung->click();
        w.ListPanel->ButtonFertig->click();
        w.BitBtnClose->click();
        return w.result();
    });
    entry("aircotec")->trigger();
    portCatalogState().Scan = nullptr;

    const LoadedFlight &flight = loadedFlight();
    ASSERT_EQ(flight.TrackPointCount, 20);
    EXPECT_NEAR(flight.TrackLat[1], 47.5 * DegToRad, 1e-7);
    EXPECT_NEAR(flight.TrackLon[1], 36.0 * DegToRad, 1e-7);
    EXPECT_EQ(flight.TrackAlt[20], 1519);
    EXPECT_TRUE(flight.SigningAllowed);
    EXPECT_TRUE(flight.DownloadedIgcFile.isEmpty());
    testkit::ExpectValidIgcSignature(dir.file(QStringLiteral("183XABC1.igc")));
}

// A Flytec 40xx memory file opened as a barogram file: the window lists its
// flight, the pilot takes it over, and the loaded track gets its altitudes.
TEST_F(MainWindowTest, FlytecMemoryFileLaysItsBarogramOverTheLoadedFlight)
{
    VTX_REQUIRE_TESTDATA(igcFile, "igc/2008-05-02_Martin_Saleve-Tessin.igc");
    // Memory size code 4 (32767 bytes): one flight of 2 May 2008 from 10:06,
    // every 5 s without airspeed, sample i at 1000 + i metres.
    constexpr int Samples = 5300;
    QByteArray header(512, '\0');
    QByteArray memory(32767, '\0');
    const char entry19[] = {char(0xD0), 0x07, 0, 0, 0, 0, 0x00, 0x15, 0x07, 0x02, 0x05, 0x08, 0x06, 0x10, char(0x81)};
    header.replace(0, int(sizeof entry19), QByteArray(entry19, int(sizeof entry19)));
    const int end = 2 * Samples - 1;
    header[15] = 0;
    header[16] = 0;
    header[17] = char(end & 0xFF);
    header[18] = char(end >> 8);
    header[362] = 1;
    header[384] = char(4711 & 0xFF);
    header[385] = char(4711 >> 8);
    header[386] = 0x15;
    header[404] = 4;
    for (int i = 1; i <= Samples; ++i) {
        memory[2 * (i - 1)] = char((1000 + i) & 0xFF);
        memory[2 * (i - 1) + 1] = char((1000 + i) >> 8);
    }
    const QString fcm = dir.write(QStringLiteral("barogram.FCM"), header + memory);
    start();
    prompt().answerFile(igcFile);
    entry("ffen1")->trigger();
    ASSERT_EQ(loadedFlight().TrackPointCount, 2577);
    prompt().clear();

    prompt().onDialog(QStringLiteral("TFormFlytec"), [&](QDialog &dialog) {
        auto &w = static_cast<TFormFlytec &>(dialog);
        EXPECT_EQ(w.CheckListBox1->count(), 1);
        w.CheckListBox1Click(0);
        w.Uebernehmen->click();
        w.BitBtnClose->click();
        return w.result();
    });
    prompt().answerFile(fcm);
    entry("DateiffnenBarogramm1")->trigger();

    EXPECT_EQ(baroHandOver().BaroSampleCount, Samples);
    EXPECT_EQ(mainFormValues().PressureSensorHeader, QStringLiteral("HFPRSPRESSUREALTSENSOR: Flytec 4030 S/N 4711"));
    const LoadedFlight &f = loadedFlight();
    const double start = rtl::EncodeDate(2008, 5, 2) + rtl::EncodeTime(10, 6, 0, 0);
    for (int i = 1; i <= f.TrackPointCount; i += 101) {
        if (f.TrackTime[i] < start)
            continue;
        const double s = std::round((f.TrackTime[i] - start) * rtl::SecsPerDay);
        ASSERT_EQ(f.TrackAlt[i], static_cast<int>(std::lround(1001 + s / 5))) << "fix " << i;
    }
}

} // namespace
