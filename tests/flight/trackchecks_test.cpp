/*
 * Checks the steps that run on a LoadedFlight after a track is read: ground speeds, the mean fix
 * interval, the gap search, the altitude, vario and speed ranges, and the status lines and menu
 * updates of RunTrackChecks. It also covers halving the fix count, mapping a text line to its fix,
 * and the texts after validation. track() builds n fixes at known spacing and gives each fix its
 * own line number, extension value and B line text, so tests can see which fixes survive halving
 * and whether their side data moved with them. kmh and names recompute or filter results so the
 * expectations need not repeat the formulas.
 */
#include "mainprogram/flight/trackchecks.h"

#include "mainprogram/flight/geodesy.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Times are offsets in days from this fixed day.
const double Day = rtl::EncodeDate(2011, 7, 15);

double at(double seconds) { return Day + seconds / rtl::SecsPerDay; }

// n valid, used fixes northwards, `interval` seconds apart, 0.001 degree
// apart, altitude 1000 + 10 i.
std::unique_ptr<LoadedFlight> track(int n, double interval = 1)
{
    auto lf = std::make_unique<LoadedFlight>();
    lf->TrackPointCount = n;
    lf->FlightFirstPoint = 1;
    lf->FlightLastPoint = n;
    for (int i = 1; i <= n; ++i) {
        // Latitude grows by 0.001 degrees per fix, about 111 m.
        lf->TrackLat[i] = (47 + i * 0.001) * DegToRad;
        lf->TrackLon[i] = 8 * DegToRad;
        lf->TrackTime[i] = at((i - 1) * interval);
        lf->TrackAlt[i] = 1000 + 10 * i;
        lf->TrackValid[i] = lf->TrackUsed[i] = true;
        // These side values (i + 10, i * 7, "B<i>") name fix i, so after halving each kept fix can
        // be traced back.
        lf->BRecordLineNumbers[i] = i + 10;
        lf->TrackExt[2][i] = i * 7;
        lf->BRecordLines.set(i, QStringLiteral("B%1").arg(i));
    }
    return lf;
}

// Distance in km divided by the time difference in hours; the times are in days, hence the factor
// 24.
double kmh(const LoadedFlight &lf, int a, int b)
{
    return CentralAngle(lf.TrackLat[a], lf.TrackLon[a], lf.TrackLat[b], lf.TrackLon[b]) * EarthRadiusKm
           / ((lf.TrackTime[b] - lf.TrackTime[a]) * 24);
}

// Keeps the order of the menu updates, so tests can compare whole lists.
QStringList names(const std::vector<MenuUpdate> &menus, bool value)
{
    QStringList out;
    for (const MenuUpdate &m : menus)
        if (m.Value == value)
            out << m.Name;
    return out;
}

} // namespace

TEST(TrackChecks, GroundSpeeds)
{
    // A fix's speed is measured to the next fix. The first and last fixes get 0, overwriting the
    // 99 set before.
    auto lf = track(3);
    lf->TrackSpeed[1] = lf->TrackSpeed[3] = 99;
    SpeedBerechnen(*lf);
    EXPECT_EQ(lf->TrackSpeed[1], 0);
    EXPECT_DOUBLE_EQ(lf->TrackSpeed[2], kmh(*lf, 2, 3));
    EXPECT_EQ(lf->TrackSpeed[3], 0);

    // An invalid fix takes the speed before it; the valid fix before it
    // measures to the next valid fix.
    lf = track(5);
    lf->TrackValid[3] = false;
    SpeedBerechnen(*lf);
    EXPECT_DOUBLE_EQ(lf->TrackSpeed[2], kmh(*lf, 2, 4));
    EXPECT_DOUBLE_EQ(lf->TrackSpeed[3], lf->TrackSpeed[2]);
    EXPECT_DOUBLE_EQ(lf->TrackSpeed[4], kmh(*lf, 4, 5));

    // Equal times give 0, also when the next valid fix lies beyond an
    // invalid one.
    lf = track(6);
    // Equal times give 0 instead of a division by zero: 2 to 3 directly, and 4 to 6 across the
    // invalid fix 5, which then takes 4's value of 0.
    lf->TrackTime[3] = lf->TrackTime[2];
    lf->TrackValid[5] = false;
    lf->TrackTime[6] = lf->TrackTime[4];
    SpeedBerechnen(*lf);
    EXPECT_EQ(lf->TrackSpeed[2], 0);
    EXPECT_EQ(lf->TrackSpeed[4], 0);
    EXPECT_EQ(lf->TrackSpeed[5], 0);
}

