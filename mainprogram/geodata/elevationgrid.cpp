/*
 * Loads the program's elevation grid and answers height lookups on it. DEMinit chooses between a
 * header with its raw grid and a single SRTM tile from the configured name and the files present.
 * It takes the geometry from ReadDemHeader, or from SrtmTileGeometry and SrtmTileSize, and checks
 * the grid file's size against rows × columns × 2 before reading. ReadDemGrid then decodes the
 * samples. Only after all of this succeeds are the fields of the shared DemData from demData()
 * replaced, with the degrees turned into radians. DemSampleAt and DemTrackGround map a position in
 * radians to the nearest row and column of that grid.
 */
#include "mainprogram/geodata/elevationgrid.h"

#include "mainprogram/flight/geodesy.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/rtl.h"

#include <QFile>

namespace {

// Header lines (1-based) of the values read; the others are not compared.
constexpr int kRowsLine = 3, kColsLine = 4, kNoDataLine = 10, kWestLine = 11, kNorthLine = 12,
              kLonStepLine = 13, kLatStepLine = 14;
// The header value on each of those lines starts after this many characters; ReadDemHeader drops
// them and trims the rest.
constexpr int kKeyWidth = 10;
// Rows and columns of a 3" SRTM tile. Its file has 1201 × 1201 × 2 = 2,884,802 bytes.
constexpr int kSrtm3Size = 1201;
// Rows and columns of a 1" tile. Its file has 3601 × 3601 × 2 = 25,934,402 bytes.
constexpr int kSrtm1Size = 3601;
constexpr double kSrtm3Step = 0.000833333333333;   // 3 arc-seconds, degrees
constexpr double kSrtm1Step = 1.0 / 3600.0;        // 1 arc-second
// The no-data value SRTM tiles carry. It is the int16_t that the bytes 0x80 0x00 decode to.
constexpr int32_t kSrtmNoData = -32768;

const QString kFileSentence = QStringLiteral("Datei für DEM nicht gefunden oder fehlerhaft");
const QString kTooWideSentence = QStringLiteral("Anzahl Spalten in DEM zu groß");

// Every file error of the grid loader shares one sentence. The details show the path and then the
// "kind:  text" line built by GeodataErrorText.
GeodataMessage fileMessage(const QString &path, const QString &kind, const QString &text)
{
    GeodataMessage m;
    m.Sentence = kFileSentence;
    m.FileName = path;
    m.ErrorText = GeodataErrorText(kind, text);
    m.Details << path << m.ErrorText;
    return m;
}

// ExtractFileExt includes the dot, so "N47E008.hgt" gives "N47E008".
QString baseName(const QString &fileName)
{
    const QString ext = rtl::ExtractFileExt(fileName);
    return fileName.left(fileName.size() - ext.size());
}

// The file in the folder whatever its letter case, else the name as it stands.
QString inFolder(const QString &folder, const QString &name)
{
    const QString found = rtl::FindInFolderNoCase(folder, name);
    // The fallback keeps a usable path even when the file is absent, so the messages still name
    // the file that was expected.
    return found.isEmpty() ? rtl::NormalizePath(folder + name) : found;
}

// A header alone or a grid alone is not enough; both names must be found, whatever their letter
// case.
bool headerPairExists(const QString &folder, const QString &base)
{
    return !rtl::FindInFolderNoCase(folder, base + QStringLiteral(".hdr")).isEmpty() &&
           !rtl::FindInFolderNoCase(folder, base + QStringLiteral(".dem")).isEmpty();
}

} // namespace

// A single instance for the whole program, which DEMinit fills and the lookups read.
DemData &demData()
{
    static DemData data;
    return data;
}

bool ReadDemHeader(const QStringList &lines, DemGeometry &g, QString &error)
{
    // The line count is checked before any indexing, so a short header becomes an error instead of
    // an out-of-range access.
    if (lines.size() < kLatStepLine) {
        error = QStringLiteral("the header has %1 lines, %2 are needed").arg(lines.size()).arg(kLatStepLine);
        return false;
    }
    const auto value = [&](int line) { return lines[line - 1].mid(kKeyWidth).trimmed(); };
    try {
        // The values are parsed into a local copy and assigned to g only when all seven convert.
        // On a failure g keeps what it held.
        DemGeometry r;
        r.RowCount = rtl::StrToInt(value(kRowsLine));
        r.ColCount = rtl::StrToInt(value(kColsLine));
        r.NoData = rtl::StrToInt(value(kNoDataLine));
        r.West = rtl::StrToFloat(value(kWestLine));
        r.North = rtl::StrToFloat(value(kNorthLine));
        r.LonStep = rtl::StrToFloat(value(kLonStepLine));
        r.LatStep = rtl::StrToFloat(value(kLatStepLine));
        g = r;
        return true;
    } catch (const rtl::EConvertError &e) {
        error = e.message();
        return false;
    }
}

