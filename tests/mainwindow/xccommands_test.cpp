// The cross-country commands of the main window: the optimiser, the score
// panel, the point limit, the two measurements, the best N turnpoints and
// the halving that keeps the result points.

#include "flightfixture.h"
#include "mainwindowfixture.h"

#include "mainprogram/flight/optimiser.h"
#include "mainprogram/flight/scoring.h"
#include "mainprogram/flight/settingskeys/experimental.h"
#include "mainprogram/flight/settingskeys/global.h"
#include "mainprogram/flight/xcresult.h"
#include "mainprogram/mainwindow/forminputn.h"
#include "mainprogram/mainwindow/formsettings.h"
#include "mainprogram/mainwindow/selectionlists.h"
#include "mainprogram/map/mapsources.h"
#include "mainprogram/map/timage.h"
#include "mainprogram/mainwindow/xccommands.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTimer>
#include <cmath>

namespace {

// Degrees of latitude per km on the sphere.
constexpr double DegPerKm = 1.0 / 111.195;

// Fixture for the cross-country commands. Each test starts from an empty result, empty map
// sources, the default point limit and a closed number dialog, so no index, limit or answer
// carries over from an earlier test.
class XcCommandsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The result is shared by the panel, the map and the commands, and tests assert exact
        // indices on it, such as FreeTp1Idx staying 7, so a leftover result from a previous test
        // would make those checks pass or fail by accident.
        ResetXcResult();
        ResetMapSources();
        // PointLimitAndCaptionFromTheSettings changes the limit through optText, and the first
        // test expects 512 again.
        OptimiserPointLimit() = OptimiserPointLimitDefault;
        // The last test expects InputNResult() to be 1 after its dialogs, so it must not start
        // from a value left by another test.
        InputNResult() = InputNClosed;
    }

    void TearDown() override
    {
        // The base teardown runs first and the result is cleared after it, so the next fixture
        // instance sees no indices from this one.
        MainWindowTest::TearDown();
        ResetXcResult();
    }

    // Commands and routines of the map that this unit runs.
    void countMapCommands()
    {
        // Registering these names lets the tests read ran.value(name) afterwards and compare how
        // often the map was redrawn or the multipoint route drawn, such as 0 after a refused run
        // and 1 after a finished one.
        for (const char *name : {MainCommands::KarteInhaltZeichnen, MainCommands::KarteZeichnen, "MultipunktWeg1"})
            countCommand(QLatin1String(name));
    }

    // A flight north from 47°N 11°E: fix i after (i - 1) * step seconds at
    // latDeg(i) km north of the start.
    static void loadNorthward(int n, double stepSeconds, const std::function<double(int)> &kmNorth)
    {
        // Latitude comes from kilometres through DegPerKm and longitude is left to the synthetic
        // default. For example kmNorth(i) = i * 0.1 at i = 300 gives 30 km, that is 47 + 30 /
        // 111.195 ≈ 47.2698°. The first fix lies at 0 s.
        LoadSyntheticFlight(n, [&](int i) {
            SyntheticFix f;
            f.latDeg = 47 + kmNorth(i) * DegPerKm;
            f.seconds = (i - 1) * stepSeconds;
            return f;
        });
    }

    // Collects the names of entries that fail the test, checking isChecked when checked is true
    // and isEnabled otherwise. An empty list means every entry passes, and a failure prints which
    // entries did not.
    static QStringList uncheckedOrDisabled(TMainForm &f, std::initializer_list<const char *> names, bool checked)
    {
        QStringList out;
        for (const char *n : names) {
            QAction *a = f.Entry(QLatin1String(n));
            if ((checked ? a->isChecked() : a->isEnabled()) == false)
                out << QLatin1String(n);
        }
        return out;
    }
};

