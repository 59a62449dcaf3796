// The Sys'Nav window with its driver, the instrument simulated on an
// in-memory HID port in virtual time: device list and its changes (the
// enumeration every second), flight list, downloads into signed IGC files
// (with and without pressure altitude), blocks asked again, a device
// removed half-way (also found gone by the enumeration in the middle of a
// command), deletion, fixes that lie off the earth, the commands
// without a device, and closing the window during each command. One test
// goes through the fake HID layer from the device menu to the signed file:
// the HID path end to end.

#include "fakeclock.h"
#include "fakehid.h"
#include "flymaster_testkit.h"
#include "mainprogram/devices/syride/formsysnav.h"
#include "mainprogram/instruments/devicetimer.h"
#include "mainprogram/instruments/syride/syrideflight.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/windowbase/formigckonfig.h"
#include "scriptedprompt.h"
#include "syridesim.h"
#include "testkit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr uint32_t Start1 = 1783159200;   // 2026-07-04 10:00:00 UTC
constexpr uint32_t Start2 = 1783332000;   // 2026-07-06 10:00:00 UTC

QStringList History(const TFormSysnav &w)
{
    QStringList lines;
    for (int i = 0; i < w.HistoryListBox->count(); ++i)
        lines << w.HistoryListBox->item(i)->text();
    return lines;
}

void Select(TFormSysnav &w, int row)
{
    w.ListBoxDevices->setCurrentRow(row);
    w.ListBoxDevicesClick();
}

QString Save(TFormSysnav &w, int row)
{
    w.ListBoxSessions->setCurrentRow(row);
    w.bnSaveIGC->click();
    return loadedFlight().DownloadedIgcFile;
}

QStringList BRecords(const QString &file)
{
    return testkit::FileLines(file).filter(QRegularExpression(QStringLiteral("^B")));
}

class SysnavWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettingsStore();
        igcKonfig() = IgcKonfig();
        ResetLoadedFlight();
        // A receiver of another vendor among the devices present.
        hidCatalogState().Scan = [] {
            HidDeviceEntry receiver;
            receiver.Path = QStringLiteral("/dev/hidraw0");
            receiver.VendorId = 0x046d;
            receiver.ProductId = 0xc52b;
            receiver.ProductName = QStringLiteral("USB Receiver");
            return QList<HidDeviceEntry>{receiver};
        };
        sim.addFlight(Start1, 0, syridesim::Track(90));
        sim.addFlight(Start2, 1, syridesim::Track(130));
        testkit::AnswerIgcHeaderDialog(dir.path(), &headerDialogs);
    }
    void TearDown() override
    {
        hidCatalogState().Scan = nullptr;
        ResetLoadedFlight();
    }

    // The window shown, the Nav selected and its flights listed.
    void Open(TFormSysnav &w)
    {
        w.FlightFileFolder = dir.path();
        w.FormShow();
        ASSERT_GE(w.ListBoxDevices->count(), 1);
        Select(w, 0);
        w.bnDevInfo->click();
    }
    QString FlightFile(const char *name) const { return QDir(dir.path()).filePath(QLatin1String(name)); }

    testkit::FakeDeviceClock clock;
    MemoryHidDevice nav{QStringLiteral("/dev/hidraw3"), SyrideVendorId, 0x5754, QStringLiteral(" SYS'Nav "),
                        QStringLiteral("N42")};
    SyrideSim sim{nav.line, 4};
    testkit::TempDir dir;
    int headerDialogs = 0;
};

} // namespace

TEST_F(SysnavWindowTest, WithoutPressureAltitudeAndAtCentimetres)
{
    sim.Major = 3;
    sim.Minor = 15;
    sim.Flights.clear();
    sim.addFlight(Start1, 0, syridesim::Track(61));
    TFormSysnav w;
    Open(w);
    EXPECT_FALSE(w.driver().qneRecorded());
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
    sim.NakReads = {2};
    sim.BadChecksumReads = {5};
    TFormSysnav w;
    Open(w);
    const QString file = Save(w, 0);
    ASSERT_FALSE(file.isEmpty());
    const int exchanges = int((FlightSize(90, true) + 60) / 61);
    EXPECT_EQ(sim.MemoryReads, exchanges + 2);
    EXPECT_EQ(BRecords(file).size(), 89);   // the instrument's size stops before the last delta

    loadedFlight().DownloadedIgcFile.clear();
    sim.MemoryReads = 0;
    const int dialogsBefore = headerDialogs;
    sim.NakReads = {1, 2, 3};
    Save(w, 0);
    EXPECT_TRUE(loadedFlight().DownloadedIgcFile.isEmpty());
    EXPECT_EQ(sim.MemoryReads, 4);
    EXPECT_EQ(headerDialogs, dialogsBefore);
    EXPECT_TRUE(testkit::prompt().texts().contains(QStringLiteral("Datenübertragung fehlerhaft, keine Datei geschrieben")));
}

