// The airspace upload window against simulated instruments on
// pseudo-terminals: the layout per device, the point limits, the Compeo
// with flow control, list, counts and erase, the silent SKYTRAXX, the
// Flymaster SD with and without answers, and a cable pulled half-way.

#include "fakeclock.h"
#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/instruments/upload/airspacesentences.h"
#include "mainprogram/varios/upload/formuploadairspace.h"
#include "mainprogram/instruments/upload/wptuploadtext.h"
#include "mainprogram/windowbase/commandnames.h"
#include "ptyinstrument.h"
#include "scriptedprompt.h"
#include "tests/varios/sims/flytecsim.h"
#include "tests/varios/variotestkit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <cmath>

namespace {

constexpr int SimPort = 38;
constexpr int WaitMs = 20000;

TAirspace Boundary(int count)
{
    TAirspace a;
    a.Name = QStringLiteral("TEST LOW");
    a.Lower = QStringLiteral("GND");
    a.Upper = QStringLiteral("FL 95");
    a.Class = u'D';
    for (int i = 0; i < count; ++i) {
        const double t = 2 * M_PI * i / count;
        const double r = 0.1 + 0.03 * std::sin(5 * t);
        a.Points.push_back({(47 + r * std::cos(t)) * DegToRad, (11 + 1.4 * r * std::sin(t)) * DegToRad});
    }
    a.PointCount = count;
    return a;
}

void AddElements(TAirspace &a, int count)
{
    for (int i = 0; i < count; ++i) {
        TAirspaceElement e;
        e.Kind = i % 7 == 3 ? u'C' : u'P';
        e.Direction = e.Kind == u'C' ? 2500 : 0;
        e.Lat = a.Points[i % a.Points.size()].Lat;
        e.Lon = a.Points[i % a.Points.size()].Lon;
        a.Elements.push_back(e);
    }
    a.ElementCount = count;
}

QList<QByteArray> LinesOf(const QByteArray &bytes)
{
    QList<QByteArray> out;
    for (const QByteArray &l : bytes.split('\n'))
        if (!l.isEmpty())
            out << l;
    return out;
}

class AirspaceUploadWindowTest : public variotest::VarioWindowTest {
protected:
    void SetUp() override
    {
        VarioWindowTest::SetUp();
        uploadAirspace() = UploadAirspaceState{};
        uploadAirspace().MarkedAirspace = Boundary(150);
    }
    void TearDown() override
    {
        uploadAirspace() = UploadAirspaceState{};
        VarioWindowTest::TearDown();
    }
    void Choose(int device, int firmware, int port = SimPort)
    {
        SettingsStore &ini = settingsObjects().SettingsIni;
        ini.WriteInteger(QStringLiteral("Upload"), QStringLiteral("Device"), device);
        ini.WriteInteger(QStringLiteral("Upload"), QStringLiteral("FirmwareVers"), firmware);
        ini.WriteInteger(QStringLiteral("Upload"), QStringLiteral("COM Port"), port);
    }
    static void PickDevice(TFormUploadAirspace &w, int device)
    {
        w.ComboBoxDevice->setCurrentIndex(device);
        w.DeviceChange();
    }
    static QStringList Memo(const QPlainTextEdit *memo) { return memo->toPlainText().split(u'\n'); }
    // What the window should send for its current choice, with checksums.
    static QList<QByteArray> Expected(TFormUploadAirspace &w)
    {
        CompeoAirspaceUpload u;
        u.Skytraxx = uploadAirspace().UploadDevice == AirspaceDeviceSkytraxx;
        u.FirmwareChoice = uploadAirspace().FirmwareChoice;
        u.ElementsMode = w.ElementsMode();
        u.Name = w.EditName->text();
        u.Comment = w.EditKommentar->text();
        u.WarnDistance = WarnDistanceText(w.ComboBoxWarndist->currentText());
        QList<QByteArray> out;
        for (const QString &s : CompeoAirspaceSentences(uploadAirspace().MarkedAirspace, w.CheckedEntries(), u))
            out << NmeaLine(s).chopped(2);
        return out;
    }

