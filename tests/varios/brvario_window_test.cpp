// The IQ/AV memo-mode window with its driver on an in-memory port in
// virtual time: the instrument sends its dump once the port is open; a good
// dump is shown and handed over, a corrupt one is not; a pulled cable and
// closing the window in the middle of a dump hand nothing over.

#include "qtprint.h"
#include "windowport.h"
#include "fakeclock.h"
#include "memorycomport.h"
#include "mainprogram/varios/barohandover.h"
#include "mainprogram/varios/flytec/formbrvario.h"
#include "scriptedprompt.h"
#include "tests/varios/sims/flytecsim.h"
#include "variotestkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int SimPort = 5;
// 9600 baud: about a byte a millisecond, sent in pieces of 256 bytes.
constexpr int PieceBytes = 256;
constexpr int PieceMs = 256;

class BrVarioWindowTest : public variotest::VarioWindowTest {
protected:
    void SetUp() override
    {
        VarioWindowTest::SetUp();
        baroHandOver() = BaroHandOver();
        settingsObjects().SettingsIni.WriteInteger(QStringLiteral("BrVario"), QStringLiteral("COM Port"), SimPort);
        for (int i = 0; i < 1200; ++i) {
            data.Altitudes.push_back(800 + i % 700);
            data.Speeds.push_back(30 + i % 20);
        }
    }
    // The pilot holds the Memo key: the dump arrives in pieces, and the
    // window has taken it when it closes its port.
    void SendDump(TFormBrV &w, const QByteArray &dump)
    {
        for (qsizetype i = 0; i < dump.size(); i += PieceBytes)
            line.send(dump.mid(i, PieceBytes), int(i / PieceBytes) * PieceMs);
        ASSERT_TRUE(clock.runUntil([&] { return !testkit::WindowPort(w)->isOpen(); }));
    }

    testkit::FakeDeviceClock clock;
    testkit::MemoryComPort comPort{SimPort};
    testkit::InstrumentLine &line = comPort.line;
    flytecsim::MemoFlightData data;
};

} // namespace

TEST_F(BrVarioWindowTest, AcceptedDumpIsShownAndHandedOver)
{
    const QByteArray dump = flytecsim::MemoDump(data);
    testkit::prompt().onDialog(QStringLiteral("TFormBrV"), [&](QDialog &dialog) {
        auto &w = static_cast<TFormBrV &>(dialog);
        EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Bräuniger Vario IQ- und AV-Serie auslesen    ")));
        EXPECT_EQ(w.ComboBoxCom->currentText(), QStringLiteral("COM 5"));
        EXPECT_TRUE(w.Label3->text().startsWith(QStringLiteral("Anleitung: COM Port auswählen. ")));
        EXPECT_TRUE(comPort.instrument.dtr());
        SendDump(w, dump);
        EXPECT_TRUE(w.Label3->text().startsWith(QStringLiteral("Keine Fehler gefunden! ")));
        const QString memo = w.Memo2->toPlainText();
        EXPECT_TRUE(memo.startsWith(QStringLiteral("Soll Bytes: ") + QString::number(dump.size())));
        EXPECT_TRUE(memo.contains(QStringLiteral("Pilot: Hans Huber\n")));
        EXPECT_TRUE(memo.contains(QStringLiteral("  7: 09:15:12  806m   36km/h")));
        EXPECT_TRUE(memo.contains(QStringLiteral("1200: ")));
        EXPECT_TRUE(memo.endsWith(QStringLiteral("Landeplatzhöhe: 612 m")));
        w.BitBtnClose->click();
        return w.result();
    });
    variotest::ShowFromDeviceMenu("ShowBrVario");
    const BaroHandOver &h = baroHandOver();
    EXPECT_DOUBLE_EQ(h.BaroInterval * 86400, 2);
    EXPECT_EQ(h.BaroSampleCount, 1200);
    EXPECT_EQ(h.BaroAltitude[1], 800);
    EXPECT_EQ(h.BaroSpeed[1200], 30 + 1199 % 20);
    EXPECT_EQ(h.BaroSerialNumber, 1234);
    EXPECT_EQ(h.BaroSpeedSensor, QStringLiteral("IAS"));
    EXPECT_EQ(h.BaroStartTime, rtl::EncodeDate(2004, 6, 12) + rtl::EncodeTime(9, 15, 0, 0));
}

