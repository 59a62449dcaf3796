// The Sys'Nav window over the fake HID layer against the simulated
// instrument: device list and its changes, flight list, downloads into
// signed IGC files (with and without pressure altitude), blocks asked again,
// a device removed half-way, deletion, and the commands without a device.

#include "fakeclock.h"
#include "fakehid.h"
#include "flymaster_testkit.h"
#include "mainprogram/devices/syride/formsysnav.h"
#include "mainprogram/instruments/syride/syrideflight.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/windowbase/formigckonfig.h"
#include "scriptedprompt.h"
#include "syridesim.h"
#include "mainprogram/instruments/devicewait.h"
#include "testkit.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

constexpr uint32_t Start1 = 1783159200;   // 2026-07-04 10:00:00 UTC
constexpr uint32_t Start2 = 1783332000;   // 2026-07-06 10:00:00 UTC

class SysnavWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettingsStore();
        igcKonfig() = IgcKonfig();
        ResetLoadedFlight();
        syride() = SyrideState();
        hid.add("/dev/hidraw0", 0x046d, 0xc52b, L"USB Receiver");
        nav = &hid.add("/dev/hidraw3", SyrideVendorId, 0x5754, L" SYS'Nav ", L"N42");
        sim = std::make_unique<SyrideSim>(*nav);
        sim->addFlight(Start1, 0, syridesim::Track(90));
        sim->addFlight(Start2, 1, syridesim::Track(130));
        testkit::AnswerIgcHeaderDialog(dir.path(), &headerDialogs);
    }
    void TearDown() override { ResetLoadedFlight(); }

    // The window shown, the Nav selected and its flights listed.
    void Open(TFormSysnav &w)
    {
        w.FlightFileFolder = dir.path();
        w.FormShow();
        ASSERT_GE(w.ListBoxDevices->count(), 1);
        Select(w, 0);
        w.bnDevInfo->click();
    }
    static void Select(TFormSysnav &w, int row)
    {
        w.ListBoxDevices->setCurrentRow(row);
        w.ListBoxDevicesClick();
    }
    static QStringList History(const TFormSysnav &w)
    {
        QStringList lines;
        for (int i = 0; i < w.HistoryListBox->count(); ++i)
            lines << w.HistoryListBox->item(i)->text();
        return lines;
    }
    static QString Save(TFormSysnav &w, int row)
    {
        w.ListBoxSessions->setCurrentRow(row);
        w.bnSaveIGC->click();
        return loadedFlight().DownloadedIgcFile;
    }

    testkit::FakeDeviceClock clock;
    fakehid::Layer hid;
    fakehid::Device *nav = nullptr;
    std::unique_ptr<SyrideSim> sim;
    testkit::TempDir dir;
    int headerDialogs = 0;
};

} // namespace

TEST_F(SysnavWindowTest, ListsAndSavesAFlightFromTheDeviceMenu)
{
    QString file;
    testkit::prompt().onDialog(QStringLiteral("TFormSysnav"), [&](QDialog &dialog) {
        auto &w = static_cast<TFormSysnav &>(dialog);
        [&] {
            EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Syride sys'nav V3 auslesen    ")));
            EXPECT_FALSE(w.HistoryListBox->isVisibleTo(&w));
            w.FlightFileFolder = dir.path();
            ASSERT_EQ(w.ListBoxDevices->count(), 1);
            EXPECT_EQ(w.ListBoxDevices->item(0)->text(), QStringLiteral("SYS'Nav/0483/5754"));
            EXPECT_EQ(History(w).mid(0, 2), (QStringList{QStringLiteral("046D"), QStringLiteral("0483")}));
            Select(w, 0);
            EXPECT_EQ(w.PanelText(0), QStringLiteral(" SYS'Nav  (Serial=N42)"));
            w.bnDevInfo->click();
            EXPECT_EQ(syride().SyrideSerial, 123456u);
            EXPECT_TRUE(syride().QneRecorded);
            ASSERT_EQ(w.ListBoxSessions->count(), 2);
            EXPECT_TRUE(w.ListBoxSessions->item(1)->text().startsWith(QStringLiteral("Session:   1  Flightdate: ")));
            EXPECT_TRUE(w.ListBoxSessions->item(1)->text().endsWith(
                QStringLiteral("Duration: 130s   Latitude: 45.5°   Longitude: 6.1°   TopAlti: 2400m")));
            const QStringList history = History(w);
            EXPECT_TRUE(history.contains(QStringLiteral("Serial_number: (hex40E20100) 123456")));
            EXPECT_TRUE(history.contains(QStringLiteral("Firmware Version: 3.16")));
            EXPECT_TRUE(history.contains(QStringLiteral("Number of sessions: 2")));
            EXPECT_TRUE(history.contains(QStringLiteral("ACK --- CheckSum OK")));

            file = Save(w, 1);
            EXPECT_EQ(w.PanelText(1), QStringLiteral("IGC-Datei geschrieben mit G-Record:  ") + QFileInfo(file).fileName());
            EXPECT_EQ(w.ProgressBar1->value(), int(FlightSize(130, true)));
            EXPECT_TRUE(w.MemoTrack->toPlainText().startsWith(QStringLiteral("Size of file: ")));
        }();
        w.BitBtnClose->click();
        return w.result();
    });
    flymastertest::ShowFromDeviceMenu(ShowRoutines::ShowSyrideV3);

    // 130 s: the flight size covers two full minutes and the records up to 129 s,
    // as the instrument counts it.
    const int exchanges = int((FlightSize(130, true) + 60) / 61);
    EXPECT_EQ(sim->MemoryReads, exchanges);
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("Syride_datafile.srd"))));
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("Syride_datafile.sre"))));
    const QStringList lines = testkit::FileLines(file);
    ASSERT_GT(lines.size(), 20);
    EXPECT_EQ(lines[0], QStringLiteral("AXVT syride SNr:123456"));
    EXPECT_EQ(lines[3], QStringLiteral("HFFXA035"));
    EXPECT_TRUE(lines.contains(QStringLiteral("HFFTYFRTYPE: Syride, SYS'Nav")));
    EXPECT_TRUE(lines.contains(QStringLiteral("I023638TAS3940SIU")));
    const QStringList b = lines.filter(QRegularExpression(QStringLiteral("^B")));
    ASSERT_GE(b.size(), 120);
    // 10:00:00, 45.5 N 6.1 E, pressure altitude 990, GPS 1000, 30 km/h, 9 satellites.
    EXPECT_EQ(b[0], QStringLiteral("B1000004530000N00606000EA009900100003009"));
    flymastertest::ExpectSignedFileTheMainWindowReads(file, int(b.size()));
}

