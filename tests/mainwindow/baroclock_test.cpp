#include "mainprogram/flight/baroclock.h"
#include "mainprogram/flight/barogramfiles.h"
#include "mainprogram/mainwindow/barogrammenu.h"
#include "mainprogram/flight/settingskeys/dateien.h"
#include "mainprogram/flight/settingsstore.h"
#include "scriptedprompt.h"
#include "testkit.h"

#include <QAction>
#include <QLabel>
#include <QRadioButton>
#include <QTimeEdit>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

const double Day = rtl::EncodeDate(2011, 7, 15);

// Turns a time of day into a day-fraction value on Day. For example, clock(12, 0, 5) is Day plus
// 43205 seconds divided by rtl::SecsPerDay.
double clock(int h, int m, double s = 0)
{
    return Day + (h * 3600 + m * 60 + s) / rtl::SecsPerDay;
}

// A barogram owning its samples: altitude(i) for sample i.
struct Baro {
    // Index 0 holds a dummy value so that sample i sits at Alt[i], matching the 1-based indexing
    // used throughout.
    std::vector<int16_t> Alt{0};
    BarogramView View;
    Baro(int count, double start, double intervalSeconds, const std::function<int(int)> &altitude)
    {
        for (int i = 1; i <= count; ++i)
            Alt.push_back(static_cast<int16_t>(altitude(i)));
        // The view borrows Alt's storage. Alt is filled completely before the pointer is taken,
        // because a later push_back could move it.
        View.Altitude = Alt.data();
        View.SampleCount = count;
        View.StartTime = start;
        // The interval is turned from seconds into a day fraction, the same unit as the start
        // time.
        View.Interval = intervalSeconds / rtl::SecsPerDay;
    }
};

// n fixes from `start`, `step` seconds apart.
std::unique_ptr<LoadedFlight> track(int n, double start, double step)
{
    // TrackTime and TrackAlt are filled from index 1. Every fix starts at altitude 7, so a test
    // can tell whether BaroZeiten wrote it.
    auto lf = std::make_unique<LoadedFlight>();
    lf->TrackPointCount = n;
    for (int i = 1; i <= n; ++i) {
        lf->TrackTime[i] = start + (i - 1) * step / rtl::SecsPerDay;
        lf->TrackAlt[i] = 7;
    }
    return lf;
}

// A barogram whose altitude tells the second of the day it was taken at,
// in units of 5 s: sample i at 11:00:00 + (i - 1) * 5 s reads 1000 + i.
Baro minuteMarks()
{
    return Baro(2000, clock(11, 0), 5, [](int i) { return 1000 + i; });
}

// Inverts minuteMarks: the number of 5 s steps from 11:00 to t, rounded, plus one for the sample
// index, plus 1000. For example, 11:58 is 3480 s, or 696 steps, so the sample is 697 and reads
// 1697.
int sampleAt(double t)
{
    return 1000 + static_cast<int>(std::lround((t - clock(11, 0)) * rtl::SecsPerDay / 5)) + 1;
}

} // namespace

// Linear interpolation with halves rounded up: 12:00:05 lies midway between 500 and 503, giving
// 501.5 and so 502. Times outside the first to last sample give 0.
TEST(BaroClock, InterpolatesBetweenSamplesRoundingHalfUp)
{
    const Baro b(2, clock(12, 0), 10, [](int i) { return i == 1 ? 500 : 503; });
    EXPECT_EQ(BaroAltitudeAt(b.View, clock(12, 0)), 500);       // sample 1 lies at the start time
    EXPECT_EQ(BaroAltitudeAt(b.View, clock(12, 0, 5)), 502);    // 501.5 rounds up
    EXPECT_EQ(BaroAltitudeAt(b.View, clock(12, 0, 10)), 503);   // the last sample itself
    EXPECT_EQ(BaroAltitudeAt(b.View, clock(12, 0, 10.5)), 0);
    EXPECT_EQ(BaroAltitudeAt(b.View, clock(11, 59, 59)), 0);

    auto lf = track(3, clock(12, 0), 5);
    // With offset 0, each fix takes the barogram's altitude at its own time. Afterwards the high
    // and low values and the pressure-altitude flag follow those altitudes.
    BaroZeiten(*lf, b.View, 0);
    EXPECT_EQ(lf->TrackAlt[1], 500);
    EXPECT_EQ(lf->TrackAlt[2], 502);
    EXPECT_EQ(lf->TrackAlt[3], 503);
    EXPECT_EQ(lf->TrackAltHigh, 503);
    EXPECT_EQ(lf->TrackAltLow, 500);
    EXPECT_TRUE(lf->PressureAltSeen);
}

