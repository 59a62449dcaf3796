/*
 * Builds the texts and drawings of a flight's scored route and of a competition task on the map
 * canvas. A route holds five track indexes (start, three turnpoints, goal). RouteFound checks
 * them, ResultLegLabels formats the point lines and leg distances, and DrawResultLegs draws the
 * legs and stores the same points in the map state's leg points. TaskOverlayData copies a
 * competition state into MapTaskData, and DrawTaskOverlay draws from that. All parts draw on one
 * canvas, so each one sets the pen and brush it needs before drawing.
 */
#include "mainprogram/map/resultlegs.h"

#include "mainprogram/map/mapdrawing.h"
#include "mainprogram/map/mapstate.h"

#include "mainprogram/competition/competitionstate.h"
#include "mainprogram/flight/formatters.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/translation.h"
#include "platform/datetime.h"
#include "platform/rtl.h"

#include <QFontMetrics>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace {

// Radius in pixels of the dots on reached points and on the best or last track point.
constexpr int ReachedDotRadius = 6;
constexpr int SpeedSectionMarkHeight = 20;   // pixels above the crossing

using Translate::T;

QString F3(double x)
{
    // Three decimals, as in the leg distances of the labels.
    return rtl::FloatToStrFixed(x, 3, 7);
}

QString F2(double x)
{
    return rtl::FloatToStrFixed(x, 2, 7);
}

bool validPoint(const LoadedFlight &f, int i)
{
    // Track indexes run from 1 to TrackPointCount; 0 and negatives mean no point.
    return i >= 1 && i <= f.TrackPointCount;
}

double legKm(const LoadedFlight &f, int a, int b)
{
    // Great-circle distance: the central angle times the earth radius, in km.
    return CentralAngle(f.TrackLat[a], f.TrackLon[a], f.TrackLat[b], f.TrackLon[b]) * EarthRadiusKm;
}

QPoint trackPixel(const MapDrawContext &ctx, int i)
{
    // The projection takes longitude first.
    return ctx.Projection.xy(ctx.Flight.TrackLon[i], ctx.Flight.TrackLat[i]);
}

QPoint pixelOf(const MapDrawContext &ctx, double lat, double lon)
{
    return ctx.Projection.xy(lon, lat);
}

QPoint middle(QPoint a, QPoint b)
{
    // The sums are taken in 64 bits, so pixels far outside the picture cannot overflow.
    return QPoint(static_cast<int>((static_cast<int64_t>(a.x()) + b.x()) / 2),
                  static_cast<int>((static_cast<int64_t>(a.y()) + b.y()) / 2));
}

void line(MapCanvas &c, QPoint a, QPoint b)
{
    c.MoveTo(a.x(), a.y());
    c.LineTo(b.x(), b.y());
}

void setLegPoint(MapState &s, int k, const LoadedFlight &f, int i)
{
    // Fills slot k of the map state's leg points with the track point's position and altitude.
    s.Legs.LegPointLat[k] = f.TrackLat[i];
    s.Legs.LegPointLon[k] = f.TrackLon[i];
    s.Legs.LegPointAlt[k] = f.TrackAlt[i];
}

} // namespace

QString LegPointText(int Which, int TrackIndex, const LoadedFlight &Flight)
{
    QString prefix;
    // Which 1 is the start and 5 the goal; 2 .. 4 become WP1 .. WP3.
    switch (Which) {
    case 1:
        prefix = T(QStringLiteral("StartP")) + QStringLiteral(":  ");
        break;
    case 5:
        prefix = T(QStringLiteral("ZielP")) + QStringLiteral(":  ");
        break;
    default:
        prefix = T(QStringLiteral("WP")) + QString::number(Which - 1) + QStringLiteral(":  ");
        break;
    }
    const double lat = Flight.TrackLat[TrackIndex];
    const double lon = Flight.TrackLon[TrackIndex];
    // A latitude or longitude of exactly 0 is shown as S or W. The line ends with the altitude,
    // the time and the track index in parentheses.
    return prefix + (lat <= 0 ? QStringLiteral("S ") : QStringLiteral("N ")) + FormatDegMin(std::fabs(lat))
           + (lon <= 0 ? QStringLiteral("  W ") : QStringLiteral("  E ")) + FormatDegMin(std::fabs(lon))
           + QStringLiteral("  ") + QString::number(Flight.TrackAlt[TrackIndex]) + QStringLiteral("m  ")
           + rtl::TimeToStr(Flight.TrackTime[TrackIndex]) + QStringLiteral("  (") + QString::number(TrackIndex)
           + QLatin1Char(')');
}