// The panel picture is not one colour: something was written on it.
bool PanelDrawn(const TMainForm &f)
{
    const QImage &img = f.Wertung->Picture();
    // Any other size means the panel picture was never laid out at its drawn size, so it counts as
    // not drawn.
    if (img.size() != QSize(265, 330))
        return false;
    // The bottom-right pixel is taken as the background colour. A single pixel differing from it
    // in the top-left 200 × 20 block counts as text written on the panel.
    const QRgb face = img.pixel(img.width() - 1, img.height() - 1);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x)
            if (img.pixel(x, y) != face)
                return true;
    return false;
}

TEST_F(XcCommandsTest, OptimiserOnARealFlightFillsTheResultAndThePanel)
{
    VTX_REQUIRE_TESTDATA(path, "igc/2008-05-02_Martin_Saleve-Tessin.igc");
    // MaxOptimierung 0 must give a limit of 512, which the caption and the recomputation below
    // both rely on.
    store().WriteInteger(QLatin1String(SettingsKeys::Global::Section),
                         QLatin1String(SettingsKeys::Global::MaxOptimierung), 0);
    TMainForm &f = start({path});
    ASSERT_GT(loadedFlight().TrackPointCount, 2000);
    prompt().clear();
    countMapCommands();
    EXPECT_EQ(OptimiserPointLimit(), 512);
    EXPECT_EQ(entry("OptimaleWendepunkte1")->text(), QStringLiteral("optimiere Wendepunkte (max 512 Punkte)"));
    // Set beforehand so the run can be seen to clear it.
    competitionState().EggishornRouteActive = true;
    f.Farbkeil->show();
    // ValiValid true keeps the two submission entries enabled, so the panel checks below concern
    // only the scores.
    mainFormValues().ValiValid = true;

    // What the window shows while the command runs, seen at each repaint of
    // the progress line; a timer proves the event loop kept running.
    QStringList stages;
    bool label1Red = false;
    struct Watch : QObject {
        std::function<void()> onPaint;
        // Returning false lets the paint go on. The filter only samples the progress text and
        // Label1's colour at each repaint.
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                onPaint();
            return false;
        }
    } watch;
    watch.onPaint = [&] {
        if (!stages.contains(f.LabelProgress->text()))
            stages << f.LabelProgress->text();
        label1Red = label1Red || f.Label1->palette().color(QPalette::Window) == QColor(255, 0, 0);
    };
    f.LabelProgress->installEventFilter(&watch);
    bool timerRan = false;
    // A zero-delay timer fires only if events are processed during trigger(), so timerRan shows
    // the command kept the event loop running.
    QTimer::singleShot(0, [&] { timerRan = true; });

    entry("OptimaleWendepunkte1")->trigger();
    f.LabelProgress->removeEventFilter(&watch);

    EXPECT_EQ(stages, (QStringList{"Optimieren... (1)", "Optimieren... (2)", "Optimieren... (3)", "Optimieren... (4)"}));
    EXPECT_TRUE(label1Red);
    EXPECT_TRUE(timerRan);
    EXPECT_FALSE(competitionState().EggishornRouteActive);

    // The result is what the optimiser finds on the flight.
    OptimiserSettings settings;
    settings.pointLimit = 512;
    // The same optimiser runs again on the loaded flight with the same limit, and the window's
    // result must match it field for field.
    const OptimiserResult r = OptimiseFlight(OptimiserTrackOf(loadedFlight()), settings);
    // A step above 1 means the track of more than 2000 fixes was thinned to fit 512 points, which
    // is why Label1 reports r.sampleCount rather than the track's count.
    ASSERT_GT(r.sampleStep, 1);
    const XcResult &xc = xcResult();
    EXPECT_EQ(xc.FreeRoute(), r.freeRoute);
    EXPECT_EQ(xc.TriangleRoute(), r.triangle);
    EXPECT_EQ(xc.FaiRoute(), r.fai);
    EXPECT_EQ(xc.FreeAngle, r.freeAngle);
    EXPECT_EQ(xc.TriangleClosingAngle, r.triangleClosingAngle);
    EXPECT_EQ(xc.FaiAngle, r.faiAngle);
    EXPECT_GT(xc.FreeTp2Idx, 0);
    // The map draws from its copy.
    EXPECT_EQ(mapSources().Triangle.Tp3, xc.TriTp3Idx);
    EXPECT_EQ(mapSources().Free.Goal, xc.FreeGoalIdx);

    EXPECT_EQ(f.Label1->text(), QStringLiteral("optimale Strecken für %1 TrPkte o.k.").arg(r.sampleCount));
    EXPECT_TRUE(f.Label2->text().startsWith(QStringLiteral("Zeit Felderaufbau:  "))) << f.Label2->text().toStdString();
    EXPECT_TRUE(f.Label4->text().startsWith(QStringLiteral("Zeit Feinoptimierung: "))) << f.Label4->text().toStdString();
    EXPECT_TRUE(f.LabelProgress->isHidden());
    EXPECT_TRUE(f.ProgressBar1->isHidden());
    EXPECT_FALSE(f.Farbkeil->isHidden());
    EXPECT_TRUE(uncheckedOrDisabled(f, {"ZeichnenMenu", "freieStrecke1", "Dreieck1"}, false).isEmpty());
    EXPECT_EQ(entry("FAIDreieck1")->isEnabled(), xc.FaiTp2Idx > 0);

    // The panel: scores, claim, ticks, submission entries, picture.
    ScoreInput in;
    // The scores are recomputed from the result's angles alone, so the panel's scores and
    // best-flags must follow from those angles.
    in.freeAngle = xc.FreeAngle;
    in.triangleAngle = xc.TriangleAngle;
    in.faiAngle = xc.FaiAngle;
    in.triangleClosingAngle = xc.TriangleClosingAngle;
    in.faiClosingAngle = xc.FaiClosingAngle;
    const ScoreResult s = ComputeScores(in);
    EXPECT_EQ(xc.FreeScore, s.freeScore);
    EXPECT_EQ(xc.TriangleScore, s.triangleScore);
    EXPECT_EQ(xc.FaiScore, s.faiScore);
    EXPECT_EQ(xc.BestIsFree, s.bestIsFree);
    EXPECT_EQ(xc.BestIsTriangle, s.bestIsTriangle);
    EXPECT_EQ(xc.BestIsFai, s.bestIsFai);
    // More than 22.5 points, so the flight clears any minimum and a claim exists, which the
    // enabled submission entries depend on.
    EXPECT_GT(xc.FreeScore, 15 * 1.5);
    EXPECT_EQ(entry("freieStrecke1")->isChecked(), s.bestIsFree);
    EXPECT_EQ(entry("Dreieck1")->isChecked(), s.bestIsTriangle);
    EXPECT_TRUE(entry("OLCFilespeichernunter1")->isEnabled());
    EXPECT_TRUE(entry("OLCDirektanmeldung1")->isEnabled());
    EXPECT_FALSE(f.Wertung->isHidden());
    EXPECT_TRUE(f.RichEdit1->isHidden());
    EXPECT_TRUE(PanelDrawn(f));
    EXPECT_EQ(ran.value(QLatin1String(MainCommands::KarteInhaltZeichnen)), 1);
    EXPECT_TRUE(prompt().messages.isEmpty()) << prompt().texts().join(QLatin1Char('|')).toStdString();

    // The reset forgets the result.
    f.Programmzurcksetzen1Click();
    EXPECT_EQ(xcResult().FreeRoute(), XcRoute{});
    EXPECT_EQ(xcResult().FaiTp2Idx, 0);
    EXPECT_EQ(xcResult().FreeAngle, 0.0);
    EXPECT_EQ(xcResult().FreeScore, 0.0);
    EXPECT_FALSE(xcResult().BestIsFree);
    EXPECT_EQ(mapSources().Triangle.Tp3, 0);
}

