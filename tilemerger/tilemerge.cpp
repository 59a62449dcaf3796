/*
 * Joins two SRTM-3 grids into one raw big-endian grid with a BIL header, plus small helpers that
 * read a tile name, count tiles in a file and build the header. MergeTiles parses every box with
 * wholeNumber and checks every input's size with checkInput before it opens any file. It then
 * streams rows through one buffer into a QSaveFile, and only after the whole grid is staged does
 * it open and fill the header's QSaveFile. Neither is committed until the end, so any early return
 * discards both.
 */
#include "tilemerge.h"

#include "platform/paths.h"
#include "platform/rtl.h"

#include <QFile>
#include <QSaveFile>
#include <vector>

namespace {

// Character positions in a tile name such as "N47E008": the latitude hemisphere letter at 0, two
// latitude digits from 1, the longitude hemisphere letter at 3 and three longitude digits from 4.
constexpr int kHemisphereLatPos = 0, kLatPos = 1, kHemisphereLonPos = 3, kLonPos = 4;
constexpr int kLatDigits = 2, kLonDigits = 3;

// True only for a non-empty text made of ASCII digits 0-9; signs, blanks and other digits fail.
bool allDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// A box holding a whole decimal number (blanks around and a sign allowed),
// `minimum` and up.
bool wholeNumber(const QString &text, int minimum, int &value)
{
    QString t = text.trimmed();
    const bool negative = t.startsWith(u'-');
    if (negative || t.startsWith(u'+'))
        t = t.mid(1);
    // More than nine digits is refused before toInt, so the value always fits an int: "1234567890"
    // fails here instead of overflowing.
    if (!allDigits(t) || t.size() > 9)
        return false;
    // Example: " -7 " trims to "-7", loses its sign to "7" and gives -7, which is accepted when
    // minimum is -7 or less. A lone "-" leaves an empty text and fails at allDigits.
    value = negative ? -t.toInt() : t.toInt();
    return value >= minimum;
}

// A result with Ok false and zero rows and columns, carrying only the message for the user.
MergeResult failure(const QString &text)
{
    MergeResult r;
    r.Error = text;
    return r;
}

// One input as MergeTiles checks it: its path, its tile counts once parsed, and the word that
// names it in messages.
struct Input {
    QString Path;
    int TilesLong = 0, TilesLat = 0;
    QString Name;   // "first", "second"
};

QString checkInput(const Input &in)
{
    // A negative size is treated as a missing file.
    const qint64 size = rtl::FileSize(rtl::NormalizePath(in.Path));
    if (size < 0)
        return QStringLiteral("The %1 HGT file cannot be found: %2").arg(in.Name, in.Path);
    // Computed in 64 bits: at 2884802 bytes a tile, an int product would overflow after about 744
    // tiles.
    const qint64 expected = qint64(in.TilesLong) * in.TilesLat * TileBytes;
    if (size != expected)
        return QStringLiteral("The %1 HGT file %2 has %3 bytes, but %4 x %5 tiles need %6 bytes.")
            .arg(in.Name, in.Path)
            .arg(size)
            .arg(in.TilesLong)
            .arg(in.TilesLat)
            .arg(expected);
    // An empty text means the file fits. MergeTiles stops at the first non-empty one.
    return {};
}

bool readExactly(QFile &f, char *buffer, qint64 n)
{
    // A short read, as at the end of the file, counts as a failure just like a read error.
    return f.read(buffer, n) == n;
}

} // namespace

TileOrigin TileOriginFromPath(const QString &path)
{
    const QString fileName = rtl::ExtractFileName(path);
    // Only the part before the first dot counts. It is upper-cased, so "s12w077.hgt" parses like
    // "S12W077.HGT".
    const qsizetype dot = fileName.indexOf(u'.');
    const QString name = (dot < 0 ? fileName : fileName.left(dot)).toUpper();
    TileOrigin o;
    // Fewer than seven characters cannot hold both coordinates, so the default 0, 0 comes back.
    // Characters after the seventh are ignored.
    if (name.size() < kLonPos + kLonDigits)
        return o;
    const QChar ns = name[kHemisphereLatPos], ew = name[kHemisphereLonPos];
    const QString latText = name.mid(kLatPos, kLatDigits), lonText = name.mid(kLonPos, kLonDigits);
    if ((ns != u'N' && ns != u'S') || (ew != u'E' && ew != u'W') || !allDigits(latText) || !allDigits(lonText))
        return o;
    const int lat = latText.toInt(), lon = lonText.toInt();
    o.LeftLong = ew == u'E' ? lon : -lon;
    // The name gives the lower-left corner, so the top edge lies one degree north of it. Example:
    // "S12W077" has its bottom at -12, so TopLat is 1 - 12 = -11 and LeftLong is -77.
    o.TopLat = ns == u'N' ? lat + 1 : 1 - lat;
    return o;
}

