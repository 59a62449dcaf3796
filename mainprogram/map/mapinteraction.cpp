/*
 * Turns mouse positions, drags, clicks and wheel steps on the map into text and new view extents
 * without touching the window. MapZoneAt splits the picture into border bands and an inner zone.
 * DragExtent, PanToZone, ZoomOut2x and WheelZoom each return a new MapExtent computed from the
 * current one. Track points and waypoints are read from 1-based arrays, with index 0 standing for
 * "none". PointInfoLines reads the legend labels from mapState(), so it depends on the map state
 * holding the current translations.
 */
#include "mainprogram/map/mapinteraction.h"

#include "mainprogram/geodata/elevationgrid.h"
#include "mainprogram/geodata/waypointreader.h"

#include "mainprogram/flight/formatters.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/translation.h"
#include "platform/datetime.h"
#include "platform/rtl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Used to give each height in metres and feet side by side, for example 1000 m becomes 3281 ft.
constexpr double FeetPerMetre = 3.2808;
// Share of the current span that one click into a border zone moves the view.
constexpr double QuarterPan = 0.25;
// Share of each span added on each side per wheel step.
constexpr double WheelStep = 0.1;
// Vertical pixel distance between successive point information lines.
constexpr int PointInfoLineStep = 14;

using Translate::T;

// Round of a grid index, nullopt where it has no integer.
std::optional<int64_t> roundIndex(double v)
{
    // The negated comparison also rejects NaN, so rtl::Round only sees finite values far inside
    // the range of int64_t.
    if (!(std::fabs(v) < 1e15))
        return std::nullopt;
    return rtl::Round(v);
}

} // namespace

MapZone MapZoneAt(int X, int Y, int W, int H, int MapCursor)
{
    // A border zone's cursor is crNord offset by the zone number, so zone 3 gets crNord + 3.
    auto zone = [](int z) { return MapZone{z, crNord + z}; };
    const int d = MapZoneDepth;
    const int c = MapCornerLength;
    // The left and right bands are tested first, so their corner sections take precedence over the
    // top and bottom bands. A corner section runs MapCornerLength pixels along the edge, and the
    // band is MapZoneDepth pixels deep.
    if (X < d) {
        if (Y < c)
            return zone(7);
        if (Y <= H - c)
            return zone(6);
        return zone(5);
    }
    if (X > W - d) {
        if (Y < c)
            return zone(1);
        if (Y <= H - c)
            return zone(2);
        return zone(3);
    }
    // Reached only with X between d and W - d. Here X < c picks the north-west corner for the 40
    // pixels just to the right of the left band.
    if (Y < d) {
        if (X < c)
            return zone(7);
        if (X <= W - c)
            return zone(0);
        return zone(1);
    }
    if (Y > H - d) {
        if (X < c)
            return zone(5);
        if (X <= W - c)
            return zone(4);
        return zone(3);
    }
    // Outside every band, the zone is MapZoneInside and the cursor is whatever the caller uses for
    // the inner map.
    return {MapZoneInside, MapCursor};
}

// Switches precision as the distance grows: 1999 m gives "1999m", 15000 m gives "15.00km", 150000
// m gives "150.0km", and 250000 m gives "250km".
QString MeasureDistanceText(double d)
{
    if (d < 2000)
        return rtl::FloatToStrFixed(d, 0, 10) + QStringLiteral("m");
    if (d < 20000)
        return rtl::FloatToStrFixed(d / 1000, 2, 10) + QStringLiteral("km");
    if (d < 200000)
        return rtl::FloatToStrFixed(d / 1000, 1, 10) + QStringLiteral("km");
    return rtl::FloatToStrFixed(d / 1000, 0, 10) + QStringLiteral("km");
}

QString MeasureLabelText(double DownLat, double DownLon, double Lat, double Lon)
{
    // The central angle in radians times the radius in km, times 1000, gives the distance in
    // metres.
    const double d = CentralAngle(DownLat, DownLon, Lat, Lon) * EarthRadiusKm * 1000;
    return MeasureDistanceText(d) + QLatin1Char(' ')
           + rtl::FloatToStrFixed(BearingDeg(DownLat, DownLon, Lat, Lon), 0, 3) + QChar(0x00B0);
}

