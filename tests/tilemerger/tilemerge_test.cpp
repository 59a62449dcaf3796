/*
 * Tests the tile-merge functions without the window. They cover reading a tile's origin from its
 * file name, counting tiles from a file size, naming and writing the header, and interleaving the
 * rows of two inputs. The last test drives MergeTiles through a MergeBoxes filled with the same
 * strings the window's boxes hold.
 */
#include "tilemerger/tilemerge.h"

#include "qtprint.h"
#include "testkit.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(TileMerge, OriginFromTheTileName)
{
    const struct {
        const char *path;
        int leftLong, topLat;
    } cases[] = {
        {"S05W070.hgt", -70, -4},
        {"/tiles/v1.2/N47E008.hgt", 8, 48},
        {"/tiles/n47e009.HGT", 9, 48},
        {"N00W001.hgt", -1, 1},
        {"alps.dem", 0, 0},
        {"/tiles/N47E008/alps.dem", 0, 0},   // the folder's name does not count
        {"X47E008.hgt", 0, 0},
        {"N4xE008.hgt", 0, 0},
    };
    for (const auto &c : cases) {
        const TileOrigin o = TileOriginFromPath(QString::fromLatin1(c.path));
        EXPECT_EQ(o.LeftLong, c.leftLong) << c.path;
        EXPECT_EQ(o.TopLat, c.topLat) << c.path;
    }
}

TEST(TileMerge, TileCountAndHeaderPath)
{
    // Counts round to the nearest whole tile: one and a half tiles give 2, and just under half a
    // tile gives 0.
    EXPECT_EQ(TileCount(TileBytes), 1);
    EXPECT_EQ(TileCount(2 * TileBytes), 2);
    EXPECT_EQ(TileCount(TileBytes / 2 - 1), 0);
    EXPECT_EQ(TileCount(TileBytes + TileBytes / 2), 2);
    // Only the file's extension is replaced by .HDR, or .HDR is added when there is none. The dot
    // in the folder v1.2 is left alone.
    EXPECT_EQ(HeaderPath(QStringLiteral("/data/v1.2/alps.dem")), QStringLiteral("/data/v1.2/alps.HDR"));
    EXPECT_EQ(HeaderPath(QStringLiteral("/data/alps")), QStringLiteral("/data/alps.HDR"));
}

TEST(TileMerge, HeaderOfAGridTwoTilesHigh)
{
    // The arguments are rows, columns, left longitude and top latitude. A band row holds columns ×
    // 2 bytes: 1201 × 2 = 2402.
    EXPECT_EQ(HeaderText(2402, 1201, 8, 48),
              QByteArray("BYTEORDER      M\r\n"
                         "LAYOUT       BIL\r\n"
                         "NROWS         2402\r\n"
                         "NCOLS         1201\r\n"
                         "NBANDS        1\r\n"
                         "NBITS         16\r\n"
                         "BANDROWBYTES         2402\r\n"
                         "TOTALROWBYTES        2402\r\n"
                         "BANDGAPBYTES         0\r\n"
                         "NODATA        -32768\r\n"
                         "ULXMAP        8.0\r\n"
                         "ULYMAP        48.0\r\n"
                         "XDIM          0.000833333333333\r\n"
                         "YDIM          0.000833333333333\r\n"));
    const QByteArray wide = HeaderText(1201, 2402, -70, -4);
    // 2402 columns give 4804 bytes per row, and negative origins keep their sign with one decimal.
    EXPECT_TRUE(wide.contains("\r\nBANDROWBYTES         4804\r\nTOTALROWBYTES        4804\r\n"));
    EXPECT_TRUE(wide.contains("\r\nULXMAP        -70.0\r\nULYMAP        -4.0\r\n"));
}

TEST(TileMerge, RowsOfBothInputsInterleaveSideBySide)
{
    // Small stand-ins would not be tiles; two real-sized ones with a mark in
    // each row tell the layout.
    const testkit::TempDir dir;
    const auto tile = [&](const QString &name, char mark) {
        // Only the first byte of every row carries the mark, so where the marks land in the output
        // shows the layout.
        QByteArray bytes(TileBytes, '\0');
        for (int r = 0; r < TileSide; ++r)
            bytes[qsizetype(r) * TileSide * 2] = mark;
        return dir.write(name, bytes);
    };
    MergeBoxes b;
    b.First = tile(QStringLiteral("N47E008.hgt"), 'A');
    b.Second = tile(QStringLiteral("N47E009.hgt"), 'B');
    b.Output = dir.file(QStringLiteral("out.dem"));
    b.TilesLong1 = b.TilesLong2 = b.TilesLat1 = b.TilesLat2 = QStringLiteral("1");
    b.LeftLong = QStringLiteral("8");
    b.TopLat = QStringLiteral("48");
    const MergeResult r = MergeTiles(b);
    ASSERT_TRUE(r.Ok) << qPrintable(r.Error);
    const QByteArray out = testkit::readFile(b.Output);
    ASSERT_EQ(out.size(), 2 * TileBytes);
    for (int row : {0, 1, 600, 1200}) {
        // A merged row is TileSide × 4 bytes: the first input's row, then the second's at offset
        // TileSide × 2. Row 600, for example, starts at 600 × TileSide × 4.
        EXPECT_EQ(out[qsizetype(row) * TileSide * 4], 'A') << row;
        EXPECT_EQ(out[qsizetype(row) * TileSide * 4 + TileSide * 2], 'B') << row;
    }
}