TEST_F(SysnavWindowTest, DeviceRemovedHalfWay)
{
    TFormSysnav w;
    Open(w);
    sim.RemoveAfterReads = 5;
    loadedFlight().DownloadedIgcFile.clear();
    Save(w, 1);
    EXPECT_TRUE(loadedFlight().DownloadedIgcFile.isEmpty());
    EXPECT_EQ(headerDialogs, 0);
    EXPECT_TRUE(testkit::prompt().texts().contains(QStringLiteral("Das Gerät antwortet nicht")));
    EXPECT_FALSE(QFile::exists(FlightFile(SyrideSrdName)));
    // The enumeration finds it gone: logged, the flight list emptied.
    nav.unplug();
    w.HidCtlPoll();
    EXPECT_TRUE(History(w).contains(QStringLiteral("Removal of  SYS'Nav  (Serial=N42)")));
    EXPECT_EQ(w.ListBoxDevices->count(), 0);
    EXPECT_EQ(w.ListBoxSessions->count(), 0);
    EXPECT_EQ(w.PanelText(0), QString());
    w.bnSaveIGC->click();
    w.bnDevInfo->click();
    EXPECT_TRUE(w.MemoTrack->toPlainText().contains(QStringLiteral("Kein Gerät ausgewählt")));

    // Plugged in again: listed again.
    nav.plugIn();
    w.HidCtlPoll();
    EXPECT_TRUE(History(w).contains(QStringLiteral("Arrival of  SYS'Nav  (Serial=N42)")));
    EXPECT_EQ(w.ListBoxDevices->count(), 1);
}

// The enumeration runs inside a command's waits too. When it finds the
// device gone in the middle of a download or a delete, the command still
// ends on its own port (the cable-gone error, nothing freed under it), and
// the window says the device went away.
TEST_F(SysnavWindowTest, TheDeviceGoesAwayDuringACommand)
{
    nav.unplug();
    for (const bool download : {true, false}) {
        SCOPED_TRACE(download ? "download" : "delete");
        MemoryHidDevice device(QStringLiteral("/dev/hidraw8"), SyrideVendorId, 0x5754, QStringLiteral("SYS'Nav"));
        SyrideSim instrument(device.line, 4);
        instrument.addFlight(Start1, 0, syridesim::Track(90));
        instrument.addFlight(Start2, 1, syridesim::Track(130));
        instrument.ReplyDelayMs = 20;
        instrument.DeleteReplyDelayMs = download ? -1 : 1000;
        TFormSysnav w;
        Open(w);
        ASSERT_EQ(w.ListBoxSessions->count(), 2);
        w.ListBoxSessions->setCurrentRow(1);
        bool duringCommand = false;
        clock.callAt(clock.nowMs() + 30, &w, [&] {
            duringCommand = w.OperationRunning();
            device.unplug();
            w.HidCtlPoll();   // as the enumeration every second would
            device.line.pullCable();
        });
        (download ? w.bnSaveIGC : w.bnDeleteSession)->click();
        EXPECT_TRUE(duringCommand);
        EXPECT_EQ(testkit::prompt().texts(), QStringList{QString::fromUtf8(SyrideNoReplyText)});
        EXPECT_EQ(device.program(), nullptr);
        EXPECT_TRUE(History(w).contains(QStringLiteral("Removal of SYS'Nav")));
        EXPECT_EQ(w.PanelText(0), QString());
        EXPECT_EQ(w.ListBoxDevices->count(), 0);
        EXPECT_EQ(w.ListBoxSessions->count(), 0);
        EXPECT_FALSE(w.driver().device());
        EXPECT_TRUE(loadedFlight().DownloadedIgcFile.isEmpty());
        EXPECT_EQ(headerDialogs, 0);
        testkit::prompt().clear();
    }
}

// The device list follows the devices present by itself, once a second on
// the device clock.
TEST_F(SysnavWindowTest, TheDeviceListIsEnumeratedEverySecond)
{
    TFormSysnav w;
    w.FormShow();
    ASSERT_EQ(w.ListBoxDevices->count(), 1);
    const qint64 start = clock.nowMs();
    MemoryHidDevice second(QStringLiteral("/dev/hidraw7"), SyrideVendorId, 0x5753, QStringLiteral("Nav 3"));
    ASSERT_TRUE(clock.runUntil([&] { return w.ListBoxDevices->count() == 2; }, 5000));
    EXPECT_LE(clock.nowMs() - start, SyrideEnumerateMs);
    EXPECT_TRUE(History(w).contains(QStringLiteral("Arrival of Nav 3")));
    second.unplug();
    ASSERT_TRUE(clock.runUntil([&] { return w.ListBoxDevices->count() == 1; }, 5000));
    EXPECT_TRUE(w.HidCtl->isActive());
}

