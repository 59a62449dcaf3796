/*
 * Turns the loaded flight into the lines of a flight-test table. FlightTestCsvFormatOf takes the
 * separator and the time format from a locale, and FlightTestCsvLines uses that format to write a
 * header and one row per valid fix. The time, straight distance and distance flown are all
 * measured from the first valid fix. The result is a list of lines in memory; nothing here writes
 * a file.
 */
#include "mainprogram/flight/flighttestcsv.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"

#include "platform/rtl.h"

#include <QTime>

#include <algorithm>

namespace {

// Used for the last column: 1000 m gives Round(3280.8) = 3281 ft.
constexpr double FeetPerMetre = 3.2808;

// The format without its time-zone letters ("t" and the blanks before).
QString withoutZone(const QString &format)
{
    QString out;
    bool quoted = false;
    // Each apostrophe toggles the quoted state, so a 't' inside quoted literal text is kept; the
    // quotes themselves are kept too, and trimmed() removes the blank the zone field leaves
    // behind, e.g. "HH:mm:ss t" becomes "HH:mm:ss".
    for (QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        out += c;
    }
    return out.trimmed();
}

} // namespace

FlightTestCsvFormat FlightTestCsvFormatOf(const QLocale &locale)
{
    FlightTestCsvFormat f;
    // With a decimal comma the separator is ';', so no field's commas can split it.
    f.Separator = locale.decimalPoint() == QLatin1String(",") ? u';' : u',';
    f.TimeFormat = withoutZone(locale.timeFormat(QLocale::LongFormat));
    f.Locale = locale;
    return f;
}

QStringList FlightTestCsvLines(const LoadedFlight &lf, const FlightTestCsvFormat &format)
{
    const QString s(format.Separator);
    QStringList lines;
    lines << QStringLiteral("UTC") + s + QStringLiteral("Latitude") + s + QStringLiteral("Longitude") + s
                 + QStringLiteral("Dauer[sec]") + s + QStringLiteral("Entfernung[km]") + s + QStringLiteral("Strecke[km]")
                 + s + QStringLiteral("Höhe[m]") + s + QStringLiteral("Höhe[ft]");
    // Clamped so the index never leaves the per-fix arrays.
    const int n = std::min(lf.TrackPointCount, TrackCapacity);
    int f = 1;
    // Skips leading invalid fixes; f becomes the origin for the duration and straight-distance
    // columns.
    while (f <= n && !lf.TrackValid[static_cast<size_t>(f)])
        ++f;
    if (f > n)
        return lines;

    // Taken from the separator rather than the locale, so a format built by hand with ';' also
    // gets commas.
    const bool decimalComma = format.Separator != u',';
    const auto at = [](int i) { return static_cast<size_t>(i); };
    const auto row = [&](int i, const QString &dauer, const QString &entfernung, const QString &strecke) {
        // Frac of the TDateTime is the time of day; the rounded milliseconds are taken modulo
        // 86400000, so a time that rounds up to midnight gives 0:00:00 rather than an invalid
        // QTime.
        const QTime time = QTime::fromMSecsSinceStartOfDay(
            static_cast<int>(rtl::Round(rtl::Frac(lf.TrackTime[at(i)]) * rtl::MSecsPerDay)) % 86400000);
        QString line = format.Locale.toString(time, format.TimeFormat) + s
                       + rtl::FloatToStrFixed(lf.TrackLat[at(i)] / DegToRad, 5) + s
                       + rtl::FloatToStrFixed(lf.TrackLon[at(i)] / DegToRad, 5) + s + dauer + s + entfernung + s + strecke
                       + s + rtl::IntToStr(lf.TrackAlt[at(i)]) + s
                       + rtl::IntToStr(rtl::Round(lf.TrackAlt[at(i)] * FeetPerMetre));
        // Replaces every '.' of the finished line, including any the time format itself produced.
        if (decimalComma)
            line.replace(u'.', u',');
        return line;
    };
    const QString zero = QStringLiteral("0");
    lines << row(f, zero, zero, zero);
    double track = 0;
    for (int i = f + 1; i <= n; ++i) {
        // Added before the validity check, so the path through invalid fixes still counts in the
        // distance flown of the next valid row.
        track += CentralAngle(lf.TrackLat[at(i - 1)], lf.TrackLon[at(i - 1)], lf.TrackLat[at(i)], lf.TrackLon[at(i)])
                 * EarthRadiusKm;
        if (!lf.TrackValid[at(i)])
            continue;
        const double seconds = (lf.TrackTime[at(i)] - lf.TrackTime[at(f)]) * rtl::SecsPerDay;
        const double straight =
            CentralAngle(lf.TrackLat[at(f)], lf.TrackLon[at(f)], lf.TrackLat[at(i)], lf.TrackLon[at(i)]) * EarthRadiusKm;
        lines << row(i, rtl::IntToStr(rtl::Round(seconds)), rtl::FloatToStrFixed(straight, 3),
                     rtl::FloatToStrFixed(track, 3));
    }
    return lines;
}
