// The scoring commands of the main window: task scoring when a track is
// opened with a task active (report, pilot choice, "=> Race"), the
// Ostrawind race with its marks and results window, the Eggishorn Cup and
// the UL 2003 evaluation.

#include "flightfixture.h"
#include "mainwindowfixture.h"

#include "../competition/recordingrace.h"
#include "mainprogram/competition/formwettkampf.h"
#include "mainprogram/competition/formxls.h"
#include "mainprogram/competition/leaguerules.h"
#include "mainprogram/competition/xlsworkbook.h"
#include "mainprogram/flight/settingskeys/ostrawindline.h"
#include "mainprogram/flight/xcresult.h"
#include "mainprogram/map/mapsources.h"
#include "mainprogram/map/resultlegs.h"
#include "mainprogram/map/timage.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <cmath>

namespace {

constexpr double DegPerKm = 1.0 / 111.195;

class ScoringCommandsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ResetMapSources();
        xlsHandOver() = XlsHandOver{};
        m_factory = raceConnectorFactory();
    }
    void TearDown() override
    {
        raceConnectorFactory() = m_factory;
        MainWindowTest::TearDown();
    }

    // A task around the first fix of the flight: take-off there, all day.
    static void taskAroundFirstFix(int type)
    {
        CompetitionState &s = competitionState();
        s = CompetitionState{};
        TTurnpoint p;
        p.Kind = KindTakeOff;
        p.Radius = 400;
        p.CloseTime = rtl::EncodeTime(23, 59, 0, 0);
        p.Wpt.Name = QStringLiteral("TO");
        AppendTaskPoint(s, p);
        s.TaskType = type;
        s.TaskStopTime = rtl::EncodeTime(23, 59, 59, 0);
        s.TaskActive = true;
        s.RacePilotList = {QStringLiteral("12 Huber, Franz"), QStringLiteral("237 Meier, Anna")};
    }

    RaceConnectorFactory m_factory;
};

} // namespace

TEST_F(ScoringCommandsTest, OpeningATrackWithATaskActiveScoresIt)
{
    VTX_REQUIRE_TESTDATA(path, "igc/0237.igc");
    // The task: take-off at the flight's first fix, on its own date.
    LoadedFlight probe;
    ReadTrackFile(path, probe);
    ASSERT_GT(probe.TrackPointCount, 10);
    taskAroundFirstFix(TaskFreeDistance);
    CompetitionState &s = competitionState();
    s.TaskPoints[1].Wpt.Lat = probe.TrackLat[1];
    s.TaskPoints[1].Wpt.Lon = probe.TrackLon[1];
    s.TaskDateUtc = std::floor(probe.TrackTime[1]);
    TMainForm &f = start({path});
    // The main window's start sets the library connector; this test records.
    raceConnectorFactory() = [] { return std::unique_ptr<RaceConnector>(std::make_unique<RecordingRace>()); };
    ASSERT_EQ(loadedFlight().TrackPointCount, probe.TrackPointCount);
    const QString report = f.RichEdit1->toPlainText();
    EXPECT_TRUE(report.startsWith("Taskwertung:\n\nStartzeit:")) << report.toStdString();
    EXPECT_TRUE(report.contains("Wertungsstrecke: ")) << report.toStdString();
    EXPECT_TRUE(f.RichEdit1->isVisibleTo(&f));
    EXPECT_FALSE(f.Wertung->isVisibleTo(&f));
    // "0237.igc" is pilot 237.
    EXPECT_EQ(f.ComboBoxPilots->currentText(), "237 Meier, Anna");
    EXPECT_TRUE(f.ComboBoxPilots->isVisibleTo(&f));
    EXPECT_TRUE(f.bnExpPilRace->isVisibleTo(&f));
    EXPECT_TRUE(f.bnNextPilot->isVisibleTo(&f));
    EXPECT_EQ(s.TakeoffIdx, 1);
    EXPECT_EQ(s.TaskReachedIdx.at(1), 1);

    // The map's task overlay reads the open task and the reached point.
    const MapTaskData overlay = TaskOverlayData(s);
    EXPECT_EQ(overlay.TaskPointCount(), 1);
    EXPECT_EQ(overlay.TaskReachedIdx.at(1), 1);

    // "=> Race" sends the result of the chosen pilot.
    prompt().clear();
    f.bnExpPilRace->click();
    EXPECT_EQ(prompt().texts(), QStringList{"Pilot Nr. 237: zur Datenbank übertragen"});

    // The reset forgets the result.
    f.bnNextPilot->click();
    EXPECT_EQ(s.TakeoffIdx, 0);
    EXPECT_TRUE(s.TaskReachedIdx.empty());
}

