/*
 * Checks how the result legs found in a loaded flight are drawn and labelled, and how the task
 * overlay is drawn, using the map fixture's recording canvas. Each test loads a small fixture
 * flight and usually fits the map extent to it. It then either records the canvas operations that
 * a drawing call issues, or reads the label texts and the shared map state the call leaves behind.
 * The fixture class adds a hook that captures arrow requests instead of drawing them, so overlay
 * tests can count arrows and check their ends. It also adds a builder for task points.
 */
#include "mapfixture.h"

#include "mainprogram/map/resultlegs.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

using namespace mapfixture;

namespace {

class ResultLegs : public MapTest {
protected:
    // Draws with a recorder and counts the arrows the map asks for.
    std::vector<CanvasOp> DrawOverlay(const MapTaskData &task)
    {
        // A fresh recording for each call, so the returned operations hold only this overlay's
        // drawing.
        Recording r;
        DrawTaskOverlay(r.ctx, task);
        return r.ops;
    }
    void CountArrows()
    {
        // Replaces the map's arrow drawer for the rest of the test. Every arrow must ask for size
        // 14, angle 22 and a filled head, and only its tail and tip are kept in arrows.
        SetMapArrowDrawer([this](MapCanvas &, int32_t, int size, int angle, bool filled, QPoint tail, QPoint tip) {
            EXPECT_EQ(size, 14);
            EXPECT_EQ(angle, 22);
            EXPECT_TRUE(filled);
            arrows.emplace_back(tail, tip);
        });
    }
    // Centre and touch point are the same position, converted from degrees to radians. The radius
    // is 400, in the metres the huge-cylinder test also uses.
    static MapTaskPoint TaskPoint(double latDeg, double lonDeg, int kind = 3)
    {
        MapTaskPoint p;
        p.Lat = p.TouchLat = latDeg * DegToRad;
        p.Lon = p.TouchLon = lonDeg * DegToRad;
        p.Kind = kind;
        p.Radius = 400;
        return p;
    }
    std::vector<std::pair<QPoint, QPoint>> arrows;
};

TEST_F(ResultLegs, TriangleClosedAtTheStartShowsNoGap)
{
    SetFiveFixFlight();
    // Start and finish on one fix: the gap is 0.
    const MapRoute route{1, 2, 3, 5, 1};
    // Labels 1 to 5 describe the route points and labels 6 and 7 the totals. The route holds fix
    // numbers of the loaded flight, which the labels show in parentheses.
    const ResultLegTexts t = ResultLegLabels(route, ResultLegKind::Triangle, loadedFlight());
    ASSERT_TRUE(t.Label[6] && t.Label[7]);
    EXPECT_TRUE(t.Label[6]->endsWith(QStringLiteral(" - 0.000 km"))) << t.Label[6]->toStdString();
    EXPECT_TRUE(t.Label[7]->endsWith(QStringLiteral("% - 0.00%"))) << t.Label[7]->toStdString();
    // The three shares add up to 100 up to their rounding.
    const QStringList parts = t.Label[7]->split(QStringLiteral("% "));
    double sum = 0;
    for (int k = 0; k < 3; ++k)
        sum += parts[k].mid(k == 0 ? 0 : 2).toDouble();
    // A tolerance of 0.015 allows for three shares, each rounded to two decimals.
    EXPECT_NEAR(sum, 100, 0.015);
    EXPECT_TRUE(t.Label[1]->startsWith(QStringLiteral("StartP:  N 47")));
    EXPECT_TRUE(t.Label[2]->startsWith(QStringLiteral("WP1:  ")));
    EXPECT_TRUE(t.Label[4]->startsWith(QStringLiteral("WP3:  ")));
    // The finish is fix 1 again, so its label carries that fix's altitude, time and number.
    EXPECT_TRUE(t.Label[5]->endsWith(QStringLiteral("  1000m  10:00:00  (1)")));
}

TEST_F(ResultLegs, HemispheresAtTheEquatorAndPrimeMeridian)
{
    SetFlight({{0, 0, 500, 0}, {-1.5, -2.25, 600, 60}, {1.5, 2.25, 700, 120}});
    // A position of exactly zero latitude and longitude prints as S and W.
    EXPECT_EQ(LegPointText(1, 1, loadedFlight()),
              QStringLiteral("StartP:  S 0°00.000'  W 0°00.000'  500m  00:00:00  (1)"));
    // The first argument picks the label name (1 StartP, 3 WP2, 5 ZielP) and the second the fix.
    // Fix 2 at -1.5° and -2.25° prints as 1°30.000' and 2°15.000', since 0.5° is 30 minutes and
    // 0.25° is 15. Its time of 60 seconds shows as 00:01:00.
    EXPECT_EQ(LegPointText(3, 2, loadedFlight()),
              QStringLiteral("WP2:  S 1°30.000'  W 2°15.000'  600m  00:01:00  (2)"));
    EXPECT_EQ(LegPointText(5, 3, loadedFlight()),
              QStringLiteral("ZielP:  N 1°30.000'  E 2°15.000'  700m  00:02:00  (3)"));
}

TEST_F(ResultLegs, FreeDistanceLegsAndPoints)
{
    SetFiveFixFlight();
    FitExtent();
    Recording r;
    // A free distance draws one open green polyline of width 2 through all five route fixes. It
    // joins the four leg lengths with " + ", hence three separators.
    const ResultLegTexts t = DrawResultLegs(r.ctx, {1, 2, 3, 4, 5}, ResultLegKind::Free);
    EXPECT_FALSE(t.Label[7]);   // left as it is
    ASSERT_TRUE(t.Label[6]);
    EXPECT_EQ(t.Label[6]->count(QStringLiteral(" + ")), 3);
    ASSERT_EQ(r.ops.size(), 1u);
    EXPECT_EQ(r.ops[0].Kind, CanvasOpKind::Polyline);
    EXPECT_EQ(r.ops[0].Points.size(), 5u);
    EXPECT_EQ(r.ops[0].Pen.Color, MapColor::Green);
    EXPECT_EQ(r.ops[0].Pen.Width, 2);
    const MapState &s = mapState();
    // The drawn legs are also stored in the map state. LegPointAlt is indexed from 1, so [5] is
    // the fifth route point.
    EXPECT_EQ(s.Legs.LegPointCount, 5);
    EXPECT_FALSE(s.Legs.LegsClosed);
    EXPECT_EQ(s.Legs.LegPointAlt[5], 1400);

    // A triangle: green closed line through the turnpoints, red gap.
    r.ops.clear();
    // With route {1, 2, 3, 5, 4} the Fai kind draws a closed line through the three turnpoints
    // (four points, back to the first) and a separate red line for the gap.
    DrawResultLegs(r.ctx, {1, 2, 3, 5, 4}, ResultLegKind::Fai);
    ASSERT_EQ(r.ops.size(), 2u);
    EXPECT_EQ(r.ops[0].Points.size(), 4u);
    EXPECT_EQ(r.ops[1].Pen.Color, MapColor::Red);
    EXPECT_TRUE(s.Legs.LegsClosed);
    EXPECT_EQ(s.Legs.LegPointAlt[1], 1100);   // turnpoint 1 first, start and finish last
    EXPECT_EQ(s.Legs.LegPointAlt[4], 1000);
}

TEST_F(ResultLegs, NothingFoundDrawsNothing)
{
    SetFiveFixFlight();
    FitExtent();
    Recording r;
    for (ResultLegKind kind : {ResultLegKind::Triangle, ResultLegKind::Fai, ResultLegKind::Free}) {
        // An empty route still yields labels 1 to 7, each set but holding an empty string, for
        // every kind.
        const ResultLegTexts t = DrawResultLegs(r.ctx, MapRoute{}, kind);
        for (int k = 1; k <= 7; ++k) {
            ASSERT_TRUE(t.Label[k]);
            EXPECT_TRUE(t.Label[k]->isEmpty());
        }
    }
    // A triangle on one fix has no perimeter to share.
    EXPECT_TRUE(DrawResultLegs(r.ctx, {2, 2, 2, 2, 2}, ResultLegKind::Triangle).Label[7]->isEmpty());
    // None of these calls issued a canvas operation or stored any leg point.
    EXPECT_TRUE(r.ops.empty());
    EXPECT_EQ(mapState().Legs.LegPointCount, 0);

    // Through the content drawing: the ticked entry is reported, no legs.
    MapOptions tri;
    // With both options ticked, Draw reports Triangle as the shown kind, yet with no legs found
    // the state still holds zero points.
    tri.Dreieck1 = true;
    tri.freieStrecke1 = true;
    MapDrawResult drawn;
    Draw(tri, &drawn);
    ASSERT_TRUE(drawn.LegsShown);
    EXPECT_EQ(*drawn.LegsShown, ResultLegKind::Triangle);
    EXPECT_EQ(mapState().Legs.LegPointCount, 0);
}

TEST_F(ResultLegs, MissedTurnpointDistanceRoundsHalvesUp)
{
    // The missed distance is rounded to whole metres, 123.5 giving 124, while the best distance
    // keeps two decimals: 12.345 km shows as 12.35.
    EXPECT_EQ(MissedDistanceText(123.4), QStringLiteral(" r + 123 m "));
    EXPECT_EQ(MissedDistanceText(123.5), QStringLiteral(" r + 124 m "));
    EXPECT_EQ(MissedDistanceText(0), QStringLiteral(" r + 0 m "));
    EXPECT_EQ(BestDistanceText(12.345), QStringLiteral(" 12.35 km "));
}

TEST_F(ResultLegs, TaskArrowsByType)
{
    SetFiveFixFlight();
    FitExtent();
    CountArrows();
    MapTaskData task;
    task.TaskActive = true;
    task.TaskPoints.push_back(TaskPoint(47.00, 9.00, 1));
    task.TaskPoints.push_back(TaskPoint(47.02, 9.03));
    task.TaskPoints.push_back(TaskPoint(47.04, 9.00, 4));
    // Types 0 and 1 draw alike: one arrow for each consecutive pair of the three task points, and
    // a clear blue ring around each point.
    for (int type : {0, 1}) {
        arrows.clear();
        task.TaskType = type;
        const auto ops = DrawOverlay(task);
        EXPECT_EQ(arrows.size(), 2u);   // between the touch points
        int cylinders = 0;
        for (const CanvasOp &op : ops)
            cylinders += op.Kind == CanvasOpKind::Ellipse && op.Brush.Clear && op.Pen.Color == MapColor::Blue;
        EXPECT_EQ(cylinders, 3);
    }
    // Cats cradle: only the order of the reached points.
    arrows.clear();
    // Under type 4 the reached entries drive the arrows. With two reached, the single arrow's tail
    // is at the third task point (47.04°, 9.00°).
    task.TaskType = 4;
    task.TaskReachedCount = 2;
    task.TaskReachedTp = {0, 3, 2};
    task.TaskReachedIdx = {0, 5, 3};
    DrawOverlay(task);
    ASSERT_EQ(arrows.size(), 1u);
    // Projection().xy takes longitude first, in radians.
    EXPECT_EQ(arrows[0].first, mapState().Projection().xy(9.00 * DegToRad, 47.04 * DegToRad));
}

TEST_F(ResultLegs, CatsCradleWithoutReachedPoints)
{
    SetFiveFixFlight();
    FitExtent();
    CountArrows();
    MapTaskData task;
    task.TaskActive = true;
    task.TaskType = 4;
    task.TaskPoints.push_back(TaskPoint(47.00, 9.00));
    task.FreeDistIdx = 4;
    task.FreeDistKm = 3.5;
    // Without reached points, type 4 draws no arrow and no free distance text, although
    // FreeDistIdx lies within the five-fix track.
    const auto ops = DrawOverlay(task);
    EXPECT_TRUE(arrows.empty());
    EXPECT_TRUE(TextsStartingWith(ops, QStringLiteral(" 3.50 km")).empty());
}

TEST_F(ResultLegs, ScoringMarks)
{
    SetFiveFixFlight();
    FitExtent();
    MapTaskData task;
    task.TaskActive = true;
    task.TaskType = 2;
    // The offset is a fraction of a day, here two hours. The start crossing at fix 1 (10:00:00 on
    // the track) is therefore labelled 12:00:00.0.
    task.TaskUtcOffset = 2.0 / 24;
    task.TaskPoints.push_back(TaskPoint(47.00, 9.00, 2));
    task.TaskPoints.push_back(TaskPoint(47.02, 9.03));
    task.TaskReachedCount = 2;
    task.TaskReachedIdx = {0, 1, 3};
    task.TaskReachedTp = {0, 1, 2};
    task.SsCrossIdx = 1;
    task.SsCrossPos = {loadedFlight().TrackLat[1], loadedFlight().TrackLon[1]};
    task.SsCrossTime = loadedFlight().TrackTime[1];
    task.FreeDistIdx = 5;
    task.FreeDistKm = 4.321;
    task.NextTpIdx = 2;
    task.TaskLastPoint = 4;
    task.MissingDistance = 123.5;
    const auto ops = DrawOverlay(task);

    int limeDots = 0;
    for (const CanvasOp &op : ops)
        limeDots += op.Kind == CanvasOpKind::Ellipse && op.Brush.Color == MapColor::Lime && !op.Brush.Clear;
    // Two filled lime dots go with the two reached entries.
    EXPECT_EQ(limeDots, 2);
    const auto ss = TextsStartingWith(ops, QStringLiteral("SS "));
    ASSERT_EQ(ss.size(), 1u);
    EXPECT_EQ(ss[0]->Text, QStringLiteral("SS 12:00:00.0"));
    const QPoint start = mapState().Projection().xy(task.SsCrossPos.Lon, task.SsCrossPos.Lat);
    // The start label sits 20 pixels above the crossing's projected position.
    EXPECT_EQ(ss[0]->Points[0], start - QPoint(0, 20));
    // FreeDistKm 4.321 prints as 4.32, and MissingDistance 123.5 m prints as 124 m.
    EXPECT_EQ(TextsStartingWith(ops, QStringLiteral(" 4.32 km ")).size(), 1u);
    EXPECT_EQ(TextsStartingWith(ops, QStringLiteral(" r + 124 m ")).size(), 1u);

    // Indices beyond the track are not drawn.
    task.FreeDistIdx = 99;
    task.TaskLastPoint = 99;
    task.TaskReachedIdx = {0, 1, 99};
    const auto guarded = DrawOverlay(task);
    EXPECT_TRUE(TextsStartingWith(guarded, QStringLiteral(" 4.32")).empty());
    EXPECT_TRUE(TextsStartingWith(guarded, QStringLiteral(" r + ")).empty());
}

// A task ending where it began: the end of the speed section is crossed
// next to its start, and its time is raised above the start's time.
TEST_F(ResultLegs, StartAndEndTimesOfTheSpeedSectionDoNotOverlap)
{
    SetFiveFixFlight();
    FitExtent();
    const LoadedFlight &f = loadedFlight();
    MapTaskData task;
    task.TaskActive = true;
    task.TaskPoints.push_back(TaskPoint(47.00, 9.00, 2));
    task.TaskPoints.push_back(TaskPoint(47.00, 9.00, 4));
    task.SsCrossIdx = 1;
    task.SsCrossPos = {f.TrackLat[1], f.TrackLon[1]};
    task.SsCrossTime = f.TrackTime[1];
    task.EsCrossIdx = 2;
    // The end crossing is offset by 1e-6 in each coordinate, so both crossings project to about
    // the same pixel.
    task.EsCrossPos = {f.TrackLat[1] + 1e-6, f.TrackLon[1] + 1e-6};
    // Its time is the last fix's, later than the start's.
    task.EsCrossTime = f.TrackTime[5];
    const auto ops = DrawOverlay(task);
    const auto ss = TextsStartingWith(ops, QStringLiteral("SS "));
    const auto es = TextsStartingWith(ops, QStringLiteral("ES "));
    ASSERT_EQ(ss.size(), 1u);
    ASSERT_EQ(es.size(), 1u);
    // The text's box spans its anchor point, taken as top-left, and the width and height of the
    // text in the recorded font.
    auto box = [](const CanvasOp *op) {
        const QFontMetrics m(MapCanvas::QtFont(op->Font));
        return QRect(op->Points[0], QSize(m.horizontalAdvance(op->Text), m.height()));
    };
    EXPECT_FALSE(box(ss[0]).intersects(box(es[0])));
    // The start keeps its place 20 pixels above the crossing.
    const QPoint start = mapState().Projection().xy(task.SsCrossPos.Lon, task.SsCrossPos.Lat);
    EXPECT_EQ(ss[0]->Points[0], start - QPoint(0, 20));
}

TEST_F(ResultLegs, HugeCylinderBecomesARedLine)
{
    SetFiveFixFlight();
    FitExtent();
    MapTaskData task;
    task.TaskActive = true;
    task.TaskPoints.push_back(TaskPoint(47.02, 9.02));
    task.TaskPoints[1].Radius = 20000;   // 20 km on a map of about 5 km
    const auto ops = DrawOverlay(task);
    ASSERT_FALSE(ops.empty());
    int lines = 0;
    for (const CanvasOp &op : ops)
        if (op.Kind == CanvasOpKind::Polyline) {
            ++lines;
            // The cylinder that far exceeds the map is drawn as one red polyline of 2001 points
            // instead of as an ellipse.
            EXPECT_EQ(op.Points.size(), 2001u);
            EXPECT_EQ(op.Pen.Color, MapColor::Red);
        }
    EXPECT_EQ(lines, 1);
}

TEST_F(ResultLegs, MultiRoute)
{
    SetFiveFixFlight();
    FitExtent();
    Recording r;
    // Neither an empty route nor a route containing fix 0 draws anything; route {1, 3, 5} gives
    // one blue line through three points.
    DrawMultiRoute(r.ctx, {});
    DrawMultiRoute(r.ctx, {1, 0, 3});
    EXPECT_TRUE(r.ops.empty());
    DrawMultiRoute(r.ctx, {1, 3, 5});
    ASSERT_EQ(r.ops.size(), 1u);
    EXPECT_EQ(r.ops[0].Pen.Color, MapColor::Blue);
    EXPECT_EQ(r.ops[0].Points.size(), 3u);
}

} // namespace
