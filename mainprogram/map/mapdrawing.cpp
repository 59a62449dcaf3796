/*
 * Draws the map content onto a canvas in a fixed order, from the white background through relief,
 * scale bar, markers, track, legs and overlays to airspaces last. Optional layers are callbacks
 * held in a static map keyed by MapLayer. runLayer reports whether one ran, so hotspots, waypoints
 * and airspaces fall back to drawing the program's geodata lists. Arrows go through a replaceable
 * static drawer that defaults to canvasArrow. Results are written into MapState (scale bar length,
 * colour model, 3D track, legs) and into competitionState (Ostrawind values read from the settings
 * store). Positions whose pixel x is MapPixelFar are skipped by the dot and circle helpers.
 */
#include "mainprogram/map/mapdrawing.h"

#include "mainprogram/geodata/airspaces.h"
#include "mainprogram/geodata/hotspotreader.h"
#include "mainprogram/map/mapsources.h"
#include "mainprogram/map/mapstate.h"
#include "mainprogram/map/resultlegs.h"
#include "mainprogram/geodata/waypointreader.h"

#include "mainprogram/competition/competitionstate.h"
#include "mainprogram/flight/formatters.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/settingskeys/ostrawindline.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/translation.h"
#include "platform/datetime.h"
#include "platform/rtl.h"

#include <cmath>
#include <map>
#include <numbers>

