// The waypoint transfer window with the simulated Garmin GPS: on an
// in-memory serial port in virtual time (frames, ACKs) and over the fake USB
// layer; the symbol chooser, the type query, the send, the pilot ID, the
// read-back verdict, a GPS that answers nothing and a pulled cable.

#include "fakeusb.h"
#include "windowport.h"
#include "mainprogram/varios/upload/formwptcomm.h"
#include "scriptedprompt.h"
#include "tests/devices/garminsim.h"
#include "tests/varios/upload/uploadtestkit.h"
#include "tests/varios/upload/wptlisttestkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

constexpr int SimPort = 39;
constexpr int GarminItem = 3;
// Byte positions in a D108 record.
constexpr int D108Symbol = 4;
constexpr int D108Ident = 48;

using wpttest::LoadWaypoints;
using wpttest::Waypoint;

QByteArray Ident(const QByteArray &record)
{
    const QByteArray rest = record.mid(D108Ident);
    return rest.left(rest.indexOf('\0'));
}

class WptCommGarminTest : public uploadtest::UploadWindowTest {
protected:
    void SetUp() override
    {
        UploadWindowTest::SetUp();
        settingsObjects().SettingsIni.WriteInteger(QStringLiteral("WPTcomm"), QStringLiteral("nDevice"), GarminItem);
        settingsObjects().SettingsIni.WriteInteger(QStringLiteral("GPS"), QStringLiteral("COM Port"), SimPort);
        LoadWaypoints({Waypoint("Gipfel", "Hoher Kamm", 47.5, 11.25, 2100), Waypoint("Lande", "Wiese", 47.4, 11.2, 700)});
    }
    void TearDown() override
    {
        LoadWaypoints({});
        UploadWindowTest::TearDown();
    }
    void ServeSerial() { sim.ServeLine(port.line); }
    static void UseUsb(bool on)
    {
        settingsObjects().SettingsIni.WriteBool(QStringLiteral("Upload"), QStringLiteral("USB"), on);
    }
    static QStringList Memo(const TWPTcomm &w) { return w.Memo1->toPlainText().split(u'\n'); }
    static void ReadType(TWPTcomm &w)
    {
        w.bnGarminTyp->click();
        EXPECT_TRUE(Memo(w).contains(QStringLiteral("Outdoor GPS Software Version 3.10")));
        EXPECT_TRUE(Memo(w).contains(QStringLiteral("D108_Wpt_Type,")));
        EXPECT_TRUE(w.bnSendWPT->isEnabled());
        EXPECT_TRUE(w.bnPruefen->isEnabled());
    }
    void SendAll(TWPTcomm &w, QPushButton *button)
    {
        const int before = sim.CompletesReceived;
        button->click();
        ASSERT_EQ(sim.CompletesReceived, before + 1);
        EXPECT_EQ(Memo(w).last(), QStringLiteral("***Fertig***"));
        EXPECT_FALSE(w.ProgressBar1->isVisibleTo(&w));
    }

    testkit::MemoryComPort port{SimPort, QStringLiteral("Prolific USB-Serial Controller")};
    GarminSim sim;   // after the port: it lets go of the line first
    fakeusb::Layer usb;
};

} // namespace

// The serial road: the chooser's symbol in the records, every waypoint and
// the pilot ID acknowledged, the list given back, one pilot ID read back.
TEST_F(WptCommGarminTest, SerialSendPilotIdAndReadBack)
{
    ServeSerial();
    TWPTcomm w;
    w.FormShow();
    ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
    EXPECT_EQ(port.instrument.baudRate(), 9600);
    QComboBox *icons = w.ComboBoxGarminIcon;
    ASSERT_EQ(icons->count(), 251);
    EXPECT_EQ(icons->itemText(0), QStringLiteral("sym_anchor = 0, /* white anchor symbol */"));
    EXPECT_EQ(icons->itemText(250), QStringLiteral("sym_seaplane = 16402, /* Seaplane Base */"));
    EXPECT_EQ(icons->currentIndex(), 24);
    // Each item as the symbol enumeration reads, the way the chooser offers them.
    EXPECT_EQ(icons->currentText(), QStringLiteral("sym_buoy_blue = 24, /* blue map buoy symbol */"));
    EXPECT_EQ(w.GarminSymbol, 24);
    EXPECT_TRUE(icons->isVisibleTo(&w));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Icon für Wegpunkte im Garmin GPS auswählen"));
    EXPECT_TRUE(w.Label1->isVisibleTo(&w));
    EXPECT_FALSE(w.bnSendWPT->isEnabled());
    EXPECT_FALSE(w.bnPruefen->isEnabled());

    // A symbol of five digits, and a typed text that names none.
    const int glider = icons->findText(QStringLiteral("sym_glider = 16393, /* glider symbol */"));
    ASSERT_GT(glider, 0);
    icons->setCurrentIndex(glider);
    w.ComboBoxGarminIconChange();
    EXPECT_EQ(w.GarminSymbol, 16393);
    EXPECT_EQ(settingsObjects().SettingsIni.ReadInteger(QStringLiteral("WPTcomm"), QStringLiteral("GarminIcon"), -1),
              glider);
    icons->setEditText(QStringLiteral("Gleitschirm"));
    w.ComboBoxGarminIconChange();
    EXPECT_EQ(testkit::prompt().texts(), QStringList(QStringLiteral("'Gleitschirm' is not a valid integer value")));
    EXPECT_EQ(w.GarminSymbol, 16393);

    ReadType(w);
    EXPECT_FALSE(w.bnSendPilot->isEnabled());
    SendAll(w, w.bnSendWPT);
    EXPECT_EQ(sim.AnnouncedUpload, 2);
    ASSERT_EQ(sim.Waypoints.size(), 2);
    EXPECT_EQ(sim.Waypoints[0].size(), 60);
    EXPECT_EQ(Ident(sim.Waypoints[0]), "GIPFEL");
    EXPECT_EQ(Ident(sim.Waypoints[1]), "LANDE ");
    EXPECT_EQ(qFromLittleEndian<quint16>(sim.Waypoints[1].constData() + D108Symbol), 16393);
    EXPECT_TRUE(Memo(w).contains(QStringLiteral("Sende WPT 2 von 2")));

    w.SpinEditPilotNr->setValue(42);
    ASSERT_TRUE(w.bnSendPilot->isEnabled());
    SendAll(w, w.bnSendPilot);
    ASSERT_EQ(sim.Waypoints.size(), 3);
    EXPECT_EQ(Ident(sim.Waypoints[2]), "-42   ");
    EXPECT_EQ(sim.AnnouncedUpload, 1);
    ASSERT_EQ(waypointData().WptCount, 2);
    EXPECT_EQ(waypointData().WptList[2].Name, QStringLiteral("Lande"));

    w.bnPruefen->click();
    EXPECT_EQ(Memo(w).last(), QStringLiteral("***Pilot-ID OK***"));
    EXPECT_TRUE(Memo(w).contains(QStringLiteral("Anzahl WPTs: 3")));
    EXPECT_TRUE(Memo(w).contains(QStringLiteral("PilotID Wpt: -42")));
    EXPECT_EQ(sim.NaksReceived, 0);
    w.FormClose();
}