TEST(TrackChecks, MeanInterval)
{
    // A single fix gives 0; 60 and 61 fixes one second apart give 1 s.
    EXPECT_EQ(mdr(*track(1)), 0);
    EXPECT_NEAR(mdr(*track(60)), 1.0, 1e-6);
    EXPECT_NEAR(mdr(*track(61)), 1.0, 1e-6);
    // Above 60 fixes the 20 at each end do not count.
    auto lf = track(100, 2);
    lf->TrackTime[100] = at(100000);
    lf->TrackTime[1] = at(-5000);
    EXPECT_NEAR(mdr(*lf), 2.0, 1e-6);
}

TEST(TrackChecks, GapSearch)
{
    auto lf = track(6, 10);
    // Only intervals above 60.1 s count. The three of 60.2 s follow fixes 3, 4 and 5, and the
    // largest gap is reported at the first of them.
    lf->TrackTime[3] = lf->TrackTime[2] + 60.1 / rtl::SecsPerDay;   // exactly 60.1 s: not counted
    for (int i = 4; i <= 6; ++i)
        lf->TrackTime[i] = lf->TrackTime[i - 1] + 60.2 / rtl::SecsPerDay;
    EXPECT_NEAR(TimeGap(*lf) * rtl::SecsPerDay, 60.2, 1e-6);
    EXPECT_EQ(lf->LongGapCount, 3);
    EXPECT_EQ(lf->LargestGapIndex, 3);   // the first of the equal largest gaps

    // Fixes not used count no gap; the flight limits and the automatic
    // start bound the search.
    lf = track(10, 10);
    // The 1000 s gap lies between fixes 5 and 6. Marking fix 6 unused, starting at fix 6, or
    // ending the flight at fix 5 each leave only the 10 s steps.
    lf->TrackTime[6] = lf->TrackTime[5] + 1000 / rtl::SecsPerDay;
    for (int i = 7; i <= 10; ++i)
        lf->TrackTime[i] = lf->TrackTime[i - 1] + 10 / rtl::SecsPerDay;
    lf->TrackUsed[6] = false;
    EXPECT_NEAR(TimeGap(*lf) * rtl::SecsPerDay, 10, 1e-6);
    lf->TrackUsed[6] = true;
    lf->AutoStartPoint = 6;
    EXPECT_NEAR(TimeGap(*lf) * rtl::SecsPerDay, 10, 1e-6);
    lf->AutoStartPoint = 1;
    lf->FlightLastPoint = 5;
    EXPECT_NEAR(TimeGap(*lf) * rtl::SecsPerDay, 10, 1e-6);
    lf->FlightLastPoint = 10;
    EXPECT_NEAR(TimeGap(*lf) * rtl::SecsPerDay, 1000, 1e-6);
    EXPECT_EQ(lf->LargestGapIndex, 5);
}

TEST(TrackChecks, RangesOverTheInnerFixes)
{
    // Altitudes are 1000 + 10 i, so the inner fixes 5 to 15 span 1050 to 1150. A zero altitude
    // does not lower TrackAltLow.
    auto lf = track(20);
    lf->TrackAlt[4] = 9000;     // outside 5 .. N-5
    lf->TrackAlt[17] = 9000;
    lf->TrackAlt[7] = 0;        // not a lowest altitude
    lf->TrackGround[10] = 700;
    // With equal times the pair 8-9 would divide by zero, so it is left out of the vario range.
    lf->TrackTime[9] = lf->TrackTime[8];   // pair (8, 9) skipped
    ComputeTrackRanges(*lf);
    EXPECT_EQ(lf->TrackAltHigh, 1150);
    EXPECT_EQ(lf->TrackAltLow, 1050);
    EXPECT_EQ(lf->GroundHigh, 700);
    EXPECT_NEAR(lf->VarioScaleTop, 1080.0, 0.01);       // 0 m to 1080 m in 1 s between fixes 7 and 8
    EXPECT_NEAR(lf->VarioScaleBottom, -1060.0, 0.01);   // 1060 m to 0 m between 6 and 7
    EXPECT_GT(lf->SpeedScaleTop, 0);

    // Nine fixes leave no inner fixes: the high stays 0 and the low stays at TrackAltLowNone.
    auto small = track(9);
    ComputeTrackRanges(*small);
    EXPECT_EQ(small->TrackAltHigh, 0);
    EXPECT_EQ(small->TrackAltLow, TrackAltLowNone);
}

