/*
 * Maps between positions in radians and pixels by linear interpolation over the view extent, with
 * Y flipped so that north is at the top. It also builds the extent for zooming to the data. A
 * bounding box is first widened when a span is zero, then fitted to the picture's proportions at
 * its mean latitude, and finally given a margin. ZoomAllExtent chooses which data supplies the
 * box.
 */
#include "mainprogram/map/mapprojection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// A degenerate span is opened by this share of its value on each side.
constexpr double DegenerateLow = 0.999855;
constexpr double DegenerateHigh = 1.000145;
constexpr double DegenerateAtZero = 0.000145;   // rad
constexpr double ZoomMargin = 0.05;

// Does nothing unless the span is zero. For positive values, the low bound is scaled down and the
// high bound up, so 0.8 becomes 0.799884 .. 0.800116. For negative values, the factors swap so
// that low stays below high.
void widenSpan(double &high, double &low)
{
    if (high != low)
        return;
    if (high > 0) {
        low *= DegenerateLow;
        high *= DegenerateHigh;
    } else if (high < 0) {
        low *= DegenerateHigh;
        high *= DegenerateLow;
    } else {
        high = DegenerateAtZero;
        low = -DegenerateAtZero;
    }
}

} // namespace

std::optional<int> TruncPixel(double Value)
{
    // The NaN test is in the comparison: NaN fails both bounds.
    if (!(Value > static_cast<double>(std::numeric_limits<int>::min()) - 1.0
          && Value < static_cast<double>(std::numeric_limits<int>::max()) + 1.0))
        return std::nullopt;
    return static_cast<int>(Value);   // the conversion cuts towards zero
}

QPoint MapProjection::xy1(double FX, double FY) const
{
    // TruncPixel cuts toward zero, so the centre fraction 0.5 on a 505-pixel width gives x = 252.
    const auto x = TruncPixel(Width * FX);
    // FY = 1, the north edge, gives y = 0, and FY = 0 gives y = Height.
    const auto y = TruncPixel((1 - FY) * Height);
    if (!x || !y)
        return {MapPixelFar, MapPixelFar};
    return {*x, *y};
}

QPoint MapProjection::xy(double Lon, double Lat) const
{
    // Positions outside the extent give fractions below 0 or above 1, which lead to pixels outside
    // the picture.
    const double fx = (Lon - Extent.West) / (Extent.East - Extent.West);
    const double fy = (Lat - Extent.South) / (Extent.North - Extent.South);
    return xy1(fx, fy);
}

TLatLon MapProjection::PositionOf(int X, int Y) const
{
    TLatLon p;
    // Y = Height gives South and Y = 0 gives North. There is no truncation, so a pixel maps to its
    // corner, not its centre.
    p.Lat = Extent.South + (Extent.North - Extent.South) * (Height - Y) / Height;
    p.Lon = Extent.West + (Extent.East - Extent.West) * X / Width;
    return p;
}

MapExtent WidenDegenerateExtent(MapExtent Box)
{
    widenSpan(Box.North, Box.South);
    widenSpan(Box.East, Box.West);
    return Box;
}

MapExtent FitExtentToPicture(const MapExtent &Box, int Width, int Height)
{
    MapExtent e = Box;
    const double dLat = Box.North - Box.South;
    const double dLon = Box.East - Box.West;
    const double aspect = static_cast<double>(Width) / Height;
    // Takes the cosine of the mean latitude in radians, which shrinks a longitude span to its
    // east-west ground length.
    const double cosLat = std::cos((Box.North + Box.South) / 2);
    // R = aspect dLat / (cos dLon) compares the box's proportions with the
    // picture's. It is never divided by: a box of no height (R = 0) or no
    // width (R infinite) still gets the picture's proportions.
    if (aspect * dLat <= cosLat * dLon) {
        const double centre = (Box.North + Box.South) / 2;
        const double half = 0.5 * cosLat * dLon / aspect;
        e.North = centre + half;
        e.South = centre - half;
    } else {
        const double centre = (Box.East + Box.West) / 2;
        const double half = 0.5 * aspect * dLat / cosLat;
        e.East = centre + half;
        e.West = centre - half;
    }
    return e;
}

MapExtent ZoomExtentOfBox(const MapExtent &Box, int Width, int Height)
{
    // Widening comes first, so a single point or a straight north-south line still gives a usable
    // span.
    const MapExtent box = WidenDegenerateExtent(Box);
    MapExtent e = FitExtentToPicture(box, Width, Height);
    // The margins follow the data's spans, not the fitted ones.
    const double dLat = box.North - box.South;
    const double dLon = box.East - box.West;
    // For example, a latitude span of 0.01 gets 0.0005 on each side, whatever the fitted span is.
    e.South -= ZoomMargin * dLat;
    e.North += ZoomMargin * dLat;
    e.West -= ZoomMargin * dLon;
    e.East += ZoomMargin * dLon;
    return e;
}

std::optional<MapExtent> BoundingBox(const std::vector<TLatLon> &Points)
{
    if (Points.empty())
        return std::nullopt;
    // Seeds the box with the first point; visiting that point again in the loop changes nothing.
    MapExtent e{Points[0].Lat, Points[0].Lat, Points[0].Lon, Points[0].Lon};
    for (const TLatLon &p : Points) {
        e.North = std::max(e.North, p.Lat);
        e.South = std::min(e.South, p.Lat);
        e.East = std::max(e.East, p.Lon);
        e.West = std::min(e.West, p.Lon);
    }
    return e;
}

std::optional<MapExtent> TrackBoundingBox(const double *Lat, const double *Lon, int Count)
{
    if (Count < 1 || !Lat || !Lon)
        return std::nullopt;
    // The arrays are 1-based, so the seed is element 1 and element 0 is never read.
    MapExtent e{Lat[1], Lat[1], Lon[1], Lon[1]};
    for (int i = 2; i <= Count; ++i) {
        e.North = std::max(e.North, Lat[i]);
        e.South = std::min(e.South, Lat[i]);
        e.East = std::max(e.East, Lon[i]);
        e.West = std::min(e.West, Lon[i]);
    }
    return e;
}

std::optional<MapExtent> ZoomAllExtent(const ZoomSources &Sources, int Width, int Height)
{
    std::optional<MapExtent> box;
    // Waypoints take precedence when requested. Without a waypoint list, the track and the task
    // are not used as a fallback.
    if (Sources.ToWaypoints) {
        if (Sources.Waypoints)
            box = BoundingBox(*Sources.Waypoints);
    } else if (Sources.TrackPointCount >= 1) {
        box = TrackBoundingBox(Sources.TrackLat, Sources.TrackLon, Sources.TrackPointCount);
    } else if (Sources.TaskPoints) {
        box = BoundingBox(*Sources.TaskPoints);
    }
    if (!box)
        return std::nullopt;
    return ZoomExtentOfBox(*box, Width, Height);
}

double ScaleBarLengthKm(double LatSpan)
{
    static constexpr std::array<double, 15> lengths{0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2,
                                                    0.5, 1, 2, 5, 10, 20, 50};
    double best = 0.001;
    // The lengths are in ascending order, so the last one that passes is the longest. For example,
    // LatSpan 0.003 gives 2, because 0.002 < 0.003 and 0.005 is not.
    for (double km : lengths)
        if (km / 1000 < LatSpan)
            best = km;
    return best;
}