// Over USB: the check box closes the serial port and asks for the type
// again; the verdict by what the GPS holds. A packet of the USB protocol
// layer among the GPS's waypoints does not end the read-back.
TEST_F(WptCommGarminTest, UsbReadBackVerdicts)
{
    ServeSerial();
    sim.AttachUsb(usb.device);
    TWPTcomm w;
    w.FormShow();
    ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
    ReadType(w);
    w.CheckBoxUSB->click();
    EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
    EXPECT_FALSE(w.ComboBoxCom->isVisibleTo(&w));
    EXPECT_FALSE(w.bnSendWPT->isEnabled());
    EXPECT_TRUE(settingsObjects().SettingsIni.ReadBool(QStringLiteral("Upload"), QStringLiteral("USB"), false));
    ReadType(w);
    EXPECT_EQ(w.Panel(2), QStringLiteral("Verbunden mit GPS über USB"));

    const struct {
        QList<QByteArray> held;
        const char *verdict;
    } cases[] = {
        {{GarminSim::D108(QStringLiteral("GIPFEL"), 47.5, 11.25, 2100)}, "***Keine Pilot-ID gefunden***"},
        {{GarminSim::D108(QStringLiteral("-42"), 0, 0, 0)}, "***Pilot-ID OK***"},
        {{GarminSim::D108(QStringLiteral("-42"), 0, 0, 0), GarminSim::D108(QStringLiteral("GIPFEL"), 47.5, 11.25, 2100),
          GarminSim::D108(QStringLiteral("-4711"), 0, 0, 0)},
         "***Mehrfache Pilot-IDs gefunden***"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.verdict);
        sim.Waypoints = c.held;
        sim.UsbProtocolPacketAt = 1;
        w.bnPruefen->click();
        EXPECT_EQ(Memo(w).last(), QString::fromLatin1(c.verdict));
        EXPECT_TRUE(Memo(w).contains(QStringLiteral("Anzahl WPTs: %1").arg(c.held.size())));
    }

    // A send over USB reaches the GPS as well.
    sim.UsbProtocolPacketAt = -1;
    sim.Waypoints.clear();
    SendAll(w, w.bnSendWPT);
    EXPECT_EQ(sim.Waypoints.size(), 2);

    // Back to the serial link: the stored port opens again.
    w.CheckBoxUSB->click();
    EXPECT_TRUE(testkit::WindowPort(w)->isOpen());
    EXPECT_TRUE(w.ComboBoxCom->isVisibleTo(&w));
    EXPECT_FALSE(w.bnSendWPT->isEnabled());
    w.FormClose();
}

// A GPS that takes the packets without a word, and one whose cable goes in
// the middle of a send: neither ends with "Fertig".
TEST_F(WptCommGarminTest, SilentGpsAndAPulledCable)
{
    ServeSerial();
    TWPTcomm w;
    w.FormShow();
    ReadType(w);
    sim.NoAck = true;
    w.bnSendWPT->click();
    EXPECT_EQ(Memo(w).last(), QStringLiteral("GPS antwortet nicht!"));
    EXPECT_TRUE(w.bnSendWPT->isEnabled());

    sim.NoAck = false;
    sim.Waypoints.clear();
    sim.AfterReceive = [&] {
        if (sim.HostFrames >= 2 && port.instrument.isOpen())
            port.instrument.pullCable();
    };
    w.bnSendWPT->click();
    EXPECT_TRUE(w.LabelComErr->isVisibleTo(&w));
    EXPECT_FALSE(Memo(w).join(u'\n').contains(QStringLiteral("Fertig")));
    EXPECT_TRUE(w.bnSendWPT->isEnabled());
    EXPECT_TRUE(sim.Waypoints.isEmpty());
    w.FormClose();
}
