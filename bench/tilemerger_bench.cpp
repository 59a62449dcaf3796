// Four SRTM tiles joined as combine's users join them: two strips of two
// tiles side by side, then the strips one above the other (2402 x 2402
// samples, 11.5 MB). Target: under 0.5 s for the whole.
//
// The tiles are generated: the merge copies bytes and never looks at them.

#include "tilemerger/tilemerge.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

MergeBoxes boxes(const QString &first, const QString &second, const QString &output, bool sameLongitude,
                 int tilesLong)
{
    MergeBoxes b;
    b.First = first;
    b.Second = second;
    b.Output = output;
    b.TilesLong1 = b.TilesLong2 = QString::number(tilesLong);
    b.TilesLat1 = b.TilesLat2 = QStringLiteral("1");
    b.LeftLong = QStringLiteral("8");
    b.TopLat = QStringLiteral("48");
    b.SameLongitude = sameLongitude;
    return b;
}

void BM_MergeFourTiles(benchmark::State &state)
{
    QTemporaryDir dir;
    const auto path = [&](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    QByteArray tile(TileBytes, '\0');
    for (qsizetype i = 0; i < tile.size(); i += 2)
        tile[i + 1] = static_cast<char>(i / 2);
    for (const char *name : {"N47E008.hgt", "N47E009.hgt", "N46E008.hgt", "N46E009.hgt"}) {
        QFile f(path(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(tile) != tile.size()) {
            state.SkipWithError("cannot write the tiles");
            return;
        }
    }
    for (auto _ : state) {
        const bool ok = MergeTiles(boxes(path("N47E008.hgt"), path("N47E009.hgt"), path("north.dem"), false, 1)).Ok &&
                        MergeTiles(boxes(path("N46E008.hgt"), path("N46E009.hgt"), path("south.dem"), false, 1)).Ok &&
                        MergeTiles(boxes(path("north.dem"), path("south.dem"), path("all.dem"), true, 2)).Ok;
        if (!ok) {
            state.SkipWithError("merge failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * 8 * TileBytes);
}
BENCHMARK(BM_MergeFourTiles)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