TEST(TrackChecks, StatusLinesAndMenusAfterARead)
{
    TrackReadResult read;
    read.Format = TrackFormat::Igc;
    read.Outcome = TrackReadOutcome::Read;

    auto lf = track(100, 1);
    // Two invalid fixes raise the red warning on Label4. A pressure altitude above zero keeps the
    // barogram file entry disabled. The check clears the downloaded file name.
    lf->InvalidFixCount = 2;
    lf->PressureAltMax = 900;
    lf->DownloadedIgcFile = QStringLiteral("/tmp/x.igc");
    lf->FRecords.resize(4);
    AfterReadView v = RunTrackChecks(*lf, read);
    EXPECT_EQ(v.Label1.Text.German(), QStringLiteral("100 Trackpunkte aus Datei gelesen"));
    EXPECT_EQ(v.Label1.Color, LabelColor::Unchanged);
    EXPECT_TRUE(v.Label2.Changed);
    EXPECT_TRUE(v.Label2.Text.IsEmpty());
    EXPECT_EQ(v.Label3.Text.German(), QStringLiteral("mittl. Datenrate: 1.0 sec je Punkt"));
    EXPECT_EQ(v.Label3.Color, LabelColor::FormColor);
    EXPECT_EQ(v.Label4.Text.German(), QStringLiteral("Achtung: 2 unsichere Trackpunkte!!"));
    EXPECT_EQ(v.Label4.Color, LabelColor::Red);
    EXPECT_TRUE(v.Label4.MakeVisible);
    EXPECT_TRUE(lf->DownloadedIgcFile.isEmpty());
    EXPECT_EQ(lf->BaroViewLast, 100);
    EXPECT_GT(lf->TrackSpeed[50], 0);
    const QStringList on = names(v.Enabled, true);
    for (const char *m : {"BerechnenMenu", "GoogleMapOpen", "Anzahlhalbieren1", "ZeichnenMenu", "N3DPlot1", "PruefeVALI1",
                          "AnalysiereFRecords1", "Neuzeichnen1", "DateiffnenVergleichstracks"})
        EXPECT_TRUE(on.contains(QLatin1String(m))) << m;
    // With pressure altitudes no barogram file can be added, and the
    // barogram read-outs end disabled.
    EXPECT_FALSE(on.contains(QStringLiteral("DateiffnenBarogramm1")));
    // The compare-tracks entry is the last enabled one, so the order of the updates is fixed.
    EXPECT_EQ(v.Enabled.back().Name, QStringLiteral("DateiffnenVergleichstracks"));
    const QStringList off = names(v.Enabled, false);
    EXPECT_EQ(off, (QStringList{"BraeunigerVario", "FlytecVario40XX", "BraeunigerIQone"}));
    EXPECT_EQ(names(v.Visible, true), QStringList{"N3DPlotWelt1"});
    EXPECT_TRUE(v.EnableLayerMenus);

    // A gap above 15 min; then a sparse track, whose lines win.
    lf = track(100, 1);
    // Fix 50 and every fix after it move 1000 s later, so one gap above 15 min follows fix 49.
    // This sets LongGapFound, turns Label1 red and leaves the map entry disabled.
    lf->TrackTime[50] += 1000 / rtl::SecsPerDay;
    for (int i = 51; i <= 100; ++i)
        lf->TrackTime[i] = lf->TrackTime[50] + (i - 50) / rtl::SecsPerDay;
    read.Format = TrackFormat::Gpx;
    v = RunTrackChecks(*lf, read);
    EXPECT_TRUE(lf->LongGapFound);
    EXPECT_EQ(v.Label1.Text.German(), QStringLiteral("Lücke über 15 min in den Daten"));
    EXPECT_EQ(v.Label2.Text.German(), QStringLiteral("Bei der Optimierung beachten!"));
    EXPECT_EQ(v.Label1.Color, LabelColor::Red);
    EXPECT_FALSE(names(v.Enabled, true).contains(QStringLiteral("GoogleMapOpen")));
    EXPECT_TRUE(names(v.Enabled, true).contains(QStringLiteral("DateiffnenBarogramm1")));

    // Intervals of 61 s make the sparse-track lines replace the gap lines, and halving is switched
    // off.
    lf = track(100, 61);
    v = RunTrackChecks(*lf, read);
    EXPECT_EQ(v.Label1.Text.German(), QStringLiteral("Weniger als 1 Trackpunkt je Minute"));
    EXPECT_EQ(v.Label2.Text.German(), QStringLiteral("Flug wird im OLC nicht gewertet!"));
    EXPECT_FALSE(names(v.Enabled, true).contains(QStringLiteral("Anzahlhalbieren1")));
    EXPECT_TRUE(names(v.Enabled, false).contains(QStringLiteral("Anzahlhalbieren1")));

    // No fixes: the empty-file line, nothing to compute with.
    lf = track(0);
    // With no fixes, the menus that need fixes are switched off explicitly, not merely left
    // unchanged.
    v = RunTrackChecks(*lf, read);
    EXPECT_EQ(v.Label1.Color, LabelColor::Red);
    // Nothing to halve and nothing to save, whatever an earlier flight enabled.
    EXPECT_EQ(names(v.Enabled, false),
              (QStringList{"BerechnenMenu", "Anzahlhalbieren1", "IGCFilespeichernunter1"}));
    EXPECT_FALSE(names(v.Enabled, true).contains(QStringLiteral("ZeichnenMenu")));
}

