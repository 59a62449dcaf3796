// The Garmin read-out window with its driver against the simulated GPS: the
// serial link (ACKs, NAKs, silence, garbage, a pulled cable, "Com Abbruch")
// on an in-memory port in virtual time, and USB through the fake USB layer,
// from the device menu into a signed IGC file the main window opens.

#include "fakeusb.h"
#include "windowport.h"
#include "garminsim.h"
#include "loggertestkit.h"
#include "mainprogram/devices/garmin/formgps.h"
#include "mainprogram/instruments/devicekeys.h"
#include "mainprogram/instruments/garmin/garminusbport.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/windowbase/commandnames.h"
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
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int SimPort = 32;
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

QByteArray Command(quint8 command)
{
    return GarminFrame(GarminIdCommand, QByteArray(1, char(command)) + '\0');
}

class FormGpsTest : public loggertest::LoggerMemoryTest {
protected:
    FormGpsTest()
        : LoggerMemoryTest("GPS", SimPort)
    {
        sim.Track = TwoTracks();
        sim.ServeLine(line);
    }

    static void UseUsb(bool on)
    {
        settingsObjects().SettingsIni.WriteBool(QString::fromLatin1(GarminSettingsSection),
                                                QString::fromLatin1(SettingsKeys::Device::USB), on);
    }
    QByteArray sent() const { return comPort.instrument.received(); }

    static void ReadType(TFormGPS &w)
    {
        w.bnLiesGpsTyp->click();
        ASSERT_TRUE(w.decoder().ProtocolKnown) << w.Memo1->toPlainText().toStdString();
        EXPECT_TRUE(w.bnDownloadTracks->isVisibleTo(&w));
    }

    // Track log, until the save button shows.
    static void ReadTracks(TFormGPS &w)
    {
        w.bnDownloadTracks->click();
        ASSERT_TRUE(w.Auswertung->isVisibleTo(&w)) << w.PanelText(2).toStdString();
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

    // Before the simulator: the USB devices made under it go first.
    fakeusb::Layer usb;
    GarminSim sim;
};

} // namespace

// The main road over the serial link, in a window opened as the device menu
// opens it.
TEST_F(FormGpsTest, SerialTrackLogIntoASignedIgcFileForTheMainWindow)
{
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
        EXPECT_EQ(line.baudRate(), 9600);
        // The read-out's line raises DTR and RTS.
        EXPECT_TRUE(comPort.instrument.dtr());
        EXPECT_TRUE(comPort.instrument.rts());
        EXPECT_TRUE(sent().startsWith(Command(GarminCommandAbort) + GarminFrame(GarminIdProductRequest, {})));
        EXPECT_EQ(w.decoder().GpsProductText, QStringLiteral("Outdoor GPS Software Version 3.10 - 410"));
        EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("Track Transfer    : A301, Track Header  : D310, Track Data: D301")));
        // The port is in use: its choice is hidden.
        EXPECT_FALSE(w.ComboBoxCom->isVisibleTo(&w));
        EXPECT_TRUE(w.Memo3->toPlainText().contains(QStringLiteral("#16 #254 #0 #2 #16 #3 ")));
        EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("ACK-Record für Record-Typ 254")));
        ReadTracks(w);
        EXPECT_TRUE(w.PanelText(0).isEmpty());   // the link's buffer count goes with the transfer
        ChooseAndSave(w);
        w.Button1->click();
        return w.result();
    });
    flymastertest::ShowFromDeviceMenu(ShowRoutines::ShowGPS);
    EXPECT_EQ(sim.NaksReceived, 0);
    ExpectTheSavedFile(QStringLiteral("Outdoor GPS Software Version 3.10 - 410"));
}

// Link faults during a track log: a record the GPS sends again, counted and
// answered as the link says.
TEST_F(FormGpsTest, SerialLinkFaults)
{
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
        sim.NaksReceived = 0;
        TFormGPS w;
        w.FormShow();
        ReadType(w);
        sim.CorruptNext = c.corrupt;
        sim.LoseFrame = c.lose;
        const qint64 start = clock.nowMs();
        ReadTracks(w);
        EXPECT_EQ(sim.NaksReceived, c.naks);
        EXPECT_EQ(w.checksumErrors(), c.checksumErrors);
        EXPECT_EQ(w.decoder().Points.size(), 30);
        EXPECT_EQ(clock.nowMs() - start >= GarminLinkTimeoutMs, c.lose >= 0);
        sim.LoseFrame = -1;
    }
}