int SrtmTileSize(qint64 fileBytes)
{
    // Exact sizes only. A tile one byte short or long gives 0.
    for (const int n : {kSrtm3Size, kSrtm1Size})
        if (fileBytes == static_cast<qint64>(n) * n * 2)
            return n;
    return 0;
}

SrtmName SrtmTileGeometry(const QString &baseName, DemGeometry &g, QString &error)
{
    const QString b = baseName.toUpper();
    // The size checks keep short names from indexing past the end; a missing letter then fails the
    // test below as WrongLetter.
    const QChar ns = b.size() > 0 ? b[0] : QChar(), ew = b.size() > 3 ? b[3] : QChar();
    if ((ns != u'N' && ns != u'S') || (ew != u'E' && ew != u'W'))
        return SrtmName::WrongLetter;
    try {
        const int lat = rtl::StrToInt(b.mid(1, 2));
        const int lon = rtl::StrToInt(b.mid(4, 3));
        // "N47E008" gives West 8 and North 48, and "S34W071" gives West −71 and North −33. The
        // name is the south-west corner, and row 0 is the northern edge one degree above it. Rows,
        // columns and steps are left to the caller.
        g.West = ew == u'W' ? -lon : lon;
        g.North = (ns == u'S' ? -lat : lat) + 1;
        g.NoData = kSrtmNoData;
        return SrtmName::Ok;
    } catch (const rtl::EConvertError &e) {
        error = e.message();
        return SrtmName::BadNumber;
    }
}

bool ReadDemGrid(const QByteArray &bytes, int rows, int cols, TDem &grid, QString &error,
                 const GeodataProgress &progress)
{
    // A non-positive count returns before the multiplication, so the size comparison never sees a
    // zero or negative product.
    if (rows <= 0 || cols <= 0) {
        error = QStringLiteral("%1 rows of %2 columns is no grid").arg(rows).arg(cols);
        return false;
    }
    // The product is formed in 64 bits, so a large header cannot overflow before it is compared
    // with the byte count.
    const qint64 needed = static_cast<qint64>(rows) * cols * 2;
    if (bytes.size() != needed) {
        error = QStringLiteral("the grid has %1 bytes, %2 rows of %3 columns need %4")
                    .arg(bytes.size()).arg(rows).arg(cols).arg(needed);
        return false;
    }
    // The vectors are built only after the size matches, which keeps the allocation no larger than
    // the bytes actually read.
    TDem g(static_cast<size_t>(rows));
    const auto *p = reinterpret_cast<const uint8_t *>(bytes.constData());
    for (int r = 0; r < rows; ++r) {
        if (progress)
            progress((r + 1) * 100 / rows);
        std::vector<int16_t> &row = g[static_cast<size_t>(r)];
        row.resize(static_cast<size_t>(cols));
        // The most significant byte comes first. The uint16_t step makes 0x80 0x00 become −32768,
        // and bytes 0x01 0xF4 give 500.
        for (int c = 0; c < cols; ++c, p += 2)
            row[static_cast<size_t>(c)] = static_cast<int16_t>(static_cast<uint16_t>(p[0] << 8 | p[1]));
    }
    // `grid` is replaced only here, so an error above leaves the caller's grid untouched.
    grid = std::move(g);
    return true;
}

bool DemFilesPresent(const DemData &data)
{
    // This checks the same two routes DEMinit accepts: the configured file as it stands, or a
    // header and grid of its base name.
    const QString folder = rtl::NormalizePath(data.DemFilePath);
    return rtl::FileExists(rtl::FindFileNoCase(folder + data.DemFileName)) ||
           headerPairExists(folder, baseName(data.DemFileName));
}

