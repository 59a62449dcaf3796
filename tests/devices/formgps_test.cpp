// The Garmin read-out window against the simulated GPS: over a
// pseudo-terminal (the serial link with its ACKs, NAKs and time-outs) and
// over the fake USB layer, into a signed IGC file the main window opens.

#include "fakeusb.h"
#include "flymaster_testkit.h"
#include "garminsim.h"
#include "mainprogram/instruments/devicekeys.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/devicetimer.h"
#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/devices/garmin/formgps.h"
#include "mainprogram/instruments/portcatalog.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/windowbase/formigckonfig.h"
#include "ptyinstrument.h"
#include "scriptedprompt.h"
#include "testkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

constexpr int SimPort = 32;
constexpr int WaitMs = 60000;   // device clock
const rtl::TDateTime FlightDay = rtl::EncodeDate(2011, 7, 26);

quint32 GarminSeconds(rtl::TDateTime t)
{
    return quint32(std::llround((t - rtl::EncodeDate(1989, 12, 31)) * rtl::SecsPerDay));
}

// Two tracks: 20 points from 09:00:00 UTC, 10 s apart, climbing north-east,
// then 10 points of a second track an hour later.
QList<GarminSim::Point> TwoTracks()
{
    QList<GarminSim::Point> track;
    for (int i = 0; i < 30; ++i) {
        const bool second = i >= 20;
        const rtl::TDateTime t = FlightDay + rtl::EncodeTime(second ? 10 : 9, 0, 0, 0) + 10.0 * i / rtl::SecsPerDay;
        track.append({47.2 + 0.001 * i, 11.4 + 0.001 * i, GarminSeconds(t), float(900 + 5 * i), i == 0 || i == 20});
    }
    return track;
}

class FormGpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qunsetenv(ExtraComPortsVariable);
        portCatalogState().Scan = [] { return QList<SystemSerialPort>(); };
        ClearSettingsStore();
        igcKonfig() = IgcKonfig();
        ResetLoadedFlight();
        garminGps() = GarminGpsState();
        garminUsb() = GarminUsbState();
        settingsObjects().SettingsIni.WriteInteger(QString::fromLatin1(GarminSettingsSection),
                                                   QStringLiteral("COM Port"), SimPort);
        sim.Track = TwoTracks();
    }
    void TearDown() override
    {
        garminUsb() = GarminUsbState();
        qunsetenv(ExtraComPortsVariable);
        portCatalogState().Scan = nullptr;
        ResetLoadedFlight();
    }

    void UseUsb(bool on)
    {
        settingsObjects().SettingsIni.WriteBool(QString::fromLatin1(GarminSettingsSection),
                                                QString::fromLatin1(SettingsKeys::Device::USB), on);
    }

    // The simulated GPS on the pseudo-terminal.
    void ServeSerial()
    {
        line.registerComPort(SimPort, QStringLiteral("Prolific USB-Serial Controller"));
        line.onBytes([this](testkit::PtyInstrument &self, const QByteArray &bytes) {
            const QByteArray answer = sim.Receive(bytes);
            if (!answer.isEmpty())
                self.send(answer);
        });
    }

    static void ReadType(TFormGPS &w)
    {
        w.bnLiesGpsTyp->click();
        ASSERT_TRUE(WaitUntil([] { return garminGps().Decoder.ProtocolKnown; }, WaitMs));
        EXPECT_TRUE(w.bnDownloadTracks->isVisibleTo(&w));
    }

    // Track log, until the save button shows.
    static void ReadTracks(TFormGPS &w)
    {
        w.bnDownloadTracks->click();
        ASSERT_TRUE(WaitUntil([&] { return w.Auswertung->isVisibleTo(&w); }, WaitMs)) << w.PanelText(2).toStdString();
        EXPECT_EQ(w.PanelText(2), QStringLiteral("transfer track log complete (30 Punkte)"));
        EXPECT_TRUE(w.bnLiesGpsTyp->isVisibleTo(&w));
        EXPECT_TRUE(w.Button1->isVisibleTo(&w));
    }

    // The first track ticked, points 5 to 7 unticked, saved.
    void ChooseAndSave(TFormGPS &w)
    {
        w.cbPrec->setChecked(true);
        w.Auswertung->click();
        ASSERT_EQ(w.CheckListBoxTrack->count(), 2);
        EXPECT_TRUE(w.CheckListBoxTrack->item(0)->text().startsWith(QStringLiteral("Track 1:    ACTIVE LOG ")));
        EXPECT_TRUE(w.CheckListBoxTrack->item(0)->text().endsWith(QStringLiteral(" 09:00:00 - 09:03:10 UTC 20 Punkte")));
        EXPECT_FALSE(w.ButtonWeiter->isVisibleTo(&w));
        w.CheckListBoxTrack->item(0)->setCheckState(Qt::Checked);
        EXPECT_TRUE(w.ButtonWeiter->isVisibleTo(&w));
        w.ButtonWeiter->click();
        ASSERT_EQ(w.CheckListBoxPunkte->count(), 20);
        EXPECT_TRUE(w.CheckListBoxPunkte->item(0)->text().startsWith(QStringLiteral("Nr.    1  ")));
        for (int n = 5; n <= 7; ++n)
            w.CheckListBoxPunkte->item(n - 1)->setCheckState(Qt::Unchecked);
        testkit::AnswerIgcHeaderDialog(dir.path());
        w.ButtonFertig->click();
        EXPECT_TRUE(w.Label4->text().startsWith(QStringLiteral("IGC-Datei geschrieben mit G-Record ")));
        EXPECT_FALSE(w.CheckListBoxPunkte->isVisibleTo(&w));
        EXPECT_TRUE(w.Memo1->isVisibleTo(&w));
    }

    // The file of ChooseAndSave, as the main window reads it.
    static void ExpectTheSavedFile(const QString &product)
    {
        const QString file = loadedFlight().DownloadedIgcFile;
        flymastertest::ExpectSignedFileTheMainWindowReads(file, 17);
        const QStringList lines = testkit::FileLines(file);
        EXPECT_EQ(lines.first(), QStringLiteral("AXVT ") + product);
        EXPECT_TRUE(lines.contains(QStringLiteral("I023637LAD3839LOD")));
        const qsizetype dropped = lines.indexOf(QStringLiteral("LXVT 3 Trackpoints removed by user"));
        ASSERT_GT(dropped, 0);
        EXPECT_TRUE(lines[dropped + 1].startsWith(QStringLiteral("B090110")));
        const QStringList b = lines.filter(QRegularExpression(QStringLiteral("^B")));
        ASSERT_EQ(b.size(), 17);
        // 47.2 degrees: 47 12.000 minutes, the centimetre digits 00; GNSS altitude 900.
        EXPECT_EQ(b[0], QStringLiteral("B0900004712000N01124000EA00000009000000"));
    }

    GarminSim sim;
    // Installed for every test: the USB state is reset before it goes.
    fakeusb::Layer usb;
    testkit::PtyInstrument line;
    testkit::TempDir dir;
};

} // namespace