TEST(TrackChecks, HalvingKeepsEveryOtherFixTheLastTwoAndTheNamedFixes)
{
    auto lf = track(10);
    // Ten fixes shrink to six: 1, 3, 5, 7 and 9, then fix 10. Their times, 0, 2, 4, 6, 8 and 9 s,
    // give 9 s over 5 intervals, the 1.8 s shown.
    HalvingView v = HalveTrackPoints(*lf, {});
    ASSERT_EQ(lf->TrackPointCount, 6);
    const int kept[] = {0, 1, 3, 5, 7, 9, 10};
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(lf->BRecordLineNumbers[i], kept[i] + 10) << i;
        EXPECT_EQ(lf->TrackExt[2][i], kept[i] * 7) << i;
        EXPECT_EQ(lf->BRecordLines[i], QStringLiteral("B%1").arg(kept[i])) << i;
    }
    EXPECT_EQ(lf->FlightLastPoint, 6);
    EXPECT_EQ(lf->BaroViewLast, 6);
    EXPECT_EQ(v.Label1.Text.German(), QStringLiteral("reduziert auf 6 Track-Punkte"));
    EXPECT_EQ(v.Label3.Text.German(), QStringLiteral("mittl. Datenrate: 1.8 sec je Punkt"));
    EXPECT_EQ(names(v.Enabled, true), (QStringList{"Anzahlhalbieren1", "IGCFilespeichernunter1"}));
    EXPECT_GT(lf->TrackSpeed[2], 0);

    // A result fix survives and its index follows it; so do the limits.
    lf = track(10);
    // Pointers to result indices are renumbered as their fixes move. A value of 0 names no fix and
    // stays 0.
    int resultTp = 4, noResult = 0;
    lf->FlightFirstPoint = 2;
    lf->FlightLastPoint = 8;
    // Fix 2, the flight start, survives, and with it fixes 4, 6 and 8. Fix 4 becomes index 3, and
    // the last point 8 becomes 5.
    HalveTrackPoints(*lf, {&resultTp, &noResult});
    const int kept2[] = {0, 1, 2, 4, 6, 8, 9, 10};
    ASSERT_EQ(lf->TrackPointCount, 7);
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(lf->BRecordLineNumbers[i], kept2[i] + 10) << i;
    EXPECT_EQ(resultTp, 3);
    EXPECT_EQ(noResult, 0);
    EXPECT_EQ(lf->FlightFirstPoint, 2);
    EXPECT_EQ(lf->FlightLastPoint, 5);
}

