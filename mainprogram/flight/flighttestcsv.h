#pragma once
// The flight-test table of the loaded flight: for every valid fix the UTC
// time, the position, the time since the first valid fix, the straight
// distance from it, the distance flown and the altitude in metres and feet.
//
// The table follows the user's regional settings so that a spreadsheet
// reads it: with a decimal comma the fields are separated by ";" and the
// decimals written with ",", otherwise separated by "," with decimal points.

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>

struct LoadedFlight;

struct FlightTestCsvFormat {
    QChar Separator = u',';
    // Qt time format of the UTC column (the long time format without its
    // time-zone field) and the locale that names AM and PM.
    QString TimeFormat = QStringLiteral("HH:mm:ss");
    QLocale Locale = QLocale::c();
};

// The format of the locale's settings.
FlightTestCsvFormat FlightTestCsvFormatOf(const QLocale &locale);

// Header and rows. A flight without a valid fix gives the header only.
QStringList FlightTestCsvLines(const LoadedFlight &flight, const FlightTestCsvFormat &format);
