/*
 * Builds the fixed text forms of times, IGC altitudes, coordinates and online-contest fields, and
 * the colour of a track point. The degree-minute and degree-minute-second formatters share
 * degMinText and degMinSecText. These round through the number text and then carry a rounded-up 60
 * into the next unit. TrackPointColor reads the loaded flight and turns the chosen model into a
 * value from 0 to 1, which rampColor maps to a colour.
 */
#include "mainprogram/flight/formatters.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"
#include "platform/rtl.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr QChar DegreeSign(0x00B0);
constexpr QChar SecondsMark(u'"');

QString pad2(int64_t value)
{
    // Zero-pads to two digits; 100 or more keeps all its digits.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// A coordinate in whole degrees and minutes text "MM.MMM". The minutes are
// rounded the way every text of the program rounds (halves away from zero)
// and a rounding up to 60 moves into the degrees.
struct DegMin {
    bool negative = false;
    int64_t degrees = 0;
    QString minutes;

    QString signedDegrees() const
    {
        // The minus is dropped when the text rounds to zero, so -0.0000001° gives "0", not "-0".
        const bool zero = degrees == 0 && rtl::StrToFloat(minutes) == 0;
        return (negative && !zero ? QStringLiteral("-") : QString()) + QString::number(degrees);
    }
};

DegMin splitDegMin(double deg)
{
    DegMin r;
    r.negative = deg < 0;
    const double a = std::fabs(deg);
    r.degrees = rtl::Trunc(a);
    r.minutes = rtl::FloatToStrFixed(rtl::Frac(a) * 60, 3);
    // E.g. 0.99999999°: Frac*60 = 59.9999994 gives "60.000", so the degrees become 1 and the
    // minutes "0.000".
    if (rtl::StrToFloat(r.minutes) >= 60) {
        ++r.degrees;
        r.minutes = rtl::FloatToStrFixed(0, 3);
    }
    // One integer digit gets a leading zero: in "5.118" the point is at index 1, giving "05.118".
    if (r.minutes.indexOf(u'.') < 2)
        r.minutes.prepend(u'0');
    return r;
}

// NaN and infinity have no degrees; they are written as the number helpers
// write them rather than through an undefined conversion.
bool isAngle(double deg)
{
    return std::isfinite(deg);
}

QString degMinText(double Angle, QChar separator, const QString &end)
{
    // Angles come in radians.
    const double deg = Angle / DegToRad;
    if (!isAngle(deg))
        return rtl::FloatToStr(deg);
    const DegMin dm = splitDegMin(deg);
    return dm.signedDegrees() + separator + dm.minutes + end;
}

QString degMinSecText(double Angle, int decimals)
{
    const double deg = Angle / DegToRad;
    if (!isAngle(deg))
        return rtl::FloatToStr(deg);
    const double a = std::fabs(deg);
    int64_t d = rtl::Trunc(a);
    const double m = (a - static_cast<double>(d)) * 60;
    int64_t mi = rtl::Trunc(m);
    const double s = (m - static_cast<double>(mi)) * 60;
    QString sec = rtl::FloatToStrFixed(s, decimals);
    // Seconds text rounding to "60.0" becomes "0.0" and adds a minute; a minute reaching 60 then
    // adds a degree.
    if (rtl::StrToFloat(sec) >= 60) {
        sec = rtl::FloatToStrFixed(0, decimals);
        ++mi;
    }
    if (mi >= 60) {
        mi = 0;
        ++d;
    }
    // decimals + 3 is two digits, the point and the decimals: with one decimal "7.1" has size 3 <
    // 4 and becomes "07.1".
    if (sec.size() < decimals + 3)   // two integer digits
        sec.prepend(u'0');
    const bool zero = d == 0 && mi == 0 && rtl::StrToFloat(sec) == 0;
    const QString sign = deg < 0 && !zero ? QStringLiteral("-") : QString();
    return sign + QString::number(d) + DegreeSign + pad2(mi) + u'\'' + sec + SecondsMark;
}

// Ramp band limits and the red share of violet at the low end.
constexpr double RampBand1 = 0.1666;
// The bands are violet to blue (red falls), blue to cyan (green rises with v / RampBand2), cyan to
// green (blue falls), green to yellow (red rises) and yellow to red (green falls).
constexpr double RampBand2 = 0.3333;
constexpr double RampBand3 = 0.5;
constexpr double RampBand4 = 0.6666;
constexpr double RampBandWidth = 0.3333;
constexpr double RampVioletRed = 0.6;

constexpr int32_t Red = 255;
constexpr int32_t Black = 0;
constexpr int32_t Yellow = 255 + 256 * 255;

int channel(double x)
{
    // Clamped to 0..255, then truncated.
    return static_cast<int>(rtl::Trunc(std::clamp(x, 0.0, 255.0)));
}

int32_t rgb(int r, int g, int b)
{
    // Packed as R + 256 G + 65536 B; e.g. Yellow is rgb(255, 255, 0).
    return r + 256 * g + 65536 * b;
}

// E.g. v = 0.25 is in the second band, so green is Trunc(0.25 / 0.3333 * 255) = 191, giving rgb(0,
// 191, 255).
int32_t rampColor(double v)
{
    if (v <= RampBand1)
        return rgb(channel((1 - v / RampBand1) * RampVioletRed * 255), 0, 255);
    if (v <= RampBand2)
        return rgb(0, channel(v / RampBand2 * 255), 255);
    if (v <= RampBand3)
        return rgb(0, 255, channel((RampBand3 - v) / RampBandWidth * 255));
    if (v <= RampBand4)
        return rgb(channel((v - RampBand3) / (RampBand4 - RampBand3) * 255), 255, 0);
    return rgb(255, channel((1 - v) / RampBandWidth * 255), 0);
}

} // namespace

