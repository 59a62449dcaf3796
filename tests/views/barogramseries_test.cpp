/*
 * Tests of the barogram's series, axis scales, circle analysis, view navigation and point text,
 * each on a flight built by the fixture. Every test starts and ends with ResetViews, so the loaded
 * flight and barogrammState are empty between tests. Most tests load a track, write TrackVario or
 * TrackAlt directly, then call BaroScale, BuildBaroSeries or RebuildBarogram. These read the
 * loaded flight and write the series, colours and state back into it.
 */
#include "flightfixture.h"

#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/views/barogramchart.h"
#include "mainprogram/views/barogramseries.h"
#include "platform/codepage.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <cmath>
#include <gtest/gtest.h>

namespace {

class BarogramSeries : public ::testing::Test {
protected:
    void SetUp() override { ResetViews(); }
    void TearDown() override { ResetViews(); }
};

// Fix i lies (i - 1) * step seconds after the first and 1e-4 degrees further north, so times rise
// strictly and no two positions repeat; altitudes keep the SyntheticFix defaults.
void loadLine(int n, double step = 1)
{
    LoadSyntheticFlight(n, [step](int i) {
        SyntheticFix f;
        f.seconds = (i - 1) * step;
        f.latDeg = 47 + i * 1e-4;
        return f;
    });
}

} // namespace

TEST_F(BarogramSeries, ScalesFollowTheDecadeRule)
{
    // A series in TrackVario over all fixes, and the scale of one graph.
    struct Case {
        const char *name;
        BaroGraph graph;
        std::vector<double> values;
        double lowerValue, upperValue;   // axis ends in the series' unit
        double step;                     // grid step in that unit
    };
    const Case cases[] = {
        {"vario 3.2 / -4.5", BaroGraph::Vario, {0, 3.2, -4.5, 1, 0}, -5, 4, 1},
        {"vario only sinking", BaroGraph::Vario, {0, -2.5, -1, 0, 0}, -3, 2, 1},
        {"ground speed 95", BaroGraph::GSpeed, {0, 95, 40, 12, 0}, 0, 100, 20},
        {"baro 2450 m", BaroGraph::Baro, {2450, 2450, 1800, 1200, 1200}, 0, 3000, 1000},
    };
    for (const Case &c : cases) {
        // Each case reloads the track, so values of the previous case do not carry over.
        loadLine(int(c.values.size()));
        LoadedFlight &lf = loadedFlight();
        for (size_t i = 0; i < c.values.size(); ++i) {
            // The track arrays are indexed from 1, so value i goes to fix i + 1.
            lf.TrackVario[i + 1] = c.values[i];
            lf.TrackGnssAlt[i + 1] = -9999;   // far from the baro altitude: does not count
        }
        const AxisScale s = BaroScale(c.graph);
        ASSERT_TRUE(s.Valid) << c.name;
        EXPECT_DOUBLE_EQ(s.Lower * s.Decade(), c.lowerValue) << c.name;
        EXPECT_DOUBLE_EQ(s.Upper * s.Decade(), c.upperValue) << c.name;
        EXPECT_DOUBLE_EQ(s.Step * s.Decade(), c.step) << c.name;
        EXPECT_DOUBLE_EQ(s.Range, c.upperValue - c.lowerValue) << c.name;
    }
}

TEST_F(BarogramSeries, VarioGridRunsFromBottomToTopLessOneStep)
{
    loadLine(5);
    LoadedFlight &lf = loadedFlight();
    const double v[] = {0, 3.2, -4.5, 0, 0};
    for (int i = 1; i <= 5; ++i)
        lf.TrackVario[i] = v[i - 1];
    const AxisScale s = BaroScale(BaroGraph::Vario);
    EXPECT_EQ(s.Exponent, 0);
    // With the axis from -5 to 4 and step 1, grid lines run from index -5 up to 3, one step short
    // of the top.
    EXPECT_EQ(s.FirstGridIndex(), -5);
    EXPECT_EQ(s.LastGridIndex(), 3);
}

// Altitudes of 0 give a baro maximum below 100, which the scale raises to 100, with exponent 2 and
// a range of 200.
TEST_F(BarogramSeries, FlatTrackRaisesTheBaroMaximumTo100)
{
    LoadSyntheticFlight(50, [](int i) {
        SyntheticFix f;
        f.seconds = i;
        f.alt = 0;
        f.gnssAlt = 30;   // within 400 m of the baro altitude: counts
        f.ground = 20;
        return f;
    });
    BuildBaroSeries(BaroGraph::Baro, 1);
    const AxisScale s = BaroScale(BaroGraph::Baro);
    ASSERT_TRUE(s.Valid);
    EXPECT_EQ(s.Max, 100);
    EXPECT_EQ(s.Exponent, 2);
    EXPECT_DOUBLE_EQ(s.Range, 200);
}