QString MousePositionText(double Lat, double Lon, const DemData *Dem)
{
    QString text = T(QStringLiteral("Maus")) + QStringLiteral(":   ") + (Lat >= 0 ? QStringLiteral("N ") : QStringLiteral("S "))
                   + FormatDegMin(std::fabs(Lat)) + (Lon >= 0 ? QStringLiteral("   E ") : QStringLiteral("   W "))
                   + FormatDegMin(std::fabs(Lon)) + QStringLiteral("  ");
    // When a grid is given, the height or the padding is always appended, so the text keeps
    // roughly the same width.
    if (Dem) {
        // Rows count southward from DemNorth and columns eastward from DemWest. For example, Lat =
        // DemNorth - 2.6 steps rounds to row 3.
        const auto row = roundIndex((Dem->DemNorth - Lat) / Dem->DemLatStep);
        const auto col = roundIndex((Lon - Dem->DemWest) / Dem->DemLonStep);
        // Row and column 0 are never read here, as the read-out always was.
        if (row && col && *col >= 1 && *col < Dem->DemColCount && *row >= 1 && *row < Dem->DemRowCount
            && *row < static_cast<int64_t>(Dem->DemGrid.size())
            && *col < static_cast<int64_t>(Dem->DemGrid[*row].size()))
            text += QString::number(Dem->DemGrid[*row][*col]) + QStringLiteral(" m     ");
        else
            text += QString(10, QLatin1Char(' '));
    }
    return text;
}

bool DragLargeEnough(QPoint Down, QPoint Last)
{
    // Uses the larger of the two axis distances, so a 21-pixel move along one axis is enough even
    // with no move along the other.
    return std::max(std::abs(Down.x() - Last.x()), std::abs(Down.y() - Last.y())) > MapDragThreshold;
}

std::optional<MapExtent> DragExtent(MapMouseMode Mode, const MapProjection &P, QPoint Down, QPoint Last)
{
    const MapExtent &e = P.Extent;
    switch (Mode) {
    // Both corners are converted to positions, and min and max turn them into a box whatever the
    // drag direction. The box is then widened to the picture's proportions.
    case MapMouseMode::Zoom: {
        const TLatLon a = P.PositionOf(Down.x(), Down.y());
        const TLatLon b = P.PositionOf(Last.x(), Last.y());
        const MapExtent box{std::max(a.Lat, b.Lat), std::min(a.Lat, b.Lat), std::max(a.Lon, b.Lon),
                            std::min(a.Lon, b.Lon)};
        return FitExtentToPicture(box, P.Width, P.Height);
    }
    case MapMouseMode::Pan: {
        // The offsets are press minus current point. Dragging right gives a negative dx, so the
        // extent moves west and the content follows the mouse. Dragging down raises North in the
        // same way.
        const double dy = Down.y() - Last.y();
        const double dx = Down.x() - Last.x();
        // Pixels become degrees through the span per pixel. For example, a 505-pixel-high view
        // spanning 0.01 moves 0.001 for a 50.5-pixel drag.
        const double dLat = (e.North - e.South) * dy / P.Height;
        const double dLon = (e.East - e.West) * dx / P.Width;
        return MapExtent{e.North - dLat, e.South - dLat, e.East + dLon, e.West + dLon};
    }
    case MapMouseMode::Measure:
        break;
    }
    return std::nullopt;
}

MapExtent PanToZone(const MapExtent &Extent, int Zone)
{
    MapExtent e = Extent;
    // For example, a longitude span of 0.02 moves by 0.005.
    const double lon = QuarterPan * (Extent.East - Extent.West);
    const double lat = QuarterPan * (Extent.North - Extent.South);
    // Each corner zone belongs to two of these groups and so moves along both axes. MapZoneInside
    // and any other number leave the extent unchanged.
    if (Zone == 5 || Zone == 6 || Zone == 7) {
        e.West -= lon;
        e.East -= lon;
    }
    if (Zone == 1 || Zone == 2 || Zone == 3) {
        e.West += lon;
        e.East += lon;
    }
    if (Zone == 7 || Zone == 0 || Zone == 1) {
        e.South += lat;
        e.North += lat;
    }
    if (Zone == 3 || Zone == 4 || Zone == 5) {
        e.South -= lat;
        e.North -= lat;
    }
    return e;
}

MapExtent ZoomOut2x(const MapExtent &E)
{
    // Adding half of each span on every side doubles it while the centre stays fixed.
    const double lat = (E.North - E.South) / 2;
    const double lon = (E.East - E.West) / 2;
    return {E.North + lat, E.South - lat, E.East + lon, E.West - lon};
}

MapExtent WheelZoom(const MapExtent &E, bool WheelDown)
{
    // Wheel down adds 10 % of each span on each side, so a span of 1.0 becomes 1.2. Wheel up
    // subtracts the same amount and gives 0.8.
    const double sign = WheelDown ? 1 : -1;
    const double lat = sign * WheelStep * (E.North - E.South);
    const double lon = sign * WheelStep * (E.East - E.West);
    return {E.North + lat, E.South - lat, E.East + lon, E.West - lon};
}