// Three optimised turnpoints on a track of more than 3000 fixes: the loaded
// track itself is halved by the track halving command, which keeps the
// optimiser's route fixes and the automatic start, before it is scored.
TEST_F(ScoringCommandsTest, ThreeOptimisedTurnpointsHalveTheLoadedTrackFirst)
{
    TMainForm &f = start();
    // 30 km east in 2000 fixes, then 20 km north in 1500, two seconds apart.
    const double kmPerLonDeg = 111.195 * std::cos(47 * DegToRad);
    LoadSyntheticFlight(3500, [&](int i) {
        SyntheticFix x;
        x.lonDeg = 11 + std::min(i - 1, 1999) * (30.0 / 1999) / kmPerLonDeg;
        x.latDeg = 47 + std::max(i - 2000, 0) * (20.0 / 1500) * DegPerKm;
        x.seconds = 2.0 * (i - 1);
        return x;
    });
    LoadedFlight &flight = loadedFlight();
    XcResult &xc = xcResult();
    xc.FaiTp2Idx = 1000;            // even fixes, which a halving drops unless named
    flight.AutoStartPoint = 1202;
    const double routeLat = flight.TrackLat[1000], routeLon = flight.TrackLon[1000];
    const double startLon = flight.TrackLon[1202];

    taskAroundFirstFix(TaskThreeOptimised);
    CompetitionState &s = competitionState();
    s.TaskPoints[1].Wpt.Lat = flight.TrackLat[1];
    s.TaskPoints[1].Wpt.Lon = flight.TrackLon[1];
    TTurnpoint goal = s.TaskPoints[1];
    goal.Kind = KindSsEnd;
    goal.Wpt.Lat = flight.TrackLat[3500];
    goal.Wpt.Lon = flight.TrackLon[3500];
    AppendTaskPoint(s, goal);
    s.TaskDateUtc = std::floor(flight.TrackTime[1]);
    runCommand(QLatin1String(MainCommands::Taskwertung1Click));

    ASSERT_LE(flight.TrackPointCount, OptimisedHalvingLimit);
    EXPECT_GT(flight.TrackPointCount, OptimisedHalvingLimit / 2);
    EXPECT_EQ(f.Label1->text(), QStringLiteral("reduziert auf %1 Track-Punkte").arg(flight.TrackPointCount));
    EXPECT_EQ(flight.TrackLat[xc.FaiTp2Idx], routeLat);
    EXPECT_EQ(flight.TrackLon[xc.FaiTp2Idx], routeLon);
    EXPECT_EQ(flight.TrackLon[flight.AutoStartPoint], startLon);
    for (const int i : {s.OptTp1Idx, s.OptTp2Idx, s.OptTp3Idx, s.OptTp4Idx, s.TakeoffIdx, s.TaskLastPoint}) {
        EXPECT_GE(i, 1);
        EXPECT_LE(i, flight.TrackPointCount);
    }
    EXPECT_NEAR(s.ResultDistance, 50, 0.5);
    EXPECT_TRUE(f.RichEdit1->toPlainText().contains("Entfernung Schenkel 4: "));
}

TEST_F(ScoringCommandsTest, OstrawindRaceFromTheMarksToTheWorkbook)
{
    using namespace SettingsKeys;
    const QString section = QLatin1String(Ostrawindline::Section);
    store().WriteString(section, QLatin1String(Ostrawindline::Start_Latitude), QStringLiteral("47.0"));
    store().WriteString(section, QLatin1String(Ostrawindline::Start_Longitude), QStringLiteral("11.0"));
    store().WriteString(section, QLatin1String(Ostrawindline::Goal_Latitude), QStringLiteral("47.0"));
    store().WriteString(section, QLatin1String(Ostrawindline::Goal_Longitude), QStringLiteral("11.0"));
    const QString workbook = dir.file("race.xlsx");
    store().WriteString(section, QLatin1String(Ostrawindline::XLS_Datei), workbook);
    start();
    EXPECT_FALSE(entry("OstrawindlineFliegen1")->isVisible());

    // Walk 2 km north in 30 minutes, fly 18 km on, fly back home.
    LoadSyntheticFlight(80, [](int i) {
        SyntheticFix x;
        const double km = i <= 41 ? (i - 1) * 0.05 : i <= 60 ? 2 + (i - 41) * (18.0 / 19) : 20 - (i - 60) * 1.0;
        x.latDeg = 47 + km * DegPerKm;
        x.seconds = i <= 41 ? (i - 1) * 45.0 : 1800 + (i - 41) * 60.0;
        return x;
    });
    mapState().MarkedPoint = 42;
    runCommand(QStringLiteral("OstrawindlineFliegen1"));
    EXPECT_EQ(loadedFlight().TrackLegMark[42], MarkFly);

    bool exported = false;
    prompt().clear();
    prompt().onDialog(QStringLiteral("TFormXLS"), [&](QDialog &d) {
        auto &form = static_cast<TFormXLS &>(d);
        EXPECT_TRUE(form.Memo1->toPlainText().startsWith("Wertung Ostrawindline:\n"));
        form.btmExport->click();
        exported = QFileInfo::exists(workbook);
        EXPECT_TRUE(form.btmExport->isEnabled());
        return QDialog::Accepted;
    });
    runCommand(QStringLiteral("Ostrawindline1"));
    EXPECT_TRUE(exported);
    EXPECT_TRUE(prompt().texts().isEmpty()) << prompt().texts().join('|').toStdString();
    EXPECT_EQ(xlsHandOver().XlsCells.value(1), "20.00");
    // Flown out from the mark and carried on home from the turning point.
    EXPECT_EQ(xlsHandOver().XlsCells.value(2), "2");
    EXPECT_EQ(competitionState().OstrawindTurnIdx, 60);
    EXPECT_EQ(competitionState().OstrawindHomeIdx, 80);
    // The marks are offered from the first race on.
    EXPECT_TRUE(entry("OstrawindlineLaufen1")->isVisible());

    // A file of that name that is no workbook stays as it is.
    const QByteArray text("not a workbook");
    const QString other = dir.write("other.xlsx", text);
    store().WriteString(section, QLatin1String(Ostrawindline::XLS_Datei), other);
    prompt().clear();
    prompt().onDialog(QStringLiteral("TFormXLS"), [&](QDialog &d) {
        static_cast<TFormXLS &>(d).btmExport->click();
        return QDialog::Accepted;
    });
    runCommand(QStringLiteral("Ostrawindline1"));
    EXPECT_EQ(prompt().texts(), QStringList{"Error while exporting data to Excel"});
    EXPECT_EQ(testkit::readFile(other), text);
}

