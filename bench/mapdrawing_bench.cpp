// One content drawing of the map: the 41 700-fix flight of the shared test
// data on a 1000 x 1000 picture, with every layer the map draws itself:
// scale bar, markers, declared task points, the track in its colour model,
// five comparison tracks, the legs of a result, hotspots, a competition task
// with its scoring marks, waypoints and the German airspace file. The flight
// and the task are moved over southern Germany so that hundreds of airspaces
// cross the picture. Also the nearest-point search of one mouse move.
//
// Data: VTX_TESTDATA, or ../shared/testdata beside the source tree.

#include "mainprogram/competition/competitionstate.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/trackchecks.h"
#include "mainprogram/flight/trackreader.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/geodata/airspaces.h"
#include "mainprogram/geodata/hotspotreader.h"
#include "mainprogram/map/mapdrawing.h"
#include "mainprogram/map/mapinteraction.h"
#include "mainprogram/map/mapsources.h"
#include "mainprogram/map/mapstate.h"
#include "mainprogram/geodata/openairreader.h"
#include "mainprogram/geodata/waypointreader.h"

#include "platform/desktop/application.h"
#include "platform/codepage.h"

#include <QImage>
#include <QTemporaryDir>
#include "benchdata.h"

#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// Width and height of the square picture in pixels. The same size goes to ZoomExtentOfBox, so the
// extent is fitted to this picture.
constexpr int PictureSize = 1000;

