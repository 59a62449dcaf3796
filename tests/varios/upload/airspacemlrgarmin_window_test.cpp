// The airspace upload window's MLR and Garmin paths: the window on an
// in-memory port in virtual time with the simulated MLR map intake and the
// simulated Garmin GPS, and behind the fake USB layer.

#include "fakeusb.h"
#include "windowport.h"
#include "mainprogram/instruments/garmin/garminlink.h"
#include "mainprogram/instruments/garmin/garminrecords.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/varios/upload/formuploadairspace.h"
#include "tests/devices/garminsim.h"
#include "tests/varios/sims/mlrmapsim.h"
#include "tests/varios/upload/uploadtestkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <numbers>

namespace {

constexpr int SimPort = 37;
constexpr double Deg = std::numbers::pi / 180;

// A square of `corners` points (4 or more: the rest on its last side) from
// 47°30' N 11°15' E.
TAirspace Square(int corners)
{
    TAirspace a;
    a.Name = QStringLiteral("TEST CTR");
    a.Lower = QStringLiteral("GND");
    a.Upper = QStringLiteral("FL 95");
    a.Class = u'D';
    a.Color = 16711680;
    a.Points = {{47.5 * Deg, 11.25 * Deg}, {47.6 * Deg, 11.25 * Deg}, {47.6 * Deg, 11.4 * Deg}};
    for (int i = 3; i < corners; ++i)
        a.Points.push_back({(47.6 - 0.1 * (i - 2) / (corners - 2)) * Deg, 11.4 * Deg});
    a.PointCount = int(a.Points.size());
    return a;
}

class AirspaceMlrGarminWindowTest : public uploadtest::UploadWindowTest {
protected:
    void SetUp() override
    {
        UploadWindowTest::SetUp();
        uploadAirspace().MarkedAirspace = Square(4);
        settingsObjects().SettingsIni.WriteInteger(QStringLiteral("Upload"), QStringLiteral("COM Port"), SimPort);
    }
    void TearDown() override
    {
        uploadAirspace() = UploadAirspaceState();
        UploadWindowTest::TearDown();
    }
    static void Choose(int device, bool usb = false)
    {
        settingsObjects().SettingsIni.WriteInteger(QStringLiteral("Upload"), QStringLiteral("Device"), device);
        settingsObjects().SettingsIni.WriteBool(QStringLiteral("Upload"), QStringLiteral("USB"), usb);
    }
    static QStringList Lines(const QPlainTextEdit *memo) { return memo->toPlainText().split(u'\n'); }
    static void CheckAll(TFormUploadAirspace &w, bool on)
    {
        for (int i = 0; i < w.CheckListBoxAirspace->count(); ++i)
            w.CheckListBoxAirspace->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    // The GPS answered the type request (its protocol array came).
    static bool TypeRead(TFormUploadAirspace &w)
    {
        return w.bnSendGarmin->isEnabled()
            && Lines(w.MemoAirspace).contains(QStringLiteral("Protokoll Array Record erhalten"));
    }
    // Pulls the cable once the memo holds `count` lines that begin with
    // `prefix` and the instrument has `arrived`.
    void PullCableAt(TFormUploadAirspace &w, const QString &prefix, int count, std::function<bool()> arrived)
    {
        QObject::connect(w.MemoAirspace, &QPlainTextEdit::textChanged, &w, [this, &w, prefix, count, arrived] {
            if (pulled || Lines(w.MemoAirspace).filter(QRegularExpression(u'^' + QRegularExpression::escape(prefix))).size() < count)
                return;
            pulled = true;
            EXPECT_TRUE(arrived());
            port.line.pullCable();
        });
    }

    fakeusb::Layer usb;   // the USB transport is reset while the fake layer is in place
    testkit::MemoryComPort port{SimPort};
    bool pulled = false;
};

} // namespace

TEST_F(AirspaceMlrGarminWindowTest, MlrChainByteByByteAndAPulledCable)
{
    MlrMapSim sim(port.instrument);
    Choose(AirspaceDeviceMlr);
    TFormUploadAirspace w;
    w.FormShow();
    ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
    EXPECT_EQ(port.instrument.baudRate(), 4800);
    ASSERT_TRUE(w.bnSendMLR->isVisibleTo(&w));
    // Without a checked point there is nothing to send.
    CheckAll(w, false);
    EXPECT_FALSE(w.bnSendMLR->isEnabled());
    CheckAll(w, true);
    ASSERT_TRUE(w.bnSendMLR->isEnabled());

    w.bnSendMLR->click();
    EXPECT_TRUE(w.bnSendMLR->isEnabled());
    ASSERT_EQ(sim.sentences().size(), 5);
    EXPECT_TRUE(sim.faults().isEmpty()) << sim.faults().join(u'\n').toStdString();
    EXPECT_TRUE(port.instrument.received().startsWith("$GPWPL,4730.000,N,01115.000,E,------FC*4A\r\n$GPWPL,4736.000,N,01115.000,E,"));
    const QList<MlrMapSim::Point> got = sim.points();
    ASSERT_EQ(got.size(), 5);
    EXPECT_EQ(got[4].Name, "------FA");
    EXPECT_NEAR(got[4].LatDeg, 47.5, 1e-6);
    EXPECT_NEAR(got[4].LonDeg, 11.25, 1e-6);
    EXPECT_EQ(Lines(w.MemoAirspace).size(), 5);
    EXPECT_EQ(Lines(w.MemoAirspace).first(), QStringLiteral("$GPWPL,4730.000,N,01115.000,E,------FC*4A"));

    // The cable goes after the second sentence: the upload stops with a message.
    PullCableAt(w, QStringLiteral("$GPWPL"), 2, [&sim] { return sim.sentences().size() == 7; });
    w.bnSendMLR->click();
    EXPECT_TRUE(pulled);
    EXPECT_TRUE(w.MemoDevice->toPlainText().contains(QStringLiteral("Verbindung zum Gerät unterbrochen")))
        << w.MemoDevice->toPlainText().toStdString();
    // The sentences sent (the line error of the pulled cable follows them).
    EXPECT_EQ(Lines(w.MemoAirspace).filter(QStringLiteral("$GPWPL")).size(), 2)
        << qPrintable(w.MemoAirspace->toPlainText());
    EXPECT_EQ(sim.points().size(), 7);
    w.FormClose();
}

TEST_F(AirspaceMlrGarminWindowTest, GarminSerialTrackNaksNoAcksAndAPulledCable)
{
    uploadAirspace().MarkedAirspace = Square(20);
    GarminSim sim;
    sim.ServeLine(port.line);
    Choose(AirspaceDeviceGarmin);
    TFormUploadAirspace w;
    // The device change asks the GPS for its type at once.
    w.FormShow();
    ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
    EXPECT_EQ(port.instrument.baudRate(), 9600);
    ASSERT_TRUE(TypeRead(w));
    EXPECT_TRUE(uploadAirspace().GarminProtocols.A301);
    EXPECT_TRUE(w.EditName->isVisibleTo(&w));
    EXPECT_TRUE(w.MemoDevice->toPlainText().contains(QStringLiteral("Dieses Gerät unterstützt benamte Airspaces")));
    CheckAll(w, false);
    EXPECT_FALSE(w.bnSendGarmin->isEnabled());
    CheckAll(w, true);
    ASSERT_TRUE(w.bnSendGarmin->isEnabled());

    w.bnSendGarmin->click();
    EXPECT_EQ(Lines(w.MemoAirspace).last(), QStringLiteral("Fertig"));
    EXPECT_TRUE(Lines(w.MemoAirspace).contains(QStringLiteral("ACK erhalten 24")));
    EXPECT_EQ(sim.AnnouncedUpload, 22);
    ASSERT_EQ(sim.TrackUpload.size(), 24);
    // Header: display, blue (12), the name of the edit, NUL.
    EXPECT_EQ(sim.TrackUpload[1], QByteArray("\x63\x01\x0c", 3) + w.EditName->text().toLatin1() + '\0');
    // 47.5° N as semicircles; D301: the lower limit (GND) on the first point,
    // the upper one (FL 95) on the second.
    const QByteArray first = sim.TrackUpload[2];
    ASSERT_EQ(first.size(), 1 + 21);
    EXPECT_EQ(first.mid(1, 4), QByteArray("\x72\x1c\xc7\x21", 4));   // 566697074
    EXPECT_EQ(first.mid(13, 4), QByteArray(4, '\0'));
    EXPECT_EQ(first.back(), '\x01');
    const QByteArray upper = sim.TrackUpload[3].mid(13, 4);
    float metres = 0;
    std::memcpy(&metres, upper.constData(), 4);
    EXPECT_NEAR(metres, 9500 / 3.2808, 0.01);
    EXPECT_EQ(sim.TrackUpload[22], first.left(21) + '\0');
    EXPECT_EQ(sim.TrackUpload[23], QByteArray("\x0c\x06\x00", 3));

    // A GPS that keeps refusing: three resends, then the upload stops.
    sim.HostFrames = 0;
    sim.NakForever = true;
    w.bnSendGarmin->click();
    EXPECT_EQ(sim.HostFrames, 4);
    EXPECT_EQ(Lines(w.MemoAirspace).count(QStringLiteral("NAK erhalten ")), 4);
    EXPECT_TRUE(w.MemoDevice->toPlainText().contains(QStringLiteral("NAK")));
    EXPECT_TRUE(w.bnSendGarmin->isEnabled());

    // A GPS that answers nothing: no "Fertig" for an upload nobody heard.
    sim.NakForever = false;
    sim.NoAck = true;
    w.bnSendGarmin->click();
    EXPECT_FALSE(Lines(w.MemoAirspace).last().startsWith(QStringLiteral("Fertig")));
    EXPECT_EQ(Lines(w.MemoDevice).last(), QStringLiteral("GPS antwortet nicht!"));
    EXPECT_TRUE(w.bnSendGarmin->isEnabled());


    // The cable goes after the fifth ACK.
    sim.NoAck = false;
    sim.TrackUpload.clear();
    PullCableAt(w, QStringLiteral("ACK erhalten"), 5, [] { return true; });
    w.bnSendGarmin->click();
    EXPECT_TRUE(pulled);
    EXPECT_TRUE(w.MemoDevice->toPlainText().contains(QStringLiteral("Verbindung zum Gerät unterbrochen")))
        << w.MemoDevice->toPlainText().toStdString();
    EXPECT_NE(Lines(w.MemoAirspace).last().left(6), QStringLiteral("Fertig"));
    EXPECT_TRUE(sim.TrackUpload.isEmpty());
    w.FormClose();
}

TEST_F(AirspaceMlrGarminWindowTest, GarminOverUsb)
{
    GarminSim sim;
    sim.PlainTracks = true;
    sim.AttachUsb(usb.device);
    Choose(AirspaceDeviceGarmin, true);
    {
        usb.device.Present = false;
        TFormUploadAirspace w;
        w.FormShow();
        w.bnGarminTyp->click();
        EXPECT_EQ(w.PanelText(2), QStringLiteral("Kein GPS auf USB gefunden"));
        EXPECT_FALSE(w.bnSendGarmin->isEnabled());
        w.FormClose();
    }
    usb.device.Present = true;
    TFormUploadAirspace w;
    w.FormShow();
    EXPECT_FALSE(w.ComboBoxCom->isVisibleTo(&w));
    w.bnGarminTyp->click();
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Verbunden mit GPS über USB"));
    EXPECT_TRUE(Lines(w.MemoAirspace).contains(QStringLiteral("Protokoll Array Record erhalten")));
    EXPECT_FALSE(uploadAirspace().GarminProtocols.A301);
    EXPECT_FALSE(w.EditName->isVisibleTo(&w));
    ASSERT_TRUE(w.bnSendGarmin->isEnabled());
    w.bnSendGarmin->click();
    EXPECT_EQ(Lines(w.MemoAirspace).last(), QStringLiteral("Fertig"));
    EXPECT_EQ(sim.AnnouncedUpload, 5);
    ASSERT_EQ(sim.TrackUpload.size(), 7);
    EXPECT_EQ(sim.TrackUpload[1].size(), 1 + 13);

    // A limit that does not read: its message, and nothing goes out.
    uploadAirspace().MarkedAirspace.Lower = QStringLiteral("1000M MSL");
    sim.AnnouncedUpload = -1;
    w.bnSendGarmin->click();
    EXPECT_TRUE(w.MemoDevice->toPlainText().contains(QStringLiteral("1000M"))) << w.MemoDevice->toPlainText().toStdString();
    EXPECT_EQ(sim.AnnouncedUpload, -1);
    EXPECT_TRUE(w.bnSendGarmin->isEnabled());
    w.FormClose();
}
