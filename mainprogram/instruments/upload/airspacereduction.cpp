/*
 * Thins an airspace boundary to an instrument's point limit and maps its points into a preview
 * picture. CourseBetween and BoundaryTurn give the corner angle at a point. ReduceAirspacePoints
 * keeps the checked points in a doubly linked ring and repeatedly drops the one of smallest turn
 * from an ordered set. MakePreviewFrame measures the extent of the points once, and PreviewXy uses
 * that frame for each point; the trigonometry treats coordinates as radians.
 */
#include "mainprogram/instruments/upload/airspacereduction.h"

#include "platform/rtl.h"

#include <cmath>
#include <limits>
#include <set>
#include <utility>

namespace {
constexpr double TwoPi = 2.0 * M_PI;
constexpr int PreviewMargin = 5;
}

double CourseBetween(const TLatLon &from, const TLatLon &to)
{
    const double dLon = to.Lon - from.Lon;
    // atan2 yields -π .. π; negative courses are shifted into π .. 2π below.
    double c = std::atan2(std::sin(dLon) * std::cos(to.Lat),
                          std::cos(from.Lat) * std::sin(to.Lat) - std::sin(from.Lat) * std::cos(to.Lat) * std::cos(dLon));
    if (c < 0)
        c += TwoPi;
    return c;
}

double BoundaryTurn(const TLatLon &before, const TLatLon &at, const TLatLon &after)
{
    const double d = std::fabs(CourseBetween(at, after) - CourseBetween(before, at));
    // Folds the difference: courses 350° and 10° differ by 340°, which is taken as 20°.
    return std::min(d, TwoPi - d);
}

void ReduceAirspacePoints(const std::vector<TLatLon> &points, std::vector<bool> &checked, int limit)
{
    // Only indices present in both vectors take part; extra entries of either one are ignored.
    const int n = int(std::min(points.size(), checked.size()));
    if (limit < 1 || n == 0)
        return;
    // The checked points as a ring of neighbour links.
    std::vector<int> prev(n, -1), next(n, -1);
    int count = 0, first = -1, last = -1;
    for (int i = 0; i < n; ++i) {
        if (!checked[i])
            continue;
        if (first < 0)
            first = i;
        else {
            next[last] = i;
            prev[i] = last;
        }
        last = i;
        ++count;
    }
    // Returns before the ring is closed, so the links are complete only when removals follow.
    if (count <= limit)
        return;
    next[last] = first;
    prev[first] = last;

    std::vector<double> turn(n, 0);
    std::set<std::pair<double, int>> queue;   // smallest turn, then lowest index
    auto put = [&](int i) {
        turn[i] = BoundaryTurn(points[prev[i]], points[i], points[next[i]]);
        queue.emplace(turn[i], i);
    };
    for (int i = 0; i < n; ++i)
        if (checked[i])
            put(i);
    while (count > limit && !queue.empty()) {
        // Among equal turns the lower index comes first through the pair order of the set.
        const int i = queue.begin()->second;
        queue.erase(queue.begin());
        checked[i] = false;
        --count;
        const int p = prev[i], q = next[i];
        next[p] = q;
        prev[q] = p;
        // When the last point is gone, p and q are that point itself and no neighbour is left to
        // update.
        if (count == 0)
            break;
        for (int j : {p, q}) {
            // Each neighbour's old entry is found by its stored turn before the turn is recomputed
            // with its new neighbours, so the set keeps one entry per remaining point.
            queue.erase({turn[j], j});
            put(j);
        }
    }
}

AirspacePreviewFrame MakePreviewFrame(const std::vector<TLatLon> &points)
{
    AirspacePreviewFrame f;
    if (points.empty()) {
        f.Flat = true;
        return f;
    }
    f.MinLat = f.MaxLat = points[0].Lat;
    f.MinLon = f.MaxLon = points[0].Lon;
    for (const TLatLon &p : points) {
        f.MinLat = std::min(f.MinLat, p.Lat);
        f.MaxLat = std::max(f.MaxLat, p.Lat);
        f.MinLon = std::min(f.MinLon, p.Lon);
        f.MaxLon = std::max(f.MaxLon, p.Lon);
    }
    f.LatSpan = f.MaxLat - f.MinLat;
    f.LonSpan = f.MaxLon - f.MinLon;
    // The cosine of the first point's latitude is used for the whole boundary.
    f.CosLat = std::cos(points[0].Lat);
    // A single point, a line along a meridian or a parallel, or a boundary
    // at a pole has no shape to scale: it is drawn in the middle.
    if (!(f.LatSpan > 0) || !(f.LonSpan > 0) || !(f.CosLat > 1e-9)) {
        f.Flat = true;
        f.Ratio = 1;
        f.Scale = 1;
        return f;
    }
    f.Ratio = f.LatSpan / f.LonSpan;
    // Scale shrinks the drawing when the boundary, with longitudes shortened by CosLat, is taller
    // than wide: LonSpan 0.02, CosLat 0.5 and LatSpan 0.02 give Scale 0.5.
    f.Scale = f.LonSpan * f.CosLat >= f.LatSpan ? 1.0 : f.LonSpan * f.CosLat / f.LatSpan;
    return f;
}

QPoint PreviewXy(const AirspacePreviewFrame &f, const TLatLon &p, int width, int height)
{
    const double w = width - 2 * PreviewMargin;
    const double h = height - 2 * PreviewMargin;
    if (f.Flat) {
        // A zero span puts that axis in the middle, while the other span is stretched over the
        // full width or height.
        const double fx = f.LonSpan > 0 ? (p.Lon - f.MinLon) / f.LonSpan : 0.5;
        const double fy = f.LatSpan > 0 ? (p.Lat - f.MinLat) / f.LatSpan : 0.5;
        return QPoint(int(rtl::Round(fx * w)) + PreviewMargin, int(rtl::Round((1 - fy) * h)) + PreviewMargin);
    }
    qint64 x = rtl::Round((p.Lon - f.MinLon) * w / f.LonSpan * f.Scale) + PreviewMargin;
    qint64 y = rtl::Round((1 - (p.Lat - f.MinLat) / f.LatSpan) * h / f.CosLat * f.Scale) + PreviewMargin;
    // A Ratio of at most 1 multiplies y by it, otherwise x is divided by it; the margin already
    // added is scaled along with it.
    if (f.Ratio <= 1)
        y = rtl::Round(double(y) * f.Ratio);
    else
        x = rtl::Round(double(x) / f.Ratio);
    return QPoint(int(x), int(y));
}