TEST_F(ScoringCommandsTest, OstrawindOnTooFewFixesSaysSo)
{
    start();
    LoadSyntheticFlight(5, [](int i) {
        SyntheticFix x;
        x.seconds = i * 60.0;
        return x;
    });
    prompt().clear();
    runCommand(QStringLiteral("Ostrawindline1"));
    ASSERT_EQ(prompt().texts().size(), 1);
    EXPECT_TRUE(prompt().texts().first().endsWith("Die Berechnung wird abgebrochen!"));
    EXPECT_TRUE(prompt().dialogsRun.isEmpty());
}

TEST_F(ScoringCommandsTest, EggishornCupShowsTheVerdictAndTheRoute)
{
    start();
    // From the start cylinder 5 km north and back to the goal cylinder.
    LoadSyntheticFlight(21, [](int i) {
        SyntheticFix x;
        const double km = i <= 11 ? (i - 1) * 0.5 : 5 - (i - 11) * 0.5;
        const double t = (i - 1) / 20.0;
        x.latDeg = EggishornStartLatDeg + km * DegPerKm + (EggishornGoalLatDeg - EggishornStartLatDeg) * t;
        x.lonDeg = EggishornStartLonDeg + (EggishornGoalLonDeg - EggishornStartLonDeg) * t;
        x.seconds = i * 60.0;
        return x;
    });
    entry("freieStrecke1")->setEnabled(true);
    entry("freieStrecke1")->setChecked(true);
    prompt().clear();
    entry("EggishornCup1")->trigger();
    EXPECT_TRUE(competitionState().EggishornMode);
    EXPECT_FALSE(entry("freieStrecke1")->isChecked());
    ASSERT_EQ(prompt().texts().size(), 1);
    const QStringList lines = prompt().texts().first().split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.value(0), "Wertung im Eggishorn-Cup:");
    EXPECT_EQ(lines.value(1), "Startzylinder: gültig");
    EXPECT_EQ(lines.value(2), "Zielzylinder: gültig");
    EXPECT_TRUE(lines.value(3).startsWith("Wertungsstrecke ")) << lines.join('|').toStdString();
}

TEST_F(ScoringCommandsTest, Ul2003AsksForTwoFixNumbers)
{
    TMainForm &f = start();
    LoadSyntheticFlight(11, [](int i) {
        SyntheticFix x;
        x.latDeg = 47 + (i - 1) * DegPerKm;
        x.seconds = i * 60.0;
        return x;
    });
    entry("AuswertungUL2003Beilrode1")->setVisible(true);
    prompt().answerText(QStringLiteral("2"));
    prompt().answerText(QStringLiteral("4"));
    entry("AuswertungUL2003Beilrode1")->trigger();
    EXPECT_EQ(f.Label1->text(), "Gesamtlänge des Tracks [km]: 3.000");

    // Cancelled boxes answer with their defaults: every leg.
    entry("AuswertungUL2003Beilrode1")->trigger();
    EXPECT_EQ(f.Label1->text(), "Gesamtlänge des Tracks [km]: 10.000");

    // A number that is no integer is reported and changes nothing.
    prompt().clear();
    prompt().answerText(QStringLiteral("zwei"));
    entry("AuswertungUL2003Beilrode1")->trigger();
    EXPECT_EQ(f.Label1->text(), "Gesamtlänge des Tracks [km]: 10.000");
    EXPECT_EQ(prompt().texts().size(), 1);
}
