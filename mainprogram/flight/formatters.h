#pragma once
// The fixed text forms of times, altitudes and coordinates, and the colour
// ramp of the track points.
//
// Coordinate texts carry rounded minutes and seconds into the next unit, so
// "60.000'" never appears; a negative angle is written as "-" and the
// magnitude. The online-contest fields are read by a server and keep their
// own truncating rule.

#include "platform/datetime.h"

#include <QChar>
#include <QString>
#include <cstdint>

// "7:05:03.3": hours without leading zero, tenths of a second rounded.
QString FormatTimeOfDay(rtl::TDateTime Time);
// IGC B-record altitude: "00456", "-0012"; a value outside IgcAltitudeMin ..
// IgcAltitudeMax is written as that limit, so the field always has five
// characters and reads back as written.
constexpr int IgcAltitudeMin = -9999;
constexpr int IgcAltitudeMax = 99999;
QString FormatIgcAltitude(int Alt);
// 47°05.118'
QString FormatDegMin(double Angle);
// 47:05.118
QString FormatDegMinColon(double Angle);
// 47°05'07.1" and 47°05'07.08"
QString FormatDegMinSec(double Angle);
QString FormatDegMinSec2(double Angle);
// "47:05.118", and " 7:05.118" below 10 degrees so that lists line up;
// the first takes degrees, the second radians.
QString FormatDegreesPadded(double Degrees);
QString FormatRadiansPadded(double Angle);
// The four fields of one coordinate of the online-contest form, for example
// "&w0bh=N&w0bg=47&w0bm=05&w0bmd=118". Axis 'b' is the latitude, 'l' the
// longitude; the minutes are cut to thousandths.
QString FormatOlcCoordinate(const QString &Prefix, QChar Axis, double Angle);

// Colour models of TrackPointColor.
enum TrackColorModels {
    ColorByAltitude = 0,
    ColorBySpeed = 1,
    ColorByVario = 2,
    ColorByValidity = 3,
    ColorLegend = 1000,   // Index 0 .. 1000 is the position on the ramp
};

// Colour (R + 256 G + 65536 B) of fix Index of the loaded flight in the
// given model: violet (low) over blue, cyan, green and yellow to red (high).
int32_t TrackPointColor(int Index, int Model);
