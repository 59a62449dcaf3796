/*
 * Turns a calibration fit into the two files beside the picture: an INI map file with degree texts
 * and seconds per pixel, and a six-line world file. The world file goes through QSaveFile, so it
 * appears only once fully written.
 */
#include "calibrationfiles.h"

#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/rtl.h"

#include <QSaveFile>
#include <cmath>

namespace {

constexpr int kPerPixelDecimals = 8;
constexpr int kPerPixelPrecision = 15;
constexpr int kWorldFilePrecision = 12;

const QString kSection = QStringLiteral("Map");

} // namespace

QString DegreeText(long double value)
{
    // The sign is split off and the parts are built from the magnitude. For example, -7.5 gives d
    // 7, m 30, s 0, and so "-7.30.0.0000".
    const long double a = std::fabs(value);
    const long double d = std::trunc(a);
    const long double m = (a - d) * 60;
    const long double mWhole = std::trunc(m);
    const long double s = (m - mWhole) * 60;
    // Seconds round half up with no carry into minutes, so 59.6 seconds prints as 60.
    const long double sWhole = std::trunc(s + 0.5L);
    QString text = QStringLiteral("%1.%2.%3.0000")
                       .arg(static_cast<qint64>(d))
                       .arg(static_cast<qint64>(mWhole))
                       .arg(static_cast<qint64>(sWhole));
    if (value < 0)
        text.prepend(u'-');
    return text;
}

QString SecondsPerPixelText(long double seconds)
{
    return rtl::FloatToStrFixed(static_cast<double>(seconds), kPerPixelDecimals, kPerPixelPrecision).trimmed();
}

QString MapFilePathFor(const QString &picturePath)
{
    return rtl::ChangeFileExt(picturePath, QStringLiteral(".map"));
}

QString WorldFilePathFor(const QString &picturePath)
{
    return rtl::ChangeFileExt(picturePath, QStringLiteral(".tfw"));
}

bool WriteMapFile(const QString &path, const MapFileValues &v)
{
    rtl::IniFile ini(path);
    ini.writeString(kSection, QStringLiteral("Filename"), v.PictureName);
    ini.writeString(kSection, QStringLiteral("TopLatitude"), DegreeText(v.Fit.Lat0));
    ini.writeString(kSection, QStringLiteral("TopLongitude"), DegreeText(v.Fit.Lon0));
    // Latitude per pixel is negated before writing, so a fit whose latitude falls as y grows gives
    // a positive figure. Both rates go from degrees to seconds by 3600.
    ini.writeString(kSection, QStringLiteral("LatSecPerPixel"), SecondsPerPixelText(-v.Fit.LatPerPx * 3600));
    ini.writeString(kSection, QStringLiteral("LongSecPerPixel"), SecondsPerPixelText(v.Fit.LonPerPx * 3600));
    ini.writeInteger(kSection, QStringLiteral("PixWidth"), v.PixWidth);
    ini.writeInteger(kSection, QStringLiteral("PixHeight"), v.PixHeight);
    return ini.save(path);
}

QByteArray WorldFileText(const CalibrationFit &fit)
{
    QByteArray text;
    for (const long double v : {fit.LonPerPx, 0.0L, 0.0L, fit.LatPerPx, fit.Lon0, fit.Lat0})
        text += rtl::FloatToStrFixed(static_cast<double>(v), kPerPixelDecimals, kWorldFilePrecision).toLatin1() + '\n';
    return text;
}

bool WriteWorldFile(const QString &path, const CalibrationFit &fit)
{
    QSaveFile file(rtl::NormalizePath(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(WorldFileText(fit));
    // commit() replaces the target only if every write succeeded; otherwise the old file stays.
    return file.commit();
}
