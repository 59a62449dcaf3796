/*
 * Converts a coordinate in radians into the fields of the dialog's two notations and converts
 * those fields back. It also parses typed decimal minutes, turns blanks in a name into "-", and
 * cleans the import text. ReadCRecord then reads the latitude, longitude and turnpoint text out of
 * that text by fixed positions. Each function stands alone and keeps no state.
 */
#include "mainprogram/competition/waypointedit.h"

#include "mainprogram/flight/geodesy.h"
#include "platform/rtl.h"

#include <cmath>

namespace {

constexpr int MinutesPerDegree = 60;
constexpr int SecondsPerMinute = 60;
constexpr int TenthsPerSecond = 10;
const QString FullMinute = QStringLiteral("60.000");

bool allDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

QString PaddedDecimalMinutes(const QString &text)
{
    const qsizetype dot = text.indexOf(u'.');
    // Pads when there is no point or fewer than two digits precede it: "5.250" (point at 1)
    // becomes "05.250", and "5" becomes "05".
    return (dot < 0 || dot < 2) ? QLatin1Char('0') + text : text;
}

CoordinateFields CoordinateFieldsOf(double radians)
{
    CoordinateFields f;
    f.Negative = radians < 0;
    const double deg = std::fabs(radians / DegToRad);
    const int whole = static_cast<int>(std::trunc(deg));
    const double fraction = deg - whole;

    // Degrees and decimal minutes; minutes that round to 60 become the next
    // degree.
    f.Degrees = whole;
    // Rounding to three decimals can reach a full minute. For example, a fraction of 0.99999999
    // degree gives 59.9999994 minutes, which formats as "60.000" and is then carried into the next
    // degree.
    f.DecimalMinutes = PaddedDecimalMinutes(rtl::FloatToStrFixed(fraction * MinutesPerDegree, 3));
    if (f.DecimalMinutes == FullMinute) {
        ++f.Degrees;
        f.DecimalMinutes = QStringLiteral("00.000");
    }

    // Degrees, minutes, seconds and tenths, each carrying into the next.
    int minutes = static_cast<int>(std::trunc(fraction * MinutesPerDegree));
    // Seconds come from what is left after the whole minutes, and tenths come from what is left
    // after the whole seconds. Only tenths are rounded (the +0.5), so only they can reach 10 and
    // start a carry.
    int seconds = static_cast<int>(std::trunc((fraction - minutes / 60.0) * 3600));
    int tenths = static_cast<int>(std::trunc((fraction - minutes / 60.0 - seconds / 3600.0) * 36000 + 0.5));
    int degrees = whole;
    // The carries run from the smallest unit upward because each one can push the next unit to its
    // limit: 9.96 s rounds to 10 tenths, which makes 10.0 s; 59 s plus that carry makes 60 s,
    // which becomes a minute.
    if (tenths >= TenthsPerSecond) {
        tenths = 0;
        ++seconds;
    }
    if (seconds >= SecondsPerMinute) {
        seconds = 0;
        ++minutes;
    }
    if (minutes >= MinutesPerDegree) {
        minutes = 0;
        ++degrees;
    }
    f.DmsDegrees = degrees;
    f.Minutes = minutes;
    f.Seconds = seconds;
    f.Tenths = tenths;
    return f;
}

double RadiansOfDegMin(bool negative, int degrees, double minutes)
{
    const double r = (degrees + minutes / 60) * DegToRad;
    return negative ? -r : r;
}

double RadiansOfDegMinSec(bool negative, int degrees, int minutes, int seconds, int tenths)
{
    const double r = (degrees + minutes / 60.0 + seconds / 3600.0 + tenths / 36000.0) * DegToRad;
    return negative ? -r : r;
}

std::optional<double> DecimalMinutesOf(const QString &text)
{
    double v = 0;
    if (!rtl::TryStrToFloat(text, v))
        return std::nullopt;
    return v;
}

QString StoredWaypointName(const QString &typed)
{
    QString name = typed;
    name.replace(u' ', u'-');
    return name;
}

QString ImportedCRecordText(const QString &typed)
{
    qsizetype first = 0;
    qsizetype last = typed.size();
    // Code points up to 32 cover the blank and the control characters, so both ends lose these.
    while (first < last && typed.at(first).unicode() <= 32)
        ++first;
    while (last > first && typed.at(last - 1).unicode() <= 32)
        --last;
    QString text = typed.mid(first, last - first);
    // Only the ASCII letters a to z are capitalised; any other character passes through unchanged.
    for (QChar &c : text)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return text;
}

CRecordFields ReadCRecord(const QString &text)
{
    CRecordFields r;
    if (!text.startsWith(u'C'))
        return r;
    // Positions counted from 1, as the record's layout gives them.
    auto at = [&](int from, int count) { return text.mid(from - 1, count); };
    auto number = [&](int from, int count) -> std::optional<int> {
        const QString digits = at(from, count);
        // QString::mid returns fewer characters when the text ends early, so the size check makes
        // a field cut short by the text's end count as missing.
        if (digits.size() != count || !allDigits(digits))
            return std::nullopt;
        return digits.toInt();
    };
    auto minutes = [&](int from) -> std::optional<QString> {
        // Five digits, two of whole minutes and three of thousandths: "12345" becomes "12.345".
        if (!number(from, 5))
            return std::nullopt;
        return at(from, 2) + QLatin1Char('.') + at(from + 2, 3);
    };
    // Each field is stored and then tested in the same condition. An early return leaves every
    // later field empty.
    if (!(r.LatDegrees = number(2, 2)) || !(r.LatMinutes = minutes(4)))
        return r;
    if (text.size() < 9)
        return r;
    // Position 9 is index 8; any character there other than "S" reads as north.
    r.South = text.at(8) == u'S';
    if (!(r.LonDegrees = number(10, 3)) || !(r.LonMinutes = minutes(13)))
        return r;
    if (text.size() < 18)
        return r;
    r.West = text.at(17) == u'W';
    // Description and name both start at position 19 and differ only in their maximum length. Both
    // can be shorter or empty when the record ends early.
    r.Description = at(19, WaypointDescriptionImportMax);
    r.Name = at(19, WaypointNameTypedMax);
    return r;
}
