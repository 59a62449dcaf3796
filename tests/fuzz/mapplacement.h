#pragma once
// Where a calibrated map read from fuzzed bytes lands on the map window.

#include "mainprogram/geodata/calibratedmap.h"

inline void PlaceFuzzedMap(double topLat, double topLon, double latPerPixel, double lonPerPixel, int32_t width,
                           int32_t height)
{
    MapCalibration map;
    map.MapTopLat = topLat;
    map.MapTopLon = topLon;
    map.MapLatPerPixel = latPerPixel;
    map.MapLonPerPixel = lonPerPixel;
    map.MapPixWidth = width;
    map.MapPixHeight = height;
    // A view of the Alps, 800 x 600 pixels.
    MapPictureRect(map, 0.83, 0.80, 0.20, 0.14, 800, 600);
}
