/*
 * Fits a linear pixel-to-coordinate mapping from calibration points, with one independent
 * least-squares line per axis: longitude from x, latitude from y. When a line cannot be found,
 * FitCalibration records in Gap which case failed instead of setting coefficients.
 * DefaultCoordinates and PixelOfCoordinates apply a usable fit in each direction. SplitDegrees and
 * JoinDegrees convert between decimal degrees and whole degrees, minutes and seconds.
 */
#include "calibrationfit.h"

#include <cmath>

namespace {

constexpr long long SecondsPerMinute = 60;
constexpr long long SecondsPerDegree = 3600;

bool usableNumber(long double v)
{
    // Zero counts as unusable, because a zero sum of squares or slope would divide by zero or
    // collapse the mapping.
    return std::isfinite(v) && v != 0;
}

// One axis: coordinate = slope * pixel + offset, by least squares about the
// means (the raw sums of products of large pixels and coordinates lose their
// last bits). Points that all carry the same coordinate determine no line,
// whatever slope the rounding leaves.
struct Line {
    long double Offset = 0, Slope = 0;
    bool Determined = false;
    bool SamePixels = false;   // one column (row) only: no slope to find
    bool SameCoordinates = false;
};

template <typename Pixel, typename Coordinate>
Line fitLine(const std::vector<CalibrationPoint> &points, Pixel pixel, Coordinate coordinate)
{
    const long double n = static_cast<long double>(points.size());
    long double sp = 0, sc = 0;
    bool coordinateChanges = false;
    for (const CalibrationPoint &p : points) {
        sp += pixel(p);
        sc += coordinate(p);
        // Values are compared exactly with the first point, so any difference, however small,
        // counts as change.
        coordinateChanges = coordinateChanges || coordinate(p) != coordinate(points.front());
    }
    const long double meanPixel = sp / n, meanCoordinate = sc / n;
    long double spp = 0, spc = 0;
    for (const CalibrationPoint &p : points) {
        const long double dp = pixel(p) - meanPixel;
        spp += dp * dp;
        spc += dp * (coordinate(p) - meanCoordinate);
    }
    Line l;
    // spp is zero when every point shares one pixel value, for example x = 100 throughout.
    l.SamePixels = !usableNumber(spp);
    l.SameCoordinates = !coordinateChanges;
    if (l.SameCoordinates || l.SamePixels)
        return l;
    l.Slope = spc / spp;
    l.Offset = meanCoordinate - l.Slope * meanPixel;
    // For points (x 0, lon 10) and (x 100, lon 11): means 50 and 10.5, spp 5000, spc 50, so slope
    // 0.01 and offset 10.
    l.Determined = usableNumber(l.Slope) && std::isfinite(l.Offset);
    return l;
}

} // namespace

CalibrationFit FitCalibration(const std::vector<CalibrationPoint> &points)
{
    CalibrationFit fit;
    // With fewer than two points, the default-constructed fit is returned untouched.
    if (points.size() < 2)
        return fit;
    const Line lon = fitLine(points, [](const CalibrationPoint &p) { return static_cast<long double>(p.X); },
                             [](const CalibrationPoint &p) { return p.Lon; });
    const Line lat = fitLine(points, [](const CalibrationPoint &p) { return static_cast<long double>(p.Y); },
                             [](const CalibrationPoint &p) { return p.Lat; });
    if (!lon.Determined || !lat.Determined) {
        // Pixel cases are checked before coordinate cases. In the last branch the undetermined
        // axis is named, and latitude is named when both fail.
        if (lon.SamePixels && lat.SamePixels)
            fit.Gap = FitGap::SamePixels;
        else if (lon.SamePixels)
            fit.Gap = FitGap::SameColumn;
        else if (lat.SamePixels)
            fit.Gap = FitGap::SameRow;
        else if (lon.SameCoordinates || lat.SameCoordinates)
            fit.Gap = FitGap::SameCoordinates;
        else
            fit.Gap = lat.Determined ? FitGap::FlatLongitude : FitGap::FlatLatitude;
        return fit;
    }
    fit.Lon0 = lon.Offset;
    fit.LonPerPx = lon.Slope;
    fit.Lat0 = lat.Offset;
    fit.LatPerPx = lat.Slope;
    fit.Gap = FitGap::None;
    return fit;
}

Coordinates DefaultCoordinates(const std::vector<CalibrationPoint> &points, const CalibrationFit &fit, int x, int y)
{
    Coordinates c;
    // A usable fit maps the pixel linearly. Without one, the last point's coordinates are offered,
    // and with no points the defaults stay.
    if (fit.Usable() && points.size() >= 2) {
        c.Lon = static_cast<double>(x * fit.LonPerPx + fit.Lon0);
        c.Lat = static_cast<double>(y * fit.LatPerPx + fit.Lat0);
    } else if (!points.empty()) {
        c.Lat = static_cast<double>(points.back().Lat);
        c.Lon = static_cast<double>(points.back().Lon);
    }
    return c;
}

FitPixel PixelOfCoordinates(const CalibrationFit &fit, long double lat, long double lon)
{
    FitPixel p;
    if (!fit.Usable())
        return p;
    // Adding 0.5 and truncating rounds to a whole pixel; a quotient of 41.6 gives x 42.
    p.X = static_cast<int>(std::trunc((lon - fit.Lon0) / fit.LonPerPx + 0.5L));
    p.Y = static_cast<int>(std::trunc((lat - fit.Lat0) / fit.LatPerPx + 0.5L));
    return p;
}

DegreesMinutesSeconds SplitDegrees(double value)
{
    DegreesMinutesSeconds d;
    if (!std::isfinite(value))
        return d;
    d.Negative = value < 0;
    // Split whole seconds, so that a carry reaches the minutes and degrees.
    const long long seconds = std::llround(std::fabs(value) * SecondsPerDegree);
    d.Degrees = static_cast<int>(seconds / SecondsPerDegree);
    d.Minutes = static_cast<int>(seconds % SecondsPerDegree / SecondsPerMinute);
    d.Seconds = static_cast<int>(seconds % SecondsPerMinute);
    return d;
}

double JoinDegrees(int degrees, int minutes, int seconds, bool negative)
{
    // Parts are not range-checked: 90 minutes adds 1.5 degrees.
    const double v = degrees + minutes / 60.0 + seconds / 3600.0;
    return negative ? -v : v;
}