TEST_F(XcCommandsTest, GapRefusesTheRunAndKeepsTheEarlierResult)
{
    TMainForm &f = start();
    countMapCommands();
    // 30 km northward at 10 s per fix, with 901 s between fix 100 and 101.
    loadNorthward(300, 10, [](int i) { return i * 0.1; });
    for (int i = 101; i <= 300; ++i)
        loadedFlight().TrackTime[i] += 891.0 / rtl::SecsPerDay;
    xcResult().FreeTp1Idx = 7;
    f.Label1->setText(QStringLiteral("vorher"));
    prompt().clear();
    entry("OptimaleWendepunkte1")->trigger();

    ASSERT_EQ(prompt().messages.size(), 1);
    EXPECT_TRUE(prompt().messages[0].text.startsWith(
        QStringLiteral("Dieser Track enthält eine Lücke von mehr als 900 Sekunden (15 min). ")));
    // A refused run leaves the earlier result, Label1 and the map untouched (no redraw counted).
    EXPECT_EQ(xcResult().FreeTp1Idx, 7);
    EXPECT_EQ(f.Label1->text(), QStringLiteral("vorher"));
    EXPECT_TRUE(f.LabelProgress->isHidden());
    EXPECT_EQ(ran.value(QLatin1String(MainCommands::KarteInhaltZeichnen)), 0);

    // 899 s is accepted.
    prompt().clear();
    // Taking 2 s off gives 899 s, which is accepted, and the run then finds a free goal.
    for (int i = 101; i <= 300; ++i)
        loadedFlight().TrackTime[i] -= 2.0 / rtl::SecsPerDay;
    entry("OptimaleWendepunkte1")->trigger();
    EXPECT_TRUE(prompt().messages.isEmpty());
    EXPECT_GT(xcResult().FreeGoalIdx, 0);
}