TEST_F(SysnavWindowTest, DeleteRepeatsAtMostThreeTimes)
{
    TFormSysnav w;
    Open(w);
    sim.DeleteNaks = 1;
    w.ListBoxSessions->setCurrentRow(0);
    w.bnDeleteSession->click();
    EXPECT_EQ(sim.Deletes, 2);
    ASSERT_EQ(w.ListBoxSessions->count(), 1);
    EXPECT_TRUE(w.ListBoxSessions->item(0)->text().contains(QStringLiteral("Duration: 130s")));

    sim.Deletes = 0;
    sim.DeleteNaks = 10;
    w.ListBoxSessions->setCurrentRow(0);
    w.bnDeleteSession->click();
    EXPECT_EQ(sim.Deletes, 3);
    EXPECT_EQ(sim.Flights.size(), 1);
    EXPECT_TRUE(testkit::prompt().texts().contains(QStringLiteral("Der Track wurde nicht gelöscht")));
}

// "Track löschen" takes no keyboard focus and is no default: Tab from the
// check box beside it passes it by, and Enter deletes nothing.
TEST_F(SysnavWindowTest, TheDeleteButtonIsReachedOnlyByAClick)
{
    TFormSysnav w;
    Open(w);
    w.show();
    QApplication::setActiveWindow(&w);
    w.ListBoxSessions->setCurrentRow(0);
    w.cbPrec->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w.cbPrec);
    QTest::keyClick(w.cbPrec, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), w.bnDeleteSession);
    w.ListBoxSessions->setFocus();
    QTest::keyClick(w.ListBoxSessions, Qt::Key_Return);
    QTest::keyClick(&w, Qt::Key_Enter);
    EXPECT_EQ(sim.Deletes, 0);
    EXPECT_EQ(sim.Flights.size(), 2);
    EXPECT_FALSE(w.bnDeleteSession->autoDefault());
    EXPECT_FALSE(w.bnDeleteSession->isDefault());
    w.hide();
}

// A delete whose reply comes too late is not sent again: the user is told,
// and the list read anew shows that the first flight went and the second
// stayed.
TEST_F(SysnavWindowTest, ADeleteWithoutItsReplyReadsTheListAnew)
{
    TFormSysnav w;
    Open(w);
    sim.DeleteReplyDelayMs = SyrideReadMs + 500;
    w.ListBoxSessions->setCurrentRow(0);
    w.bnDeleteSession->click();
    EXPECT_EQ(sim.Deletes, 1);
    EXPECT_TRUE(testkit::prompt().texts().contains(QString::fromUtf8(SyrideDeleteUnconfirmedText)));
    ASSERT_EQ(w.ListBoxSessions->count(), 1);
    EXPECT_TRUE(w.ListBoxSessions->item(0)->text().contains(QStringLiteral("Duration: 130s")));
}

// Kinds: a GPS model lists no flights; a product id outside the table is
// kind 0 even after a Nav model was selected; a kind-3 flight is listed,
// not saved. A silent device: a message, nothing listed from old replies.
TEST_F(SysnavWindowTest, KindsAndSilence)
{
    MemoryHidDevice gps(QStringLiteral("/dev/hidraw5"), SyrideVendorId, 0x5751, QStringLiteral("SYS GPS"));
    MemoryHidDevice odd(QStringLiteral("/dev/hidraw6"), SyrideVendorId, 0x5799);
    MemoryHidDevice nav3(QStringLiteral("/dev/hidraw7"), SyrideVendorId, 0x5753, QStringLiteral("Nav 3"));
    SyrideSim gpsSim(gps.line, 1), oddSim(odd.line, 0), nav3Sim(nav3.line, 3);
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
    EXPECT_EQ(w.driver().kind(), 0);
    EXPECT_EQ(w.ListBoxSessions->count(), 0);   // another device: the list goes
    w.bnDevInfo->click();
    EXPECT_EQ(w.ListBoxSessions->count(), 0);
    EXPECT_TRUE(History(w).contains(QStringLiteral("Selection of Device VID=0483 PID=5799")));

    Select(w, 1);
    EXPECT_EQ(w.driver().kind(), 1);
    w.bnDevInfo->click();
    EXPECT_EQ(w.ListBoxSessions->count(), 0);
    EXPECT_TRUE(History(w).contains(QStringLiteral("Session selected")));

    Select(w, 3);
    w.bnDevInfo->click();
    ASSERT_EQ(w.ListBoxSessions->count(), 1);
    EXPECT_TRUE(w.driver().qneRecorded());
    Save(w, 0);
    EXPECT_TRUE(w.MemoTrack->toPlainText().contains(QStringLiteral("Speicheradresse")));
    EXPECT_EQ(nav3Sim.MemoryReads, 0);

    Select(w, 0);
    w.bnDevInfo->click();
    ASSERT_EQ(w.ListBoxSessions->count(), 2);
    sim.Silent = true;
    w.bnDevInfo->click();
    EXPECT_EQ(w.ListBoxSessions->count(), 0);
    EXPECT_TRUE(testkit::prompt().texts().contains(QStringLiteral("Das Gerät antwortet nicht")));
}

