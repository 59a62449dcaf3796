#include "mainprogram/geodata/calibratedmap.h"

#include "mainprogram/flight/geodesy.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/rtl.h"

#include <QImageReader>
#include <QSysInfo>
#include <QtEndian>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>

#include <geotiff.h>
#include <tiffio.h>
#include <xtiffio.h>

namespace {

constexpr int kMaxPerPixelDecimals = 7;
// A corner or a pixel size beyond a full turn is no calibration of this world.
constexpr double kMaxCalibrationAngle = 2 * 3.14159265358979323846;
// What libtiff may take for one buffer while it decodes a picture.
constexpr tmsize_t kTiffMaxSingleAllocation = static_cast<tmsize_t>(MapImageAllocationLimitMb) * 1024 * 1024;
// Bands a map picture can have: grey, grey and alpha, colour, colour and alpha.
constexpr uint16_t kMaxSamplesPerPixel = 4;
// Pixels per byte of the file that a compressed map picture reaches at most;
// a header announcing more than that for a small file is refused unread.
constexpr qint64 kMaxTiffCompression = 10000;
constexpr qsizetype kMaxTiffWarningsKept = 5;
// Above this many canvas pixels per picture pixel the map is not drawn.
constexpr double kMaxZoom = 3.0;

// GeoTIFF keys and codes read here.
constexpr int kModelTypeKey = 1024;
constexpr int kModelTypeGeographic = 2;
constexpr int kAngularUnitsKey = 2054;

double angularUnitFactor(int code)
{
    switch (code) {
    case 9101: return 1;                            // radian
    case 9102: return DegToRad;                    // degree
    case 9103: return DegToRad / 60;               // arc-minute
    case 9104: return DegToRad / 3600;             // arc-second
    case 9105: return DegToRad * 360.0 / 400.0;    // grad
    default: return 0;                              // gon, DMS forms and others
    }
}

// libtiff reading from memory; the error text of the last failure is kept.
struct MemoryTiff {
    const QByteArray *bytes = nullptr;
    toff_t pos = 0;
    QString error;
    QStringList warnings;

    static tmsize_t read(thandle_t h, void *buf, tmsize_t size)
    {
        auto *m = static_cast<MemoryTiff *>(h);
        const qint64 left = m->bytes->size() - static_cast<qint64>(m->pos);
        const tmsize_t n = static_cast<tmsize_t>(std::max<qint64>(0, std::min<qint64>(left, size)));
        if (n > 0)
            std::memcpy(buf, m->bytes->constData() + m->pos, static_cast<size_t>(n));
        m->pos += static_cast<toff_t>(n);
        return n;
    }
    static tmsize_t write(thandle_t, void *, tmsize_t) { return 0; }
    static toff_t seek(thandle_t h, toff_t off, int whence)
    {
        auto *m = static_cast<MemoryTiff *>(h);
        const toff_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? static_cast<toff_t>(m->bytes->size()) : 0;
        m->pos = base + off;
        return m->pos;
    }
    static int close(thandle_t) { return 0; }
    static toff_t size(thandle_t h) { return static_cast<toff_t>(static_cast<MemoryTiff *>(h)->bytes->size()); }
    // The bytes are in memory already: libtiff decodes the strips and tiles
    // where they lie instead of copying each into a buffer of the size the
    // file claims for it. It reads mapped bytes only, as it does those of a
    // file it maps read-only itself.
    static int map(thandle_t h, void **base, toff_t *size)
    {
        const QByteArray &bytes = *static_cast<MemoryTiff *>(h)->bytes;
        *base = const_cast<char *>(bytes.constData());
        *size = static_cast<toff_t>(bytes.size());
        return 1;
    }
    static void unmap(thandle_t, void *, toff_t) {}
    static int onError(TIFF *, void *user, const char *module, const char *fmt, va_list ap)
    {
        char text[512];
        std::vsnprintf(text, sizeof text, fmt, ap);
        auto *m = static_cast<MemoryTiff *>(user);
        if (m->error.isEmpty())
            m->error = QString::fromLocal8Bit(module ? module : "TIFF") + QStringLiteral(": ") + QString::fromLocal8Bit(text);
        return 1;
    }
    // Warnings go into the message too, behind the error, when the reading
    // then fails: the first few of them, as a damaged file may give one for
    // every entry of its directory.
    static int onWarning(TIFF *, void *user, const char *module, const char *fmt, va_list ap)
    {
        if (static_cast<MemoryTiff *>(user)->warnings.size() >= kMaxTiffWarningsKept)
            return 1;
        char text[512];
        std::vsnprintf(text, sizeof text, fmt, ap);
        static_cast<MemoryTiff *>(user)->warnings << QString::fromLocal8Bit(module ? module : "TIFF") + QStringLiteral(": ") +
                                                         QString::fromLocal8Bit(text);
        return 1;
    }
    // The text for a failed reading: libtiff's error and warnings, else `fallback`.
    QString failure(const QString &fallback) const
    {
        QStringList parts;
        if (!error.isEmpty())
            parts << error;
        parts << warnings;
        return parts.isEmpty() ? fallback : parts.join(QStringLiteral("; "));
    }
};

struct TiffCloser {
    void operator()(TIFF *t) const { TIFFClose(t); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Opens TIFF bytes with the GeoTIFF tags known to the reader.
TiffHandle openTiff(MemoryTiff &m)
{
    XTIFFInitialize();
    TIFFOpenOptions *opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(opts, &MemoryTiff::onError, &m);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, &MemoryTiff::onWarning, &m);
    // A few header bytes can claim gigabytes; libtiff refuses larger buffers.
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, kTiffMaxSingleAllocation);
    TIFF *t = TIFFClientOpenExt("map", "r", &m, &MemoryTiff::read, &MemoryTiff::write, &MemoryTiff::seek,
                                &MemoryTiff::close, &MemoryTiff::size, &MemoryTiff::map, &MemoryTiff::unmap, opts);
    TIFFOpenOptionsFree(opts);
    return TiffHandle(t);
}

} // namespace