namespace {

// A circle whose pixel half-height reaches this is drawn as a line of points.
constexpr int HugeCircleHalfHeight = 1000;
// k runs from 0 to 2000 with bearing k·π/1000, so the ring spans 0 to 2π and its last point
// repeats the first, which closes the line.
constexpr int HugeCirclePoints = 2001;

// Markers of the flight's start and end: 1.5 % of the latitude span.
constexpr double MarkerSpanShare = 15;   // metres per km of span
// Ground radii in metres, handed to DrawGroundCircle.
constexpr double BeilrodeRadiusM = 200;
constexpr double CRecordRadiusM = 400;
constexpr double OstrawindGoalRadiusM = 200;

// Degrees. Used for both start and goal whenever the settings hold no parsable value for a key.
constexpr double OstrawindDefaultLat = 47.76972222222222;
constexpr double OstrawindDefaultLon = 12.235277777777778;
// Percent, used when the settings have no MinProzentFliegen entry.
constexpr int OstrawindDefaultMinFlying = 20;

// Track points before the flight, outside it, or before the task opens.
constexpr int32_t OutsideFlightGrey = RgbColor(192, 192, 192);

// The UL 2003 Beilrode rule's eight turnpoints (radians).
constexpr std::array<TLatLon, 8> BeilrodePoints{{
    {0.8983015735, 0.2296077594},
    {0.8994360375, 0.2244154048},
    {0.8975501122, 0.2296320001},
    {0.8991742381, 0.2301071175},
    {0.9004686906, 0.2276054789},
    {0.8992421129, 0.2287884243},
    {0.899348771, 0.2251814105},
    {0.8999208511, 0.2250262701},
}};

// Comparison tracks are numbered from 1, so entry 0 is never used and entry k colours track k.
constexpr std::array<int32_t, MapComparisonTrackCount + 1> ComparisonColors{
    0, MapColor::Red, MapColor::Yellow, MapColor::Maroon, MapColor::Navy, MapColor::Lime};

// A function-local static, so the map exists on first use from any caller. It is filled and
// emptied only through SetMapLayerStep.
std::map<MapLayer, MapLayerStep> &layerSteps()
{
    static std::map<MapLayer, MapLayerStep> steps;
    return steps;
}

// Returns true only when a non-empty step is registered and has run. A false result lets the
// caller draw its built-in fallback.
bool runLayer(MapLayer layer, MapDrawContext &ctx)
{
    const auto it = layerSteps().find(layer);
    if (it == layerSteps().end() || !it->second)
        return false;
    it->second(ctx);
    return true;
}

using Translate::T;

// Track arrays are 1-based: only 1..TrackPointCount is valid, so an index of 0 or below, or one
// past the count, is rejected.
bool validPoint(const LoadedFlight &f, int i)
{
    return i >= 1 && i <= f.TrackPointCount;
}

void drawScaleBar(MapDrawContext &ctx)
{
    MapCanvas &c = ctx.Canvas;
    const MapProjection &p = ctx.Projection;
    const MapExtent &e = p.Extent;
    // The bar length is chosen from the latitude span of the view and stored in the state for
    // other users.
    const double km = ScaleBarLengthKm(e.North - e.South);
    ctx.State.ScaleBarKm = km;

    QPoint a = p.xy1(0.05, 0.05);
    // km / (EarthRadiusKm·cos South) is the bar's longitude angle at the southern edge. Dividing
    // by the east-west span gives its share of the width, added to the 0.05 start.
    QPoint b = p.xy1(0.05 + km / (EarthRadiusKm * std::cos(e.South)) / (e.East - e.West), 0.05);
    int x1 = 15;
    // The bar starts at x 15 and keeps the pixel width between a and b. For a.x 40 and b.x 140, x2
    // is 115. If either end is far off, the bar has zero width.
    int x2 = b.x() == MapPixelFar || a.x() == MapPixelFar ? x1 : b.x() - (a.x() - 15);
    const int y1 = p.Height - 20;
    const int y2 = y1 + 6;

    c.Brush = {MapColor::Yellow, false};
    c.FillRect(x1, y1, x2, y2);
    // Five equal segments. The first and last are pinned to x1 and x2 so rounding cannot leave a
    // gap at the ends.
    const double s = (static_cast<double>(x2) - x1) / 5;
    c.Brush = {MapColor::Black, false};
    for (int k = 1; k <= 5; ++k) {
        const int left = k == 1 ? x1 : static_cast<int>(rtl::Round(x1 + (k - 1) * s));
        const int right = k == 5 ? x2 : static_cast<int>(rtl::Round(x1 + k * s));
        // Even segments fill the upper half and odd ones the lower half, giving a black checker
        // pattern on the yellow bar.
        if (k % 2 == 0)
            c.FillRect(left, y1, right, y1 + 3);
        else
            c.FillRect(left, y1 + 3, right, y2);
    }

    c.Font.Bold = true;
    c.Font.Color = MapColor::Fuchsia;
    c.Brush = {MapColor::White, false};
    c.TextOut(x1, y1 - 15, ScaleBarLabel(km));
    // Leaves normal weight and a navy font for the texts drawn after the bar.
    c.Font.Bold = false;
    c.Font.Color = MapColor::Navy;
}

void drawAltitudeLine(MapDrawContext &ctx)
{
    const LoadedFlight &f = ctx.Flight;
    // A lowest altitude of 10000 or more is taken as having no altitude data, and the line is not
    // drawn.
    if (f.TrackAltLow >= 10000)
        return;
    QString offset;
    const double o = ctx.Sources.BaroClockOffset;
    // The offset is shown only when its size exceeds 1e-6. The sign is written as text and
    // TimeToStr always gets the positive value.
    if (o > 1e-6)
        offset = QStringLiteral("    BaroOffset: + ") + rtl::TimeToStr(o);
    else if (o < -1e-6)
        offset = QStringLiteral("    BaroOffset: - ") + rtl::TimeToStr(-o);
    MapCanvas &c = ctx.Canvas;
    // The family is saved and restored so the translation's font applies to this one line only.
    const QString family = c.Font.Family;
    c.Font.Family = translation().LanguageFontName;
    c.TextOut(0, ctx.Projection.Height - 12,
              QStringLiteral("hmax: ") + QString::number(f.TrackAltHigh) + QStringLiteral(" m    hmin: ")
                  + QString::number(f.TrackAltLow) + QStringLiteral(" m ") + offset);
    c.Font.Family = family;
}

void drawCompetitionBanner(MapDrawContext &ctx)
{
    MapCanvas &c = ctx.Canvas;
    c.Font.Bold = true;
    c.Font.Color = MapColor::Red;
    c.Font.Size = 12;
    c.Brush = {MapColor::LightYellow, false};
    c.TextOut(0, 0, QStringLiteral(" competition mode "));
    // Restores a white brush, normal weight and size 8 for the drawing that follows. The red font
    // colour stays.
    c.Brush = {MapColor::White, false};
    c.Font.Bold = false;
    c.Font.Size = 8;
}

void drawMarkers(MapDrawContext &ctx)
{
    MapCanvas &c = ctx.Canvas;
    const LoadedFlight &f = ctx.Flight;
    const MapExtent &e = ctx.Projection.Extent;
    // Span in radians times EarthRadiusKm gives the span in km, and 15 m per km makes 1.5 %. A 60
    // km span gives a 900 m radius.
    const double radius = static_cast<double>(rtl::Round(MarkerSpanShare * (e.North - e.South) * EarthRadiusKm));
    c.Pen = {MapColor::Black, 1, PenStyle::Solid};

    auto marker = [&](int index, int32_t fill) {
        if (!validPoint(f, index))
            return;
        c.Brush = {fill, false};
        DrawGroundCircle(ctx, f.TrackLat[index], f.TrackLon[index], radius);
    };
    // The first point's green marker is drawn last, so it lies on top when markers overlap.
    marker(f.AutoStartPoint, MapColor::Yellow);
    marker(f.FlightLastPoint, MapColor::Maroon);
    marker(f.FlightFirstPoint, MapColor::Green);

    c.Brush = {MapColor::Aqua, false};
    const CompetitionState &s = competitionState();
    // The Eggishorn route's start and goal circles replace the Beilrode circles. Their radius is
    // converted from km to metres.
    if (s.EggishornRouteActive) {
        DrawGroundCircle(ctx, s.EggishornStartLat, s.EggishornStartLon, s.EggishornRadiusKm * 1000);
        DrawGroundCircle(ctx, s.EggishornGoalLat, s.EggishornGoalLon, s.EggishornRadiusKm * 1000);
    } else if (ctx.Options.AuswertungUL2003Beilrode1Visible) {
        for (const TLatLon &b : BeilrodePoints)
            DrawGroundCircle(ctx, b.Lat, b.Lon, BeilrodeRadiusM);
    }
}

void drawDeclaredTaskPoints(MapDrawContext &ctx)
{
    MapCanvas &c = ctx.Canvas;
    const std::vector<TLatLon> &pts = ctx.Flight.CRecordPoints;
    c.Pen = {MapColor::Red, 2, PenStyle::Solid};
    c.Brush.Clear = true;
    for (const TLatLon &p : pts)
        DrawGroundCircle(ctx, p.Lat, p.Lon, CRecordRadiusM, true);
    // Arrows link consecutive declared points, so at least two are needed.
    if (pts.size() >= 2) {
        c.Pen.Width = 1;
        for (std::size_t k = 1; k < pts.size(); ++k)
            DrawMapArrow(c, MapColor::Red, ctx.Projection.xy(pts[k - 1].Lon, pts[k - 1].Lat),
                         ctx.Projection.xy(pts[k].Lon, pts[k].Lat));
    }
    // Declared circles are drawn unfilled; the later layers get a filling brush again.
    c.Brush.Clear = false;
}

// Reads a value from the Ostrawindline section. A missing or unparsable entry gives the fallback.
double readDegrees(const SettingsStore &store, const char *key, double fallback)
{
    double v = 0;
    if (rtl::TryStrToFloat(store.ReadString(QString::fromLatin1(SettingsKeys::Ostrawindline::Section),
                                            QString::fromLatin1(key), QString()),
                           v))
        return v;
    return fallback;
}

void normaliseDegrees(SettingsStore &store, const char *key, double value)
{
    const QString section = QString::fromLatin1(SettingsKeys::Ostrawindline::Section);
    // The canonical text form the entry is rewritten to: seven decimals.
    const QString text = rtl::FloatToStrFixed(value, 7, 12);
    // Writing the text the store already holds would change nothing but the
    // time of the next redraw.
    if (store.ReadString(section, QString::fromLatin1(key), QString()) != text)
        store.WriteString(section, QString::fromLatin1(key), text);
}

// Runs on every content draw. It reads the four coordinates and the minimum flying percent,
// rewrites the coordinates in canonical form, stores radians in the competition state and rings
// the goal.
void refreshOstrawind(MapDrawContext &ctx)
{
    using namespace SettingsKeys;
    SettingsStore &store = settingsObjects().MainSettingsIni;
    const double startLat = readDegrees(store, Ostrawindline::Start_Latitude, OstrawindDefaultLat);
    const double startLon = readDegrees(store, Ostrawindline::Start_Longitude, OstrawindDefaultLon);
    const double goalLat = readDegrees(store, Ostrawindline::Goal_Latitude, OstrawindDefaultLat);
    const double goalLon = readDegrees(store, Ostrawindline::Goal_Longitude, OstrawindDefaultLon);
    CompetitionState &s = competitionState();
    s.OstrawindMinFlyingPercent = store.ReadInteger(QString::fromLatin1(Ostrawindline::Section),
                                                    QString::fromLatin1(Ostrawindline::MinProzentFliegen),
                                                    OstrawindDefaultMinFlying);
    normaliseDegrees(store, Ostrawindline::Start_Latitude, startLat);
    normaliseDegrees(store, Ostrawindline::Start_Longitude, startLon);
    normaliseDegrees(store, Ostrawindline::Goal_Latitude, goalLat);
    normaliseDegrees(store, Ostrawindline::Goal_Longitude, goalLon);
    // The settings hold degrees. The competition state holds radians, like the track and the
    // projection.
    s.OstrawindStartLat = startLat * DegToRad;
    s.OstrawindStartLon = startLon * DegToRad;
    s.OstrawindGoalLat = goalLat * DegToRad;
    s.OstrawindGoalLon = goalLon * DegToRad;

    MapCanvas &c = ctx.Canvas;
    c.Pen = {MapColor::Red, 2, PenStyle::Solid};
    c.Brush.Clear = true;
    DrawGroundCircle(ctx, s.OstrawindGoalLat, s.OstrawindGoalLon, OstrawindGoalRadiusM);
    c.Brush.Clear = false;
}

void drawTrack(MapDrawContext &ctx)
{
    MapCanvas &c = ctx.Canvas;
    const LoadedFlight &f = ctx.Flight;
    const MapProjection &p = ctx.Projection;
    const int n = f.TrackPointCount;
    const CompetitionState &competition = competitionState();
    // Fixes before the first task point opens are drawn grey.
    const bool taskGrey = competition.TaskActive && competition.TaskPointCount >= 1
        && competition.TaskPoints.size() >= 2;
    // The first task point's open time plus the task date, compared with each fix's TrackTime.
    // TaskPoints[1] is the first point because the list is 1-based.
    const double taskOpens = taskGrey ? competition.TaskPoints[1].OpenTime + competition.TaskDateUtc : 0;
    const double gx = ctx.Sources.Terrain3DGX;
    const double gy = ctx.Sources.Terrain3DGY;

    std::vector<T3DPoint> &pts3d = ctx.State.TrackPoints3D;
    // n + 1 entries so indices match the 1-based track; entry 0 stays default.
    pts3d.assign(static_cast<std::size_t>(n) + 1, T3DPoint{});
    auto to3d = [&](int i, QPoint px) {
        // x is mirrored: pixel x 0 maps to gx and x = Width maps to 0. y is the altitude, and z
        // scales pixel y from 0 to gy.
        pts3d[i] = {gx - gx * px.x() / p.Width, static_cast<double>(f.TrackAlt[i]), gy * px.y() / p.Height};
    };

    c.Pen = {MapColor::Black, 1, PenStyle::Solid};
    c.Brush = {MapColor::Black, false};
    // Point 1 always exists, because DrawMapContent returns early when there are no track points.
    const QPoint first = p.xy(f.TrackLon[1], f.TrackLat[1]);
    DrawDot(c, first, 2);
    c.MoveTo(first.x(), first.y());
    to3d(1, first);

    for (int i = 2; i <= n; ++i) {
        // With TrLr each fix takes its airspace colour. Otherwise the colour comes from the
        // state's colour model.
        int32_t color = ctx.Options.TrLr ? f.TrackAirspaceColor[i] : TrackPointColor(i, ctx.State.TrackColorModel);
        // Grey overrides the colour for fixes before the task opens, before FlightFirstPoint or
        // after FlightLastPoint. Each segment takes the colour of its end point i.
        if ((taskGrey && taskOpens > f.TrackTime[i]) || i < f.FlightFirstPoint || i > f.FlightLastPoint)
            color = OutsideFlightGrey;
        c.Pen.Color = color;
        const QPoint px = p.xy(f.TrackLon[i], f.TrackLat[i]);
        c.LineTo(px.x(), px.y());
        DrawDot(c, px, 2);
        // Sets the line start back to this fix after its dot, so the next segment starts here.
        c.MoveTo(px.x(), px.y());
        to3d(i, px);
    }
}

void drawComparisonTracks(MapDrawContext &ctx)
{
    MapCanvas &c = ctx.Canvas;
    const MapProjection &p = ctx.Projection;
    for (int k = 1; k <= MapComparisonTrackCount; ++k) {
        const MapComparisonTrack &t = ctx.Sources.ExtraTracks[k];
        // Bounded by the declared Count and by both vectors less their unused slot 0. Count 50
        // with 40 latitudes gives 39.
        const int count = std::min<int>(t.Count, static_cast<int>(std::min(t.Lat.size(), t.Lon.size())) - 1);
        if (count < 1)
            continue;
        c.Pen = {ComparisonColors[k], 2, PenStyle::Solid};
        std::vector<QPoint> line;
        line.reserve(count);
        for (int i = 1; i <= count; ++i)
            line.push_back(p.xy(t.Lon[i], t.Lat[i]));
        // A single point gets only its dot; a line needs two.
        DrawDot(c, line.front(), 2);
        if (count >= 2)
            c.Polyline(line);
    }
}

MapDrawResult drawResultLegs(MapDrawContext &ctx)
{
    MapDrawResult r;
    // The legs are cleared first, so none are left over when no result entry is ticked.
    ctx.State.Legs.LegPointCount = 0;
    ctx.State.Legs.LegsClosed = false;
    // The first ticked entry draws and unticks the other two.
    const MapSources &s = ctx.Sources;
    // Priority is triangle, then FAI triangle, then free distance; only the first ticked entry
    // draws.
    if (ctx.Options.Dreieck1) {
        r.LegsShown = ResultLegKind::Triangle;
        r.LegTexts = DrawResultLegs(ctx, s.Triangle, ResultLegKind::Triangle);
    } else if (ctx.Options.FAIDreieck1) {
        r.LegsShown = ResultLegKind::Fai;
        r.LegTexts = DrawResultLegs(ctx, s.Fai, ResultLegKind::Fai);
    } else if (ctx.Options.freieStrecke1) {
        r.LegsShown = ResultLegKind::Free;
        r.LegTexts = DrawResultLegs(ctx, s.Free, ResultLegKind::Free);
    }
    return r;
}

// Steps 17, 19 and 20 draw the program's geodata lists unless a layer step
// replaces them.
void drawHotspots(MapDrawContext &ctx)
{
    const HotspotData &h = hotspotData();
    // Lists are 1-based. The bound is both the count and the vector size, whichever ends first.
    for (int i = 1; i <= h.HotspotCount && i < static_cast<int>(h.HotspotList.size()); ++i)
        DrawHotspotDot(ctx, h.HotspotList[i]);
}

void drawWaypoints(MapDrawContext &ctx)
{
    const WaypointData &w = waypointData();
    for (int i = 1; i <= w.WptCount && i < static_cast<int>(w.WptList.size()); ++i)
        DrawWaypointMark(ctx, {w.WptList[i].Lat, w.WptList[i].Lon}, w.WptList[i].Name);
}

void drawAirspaces(MapDrawContext &ctx)
{
    const AirspaceData &a = airspaceData();
    for (int i = 1; i <= a.AirspaceCount && i < static_cast<int>(a.AirspaceList.size()); ++i) {
        const TAirspace &as = a.AirspaceList[i];
        // An airspace without points has no outline to draw.
        if (as.PointCount <= 0)
            continue;
        DrawAirspaceOutline(ctx, {as.Name, as.Lower, as.Upper, as.Class, &as.Points, as.LabelLat, as.LabelLon,
                                  as.Color});
    }
}

// A head far outside the picture is not drawn; a tail far outside is moved
// along the line towards the tip, so the head keeps its direction without
// the pixel differences overflowing.
constexpr double ArrowRange = 1 << 20;

// Saves the pen and brush and restores both at the end, so callers keep their canvas settings.
void canvasArrow(MapCanvas &c, int32_t color, int size, int angle, bool filled, QPoint tail, QPoint tip)
{
    const CanvasPen pen = c.Pen;
    const CanvasBrush brush = c.Brush;
    c.Pen.Color = color;
    c.Pen.Style = PenStyle::Solid;
    c.Brush = {color, false};
    c.MoveTo(tail.x(), tail.y());
    c.LineTo(tip.x(), tip.y());
    // The shaft is always drawn. The head is drawn only when the tip lies within 2^20 pixels on
    // both axes.
    const bool tipNear = std::abs(tip.x()) < ArrowRange && std::abs(tip.y()) < ArrowRange;
    if (tipNear) {
        QPoint from = tail;
        const double dx = static_cast<double>(tail.x()) - tip.x();
        const double dy = static_cast<double>(tail.y()) - tip.y();
        const double len = std::hypot(dx, dy);
        // A tail farther than 2^20 pixels is moved onto the same line at that distance, which
        // keeps the head's direction.
        if (len > ArrowRange)
            from = QPoint(tip.x() + static_cast<int>(std::lround(dx / len * ArrowRange)),
                          tip.y() + static_cast<int>(std::lround(dy / len * ArrowRange)));
        const ArrowHead head = ArrowHeadPoints(from, tip, size, angle);
        // Filled draws a triangle from tip and head points. Otherwise two strokes are drawn from
        // the tip.
        if (filled) {
            c.Polygon({tip, head.P1, head.P2});
        } else {
            c.MoveTo(tip.x(), tip.y());
            c.LineTo(head.P1.x(), head.P1.y());
            c.MoveTo(tip.x(), tip.y());
            c.LineTo(head.P2.x(), head.P2.y());
        }
    }
    c.Pen = pen;
    c.Brush = brush;
}

MapArrowDrawer &arrowDrawer()
{
    // Starts as canvasArrow; SetMapArrowDrawer swaps it.
    static MapArrowDrawer drawer = canvasArrow;
    return drawer;
}

} // namespace

