#pragma once
// The elevation grid of the program: heights for the relief, the ground under
// the track, the mouse read-out and the terrain view.
//
// Two kinds of files: a header (".hdr", key words and numbers by line
// position, as the tile merger writes it) with a raw grid of the same base
// name (".dem"), or one SRTM tile (".hgt": 1201 x 1201 samples at 3", or
// 3601 x 3601 at 1", told apart by the file size). Samples are signed 16-bit
// metres, most significant byte first, rows from north to south.

#include "mainprogram/geodata/geodatamessage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

using TDem = std::vector<std::vector<int16_t>>;   // [row][column]

constexpr int DemMaxColumns = 20000;
// Levels of the relief's per-pixel grid for a pixel outside the elevation
// grid and for a missing sample.
constexpr int ReliefOutsideCode = 1001;
constexpr int ReliefNoDataCode = 1002;

// Grid geometry as a file gives it (degrees).
struct DemGeometry {
    int32_t RowCount = 0;
    int32_t ColCount = 0;
    int32_t NoData = 0;
    double West = 0;      // longitude of column 0
    double North = 0;     // latitude of row 0
    double LonStep = 0;   // from one column to the next
    double LatStep = 0;   // from one row to the next, southwards
};

struct DemData {
    TDem DemGrid;   // DemRowCount rows of DemColCount samples, row 0 northernmost
    int32_t DemRowCount = 0;
    int32_t DemColCount = 0;
    int32_t DemNoData = 0;
    double DemWest = 0;      // radians
    double DemNorth = 0;
    double DemLonStep = 0;
    double DemLatStep = 0;
    QString DemFilePath;     // "Hoehendaten"/"Pfad", with its trailing separator
    QString DemFileName = QStringLiteral("D-und-Alpen.map");   // "Hoehendaten"/"Datei"
};

// The elevation grid of the program.
DemData &demData();

// Lines 3, 4, 10 .. 14 of a header; the first ten characters of each (key
// word and blanks) are skipped. False with `error` when a value is no number
// or the header is too short.
bool ReadDemHeader(const QStringList &lines, DemGeometry &g, QString &error);

enum class SrtmName { Ok, WrongLetter, BadNumber };
// The south-west corner from a tile's base name ("N47E008", "S34W071");
// rows, columns and steps from the size of its file.
SrtmName SrtmTileGeometry(const QString &baseName, DemGeometry &g, QString &error);
// Rows (= columns) of an SRTM tile of this many bytes, 0 for any other size.
int SrtmTileSize(qint64 fileBytes);

// Samples from raw bytes; false with `error` unless there are exactly
// rows x cols samples (nothing is allocated before that is known). Progress
// 0 .. 100 by rows.
bool ReadDemGrid(const QByteArray &bytes, int rows, int cols, TDem &grid, QString &error,
                 const GeodataProgress &progress = {});

struct DemInitResult {
    bool Loaded = false;          // the grid and its geometry were replaced
    bool UncheckRelief = false;   // the relief entry loses its check mark
    GeodataMessages Messages;
};

// Loads data.DemGrid from DemFilePath + DemFileName: a ".hdr" header with its
// ".dem" grid (both found whatever their letter case; also when the
// configured name is missing but a header and grid of its base name exist),
// otherwise an SRTM tile. On failure the grid and its geometry stay as they were.
DemInitResult DEMinit(DemData &data, const GeodataProgress &progress = {});

// Whether the activation loads the grid: the configured file exists, or a
// header and a grid of its base name do.
bool DemFilesPresent(const DemData &data);

// The sample nearest to a position (radians); false outside the grid.
bool DemSampleAt(const DemData &data, double lat, double lon, int16_t &height);

// The ground under a fix as the track readers take it: the nearest sample
// when its row and column lie above 1 and below the row and column counts,
// else 0 (the outer samples of the grid are never read).
int DemTrackGround(const DemData &data, double lat, double lon);