QImage ReadTiffPicture(const QByteArray &bytes, QString &error)
{
    MemoryTiff m;
    m.bytes = &bytes;
    TiffHandle t = openTiff(m);
    if (!t) {
        error = m.failure(QStringLiteral("not a TIFF file"));
        return {};
    }
    uint32_t w = 0, h = 0;
    uint16_t samples = 1, bits = 1;
    TIFFGetField(t.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t.get(), TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(t.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(t.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    if (samples < 1 || samples > kMaxSamplesPerPixel || bits < 1 || bits > 16) {
        error = QStringLiteral("TIFF image with %1 samples of %2 bits per pixel is not supported").arg(samples).arg(bits);
        return {};
    }
    // The raster and the image, and what libtiff decodes a strip or a tile into.
    // Two 32-bit sizes multiply without overflow in 64 unsigned bits.
    const quint64 limit = static_cast<quint64>(MapImageAllocationLimitMb) * 1024 * 1024;
    const quint64 pixels = static_cast<quint64>(w) * h;
    const quint64 blockBytes = TIFFIsTiled(t.get()) ? TIFFTileSize64(t.get()) : TIFFStripSize64(t.get());
    if (pixels == 0 || pixels > limit / 8 || blockBytes == 0 || blockBytes > limit ||
        pixels > static_cast<quint64>(bytes.size()) * kMaxTiffCompression) {
        error = QStringLiteral("image of %1 x %2 pixels is too large").arg(w).arg(h);
        return {};
    }
    // libtiff's pixels are 32-bit values with red in the low byte, rows
    // without gaps: the bytes red, green, blue, alpha of Format_RGBA8888 in
    // the memory of a little-endian machine. They are decoded into the
    // picture itself, not into a raster of their own first.
    QImage img(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGBA8888);
    if (img.isNull()) {
        error = QStringLiteral("image of %1 x %2 pixels is too large").arg(w).arg(h);
        return {};
    }
    auto *raster = reinterpret_cast<uint32_t *>(img.bits());
    if (!TIFFReadRGBAImageOriented(t.get(), w, h, raster, ORIENTATION_TOPLEFT, 0)) {
        error = m.failure(QStringLiteral("TIFF image cannot be decoded"));
        return {};
    }
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian) {
        for (quint64 i = 0; i < pixels; ++i)
            raster[i] = qbswap(raster[i]);
    }
    return img;
}

namespace {

// libgeotiff's complaints about malformed keys would go to the terminal; such
// keys count as missing, and the refusal says the georeference is unusable.
void ignoreGeoKeyError(GTIF *, int, const char *, ...) {}

bool calibrationAngle(double radians)
{
    return std::isfinite(radians) && std::abs(radians) <= kMaxCalibrationAngle;
}

// A screen position in pixels; far outside any screen is as good as the
// edge of the integer range, and the sums of two stay in range.
int screenPixel(double pixels)
{
    constexpr double bound = INT32_MAX / 4;
    return static_cast<int>(rtl::Round(std::isnan(pixels) ? 0.0 : std::clamp(pixels, -bound, bound)));
}

GeodataMessage errorMessage(const QString &sentence)
{
    GeodataMessage m;
    m.Prefix = QStringLiteral("Fehler");
    m.Sentence = sentence;
    return m;
}

} // namespace

MapCalibration &mapCalibration()
{
    static MapCalibration map;
    return map;
}

double MapDegreesText(const QString &text)
{
    QString t = text;
    double sign = 1;
    if (t.contains(u'-')) {
        sign = -1;
        t = t.mid(1);
    }
    const qsizetype p1 = t.indexOf(u'.');
    const qsizetype p2 = p1 < 0 ? -1 : t.indexOf(u'.', p1 + 1);
    if (p2 < 0)
        throw rtl::EConvertError(QStringLiteral("'%1' is not a valid D.M.S position").arg(text));
    const int degrees = rtl::StrToInt(t.left(p1));
    const int minutes = rtl::StrToInt(t.mid(p1 + 1, p2 - p1 - 1));
    const double seconds = rtl::StrToFloat(t.mid(p2 + 1));
    return (degrees + minutes / 60.0 + seconds / 3600.0) * DegToRad * sign;
}

double MapSecondsPerPixelText(const QString &text)
{
    const QString t = text.trimmed();
    const qsizetype point = t.indexOf(u'.');
    const QString whole = point < 0 ? t : t.left(point);
    const QString fraction = point < 0 ? QString() : t.mid(point + 1).left(kMaxPerPixelDecimals);
    for (const QString &part : {whole, fraction})
        for (const QChar c : part)
            if (!c.isDigit())
                throw rtl::EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    if (whole.isEmpty() && fraction.isEmpty())
        throw rtl::EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    double seconds = whole.isEmpty() ? 0 : whole.toDouble();
    if (!fraction.isEmpty())
        seconds += fraction.toDouble() / std::pow(10.0, static_cast<double>(fraction.size()));
    return seconds / 3600.0 * DegToRad;
}

int32_t MapPixelCountText(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    int64_t value = 0;
    while (i < text.size() && text[i].isDigit() && value < INT32_MAX)
        value = value * 10 + text[i++].digitValue();
    return static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX));
}