    testkit::PtyInstrument line;
};

} // namespace

TEST_F(AirspaceUploadWindowTest, ShownFromTheMapLaidOutWithoutAMatchingPort)
{
    AddElements(uploadAirspace().MarkedAirspace, 150);
    Choose(1, 2);
    bool shown = false;
    testkit::prompt().onDialog(QStringLiteral("TFormUploadAirspace"), [&](QDialog &dialog) {
        auto &w = static_cast<TFormUploadAirspace &>(dialog);
        shown = true;
        EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Upload Airspace in Fluginstrument    ")));
        EXPECT_FALSE(w.VaComm1->isOpen());
        EXPECT_EQ(uploadAirspace().UploadDevice, AirspaceDeviceCompeo);
        EXPECT_EQ(uploadAirspace().PointLimit, 100);
        // "alle Elemente": the 150 elements, none reduced, one place too many.
        EXPECT_TRUE(w.ElementsMode());
        EXPECT_EQ(w.CheckListBoxAirspace->count(), 150);
        EXPECT_EQ(w.CheckedCount(), 150);
        EXPECT_FALSE(w.bnSendCompeoSKYTRAXX->isEnabled());
        w.rbPolygone->click();
        EXPECT_EQ(w.CheckListBoxAirspace->count(), 150);
        EXPECT_EQ(w.CheckedCount(), 100);
        EXPECT_EQ(w.lbPunkte->text(), QStringLiteral("100/150 Eckpunkte"));
        EXPECT_EQ(Memo(w.MemoAirspace).mid(0, 4),
                  QStringList({"Bezeichnung: TEST LOW", "Untergrenze: GND", "Obergrenze: FL 95", "Klasse: D"}));
        EXPECT_TRUE(Memo(w.MemoDevice).contains(
            QStringLiteral("Maximale Anzahl Lufträume: 300  Maximale Anzahl von Eckpunkten je Luftraum: 100")));
        EXPECT_EQ(w.EditName->text(), QStringLiteral("TEST LOW GND>FL 9"));
        EXPECT_EQ(w.EditKommentar->text(), QStringLiteral("GND>FL 95"));
        EXPECT_EQ(w.LabelName->text(), QStringLiteral("Bezeichnung (17 Zeichen)"));
        EXPECT_TRUE(w.ComboBoxWarndist->isVisibleTo(&w));
        EXPECT_EQ(w.ComboBoxWarndist->currentIndex(), 3);
        EXPECT_FALSE(w.CTR->pixmap().isNull());
        w.BitBtnClose->click();
        return w.result();
    });
    variotest::ShowFromDeviceMenu(ShowRoutines::ShowUploadAirspace);
    EXPECT_TRUE(shown);
}

TEST_F(AirspaceUploadWindowTest, StoredPortMatchesByWholeNumber)
{
    line.registerComPort(10);
    Choose(4, 1, 1);
    TFormUploadAirspace w;
    w.FormShow();
    EXPECT_EQ(w.ComboBoxCom->currentIndex(), -1);
    EXPECT_FALSE(w.VaComm1->isOpen());
    // The layout ran all the same: the SKYTRAXX takes 100 points whatever the box says.
    EXPECT_EQ(uploadAirspace().PointLimit, 100);
    EXPECT_EQ(w.CheckedCount(), 100);
    EXPECT_FALSE(w.bnSendCompeoSKYTRAXX->isVisibleTo(&w));
    w.FormClose();
}