void SetMapLayerStep(MapLayer Layer, MapLayerStep Step)
{
    // An empty step erases the entry, so runLayer then returns false and the fallback draws.
    if (Step)
        layerSteps()[Layer] = std::move(Step);
    else
        layerSteps().erase(Layer);
}

void SetMapArrowDrawer(MapArrowDrawer Drawer)
{
    // An empty drawer restores canvasArrow, so the drawer is never left empty.
    arrowDrawer() = Drawer ? std::move(Drawer) : MapArrowDrawer(canvasArrow);
}

void DrawMapArrow(MapCanvas &Canvas, int32_t Color, QPoint Tail, QPoint Tip)
{
    arrowDrawer()(Canvas, Color, MapArrowSize, MapArrowAngle, true, Tail, Tip);
}

// Checked in order, and each ticked entry overwrites the one before: schwarz beats everything.
// Hoehe and Vario both ticked give 2.
int TrackColorModelOf(const MapOptions &Options, int Current)
{
    int model = Current;
    if (Options.Hoehe)
        model = 0;
    if (Options.Groundspeed)
        model = 1;
    if (Options.Vario)
        model = 2;
    if (Options.schwarz)
        model = 3;
    return model;
}

QString ScaleBarLabel(double ScaleBarKm)
{
    // Over 0.9 km the label shows km, otherwise metres: 0.5 gives " 500 m ", and 0.9 itself gives
    // " 900 m ".
    const double value = ScaleBarKm > 0.9 ? ScaleBarKm : ScaleBarKm * 1000;
    const QString unit = ScaleBarKm > 0.9 ? QStringLiteral(" km") : QStringLiteral(" m");
    // The value is padded to width 4 and then trimmed, so the result is a single space, the value
    // with its unit, and a single space.
    const QString text = QStringLiteral("%1").arg(rtl::FloatToStrFixed(value, 0), 4) + unit;
    return QLatin1Char(' ') + text.trimmed() + QLatin1Char(' ');
}

