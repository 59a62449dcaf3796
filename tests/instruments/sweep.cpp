#include "sweep.h"

namespace sweep {

Outcome Of(const DeviceStatus &status)
{
    Outcome o;
    o.Ok = status.ok();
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
        o.Kind = DeviceErrorKind::Port;
        o.ErrorText = errorText;
    }
    return o;
}

QByteArray FixesDigest(const std::vector<TDownloadedFix> &fixes)
{
    QByteArray d;
    for (const TDownloadedFix &f : fixes)
        d += QByteArray::number(f.Number) + ' ' + QByteArray::number(f.Time, 'f', 8) + ' '
             + QByteArray::number(f.Lat, 'f', 7) + ' ' + QByteArray::number(f.Lon, 'f', 7) + ' '
             + QByteArray::number(f.Alt) + ' ' + QByteArray::number(f.GpsAlt) + ' ' + QByteArray::number(f.Flags)
             + '\n';
    return d;
}

std::vector<Subject> &Subjects()
{
    static std::vector<Subject> subjects;
    return subjects;
}

Registrar::Registrar(std::initializer_list<Subject> subjects)
{
    for (const Subject &s : subjects)
        Subjects().push_back(s);
}

} // namespace sweep