TEST(BaroClock, EnteredOffsetInBothDirections)
{
    const Baro b = minuteMarks();
    auto lf = track(1, clock(12, 0), 1);
    // Offsets are given as day fractions, like every time here.
    const double twoMinutes = 120 / rtl::SecsPerDay;

    // "Barozeit geht nach": the barogram clock is behind, 12:00:00 reads 11:58:00.
    BaroZeiten(*lf, b.View, EnteredBaroClockOffset(twoMinutes, true));
    EXPECT_EQ(lf->TrackAlt[1], sampleAt(clock(11, 58)));
    // "Barozeit geht vor": 12:02:00.
    BaroZeiten(*lf, b.View, EnteredBaroClockOffset(twoMinutes, false));
    EXPECT_EQ(lf->TrackAlt[1], sampleAt(clock(12, 2)));
}

// The offset lays the last sample, at 15:00 plus 999 × 5 s, onto the last fix, at 12:00 plus 199 ×
// 10 s. Fixes are two samples apart, so fix 1 lands 2 × 199 samples before the end, on sample 602.
TEST(BaroClock, SyncAtSwitchOffPutsTheLastSampleOnTheLastFix)
{
    // 1000 samples at 5 s on a clock three hours off; fixes every 10 s.
    const Baro b(1000, clock(15, 0), 5, [](int i) { return 2000 + 3 * i; });
    auto lf = track(200, clock(12, 0), 10);
    const double offset = BaroClockOffsetFor(BaroClockMode::SyncAtSwitchOff, b.View, *lf);
    BaroZeiten(*lf, b.View, offset);
    EXPECT_EQ(lf->TrackAlt[200], 2000 + 3 * 1000);
    EXPECT_EQ(lf->TrackAlt[199], 2000 + 3 * 998);
    EXPECT_EQ(lf->TrackAlt[1], 2000 + 3 * (1000 - 2 * 199));
}

TEST(BaroClock, BarogramStartingTenMinutesLate)
{
    const Baro b(1000, clock(12, 10), 5, [](int i) { return 1000 + i; });
    auto lf = track(241, clock(12, 0), 5);   // 12:00 .. 12:20

    BaroZeiten(*lf, b.View, BaroClockOffsetFor(BaroClockMode::AsRecorded, b.View, *lf));
    // 12:10 is fix 121: before it the barogram holds its first value.
    EXPECT_EQ(lf->TrackAlt[121], 1001);
    EXPECT_EQ(lf->TrackAlt[1], 1001);
    EXPECT_EQ(lf->TrackAlt[120], 1001);
    // Fix 241 is at 12:20, 600 s after the barogram's start: sample 121, which reads 1121.
    EXPECT_EQ(lf->TrackAlt[241], 1121);

    // Sync at switch-on lays the first sample on the first fix, so with equal 5 s steps fix i
    // reads sample i.
    BaroZeiten(*lf, b.View, BaroClockOffsetFor(BaroClockMode::SyncAtSwitchOn, b.View, *lf));
    EXPECT_EQ(lf->TrackAlt[1], 1001);
    EXPECT_EQ(lf->TrackAlt[2], 1002);
    EXPECT_EQ(lf->TrackAlt[241], 1241);
}

// A barogram starting hours after the last fix: every altitude becomes 0, the high stays 0, the
// low keeps its starting value of 100000, and no pressure altitude counts as seen.
TEST(BaroClock, BarogramCoveringNoFixLeavesEveryAltitudeZero)
{
    const Baro b(100, clock(18, 0), 5, [](int) { return 1500; });
    auto lf = track(10, clock(12, 0), 5);
    BaroZeiten(*lf, b.View, 0);
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(lf->TrackAlt[i], 0);
    EXPECT_EQ(lf->TrackAltHigh, 0);
    EXPECT_EQ(lf->TrackAltLow, 100000);
    EXPECT_FALSE(lf->PressureAltSeen);

    // Without a barogram nothing happens.
    lf->TrackAlt[1] = 7;
    // A default view with no samples leaves the track untouched.
    BaroZeiten(*lf, BarogramView{}, 0);
    EXPECT_EQ(lf->TrackAlt[1], 7);
}

// ---- PC-Graph files

