/*
 * Converts values between the connector's C arguments and typed database values. It rounds numbers
 * through fixed-point text, turns radians into unsigned degrees plus a direction letter, and
 * checks day counts before splitting them into a date and a time of day. It also names start and
 * task types and reads nullable QVariant columns as text, keys or a short locale date. Failures
 * throw RaceError.
 */
#include "connector/racevalues.h"

#include "platform/datetime.h"
#include "platform/rtl.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace racevtx {

// Formats the value as fixed-point text and parses that text back, so the result carries exactly
// the rounding the text shows; NaN and infinities are refused before formatting.
double FixedValue(double value, int precision, int decimals)
{
    if (!std::isfinite(value))
        throw RaceError(QStringLiteral("Not a finite number: %1").arg(value));
    bool ok = false;
    const double fixed = rtl::FloatToStrFixed(value, decimals, precision).toDouble(&ok);
    if (!ok)
        throw RaceError(QStringLiteral("Not a number: %1").arg(value));
    return fixed;
}

double DegreesValue(double radians)
{
    // The sign is dropped here and carried by the direction letter; 0.5 rad divides to
    // 28.64788975654… and comes back as 28.6478898.
    return FixedValue(std::fabs(radians) / DegreeFactor, 12, 7);
}

QString LatitudeDirection(double lat)
{
    return lat >= 0 ? QStringLiteral("N") : QStringLiteral("S");
}

QString LongitudeDirection(double lon)
{
    return lon >= 0 ? QStringLiteral("E") : QStringLiteral("W");
}

namespace {

// The dates the database holds: 1 January 100 to 31 December 9999 (a
// negative day count keeps its time of day as a positive fraction).
constexpr double FirstDay = -657434.0;
constexpr double DayAfterLast = 2958466.0;

void requireDateInRange(double dateTime)
{
    // trunc keeps a negative value in range when only its fraction reaches below FirstDay, as the
    // stored time of day of a negative count does; the upper bound is checked on the whole value.
    if (!std::isfinite(dateTime) || std::trunc(dateTime) < FirstDay || dateTime >= DayAfterLast)
        throw RaceError(QStringLiteral("A date outside 1 January 100 to 31 December 9999: %1")
                            .arg(dateTime, 0, 'g', 17));
}

} // namespace

QDate DateValue(double dateTime)
{
    requireDateInRange(dateTime);
    int year = 0, month = 0, day = 0;
    rtl::DecodeDate(dateTime, year, month, day);
    return QDate(year, month, day);
}

QTime TimeValue(double dateTime)
{
    requireDateInRange(dateTime);
    int hour = 0, min = 0, sec = 0, msec = 0;
    rtl::DecodeTime(dateTime, hour, min, sec, msec);
    // Milliseconds are decoded but not passed on, so the time has whole seconds.
    return QTime(hour, min, sec);
}

QString StartTypeText(int startType)
{
    switch (startType) {
    case 1: return QStringLiteral("AIR");
    case 2: return QStringLiteral("GROUND");
    default: return QStringLiteral("ERROR");
    }
}

QString TaskTypeText(int taskType)
{
    switch (taskType) {
    case 1: return QStringLiteral("RACE");
    case 2: return QStringLiteral("SPEEDRUN");
    case 3: return QStringLiteral("FREE");
    case 4: return QStringLiteral("HEADING");
    default: return QStringLiteral("ERROR");
    }
}

QString TextOf(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

bool KeyOf(const QVariant &value, int &key)
{
    if (value.isNull())
        return false;
    bool ok = false;
    // key receives toInt's result even when the conversion fails.
    key = value.toInt(&ok);
    return ok;
}

QString ShortDateText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    QDate date;
    switch (value.typeId()) {
    case QMetaType::QDate:
        date = value.toDate();
        break;
    case QMetaType::QDateTime:
        date = value.toDateTime().date();
        break;
    default: {
        // Text as SQLite keeps dates: "2026-07-14", possibly with a time.
        const QString text = value.toString();
        // Only the first ten characters are parsed, so a trailing time does not spoil the date;
        // text that still gives no valid date is returned unchanged.
        date = QDate::fromString(text.left(10), Qt::ISODate);
        if (!date.isValid())
            return text;
    }
    }
    // The desktop's short date writes the year whole ("dd.MM.yyyy" in
    // German); the short formats of many locales give two digits only.
    static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
    QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    // The lookarounds match only a lone "yy": "dd/MM/yy" becomes "dd/MM/yyyy", and a format that
    // already has "yyyy" stays as it is.
    format.replace(twoDigitYear, QStringLiteral("yyyy"));
    return QLocale::system().toString(date, format);
}

} // namespace racevtx