TEST_F(XcCommandsTest, FlightBelowTheMinimumDistanceSaysSo)
{
    TMainForm &f = start();
    countMapCommands();
    // 5 km out and 5 km back.
    loadNorthward(201, 10, [](int i) { return (i <= 101 ? i - 1 : 201 - i) * 0.05; });
    entry("OptimaleWendepunkte1")->trigger();

    EXPECT_NEAR(xcResult().FreeAngle * EarthRadiusKm, 10.0, 0.01);
    EXPECT_NEAR(xcResult().TriangleAngle * EarthRadiusKm, 10.0, 0.01);
    EXPECT_EQ(f.Label7->text(), QStringLiteral("Minimumstrecke wird nicht erreicht (15km)"));
    EXPECT_TRUE(f.Label7->font().bold());
    EXPECT_EQ(f.Label7->palette().color(QPalette::Window), QColor(255, 0, 0));
    // The flat triangle (there and back) scores best but is too short, and so
    // is the free distance: no claim, nothing to submit.
    EXPECT_FALSE(xcResult().BestIsFree || xcResult().BestIsTriangle || xcResult().BestIsFai);
    EXPECT_FALSE(entry("Dreieck1")->isChecked());
    EXPECT_FALSE(entry("OLCFilespeichernunter1")->isEnabled());

    // With a minimum of 10 km the triangle is the claim and Label7 keeps its text.
    f.Label7->setText(QStringLiteral("x"));
    // PunkteAnzeigen re-evaluates the panel from the stored result without optimising again. With
    // a 10 km minimum the 10 km triangle now qualifies. ForceVali false keeps the submission
    // entries from depending on ValiValid.
    loadedFlight().MinDistanceKm = 10;
    mainFormValues().ForceVali = false;
    PunkteAnzeigen(f);
    EXPECT_EQ(f.Label7->text(), QStringLiteral("x"));
    EXPECT_TRUE(xcResult().BestIsTriangle);
    EXPECT_TRUE(entry("Dreieck1")->isChecked());
    EXPECT_TRUE(entry("OLCFilespeichernunter1")->isEnabled());
}