int TileCount(qint64 size)
{
    // Adding 0.5 before truncating rounds to the nearest whole tile. Two tiles' bytes plus a few
    // stray bytes still give 2.
    return static_cast<int>(rtl::Trunc(static_cast<double>(size) / TileBytes + 0.5));
}

QString HeaderPath(const QString &outputPath)
{
    return rtl::ChangeFileExt(outputPath, QStringLiteral(".HDR"));
}

QByteArray HeaderText(int rows, int columns, int leftLong, int topLat)
{
    // Both row-byte lines are two bytes per column, for one band of 16-bit samples. A
    // two-tile-wide grid has 2402 columns and 4804 bytes a row. XDIM and YDIM are 1/1200 degree,
    // the spacing of 1201 samples across one degree.
    const QStringList lines = {
        QStringLiteral("BYTEORDER      M"),
        QStringLiteral("LAYOUT       BIL"),
        QStringLiteral("NROWS         %1").arg(rows),
        QStringLiteral("NCOLS         %1").arg(columns),
        QStringLiteral("NBANDS        1"),
        QStringLiteral("NBITS         16"),
        QStringLiteral("BANDROWBYTES         %1").arg(qint64(columns) * 2),
        QStringLiteral("TOTALROWBYTES        %1").arg(qint64(columns) * 2),
        QStringLiteral("BANDGAPBYTES         0"),
        QStringLiteral("NODATA        -32768"),
        QStringLiteral("ULXMAP        %1.0").arg(leftLong),
        QStringLiteral("ULYMAP        %1.0").arg(topLat),
        QStringLiteral("XDIM          0.000833333333333"),
        QStringLiteral("YDIM          0.000833333333333"),
    };
    QByteArray text;
    for (const QString &l : lines)
        text += l.toLatin1() + "\r\n";
    return text;
}