TEST(TrackChecks, FixOfATextLine)
{
    auto lf = track(4);
    lf->IgcTextLines = {"AXVT", "HFDTE150711", "B1", "LX", "B2", "B3 dropped", "B4", "B5", "G1"};
    const int lines[] = {0, 3, 5, 7, 8};
    for (int i = 1; i <= 4; ++i)
        lf->BRecordLineNumbers[i] = lines[i];
    EXPECT_EQ(FixOfTextLine(*lf, 1), 0);    // a header line
    // A line that is not a B line gives 0, even when a fix follows it; only a B line whose fix is
    // gone moves on to the next fix.
    EXPECT_EQ(FixOfTextLine(*lf, 3), 0);
    EXPECT_EQ(FixOfTextLine(*lf, 2), 1);
    EXPECT_EQ(FixOfTextLine(*lf, 4), 2);
    EXPECT_EQ(FixOfTextLine(*lf, 5), 3);    // its fix is gone: the next one
    EXPECT_EQ(FixOfTextLine(*lf, 7), 4);
    EXPECT_EQ(FixOfTextLine(*lf, 8), 0);
    EXPECT_EQ(FixOfTextLine(*lf, 99), 0);
    lf->TrackPointCount = 3;                // the list runs past the fixes
    EXPECT_EQ(FixOfTextLine(*lf, 7), 3);
}

TEST(TrackChecks, ValidationVerdictTexts)
{
    auto lf = track(3);
    // The expected program name comes from the first header line; a bare "A" leaves the code
    // between "VALI-" and ".EXE" empty.
    const std::pair<const char *, const char *> programs[] = {
        {"AXNA150420", "VALI-XNA.EXE"}, {"AFLY05094", "VALI-BRA.EXE"}, {"AXCM001", "VALI-XSY.EXE"}, {"A", "VALI-.EXE"}};
    for (const auto &[a, program] : programs) {
        lf->HeaderLines = QStringList{QString::fromLatin1(a)};
        EXPECT_EQ(ExpectedValidationProgram(*lf), QString::fromLatin1(program)) << a;
    }

    lf->HeaderLines = QStringList{QStringLiteral("AXNA150420")};
    // An invalid file with forceVali set shows the message and blocks saving, and the message
    // names the expected program.
    ValidationView v = AfterValidation(*lf, false, true);
    EXPECT_TRUE(v.ShowMessage);
    EXPECT_EQ(v.OlcSaveCaption.German(), QStringLiteral("OLC Datei speichern blockiert, da IGC-Datei ungültig"));
    EXPECT_EQ(v.Message.German(),
              QStringLiteral("Volantrix konnte die Gültigkeit des G-Records dieser IGC-Datei nicht verifizieren.\n\n"
                             "Mögliche Gründe:\n"
                             "  - Der G-Record fehlt, die Datei wurde manipuliert,...\n"
                             "  - Fehler beim Auslesen des Geräts\n"
                             "  - VALI-XNA.EXE ist nicht installiert\n"
                             "Online Validierung auf FAI-Server nicht erfolgreich\n\n"
                             "OLC-Datei kann deshalb nicht gespeichert werden!!\n"));

    // A file without header lines still gets the line, without a maker code.
    lf->HeaderLines.clear();
    v = AfterValidation(*lf, false, true);
    EXPECT_TRUE(v.ShowMessage);
    EXPECT_TRUE(v.Message.German().contains(QStringLiteral("\n  - VALI-.EXE ist nicht installiert\n")));

    // A valid file with forceVali set, or an invalid one without it, shows no message and keeps
    // the normal save caption.
    for (const auto &[valid, force] : {std::pair{true, true}, std::pair{false, false}}) {
        v = AfterValidation(*lf, valid, force);
        EXPECT_FALSE(v.ShowMessage);
        EXPECT_EQ(v.OlcSaveCaption.German(), QStringLiteral("OLC File speichern unter"));
    }
}
