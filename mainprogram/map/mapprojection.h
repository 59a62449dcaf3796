#pragma once
// The map's projection: a plain linear mapping of the view extent (latitude
// and longitude scaled independently) onto the map picture, and the choice of
// the extent when the map zooms to its data.
//
// Pixel X grows to the east, Y to the south; (0, 0) is the upper left corner.
// The picture keeps the ground's proportions because the extent is widened to
// them, not because the projection corrects anything.
//
// Everything here is pure: extent and picture size in, pixels or extent out.

#include "mainprogram/map/flightviewsources.h"                 // MapExtent
#include "mainprogram/flight/loadedflight.h"   // TLatLon

#include <QPoint>
#include <optional>
#include <vector>

// A pixel far outside any picture: what a position gets whose pixel cannot be
// represented (NaN, or beyond the range of an integer).
constexpr int MapPixelFar = 1073741824;   // 2^30

// Designed size of the map picture.
constexpr int MapDesignWidth = 505;
constexpr int MapDesignHeight = 505;

inline bool operator==(const MapExtent &A, const MapExtent &B)
{
    return A.North == B.North && A.South == B.South && A.East == B.East && A.West == B.West;
}

// The view extent mapped onto a picture of Width x Height pixels.
struct MapProjection {
    MapExtent Extent;
    int Width = MapDesignWidth;
    int Height = MapDesignHeight;

    // Pixel of a position; longitude first. Positions outside the extent give
    // pixels outside the picture; an unrepresentable pixel gives
    // (MapPixelFar, MapPixelFar).
    QPoint xy(double Lon, double Lat) const;
    // Pixel of fractions of the extent (0 = west or south edge, 1 = east or
    // north edge).
    QPoint xy1(double FX, double FY) const;
    // Position of a pixel (the inverse of xy without its truncation).
    TLatLon PositionOf(int X, int Y) const;
};

// Trunc of a pixel coordinate, or nullopt when the value is NaN or does not
// fit an integer.
std::optional<int> TruncPixel(double Value);

// Widens a span of zero height or width by 0.0145 % of its value (or to
// +-0.000145 rad at 0), latitude and longitude each on their own.
MapExtent WidenDegenerateExtent(MapExtent Box);

// Widens the extent so that a kilometre north-south and a kilometre east-west
// (at the mean latitude) take the same number of pixels on a Width x Height
// picture, about the same centre.
MapExtent FitExtentToPicture(const MapExtent &Box, int Width, int Height);

// The extent of a zoom to the data: the bounding box widened when
// degenerate, fitted to the picture, then 5 % of the box's spans added on
// every side.
MapExtent ZoomExtentOfBox(const MapExtent &Box, int Width, int Height);

// Bounding box of positions; nullopt when there are none.
std::optional<MapExtent> BoundingBox(const std::vector<TLatLon> &Points);
// Bounding box of track points 1 .. Count of parallel arrays.
std::optional<MapExtent> TrackBoundingBox(const double *Lat, const double *Lon, int Count);

// What "zoom to everything" looks at. Waypoints and task points are 0-based
// lists of positions here.
struct ZoomSources {
    bool ToWaypoints = false;
    const std::vector<TLatLon> *Waypoints = nullptr;
    const double *TrackLat = nullptr;   // 1-based arrays
    const double *TrackLon = nullptr;
    int TrackPointCount = 0;
    const std::vector<TLatLon> *TaskPoints = nullptr;
};

// The new extent of a zoom to the waypoints, to the track, or to the task
// when there is no track; nullopt when there is nothing to zoom to (the
// extent is then kept).
std::optional<MapExtent> ZoomAllExtent(const ZoomSources &Sources, int Width, int Height);

// Length of the scale bar in km for a latitude span in radians: the longest
// of 1 m .. 50 km (1-2-5 steps) whose value in km / 1000 is below the span;
// 0.001 when none is.
double ScaleBarLengthKm(double LatSpan);