namespace {

// Samples, the end line, a skipped line, the date lines, nine lines, the interval.
QByteArray cmpFile(const QStringList &samples, const QStringList &date, const QString &interval)
{
    QStringList lines = samples;
    lines << QStringLiteral("ENDE") << QStringLiteral("Datum:") << date;
    for (int i = 1; i <= 9; ++i)
        lines << QStringLiteral("x%1 y").arg(i);
    lines << interval;
    return lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
}

// These date lines give the start time clock(12, 30), as ReadsSamplesStartAndInterval checks.
const QStringList GoodDate = {QStringLiteral("15"), QString(), QStringLiteral("  7 Monat"), QStringLiteral("2011"),
                              QStringLiteral("12"), QStringLiteral("30")};

} // namespace

// Each sample line's leading number is its altitude and the rest of the line is ignored; "1005 "
// and "-12 x" both read.
TEST(PcGraphFile, ReadsSamplesStartAndInterval)
{
    const BarogramFileResult r = ReadPcGraphBarogram(
        cmpFile({QStringLiteral("1000 12 3"), QStringLiteral("1005 "), QStringLiteral("-12 x")}, GoodDate, QStringLiteral("60")));
    ASSERT_TRUE(r.Ok) << r.Message.German().toStdString();
    EXPECT_EQ(r.Barogram.SampleCount, 3);
    EXPECT_EQ(r.Barogram.Altitude[1], 1000);
    EXPECT_EQ(r.Barogram.Altitude[3], -12);
    EXPECT_DOUBLE_EQ(r.Barogram.StartTime, clock(12, 30));
    // A minute and more is a valid interval.
    EXPECT_DOUBLE_EQ(r.Barogram.Interval, 60 / rtl::SecsPerDay);
}

TEST(PcGraphFile, FaultyFilesGiveNoBarogram)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        int line;
    };
    const QStringList one = {QStringLiteral("1000 a")};
    const Case cases[] = {
        {"sample not a number", cmpFile({QStringLiteral("1000 a"), QStringLiteral("1O05 b")}, GoodDate, "5"), 2},
        {"altitude beyond 16 bits", cmpFile({QStringLiteral("40000 a")}, GoodDate, "5"), 1},
        {"no samples", cmpFile({}, GoodDate, "5"), 1},
        {"interval 0", cmpFile(one, GoodDate, "0"), 19},
        {"interval not a number", cmpFile(one, GoodDate, "fünf"), 19},
        {"impossible date", cmpFile(one, {"31", "2", "2011", "12", "30"}, "5"), 8},
        {"file ends early", cmpFile(one, {"15", "7"}, "").left(26), 4},
    };
    for (const Case &c : cases) {
        const BarogramFileResult r = ReadPcGraphBarogram(c.bytes);
        EXPECT_FALSE(r.Ok) << c.what;
        EXPECT_EQ(r.Barogram.SampleCount, 0) << c.what;
        EXPECT_FALSE(r.Message.IsEmpty()) << c.what;
        EXPECT_EQ(r.LineNumber, c.line) << c.what;
    }
}

// Samples beyond the capacity are dropped and counted rather than failing the file. i % 3000 keeps
// every altitude within 16 bits.
TEST(PcGraphFile, KeepsAtMostTheCapacity)
{
    QStringList samples;
    for (int i = 0; i < BaroSampleCapacity + 5; ++i)
        samples << QStringLiteral("%1 x").arg(i % 3000);
    const BarogramFileResult r = ReadPcGraphBarogram(cmpFile(samples, GoodDate, "1"));
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(r.Barogram.SampleCount, BaroSampleCapacity);
    EXPECT_EQ(r.Barogram.SamplesLeftOut, 5);
}

// ---- The main window's commands

namespace {

// The parts of the main window the barogram commands use, and a hand-over.
struct BaroWindow {
    // Widgets and actions are children of Form, so Qt deletes them with it.
    QWidget Form;
    QTimeEdit *Picker = new QTimeEdit(&Form);
    QRadioButton *Behind = new QRadioButton(&Form);
    QRadioButton *Ahead = new QRadioButton(&Form);
    // One more than the capacity, so the highest 1-based sample index still fits.
    std::vector<int16_t> Altitude = std::vector<int16_t>(BaroSampleCapacity + 1);
    int Count = 0;
    double Start = 0;
    double Interval = 0;
    int Serial = 0;
    QString Model;
    QString SensorHeader;
    int Redraws = 0;
    // 121 fixes 10 s apart, running from 12:00:00 to 12:20:00.
    std::unique_ptr<LoadedFlight> Flight = track(121, clock(12, 0), 10);