bool ReadMapFile(const QByteArray &bytes, MapFileCalibration &c, QString &error)
{
    const rtl::IniFile ini = rtl::IniFile::fromBytes(bytes);
    const auto value = [&](const char *key) { return ini.readString(QStringLiteral("Map"), QString::fromLatin1(key)); };
    try {
        MapFileCalibration r;
        r.PictureFile = value("Filename");
        r.TopLat = MapDegreesText(value("TopLatitude"));
        r.TopLon = MapDegreesText(value("TopLongitude"));
        r.LonPerPixel = MapSecondsPerPixelText(value("LongSecPerPixel"));
        r.LatPerPixel = MapSecondsPerPixelText(value("LatSecPerPixel"));
        r.PixWidth = MapPixelCountText(value("PixWidth"));
        r.PixHeight = MapPixelCountText(value("PixHeight"));
        for (const double angle : {r.TopLat, r.TopLon, r.LatPerPixel, r.LonPerPixel})
            if (!calibrationAngle(angle))
                throw rtl::EInvalidOp();
        c = r;
        return true;
    } catch (const rtl::EConvertError &e) {
        error = e.message();
        return false;
    } catch (const rtl::EInvalidOp &e) {
        error = e.message();
        return false;
    }
}

bool GeoTiffCalibration::Georeferenced() const
{
    return Readable && Geographic && AngularUnit != 0 && HasTiepoint && HasScale && LatPerPixel != 0 &&
           LonPerPixel != 0 && calibrationAngle(TopLat) && calibrationAngle(TopLon) && calibrationAngle(LatPerPixel) &&
           calibrationAngle(LonPerPixel);
}