// Nothing on the line: "Lies GPS Typ" says so after the link's time-out,
// the buttons stay and the port can be chosen again; a GPS that stops in
// the middle of a transfer is asked again, then the transfer ends with a
// time-out and the buttons come back.
TEST_F(FormGpsTest, SerialSilenceIsAnErrorAndGivesTheButtonsBack)
{
    sim.Silent = true;
    TFormGPS w;
    w.FormShow();
    const qint64 start = clock.nowMs();
    w.bnLiesGpsTyp->click();
    EXPECT_EQ(clock.nowMs() - start, GarminAbortPauseMs + GarminLinkTimeoutMs);
    EXPECT_EQ(w.Memo1->toPlainText().split(u'\n').last(), QStringLiteral("GPS antwortet nicht!"));
    EXPECT_EQ(w.PanelText(2), QStringLiteral("GPS antwortet nicht!"));
    EXPECT_TRUE(w.bnLiesGpsTyp->isVisibleTo(&w));
    EXPECT_TRUE(w.bnLiesGpsTyp->isEnabled());
    EXPECT_TRUE(w.Button1->isVisibleTo(&w));
    EXPECT_FALSE(w.bnDownloadTracks->isVisibleTo(&w));
    EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
    EXPECT_TRUE(w.ComboBoxCom->isVisibleTo(&w));
    EXPECT_TRUE(w.ComboBoxCom->isEnabled());

    // The GPS answers now; then it falls silent half-way through the track log.
    sim.Silent = false;
    ReadType(w);
    sim.StopAfter = 5;
    sim.NaksReceived = 0;
    const qint64 download = clock.nowMs();
    w.bnDownloadTracks->click();
    EXPECT_EQ(sim.NaksReceived, GarminLinkRepeats);
    EXPECT_GE(clock.nowMs() - download, (GarminLinkRepeats + 1) * GarminLinkTimeoutMs);
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Datenübertragung Timeout"));
    EXPECT_EQ(w.decoder().PointsReceived, 3);
    for (QPushButton *b : {w.bnLiesGpsTyp, w.bnDownloadTracks, w.Button1})
        EXPECT_TRUE(b->isVisibleTo(&w)) << b->objectName().toStdString();
    EXPECT_FALSE(w.ProgressBar1->isVisibleTo(&w));
    EXPECT_FALSE(w.Auswertung->isVisibleTo(&w));
}

// A track log that stops takes back the one read before it: its points are
// gone, and "IGC Datei speichern" goes with them.
TEST_F(FormGpsTest, ATrackLogThatStopsTakesBackTheOneBefore)
{
    TFormGPS w;
    w.FormShow();
    ReadType(w);
    ReadTracks(w);
    sim.StopAfter = 5;
    w.bnDownloadTracks->click();
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Datenübertragung Timeout"));
    EXPECT_TRUE(w.bnDownloadTracks->isVisibleTo(&w));
    EXPECT_FALSE(w.Auswertung->isVisibleTo(&w));
    EXPECT_FALSE(w.cbPrec->isVisibleTo(&w));
}