// A corrupt length byte: refused while checking, taken (with the warning)
// when the pilot turned checking off; a record that cannot be read is
// refused either way.
TEST_F(BrVarioWindowTest, CorruptLengthAndBrokenRecord)
{
    QByteArray dump = flytecsim::MemoDump(data);
    dump[8] = char(dump[8] ^ 0x10);
    {
        TFormBrV w(baroHandOver());
        w.FormShow();
        SendDump(w, dump);
        EXPECT_EQ(w.Label3->text(), QStringLiteral("Übertragungsfehler ,bitte wiederholen!!!\n"));
        w.FormClose();
        EXPECT_EQ(baroHandOver().BaroInterval, 0);
    }
    {
        testkit::prompt().answer(rtl::Yes);
        TFormBrV w(baroHandOver());
        w.FormShow();
        w.CheckBox1->click();
        EXPECT_FALSE(w.CheckBox1->isChecked());
        SendDump(w, dump);
        EXPECT_EQ(w.Label3->text(), QStringLiteral("übertragene Daten ungeprüft"));
        w.FormClose();
        EXPECT_EQ(baroHandOver().BaroSampleCount, 1200);
        EXPECT_GT(baroHandOver().BaroInterval, 0);
    }
    BeginBaroHandOver();
    flytecsim::MemoFlightData bad = data;
    bad.ScanRate = 0;
    testkit::prompt().answer(rtl::Yes);
    TFormBrV w(baroHandOver());
    w.FormShow();
    w.CheckBox1->click();
    SendDump(w, flytecsim::MemoDump(bad));
    EXPECT_EQ(w.Label3->text(), QStringLiteral("Übertragungsfehler ,bitte wiederholen!!!\n"));
    w.FormClose();
    EXPECT_EQ(baroHandOver().BaroInterval, 0);
}

// Status panel 1 counts the bytes of the dump in hand, panel 2 every byte
// received since the window was shown: a second dump after a new port
// choice adds to it. A line error replaces what panel 3 said before.
TEST_F(BrVarioWindowTest, PanelsCountTheDumpAndTheRunningTotal)
{
    BaroHandOver handOver;
    TFormBrV w(handOver);
    w.FormShow();
    const QByteArray first = flytecsim::MemoDump(data);
    SendDump(w, first);
    EXPECT_EQ(w.PanelText(1), QStringLiteral("Bytes empfangen: %1").arg(first.size()));
    // A second dump needs a new port choice, which the window offers again.
    ASSERT_TRUE(w.ComboBoxCom->isEnabled());
    w.ComboBoxComChange();
    ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
    flytecsim::MemoFlightData shorter = data;
    shorter.Altitudes.resize(100);
    shorter.Speeds.resize(100);
    const QByteArray second = flytecsim::MemoDump(shorter);
    QStringList bufferTexts;
    w.Operation().onProgress = [&, show = w.Operation().onProgress](qint64 done, qint64 total) {
        show(done, total);
        bufferTexts << w.PanelText(0);
    };
    SendDump(w, second);
    ASSERT_FALSE(bufferTexts.isEmpty());
    EXPECT_EQ(bufferTexts.last(), QStringLiteral("Bytes im Puffer: %1").arg(second.size()));
    EXPECT_EQ(w.PanelText(1), QStringLiteral("Bytes empfangen: %1").arg(first.size() + second.size()));
    EXPECT_EQ(handOver.BaroSampleCount, 100);

    w.VaComm1Error(0x0010);
    w.VaComm1Error(0x0002);
    EXPECT_EQ(w.PanelText(2), QStringLiteral("   A character-buffer overrun has occurred. The next character is lost."));
    w.FormClose();
}

// The cable pulled in the middle of the dump: the transfer error, nothing
// handed over, the port closed and the choice free again.
TEST_F(BrVarioWindowTest, PulledCableHandsNothingOver)
{
    BaroHandOver handOver;
    TFormBrV w(handOver);
    w.FormShow();
    const QByteArray dump = flytecsim::MemoDump(data);
    for (qsizetype i = 0; i < dump.size() / 2; i += PieceBytes)
        line.send(dump.mid(i, PieceBytes), int(i / PieceBytes) * PieceMs);
    clock.callAt(clock.nowMs() + int(dump.size() / 2 / PieceBytes) * PieceMs, nullptr, [&] { line.pullCable(); });
    ASSERT_TRUE(clock.runUntil([&] { return !testkit::WindowPort(w)->isOpen(); }));
    EXPECT_EQ(w.Label3->text(), QStringLiteral("Übertragungsfehler ,bitte wiederholen!!!\n"));
    EXPECT_EQ(handOver.BaroInterval, 0);
    EXPECT_TRUE(w.ComboBoxCom->isEnabled());
    w.FormClose();
}

// Closing the window in the middle of a dump stops it within one wait slice:
// the port is closed and nothing is handed over.
TEST_F(BrVarioWindowTest, ClosingTheWindowStopsTheDump)
{
    BaroHandOver handOver;
    TFormBrV w(handOver);
    w.FormShow();
    w.show();
    const QByteArray dump = flytecsim::MemoDump(data);
    for (qsizetype i = 0; i < dump.size(); i += PieceBytes)
        line.send(dump.mid(i, PieceBytes), int(i / PieceBytes) * PieceMs);
    qint64 closedAt = -1;
    bool unchecked = false;
    clock.callAt(clock.nowMs() + 2 * PieceMs + 10, &w, [&] {
        QTest::mouseClick(w.CheckBox1, Qt::LeftButton);
        unchecked = !w.CheckBox1->isChecked();
        closedAt = clock.nowMs();
        QTest::mouseClick(w.BitBtnClose, Qt::LeftButton);
    });
    ASSERT_TRUE(clock.runUntil([&] { return closedAt >= 0 && !w.OperationRunning(); }));
    EXPECT_LE(clock.nowMs() - closedAt, DeviceWaitSliceMs);
    EXPECT_FALSE(unchecked);
    EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.Memo2->toPlainText().isEmpty());
    EXPECT_EQ(handOver.BaroInterval, 0);
}