TEST_F(SysnavWindowTest, WithoutPressureAltitudeAndAtCentimetres)
{
    sim->Major = 3;
    sim->Minor = 15;
    sim->Flights.clear();
    sim->addFlight(Start1, 0, syridesim::Track(61));
    TFormSysnav w;
    Open(w);
    EXPECT_FALSE(syride().QneRecorded);
    ASSERT_EQ(w.ListBoxSessions->count(), 1);
    w.cbPrec->setChecked(true);
    const QStringList lines = testkit::FileLines(Save(w, 0));
    EXPECT_TRUE(lines.contains(QStringLiteral("I043638TAS3940SIU4142LAD4344LOD")));
    const QStringList b = lines.filter(QRegularExpression(QStringLiteral("^B")));
    ASSERT_EQ(b.size(), 60);   // 61 s: the instrument's size holds 60 records
    EXPECT_EQ(b[0], QStringLiteral("B1000004530000N00606000EA000000100003009") + QStringLiteral("0000"));
    testkit::ExpectValidIgcSignature(loadedFlight().DownloadedIgcFile);
}

// A NAKed block, a block with a wrong checksum: each asked again, the file
// is whole. A block that stays wrong: a message, no file.
TEST_F(SysnavWindowTest, WrongBlocksAreAskedAgain)
{
    sim->NakReads = {2};
    sim->BadChecksumReads = {5};
    TFormSysnav w;
    Open(w);
    const QString file = Save(w, 0);
    ASSERT_FALSE(file.isEmpty());
    const int exchanges = int((FlightSize(90, true) + 60) / 61);
    EXPECT_EQ(sim->MemoryReads, exchanges + 2);
    const QStringList b = testkit::FileLines(file).filter(QRegularExpression(QStringLiteral("^B")));
    EXPECT_EQ(b.size(), 89);   // the instrument's size stops before the last delta

    loadedFlight().DownloadedIgcFile.clear();
    sim->MemoryReads = 0;
    const int dialogsBefore = headerDialogs;
    sim->NakReads = {1, 2, 3};
    Save(w, 0);
    EXPECT_TRUE(loadedFlight().DownloadedIgcFile.isEmpty());
    EXPECT_EQ(sim->MemoryReads, 4);
    EXPECT_EQ(headerDialogs, dialogsBefore);
    EXPECT_TRUE(testkit::prompt().texts().contains(QStringLiteral("Datenübertragung fehlerhaft, keine Datei geschrieben")));
}