void DrawDot(MapCanvas &Canvas, QPoint P, int R)
{
    // MapPixelFar in x marks a position off the view, and no dot is drawn.
    if (P.x() == MapPixelFar)
        return;
    Canvas.Ellipse(P.x() - R, P.y() - R, P.x() + R, P.y() + R);
}

void DrawGroundCircle(MapDrawContext &Ctx, double Lat, double Lon, double RadiusM, bool LineWhenHuge,
                      int32_t HugeColor)
{
    const MapProjection &p = Ctx.Projection;
    MapCanvas &c = Ctx.Canvas;
    // The ground radius as a central angle in radians.
    const double angle = RadiusM / EarthRadiusM;
    const QPoint centre = p.xy(Lon, Lat);
    const QPoint north = p.xy(Lon, Lat + angle);
    // The east offset is divided by cos(Lat) so it covers the same ground distance as the north
    // offset.
    const QPoint east = p.xy(Lon + angle / std::cos(Lat), Lat);
    if (centre.x() == MapPixelFar || north.x() == MapPixelFar || east.x() == MapPixelFar)
        return;
    // 64-bit differences so far-apart pixels cannot overflow int.
    const int64_t hy = static_cast<int64_t>(centre.y()) - north.y();
    const int64_t hx = static_cast<int64_t>(east.x()) - centre.x();
    // Only the half-height decides the line form. Each ring point is a destination at the circle's
    // radius along bearings from 0 to 2π.
    if (LineWhenHuge && std::llabs(hy) >= HugeCircleHalfHeight) {
        std::vector<QPoint> ring;
        ring.reserve(HugeCirclePoints);
        for (int k = 0; k < HugeCirclePoints; ++k) {
            const TLatLon q = DestinationPoint(Lat, Lon, angle, k * std::numbers::pi / 1000);
            ring.push_back(p.xy(q.Lon, q.Lat));
        }
        const int32_t pen = c.Pen.Color;
        // A negative HugeColor keeps the current pen colour; the colour is restored after the
        // line.
        if (HugeColor >= 0)
            c.Pen.Color = HugeColor;
        c.Polyline(ring);
        c.Pen.Color = pen;
        return;
    }
    // The ellipse corners are clamped to ±MapPixelFar so the canvas never gets out-of-range
    // coordinates.
    auto clamp = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -MapPixelFar, MapPixelFar)); };
    c.Ellipse(clamp(centre.x() - hx), clamp(centre.y() - hy), clamp(centre.x() + hx), clamp(centre.y() + hy));
}

