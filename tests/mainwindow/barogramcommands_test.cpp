// The flight library's barogram, point-list, comparison-track and settings
// commands as the main window's menus run them, on a real flight.

#include "mainwindowfixture.h"

#include "mainprogram/flight/baroclock.h"
#include "mainprogram/flight/comparisontracks.h"
#include "mainprogram/mainwindow/formsettings.h"
#include "mainprogram/mainwindow/textlinelist.h"
#include "mainprogram/map/mapsources.h"
#include "mainprogram/map/timage.h"
#include "platform/codepage.h"

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

namespace {

// A flight without pressure altitudes: 2 May 2008, 10:05:36 .. 17:14:42.
const char RealFlight[] = "igc/2008-05-02_Martin_Saleve-Tessin.igc";
const double FlightDay = rtl::EncodeDate(2008, 5, 2);
const double BaroStart = FlightDay + rtl::EncodeTime(10, 6, 0, 0);
// 2600 samples 10 s apart starting at 10:06:00 span 25,990 s, so the last one falls at 17:19:10,
// after the flight's last fix at 17:14:42.
constexpr int BaroSamples = 2600;   // every 10 s up to 17:19:10

// A PC-Graph file whose sample i reads 1000 + 2 i metres.
QByteArray pcGraphFile()
{
    // Sample numbering starts at 1, so the first sample reads 1002 m and the last reads 6200 m.
    QStringList lines;
    for (int i = 1; i <= BaroSamples; ++i)
        lines << QStringLiteral("%1 0 0").arg(1000 + 2 * i);
    // The lines after "Ende" carry the date 2.5.2008 and the start 10:06 that FlightDay and
    // BaroStart encode. The nine "-" lines and the closing "10" are written as they stand.
    lines << "Ende" << "Datum" << "2" << "5" << "2008" << "10" << "6";
    for (int i = 0; i < 9; ++i)
        lines << "-";
    lines << "10";
    // The lines are joined with CRLF, a CRLF also follows the last line, and the text is encoded
    // as Latin-1.
    return lines.join("\r\n").toLatin1() + "\r\n";
}

// The altitude the barogram gives at a time on its own clock from its start on.
int baroAltitude(double baroTime)
{
    // Seconds since the barogram's start, rounded to the nearest whole second so that day-fraction
    // rounding error does not shift the sample.
    const int64_t s = std::llround((baroTime - BaroStart) * rtl::SecsPerDay);
    // At s seconds the ramp gives 1002 + s/5 m. For whole seconds the fraction of s/5 moves in
    // steps of 0.2, so adding 2 before the integer division rounds to nearest. For example, s = 13
    // gives 1002 + 15/5 = 1005, which is 2.6 rounded.
    return static_cast<int>(1002 + (s + 2) / 5);   // 2 m per 10 s, halves cannot occur
}

class BarogramMenus : public MainWindowTest {
protected:
    // The file answer is queued before the open command asks for it. Clearing the prompt
    // afterwards leaves only the later commands' requests and messages for the checks. An ASSERT
    // here ends only this helper, not the test.
    void openRealFlight(const QString &file)
    {
        prompt().answerFile(file);
        entry("ffen1")->trigger();
        ASSERT_EQ(loadedFlight().TrackPointCount, 2577);
        prompt().clear();
    }
    // Fixes before the barogram's start hold the altitude of the first fix
    // it covers.
    void expectAltitudesAt(double offset)
    {
        // Track arrays are indexed from 1. first becomes the first fix whose shifted time reaches
        // BaroStart, within a tolerance of 1e-9 day.
        const LoadedFlight &f = loadedFlight();
        int first = 1;
        while (f.TrackTime[first] + offset < BaroStart - 1e-9)
            ++first;
        const int held = baroAltitude(f.TrackTime[first] + offset);
        // Every 97th fix is checked, from fix 1 on, rather than all 2577.
        for (int i = 1; i <= f.TrackPointCount; i += 97)
            ASSERT_EQ(f.TrackAlt[i], i < first ? held : baroAltitude(f.TrackTime[i] + offset)) << "fix " << i;
    }
};

} // namespace