// A write that fails is logged with the port's reason and no made-up error
// code.
TEST_F(SysnavWindowTest, WriteErrorShowsNoMadeUpCode)
{
    TFormSysnav w;
    w.FlightFileFolder = dir.path();
    w.FormShow();
    Select(w, 0);
    sim.PullAfterReplies = 1;
    w.bnDevInfo->click();
    EXPECT_EQ(History(w).filter(QStringLiteral("WRITE ERROR")), QStringList{QStringLiteral("WRITE ERROR: Not connected")});
    EXPECT_TRUE(testkit::prompt().texts().contains(QStringLiteral("Senden an das Gerät fehlgeschlagen")));
    EXPECT_EQ(w.ListBoxSessions->count(), 0);
}

// Records that decode to no place on the earth are neither listed nor
// written, and the read-out says how many were dropped.
TEST_F(SysnavWindowTest, FixesOffTheEarthAreDropped)
{
    const struct {
        const char *name;
        uint32_t start;
        std::function<void(syridesim::Record &)> spoil;   // records 60 on
        int written;
        int dropped;
    } cases[] = {
        {"latitude beyond the pole", Start1, [](syridesim::Record &r) { r.Lat += 500000000; }, 60, 29},
        {"longitude beyond 180 degrees", Start1, [](syridesim::Record &r) { r.Lon -= 1900000000; }, 60, 29},
        {"GPS altitude above 20000 m", Start1, [](syridesim::Record &r) { r.GpsAlt = 25000; }, 60, 29},
        {"pressure altitude below -1000 m", Start1, [](syridesim::Record &r) { r.PressureAlt = -1500; }, 60, 29},
        {"recorded before 1990", 400000000, [](syridesim::Record &) {}, 0, 89},
        {"recorded in 2039", uint32_t(QDateTime(QDate(2039, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch()),
         [](syridesim::Record &) {}, 0, 89},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<syridesim::Record> records = syridesim::Track(90);
        for (int k = 60; k < records.size(); ++k)
            c.spoil(records[k]);
        sim.Flights.clear();
        sim.addFlight(c.start, 0, records);
        TFormSysnav w;
        Open(w);
        loadedFlight().DownloadedIgcFile.clear();
        const QStringList textsBefore = testkit::prompt().texts();
        const QString file = Save(w, 0);
        const QString dropped = QStringLiteral("%1 Punkte mit unmöglicher Position, Höhe oder Zeit verworfen").arg(c.dropped);
        EXPECT_TRUE(w.MemoTrack->toPlainText().contains(dropped)) << w.MemoTrack->toPlainText().right(300).toStdString();
        EXPECT_TRUE(History(w).contains(dropped));
        if (c.written == 0) {
            EXPECT_TRUE(file.isEmpty());
            EXPECT_EQ(testkit::prompt().texts().mid(textsBefore.size()),
                      QStringList{QStringLiteral("Der Flug enthält keine Trackpunkte, keine IGC-Datei geschrieben")});
            continue;
        }
        const QStringList b = BRecords(file);
        ASSERT_EQ(b.size(), c.written);
        EXPECT_EQ(b.last().left(7), QStringLiteral("B100059"));
        EXPECT_TRUE(History(w).filter(QStringLiteral("lat:")).size() == c.written);
    }
}

// An exception of the save (a flight file that cannot be written) goes to
// the application's report, not out of the click.
TEST_F(SysnavWindowTest, AnUnwritableFlightFileIsReported)
{
    TFormSysnav w;
    Open(w);
    w.FlightFileFolder = dir.path() + QStringLiteral("/missing/folder");
    w.ListBoxSessions->setCurrentRow(0);
    w.bnSaveIGC->click();
    const QStringList texts = testkit::prompt().texts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].endsWith(QStringLiteral("Syride_datafile.srd: the file cannot be written"))) << texts[0].toStdString();
    EXPECT_FALSE(loadedFlight().IgcDownloaded);
}