bool RouteFound(const MapRoute &Route, ResultLegKind Kind, const LoadedFlight &Flight)
{
    // All five indexes must be valid track points, whatever the kind.
    for (int i : {Route.Start, Route.Tp1, Route.Tp2, Route.Tp3, Route.Goal})
        if (!validPoint(Flight, i))
            return false;
    if (Kind == ResultLegKind::Free)
        return true;
    // A triangle also needs a positive perimeter, so three equal turnpoints fail. This also keeps
    // the percentages in ResultLegLabels from dividing by zero.
    const double p = legKm(Flight, Route.Tp3, Route.Tp1) + legKm(Flight, Route.Tp1, Route.Tp2)
                     + legKm(Flight, Route.Tp2, Route.Tp3);
    return p > 0;
}

ResultLegTexts ResultLegLabels(const MapRoute &Route, ResultLegKind Kind, const LoadedFlight &Flight)
{
    ResultLegTexts t;
    if (!RouteFound(Route, Kind, Flight)) {
        // An unusable route clears all seven labels.
        for (int k = 1; k <= 7; ++k)
            t.Label[k] = QString();
        return t;
    }
    const std::array<int, 5> points{Route.Start, Route.Tp1, Route.Tp2, Route.Tp3, Route.Goal};
    for (int k = 1; k <= 5; ++k)
        t.Label[k] = LegPointText(k, points[k - 1], Flight);
    if (Kind == ResultLegKind::Free) {
        // A free route lists its four legs in flying order.
        t.Label[6] = F3(legKm(Flight, Route.Start, Route.Tp1)) + QStringLiteral(" + ")
                     + F3(legKm(Flight, Route.Tp1, Route.Tp2)) + QStringLiteral(" + ")
                     + F3(legKm(Flight, Route.Tp2, Route.Tp3)) + QStringLiteral(" + ")
                     + F3(legKm(Flight, Route.Tp3, Route.Goal)) + QStringLiteral(" km");
        return t;
    }
    const double d1 = legKm(Flight, Route.Tp3, Route.Tp1);
    const double d2 = legKm(Flight, Route.Tp1, Route.Tp2);
    const double d3 = legKm(Flight, Route.Tp2, Route.Tp3);
    const double gap = legKm(Flight, Route.Start, Route.Goal);
    const double p = d1 + d2 + d3;
    // Triangle: the three sides, minus the gap between start and goal.
    t.Label[6] = F3(d1) + QStringLiteral(" + ") + F3(d2) + QStringLiteral(" + ") + F3(d3) + QStringLiteral(" - ")
                 + F3(gap) + QStringLiteral(" km");
    // Each part as a share of the perimeter: sides 10, 20 and 30 km with a 3 km gap give 16.67% +
    // 33.33% + 50.00% - 5.00%.
    t.Label[7] = F2(100 * d1 / p) + QStringLiteral("% + ") + F2(100 * d2 / p) + QStringLiteral("% + ")
                 + F2(100 * d3 / p) + QStringLiteral("% - ") + F2(100 * gap / p) + QLatin1Char('%');
    return t;
}

ResultLegTexts DrawResultLegs(MapDrawContext &Ctx, const MapRoute &Route, ResultLegKind Kind)
{
    const ResultLegTexts texts = ResultLegLabels(Route, Kind, Ctx.Flight);
    // Without a usable route nothing is drawn and the leg points in the map state are left as they
    // were.
    if (!RouteFound(Route, Kind, Ctx.Flight))
        return texts;
    MapCanvas &c = Ctx.Canvas;
    MapState &s = Ctx.State;
    const LoadedFlight &f = Ctx.Flight;
    c.Pen = {MapColor::Green, 2, PenStyle::Solid};
    if (Kind == ResultLegKind::Free) {
        // A free route is one green polyline through the five points, stored in route order.
        c.Polyline({trackPixel(Ctx, Route.Start), trackPixel(Ctx, Route.Tp1), trackPixel(Ctx, Route.Tp2),
                    trackPixel(Ctx, Route.Tp3), trackPixel(Ctx, Route.Goal)});
        const std::array<int, 5> points{Route.Start, Route.Tp1, Route.Tp2, Route.Tp3, Route.Goal};
        for (int k = 1; k <= 5; ++k)
            setLegPoint(s, k, f, points[k - 1]);
        s.Legs.LegPointCount = 5;
        return texts;
    }
    // A closed green triangle; the start-goal gap is drawn in red.
    c.Polyline({trackPixel(Ctx, Route.Tp1), trackPixel(Ctx, Route.Tp2), trackPixel(Ctx, Route.Tp3),
                trackPixel(Ctx, Route.Tp1)});
    c.Pen.Color = MapColor::Red;
    line(c, trackPixel(Ctx, Route.Start), trackPixel(Ctx, Route.Goal));
    // The triangle's leg points are stored turnpoints first, then start and goal, and marked
    // closed.
    const std::array<int, 5> points{Route.Tp1, Route.Tp2, Route.Tp3, Route.Start, Route.Goal};
    for (int k = 1; k <= 5; ++k)
        setLegPoint(s, k, f, points[k - 1]);
    s.Legs.LegPointCount = 5;
    s.Legs.LegsClosed = true;
    return texts;
}