TEST_F(BarogramSeries, NoSpreadOrTooFewFixesGiveNoGraph)
{
    // Twenty equal vario values leave no spread, so no scale can be made.
    loadLine(20);
    LoadedFlight &lf = loadedFlight();
    for (int i = 1; i <= 20; ++i)
        lf.TrackVario[i] = 0;
    EXPECT_FALSE(BaroScale(BaroGraph::Vario).Valid);

    // A single fix gives no graph even with differing values, and the previous loadLine is
    // replaced, so lf still refers to the reset flight.
    loadLine(1);
    lf.TrackVario[1] = 5;
    lf.TrackGnssAlt[1] = lf.TrackAlt[1] = 800;
    EXPECT_FALSE(BaroScale(BaroGraph::Baro).Valid);

    QImage image(300, 200, QImage::Format_RGB32);
    // The invalid scale is stored in the state before drawing, so the painter must cope with it
    // and leave the centre white.
    barogrammState().Scale = BaroScale(BaroGraph::Baro);
    DrawBarogram(image, BaroGraph::Baro);   // white, no division by the empty view
    EXPECT_EQ(image.pixel(150, 100), QColor(Qt::white).rgb());
}

TEST_F(BarogramSeries, VarioOfEqualTimesIsZeroAndNeverDividesByZero)
{
    // Fix 12 shares its time with fix 13; fix 15 is invalid, so 14 climbs to
    // 16, which has the same time as 14.
    LoadSyntheticFlight(20, [](int i) {
        SyntheticFix f;
        f.seconds = i;
        if (i == 13)
            f.seconds = 12;
        if (i == 16)
            f.seconds = 14;
        f.alt = 1000 + 10 * i;
        f.valid = i != 15;
        return f;
    });
    BuildBaroSeries(BaroGraph::Vario, 1);
    const LoadedFlight &lf = loadedFlight();
    // Each fix climbs 10 m in 1 s, so 10 m/s is the rate expected at fix 11. Fixes 1 to 9 and the
    // last fix stay 0, and the fixes with repeated times give 0 instead of a division by zero.
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(lf.TrackVario[i], 0);
    EXPECT_NEAR(lf.TrackVario[11], 10, 1e-5);
    EXPECT_EQ(lf.TrackVario[12], 0);
    EXPECT_EQ(lf.TrackVario[14], 0);
    EXPECT_EQ(lf.TrackVario[15], lf.TrackVario[14]);   // invalid: keeps the value before
    EXPECT_EQ(lf.TrackVario[20], 0);
    // Besides the exact values, no fix may end with an infinity or NaN from a zero time step.
    for (int i = 1; i <= 20; ++i)
        EXPECT_TRUE(std::isfinite(lf.TrackVario[i])) << i;
}

TEST_F(BarogramSeries, ClockwiseCirclesOf20sAreFoundAndPaintedGreen)
{
    // 300 fixes at 1 Hz hold 15 circles of 20 s; at least 12 must be found.
    LoadCirclingFlight(300, 20, true);
    BaroRebuild r;
    r.Graph = BaroGraph::Heading;
    RebuildBarogram(r);
    ASSERT_TRUE(r.CirclesAnalysed);
    const BarogrammState &st = barogrammState();
    EXPECT_GE(st.RightCircleCount, 12);
    EXPECT_EQ(st.LeftCircleCount, 0);
    EXPECT_TRUE(st.TurnColouring);
    EXPECT_TRUE(r.ColourButtonShown);
    EXPECT_TRUE(st.GraphTitle.startsWith("Heading  R: " + QString::number(st.RightCircleCount) + " (20.0s)  L: 0"))
        << qPrintable(st.GraphTitle);
    const LoadedFlight &lf = loadedFlight();
    // Fix 150 lies inside the circling, so it carries the right-turn colour.
    EXPECT_EQ(lf.TrackColors2[150], ColorGreen);

    const CircleAnalysis a = AnalyseCircles();
    for (const CircleRecord &c : a.Circles) {
        EXPECT_TRUE(c.Right);
        EXPECT_NEAR(c.Duration, 20, 0.3) << c.Start;
    }
    // The report names the caption and lists every circle.
    QStringList report;
    ASSERT_TRUE(rtl::ReadTextFile(r.ReportFile, report));
    // The report holds one caption line plus one line per circle, so its size is the circle count
    // plus one.
    EXPECT_EQ(report.size(), st.RightCircleCount + 1);
    EXPECT_TRUE(report.at(1).startsWith("1. Kreis rechts n: ")) << qPrintable(report.at(1));
    EXPECT_TRUE(report.at(1).contains("Kreisdauer[sec]: 20.")) << qPrintable(report.at(1));
}