QString FormatTimeOfDay(rtl::TDateTime Time)
{
    int h = 0, mi = 0, s = 0, ms = 0;
    rtl::DecodeTime(Time, h, mi, s, ms);
    // Tenths are rounded, and 950 ms or more gives 10, which carries through the second, minute
    // and hour: 23:59:59.96 becomes "0:00:00.0".
    int tenths = static_cast<int>(rtl::Trunc(ms / 100.0 + 0.5));
    if (tenths == 10) {
        tenths = 0;
        if (++s == 60) {
            s = 0;
            if (++mi == 60) {
                mi = 0;
                if (++h == 24)
                    h = 0;
            }
        }
    }
    return QString::number(h) + u':' + pad2(mi) + u':' + pad2(s) + u'.' + QString::number(tenths);
}

QString FormatIgcAltitude(int Alt)
{
    // The field has five characters; a value beyond them (a corrupt
    // instrument packet) is written at the limit, never cut to other digits.
    // Whole metres, so the digits need no number format (every B record
    // passes here twice).
    Alt = std::clamp(Alt, IgcAltitudeMin, IgcAltitudeMax);
    // A negative value is the minus sign and four digits: -12 gives "-0012".
    if (Alt < 0)
        return u'-' + QString::number(-Alt).rightJustified(4, u'0');
    return QString::number(Alt).rightJustified(5, u'0');
}

QString FormatDegMin(double Angle)
{
    return degMinText(Angle, DegreeSign, QStringLiteral("'"));
}

QString FormatDegMinColon(double Angle)
{
    return degMinText(Angle, u':', QString());
}

QString FormatDegMinSec(double Angle)
{
    return degMinSecText(Angle, 1);
}

QString FormatDegMinSec2(double Angle)
{
    return degMinSecText(Angle, 2);
}

QString FormatDegreesPadded(double Degrees)
{
    if (!isAngle(Degrees))
        return rtl::FloatToStr(Degrees);
    const DegMin dm = splitDegMin(Degrees);
    // The blank depends on the magnitude only, so a negative angle below 10 degrees also gets it.
    const QString lead = dm.degrees < 10 ? QStringLiteral(" ") : QString();
    return lead + dm.signedDegrees() + u':' + dm.minutes;
}

QString FormatRadiansPadded(double Angle)
{
    return FormatDegreesPadded(Angle / DegToRad);
}