DemInitResult DEMinit(DemData &data, const GeodataProgress &progress)
{
    DemInitResult result;
    if (progress)
        progress(0);
    const QString folder = rtl::NormalizePath(data.DemFilePath);
    const QString name = data.DemFileName;
    const QString base = baseName(name);
    const QString configured = rtl::FindFileNoCase(folder + name);
    const QString ext = rtl::ExtractFileExt(name).toUpper();
    // The grid the tile merger writes opens through its header beside it.
    if (ext == QLatin1String(".DEM") && !headerPairExists(folder, base)) {
        // A configured ".dem" without a found header is refused before anything else is read. The
        // message names the ".hdr" the grid needs.
        const QString headerPath = inFolder(folder, base + QStringLiteral(".hdr"));
        result.UncheckRelief = true;
        result.Messages.push_back(fileMessage(headerPath, QStringLiteral("EFOpenError"),
                                              QStringLiteral("the grid %1 needs its header %2 beside it")
                                                  .arg(rtl::ExtractFileName(configured), rtl::ExtractFileName(headerPath))));
        return result;
    }
    // The header route is taken for a configured ".hdr" or ".dem". It is also taken for any other
    // name whose own file is missing while a header and grid of its base name exist.
    const bool header = ext == QLatin1String(".HDR") || ext == QLatin1String(".DEM") ||
                        (!rtl::FileExists(configured) && headerPairExists(folder, base));

    DemGeometry g;
    QString gridPath;
    QString error;
    if (header) {
        // A configured header is used as found. Otherwise the header beside the base name is
        // looked up case-insensitively.
        const QString headerPath = ext == QLatin1String(".HDR") ? configured
                                                                : inFolder(folder, base + QStringLiteral(".hdr"));
        QByteArray headerBytes;
        QString reason;
        if (!rtl::ReadFileBytes(headerPath, headerBytes, reason)) {
            result.UncheckRelief = true;
            result.Messages.push_back(fileMessage(headerPath, QStringLiteral("EFOpenError"),
                                                  rtl::CannotOpenText(headerPath, reason)));
            return result;
        }
        // The header text is split into lines so that ReadDemHeader can pick its values by line
        // position.
        const QStringList lines = rtl::SplitLines(rtl::DecodeFileText(headerBytes));
        if (!ReadDemHeader(lines, g, error)) {
            result.UncheckRelief = true;
            result.Messages.push_back(fileMessage(headerPath, QStringLiteral("EConvertError"), error));
            return result;
        }
        // The column limit is enforced before the grid is sized or read. This message carries no
        // error text, only the header path and an empty detail line.
        if (g.ColCount > DemMaxColumns) {
            result.UncheckRelief = true;
            GeodataMessage m;
            m.Sentence = kTooWideSentence;
            m.FileName = headerPath;
            m.Details << headerPath << QString();
            result.Messages.push_back(m);
            return result;
        }
        gridPath = inFolder(folder, base + QStringLiteral(".dem"));
    } else {
        // Names that do not start like an SRTM tile are treated as no elevation file at all: the
        // relief is unticked and no message is shown. A tile name with bad digits is reported but
        // leaves the relief ticked.
        switch (SrtmTileGeometry(base, g, error)) {
        case SrtmName::WrongLetter:
            result.UncheckRelief = true;
            return result;
        case SrtmName::BadNumber:
            result.Messages.push_back(fileMessage(configured, QStringLiteral("EConvertError"), error));
            return result;
        case SrtmName::Ok:
            break;
        }
        gridPath = configured;
        // SrtmTileSize gives 0 for any size other than the two tile sizes. The size also decides
        // the step below: 3601 means 1", and 1201 means 3".
        const int n = SrtmTileSize(rtl::FileSize(gridPath));
        // A file of the wrong size is reported here. A missing tile also gives 0, and it is
        // reported by the checks below instead.
        if (n == 0 && rtl::FileExists(gridPath)) {
            result.UncheckRelief = true;
            result.Messages.push_back(fileMessage(
                gridPath, QStringLiteral("EReadError"),
                QStringLiteral("%1 bytes is the size of no SRTM tile (%2 or %3 bytes)")
                    .arg(rtl::FileSize(gridPath))
                    .arg(static_cast<qint64>(kSrtm3Size) * kSrtm3Size * 2)
                    .arg(static_cast<qint64>(kSrtm1Size) * kSrtm1Size * 2)));
            return result;
        }
        g.RowCount = g.ColCount = n;
        g.LonStep = g.LatStep = n == kSrtm1Size ? kSrtm1Step : kSrtm3Step;
    }

    // The size says whether header and grid agree before anything is allocated.
    const auto readError = [&](const QString &kind, const QString &text) {
        result.UncheckRelief = true;
        result.Messages.push_back(fileMessage(gridPath, kind, text));
        return result;
    };
    const qint64 size = rtl::FileSize(gridPath);
    if (size < 0)
        return readError(QStringLiteral("EFOpenError"), QStringLiteral("Cannot open file \"%1\"").arg(gridPath));
    // The same rows × columns × 2 rule that ReadDemGrid applies, checked from the file size before
    // any bytes are loaded.
    const qint64 needed = static_cast<qint64>(g.RowCount) * g.ColCount * 2;
    if (g.RowCount <= 0 || g.ColCount <= 0 || size != needed)
        return readError(QStringLiteral("EReadError"),
                         QStringLiteral("the grid has %1 bytes, %2 rows of %3 columns need %4")
                             .arg(size).arg(g.RowCount).arg(g.ColCount).arg(needed));
    QByteArray bytes;
    QString reason;
    if (!rtl::ReadFileBytes(gridPath, bytes, reason))
        return readError(QStringLiteral("EFOpenError"), rtl::CannotOpenText(gridPath, reason));
    TDem grid;
    // Progress runs 0 .. 100 by rows. The 0 sent at the start of DEMinit may repeat here for small
    // grids.
    if (!ReadDemGrid(bytes, g.RowCount, g.ColCount, grid, error, progress))
        return readError(QStringLiteral("EReadError"), error);
    // All grid fields are written together only after every read succeeded, so a failed load keeps
    // the previous grid and geometry.
    data.DemGrid = std::move(grid);
    data.DemRowCount = g.RowCount;
    data.DemColCount = g.ColCount;
    data.DemNoData = g.NoData;
    data.DemWest = g.West * DegToRad;
    data.DemNorth = g.North * DegToRad;
    data.DemLonStep = g.LonStep * DegToRad;
    data.DemLatStep = g.LatStep * DegToRad;
    result.Loaded = true;
    return result;
}