MergeResult MergeTiles(const MergeBoxes &b, const std::function<void(MergeStep)> &step)
{
    if (b.First.isEmpty() || b.Second.isEmpty() || b.Output.isEmpty())
        return failure(QStringLiteral("Enter all filenames for input and output"));

    Input first{b.First, 0, 0, QStringLiteral("first")};
    Input second{b.Second, 0, 0, QStringLiteral("second")};
    // Ties each box's text to the int it fills and to the phrase for its message. One loop then
    // parses all four in order and reports the first that fails.
    const struct {
        const QString &Text;
        int &Value;
        const char *What;
    } counts[] = {
        {b.TilesLong1, first.TilesLong, "tiles in longitude of the first HGT file"},
        {b.TilesLat1, first.TilesLat, "tiles in latitude of the first HGT file"},
        {b.TilesLong2, second.TilesLong, "tiles in longitude of the second HGT file"},
        {b.TilesLat2, second.TilesLat, "tiles in latitude of the second HGT file"},
    };
    for (const auto &c : counts)
        if (!wholeNumber(c.Text, 1, c.Value))
            return failure(QStringLiteral("The number of %1 must be a whole number of at least 1.")
                               .arg(QLatin1String(c.What)));

    // Stacked grids must be equally wide and side-by-side grids equally tall. Only the count that
    // matters for the chosen layout is compared.
    if (b.SameLongitude && first.TilesLong != second.TilesLong)
        return failure(QStringLiteral("When you choose Same Longitude, the number of tiles in the longitudal "
                                      "direction of both HGT files must be equal."));
    if (!b.SameLongitude && first.TilesLat != second.TilesLat)
        return failure(QStringLiteral("When you choose Same Lattitude, the number of tiles in the lattitudal "
                                      "direction of both HGT files must be equal."));

    int leftLong = 0, topLat = 0;
    // wholeNumber checks the lower bound; the upper bound is checked here. Longitude must lie in
    // -180..180 and latitude in -90..90.
    if (!wholeNumber(b.LeftLong, -180, leftLong) || leftLong > 180)
        return failure(QStringLiteral("The left longitude must be a whole number of degrees."));
    if (!wholeNumber(b.TopLat, -90, topLat) || topLat > 90)
        return failure(QStringLiteral("The top latitude must be a whole number of degrees."));

    // Runs only after every box is valid, so both tile counts are at least 1 when the expected
    // sizes are computed.
    for (const Input &in : {first, second})
        if (const QString e = checkInput(in); !e.isEmpty())
            return failure(e);

    // Bytes in one sample row: tiles wide times 1201 samples times 2 bytes.
    const qint64 firstRowBytes = qint64(first.TilesLong) * TileSide * 2;
    const qint64 secondRowBytes = qint64(second.TilesLong) * TileSide * 2;
    const int firstRows = first.TilesLat * TileSide;
    const int secondRows = second.TilesLat * TileSide;
    MergeResult result;
    // Example: a 2x1 first grid beside a 1x1 second gives 1201 rows and 3603 columns. Stacking is
    // refused for these two, because their widths differ.
    if (b.SameLongitude) {
        result.Rows = firstRows + secondRows;
        result.Columns = first.TilesLong * TileSide;
    } else {
        result.Rows = firstRows;
        result.Columns = (first.TilesLong + second.TilesLong) * TileSide;
    }

    QFile in1(rtl::NormalizePath(first.Path)), in2(rtl::NormalizePath(second.Path));
    if (!in1.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("The first HGT file cannot be read: %1").arg(first.Path));
    if (!in2.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("The second HGT file cannot be read: %1").arg(second.Path));

    if (step)
        step(MergeStep::Merging);

    // QSaveFile writes to a temporary file and replaces the target only on commit. This lets an
    // input also be the output, since reads still see the old file.
    QSaveFile out(rtl::NormalizePath(b.Output));
    if (!out.open(QIODevice::WriteOnly))
        return failure(QStringLiteral("The output file cannot be created: %1").arg(b.Output));

    // One buffer of whole rows: memory stays the same whatever the grid's size.
    std::vector<char> buffer(static_cast<size_t>(firstRowBytes + secondRowBytes));
    // Copies rows through the start of the shared buffer, one whole row at a time. It stops at the
    // first short read or short write.
    const auto copyRows = [&](QFile &in, qint64 rowBytes, int rows) {
        for (int r = 0; r < rows; ++r)
            if (!readExactly(in, buffer.data(), rowBytes) || out.write(buffer.data(), rowBytes) != rowBytes)
                return false;
        return true;
    };
    bool ok = true;
    if (b.SameLongitude) {
        ok = copyRows(in1, firstRowBytes, firstRows) && copyRows(in2, secondRowBytes, secondRows);
    } else {
        // Each output row is the first file's row followed by the second file's row, read into the
        // two halves of the buffer.
        for (int r = 0; ok && r < firstRows; ++r) {
            ok = readExactly(in1, buffer.data(), firstRowBytes) &&
                 readExactly(in2, buffer.data() + firstRowBytes, secondRowBytes) &&
                 out.write(buffer.data(), firstRowBytes + secondRowBytes) == firstRowBytes + secondRowBytes;
        }
    }
    if (!ok) {
        // Drops the staged grid, so any old output stays as it was.
        out.cancelWriting();
        return failure(QStringLiteral("The HGT files cannot be read or the output file cannot be written: %1")
                           .arg(b.Output));
    }

    if (step)
        step(MergeStep::Header);
    // Failing here returns with out still uncommitted, and QSaveFile discards an uncommitted file
    // when it is destroyed.
    QSaveFile header(rtl::NormalizePath(HeaderPath(b.Output)));
    if (!header.open(QIODevice::WriteOnly))
        return failure(QStringLiteral("The header file cannot be created: %1").arg(HeaderPath(b.Output)));
    header.write(HeaderText(result.Rows, result.Columns, leftLong, topLat));
    // The grid goes first: a header never describes a grid that is not there.
    if (!out.commit())
        return failure(QStringLiteral("The output file cannot be written: %1").arg(b.Output));
    if (!header.commit())
        return failure(QStringLiteral("The header file cannot be written: %1").arg(HeaderPath(b.Output)));
    result.Ok = true;
    return result;
}