TEST_F(AirspaceUploadWindowTest, PointLimitsPerFirmwareAndElementsStayWhole)
{
    Choose(1, 1);
    TFormUploadAirspace w;
    w.FormShow();
    EXPECT_EQ(uploadAirspace().PointLimit, 13);
    EXPECT_EQ(w.CheckedCount(), 13);
    EXPECT_TRUE(w.bnSendCompeoSKYTRAXX->isEnabled());
    int unchecked = 0;
    while (w.CheckListBoxAirspace->item(unchecked)->checkState() == Qt::Checked)
        ++unchecked;
    w.CheckListBoxAirspace->item(unchecked)->setCheckState(Qt::Checked);
    EXPECT_EQ(w.CheckedCount(), 14);
    EXPECT_FALSE(w.bnSendCompeoSKYTRAXX->isEnabled());
    EXPECT_EQ(w.lbPunkte->text(), QStringLiteral("14/150 Eckpunkte"));

    // No firmware chosen: nothing may go.
    w.ComboBoxFirmwareVersion->setCurrentIndex(0);
    w.ComboBoxFirmwareVersionChange();
    EXPECT_EQ(uploadAirspace().PointLimit, 0);
    EXPECT_FALSE(w.bnSendCompeoSKYTRAXX->isEnabled());
    EXPECT_TRUE(Memo(w.MemoDevice).contains(QStringLiteral("Bitte wählen Sie die Firmware Version des Geräts aus")));

    // Elements: the list holds them, none may be unchecked, none is reduced.
    AddElements(uploadAirspace().MarkedAirspace, 40);
    w.ComboBoxFirmwareVersion->setCurrentIndex(2);
    w.ComboBoxFirmwareVersionChange();
    ASSERT_TRUE(w.ElementsMode());
    EXPECT_EQ(w.CheckListBoxAirspace->count(), 40);
    EXPECT_TRUE(w.CheckListBoxAirspace->item(3)->text().endsWith(QStringLiteral(" 2500m")));
    EXPECT_TRUE(w.bnSendCompeoSKYTRAXX->isEnabled());
    w.CheckListBoxAirspace->item(5)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(w.CheckListBoxAirspace->item(5)->checkState(), Qt::Checked);
    EXPECT_EQ(Memo(w.MemoDevice), QStringList{QStringLiteral("Entfernen von Punkten ist nur im Polygonmodus erlaubt!")});

    // 100 elements beginning with a point need 101 places: beyond the limit.
    uploadAirspace().MarkedAirspace.Elements.clear();
    AddElements(uploadAirspace().MarkedAirspace, 100);
    w.DeviceChange();
    EXPECT_EQ(w.CheckedCount(), 100);
    EXPECT_FALSE(w.bnSendCompeoSKYTRAXX->isEnabled());
    EXPECT_TRUE(w.MemoDevice->toPlainText().contains(QStringLiteral("Maximale Anzahl von Eckpunkten je Luftraum: 100")));

    // "nur Polygone" goes back to the points, reduced to 100.
    w.rbPolygone->click();
    EXPECT_FALSE(w.ElementsMode());
    EXPECT_EQ(w.CheckListBoxAirspace->count(), 150);
    EXPECT_EQ(w.CheckedCount(), 100);
    EXPECT_TRUE(w.bnSendCompeoSKYTRAXX->isEnabled());
    w.FormClose();
}

