/*
 * Tests DEMinit, which loads an elevation grid from a header and grid pair in the BIL layout or
 * from a single .hgt tile, and DemSampleAt, which reads one sample. Each load takes DemFilePath
 * with a trailing slash plus DemFileName, and returns Loaded, UncheckRelief and messages. Every
 * failure tested here leaves the grid already held in DemData unchanged. Large zero-filled grids
 * are made as sparse files.
 */
#include "mainprogram/geodata/elevationgrid.h"

#include "qtprint.h"
#include "testkit.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

// A header as the tile merger writes it.
QByteArray header(int rows, int cols, const char *west = "8.0", const char *north = "48.0")
{
    // Big-endian 16-bit samples, so each row holds cols·2 bytes; 0.000833333333333° is 1/1200 of a
    // degree.
    return QStringLiteral("BYTEORDER      M\r\nLAYOUT       BIL\r\nNROWS         %1\r\nNCOLS         %2\r\n"
                          "NBANDS        1\r\nNBITS         16\r\nBANDROWBYTES         %3\r\n"
                          "TOTALROWBYTES        %3\r\nBANDGAPBYTES         0\r\nNODATA        -32768\r\n"
                          "ULXMAP        %4\r\nULYMAP        %5\r\nXDIM          0.000833333333333\r\n"
                          "YDIM          0.000833333333333\r\n")
        .arg(rows).arg(cols).arg(cols * 2).arg(QLatin1String(west), QLatin1String(north))
        .toLatin1();
}

