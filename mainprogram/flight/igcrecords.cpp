/*
 * Writes the records of IGC files that this program creates itself. Positions go from radians
 * through splitAngle into whole degrees and a rounded fraction of a degree. The fraction is
 * written as thousandths of minutes, or in the centimetre form as seven digits split into five
 * field digits and two LAD/LOD digits. Header lines come from the TIgcHeader fields, and the
 * closing lines come from the application name and the given time.
 */
#include "mainprogram/flight/igcrecords.h"

#include "mainprogram/flight/formatters.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/igcheader.h"
#include "platform/rtl.h"

#include <QCoreApplication>
#include <cmath>

namespace {

// 60 minutes of 1000 thousandths each.
constexpr int ThousandthsPerDegree = 60000;

// Whole degrees and the rest of a degree in `unitsPerDegree` (rounded; a
// rest of a whole degree is carried); a value that is no number is 0.
void splitAngle(double angle, int64_t unitsPerDegree, int64_t &whole, int64_t &rest)
{
    // The sign is dropped here; the caller shows it by the hemisphere letter.
    double degrees = std::abs(angle) / DegToRad;
    if (!std::isfinite(degrees))
        degrees = 0;
    whole = rtl::Trunc(degrees);
    rest = rtl::Round((degrees - static_cast<double>(whole)) * static_cast<double>(unitsPerDegree));
    // Rounding can reach a whole degree: 46.9999995° gives 0.9999995 × 60000 = 59999.97, which
    // rounds to 60000 and is carried as 47° with a rest of 0.
    if (rest >= unitsPerDegree) {
        ++whole;
        rest -= unitsPerDegree;
    }
}

// Degrees with `degreeDigits` digits and thousandths of minutes.
QString formatAngle(double angle, int degreeDigits, QChar positive, QChar negative)
{
    int64_t whole = 0, thousandths = 0;
    splitAngle(angle, ThousandthsPerDegree, whole, thousandths);
    // For example, 47.2693° gives 47 and 0.2693 × 60000 = 16158, so the result is "4716158N".
    return QStringLiteral("%1%2").arg(whole, degreeDigits, 10, QLatin1Char('0')).arg(thousandths, 5, 10, QLatin1Char('0'))
           + (angle > 0 ? positive : negative);
}

// The centimetre form of formatAngle: five digits of the minutes in the
// field, the two further digits in `extra`.
constexpr int64_t HundredThousandthsPerDegree = 6000000;
constexpr int64_t ExtraDigits = 100;

QString formatAnglePrecise(double angle, int degreeDigits, QChar positive, QChar negative, QString &extra)
{
    int64_t whole = 0, fraction = 0;
    splitAngle(angle, HundredThousandthsPerDegree, whole, fraction);
    // The fraction runs from 0 to 5999999. For example, 1234567 puts "12345" in the field and "67"
    // in `extra`.
    extra = QStringLiteral("%1").arg(fraction % ExtraDigits, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1%2").arg(whole, degreeDigits, 10, QLatin1Char('0')).arg(fraction / ExtraDigits, 5, 10, QLatin1Char('0'))
           + (angle > 0 ? positive : negative);
}

} // namespace

QString FormatIgcLatitude(double Lat)
{
    return formatAngle(Lat, 2, u'N', u'S');
}

QString FormatIgcLongitude(double Lon)
{
    return formatAngle(Lon, 3, u'E', u'W');
}

QString FormatIgcTime(rtl::TDateTime Time)
{
    int h = 0, m = 0, s = 0, ms = 0;
    // Milliseconds are dropped, not rounded: 12:30:45.900 gives "123045".
    rtl::DecodeTime(Time, h, m, s, ms);
    return QStringLiteral("%1%2%3")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
}

QString IgcBRecord(const IgcBFix &fix)
{
    return QLatin1Char('B') + FormatIgcTime(fix.Time) + FormatIgcLatitude(fix.Lat) + FormatIgcLongitude(fix.Lon)
           + (fix.Valid ? QLatin1Char('A') : QLatin1Char('V')) + FormatIgcAltitude(fix.PressureAlt)
           + FormatIgcAltitude(fix.GnssAlt) + fix.Extensions;
}

QString IgcBRecordLadLod(const IgcBFix &fix, bool afterExtensions)
{
    QString lad, lod;
    const QString lat = formatAnglePrecise(fix.Lat, 2, u'N', u'S', lad);
    const QString lon = formatAnglePrecise(fix.Lon, 3, u'E', u'W', lod);
    return QLatin1Char('B') + FormatIgcTime(fix.Time) + lat + lon + (fix.Valid ? QLatin1Char('A') : QLatin1Char('V'))
           + FormatIgcAltitude(fix.PressureAlt) + FormatIgcAltitude(fix.GnssAlt)
           + (afterExtensions ? fix.Extensions + lad + lod : lad + lod + fix.Extensions);
}

QString IgcProgramARecord()
{
    return QStringLiteral("AXVT") + QCoreApplication::applicationName();
}

QString IgcDateLine(rtl::TDateTime date)
{
    return QStringLiteral("HFDTE") + rtl::FormatDateTime(QStringLiteral("ddmmyy"), date);
}

QStringList IgcPilotHLines(const TIgcHeader &header, bool datumLine)
{
    QStringList lines;
    lines << QStringLiteral("HOPLTPILOT: ") + header.IgcPilot;
    lines << QStringLiteral("HOGTYGLIDERTYPE: ") + header.IgcGliderType;
    lines << QStringLiteral("HOGIDGLIDERID: ") + header.IgcGliderId;
    lines << QStringLiteral("HOCIDCOMPETITIONID: ") + header.IgcCompetitionId;
    // This places the datum line between the competition-ID line and the class line.
    if (datumLine)
        lines << QStringLiteral("HODTM100GPSDATUM: WGS-84");
    lines << QStringLiteral("HOCCLCOMPETITION CLASS: ") + header.IgcClass;
    lines << QStringLiteral("HOSITSite: ") + header.IgcSite;
    return lines;
}

QStringList IgcClosingLines(const QString &prefix, rtl::TDateTime now)
{
    // The weekday comes from WeekdayName of the same `now`.
    return IgcClosingLines(prefix, now, WeekdayName(now));
}

QStringList IgcClosingLines(const QString &prefix, rtl::TDateTime now, const QString &dayName)
{
    // Two spaces separate the date from the time.
    return {prefix + QCoreApplication::applicationName(),
            prefix + dayName + rtl::DateToStr(now) + QStringLiteral("  ") + rtl::TimeToStr(now)};
}