// The main road over the serial link, opened as the device menu opens it.
TEST_F(FormGpsTest, SerialTrackLogIntoASignedIgcFileForTheMainWindow)
{
    testkit::ScaledDeviceClock clock;
    ServeSerial();
    testkit::prompt().onDialog(QStringLiteral("TFormGPS"), [&](QDialog &dialog) {
        auto &w = static_cast<TFormGPS &>(dialog);
        EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Garmin auslesen     ")));
        EXPECT_EQ(w.ComboBoxCom->currentText(), QStringLiteral("COM32"));
        EXPECT_FALSE(w.CheckBoxUSB->isChecked());
        EXPECT_FALSE(w.Label1->isVisibleTo(&w));
        EXPECT_TRUE(w.bnLiesGpsTyp->isVisibleTo(&w));
        EXPECT_FALSE(w.bnDownloadTracks->isVisibleTo(&w));
        w.ShowRxTx->setChecked(true);
        w.ShowRxTxClick();
        ReadType(w);
        EXPECT_EQ(garminGps().Decoder.GpsProductText, QStringLiteral("Outdoor GPS Software Version 3.10 - 410"));
        EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("Track Transfer    : A301, Track Header  : D310, Track Data: D301")));
        EXPECT_FALSE(w.ComboBoxCom->isVisibleTo(&w));
        EXPECT_TRUE(w.Memo3->toPlainText().contains(QStringLiteral("#16 #254 #0 #2 #16 #3 ")));
        EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("ACK-Record für Record-Typ 254")));
        ReadTracks(w);
        ChooseAndSave(w);
        w.Button1->click();
        return w.result();
    });
    flymastertest::ShowFromDeviceMenu(ShowRoutines::ShowGPS);
    EXPECT_EQ(sim.NaksReceived, 0);
    ExpectTheSavedFile(QStringLiteral("Outdoor GPS Software Version 3.10 - 410"));
}