void DrawHotspotDot(MapDrawContext &Ctx, const TLatLon &P)
{
    MapCanvas &c = Ctx.Canvas;
    c.Pen = {MapColor::Red, 1, PenStyle::Solid};
    c.Brush = {MapColor::Green, false};
    DrawDot(c, Ctx.Projection.xy(P.Lon, P.Lat), 2);
}

void DrawWaypointMark(MapDrawContext &Ctx, const TLatLon &P, const QString &Name)
{
    MapCanvas &c = Ctx.Canvas;
    c.Pen = {MapColor::Black, 1, PenStyle::Solid};
    c.Font.Color = MapColor::Red;
    const QPoint px = Ctx.Projection.xy(P.Lon, P.Lat);
    if (px.x() == MapPixelFar)
        return;
    c.Brush = {MapColor::Red, false};
    DrawDot(c, px, 3);
    c.Brush = {MapColor::Silver, false};
    c.TextOut(px.x() + 5, px.y() - 5, Name);
}

void DrawAirspaceOutline(MapDrawContext &Ctx, const MapAirspaceOutline &Airspace)
{
    // A null or empty point list draws nothing.
    if (!Airspace.Points || Airspace.Points->empty())
        return;
    MapCanvas &c = Ctx.Canvas;
    // Class D airspace whose lower limit contains "SFC" gets a 4-pixel outline; all others get 2
    // pixels.
    const bool groundD = Airspace.Class == QLatin1Char('D') && Airspace.Lower.contains(QLatin1String("SFC"));
    c.Pen = {Airspace.Color, groundD ? 4 : 2, PenStyle::Solid};
    std::vector<QPoint> line;
    line.reserve(Airspace.Points->size() + 1);
    for (const TLatLon &q : *Airspace.Points)
        line.push_back(Ctx.Projection.xy(q.Lon, q.Lat));
    // The first point is repeated to close the ring, because the input list is not closed.
    line.push_back(line.front());
    c.Polyline(line);
    // A label latitude of 101 or more means no label.
    if (Airspace.LabelLat < 101) {
        c.Font.Color = Airspace.Color;
        c.Brush = {MapColor::White, false};
        const QPoint at = Ctx.Projection.xy(Airspace.LabelLon, Airspace.LabelLat);
        c.TextOut(at.x(), at.y(),
                  Airspace.Name.trimmed() + QLatin1Char(' ') + Airspace.Lower.trimmed() + QLatin1Char(' ')
                      + Airspace.Upper.trimmed());
    }
}