TEST_F(BarogramSeries, AnticlockwiseCirclesAreLeftAndRed)
{
    // 200 s of 25 s circles hold 8 turns; at least 6 must be found, all to the left.
    LoadCirclingFlight(200, 25, false);
    BuildBaroSeries(BaroGraph::Heading, 1);
    ASSERT_TRUE(CircleAnalysisApplies());
    const CircleAnalysis a = AnalyseCircles();
    EXPECT_EQ(a.RightCount, 0);
    EXPECT_GE(a.LeftCount, 6);
    EXPECT_NEAR(a.MeanLeft(), 25, 0.3);
    EXPECT_EQ(loadedFlight().TrackColors2[100], ColorRed);
}

TEST_F(BarogramSeries, ShortOrSparseTracksRunNoCircleAnalysis)
{
    // 35 fixes are too few for the analysis, so neither the result nor the colour button appears.
    LoadCirclingFlight(35, 20, true);
    BaroRebuild r;
    r.Graph = BaroGraph::Heading;
    RebuildBarogram(r);
    EXPECT_FALSE(r.CirclesAnalysed);
    EXPECT_FALSE(r.ColourButtonShown);

    loadLine(100, 10);   // enough fixes, but logged every 10 s
    BuildBaroSeries(BaroGraph::Heading, 1);
    EXPECT_FALSE(CircleAnalysisApplies());
}

TEST_F(BarogramSeries, UnwritableCircleReportIsReportedAndTheAnalysisStands)
{
    LoadCirclingFlight(120, 20, true);
    QFile::remove(CircleReportFile());
    // A folder at the report path makes writing the file fail.
    ASSERT_TRUE(QDir().mkpath(CircleReportFile()));   // a folder where the file should go
    BaroRebuild r;
    r.Graph = BaroGraph::Heading;
    RebuildBarogram(r);
    // The folder is removed before the checks, so a failed expectation cannot leave it for later
    // tests.
    QDir(CircleReportFile()).removeRecursively();
    EXPECT_TRUE(r.CirclesAnalysed);
    // On failure ReportFile stays empty and ReportError names the file, while the circle counts
    // from the analysis remain.
    EXPECT_TRUE(r.ReportFile.isEmpty());
    EXPECT_TRUE(r.ReportError.contains("~Kreise.txt")) << qPrintable(r.ReportError);
    EXPECT_GT(barogrammState().RightCircleCount, 3);
}

TEST_F(BarogramSeries, SmoothedSeriesSurvivesExactlyOneRebuild)
{
    loadLine(5);
    BaroRebuild r;
    r.Graph = BaroGraph::Baro;
    LoadedFlight &lf = loadedFlight();
    for (int i = 1; i <= 5; ++i)
        lf.TrackAlt[i] = i == 3 ? 1300 : 1000;
    RebuildBarogram(r);
    SmoothSeries(lf.TrackVario, 5);
    EXPECT_DOUBLE_EQ(lf.TrackVario[2], 1100);
    EXPECT_DOUBLE_EQ(lf.TrackVario[3], 1100);
    SmoothSeries(lf.TrackVario, 5);   // smooths the smoothed values
    EXPECT_DOUBLE_EQ(lf.TrackVario[2], (1000 + 1100 + 1100) / 3.0);
    EXPECT_DOUBLE_EQ(lf.TrackVario[3], (1100 + 1100 + 1100) / 3.0);

    // With PolarSmoothed set, the rebuild gives the smoothed 1100 rather than the raw 1300 and
    // clears the flag, so only the following rebuild returns to the raw altitude.
    barogrammState().PolarSmoothed = true;
    RebuildBarogram(r);
    EXPECT_DOUBLE_EQ(lf.TrackVario[3], 1100);
    EXPECT_FALSE(barogrammState().PolarSmoothed);
    RebuildBarogram(r);
    EXPECT_DOUBLE_EQ(lf.TrackVario[3], 1300);
}

TEST_F(BarogramSeries, FlightTitleGoesIntoTheCaptionOnce)
{
    loadLine(5);
    BaroRebuild r;
    r.Caption = "Extra Grafiken für X";
    // The second rebuild must not append the pilot and date a second time.
    RebuildBarogram(r);
    RebuildBarogram(r);
    EXPECT_EQ(r.Caption, "Extra Grafiken für X         Test Pilot   1.7.2023");
}