bool prepare()
{
    // The lambda runs only on the first call, and every later call returns its stored result. The
    // flight is therefore moved once and the layers are built once, and a failed load stays failed
    // for every benchmark.
    static const bool ok = [] {
        LoadedFlight &f = loadedFlight();
        // The flight goes into the global loaded flight that the drawing reads. Any outcome other
        // than Read makes prepare return false.
        const TrackReadResult read = ReadTrackFile(benchDataFile(QStringLiteral("igc/2023-10-28-XNA-150420-01.igc")), f);
        if (read.Outcome != TrackReadOutcome::Read)
            return false;
        RunTrackChecks(f, read);
        // From north-east Brazil to southern Germany.
        const double dLat = 48.3 * DegToRad - f.TrackLat[f.TrackPointCount / 2];
        // The shift is taken at the middle fix and is in radians like the track. Adding the same
        // dLat and dLon to every fix (indices 1 to TrackPointCount) puts the middle fix at 48.3 N,
        // 10.5 E.
        const double dLon = 10.5 * DegToRad - f.TrackLon[f.TrackPointCount / 2];
        for (int i = 1; i <= f.TrackPointCount; ++i) {
            f.TrackLat[i] += dLat;
            f.TrackLon[i] += dLon;
        }
        const int n = f.TrackPointCount;
        // Leaves 200 fixes outside the flight window at each end: with 41 703 fixes it runs from
        // fix 200 to fix 41 503.
        f.FlightFirstPoint = 200;
        f.FlightLastPoint = n - 200;
        // Four C-record points at the fifths of the track. With n = 41 703 they fall on fixes
        // 8340, 16681, 25021 and 33362.
        for (int k = 1; k <= 4; ++k)
            f.CRecordPoints.push_back({f.TrackLat[k * n / 5], f.TrackLon[k * n / 5]});

        QByteArray bytes;
        // A missing or unreadable airspace file makes prepare return false, so every benchmark
        // skips.
        if (!rtl::ReadFileBytes(benchDataFile(QStringLiteral("openair/2026_03_Airspace_Germany_OA1.txt")), bytes))
            return false;
        OpenAirResult openair = ReadOpenAir(bytes, QStringLiteral("germany"), 1);
        GeodataMessages messages;
        // The list is passed through FinishAirspaces before it is moved into the global airspace
        // data. Its messages are dropped.
        FinishAirspaces(openair.List, openair.Count, messages, QStringLiteral("germany"));
        airspaceData().AirspaceList = std::move(openair.List);
        airspaceData().AirspaceCount = openair.Count;

        // Hotspots and waypoints along the track.
        HotspotData &h = hotspotData();
        WaypointData &w = waypointData();
        // A hotspot on every 97th fix, 0.0005 rad (about 3 km) north of the track. A waypoint on
        // every 1999th fix, as far south, named after its fix index (WP1, WP2000, ...).
        for (int i = 1; i <= n; i += 97)
            h.HotspotList.push_back({f.TrackLat[i] + 0.0005, f.TrackLon[i]});
        for (int i = 1; i <= n; i += 1999) {
            TWpt wp;
            wp.Lat = f.TrackLat[i] - 0.0005;
            wp.Lon = f.TrackLon[i];
            wp.Name = QStringLiteral("WP%1").arg(i);
            w.WptList.push_back(wp);
        }
        // The counts are the list sizes minus one, so the first entry of each list is not counted.
        h.HotspotCount = static_cast<int>(h.HotspotList.size()) - 1;
        w.WptCount = static_cast<int>(w.WptList.size()) - 1;

        MapSources &s = mapSources();
        // Both results use the same five fix indices, all inside the track.
        s.Free = {1000, 10000, 20000, 30000, 40000};
        s.Triangle = {1000, 10000, 20000, 30000, 40000};
        for (int k = 1; k <= MapComparisonTrackCount; ++k) {
            MapComparisonTrack &t = s.ExtraTracks[k];
            for (int i = 1; i <= 8192; ++i) {
                // Spreads 8192 samples evenly over the track: i = 1 gives j = 1, and i = 8192
                // gives j = n. Track k is then moved 0.002·k rad north, so the comparison tracks
                // lie beside the flight and beside each other.
                const int j = 1 + (i - 1) * (n - 1) / 8191;
                t.Lat.push_back(static_cast<float>(f.TrackLat[j] + 0.002 * k));
                t.Lon.push_back(static_cast<float>(f.TrackLon[j]));
            }
            t.Count = 8192;
        }
        CompetitionState &task = competitionState();
        task.TaskActive = true;
        task.TaskType = 2;
        task.TaskDateUtc = std::floor(f.TrackTime[1]);
        // Five points at fixes 1 + k(n-1)/4. For n = 41 703 these are 1, 10426, 20852, 31277 and
        // 41703. The first has kind 1, the last kind 4, and the others kind 3.
        for (int k = 0; k < 5; ++k) {
            const int i = 1 + k * (n - 1) / 4;
            TTurnpoint p;
            p.Wpt.Lat = p.TouchLat = f.TrackLat[i];
            p.Wpt.Lon = p.TouchLon = f.TrackLon[i];
            p.Kind = k == 0 ? 1 : k == 4 ? 4 : 3;
            p.Radius = 2000;
            p.OpenTime = 0.4;
            AppendTaskPoint(task, p);
        }
        // The scoring marks are set by hand, so the drawing has reached, best and missed marks
        // without a scoring run. Three points are reached, and each vector has a leading entry at
        // index 0.
        task.TaskReachedCount = 3;
        task.TaskReachedTrackIdx = {0, 1, n / 4, n / 2};
        task.TaskReachedOrder = {0, 1, 2, 3};
        task.TaskBestTrackIdx = n - 10;
        task.TaskBestDistanceKm = 123.4;
        task.TaskMissedPoint = 4;
        task.TaskMissedTrackIdx = 3 * n / 4 - 50;
        task.TaskMissedDistance = 321.5;

        MapState &m = mapState();
        // The picture size is set on the state. The extent then fits the bounding box of the moved
        // track into the 1000 x 1000 picture.
        m.PictureWidth = m.PictureHeight = PictureSize;
        const auto box = TrackBoundingBox(f.TrackLat.data(), f.TrackLon.data(), n);
        m.SetExtent(ZoomExtentOfBox(*box, PictureSize, PictureSize));
        return true;
    }();
    return ok;
}