TEST_F(BarogramMenus, BarogramFileLaidOverARealFlight)
{
    VTX_REQUIRE_TESTDATA(igcFile, RealFlight);
    TMainForm &f = start();
    openRealFlight(igcFile);
    // dir.write returns the full path of the written file, and that path becomes the answer to the
    // barogram command's file request.
    const QString cmp = dir.write(QStringLiteral("flug.cmp"), pcGraphFile());

    prompt().answerFile(cmp);
    entry("DateiffnenBarogramm1")->trigger();
    EXPECT_TRUE(prompt().messages.isEmpty());
    // With offset 0 each fix reads the barogram at its own recorded time.
    expectAltitudesAt(0);
    const LoadedFlight &flight = loadedFlight();
    // Loading file altitudes forbids signing. The save entry's text warns of this but stays
    // enabled.
    EXPECT_FALSE(flight.SigningAllowed);
    EXPECT_EQ(flight.NoSignReason, QStringLiteral("Höhenwerte aus Datei verwendet"));
    EXPECT_TRUE(flight.PressureAltSeen);
    EXPECT_EQ(entry("IGCFilespeichernunter1")->text(), QStringLiteral("IGC-File speichern unter   Warnung: Kein G-Record möglich"));
    EXPECT_TRUE(entry("IGCFilespeichernunter1")->isEnabled());
    EXPECT_TRUE(entry("ZeitverschiebungMenu")->isEnabled());
    EXPECT_TRUE(entry("wieaufgezeichnet1")->isChecked());

    // The sync entry moves the barogram's clock so that the first fix lands on BaroStart. Every
    // fix is then covered, and fix 1 reads 1002 m.
    entry("syncbeiEinschalten1")->trigger();
    EXPECT_TRUE(entry("syncbeiEinschalten1")->isChecked());
    EXPECT_FALSE(entry("wieaufgezeichnet1")->isChecked());
    expectAltitudesAt(BaroStart - flight.TrackTime[1]);

    // The entered offset, through the window's own controls.
    entry("verschiebungeingeben1")->trigger();
    // Entering an offset shows the time picker and the direction buttons. Until they are changed
    // the offset stays 0.
    EXPECT_FALSE(f.DateTimePicker1->isHidden());
    EXPECT_FALSE(f.rbClkVor->isHidden());
    expectAltitudesAt(0);
    f.rbClkVor->setChecked(true);
    // A picker time of 2 minutes with rbClkVor checked gives −120 s, stored in day units.
    f.DateTimePicker1->setTime(QTime(0, 2, 0));
    expectAltitudesAt(-120 / rtl::SecsPerDay);
    EXPECT_DOUBLE_EQ(mapSources().BaroClockOffset, -120 / rtl::SecsPerDay);   // shown by the map
    // Switching to rbClkNach keeps the picker's 2 minutes and flips the sign to +120 s.
    f.rbClkNach->setChecked(true);
    expectAltitudesAt(120 / rtl::SecsPerDay);

    // Going back to the recorded clock hides the picker and resets the offset to 0.
    entry("wieaufgezeichnet1")->trigger();
    EXPECT_TRUE(f.DateTimePicker1->isHidden());
    expectAltitudesAt(0);
    // The ProgramReset hook clears an offset set directly on the clock.
    baroClock().BaroClockOffset = 0.5;
    runHooks(QLatin1String(MainHooks::ProgramReset));
    EXPECT_EQ(baroClock().BaroClockOffset, 0);

    // Saved as IGC: the pressure altitudes are the barogram's, and the file
    // stays unsigned with the reason shown.
    const QString saved = dir.file(QStringLiteral("mitbarogramm.igc"));
    prompt().answerFile(saved);
    entry("IGCFilespeichernunter1")->trigger();
    QStringList lines;
    ASSERT_TRUE(rtl::ReadTextFile(saved, lines));
    QStringList fixes;
    for (const QString &line : lines) {
        EXPECT_FALSE(line.startsWith(u'G'));
        if (line.startsWith(u'B'))
            fixes << line;
    }
    ASSERT_EQ(fixes.size(), flight.TrackPointCount);
    // 0 marks that no covered fix has been seen yet. The ramp never gives 0, because every
    // altitude is at least 1002.
    int held = 0;   // fixes before the barogram's start: the first covered fix's altitude
    for (const QString &fix : fixes) {
        // The B record's time is HHMMSS in columns 1–6, and its pressure altitude is the five
        // digits read at offset 25.
        const double t = FlightDay + rtl::EncodeTime(fix.mid(1, 2).toInt(), fix.mid(3, 2).toInt(), fix.mid(5, 2).toInt(), 0);
        // Fixes before the barogram's start are checked only through the first fix, after the
        // loop.
        if (t < BaroStart)
            continue;
        if (held == 0)
            held = baroAltitude(t);
        ASSERT_EQ(fix.mid(25, 5).toInt(), baroAltitude(t)) << fix.toStdString();
    }
    EXPECT_EQ(fixes.front().mid(25, 5).toInt(), held);
    EXPECT_EQ(f.Label1->text(), QStringLiteral("igc-Datei geschrieben (unsigniert)"));
    EXPECT_EQ(f.Label3->text(), QStringLiteral("Höhenwerte aus Datei verwendet"));
    EXPECT_TRUE(f.DateTimePicker1->isHidden());
}

