#pragma once
// Geometry of the airspace upload: which boundary points an instrument with
// a point limit gets, and where the preview draws them.

#include "mainprogram/flight/loadedflight.h"   // TLatLon

#include <QPoint>
#include <vector>

// Initial great-circle course from `from` to `to`, radians 0 .. 2π.
double CourseBetween(const TLatLon &from, const TLatLon &to);

// How sharply the boundary turns at a point: the difference of the course
// into it and out of it, folded into 0 .. π (a course passing north is no
// corner).
double BoundaryTurn(const TLatLon &before, const TLatLon &at, const TLatLon &after);

// Unchecks points until at most `limit` stay checked: each time the checked
// point of smallest turn between its checked neighbours (wrapping round the
// boundary), the lowest index among equal turns. A removal changes only the
// turns of its two neighbours. `checked` has one entry per point; a limit
// below 1 leaves it alone.
void ReduceAirspacePoints(const std::vector<TLatLon> &points, std::vector<bool> &checked, int limit);

// The frame of the preview picture over all boundary points.
struct AirspacePreviewFrame {
    double MinLat = 0, MaxLat = 0, MinLon = 0, MaxLon = 0;
    double LatSpan = 0, LonSpan = 0;
    double Ratio = 1;    // LatSpan / LonSpan
    double CosLat = 1;   // cosine of the first point's latitude
    double Scale = 1;
    bool Flat = false;   // one point, or a span of zero: drawn in the middle
};
AirspacePreviewFrame MakePreviewFrame(const std::vector<TLatLon> &points);

// The pixel of a point in a picture of `width` x `height` with a 5-pixel
// margin, north up, the longitudes shortened by the cosine of the latitude.
QPoint PreviewXy(const AirspacePreviewFrame &frame, const TLatLon &point, int width, int height);