TEST_F(XcCommandsTest, SubmissionEntriesFollowValidityAndItsDemand)
{
    TMainForm &f = start();
    countMapCommands();
    XcResult &xc = xcResult();
    // 50 km of free distance, enough for a claim, so only validity decides the entries.
    xc.FreeAngle = 50 / EarthRadiusKm;
    struct Case {
        bool valiValid;
        bool forceVali;
        bool enabled;
    };
    // The entries are disabled only when validity is demanded (forceVali) and the file is not
    // valid. Every other combination enables them.
    for (const Case c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, true},
                         Case{false, false, true}}) {
        mainFormValues().ValiValid = c.valiValid;
        mainFormValues().ForceVali = c.forceVali;
        PunkteAnzeigen(f);
        EXPECT_EQ(entry("OLCFilespeichernunter1")->isEnabled(), c.enabled) << c.valiValid << c.forceVali;
        EXPECT_EQ(entry("OLCDirektanmeldung1")->isEnabled(), c.enabled) << c.valiValid << c.forceVali;
    }
    EXPECT_TRUE(xc.BestIsFree);
    // The test expects 75 points for these 50 km.
    EXPECT_DOUBLE_EQ(xc.FreeScore, 75.0);
}

// The tick "Wartezeit am Track-Anfang nicht berücksichtigen" of the settings
// dialog switches the optimiser's start detection; an older stored "ja" too.
TEST_F(XcCommandsTest, WaitingTimeTickOfTheSettingsDialogMovesTheStart)
{
    start();
    countMapCommands();
    // 100 fixes waiting at the take-off, then 20 km northward at 36 km/h.
    const auto optimise = [this] {
        // Fixes 1–100 stay at 0 km, then each fix moves 0.1 km per 10 s, which is 36 km/h. With
        // the tick on the start lands at fix 97, near the end of the waiting. Off, it is fix 1.
        loadNorthward(300, 10, [](int i) { return i <= 100 ? 0.0 : (i - 100) * 0.1; });
        entry("OptimaleWendepunkte1")->trigger();
        return loadedFlight().AutoStartPoint;
    };
    const SelectionLists lists;
    const auto tick = [&lists](bool on) {
        TFormSettings d(lists);
        d.FormShow();
        d.cbStartpunkt->setChecked(on);
        // The focus-out goes to the box as it would when leaving it. The optimiser results that
        // follow show whether the tick reached the settings.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(d.cbStartpunkt, &out);
    };
    const QString section = QLatin1String(SettingsKeys::Global::Section);
    const QString key = QLatin1String(SettingsKeys::Global::AutoStartpunkt);

    tick(true);
    EXPECT_EQ(optimise(), 97);
    tick(false);
    EXPECT_EQ(optimise(), 1);
    // A stored lowercase "ja" counts as on and the dialog shows it ticked. "Ja" with a capital
    // counts as off.
    store().WriteString(section, key, QStringLiteral("ja"));
    EXPECT_EQ(optimise(), 97);
    TFormSettings shown(lists);
    shown.FormShow();
    EXPECT_TRUE(shown.cbStartpunkt->isChecked());
    store().WriteString(section, key, QStringLiteral("Ja"));
    EXPECT_EQ(optimise(), 1);
}

TEST_F(XcCommandsTest, PointLimitAndCaptionFromTheSettings)
{
    TMainForm &f = start();
    // Each MaxOptimierung value maps to a point limit. 7 and -1 both give 4096, so values outside
    // the table fall back to it.
    for (const auto &[setting, limit] : {std::pair{1, 1024}, std::pair{4, 8192}, std::pair{7, 4096}, std::pair{-1, 4096}}) {
        store().WriteInteger(QLatin1String(SettingsKeys::Global::Section),
                             QLatin1String(SettingsKeys::Global::MaxOptimierung), setting);
        runCommand(QLatin1String(MainCommands::optText));
        EXPECT_EQ(OptimiserPointLimit(), limit);
        EXPECT_EQ(entry("OptimaleWendepunkte1")->text(),
                  QStringLiteral("optimiere Wendepunkte (max %1 Punkte)").arg(limit));
    }
    (void)f;
}