// Closing the window stops each command within one wait slice: the device's
// port is let go, nothing is listed, deleted or written, and a click on
// another control does not get through meanwhile.
TEST_F(SysnavWindowTest, ClosingTheWindowStopsEachCommand)
{
    for (const char *command : {"list", "delete", "download"}) {
        SCOPED_TRACE(command);
        const QString c = QLatin1String(command);
        TFormSysnav w;
        Open(w);
        ASSERT_EQ(w.ListBoxSessions->count(), 2);
        w.show();
        sim.ReplyDelayMs = 20;
        sim.DeleteNaks = c == QLatin1String("delete") ? 10 : 0;
        w.ListBoxSessions->setCurrentRow(1);
        qint64 closedAt = -1;
        bool precTicked = false;
        clock.callAt(clock.nowMs() + 30, &w, [&] {
            QTest::mouseClick(w.cbPrec, Qt::LeftButton);
            precTicked = w.cbPrec->isChecked();
            closedAt = clock.nowMs();
            QTest::mouseClick(w.BitBtnClose, Qt::LeftButton);
        });
        const int deletes = sim.Deletes;
        if (c == QLatin1String("list"))
            w.bnDevInfo->click();
        else if (c == QLatin1String("delete"))
            w.bnDeleteSession->click();
        else
            w.bnSaveIGC->click();
        ASSERT_GE(closedAt, 0);
        EXPECT_LE(clock.nowMs() - closedAt, DeviceWaitSliceMs);
        EXPECT_FALSE(precTicked);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(nav.program(), nullptr);
        EXPECT_TRUE(testkit::prompt().texts().isEmpty()) << testkit::prompt().texts().join(u'|').toStdString();
        if (c == QLatin1String("list")) {
            EXPECT_EQ(w.ListBoxSessions->count(), 0);
        }
        if (c == QLatin1String("delete")) {
            EXPECT_LT(sim.Deletes - deletes, 3);
        }
        EXPECT_EQ(sim.Flights.size(), 2);
        EXPECT_FALSE(QFile::exists(FlightFile(SyrideSrdName)));
        EXPECT_FALSE(loadedFlight().IgcDownloaded);
        sim.ReplyDelayMs = 1;
    }
}

// The chosen device and its flights stay from one showing of the window to
// the next.
TEST_F(SysnavWindowTest, TheDeviceStaysChosenForTheNextShowing)
{
    const auto kept = std::make_shared<SyrideDriver>();
    {
        TFormSysnav w(kept);
        Open(w);
        ASSERT_EQ(w.ListBoxSessions->count(), 2);
    }
    TFormSysnav again(kept);
    again.FlightFileFolder = dir.path();
    again.FormShow();
    EXPECT_EQ(again.driver().flights().size(), 2);
    again.bnDevInfo->click();   // no selection needed
    EXPECT_EQ(again.ListBoxSessions->count(), 2);
    EXPECT_FALSE(again.MemoTrack->toPlainText().contains(QStringLiteral("Kein Gerät ausgewählt")));
}

// ---- The HID path end to end

class SysnavHidTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettingsStore();
        igcKonfig() = IgcKonfig();
        ResetLoadedFlight();
        hid.add("/dev/hidraw0", 0x046d, 0xc52b, L"USB Receiver");
        nav = &hid.add("/dev/hidraw3", SyrideVendorId, 0x5754, L" SYS'Nav ", L"N42");
        sim = std::make_unique<SyrideSim>(*nav);
        sim->addFlight(Start1, 0, syridesim::Track(90));
        sim->addFlight(Start2, 1, syridesim::Track(130));
        testkit::AnswerIgcHeaderDialog(dir.path(), &headerDialogs);
    }
    void TearDown() override { ResetLoadedFlight(); }

    testkit::FakeDeviceClock clock;
    fakehid::Layer hid;
    fakehid::Device *nav = nullptr;
    std::unique_ptr<SyrideSim> sim;
    testkit::TempDir dir;
    int headerDialogs = 0;
};

TEST_F(SysnavHidTest, ListsAndSavesAFlightFromTheDeviceMenu)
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
            EXPECT_EQ(w.driver().serial(), 123456u);
            EXPECT_TRUE(w.driver().qneRecorded());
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