MapOptions everyLayer()
{
    MapOptions o;
    o.Wegpunkte1 = true;
    o.Luftraeume1 = true;
    o.freieStrecke1 = true;
    o.AuswertungUL2003Beilrode1Visible = true;
    o.TrackLoaded = true;
    return o;
}

// Filling with white first gives every iteration the same starting picture. The context is built
// on each call from the current globals, so changes made by BM_MapContentTrackOnly take effect at
// once.
void drawOnce(QImage &picture, const MapOptions &options)
{
    picture.fill(Qt::white);
    MapCanvas canvas(&picture);
    MapState &s = mapState();
    MapDrawContext ctx{canvas, s.Projection(), options, s, loadedFlight(), mapSources(), {}};
    benchmark::DoNotOptimize(DrawMapContent(ctx));
}

void BM_MapContentEveryLayer(benchmark::State &state)
{
    if (!prepare()) {
        state.SkipWithError("test data not found");
        return;
    }
    QImage picture(PictureSize, PictureSize, QImage::Format_RGB32);
    const MapOptions options = everyLayer();
    for (auto _ : state)
        drawOnce(picture, options);
    state.counters["fixes"] = loadedFlight().TrackPointCount;
    state.counters["airspaces"] = airspaceData().AirspaceCount;
}
BENCHMARK(BM_MapContentEveryLayer)->Unit(benchmark::kMillisecond);

void BM_MapContentTrackOnly(benchmark::State &state)
{
    if (!prepare()) {
        state.SkipWithError("test data not found");
        return;
    }
    QImage picture(PictureSize, PictureSize, QImage::Format_RGB32);
    MapOptions options;
    options.TrackLoaded = true;
    // Only the track, the scale bar and the markers.
    const MapSources kept = mapSources();
    const auto keptCRecords = loadedFlight().CRecordPoints;
    const auto keptHotspots = hotspotData().HotspotCount;
    mapSources() = MapSources();
    loadedFlight().CRecordPoints.clear();
    hotspotData().HotspotCount = 0;
    competitionState().TaskActive = false;
    for (auto _ : state)
        drawOnce(picture, options);
    mapSources() = kept;
    loadedFlight().CRecordPoints = keptCRecords;
    hotspotData().HotspotCount = keptHotspots;
    // Sets TaskActive back to true, the value prepare gave it.
    competitionState().TaskActive = true;
}
BENCHMARK(BM_MapContentTrackOnly)->Unit(benchmark::kMillisecond);

void BM_NearestTrackPoint(benchmark::State &state)
{
    if (!prepare()) {
        state.SkipWithError("test data not found");
        return;
    }
    const LoadedFlight &f = loadedFlight();
    // The query point is the geographic position under pixel (400, 600) of the current map
    // projection.
    const TLatLon p = mapState().Projection().PositionOf(400, 600);
    for (auto _ : state)
        benchmark::DoNotOptimize(NearestTrackPoint(f, p.Lat, p.Lon));
}
BENCHMARK(BM_NearestTrackPoint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The drawing reads and writes settings: keep them out of the user's own.
    QTemporaryDir home;
    // Set before the application is constructed, so any settings go to the temporary directory.
    // That directory lives until main returns.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    // Lets the benchmark run without a display unless a platform was chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    rtl::Application app(argc, argv);
    // VTX_MAP_BENCH_PNG=file keeps one picture of every layer to look at.
    if (const QString png = qEnvironmentVariable("VTX_MAP_BENCH_PNG"); !png.isEmpty() && prepare()) {
        QImage picture(PictureSize, PictureSize, QImage::Format_RGB32);
        drawOnce(picture, everyLayer());
        picture.save(png);
    }
    benchmark::Initialize(&argc, argv);
    // Exits with 1 on any argument the benchmark library does not know.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