GeoTiffCalibration ReadGeoTiffCalibration(const QByteArray &bytes)
{
    GeoTiffCalibration c;
    MemoryTiff m;
    m.bytes = &bytes;
    TiffHandle t = openTiff(m);
    if (!t)
        return c;
    c.Readable = true;
    uint32_t w = 0, h = 0;
    TIFFGetField(t.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t.get(), TIFFTAG_IMAGELENGTH, &h);
    c.Width = static_cast<int32_t>(w);
    c.Height = static_cast<int32_t>(h);

    uint16_t n = 0;
    double *scale = nullptr;
    c.HasScale = TIFFGetField(t.get(), TIFFTAG_GEOPIXELSCALE, &n, &scale) && n >= 2;
    double *tie = nullptr;
    c.HasTiepoint = TIFFGetField(t.get(), TIFFTAG_GEOTIEPOINTS, &n, &tie) && n >= 6;
    // The keys matter only for a picture with a pixel size and a tie point,
    // and a picture without a key directory has none: libgeotiff is not
    // asked to set up its key tables for such pictures.
    uint16_t keyShorts = 0;
    uint16_t *keyDirectory = nullptr;
    const bool keysNeeded = c.HasScale && c.HasTiepoint &&
                            TIFFGetField(t.get(), TIFFTAG_GEOKEYDIRECTORY, &keyShorts, &keyDirectory) && keyShorts > 0;
    if (GTIF *g = keysNeeded ? GTIFNewEx(t.get(), &ignoreGeoKeyError, nullptr) : nullptr) {
        unsigned short code = 0;
        if (GTIFKeyGetSHORT(g, static_cast<geokey_t>(kAngularUnitsKey), &code, 0, 1) == 1)
            c.AngularUnit = angularUnitFactor(code);
        if (GTIFKeyGetSHORT(g, static_cast<geokey_t>(kModelTypeKey), &code, 0, 1) == 1)
            c.Geographic = code == kModelTypeGeographic;
        GTIFFree(g);
    }
    const double scaleX = c.HasScale ? scale[0] : 0, scaleY = c.HasScale ? scale[1] : 0;
    c.LonPerPixel = scaleX * c.AngularUnit;
    c.LatPerPixel = scaleY * c.AngularUnit;
    if (c.HasTiepoint) {
        // The tie point may name any pixel (I, J); the picture's corner lies
        // I pixels west and J pixels north of its position.
        c.TopLon = (tie[3] - tie[0] * scaleX) * c.AngularUnit;
        c.TopLat = (tie[4] + tie[1] * scaleY) * c.AngularUnit;
    }
    return c;
}

QImage LoadMapPicture(const QString &path, QString &errorText)
{
    // By content first; when that finds no format, by the extension.
    for (const bool byContent : {true, false}) {
        QImageReader reader(path);
        reader.setAllocationLimit(MapImageAllocationLimitMb);
        reader.setDecideFormatFromContent(byContent);
        QImage img = reader.read();
        if (!img.isNull())
            return img;
        errorText = reader.errorString();
        if (reader.error() != QImageReader::UnsupportedFormatError)
            return {};
    }
    QByteArray bytes;
    QString reason;
    if (!rtl::ReadFileBytes(path, bytes, reason)) {
        errorText = rtl::CannotOpenText(path, reason);
        return {};
    }
    if (bytes.startsWith("II*") || bytes.startsWith("MM\0*") || bytes.startsWith("II+") || bytes.startsWith("MM\0+"))
        return ReadTiffPicture(bytes, errorText);
    return {};
}