    BaroWindow()
    {
        Picker->setObjectName("DateTimePicker1");
        Picker->setDisplayFormat("HH:mm:ss");
        Behind->setObjectName("rbClkVor");
        Ahead->setObjectName("rbClkNach");
        Behind->setChecked(true);
        for (const char *name : {"wieaufgezeichnet1", "syncbeiAusschalten1", "syncbeiEinschalten1", "verschiebungeingeben1",
                                 "ZeitverschiebungMenu", "BerechnenMenu", "IGCFilespeichernunter1"}) {
            auto *a = new QAction(QString::fromLatin1(name), &Form);
            a->setObjectName(name);
            a->setEnabled(false);
        }
        // Of the menu actions only BerechnenMenu starts enabled; the tests check which ones a
        // command enables.
        action("BerechnenMenu")->setEnabled(true);
        for (int n = 1; n <= 7; ++n) {
            auto *l = new QLabel(QStringLiteral("text"), &Form);
            l->setObjectName(QStringLiteral("Label%1").arg(n));
        }
        Flight->SigningAllowed = true;
        // Resets the shared barogram-clock state, so an offset from an earlier test cannot carry
        // over; a later check expects 0.
        ResetBaroClock();
    }
    QAction *action(const char *name) { return Form.findChild<QAction *>(name); }
    BarogramMenuContext context()
    {
        BarogramMenuContext c;
        c.Form = &Form;
        c.Flight = Flight.get();
        // The context holds pointers into this object, so it is usable only while its BaroWindow
        // lives. RedrawMap counts the redraws it is asked for.
        c.Baro = {&Altitude, &Count, &Start, &Interval, &Serial, &Model};
        c.PressureSensorHeader = &SensorHeader;
        c.RedrawMap = [this] { ++Redraws; };
        return c;
    }
};

} // namespace

TEST(BarogramCommands, PcGraphFileIsAppliedAsRecordedAndForbidsSigning)
{
    // Starts from an empty store, so the stored file name checked below can only come from this
    // command.
    ClearSettingsStore();
    testkit::TempDir dir;
    // Samples every 60 s from 12:00: 1000, 1060, 1120 ...
    QStringList samples;
    for (int i = 0; i < 30; ++i)
        samples << QStringLiteral("%1 x").arg(1000 + 60 * i);
    const QString file = dir.write("flug.CMP", cmpFile(samples, {"15", "7", "2011", "12", "0"}, "60"));

    BaroWindow w;
    BarogramMenuContext ctx = w.context();
    testkit::prompt().answerFile(file);
    DateiffnenBarogramm1Click(ctx);

    EXPECT_EQ(w.Count, 30);
    EXPECT_EQ(w.Flight->TrackAlt[1], 1000);
    // Fix 2 lies 10 s into the 60 s interval from 1000 to 1060, so it reads 1000 + 60 × 10 / 60 =
    // 1010.
    EXPECT_EQ(w.Flight->TrackAlt[2], 1010);    // 12:00:10
    // 12:20 is 1200 s after the start, or 20 intervals, so it reads 1000 + 20 × 60 = 2200.
    EXPECT_EQ(w.Flight->TrackAlt[121], 2200);  // 12:20:00
    EXPECT_FALSE(w.Flight->SigningAllowed);
    EXPECT_EQ(w.Flight->NoSignReason, QStringLiteral("Höhenwerte aus Datei verwendet"));
    EXPECT_EQ(w.action("IGCFilespeichernunter1")->text(),
              QStringLiteral("IGC-File speichern unter   Warnung: Kein G-Record möglich"));
    EXPECT_TRUE(w.action("IGCFilespeichernunter1")->isEnabled());
    EXPECT_TRUE(w.action("ZeitverschiebungMenu")->isEnabled());
    EXPECT_TRUE(w.action("wieaufgezeichnet1")->isChecked());
    EXPECT_EQ(w.Redraws, 1);
    EXPECT_TRUE(w.SensorHeader.isEmpty());
    EXPECT_EQ(settingsObjects().MainSettingsIni.ReadString(SettingsKeys::Dateien::Section,
                                                           SettingsKeys::Dateien::Filename_Baro, ""),
              file);
    ASSERT_EQ(testkit::prompt().fileRequests.size(), 1);
    EXPECT_EQ(testkit::prompt().fileRequests[0].title, QStringLiteral("Öffnen einer Datei mit Barograf Daten"));

    // The offset modes apply it again at once.
    syncbeiEinschalten1Click(ctx);
    EXPECT_TRUE(w.action("syncbeiEinschalten1")->isChecked());
    EXPECT_FALSE(w.action("wieaufgezeichnet1")->isChecked());
    // The barogram already starts at the first fix's time, so sync at switch-on leaves fix 1 at
    // 1000.
    EXPECT_EQ(w.Flight->TrackAlt[1], 1000);

    verschiebungeingeben1Click(ctx);
    EXPECT_EQ(w.Form.findChild<QLabel *>("Label1")->text(), QStringLiteral("Differenz BaroZeit zu UTC hh:mm:ss"));
    EXPECT_TRUE(w.Form.findChild<QLabel *>("Label4")->text().isEmpty());
    EXPECT_EQ(baroClock().BaroClockOffset, 0);
    w.Picker->setTime(QTime(0, 2, 0));
    DateTimePicker1Change(ctx);   // "Barozeit geht nach": 12:02:00 reads 12:00:00
    // Fix 13 is at 12:02:00, 12 × 10 s after the start; it reads the barogram at 12:00, which is
    // 1000.
    EXPECT_EQ(w.Flight->TrackAlt[13], 1000);
    w.Ahead->setChecked(true);
    DateTimePicker1Change(ctx);   // 12:00:00 reads 12:02:00
    // Fix 1 now reads 12:02, two intervals in, so 1000 + 2 × 60 = 1120.
    EXPECT_EQ(w.Flight->TrackAlt[1], 1120);
}