void DrawMultiRoute(MapDrawContext &Ctx, const std::vector<int> &Route)
{
    if (Route.empty())
        return;
    // One invalid index draws nothing at all.
    for (int i : Route)
        if (!validPoint(Ctx.Flight, i))
            return;
    MapCanvas &c = Ctx.Canvas;
    c.Pen = {MapColor::Blue, 1, PenStyle::Solid};
    std::vector<QPoint> pts;
    pts.reserve(Route.size());
    for (int i : Route)
        pts.push_back(trackPixel(Ctx, i));
    c.Polyline(pts);
}

QString MissedDistanceText(double Metres)
{
    // Adding 0.5 and truncating rounds halves upward for positive distances: 123.6 gives 124.
    // Non-finite or huge values fall back to the general float text.
    const double v = Metres + 0.5;
    const QString n = std::isfinite(v) && std::fabs(v) < 9e15 ? QString::number(rtl::Trunc(v)) : rtl::FloatToStr(v);
    return QStringLiteral(" r + ") + n + QStringLiteral(" m ");
}

QString BestDistanceText(double Km)
{
    return QLatin1Char(' ') + rtl::FloatToStrFixed(Km, 2, 6) + QStringLiteral(" km ");
}

std::vector<MapTaskPoint> MapTaskPointsOf(const CompetitionState &c)
{
    // Slot 0 stays a blank placeholder so that the map's task points are 1-based, like TaskPoints.
    std::vector<MapTaskPoint> points(1);
    // Slot 0 of TaskPoints is skipped, so at most size - 1 points are copied.
    const int count = std::min<int>(c.TaskPointCount, static_cast<int>(c.TaskPoints.size()) - 1);
    for (int k = 1; k <= count; ++k) {
        const TTurnpoint &tp = c.TaskPoints[k];
        MapTaskPoint m;
        m.Lat = tp.Wpt.Lat;
        m.Lon = tp.Wpt.Lon;
        m.TouchLat = tp.TouchLat;
        m.TouchLon = tp.TouchLon;
        m.Kind = tp.Kind;
        m.Radius = tp.Radius;
        m.Shape = tp.Shape;
        m.OpenTime = tp.OpenTime;
        points.push_back(m);
    }
    return points;
}

MapTaskData TaskOverlayData(const CompetitionState &c)
{
    MapTaskData t;
    t.TaskActive = c.TaskActive;
    t.TaskType = c.TaskType;
    t.TaskDateUtc = c.TaskDateUtc;
    t.TaskUtcOffset = c.TaskUtcOffset;
    t.TaskPoints = MapTaskPointsOf(c);
    t.TaskReachedCount = c.TaskReachedCount;
    // Empty reached lists become one zero element, so index 0 always exists.
    t.TaskReachedIdx = c.TaskReachedIdx.empty() ? std::vector<int>(1) : c.TaskReachedIdx;
    t.TaskReachedTp = c.TaskReachedTp.empty() ? std::vector<int>(1) : c.TaskReachedTp;
    t.SsCrossIdx = c.SsCrossIdx;
    t.SsCrossPos = c.SsCrossPos;
    t.SsCrossTime = c.SsCrossTime;
    t.EsCrossIdx = c.EsCrossIdx;
    t.EsCrossPos = c.EsCrossPos;
    t.EsCrossTime = c.EsCrossTime;
    t.FreeDistIdx = c.FreeDistIdx;
    t.FreeDistKm = c.FreeDistKm;
    t.TaskCourseBearing = c.TaskCourse;
    t.NextTpIdx = c.NextTpIdx;
    t.TaskLastPoint = c.TaskLastPoint;
    t.MissingDistance = c.MissingDistance;
    // Index 0 is a placeholder; 1 .. 4 hold the optimised track points.
    t.OptTpIdx = {0, c.OptTp1Idx, c.OptTp2Idx, c.OptTp3Idx, c.OptTp4Idx};
    t.GoalLineA = c.GoalLineA;
    t.GoalLineB = c.GoalLineB;
    return t;
}