TEST_F(BarogramMenus, VariometerHandOverIsAppliedAsRecorded)
{
    VTX_REQUIRE_TESTDATA(igcFile, RealFlight);
    start();
    // A stand-in for the window, in place of the one the start registered.
    registerShowRoutine(QLatin1String(ShowRoutines::ShowFlytecVario), [](const QString &) {
        BaroHandOver &h = baroHandOver();
        for (int i = 1; i <= BaroSamples; ++i)
            h.BaroAltitude[i] = static_cast<int16_t>(1000 + 2 * i);
        h.BaroSampleCount = BaroSamples;
        h.BaroStartTime = BaroStart;
        h.BaroSerialNumber = 815;
        h.BaroDeviceName = QStringLiteral("Flytec 4005");
        h.BaroInterval = 10 / rtl::SecsPerDay;
        return false;
    });
    openRealFlight(igcFile);
    // The entry is enabled by hand so that triggering it reaches the command.
    entry("FlytecVario40XX")->setEnabled(true);
    entry("FlytecVario40XX")->trigger();
    expectAltitudesAt(0);
    // The pressure-sensor header combines the handed-over device name and serial number.
    EXPECT_EQ(mainFormValues().PressureSensorHeader, QStringLiteral("HFPRSPRESSUREALTSENSOR: Flytec 4005 S/N 815"));
    EXPECT_TRUE(entry("ZeitverschiebungMenu")->isEnabled());
}

TEST_F(BarogramMenus, PointListComparisonTracksAndTextList)
{
    VTX_REQUIRE_TESTDATA(igcFile, RealFlight);
    TMainForm &f = start();
    openRealFlight(igcFile);
    const int n = loadedFlight().TrackPointCount;

    // The point list takes the map's place.
    entry("FehlerhafteTrackpunkteMarkieren1")->trigger();
    EXPECT_FALSE(f.CheckListBoxTrk->isHidden());
    EXPECT_TRUE(f.Karte->isHidden());
    // There is one row per fix. Rows count from 0 and fixes from 1, so row 4 is fix 5.
    ASSERT_EQ(f.CheckListBoxTrk->count(), n);
    EXPECT_TRUE(f.CheckListBoxTrk->item(0)->text().startsWith(QStringLiteral("PunktNr.: 1  UTC: 10:05:36    N 46°")));
    f.CheckListBoxTrk->item(4)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(loadedFlight().TrackUsed[5]);

    // The same file is loaded as comparison track 2, so that track has as many points as the
    // flight.
    prompt().answerFile(igcFile);
    entry("Track2")->trigger();
    EXPECT_EQ(mapSources().ExtraTracks[2].Count, n);
    EXPECT_TRUE(entry("Track2entfernen")->isVisible());
    // Removing the track empties it and hides its own removal entry.
    entry("Track2entfernen")->trigger();
    EXPECT_EQ(mapSources().ExtraTracks[2].Count, 0);
    EXPECT_FALSE(entry("Track2entfernen")->isVisible());

    // The map's pop-up: the marked point becomes the start or end of the flight.
    entry("OLCFilespeichernunter1")->setEnabled(true);
    // Marked point 0 gives first point 1, while 100 and 2000 below are taken as they are.
    mapState().MarkedPoint = 0;
    entry("TrackpunktistAnfang1")->trigger();
    EXPECT_EQ(loadedFlight().FlightFirstPoint, 1);
    EXPECT_TRUE(entry("OLCFilespeichernunter1")->isEnabled());
    mapState().MarkedPoint = 100;
    entry("TrackpunktistAnfang1")->trigger();
    mapState().MarkedPoint = 2000;
    entry("TRackpunktistEnde1")->trigger();
    EXPECT_EQ(loadedFlight().FlightFirstPoint, 100);
    EXPECT_EQ(loadedFlight().FlightLastPoint, 2000);
    // Moving both the start and the end disables the OLC save and hides Wertung.
    EXPECT_FALSE(entry("OLCFilespeichernunter1")->isEnabled());
    EXPECT_TRUE(f.Wertung->isHidden());

    // The command toggles the list, so the expected state is taken relative to the current one.
    const bool shown = !f.ListBox1->isHidden();
    entry("ZeigeIGCFile1")->trigger();
    EXPECT_EQ(f.ListBox1->isHidden(), shown);
    EXPECT_EQ(entry("ZeigeIGCFile1")->isChecked(), !shown);
}

TEST_F(BarogramMenus, SettingsEntryOpensTheDialog)
{
    // The group is written to the settings before start() runs.
    SettingsStore{}.WriteInteger(QStringLiteral("OLCdirect"), QStringLiteral("SelectetGroup"), 2);
    start();
    EXPECT_TRUE(entry("GlobaleEinstellungen1")->isEnabled());
    bool seen = false;
    // The handler runs in place of the dialog's modal loop: it records the title, clicks OK and
    // reports Accepted.
    prompt().onDialog(QStringLiteral("FormSettings"), [&](QDialog &dlg) {
        auto &settings = static_cast<TFormSettings &>(dlg);
        seen = settings.windowTitle().startsWith(QStringLiteral("Einstellungen für Volantrix_Comp_"));
        settings.bnOK->click();
        return int(QDialog::Accepted);
    });
    entry("GlobaleEinstellungen1")->trigger();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(settingsDialog().SettingsOk);
    // The settings show routine is expected to report true.
    EXPECT_EQ(showWindow(QLatin1String(ShowRoutines::ShowSettings)), std::optional<bool>(true));
}