TEST_F(AirspaceUploadWindowTest, CompeoUploadHeldByXoffThenListCountsAndErase)
{
    // Forty points: after the XOFF, 37 sentences 50 ms apart remain, time
    // enough for the XOFF to reach the window on a busy machine.
    uploadAirspace().MarkedAirspace = Boundary(40);
    line.registerComPort(SimPort);
    flytecsim::CompeoAirspaceOptions options;
    options.XoffAfter = 5;
    options.XonAfterMs = 1200;
    flytecsim::CompeoAirspaceInstrument compeo(line, options);
    Choose(1, 2);
    TFormUploadAirspace w;
    w.FormShow();
    ASSERT_TRUE(w.VaComm1->isOpen());
    EXPECT_EQ(line.baudRate(), 57600);
    w.rbPolygone->click();
    ASSERT_TRUE(w.bnSendCompeoSKYTRAXX->isVisibleTo(&w));
    ASSERT_TRUE(w.bnSendCompeoSKYTRAXX->isEnabled());
    const QList<QByteArray> expected = Expected(w);
    ASSERT_EQ(expected.size(), 42);
    w.bnSendCompeoSKYTRAXX->click();
    ASSERT_TRUE(line.waitForReceived(expected.last(), WaitMs));
    EXPECT_EQ(compeo.lines(), expected);
    EXPECT_EQ(compeo.badLines(), 0) << qPrintable(compeo.problems().join(u'\n'));
    ASSERT_EQ(compeo.airspaces().size(), 1);
    EXPECT_EQ(compeo.airspaces()[0].Name, "TEST LOW GND>FL 9");
    EXPECT_EQ(compeo.airspaces()[0].Entries.size(), 40);
    // The XOFF held the sentences back until the XON came: the gap that
    // spans it (from the line that made the instrument send it) is long.
    const QList<qint64> times = compeo.lineTimes();
    qint64 longest = 0;
    for (int i = 1; i < times.size(); ++i)
        if (times[i] >= compeo.xoffTime())
            longest = std::max(longest, times[i] - times[i - 1]);
    EXPECT_GE(longest, 1000);
    EXPECT_TRUE(WaitUntil([&] { return w.MemoAirspace->toPlainText().contains(QStringLiteral(" *Acknowledge*")); }, WaitMs));
    EXPECT_EQ(w.PanelText(4), QStringLiteral("Xon"));

    w.bnRequestCompeo->click();
    EXPECT_FALSE(w.bnEraseCompeo->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return w.CheckListBoxAirspace->count() == 1 && w.bnEraseCompeo->isEnabled(); }, WaitMs))
        << qPrintable(w.MemoAirspace->toPlainText());
    EXPECT_TRUE(w.CheckListBoxAirspace->item(0)->text().startsWith(QStringLiteral("TEST LOW GND>FL 9,1000 | GND>FL 95  ")))
        << qPrintable(w.CheckListBoxAirspace->item(0)->text());
    EXPECT_EQ(w.lbPunkte->text(), QStringLiteral("Lösche nur selektierte Lufträume"));
    EXPECT_FALSE(w.bnSendCompeoSKYTRAXX->isEnabled());

    w.bnReqCTRdataCompeo->click();
    EXPECT_TRUE(WaitUntil([&] { return Memo(w.MemoAirspace).contains(QStringLiteral("Anzahl CTR: 1/300")); }, WaitMs));
    EXPECT_TRUE(Memo(w.MemoAirspace).contains(QStringLiteral("Anzahl freie CTR-Elemente: 4000")));

    // Erasing the checked name of the list.
    w.bnRequestCompeo->click();
    ASSERT_TRUE(WaitUntil([&] { return w.CheckListBoxAirspace->count() == 1 && w.bnEraseCompeo->isEnabled(); }, WaitMs));
    w.CheckListBoxAirspace->item(0)->setCheckState(Qt::Checked);
    EXPECT_FALSE(uploadAirspace().EraseAll);
    testkit::prompt().answer(rtl::Yes);
    w.bnEraseCompeo->click();
    ASSERT_TRUE(line.waitForReceived("$PBRCTRD,TEST LOW GND>FL 9*", WaitMs));
    EXPECT_TRUE(WaitUntil([&] { return compeo.airspaces().isEmpty(); }, WaitMs));
    EXPECT_EQ(compeo.badLines(), 0) << qPrintable(compeo.problems().join(u'\n'));
    w.FormClose();
}

