#pragma once
// The pure part of the waypoint edit dialog: a coordinate split into the
// fields of the two notations and back, the name as stored, and the IGC C
// record the hidden import reads.

#include <QString>
#include <optional>

// One coordinate as the dialog's fields show it. Both notations are filled;
// each carries its own rounding into the larger units, up to the degrees.
struct CoordinateFields {
    bool Negative = false;      // "S" or "W"
    int Degrees = 0;            // notation 1
    QString DecimalMinutes;     // "05.250": two integer digits, three decimals, "."
    int DmsDegrees = 0;         // notation 2
    int Minutes = 0;
    int Seconds = 0;
    int Tenths = 0;
};

// From radians.
CoordinateFields CoordinateFieldsOf(double radians);
// Back to radians: degrees and decimal minutes, or degrees, minutes,
// seconds and tenths of a second; negative for "S" and "W".
double RadiansOfDegMin(bool negative, int degrees, double minutes);
double RadiansOfDegMinSec(bool negative, int degrees, int minutes, int seconds, int tenths);

// Decimal minutes as typed ("12.345", "." the separator); no value when the
// text is no number.
std::optional<double> DecimalMinutesOf(const QString &text);
// Puts a "0" in front when fewer than two digits stand before the point.
QString PaddedDecimalMinutes(const QString &text);

// The name as stored: every blank becomes "-".
QString StoredWaypointName(const QString &typed);
// The longest name the user may type; a longer name that the waypoint
// already has is shown and kept whole.
constexpr int WaypointNameTypedMax = 6;
constexpr int WaypointDescriptionImportMax = 30;

// The import dialog's text as taken over: blanks and control characters
// removed around it, a to z in capitals.
QString ImportedCRecordText(const QString &typed);

// What the import read of a C record ("C4612345N00812345EGOAL LINE"),
// positions counted from 1: 2-3 latitude degrees, 4-5 minutes, 6-8
// thousandths, 9 N/S, 10-12 longitude degrees, 13-14 minutes, 15-17
// thousandths, 18 E/W, from 19 the turnpoint text. The reading stops at the
// first field that is missing or no number; the fields read up to there
// have values.
struct CRecordFields {
    std::optional<int> LatDegrees;
    std::optional<QString> LatMinutes;   // "12.345"
    std::optional<bool> South;
    std::optional<int> LonDegrees;
    std::optional<QString> LonMinutes;
    std::optional<bool> West;
    std::optional<QString> Description;  // up to 30 characters
    std::optional<QString> Name;         // up to 6 characters
};
// No field has a value unless the text begins with "C".
CRecordFields ReadCRecord(const QString &text);
