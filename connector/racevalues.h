#pragma once
// The values the connector writes into and reads from the Race database.
//
// Values travel as typed parameters, so what is stored does not depend on
// the user's locale: numbers carry the program's fixed-point rounding,
// positions are degrees without sign beside a direction letter, dates are
// dates and times of day whole seconds.

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>
#include <stdexcept>

namespace racevtx {

// An error that ends an operation; its text reaches the caller.
class RaceError : public std::runtime_error {
public:
    explicit RaceError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Radians are divided by it to give degrees.
inline constexpr double DegreeFactor = 0.017453292519943295;

// The number that fixed-point text with `decimals` decimals and `precision`
// significant digits shows (12.3456 at 10, 3 gives 12.346).
double FixedValue(double value, int precision, int decimals);
// |radians| in degrees with 7 decimals.
double DegreesValue(double radians);
QString LatitudeDirection(double lat);    // "N" from 0 on, else "S"
QString LongitudeDirection(double lon);   // "E" from 0 on, else "W"

// The calendar date and the time of day of a day count since 1899-12-30;
// the time is rounded to the millisecond and written in whole seconds. A
// value outside the database's dates (1 January 100 to 31 December 9999)
// raises RaceError.
QDate DateValue(double dateTime);
QTime TimeValue(double dateTime);

QString StartTypeText(int startType);   // 1 AIR, 2 GROUND, else ERROR
QString TaskTypeText(int taskType);     // 1 RACE ... 4 HEADING, else ERROR

// A column's value as text; NULL reads as "".
QString TextOf(const QVariant &value);
// A key column: false for NULL or a value that is no integer.
bool KeyOf(const QVariant &value, int &key);
// A stored date in the short date form of the user's locale with a
// four-digit year ("15.07.2026" in German); text that is no date stays as it
// is.
QString ShortDateText(const QVariant &value);

} // namespace racevtx