bool DemSampleAt(const DemData &data, double lat, double lon, int16_t &height)
{
    // A zero step would divide by zero; this is the state before any grid has loaded.
    if (data.DemLatStep == 0 || data.DemLonStep == 0)
        return false;
    const double fr = (data.DemNorth - lat) / data.DemLatStep;
    const double fc = (lon - data.DemWest) / data.DemLonStep;
    // The wide range rejects far-off positions, and NaN, before rounding. The exact bounds check
    // after rounding keeps the index inside the grid.
    if (!(fr > -1 && fr < data.DemRowCount + 1 && fc > -1 && fc < data.DemColCount + 1))
        return false;
    // This takes the nearest sample. With the north edge at row 0, a latitude 2.4 steps south
    // gives fr 2.4 and row 2.
    const int64_t r = rtl::Round(fr), c = rtl::Round(fc);
    if (r < 0 || r >= data.DemRowCount || c < 0 || c >= data.DemColCount)
        return false;
    height = data.DemGrid[static_cast<size_t>(r)][static_cast<size_t>(c)];
    return true;
}

int DemTrackGround(const DemData &data, double lat, double lon)
{
    if (data.DemLatStep == 0 || data.DemLonStep == 0)
        return 0;
    const double fr = (data.DemNorth - lat) / data.DemLatStep;
    const double fc = (lon - data.DemWest) / data.DemLonStep;
    // Far outside: no rounding of huge values.
    if (!(fr > 0 && fr < data.DemRowCount && fc > 0 && fc < data.DemColCount))
        return 0;
    // After rounding, rows and columns 0 and 1 and those at the counts give 0. For 1201 rows, rows
    // 2 .. 1200 are read.
    const int64_t r = rtl::Round(fr), c = rtl::Round(fc);
    if (r <= 1 || r >= data.DemRowCount || c <= 1 || c >= data.DemColCount)
        return 0;
    // This guards the index against a DemGrid whose vectors are smaller than the stored counts.
    if (static_cast<size_t>(r) >= data.DemGrid.size() || static_cast<size_t>(c) >= data.DemGrid[static_cast<size_t>(r)].size())
        return 0;
    return data.DemGrid[static_cast<size_t>(r)][static_cast<size_t>(c)];
}
