/*
 * Builds Outcomes from driver statuses and write results, turns fixes into line-per-fix text
 * digests, converts times and coordinates to FileFix's integer units, and holds the subject list
 * that Registrar objects fill during static initialization.
 */
#include "sweep.h"

#include <cmath>
#include <numbers>

namespace sweep {

Outcome Of(const DeviceStatus &status)
{
    Outcome o;
    o.Ok = status.ok();
    // On success Kind keeps its default, which is not read because Ok is set.
    if (!o.Ok) {
        o.Kind = status.error().Kind;
        o.ErrorText = status.error().Text;
    }
    return o;
}

Outcome Of(bool written, const QString &errorText)
{
    Outcome o;
    o.Ok = written;
    if (!written) {
        // A failed write always counts as a Port error.
        o.Kind = DeviceErrorKind::Port;
        o.ErrorText = errorText;
    }
    return o;
}

QByteArray FixesDigest(const std::vector<TDownloadedFix> &fixes)
{
    QByteArray d;
    // Fixed decimals, such as 8 for time, keep equal values as equal bytes.
    for (const TDownloadedFix &f : fixes)
        d += QByteArray::number(f.Number) + ' ' + QByteArray::number(f.Time, 'f', 8) + ' '
             + QByteArray::number(f.Lat, 'f', 7) + ' ' + QByteArray::number(f.Lon, 'f', 7) + ' '
             + QByteArray::number(f.Alt) + ' ' + QByteArray::number(f.GpsAlt) + ' ' + QByteArray::number(f.Flags)
             + '\n';
    return d;
}

QByteArray FileFixesDigest(const std::vector<FileFix> &fixes)
{
    QByteArray d;
    for (const FileFix &f : fixes)
        d += QByteArray::number(f.TimeMs) + ' ' + QByteArray::number(f.LatE7) + ' ' + QByteArray::number(f.LonE7)
             + (f.Valid ? " A " : " V ") + QByteArray::number(f.PressureAlt) + ' ' + QByteArray::number(f.GnssAlt)
             + ' ' + f.Further + '\n';
    return d;
}

qint64 TimeMsOf(rtl::TDateTime utc)
{
    // Days since 1970 times milliseconds per day: 0.5 days gives 43200000.
    return std::llround((utc - rtl::EncodeDate(1970, 1, 1)) * rtl::MSecsPerDay);
}

qint64 E7OfDegrees(double degrees)
{
    // Rounded to nearest, so 47.1234567 degrees gives 471234567.
    return std::llround(degrees * 1e7);
}

qint64 E7OfRadians(double radians)
{
    return E7OfDegrees(radians * 180 / std::numbers::pi);
}

std::vector<Subject> &Subjects()
{
    // Function-local, so registrars in other files find it built whatever the initialization
    // order.
    static std::vector<Subject> subjects;
    return subjects;
}

Registrar::Registrar(std::initializer_list<Subject> subjects)
{
    // Kept in the given order, and duplicates are not removed.
    for (const Subject &s : subjects)
        Subjects().push_back(s);
}

} // namespace sweep
