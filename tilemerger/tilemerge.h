#pragma once
// Joining SRTM-3 elevation tiles: two grids, each one tile or a strip of
// tiles from an earlier merge, one above the other or side by side, into one
// raw grid with a BIL header (".HDR") that Volantrix's relief reads.

#include <QByteArray>
#include <QString>
#include <functional>

// One SRTM-3 tile: 1201 x 1201 big-endian 16-bit samples.
constexpr int TileSide = 1201;
constexpr qint64 TileBytes = qint64(TileSide) * TileSide * 2;

// Upper-left corner of the header from a tile name such as "N47E008.hgt"
// (lower-left corner 47 N 8 E, so upper-left 8.0, 48.0); 0, 0 for a name
// that is no tile name. Only the file's own name counts, not its folders.
struct TileOrigin {
    int LeftLong = 0;
    int TopLat = 0;
};
TileOrigin TileOriginFromPath(const QString &path);

// Tiles in a file of this size, rounded to the nearest whole tile.
int TileCount(qint64 size);

// The header's path: the output's own extension replaced by ".HDR".
QString HeaderPath(const QString &outputPath);
// The fourteen CR LF lines of the header.
QByteArray HeaderText(int rows, int columns, int leftLong, int topLat);

// What the window holds when the merge starts: the texts of its boxes.
struct MergeBoxes {
    QString First, Second, Output;          // Text1, Text2, Text6
    QString TilesLong1, TilesLat1;          // Tilelong1, Tilellat1
    QString TilesLong2, TilesLat2;          // Tilelong2, Tilellat2
    QString LeftLong, TopLat;               // txtLeftLong, txtTopLat
    bool SameLongitude = false;             // first on top of second; else side by side
};

struct MergeResult {
    bool Ok = false;
    QString Error;   // the message for the user when not Ok
    int Rows = 0, Columns = 0;
};

enum class MergeStep { Merging, Header };

// Checks the boxes and the inputs before anything is written (every file
// named, whole tile counts that fit the layout and the files' sizes, whole
// degrees), then writes the grid and its header, each as a whole: a failure
// leaves neither half written, an old output is replaced, and an input may
// be the output. `step` hears when the grid and when the header is begun.
MergeResult MergeTiles(const MergeBoxes &boxes, const std::function<void(MergeStep)> &step = {});