// "Com Abbruch" stops a transfer within one wait slice: the abort command
// goes out and the buttons come back; a click on another control meanwhile
// does not get through. Closing the window stops one too, over either link,
// and leaves its port closed.
TEST_F(FormGpsTest, ComAbbruchAndClosingStopATransfer)
{
    {
        TFormGPS w;
        w.FormShow();
        w.show();
        ReadType(w);
        sim.StopAfter = 5;
        qint64 stoppedAt = -1;
        bool rxTxTicked = false;
        clock.callAt(clock.nowMs() + 1000, &w, [&] {
            QTest::mouseClick(w.ShowRxTx, Qt::LeftButton);
            rxTxTicked = w.ShowRxTx->isChecked();
            stoppedAt = clock.nowMs();
            QTest::mouseClick(w.ButtonComAbbruch, Qt::LeftButton);
        });
        w.bnDownloadTracks->click();
        ASSERT_GE(stoppedAt, 0);
        EXPECT_LE(clock.nowMs() - stoppedAt, DeviceWaitSliceMs);
        EXPECT_FALSE(rxTxTicked);
        EXPECT_EQ(w.PanelText(2), QStringLiteral("Communication terminated"));
        EXPECT_TRUE(sent().endsWith(Command(GarminCommandAbort)));
        for (QPushButton *b : {w.bnLiesGpsTyp, w.bnDownloadTracks, w.Button1})
            EXPECT_TRUE(b->isVisibleTo(&w)) << b->objectName().toStdString();
        EXPECT_FALSE(w.ProgressBar1->isVisibleTo(&w));
        EXPECT_TRUE(w.Memo1->toPlainText().isEmpty());
        // Once the transfer has ended, the same click gets through.
        QTest::mouseClick(w.ShowRxTx, Qt::LeftButton);
        EXPECT_TRUE(w.ShowRxTx->isChecked());
    }
    for (const bool overUsb : {false, true}) {
        SCOPED_TRACE(overUsb ? "USB" : "serial");
        sim.AttachUsb(usb.device);
        UseUsb(overUsb);
        {
            TFormGPS w;
            w.FormShow();
            w.show();
            sim.StopAfter = -1;
            ReadType(w);
            sim.StopAfter = 5;
            qint64 closedAt = -1;
            clock.callAt(clock.nowMs() + 1000, &w, [&] {
                closedAt = clock.nowMs();
                w.close();
            });
            w.bnDownloadTracks->click();
            ASSERT_GE(closedAt, 0);
            EXPECT_LE(clock.nowMs() - closedAt, DeviceWaitSliceMs);
            EXPECT_FALSE(w.isVisible());
            EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
            EXPECT_FALSE(w.Auswertung->isVisibleTo(&w));
            EXPECT_FALSE(loadedFlight().IgcDownloaded);
        }
        // The window's USB device is let go with it.
        EXPECT_FALSE(usb.device.Claimed);
    }
}

// What the link cannot make sense of: bytes that never make a frame, more
// than 100 records with a wrong checksum, a pulled cable.
TEST_F(FormGpsTest, SerialGarbageChecksumErrorsAndAPulledCable)
{
    {
        line.setBytesHandler([this](const QByteArray &bytes) {
            if (bytes.contains(GarminFrame(GarminIdProductRequest, {})))
                line.send(QByteArray(1100, 'x'));
        });
        TFormGPS w;
        w.FormShow();
        w.bnLiesGpsTyp->click();
        EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("Ist das Interface des GPS richtig eingestellt?"));
        EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
        EXPECT_TRUE(w.ComboBoxCom->isVisibleTo(&w));
    }
    {
        QByteArray bad = GarminFrame(GarminIdTrackPoint, QByteArray(21, '\x01'));
        bad[bad.size() - 3] = char(bad[bad.size() - 3] ^ 0x40);
        line.setBytesHandler([&](const QByteArray &bytes) {
            if (bytes.contains(GarminFrame(GarminIdProductRequest, {})))
                line.send(bad.repeated(GarminMaxChecksumErrors + 1));
        });
        testkit::prompt().clear();
        TFormGPS w;
        w.FormShow();
        w.bnLiesGpsTyp->click();
        EXPECT_EQ(w.result(), 1);
        EXPECT_EQ(w.checksumErrors(), GarminMaxChecksumErrors + 1);
        EXPECT_TRUE(testkit::prompt().texts().contains(QStringLiteral("Zu viele Fehler, Routine wird abgebrochen")));
        EXPECT_TRUE(sent().endsWith(GarminFrame(GarminNak, QByteArray("\x22\x00", 2)).repeated(2)));
    }
    sim.ServeLine(line);
    {
        TFormGPS w;
        w.FormShow();
        ReadType(w);
        sim.AfterReceive = [this] {
            if (sim.HostFrames > 0 && sent().count(GarminFrame(GarminAck, QByteArray("\x22\x00", 2))) == 8)
                line.pullCable();
        };
        w.bnDownloadTracks->click();
        EXPECT_EQ(w.PanelText(2), QStringLiteral("Datenübertragung Timeout"));
        EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
        EXPECT_TRUE(w.ComboBoxCom->isVisibleTo(&w));
        EXPECT_TRUE(w.bnLiesGpsTyp->isVisibleTo(&w));
        EXPECT_FALSE(w.Auswertung->isVisibleTo(&w));
    }
}

