/*
 * Draws league figures on the canvas of a MapDrawContext, projecting latitude and longitude
 * through its projection and reading fixes of the flight it carries. Each drawing function saves
 * the pen, and the brush where it changes it, and restores them at the end. Each returns without
 * drawing when a fix number it reads unchecked lies outside 1 .. TrackPointCount.
 */
#include "mainprogram/map/leaguedrawing.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/map/mapdrawing.h"
#include "mainprogram/map/mapstate.h"

#include <cmath>

namespace {

constexpr int32_t Olive = RgbColor(128, 128, 0);
// Start and goal closer than this: the return arrow moves beside the
// outgoing one so that both are seen.
constexpr double CloseStartGoalKm = 5;
constexpr int ReturnArrowShiftPx = 10;

QPoint pixel(const MapDrawContext &ctx, const TLatLon &p)
{
    return ctx.Projection.xy(p.Lon, p.Lat);
}

bool validFix(const MapDrawContext &ctx, int i)
{
    return i >= 1 && i <= ctx.Flight.TrackPointCount;
}

TLatLon fix(const MapDrawContext &ctx, int i)
{
    return {ctx.Flight.TrackLat[i], ctx.Flight.TrackLon[i]};
}

} // namespace

void DrawOstrawindResult(MapDrawContext &Ctx, const OstrawindResult &Result, const TLatLon &Start, const TLatLon &Goal)
{
    // A non-empty message means there is no result to show. The turn and home fixes are read below
    // without further checks, so both are checked here.
    if (!Result.Message.isEmpty() || !validFix(Ctx, Result.TurnIdx) || !validFix(Ctx, Result.HomeIdx))
        return;
    MapCanvas &c = Ctx.Canvas;
    const CanvasPen pen = c.Pen;
    const CanvasBrush brush = c.Brush;
    const TLatLon turn = fix(Ctx, Result.TurnIdx);
    const TLatLon home = fix(Ctx, Result.HomeIdx);

    c.Pen = {MapColor::Green, 2, PenStyle::Solid};
    DrawMapArrow(c, MapColor::Green, pixel(Ctx, Start), pixel(Ctx, turn));

    // The race stop appears only when LastFix lies before the flight's last fix. A red line runs
    // from the goal to the home fix with its label, then an olive line runs back to the turn.
    if (Result.LastFix < Ctx.Flight.TrackPointCount) {
        const QPoint h = pixel(Ctx, home);
        c.Pen = {MapColor::Red, 2, PenStyle::Solid};
        c.MoveTo(pixel(Ctx, Goal).x(), pixel(Ctx, Goal).y());
        c.LineTo(h.x(), h.y());
        c.Brush = {MapColor::Yellow, false};
        c.TextOut(h.x() - 15, h.y() + 5, QStringLiteral("Race Stop"));
        c.Pen = {Olive, 2, PenStyle::Solid};
        c.MoveTo(h.x(), h.y());
        c.LineTo(pixel(Ctx, turn).x(), pixel(Ctx, turn).y());
    }

    TLatLon tail = turn;
    const double dLat = Goal.Lat - Start.Lat;
    const double dLon = Goal.Lon - Start.Lon;
    const double close = CloseStartGoalKm / EarthRadiusKm;
    // This approximates start-to-goal closeness in radians against 5 km divided by the earth
    // radius, squared. A picture height of 0 skips the shift, so the division below never sees
    // zero.
    if (dLat * dLat + std::cos(Start.Lat) * dLon * dLon < close * close && Ctx.State.PictureHeight > 0) {
        // The pixel shift becomes an angle through the map's radians per pixel. For example, a map
        // 0.01 rad tall on 500 pixels gives 10 × 0.01 / 500 = 0.0002 rad. The tail moves that far
        // at right angles to the return course.
        const double shift = ReturnArrowShiftPx * (Ctx.State.MapNorth - Ctx.State.MapSouth) / Ctx.State.PictureHeight;
        tail = DestinationPoint(turn.Lat, turn.Lon, shift, Result.CourseReturn + std::numbers::pi / 2);
    }
    const TLatLon tip = DestinationPoint(tail.Lat, tail.Lon, Result.Return, Result.CourseReturn);
    c.Pen = {MapColor::Green, 2, PenStyle::Solid};
    DrawMapArrow(c, MapColor::Green, pixel(Ctx, tail), pixel(Ctx, tip));

    c.Pen = {MapColor::Blue, 2, PenStyle::Solid};
    for (const OstrawindStretch &s : Result.Stretches) {
        if (!validFix(Ctx, s.ArrowFrom))
            continue;
        const TLatLon from = fix(Ctx, s.ArrowFrom);
        const TLatLon to = DestinationPoint(from.Lat, from.Lon, s.Length, s.Course);
        DrawMapArrow(c, MapColor::Blue, pixel(Ctx, from), pixel(Ctx, to));
    }

    c.Pen = {MapColor::Red, 2, PenStyle::Solid};
    // Each walked path becomes one polyline of its valid fixes. Invalid fix numbers are dropped,
    // and a path left with fewer than two points is not drawn.
    for (const std::vector<int> &path : Result.Walked) {
        std::vector<QPoint> points;
        for (const int i : path)
            if (validFix(Ctx, i))
                points.push_back(pixel(Ctx, fix(Ctx, i)));
        if (points.size() >= 2)
            c.Polyline(points);
    }
    c.Pen = pen;
    c.Brush = brush;
}

void DrawEggishornRoute(MapDrawContext &Ctx, const TLatLon &Start, int Farthest, const TLatLon &Goal)
{
    if (!validFix(Ctx, Farthest))
        return;
    MapCanvas &c = Ctx.Canvas;
    const CanvasPen pen = c.Pen;
    c.Pen = {MapColor::Green, 2, PenStyle::Solid};
    c.Polyline({pixel(Ctx, Start), pixel(Ctx, fix(Ctx, Farthest)), pixel(Ctx, Goal)});
    c.Pen = pen;
}