TEST_F(XcCommandsTest, StraightDistanceAndTrackLength)
{
    TMainForm &f = start();
    // 10 km north and 4 km back; the first and last fix are outside the flight.
    loadNorthward(15, 60, [](int i) { return i <= 11 ? (i - 1) * 1.0 : 10 - (i - 11) * 1.0; });
    loadedFlight().TrackValid[15] = false;
    loadedFlight().FlightFirstPoint = 2;
    loadedFlight().FlightLastPoint = 14;
    f.Label5->setText(QStringLiteral("x"));

    entry("StartZiel1")->trigger();
    // The straight line runs from fix 2 at 1 km to fix 14 at 7 km, giving 6.000, so it keeps to
    // the flight bounds.
    EXPECT_EQ(f.Label1->text(), QStringLiteral("Start bis Ziel direkt [km]: 6.000"));
    EXPECT_TRUE(f.Label1->font().bold());
    EXPECT_EQ(f.Label1->font().pointSize(), 11);
    EXPECT_EQ(f.Label1->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_TRUE(f.Label5->text().isEmpty());

    entry("Gesamtstrecke1")->trigger();
    // 14.000 is the full 10 km out plus 4 km back over fixes 1–15, so this length ignores the
    // flight bounds and the invalid fix 15.
    EXPECT_EQ(f.Label1->text(), QStringLiteral("Gesamtlänge des Tracks [km]: 14.000"));
}

TEST_F(XcCommandsTest, HalvingKeepsTheResultPointsAndRenumbersThem)
{
    TMainForm &f = start();
    countMapCommands();
    // 20 fixes 1 s apart, each 10 m further north, so every fix has its own latitude to recognise
    // after renumbering.
    loadNorthward(20, 1, [](int i) { return i * 0.01; });
    XcResult &xc = xcResult();
    // Even fixes, which the halving drops unless a result names them.
    const std::array<int, 5> tri = {2, 4, 8, 12, 18};
    xc.TriStartIdx = tri[0];
    xc.TriTp1Idx = tri[1];
    xc.TriTp2Idx = tri[2];
    xc.TriTp3Idx = tri[3];
    xc.TriGoalIdx = tri[4];
    xc.FreeGoalIdx = 20;
    xc.MultiRoute = {1, 6, 19};
    std::vector<double> latOf;
    const auto lat = [](int i) { return loadedFlight().TrackLat[i]; };
    for (int i : tri)
        latOf.push_back(lat(i));
    const double multiLat = lat(6);

    // The entry is enabled by hand so that trigger() runs the halving.
    entry("Anzahlhalbieren1")->setEnabled(true);
    entry("Anzahlhalbieren1")->trigger();

    // Each named fix is kept and the count goes on from it by twos:
    // 1 2 4 6 8 10 12 14 16 18 19 20.
    EXPECT_EQ(loadedFlight().TrackPointCount, 12);
    const XcRoute t = xc.TriangleRoute();
    const int now[] = {t.start, t.tp1, t.tp2, t.tp3, t.finish};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(lat(now[k]), latOf[static_cast<std::size_t>(k)]) << k;
    // Renumbering the kept list 1 2 4 6 8 10 12 14 16 18 19 20 maps 2, 4, 8, 12 and 18 to 2, 3, 5,
    // 7 and 10. The multipoint route 1, 6, 19 becomes 1, 4, 11 and free goal 20 becomes 12.
    EXPECT_EQ(t, (XcRoute{2, 3, 5, 7, 10}));
    EXPECT_EQ(xc.FreeGoalIdx, 12);
    // An unset index stays 0 rather than being mapped to a fix.
    EXPECT_EQ(xc.FreeStartIdx, 0);
    EXPECT_EQ(xc.MultiRoute, (std::vector<int>{1, 4, 11}));
    EXPECT_EQ(mapSources().Triangle.Tp3, 7);
    EXPECT_EQ(mapSources().MultiRoute, xc.MultiRoute);
    EXPECT_EQ(lat(xc.MultiRoute[1]), multiLat);
    EXPECT_EQ(f.Label1->text(), QStringLiteral("reduziert auf 12 Track-Punkte"));
    EXPECT_EQ(ran.value(QLatin1String(MainCommands::KarteZeichnen)), 1);
}

TEST_F(XcCommandsTest, BestTurnpointsAsksForTheirNumberAndDrawsTheRoute)
{
    TMainForm &f = start();
    countMapCommands();
    // 10 km out in 101 fixes and 4 km back.
    loadNorthward(141, 10, [](int i) { return i <= 101 ? (i - 1) * 0.1 : 10 - (i - 101) * 0.1; });
    f.Farbkeil->show();

    int shownValue = -1;
    prompt().onDialog(QStringLiteral("TFormInputN"), [&](QDialog &d) {
        auto *spin = d.findChild<QSpinBox *>(QStringLiteral("SpinEdit1"));
        shownValue = spin->value();
        spin->setValue(3);
        d.findChild<QPushButton *>(QStringLiteral("BitBtnOK"))->click();
        return d.result();
    });
    entry("N10Wendepunkte1")->setEnabled(true);
    entry("N10Wendepunkte1")->trigger();

    // The dialog opens at 10. The entered 3 is then stored under nTurnpoints.
    EXPECT_EQ(shownValue, 10);
    EXPECT_EQ(xcResult().MultiRoute, (std::vector<int>{1, 101, 141}));
    EXPECT_EQ(store().ReadInteger(QLatin1String(SettingsKeys::Experimental::Section),
                                  QLatin1String(SettingsKeys::Experimental::nTurnpoints), 0),
              3);
    EXPECT_EQ(ran.value(QStringLiteral("MultipunktWeg1")), 1);
    EXPECT_EQ(ran.value(QLatin1String(MainCommands::KarteInhaltZeichnen)), 1);
    EXPECT_TRUE(f.LabelProgress->isHidden());
    EXPECT_FALSE(f.Farbkeil->isHidden());

    // Cancel, the close box, 0 and 1 compute nothing and leave the route.
    const std::function<int(QDialog &)> answers[] = {
        [](QDialog &d) {
            d.findChild<QPushButton *>(QStringLiteral("BitBtnCancel"))->click();
            return d.result();
        },
        [](QDialog &) { return int(QDialog::Rejected); },
        [](QDialog &d) {
            d.findChild<QSpinBox *>(QStringLiteral("SpinEdit1"))->setValue(1);
            d.findChild<QPushButton *>(QStringLiteral("BitBtnOK"))->click();
            return d.result();
        },
    };
    // Each answer must leave the earlier route, the single multipoint drawing and the progress
    // display as they were, with the colour scale still shown.
    for (const auto &answer : answers) {
        prompt().onDialog(QStringLiteral("TFormInputN"), answer);
        entry("N10Wendepunkte1")->trigger();
        EXPECT_EQ(xcResult().MultiRoute, (std::vector<int>{1, 101, 141}));
        EXPECT_EQ(ran.value(QStringLiteral("MultipunktWeg1")), 1);
        EXPECT_TRUE(f.LabelProgress->isHidden());
        EXPECT_TRUE(f.ProgressBar1->isHidden());
        EXPECT_FALSE(f.Farbkeil->isHidden());
    }
    // After the last answer, InputNResult holds 1, the number confirmed with OK.
    EXPECT_EQ(InputNResult(), 1);
}

} // namespace