// Link faults during a track log: each ends in a complete transfer or in the
// window's own message.
TEST_F(FormGpsTest, SerialLinkFaults)
{
    testkit::ScaledDeviceClock clock;
    ServeSerial();
    const struct {
        const char *name;
        bool corrupt;
        int lose;
        int naks;
        int checksumErrors;
    } cases[] = {
        {"a corrupt byte is NAKed and sent again", true, -1, 1, 1},
        {"a lost frame is asked for again after 3 s of silence", false, 3, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        garminGps() = GarminGpsState();
        sim.NaksReceived = 0;
        TFormGPS w;
        w.FormShow();
        ReadType(w);
        sim.CorruptNext = c.corrupt;
        sim.LoseFrame = c.lose;
        const qint64 start = deviceClock().nowMs();
        ReadTracks(w);
        EXPECT_EQ(sim.NaksReceived, c.naks);
        EXPECT_EQ(garminGps().ChecksumErrors, c.checksumErrors);
        EXPECT_EQ(garminGps().Decoder.Points.size(), 30);
        if (c.lose >= 0)
            EXPECT_GE(deviceClock().nowMs() - start, GarminLinkTimeoutMs);
        sim.LoseFrame = -1;
    }
}

// A GPS that stops half-way: the user aborts.
TEST_F(FormGpsTest, SerialComAbbruch)
{
    testkit::ScaledDeviceClock clock;
    ServeSerial();
    TFormGPS w;
    w.FormShow();
    ReadType(w);
    sim.StopAfter = 5;
    w.bnDownloadTracks->click();
    EXPECT_FALSE(w.bnLiesGpsTyp->isVisibleTo(&w));
    EXPECT_FALSE(w.Button1->isVisibleTo(&w));
    ASSERT_TRUE(WaitUntil([] { return garminGps().Decoder.PointsReceived == 3; }, WaitMs));
    w.ButtonComAbbruch->click();
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Communication terminated"));
    EXPECT_TRUE(w.bnLiesGpsTyp->isVisibleTo(&w));
    EXPECT_TRUE(w.Button1->isVisibleTo(&w));
    EXPECT_FALSE(w.ProgressBar1->isVisibleTo(&w));
    EXPECT_TRUE(line.waitForReceived(GarminFrame(GarminIdCommand, QByteArray(2, '\0')), 5000));
    EXPECT_FALSE(w.Timer1->isActive());
}

// Bytes that never make a frame: the interface is set wrong.
TEST_F(FormGpsTest, SerialGarbage)
{
    testkit::ScaledDeviceClock clock;
    line.registerComPort(SimPort);
    line.onBytes([](testkit::PtyInstrument &self, const QByteArray &bytes) {
        if (bytes.contains(GarminFrame(GarminIdProductRequest, {})))
            self.send(QByteArray(1100, 'x'));
    });
    TFormGPS w;
    w.FormShow();
    w.bnLiesGpsTyp->click();
    ASSERT_TRUE(WaitUntil([&] { return w.Memo1->toPlainText().contains(QStringLiteral("Ist das Interface")); }, WaitMs));
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("Ist das Interface des GPS richtig eingestellt?"));
    EXPECT_FALSE(w.Port->isOpen());
}

// More than 100 records with a wrong checksum: each is NAKed, then the
// window gives up and closes.
TEST_F(FormGpsTest, SerialTooManyChecksumErrors)
{
    testkit::ScaledDeviceClock clock;
    line.registerComPort(SimPort);
    QByteArray bad = GarminFrame(GarminIdTrackPoint, QByteArray(21, '\x01'));
    bad[bad.size() - 3] = char(bad[bad.size() - 3] ^ 0x40);
    line.onBytes([bad](testkit::PtyInstrument &self, const QByteArray &bytes) {
        if (bytes.contains(GarminFrame(GarminIdProductRequest, {})))
            self.send(bad.repeated(GarminMaxChecksumErrors + 1));
    });
    testkit::prompt().clear();
    TFormGPS w;
    w.FormShow();
    w.bnLiesGpsTyp->click();
    ASSERT_TRUE(WaitUntil([&] { return w.result() == 1; }, WaitMs));
    EXPECT_EQ(garminGps().ChecksumErrors, GarminMaxChecksumErrors + 1);
    EXPECT_TRUE(testkit::prompt().texts().contains(QStringLiteral("Zu viele Fehler, Routine wird abgebrochen")));
    EXPECT_TRUE(line.waitForReceived(GarminFrame(GarminNak, QByteArray("\x22\x00", 2)).repeated(2), 5000));
}