MapDrawResult DrawMapContent(MapDrawContext &Ctx)
{
    MapDrawResult result;
    const LoadedFlight &f = Ctx.Flight;
    // Without track points the result stays empty and the canvas is left untouched.
    if (f.TrackPointCount < 1)
        return result;
    MapState &s = Ctx.State;
    MapCanvas &c = Ctx.Canvas;
    auto progress = [&](const QString &text) {
        if (Ctx.Progress)
            Ctx.Progress(text);
    };

    // The colour model must be set before drawTrack reads it.
    s.TrackColorModel = TrackColorModelOf(Ctx.Options, s.TrackColorModel);
    s.HighlightedAirspace = 0;
    s.RingedPoint = 0;

    c.Brush = {MapColor::White, false};
    c.FillRect(0, 0, c.Width(), c.Height());
    // Default pen and font, so no settings from an earlier drawing carry over.
    c.Pen = CanvasPen{};
    c.Font = CanvasFont{};

    // Relief and raster map have no built-in fallback; they draw only through their steps.
    if (Ctx.Options.Gelaende)
        runLayer(MapLayer::Relief, Ctx);
    if (Ctx.Options.Map)
        runLayer(MapLayer::RasterMap, Ctx);

    if (Ctx.Sources.Fai10kmCheck) {
        c.Brush = {MapColor::White, false};
        c.TextOut(10, 10, QStringLiteral("Achtung: FAI 10 km-Regel aktiv!!!"));
    }
    drawScaleBar(Ctx);
    drawAltitudeLine(Ctx);
    // Read once, and used for both the banner and the task overlay.
    const bool taskActive = competitionState().TaskActive;
    if (taskActive)
        drawCompetitionBanner(Ctx);
    drawMarkers(Ctx);
    drawDeclaredTaskPoints(Ctx);
    refreshOstrawind(Ctx);
    drawTrack(Ctx);
    drawComparisonTracks(Ctx);
    result = drawResultLegs(Ctx);
    // Hotspots are drawn on every content draw, by the step or by the list.
    if (!runLayer(MapLayer::Hotspots, Ctx))
        drawHotspots(Ctx);
    if (taskActive)
        DrawTaskOverlay(Ctx, TaskOverlayData(competitionState()));
    // Waypoints need their entry ticked; then the step runs, or the list when no step is set.
    if (Ctx.Options.Wegpunkte1 && !runLayer(MapLayer::Waypoints, Ctx))
        drawWaypoints(Ctx);
    if (Ctx.Options.Luftraeume1) {
        // The stage text is shown before the airspaces are drawn.
        progress(T(QStringLiteral("Lufträume zeichnen")));
        if (!runLayer(MapLayer::Airspaces, Ctx))
            drawAirspaces(Ctx);
    }
    return result;
}

QImage DrawColourLegend(int Width, int Height, const std::array<int32_t, 1003> &ReliefColors)
{
    // The image is at least 1×1, but the loops use the given sizes, so a zero size leaves it
    // unset.
    QImage img(std::max(1, Width), std::max(1, Height), QImage::Format_RGB32);
    const int half = Height / 2;
    for (int x = 0; x < Width; ++x) {
        // Truncated level from 0 to 999 for x below Width, clamped into the 1003-entry table.
        const int level = static_cast<int>(std::trunc(x * 1000.0 / Width));
        const QRgb upper = ColorOf(ReliefColors[std::clamp(level, 0, 1002)]).rgb();
        // The rounded level indexes the track colour ramp. Width 500 at x 250 gives 500.
        const QRgb lower = ColorOf(TrackPointColor(static_cast<int>(rtl::Round(x * 1000.0 / Width)), ColorLegend)).rgb();
        for (int y = 0; y < Height; ++y)
            img.setPixel(x, y, y < half ? upper : lower);
    }
    return img;
}