MapInitResult LandkarteInit(MapCalibration &map)
{
    MapInitResult result;
    const QString name = map.MapFileName;
    const QString path = rtl::FindFileNoCase(map.MapFilePath + name);
    if (name.size() < 3) {
        result.Messages.push_back(errorMessage(QStringLiteral("Dateiname Landkartendatei")));
        return result;
    }
    if (!rtl::FileExists(path)) {
        GeodataMessage m = errorMessage(QStringLiteral("Landkartendatei nicht gefunden"));
        m.FileName = path;
        m.Details << map.MapFilePath + name;
        result.Messages.push_back(m);
        return result;
    }
    result.Menu = MapMenuState::Enabled;

    const QString ext = rtl::ExtractFileExt(name).toUpper();
    QString pictureName;
    if (ext == QLatin1String(".MAP")) {
        QByteArray bytes;
        MapFileCalibration c;
        QString error;
        QString reason;
        if (!rtl::ReadFileBytes(path, bytes, reason))
            error = rtl::CannotOpenText(path, reason);
        else if (ReadMapFile(bytes, c, error))
            error.clear();
        if (!error.isEmpty()) {
            GeodataMessage m;
            m.FileName = path;
            m.ErrorText = GeodataErrorText(QStringLiteral("EConvertError"), error);
            m.Details << path << m.ErrorText;
            result.Messages.push_back(m);
            return result;
        }
        map.MapTopLat = c.TopLat;
        map.MapTopLon = c.TopLon;
        map.MapLatPerPixel = c.LatPerPixel;
        map.MapLonPerPixel = c.LonPerPixel;
        map.MapPixWidth = c.PixWidth;
        map.MapPixHeight = c.PixHeight;
        pictureName = c.PictureFile;
    } else if (ext == QLatin1String(".TIF")) {
        pictureName = name;
        QByteArray bytes;
        rtl::ReadFileBytes(path, bytes);
        const GeoTiffCalibration c = ReadGeoTiffCalibration(bytes);
        if (!c.Readable) {
            GeodataMessage m;
            m.Sentence = QStringLiteral("Unbekannter Dateityp für Landkarte");
            m.Suffix = QStringLiteral(": ") + rtl::ExtractFileExt(name);
            m.FileName = path;
            result.Messages.push_back(m);
        } else {
            map.MapPixWidth = c.Width;
            map.MapPixHeight = c.Height;
            map.MapTopLat = c.TopLat;
            map.MapTopLon = c.TopLon;
            map.MapLatPerPixel = c.LatPerPixel;
            map.MapLonPerPixel = c.LonPerPixel;
            if (!c.Georeferenced()) {
                result.Menu = MapMenuState::Refused;
                GeodataMessage m = errorMessage(QStringLiteral("Keine GeoTIFF-Datei oder Georeferenz kann nicht ausgewertet werden"));
                m.FileName = path;
                m.Details << QString() << name;
                result.Messages.push_back(m);
            }
        }
    }

    const QString picturePath = pictureName.isEmpty() ? QString()
                                                      : rtl::FindFileNoCase(map.MapFilePath + pictureName);
    QString error;
    QImage picture = picturePath.isEmpty() ? QImage() : LoadMapPicture(picturePath, error);
    if (picture.isNull()) {
        GeodataMessage m;
        m.FileName = picturePath;
        m.LabelledFileName = pictureName;
        if (error.isEmpty() && !picturePath.isEmpty()) {
            m.Sentence = QStringLiteral("Unbekannter Fehler beim Einlesen der Landkarte");
        } else {
            m.Sentence = QStringLiteral("Fehler beim Einlesen der Landkarte");
            m.ErrorText = GeodataErrorText(QStringLiteral("EInvalidGraphic"),
                                           error.isEmpty() ? QStringLiteral("no picture file is known") : error);
            m.Details << m.ErrorText;
        }
        result.Messages.push_back(m);
        return result;
    }
    map.MapPicture = std::move(picture);
    return result;
}

MapPictureTarget MapPictureRect(const MapCalibration &map, double north, double south, double east,
                                double west, int w, int h)
{
    MapPictureTarget r;
    const double latPerScreen = (north - south) / h;
    const double lonPerScreen = (east - west) / w;
    r.Top = screenPixel((north - map.MapTopLat) / latPerScreen);
    r.Bottom = r.Top + screenPixel(map.MapLatPerPixel / latPerScreen * map.MapPixHeight);
    r.Left = screenPixel((map.MapTopLon - west) / lonPerScreen);
    r.Right = r.Left + screenPixel(map.MapLonPerPixel / lonPerScreen * map.MapPixWidth);
    r.Overzoomed = map.MapLonPerPixel / lonPerScreen > kMaxZoom;
    return r;
}