// The main road over USB: collected packets decoded at the end, the last
// ones shown.
TEST_F(FormGpsTest, UsbTrackLogIntoASignedIgcFile)
{
    sim.AttachUsb(usb.device);
    UseUsb(true);
    TFormGPS w;
    w.FormShow();
    EXPECT_TRUE(w.CheckBoxUSB->isChecked());
    EXPECT_FALSE(w.ComboBoxCom->isVisibleTo(&w));
    EXPECT_FALSE(w.ShowRxTx->isVisibleTo(&w));
    EXPECT_TRUE(w.Label1->isVisibleTo(&w));
    ReadType(w);
    EXPECT_EQ(w.PanelText(0), QStringLiteral("Verbunden mit GPS über USB"));
    EXPECT_TRUE(usb.device.KernelDriverDetached);
    ReadTracks(w);
    const QString memo = w.Memo1->toPlainText();
    EXPECT_FALSE(memo.contains(QStringLiteral("Anzahl der folgenden Records")));   // decoded quietly
    EXPECT_TRUE(memo.contains(QStringLiteral("30. Punkt:")));
    EXPECT_TRUE(w.PanelText(1).isEmpty());
    ChooseAndSave(w);
    ExpectTheSavedFile(QStringLiteral("Outdoor GPS Software Version 3.10 - 410"));

    // Switching back to the serial link hides the USB hint and the downloads.
    w.CheckBoxUSB->click();
    EXPECT_TRUE(w.ComboBoxCom->isVisibleTo(&w));
    EXPECT_FALSE(w.bnDownloadTracks->isVisibleTo(&w));
    EXPECT_FALSE(settingsObjects().SettingsIni.ReadBool(QString::fromLatin1(GarminSettingsSection),
                                                        QString::fromLatin1(SettingsKeys::Device::USB), true));
}

// The other downloads over USB: what each writes and reports.
TEST_F(FormGpsTest, UsbOtherDownloads)
{
    sim.AttachUsb(usb.device);
    sim.Waypoints = {GarminSim::D108(QStringLiteral("GIPFEL"), 47.5, 11.5, 2100)};
    UseUsb(true);
    TFormGPS w;
    w.FormShow();
    ReadType(w);
    const struct {
        QPushButton *button;
        const char *panel2;
        const char *memo;
    } cases[] = {
        {w.bnDownloadWaypoints, "transfer waypoints complete (1 Wegpunkte)", "GIPFEL "},
        {w.bnDownloadRoutes, "transfer route complete (3 Records)", "Route  1: TO THE LANDING"},
        {w.bnDownloadAlmanac, "transfer almanac complete (2 Satelliten)", "  1100 0.5 1.5 2.5 3.5 4.5"},
        {w.bnDownloadDateTime, "", "UTC: 26.7.2011   9:15:30"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.memo);
        c.button->click();
        EXPECT_EQ(w.PanelText(2), QString::fromUtf8(c.panel2));
        EXPECT_TRUE(w.Memo1->toPlainText().contains(QString::fromUtf8(c.memo))) << w.Memo1->toPlainText().toStdString();
        EXPECT_TRUE(w.bnLiesGpsTyp->isVisibleTo(&w));
    }
}

// A cable pulled half-way and no device at all.
TEST_F(FormGpsTest, UsbPulledCableAndNoDevice)
{
    sim.AttachUsb(usb.device);
    UseUsb(true);
    TFormGPS w;
    w.FormShow();
    ReadType(w);
    sim.UnplugAfter = 8;
    w.bnDownloadTracks->click();
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Datenübertragung Timeout"));
    EXPECT_TRUE(w.bnLiesGpsTyp->isVisibleTo(&w));
    EXPECT_TRUE(w.Button1->isVisibleTo(&w));
    EXPECT_FALSE(w.ProgressBar1->isVisibleTo(&w));
    EXPECT_FALSE(w.Auswertung->isVisibleTo(&w));

    garminUsb() = GarminUsbState();
    usb.device.Unplugged = false;
    usb.device.Present = false;
    w.bnLiesGpsTyp->click();
    EXPECT_EQ(w.PanelText(0), QStringLiteral("Kein GPS auf USB gefunden"));
}