QString FormatOlcCoordinate(const QString &Prefix, QChar Axis, double Angle)
{
    double deg = Angle / DegToRad;
    // A non-finite angle becomes 0, so the fields keep their fixed form.
    if (!isAngle(deg))
        deg = 0;
    QString hemisphere;
    // An axis of 'l' or 'L' gives E/W and any other axis gives N/S; zero counts as N or E.
    if (Axis.toUpper() == u'L')
        hemisphere = deg >= 0 ? QStringLiteral("E") : QStringLiteral("W");
    else
        hemisphere = deg >= 0 ? QStringLiteral("N") : QStringLiteral("S");
    deg = std::fabs(deg);

    const QString field = u'&' + Prefix + Axis;
    const double m = rtl::Frac(deg) * 60;
    // The 0.0001 nudge and the 999.9 limit work together: for m within about 0.0001 below a whole
    // minute, the minutes go up and the thousandths become 0. E.g. 47.0853° gives m = 5.118, so
    // the fields are "05" and "118".
    const int64_t wholeMinutes = rtl::Trunc(m + 0.0001);
    double md = rtl::Frac(m) * 1000;
    if (md > 999.9)
        md = 0;
    const int64_t thousandths = rtl::Trunc(md + 0.0001);
    return field + QStringLiteral("h=") + hemisphere
           + field + QStringLiteral("g=") + QString::number(rtl::Trunc(deg))
           + field + QStringLiteral("m=") + pad2(wholeMinutes)
           + field + QStringLiteral("md=") + QStringLiteral("%1").arg(thousandths, 3, 10, QLatin1Char('0'));
}

int32_t TrackPointColor(int Index, int Model)
{
    const LoadedFlight &lf = loadedFlight();
    // hasNext needs a later fix; without one dt is 0, and the speed and vario models give 0.
    const bool hasPoint = Index >= 1 && Index <= TrackCapacity;
    const bool hasNext = Index >= 1 && Index < lf.TrackPointCount;
    const double dt = hasNext ? lf.TrackTime[Index + 1] - lf.TrackTime[Index] : 0;
    // The altitude scale counts only with a nonzero top and a nonzero range; ColorByVario also
    // requires it.
    const bool altScale = lf.TrackAltHigh != 0 && lf.TrackAltHigh != lf.TrackAltLow;

    if (Model == ColorByValidity) {
        // Red for a missing or invalid fix, black for a used fix, yellow for one that is valid but
        // unused.
        if (!hasPoint || !lf.TrackValid[Index])
            return Red;
        return lf.TrackUsed[Index] ? Black : Yellow;
    }

    double v = 0;
    switch (Model) {
    case ColorByAltitude:
        if (hasPoint && altScale)
            v = (static_cast<double>(lf.TrackAlt[Index]) - lf.TrackAltLow)
                / (static_cast<double>(lf.TrackAltHigh) - lf.TrackAltLow);
        break;
    case ColorBySpeed:
        // The angle to the next fix per unit of time (days), relative to SpeedScaleTop.
        if (lf.SpeedScaleTop != 0 && dt != 0)
            v = CentralAngle(lf.TrackLat[Index], lf.TrackLon[Index], lf.TrackLat[Index + 1], lf.TrackLon[Index + 1])
                / (dt * lf.SpeedScaleTop);
        break;
    case ColorByVario:
        if (altScale && dt != 0 && lf.VarioScaleTop != lf.VarioScaleBottom) {
            const double climb = static_cast<double>(lf.TrackAlt[Index + 1]) - lf.TrackAlt[Index];
            // dt is in days, so the climb becomes metres per second.
            const double vario = climb / (dt * rtl::SecsPerDay);
            v = (vario - lf.VarioScaleBottom) / (lf.VarioScaleTop - lf.VarioScaleBottom);
        }
        break;
    case ColorLegend:
        // Legend index 0 .. 1000 maps onto 0 .. 1.
        v = Index / 1000.0;
        break;
    default:
        break;
    }
    // Non-finite values become 0 and values above 1 are capped; a negative value falls into the
    // first band, where channel clamps the red at 255.
    if (!std::isfinite(v))
        v = 0;
    if (v > 1)
        v = 1;
    return rampColor(v);
}