// The USB road end to end: the window from the device menu, the GPS behind
// the fake USB layer, the collected packets decoded at the end (the last
// ones shown), the signed file the main window reads.
TEST_F(FormGpsTest, UsbTrackLogFromTheDeviceMenuIntoASignedFile)
{
    sim.AttachUsb(usb.device);
    UseUsb(true);
    testkit::prompt().onDialog(QStringLiteral("TFormGPS"), [&](QDialog &dialog) {
        auto &w = static_cast<TFormGPS &>(dialog);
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

        // Switching back to the serial link hides the USB hint and the downloads.
        w.CheckBoxUSB->click();
        EXPECT_TRUE(w.ComboBoxCom->isVisibleTo(&w));
        EXPECT_FALSE(w.bnDownloadTracks->isVisibleTo(&w));
        EXPECT_FALSE(settingsObjects().SettingsIni.ReadBool(QString::fromLatin1(GarminSettingsSection),
                                                            QString::fromLatin1(SettingsKeys::Device::USB), true));
        w.Button1->click();
        return w.result();
    });
    flymastertest::ShowFromDeviceMenu(ShowRoutines::ShowGPS);
    ExpectTheSavedFile(QStringLiteral("Outdoor GPS Software Version 3.10 - 410"));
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

// A packet of the USB protocol layer in a transfer does not end it: the
// track log is read to its transfer-complete packet.
TEST_F(FormGpsTest, UsbProtocolLayerPacketDoesNotEndATransfer)
{
    sim.AttachUsb(usb.device);
    UseUsb(true);
    TFormGPS w;
    w.FormShow();
    ReadType(w);
    // Records, a header and 30 points: before the last point, within the
    // memo's last lines.
    sim.UsbProtocolPacketAt = 31;
    ReadTracks(w);
    EXPECT_EQ(w.decoder().Points.size(), 30);
    // It is no record of the GPS: the decoder does not see it.
    EXPECT_FALSE(w.Memo1->toPlainText().contains(QStringLiteral("Unbekannter RecordTyp")))
        << w.Memo1->toPlainText().toStdString();
}

// Over USB: a GPS that falls silent, a cable pulled half-way, no device.
TEST_F(FormGpsTest, UsbSilencePulledCableAndNoDevice)
{
    sim.AttachUsb(usb.device);
    UseUsb(true);
    TFormGPS w;
    w.FormShow();
    ReadType(w);
    const struct {
        const char *name;
        int stopAfter, unplugAfter;
    } cases[] = {{"silent half-way", 8, -1}, {"cable pulled half-way", -1, 8}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim.StopAfter = c.stopAfter;
        sim.UnplugAfter = c.unplugAfter;
        const qint64 start = clock.nowMs();
        w.bnDownloadTracks->click();
        EXPECT_EQ(w.PanelText(2), QStringLiteral("Datenübertragung Timeout"));
        if (c.stopAfter >= 0) {
            EXPECT_GE(clock.nowMs() - start, GarminUsbTimeoutMs);
        }
        EXPECT_TRUE(w.bnLiesGpsTyp->isVisibleTo(&w));
        EXPECT_TRUE(w.Button1->isVisibleTo(&w));
        EXPECT_FALSE(w.ProgressBar1->isVisibleTo(&w));
        EXPECT_FALSE(w.Auswertung->isVisibleTo(&w));
    }

    usb.device.Unplugged = false;
    usb.device.Present = false;
    w.bnLiesGpsTyp->click();
    EXPECT_EQ(w.PanelText(0), QStringLiteral("Kein GPS auf USB gefunden"));
}
