// The IQ/AV memo-mode window: the instrument sends its dump once the port
// is open; a good dump is shown and handed over, a corrupt one is not.

#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/varios/barohandover.h"
#include "mainprogram/varios/flytec/formbrvario.h"
#include "ptyinstrument.h"
#include "scriptedprompt.h"
#include "tests/varios/sims/flytecsim.h"
#include "variotestkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

constexpr int SimPort = 5;
constexpr int WaitMs = 60000;

class BrVarioWindowTest : public variotest::VarioWindowTest {
protected:
    void SetUp() override
    {
        VarioWindowTest::SetUp();
        baroHandOver() = BaroHandOver();
        line.registerComPort(SimPort);
        settingsObjects().SettingsIni.WriteInteger(QStringLiteral("BrVario"), QStringLiteral("COM Port"), SimPort);
        for (int i = 0; i < 1200; ++i) {
            data.Altitudes.push_back(800 + i % 700);
            data.Speeds.push_back(30 + i % 20);
        }
    }
    // The pilot holds the Memo key: the dump arrives in pieces.
    void SendDump(TFormBrV &w, const QByteArray &dump)
    {
        for (qsizetype i = 0; i < dump.size(); i += 256)
            line.send(dump.mid(i, 256), 2);
        ASSERT_TRUE(WaitUntil([&] { return !w.ComboBoxCom->isEnabled(); }, WaitMs));
    }

    testkit::PtyInstrument line;
    flytecsim::MemoFlightData data;
};

} // namespace

TEST_F(BrVarioWindowTest, AcceptedDumpIsShownAndHandedOver)
{
    testkit::ScaledDeviceClock clock;
    const QByteArray dump = flytecsim::MemoDump(data);
    testkit::prompt().onDialog(QStringLiteral("TFormBrV"), [&](QDialog &dialog) {
        auto &w = static_cast<TFormBrV &>(dialog);
        EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Bräuniger Vario IQ- und AV-Serie auslesen    ")));
        EXPECT_EQ(w.ComboBoxCom->currentText(), QStringLiteral("COM 5"));
        EXPECT_TRUE(w.Label3->text().startsWith(QStringLiteral("Anleitung: COM Port auswählen. ")));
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
    testkit::ScaledDeviceClock clock;
    QByteArray dump = flytecsim::MemoDump(data);
    dump[8] = char(dump[8] ^ 0x10);
    {
        TFormBrV w;
        w.FormShow();
        SendDump(w, dump);
        EXPECT_EQ(w.Label3->text(), QStringLiteral("Übertragungsfehler ,bitte wiederholen!!!\n"));
        w.FormClose();
        EXPECT_EQ(baroHandOver().BaroInterval, 0);
    }
    {
        testkit::prompt().answer(rtl::Yes);
        TFormBrV w;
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
    TFormBrV w;
    w.FormShow();
    w.CheckBox1->click();
    SendDump(w, flytecsim::MemoDump(bad));
    EXPECT_EQ(w.Label3->text(), QStringLiteral("Übertragungsfehler ,bitte wiederholen!!!\n"));
    w.FormClose();
    EXPECT_EQ(baroHandOver().BaroInterval, 0);
}