// One message naming the file, and no barogram storage, fix altitude, signing permission or menu
// state changes.
TEST(BarogramCommands, FaultyFileIsReportedAndChangesNothing)
{
    testkit::TempDir dir;
    const QString file = dir.write("kaputt.cmp", cmpFile({"1000 a"}, GoodDate, "0"));
    BaroWindow w;
    BarogramMenuContext ctx = w.context();
    testkit::prompt().answerFile(file);
    DateiffnenBarogramm1Click(ctx);

    ASSERT_EQ(testkit::prompt().messages.size(), 1);
    EXPECT_TRUE(testkit::prompt().messages[0].text.contains("kaputt.cmp"));
    EXPECT_EQ(w.Interval, 0);
    EXPECT_EQ(w.Flight->TrackAlt[5], 7);
    EXPECT_TRUE(w.Flight->SigningAllowed);
    EXPECT_FALSE(w.action("ZeitverschiebungMenu")->isEnabled());
}

// A Flychart file is handed to the ShowFlytecVario callback. If it returns false, nothing changes.
// If it returns true, the callback has filled the barogram storage, which is then applied like a
// loaded file.
TEST(BarogramCommands, FlychartFileGoesThroughTheFlytecWindow)
{
    testkit::TempDir dir;
    const QString file = dir.write("speicher.fcm", "x");
    BaroWindow w;
    BarogramMenuContext ctx = w.context();

    // The user leaves the window without taking a flight over.
    QString shown;
    ctx.ShowFlytecVario = [&](const QString &name) {
        shown = name;
        return false;
    };
    testkit::prompt().answerFile(file);
    DateiffnenBarogramm1Click(ctx);
    EXPECT_EQ(shown, file);
    EXPECT_EQ(w.Flight->TrackAlt[1], 7);
    EXPECT_TRUE(w.Flight->SigningAllowed);

    // The user takes a flight over.
    ctx.ShowFlytecVario = [&](const QString &) {
        for (int i = 1; i <= 300; ++i)
            w.Altitude[i] = static_cast<int16_t>(800 + i);
        w.Count = 300;
        w.Start = clock(12, 0);
        w.Interval = 5 / rtl::SecsPerDay;
        w.Serial = 4711;
        w.Model = QStringLiteral("Flytec 4005");
        return true;
    };
    testkit::prompt().answerFile(file);
    DateiffnenBarogramm1Click(ctx);
    // Fix 2 is 10 s after 12:00, two 5 s steps from sample 1, so sample 3 reads 803.
    EXPECT_EQ(w.Flight->TrackAlt[2], 803);
    EXPECT_FALSE(w.Flight->SigningAllowed);
    // The pressure sensor header is built from the model text and the serial number the callback
    // put into the barogram storage.
    EXPECT_EQ(w.SensorHeader, QStringLiteral("HFPRSPRESSUREALTSENSOR: Flytec 4005 S/N 4711"));
}