TEST_F(SysnavWindowTest, DeviceRemovedHalfWay)
{
    TFormSysnav w;
    Open(w);
    sim->RemoveAfterReads = 5;
    loadedFlight().DownloadedIgcFile.clear();
    Save(w, 1);
    EXPECT_TRUE(loadedFlight().DownloadedIgcFile.isEmpty());
    EXPECT_EQ(headerDialogs, 0);
    EXPECT_TRUE(testkit::prompt().texts().contains(QStringLiteral("Das Gerät antwortet nicht")));
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("Syride_datafile.srd"))));
    // The enumeration finds it gone: logged, the flight list emptied.
    w.HidCtlPoll();
    EXPECT_TRUE(History(w).contains(QStringLiteral("Removal of  SYS'Nav  (Serial=N42)")));
    EXPECT_EQ(w.ListBoxDevices->count(), 0);
    EXPECT_EQ(w.ListBoxSessions->count(), 0);
    EXPECT_EQ(w.PanelText(0), QString());
    w.bnSaveIGC->click();
    w.bnDevInfo->click();
    EXPECT_TRUE(w.MemoTrack->toPlainText().contains(QStringLiteral("Kein Gerät ausgewählt")));

    // Plugged in again: listed again.
    nav->Unplugged = false;
    w.HidCtlPoll();
    EXPECT_TRUE(History(w).contains(QStringLiteral("Arrival of  SYS'Nav  (Serial=N42)")));
    EXPECT_EQ(w.ListBoxDevices->count(), 1);
}

TEST_F(SysnavWindowTest, DeleteRepeatsAtMostThreeTimes)
{
    TFormSysnav w;
    Open(w);
    sim->DeleteNaks = 1;
    w.ListBoxSessions->setCurrentRow(0);
    w.bnDeleteSession->click();
    EXPECT_EQ(sim->Deletes, 2);
    ASSERT_EQ(w.ListBoxSessions->count(), 1);
    EXPECT_TRUE(w.ListBoxSessions->item(0)->text().contains(QStringLiteral("Duration: 130s")));

    sim->Deletes = 0;
    sim->DeleteNaks = 10;
    w.ListBoxSessions->setCurrentRow(0);
    w.bnDeleteSession->click();
    EXPECT_EQ(sim->Deletes, 3);
    EXPECT_EQ(sim->Flights.size(), 1);
    EXPECT_TRUE(testkit::prompt().texts().contains(QStringLiteral("Der Track wurde nicht gelöscht")));
}

// Kinds: a GPS model lists no flights; a product id outside the table is
// kind 0 even after a Nav model was selected; a kind-3 flight is listed,
// not saved. A silent device: a message, nothing listed from old replies.
TEST_F(SysnavWindowTest, KindsAndSilence)
{
    fakehid::Device &gps = hid.add("/dev/hidraw5", SyrideVendorId, 0x5751, L"SYS GPS");
    fakehid::Device &odd = hid.add("/dev/hidraw6", SyrideVendorId, 0x5799);
    fakehid::Device &nav3 = hid.add("/dev/hidraw7", SyrideVendorId, 0x5753, L"Nav 3");
    SyrideSim gpsSim(gps), oddSim(odd), nav3Sim(nav3);
    gpsSim.addFlight(Start1, 0, syridesim::Track(60));
    oddSim.addFlight(Start1, 0, syridesim::Track(60));
    nav3Sim.Minor = 21;
    nav3Sim.addFlight(Start1, 0, syridesim::Track(60));
    TFormSysnav w;
    w.bnDevInfo->click();   // nothing selected
    EXPECT_TRUE(w.MemoTrack->toPlainText().contains(QStringLiteral("Kein Gerät ausgewählt")));
    Open(w);   // hidraw3
    ASSERT_EQ(w.ListBoxDevices->count(), 4);
    EXPECT_EQ(w.ListBoxSessions->count(), 2);

    Select(w, 2);
    EXPECT_EQ(w.ListBoxDevices->item(2)->text(), QStringLiteral("/0483/5799"));
    EXPECT_EQ(syride().SyrideDeviceKind, 0);
    EXPECT_EQ(w.ListBoxSessions->count(), 0);   // another device: the list goes
    w.bnDevInfo->click();
    EXPECT_EQ(w.ListBoxSessions->count(), 0);
    EXPECT_TRUE(History(w).contains(QStringLiteral("Selection of Device VID=0483 PID=5799")));

    Select(w, 1);
    EXPECT_EQ(syride().SyrideDeviceKind, 1);
    w.bnDevInfo->click();
    EXPECT_EQ(w.ListBoxSessions->count(), 0);
    EXPECT_TRUE(History(w).contains(QStringLiteral("Session selected")));

    Select(w, 3);
    w.bnDevInfo->click();
    ASSERT_EQ(w.ListBoxSessions->count(), 1);
    EXPECT_TRUE(syride().QneRecorded);
    Save(w, 0);
    EXPECT_TRUE(w.MemoTrack->toPlainText().contains(QStringLiteral("Speicheradresse")));
    EXPECT_EQ(nav3Sim.MemoryReads, 0);

    Select(w, 0);
    w.bnDevInfo->click();
    ASSERT_EQ(w.ListBoxSessions->count(), 2);
    sim->Silent = true;
    w.bnDevInfo->click();
    EXPECT_EQ(w.ListBoxSessions->count(), 0);
    EXPECT_TRUE(testkit::prompt().texts().contains(QStringLiteral("Das Gerät antwortet nicht")));
}