// A file of `bytes` zero bytes without writing them all.
QString sparseFile(const testkit::TempDir &dir, const QString &name, qint64 bytes)
{
    QFile f(dir.file(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // resize extends the file with zero bytes without writing them.
    f.resize(bytes);
    return f.fileName();
}

DemInitResult load(DemData &data, const testkit::TempDir &dir, const QString &name)
{
    data.DemFilePath = dir.path() + QLatin1Char('/');
    data.DemFileName = name;
    return DEMinit(data);
}

} // namespace

TEST(ElevationGrid, HeaderAndBigEndianGrid)
{
    testkit::TempDir dir;
    dir.write(QStringLiteral("alps.HDR"), header(2, 3));
    // Big-endian samples row by row: 500, −32768, 1 in row 0, and −1, 32767, 0 in row 1.
    dir.write(QStringLiteral("alps.DEM"), QByteArray::fromHex("01F4 8000 0001 FFFF 7FFF 0000"));
    DemData data;
    std::vector<int> steps;
    data.DemFilePath = dir.path() + QLatin1Char('/');
    data.DemFileName = QStringLiteral("alps.HDR");
    // The progress callback's last report is 100.
    const DemInitResult r = DEMinit(data, [&](int p) { steps.push_back(p); });
    ASSERT_TRUE(r.Loaded) << qPrintable(r.Messages.empty() ? QString() : GeodataMessageText(r.Messages[0]));
    EXPECT_FALSE(r.UncheckRelief);
    EXPECT_EQ(data.DemRowCount, 2);
    EXPECT_EQ(data.DemColCount, 3);
    EXPECT_EQ(data.DemNoData, -32768);
    EXPECT_NEAR(data.DemWest, 8 * kDeg, 1e-15);
    EXPECT_NEAR(data.DemNorth, 48 * kDeg, 1e-15);
    EXPECT_NEAR(data.DemLatStep, 0.000833333333333 * kDeg, 1e-18);
    EXPECT_EQ(data.DemGrid[0][0], 500);
    EXPECT_EQ(data.DemGrid[0][1], -32768);
    EXPECT_EQ(data.DemGrid[0][2], 1);
    EXPECT_EQ(data.DemGrid[1][0], -1);
    EXPECT_EQ(data.DemGrid[1][1], 32767);
    EXPECT_EQ(steps.back(), 100);

    int16_t h = 0;
    // On the north edge, 0.0008° east of the west edge is 0.96 of a step. It is taken as column 1
    // of row 0, the no-data value, which is still returned with true.
    ASSERT_TRUE(DemSampleAt(data, 48 * kDeg, 8.0008 * kDeg, h));
    EXPECT_EQ(h, -32768);
    // North of the grid there is no sample.
    EXPECT_FALSE(DemSampleAt(data, 48.1 * kDeg, 8 * kDeg, h));

    // The configured name of another extension that does not exist opens
    // the header and grid of its base name.
    DemData other;
    EXPECT_TRUE(load(other, dir, QStringLiteral("alps.bil")).Loaded);
    other.DemFileName = QStringLiteral("alps.bil");
    EXPECT_TRUE(DemFilesPresent(other));
}

TEST(ElevationGrid, HeaderFaultsLeaveThePreviousGrid)
{
    testkit::TempDir dir;
    // 20001 columns, one more than the 20000 of the edge grid, which loads.
    dir.write(QStringLiteral("wide.hdr"), header(1, 20001));
    sparseFile(dir, QStringLiteral("wide.dem"), 40002);
    dir.write(QStringLiteral("edge.hdr"), header(1, 20000));
    sparseFile(dir, QStringLiteral("edge.dem"), 40000);
    dir.write(QStringLiteral("short.hdr"), header(3, 3));
    // 3 × 3 samples need 18 bytes; 17 is one short.
    dir.write(QStringLiteral("short.dem"), QByteArray(17, '\0'));
    // 10^6 × 20000 samples claimed for an 8-byte grid.
    dir.write(QStringLiteral("huge.hdr"), header(1000000, 20000));
    dir.write(QStringLiteral("huge.dem"), QByteArray(8, '\0'));
    // ULXMAP reads "east".
    dir.write(QStringLiteral("text.hdr"), header(1, 1, "east"));
    dir.write(QStringLiteral("text.dem"), QByteArray(2, '\0'));

    DemData data;
    ASSERT_TRUE(load(data, dir, QStringLiteral("edge.hdr")).Loaded);
    EXPECT_EQ(data.DemColCount, 20000);

    DemInitResult r = load(data, dir, QStringLiteral("wide.hdr"));
    EXPECT_FALSE(r.Loaded);
    EXPECT_TRUE(r.UncheckRelief);
    ASSERT_EQ(r.Messages.size(), 1u);
    EXPECT_EQ(r.Messages[0].Sentence, QStringLiteral("Anzahl Spalten in DEM zu groß"));
    // The refused header leaves the 20000-column grid in place.
    EXPECT_EQ(data.DemColCount, 20000);

    for (const char *name : {"short.hdr", "huge.hdr"}) {
        r = load(data, dir, QString::fromLatin1(name));
        EXPECT_FALSE(r.Loaded) << name;
        ASSERT_EQ(r.Messages.size(), 1u) << name;
        EXPECT_EQ(r.Messages[0].Sentence, QStringLiteral("Datei für DEM nicht gefunden oder fehlerhaft"));
        EXPECT_TRUE(r.Messages[0].ErrorText.startsWith(QStringLiteral("EReadError:  the grid has"))) << name;
    }
    r = load(data, dir, QStringLiteral("text.hdr"));
    ASSERT_EQ(r.Messages.size(), 1u);
    EXPECT_EQ(r.Messages[0].ErrorText, QStringLiteral("EConvertError:  'east' is not a valid floating point value"));
    // A missing header gives one message, leaves the relief unchecked and keeps the grid.
    r = load(data, dir, QStringLiteral("none.hdr"));
    ASSERT_EQ(r.Messages.size(), 1u);
    EXPECT_TRUE(r.UncheckRelief);
    EXPECT_EQ(data.DemColCount, 20000);
    EXPECT_EQ(data.DemGrid[0].size(), 20000u);
}

TEST(ElevationGrid, SrtmTiles)
{
    testkit::TempDir dir;
    // 1201 × 1201 samples of 2 bytes each.
    sparseFile(dir, QStringLiteral("N47E008.hgt"), 1201 * 1201 * 2);
    sparseFile(dir, QStringLiteral("s34w071.HGT"), 1201 * 1201 * 2);
    sparseFile(dir, QStringLiteral("N46E007.hgt"), 3601LL * 3601 * 2);
    sparseFile(dir, QStringLiteral("N45E007.hgt"), 1201 * 1200 * 2);
    sparseFile(dir, QStringLiteral("X47E008.hgt"), 1201 * 1201 * 2);
    sparseFile(dir, QStringLiteral("NxxE008.hgt"), 1201 * 1201 * 2);

    DemData data;
    ASSERT_TRUE(load(data, dir, QStringLiteral("N47E008.hgt")).Loaded);
    EXPECT_EQ(data.DemRowCount, 1201);
    // The name gives the south-west corner and the tile spans one degree, so N47 has its north
    // edge at 48°.
    EXPECT_NEAR(data.DemNorth, 48 * kDeg, 1e-15);
    EXPECT_NEAR(data.DemWest, 8 * kDeg, 1e-15);
    // Lower-case hemisphere letters and an upper-case extension are read too; S34 puts the north
    // edge at −33°.
    ASSERT_TRUE(load(data, dir, QStringLiteral("s34w071.HGT")).Loaded);
    EXPECT_NEAR(data.DemNorth, -33 * kDeg, 1e-15);
    EXPECT_NEAR(data.DemWest, -71 * kDeg, 1e-15);

    // One arc-second tiles are told by their size.
    ASSERT_TRUE(load(data, dir, QStringLiteral("N46E007.hgt")).Loaded);
    EXPECT_EQ(data.DemColCount, 3601);
    EXPECT_NEAR(data.DemLonStep, kDeg / 3600, 1e-18);
    // The last row, index 3600, holds all 3601 samples.
    EXPECT_EQ(data.DemGrid[3600].size(), 3601u);

    // A size that fits neither tile kind is refused with a message.
    DemInitResult r = load(data, dir, QStringLiteral("N45E007.hgt"));
    EXPECT_FALSE(r.Loaded);
    EXPECT_TRUE(r.UncheckRelief);
    ASSERT_EQ(r.Messages.size(), 1u);

    // An unknown hemisphere letter: refused without a message, and the relief is unchecked.
    r = load(data, dir, QStringLiteral("X47E008.hgt"));
    EXPECT_FALSE(r.Loaded);
    EXPECT_TRUE(r.UncheckRelief);
    EXPECT_TRUE(r.Messages.empty());

    // Letters where the degrees belong give one message, but the relief stays checked and the
    // previous grid stays.
    r = load(data, dir, QStringLiteral("NxxE008.hgt"));
    EXPECT_FALSE(r.Loaded);
    EXPECT_FALSE(r.UncheckRelief);
    ASSERT_EQ(r.Messages.size(), 1u);
    EXPECT_EQ(data.DemColCount, 3601);
}

TEST(ElevationGrid, RealTile)
{
    VTX_REQUIRE_TESTDATA(tile, "srtm/N47E009.hgt");
    DemData data;
    // The directory part of the test-data path, slash included.
    data.DemFilePath = tile.left(tile.lastIndexOf(u'/') + 1);
    data.DemFileName = QStringLiteral("N47E009.hgt");
    ASSERT_TRUE(DEMinit(data).Loaded);
    int16_t h = 0;
    ASSERT_TRUE(DemSampleAt(data, 47.34 * kDeg, 9.47 * kDeg, h));
    EXPECT_NEAR(h, 1078, 15);
    // The sample north of it, the tile's highest near there.
    ASSERT_TRUE(DemSampleAt(data, (47.34 + 1 / 1200.0) * kDeg, 9.47 * kDeg, h));
    // 1/1200° to the north is one row up in a tile with 1/1200° steps, read exactly.
    EXPECT_EQ(h, 1105);
}