TEST_F(AirspaceUploadWindowTest, CompeoOutsideItsMenuAndAnXoffWithoutXon)
{
    uploadAirspace().MarkedAirspace = Boundary(20);
    line.registerComPort(SimPort);
    Choose(1, 2);
    {
        TFormUploadAirspace w;
        w.FormShow();
        ASSERT_TRUE(w.VaComm1->isOpen());
        flytecsim::CompeoAirspaceOptions options;
        options.NotInMenuMode = true;
        flytecsim::CompeoAirspaceInstrument compeo(line, options);
        w.bnReqCTRdataCompeo->click();
        EXPECT_TRUE(WaitUntil([&] {
            return Memo(w.MemoDevice).contains(QStringLiteral("Das Gerät ist möglicherweise nicht im Menü-Modus!"));
        }, WaitMs));
        {
            // A list request that gets no "$PBRANS" gives the commands back after the wait limit.
            testkit::FakeDeviceClock clock;
            w.bnRequestCompeo->click();
            EXPECT_FALSE(w.bnRequestCompeo->isEnabled());
            EXPECT_TRUE(WaitUntil([&] { return w.bnRequestCompeo->isEnabled(); }, 2 * AirspaceWaitLimitMs));
            EXPECT_TRUE(Memo(w.MemoDevice).contains(QStringLiteral("Bräuniger Compeo, Flytec 5030 antwortet nicht!")));
        }
        // The instrument's own answer to that request (four NULs) comes in
        // real time: it is on the line before the window closes.
        EXPECT_TRUE(line.waitForReceived("$PBRCTR,", WaitMs));
        QThread::msleep(200);
        w.FormClose();
    }
    // The XOFF in a window of its own, so that nothing of the commands above
    // (an answer still on its way, a watchdog) can reach it.
    TFormUploadAirspace w;
    w.FormShow();
    ASSERT_TRUE(w.VaComm1->isOpen());
    w.VaComm1->purge();
    w.rbPolygone->click();
    ASSERT_TRUE(w.bnSendCompeoSKYTRAXX->isEnabled());
    const QByteArray before = line.received();
    line.send(QByteArray(1, PbrXoff));
    ASSERT_TRUE(WaitUntil([&] { return w.PanelText(4) == QStringLiteral("Xoff"); }, WaitMs));
    testkit::FakeDeviceClock clock;
    w.bnSendCompeoSKYTRAXX->click();
    EXPECT_TRUE(Memo(w.MemoDevice).contains(QStringLiteral("Abbruch wegen Timeout")));
    EXPECT_TRUE(w.bnSendCompeoSKYTRAXX->isEnabled());
    EXPECT_EQ(line.received(), before);
    w.FormClose();
}

TEST_F(AirspaceUploadWindowTest, SkytraxxTakesTheSentencesSilently)
{
    uploadAirspace().MarkedAirspace = Boundary(12);
    line.registerComPort(SimPort);
    QByteArray got;
    line.onBytes([&](testkit::PtyInstrument &self, const QByteArray &bytes) {
        got += bytes;
        self.send("?\r\n");   // whatever it says, the window does not read it
    });
    Choose(4, 0);
    TFormUploadAirspace w;
    w.FormShow();
    ASSERT_TRUE(w.VaComm1->isOpen());
    EXPECT_FALSE(w.ComboBoxFirmwareVersion->isVisibleTo(&w));
    EXPECT_FALSE(w.bnEraseCompeo->isVisibleTo(&w));
    const QList<QByteArray> expected = Expected(w);
    ASSERT_EQ(expected.size(), 14);
    EXPECT_TRUE(expected[2].startsWith("$PBRCTRW,014,002,P,"));
    w.bnSendCompeoSKYTRAXX->click();
    ASSERT_TRUE(line.waitForReceived(expected.last(), WaitMs));
    QByteArray all;
    for (const QByteArray &l : expected)
        all += l + "\r\n";
    EXPECT_EQ(line.received(), all);
    EXPECT_EQ(w.CheckListBoxAirspace->count(), 12);
    line.onBytes(nullptr);
    w.FormClose();
}

