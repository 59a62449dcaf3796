#pragma once
// The calibration of a north-up map picture from clicked points: each axis
// by itself is a straight line through the points (least squares), pixel
// column to longitude (or easting) and pixel row to latitude (or northing).

#include <vector>

struct CalibrationPoint {
    int X = 0, Y = 0;          // pixel column and row in the full picture
    long double Lat = 0;       // latitude in degrees, or northing
    long double Lon = 0;       // longitude in degrees, or easting
};

// Why points give no calibration.
enum class FitGap {
    None,
    TooFewPoints,      // fewer than two
    SamePixels,        // all on one pixel of the picture
    SameColumn,        // all in one column (the rows differ)
    SameRow,           // all in one row (the columns differ)
    SameCoordinates,   // the latitudes (northings) or the longitudes (eastings)
                       // do not change from point to point
    // The coordinates change, but rise and fall along the rows (columns) so
    // that the line through them is flat: this direction cannot be fitted
    // until a point off that line is added.
    FlatLatitude,      // latitude (northing) over the rows
    FlatLongitude,     // longitude (easting) over the columns
};

struct CalibrationFit {
    long double Lon0 = 0, LonPerPx = 0;   // coordinate at column 0, change per column
    long double Lat0 = 0, LatPerPx = 0;   // coordinate at row 0, change per row (downwards)
    // Both lines are determined: two or more distinct columns and rows and
    // both slopes finite and other than 0. Nothing is saved, predicted or
    // drawn from a fit that is not usable.
    bool Usable() const { return Gap == FitGap::None; }
    FitGap Gap = FitGap::TooFewPoints;
};

// The least-squares lines over all points; with exactly two points they pass
// through both. Not usable with fewer than two points.
CalibrationFit FitCalibration(const std::vector<CalibrationPoint> &points);

struct Coordinates {
    double Lat = 0, Lon = 0;
};
// What the point dialog offers for a click at (x, y): the fit's prediction
// when it is usable, else the last point's coordinates (0, 0 before the
// first point).
Coordinates DefaultCoordinates(const std::vector<CalibrationPoint> &points, const CalibrationFit &fit, int x, int y);

// The pixel where the coordinates fall under a usable fit, rounded to whole
// pixels.
struct FitPixel {
    int X = 0, Y = 0;
};
FitPixel PixelOfCoordinates(const CalibrationFit &fit, long double lat, long double lon);

// Degrees, minutes and seconds of an angle as the point dialog shows them,
// at the nearest whole second: a point entered as 47 10' 0" comes back so,
// although its degrees hold 9.99999... minutes.
struct DegreesMinutesSeconds {
    int Degrees = 0, Minutes = 0, Seconds = 0;
    bool Negative = false;
};
DegreesMinutesSeconds SplitDegrees(double value);
double JoinDegrees(int degrees, int minutes, int seconds, bool negative);