int NearestTrackPoint(const LoadedFlight &Flight, double Lat, double Lon)
{
    int best = 0;
    double bestAngle = 0;
    // Indices run from 1 to TrackPointCount, and element 0 of the track arrays is not read.
    for (int i = 1; i <= Flight.TrackPointCount; ++i) {
        const double a = CentralAngle(Flight.TrackLat[i], Flight.TrackLon[i], Lat, Lon);
        // The best == 0 test seeds the minimum with the first point. The strict comparison keeps
        // the lower index when two points are equally far away.
        if (best == 0 || a < bestAngle) {
            best = i;
            bestAngle = a;
        }
    }
    return best;
}

int NearestWaypoint(const std::vector<TWpt> &Waypoints, int Count, double Lat, double Lon, double &Angle)
{
    int best = 0;
    Angle = 0;
    // Clamps Count so that a Count larger than the list cannot read past its end, since element 0
    // is unused. An empty vector gives -1, so the loop is skipped and 0 is returned with Angle 0.
    Count = std::min(Count, static_cast<int>(Waypoints.size()) - 1);
    for (int i = 1; i <= Count; ++i) {
        const double a = CentralAngle(Waypoints[i].Lat, Waypoints[i].Lon, Lat, Lon);
        if (best == 0 || a < Angle) {
            best = i;
            Angle = a;
        }
    }
    return best;
}

std::vector<PointInfoLine> PointInfoLines(const LoadedFlight &f, int i, bool GroundShown)
{
    std::vector<PointInfoLine> lines;
    // An out-of-range index returns no lines, which leaves the panel empty.
    if (i < 1 || i > f.TrackPointCount)
        return lines;
    const QString time = f.TdsIndex != 0 ? FormatTimeOfDay(f.TrackTime[i]) : rtl::TimeToStr(f.TrackTime[i]);
    // The first number of each pair is the y pixel of the line. The fixed lines sit at 8, 22 and
    // 36, and the optional lines follow at 14-pixel steps from 50.
    lines.push_back({8, QStringLiteral("Nr. ") + QString::number(i) + QStringLiteral("  UTC: ") + time
                            + QStringLiteral("     ")});
    const double lat = f.TrackLat[i];
    const double lon = f.TrackLon[i];
    lines.push_back({22, (lat <= 0 ? QStringLiteral("S ") : QStringLiteral("N ")) + FormatDegMin(std::fabs(lat))
                             + (lon <= 0 ? QStringLiteral("  W ") : QStringLiteral("  E "))
                             + FormatDegMin(std::fabs(lon)) + QStringLiteral("   ")});
    // The feet value is rounded from the metre count, and the trailing blanks pad the text.
    auto metresAndFeet = [](int m) {
        return QString::number(m) + QStringLiteral(" m  ") + QString::number(rtl::Round(m * FeetPerMetre))
               + QStringLiteral(" ft     ");
    };
    lines.push_back({36, T(QStringLiteral("Höhe")) + QStringLiteral(":  ") + metresAndFeet(f.TrackAlt[i])});
    int y = 50;
    if (GroundShown) {
        lines.push_back({y, T(QStringLiteral("Boden")) + QStringLiteral(": ") + metresAndFeet(f.TrackGround[i])});
        y += PointInfoLineStep;
    }
    // Vario and speed need both neighbours, so they are left out at the first and last point. They
    // are also left out when the neighbours share a time, which would make dt zero.
    if (i >= 2 && i < f.TrackPointCount && f.TrackTime[i + 1] != f.TrackTime[i - 1]) {
        // Track times are day fractions, so the difference times seconds per day gives seconds.
        // The difference is centred on point i.
        const double dt = (f.TrackTime[i + 1] - f.TrackTime[i - 1]) * rtl::SecsPerDay;
        // For example, 20 m climbed over 10 s gives 2.0 m/s.
        const double vario = (static_cast<double>(f.TrackAlt[i + 1]) - f.TrackAlt[i - 1]) / dt;
        const MapState &s = mapState();
        const QString varioText = s.VarioLegendText.isEmpty() ? T(QStringLiteral("Vario")) : s.VarioLegendText;
        const QString speedText =
            s.GroundspeedLegendText.isEmpty() ? T(QStringLiteral("Groundspeed")) : s.GroundspeedLegendText;
        lines.push_back({y, varioText + QStringLiteral(": ") + rtl::FloatToStrFixed(vario, 1, 3)
                                + QStringLiteral(" m/s   ")});
        const double km = CentralAngle(f.TrackLat[i - 1], f.TrackLon[i - 1], f.TrackLat[i + 1], f.TrackLon[i + 1])
                          * EarthRadiusKm;
        // Dividing km by hours gives km/h. For example, 0.5 km over 20 s gives 90.0 km/h.
        lines.push_back({y + PointInfoLineStep, speedText + QStringLiteral(": ")
                                                    + rtl::FloatToStrFixed(km / (dt / 3600), 1, 5)
                                                    + QStringLiteral(" km/h   ")});
    }
    return lines;
}