TEST_F(AirspaceUploadWindowTest, FlymasterSdAnswersEachSentence)
{
    uploadAirspace().MarkedAirspace = Boundary(5);
    line.registerComPort(SimPort);
    int answers = 0;
    line.onLine([&](testkit::PtyInstrument &self, const QByteArray &l) {
        if (l.startsWith("$PFMCT"))
            self.send("$PFMACK," + QByteArray::number(++answers) + "\r\n", 20);
    });
    Choose(5, 1);
    TFormUploadAirspace w;
    w.FormShow();
    ASSERT_TRUE(w.VaComm1->isOpen());
    ASSERT_TRUE(w.bnSendFlymasterSD->isVisibleTo(&w));
    QStringList sentences;
    QString error;
    ASSERT_TRUE(FlymasterAirspaceSentences(uploadAirspace().MarkedAirspace, sentences, error));
    ASSERT_EQ(sentences.size(), 8);
    w.bnSendFlymasterSD->click();
    EXPECT_FALSE(w.bnSendFlymasterSD->isEnabled());
    ASSERT_TRUE(line.waitForReceived(NmeaLine(sentences.last()), WaitMs));
    QByteArray all;
    for (const QString &s : sentences)
        all += NmeaLine(s);
    EXPECT_EQ(line.received(), all);
    EXPECT_TRUE(WaitUntil([&] { return Memo(w.MemoDevice).contains(QStringLiteral("$PFMACK,8")); }, WaitMs));
    EXPECT_TRUE(Memo(w.MemoDevice).contains(QStringLiteral("$PFMACK,1")));
    line.onLine(nullptr);
    w.FormClose();
}

TEST_F(AirspaceUploadWindowTest, FlymasterSdSilentOrWithAnUnreadableLimit)
{
    uploadAirspace().MarkedAirspace = Boundary(5);
    uploadAirspace().MarkedAirspace.Upper = QStringLiteral("1000M MSL");
    line.registerComPort(SimPort);
    line.setSilent(true);
    Choose(5, 1);
    TFormUploadAirspace w;
    w.FormShow();
    ASSERT_TRUE(w.VaComm1->isOpen());
    w.bnSendFlymasterSD->click();
    EXPECT_TRUE(w.MemoDevice->toPlainText().contains(QStringLiteral("1000M")));
    EXPECT_TRUE(line.received().isEmpty());

    uploadAirspace().MarkedAirspace.Upper = QStringLiteral("FL 95");
    testkit::FakeDeviceClock clock;
    w.bnSendFlymasterSD->click();
    EXPECT_EQ(w.PanelText(1), QStringLiteral("Flymaster SD Timeout"));
    // Every sentence went out after the time-out of the one before.
    EXPECT_GE(clock.nowMs(), 1000 + 7 * 2000);
    QStringList sentences;
    QString error;
    ASSERT_TRUE(FlymasterAirspaceSentences(uploadAirspace().MarkedAirspace, sentences, error));
    ASSERT_TRUE(line.waitForReceived(NmeaLine(sentences.last()), WaitMs));
    EXPECT_EQ(LinesOf(line.received()).size(), 8);
    w.FormClose();
}

TEST_F(AirspaceUploadWindowTest, CablePulledHalfWay)
{
    uploadAirspace().MarkedAirspace = Boundary(100);
    line.registerComPort(SimPort);
    Choose(4, 2);
    TFormUploadAirspace w;
    w.FormShow();
    ASSERT_TRUE(w.VaComm1->isOpen());
    bool pulled = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!pulled && LinesOf(line.received()).size() >= 10) {
            pulled = true;
            line.pullCable();
        }
    });
    watch.start(5);
    w.bnSendCompeoSKYTRAXX->click();
    watch.stop();
    ASSERT_TRUE(pulled);
    EXPECT_LT(LinesOf(line.received()).size(), 102);
    EXPECT_TRUE(w.LabelComErr->isVisibleTo(&w));
    EXPECT_TRUE(w.bnSendCompeoSKYTRAXX->isEnabled());
    EXPECT_FALSE(Memo(w.MemoAirspace).last().startsWith(QStringLiteral("$PBRCTRW,102,101")));
    w.FormClose();
}
