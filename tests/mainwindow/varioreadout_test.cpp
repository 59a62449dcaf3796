// A vario read-out from the device menu to the loaded flight: the aircotec
// entry opens the TopNavigator window, the instrument sends its transfer
// through a pseudo-terminal, the signed file is written and the main window
// reads it once the window has closed.

#include "mainwindowfixture.h"

#include "mainprogram/devices/devicewait.h"
#include "mainprogram/devices/fixlistpanel.h"
#include "mainprogram/devices/portcatalog.h"
#include "mainprogram/varios/aircotec/formtopnav.h"
#include "mainprogram/varios/aircotec/topnavprotocol.h"
#include "ptyinstrument.h"
#include "tests/devices/devicetestkit.h"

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

} // namespace