TEST_F(BarogramSeries, ZoomAndPanKeepTheViewInsideTheFlight)
{
    struct Step {
        const char *name;
        int n, first, last;
        void (*command)();
        int wantFirst, wantLast;
    };
    // Each row sets the view from first to last on n fixes, runs one command and expects the new
    // ends. Zoom in on 11 to 51 halves the span of 40 to 11 to 31. Pan right on 41 to 81 keeps the
    // span of 40 and stops at fix 100. The wheel moves 1 to 51 by a tenth of 50, to 6 to 56. A
    // view of 0 to 0 after a reset is repaired by zoom all.
    const Step steps[] = {
        {"zoom in on 3 points", 3, 1, 3, BaroZoomIn, 1, 2},
        {"zoom in on 2 points keeps 2", 2, 1, 2, BaroZoomIn, 1, 2},
        {"zoom in halves", 100, 11, 51, BaroZoomIn, 11, 31},
        {"zoom out stops at the end", 100, 41, 81, BaroZoomOut, 41, 100},
        {"zoom all", 100, 41, 81, BaroZoomAll, 1, 100},
        {"pan right stops at the end", 100, 41, 81, BaroPanRight, 60, 100},
        {"pan left stops at the start", 100, 21, 61, BaroPanLeft, 1, 41},
        {"wheel down moves a tenth", 100, 1, 51, [] { BaroWheel(true); }, 6, 56},
        {"wheel up at the start stays", 100, 3, 53, [] { BaroWheel(false); }, 3, 53},
        {"stale view of a reset", 100, 0, 0, BaroZoomAll, 1, 100},
    };
    for (const Step &s : steps) {
        loadLine(s.n);
        LoadedFlight &lf = loadedFlight();
        lf.BaroViewFirst = s.first;
        lf.BaroViewLast = s.last;
        s.command();
        EXPECT_EQ(lf.BaroViewFirst, s.wantFirst) << s.name;
        EXPECT_EQ(lf.BaroViewLast, s.wantLast) << s.name;
    }
}

TEST_F(BarogramSeries, PointUnderTheMouseAndTimeLabelSpacing)
{
    loadLine(101);
    // A 1000 x 500 picture leaves a plot area 900 wide starting at x = 100.
    const BaroGeometry g = BaroGeometryFor(1000, 500);
    EXPECT_EQ(g.AreaWidth, 900);
    EXPECT_EQ(g.LeftMargin, 100);
    EXPECT_EQ(BaroPointAt(g, 100), 1);
    // x = 550 is halfway across the area, so 1 + 450 / 900 * 100 gives fix 51; x values past the
    // end clamp to the last fix 101.
    EXPECT_EQ(BaroPointAt(g, 550), 51);
    EXPECT_EQ(BaroPointAt(g, 5000), 101);
    EXPECT_EQ(BaroPointX(g, 101, 1, 101), 1000);

    // More fixes in view give shorter spacing, from 120 at 200 fixes down to 5 at 901.
    EXPECT_EQ(TimeLabelSpacing(200), 120);
    EXPECT_EQ(TimeLabelSpacing(281), 30);
    EXPECT_EQ(TimeLabelSpacing(401), 15);
    EXPECT_EQ(TimeLabelSpacing(451), 10);
    EXPECT_EQ(TimeLabelSpacing(901), 5);
}

TEST_F(BarogramSeries, PointInformationLine)
{
    loadLine(3);
    LoadedFlight &lf = loadedFlight();
    // Negating the longitude of fix 2 moves it west, so the line must say West rather than East.
    lf.TrackLon[2] = -lf.TrackLon[2];
    lf.TrackGnssAlt[2] = 1012;
    const QString baro = BaroPointInfo(2, BaroGraph::Baro);
    // Fix 2 lies 1 s after the start at 12:00 UTC.
    EXPECT_TRUE(baro.startsWith("Trackpunkt Nr. 2   01.07.2023  12:00:01.0    Nord: ")) << qPrintable(baro);
    EXPECT_TRUE(baro.contains("   West: 11°00.000'")) << qPrintable(baro);
    EXPECT_TRUE(baro.contains("Baro-Höhe: 1000m      GPS-Höhe: 1012m")) << qPrintable(baro);
    EXPECT_TRUE(baro.endsWith(QString(17, ' ')));
    BuildBaroSeries(BaroGraph::Vario, 1);
    // After BuildBaroSeries the level fix shows a vario of 0.0 m/s in the line.
    EXPECT_TRUE(BaroPointInfo(2, BaroGraph::Vario).contains("m   0.0  m/s  ")) << qPrintable(BaroPointInfo(2, BaroGraph::Vario));
}