void DrawTaskOverlay(MapDrawContext &Ctx, const MapTaskData &Task)
{
    MapCanvas &c = Ctx.Canvas;
    const LoadedFlight &f = Ctx.Flight;
    // Every task point index below is kept within 1 .. count.
    const int count = Task.TaskPointCount();
    auto centre = [&](int k) { return pixelOf(Ctx, Task.TaskPoints[k].Lat, Task.TaskPoints[k].Lon); };
    auto validTask = [&](int k) { return k >= 1 && k <= count; };

    c.Pen = {MapColor::Blue, 1, PenStyle::Solid};
    c.Brush.Clear = true;
    for (int k = 1; k <= count; ++k) {
        const MapTaskPoint &tp = Task.TaskPoints[k];
        // Task types below 4 draw arrows between consecutive touch points, from the previous point
        // to the current one.
        if (k >= 2 && Task.TaskType < 4) {
            const MapTaskPoint &prev = Task.TaskPoints[k - 1];
            DrawMapArrow(c, c.Pen.Color, pixelOf(Ctx, prev.TouchLat, prev.TouchLon),
                         pixelOf(Ctx, tp.TouchLat, tp.TouchLon));
        }
        DrawGroundCircle(Ctx, tp.Lat, tp.Lon, tp.Radius, true, MapColor::Red);
        // A point of kind 4 with shape 1 also gets the goal line.
        if (tp.Kind == 4 && tp.Shape == 1)
            line(c, pixelOf(Ctx, Task.GoalLineA.Lat, Task.GoalLineA.Lon),
                 pixelOf(Ctx, Task.GoalLineB.Lat, Task.GoalLineB.Lon));
    }

    // Type 3 draws a dash-dot course line from the last task point, ten scale-bar lengths long,
    // along the task course bearing.
    if (Task.TaskType == 3 && count >= 1) {
        const MapTaskPoint &last = Task.TaskPoints[count];
        const TLatLon end = DestinationPoint(last.Lat, last.Lon, 10 * Ctx.State.ScaleBarKm / EarthRadiusKm,
                                             Task.TaskCourseBearing);
        c.Pen.Style = PenStyle::DashDot;
        line(c, centre(count), pixelOf(Ctx, end.Lat, end.Lon));
        c.Pen.Style = PenStyle::Solid;
    }

    if (Task.TaskType == 4) {
        c.Pen = {MapColor::Blue, 1, PenStyle::Solid};
        // Type 4 draws arrows between consecutive reached task points, limited to both the count
        // and the list's size.
        for (int k = 2; k <= Task.TaskReachedCount && k < static_cast<int>(Task.TaskReachedTp.size()); ++k) {
            const int a = Task.TaskReachedTp[k - 1];
            const int b = Task.TaskReachedTp[k];
            if (validTask(a) && validTask(b))
                DrawMapArrow(c, MapColor::Blue, centre(a), centre(b));
        }
    }

    if (Task.TaskType >= 5 && count >= 1) {
        c.Pen = {MapColor::Blue, 1, PenStyle::Solid};
        // Types 5 and 6 have 2 and 3 legs; every higher type has 4. The arrows run from task point
        // 1 through the optimised track points and stop at the first invalid one.
        const int legs = Task.TaskType == 5 ? 2 : Task.TaskType == 6 ? 3 : 4;
        QPoint from = centre(1);
        for (int k = 1; k <= legs; ++k) {
            const int i = Task.OptTpIdx[k];
            if (!validPoint(f, i))
                break;
            const QPoint to = trackPixel(Ctx, i);
            DrawMapArrow(c, MapColor::Blue, from, to);
            from = to;
        }
    }

    c.Pen = {MapColor::Black, 1, PenStyle::Solid};
    c.Brush = {MapColor::Lime, false};
    // Lime dots on the track points where task points were reached.
    for (int k = 1; k <= Task.TaskReachedCount && k < static_cast<int>(Task.TaskReachedIdx.size()); ++k)
        if (validPoint(f, Task.TaskReachedIdx[k]))
            DrawDot(c, trackPixel(Ctx, Task.TaskReachedIdx[k]), ReachedDotRadius);

    c.Brush = {MapColor::Yellow, false};
    // The end of the speed section near its start (a task that ends where it
    // began) raises its text above the start's, so that both can be read.
    QRect startText;
    // Draws a leader line from the crossing to the top-left corner of the text box, 20 pixels
    // above it, and writes the time shifted by the task's UTC offset.
    auto speedSectionMark = [&](const TLatLon &pos, double time, const QString &label) {
        const QPoint p = pixelOf(Ctx, pos.Lat, pos.Lon);
        const QString text = label + FormatTimeOfDay(time + Task.TaskUtcOffset);
        const QFontMetrics metrics(MapCanvas::QtFont(c.Font));
        QRect box(p.x(), p.y() - SpeedSectionMarkHeight, metrics.horizontalAdvance(text), metrics.height());
        // startText stays empty until the SS mark has been drawn, so only the ES box can move, to
        // just above the SS text.
        if (box.intersects(startText))
            box.moveBottom(startText.top() - 1);
        line(c, p, box.topLeft());
        c.TextOut(box.x(), box.y(), text);
        return box;
    };
    if (Task.SsCrossIdx > 0)
        startText = speedSectionMark(Task.SsCrossPos, Task.SsCrossTime, QStringLiteral("SS "));
    if (Task.EsCrossIdx > 0)
        speedSectionMark(Task.EsCrossPos, Task.EsCrossTime, QStringLiteral("ES "));

    c.Pen = {MapColor::Black, 1, PenStyle::Solid};
    auto distanceLabel = [&](QPoint a, QPoint b) {
        const QPoint m = middle(a, b);
        c.Brush = {MapColor::White, false};
        c.TextOut(m.x() - 10, m.y(), BestDistanceText(Task.FreeDistKm));
    };
    auto redDot = [&](QPoint p) {
        c.Brush = {MapColor::Red, false};
        DrawDot(c, p, ReachedDotRadius);
    };
    // The best distance is drawn only for types 2, 3 and 4, and only with a valid best track point
    // and at least one task point.
    const int best = Task.FreeDistIdx;
    if (best != 0 && validPoint(f, best) && count >= 1) {
        const QPoint bestPx = trackPixel(Ctx, best);
        if (Task.TaskType == 2) {
            // Type 2: a line from the last task point to the best point.
            line(c, centre(count), bestPx);
            redDot(bestPx);
            distanceLabel(centre(count), bestPx);
        } else if (Task.TaskType == 4 && Task.TaskReachedCount >= 1
                   && Task.TaskReachedCount < static_cast<int>(Task.TaskReachedTp.size())
                   && validTask(Task.TaskReachedTp[Task.TaskReachedCount])) {
            // Type 4: an arrow from the last reached task point to the best point.
            const QPoint from = centre(Task.TaskReachedTp[Task.TaskReachedCount]);
            DrawMapArrow(c, MapColor::Blue, from, bestPx);
            distanceLabel(from, bestPx);
        } else if (Task.TaskType == 3) {
            redDot(bestPx);
            const MapTaskPoint &last = Task.TaskPoints[count];
            // Type 3: the best distance is laid along the course from the last task point, and a
            // dashed line joins its end to the best track point.
            const TLatLon end = DestinationPoint(last.Lat, last.Lon, Task.FreeDistKm / EarthRadiusKm,
                                                 Task.TaskCourseBearing);
            const QPoint endPx = pixelOf(Ctx, end.Lat, end.Lon);
            line(c, centre(count), endPx);
            c.Pen.Style = PenStyle::Dash;
            line(c, endPx, bestPx);
            c.Pen.Style = PenStyle::Solid;
            distanceLabel(centre(count), endPx);
        }
    }

    // The distance still missing: a dashed line from the next task point to the last track point,
    // labelled in metres at its middle.
    if (Task.NextTpIdx != 0 && validTask(Task.NextTpIdx) && validPoint(f, Task.TaskLastPoint)) {
        const QPoint a = centre(Task.NextTpIdx);
        const QPoint b = trackPixel(Ctx, Task.TaskLastPoint);
        c.Pen.Style = PenStyle::Dash;
        line(c, a, b);
        c.Pen.Style = PenStyle::Solid;
        redDot(b);
        const QPoint m = middle(a, b);
        c.Font.Color = MapColor::Black;
        c.Brush = {MapColor::White, false};
        c.TextOut(m.x() - 10, m.y(), MissedDistanceText(Task.MissingDistance));
    }
    // The brush is left not clear, whichever parts ran.
    c.Brush.Clear = false;
}
