#include "mainprogram/flight/igcrecords.h"

#include "mainprogram/flight/formatters.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/igcheader.h"
#include "platform/rtl.h"

#include <QCoreApplication>
#include <cmath>

namespace {

constexpr int ThousandthsPerDegree = 60000;

// Degrees with `degreeDigits` digits and thousandths of minutes; a value
// that is no number is written as 0.
QString formatAngle(double angle, int degreeDigits, QChar positive, QChar negative)
{
    double degrees = std::abs(angle) / DegToRad;
    if (!std::isfinite(degrees))
        degrees = 0;
    int64_t whole = rtl::Trunc(degrees);
    int64_t thousandths = rtl::Round((degrees - static_cast<double>(whole)) * ThousandthsPerDegree);
    if (thousandths >= ThousandthsPerDegree) {
        ++whole;
        thousandths -= ThousandthsPerDegree;
    }
    return QStringLiteral("%1%2").arg(whole, degreeDigits, 10, QLatin1Char('0')).arg(thousandths, 5, 10, QLatin1Char('0'))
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
    if (datumLine)
        lines << QStringLiteral("HODTM100GPSDATUM: WGS-84");
    lines << QStringLiteral("HOCCLCOMPETITION CLASS: ") + header.IgcClass;
    lines << QStringLiteral("HOSITSite: ") + header.IgcSite;
    return lines;
}

QStringList IgcClosingLines(const QString &prefix, rtl::TDateTime now)
{
    return {prefix + QCoreApplication::applicationName(),
            prefix + WeekdayName(now) + rtl::DateToStr(now) + QStringLiteral("  ") + rtl::TimeToStr(now)};
}
