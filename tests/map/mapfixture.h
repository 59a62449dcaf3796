#pragma once
// A small flight, a fresh map state and a recording canvas for the map tests.

#include "mainprogram/competition/competitionstate.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/geodata/airspaces.h"
#include "mainprogram/geodata/hotspotreader.h"
#include "mainprogram/map/mapdrawing.h"
#include "mainprogram/map/mapsources.h"
#include "mainprogram/map/mapstate.h"
#include "mainprogram/geodata/waypointreader.h"

#include <QImage>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace mapfixture {

struct Fix {
    double LatDeg;
    double LonDeg;
    int Alt;
    int Seconds;   // time of day
};

// The loaded flight with these fixes, flight limits 1 .. N, altitude scale
// over all fixes.
inline void SetFlight(const std::vector<Fix> &fixes)
{
    ResetLoadedFlight();
    LoadedFlight &f = loadedFlight();
    int i = 0;
    for (const Fix &x : fixes) {
        ++i;
        f.TrackLat[i] = x.LatDeg * DegToRad;
        f.TrackLon[i] = x.LonDeg * DegToRad;
        f.TrackAlt[i] = x.Alt;
        f.TrackTime[i] = 45000 + x.Seconds / 86400.0;
        f.TrackValid[i] = true;
        f.TrackUsed[i] = true;
        f.TrackInAirspace[i] = false;
    }
    f.TrackPointCount = i;
    f.FlightFirstPoint = 1;
    f.FlightLastPoint = i;
    f.AutoStartPoint = 1;
    f.TrackAltHigh = 0;
    f.TrackAltLow = 100000;
    for (int k = 1; k <= i; ++k) {
        f.TrackAltHigh = std::max(f.TrackAltHigh, f.TrackAlt[k]);
        if (f.TrackAlt[k] > 0)
            f.TrackAltLow = std::min(f.TrackAltLow, f.TrackAlt[k]);
    }
}

// A track of five fixes going north-east near 47 N 9 E, 1 km apart.
inline void SetFiveFixFlight()
{
    SetFlight({{47.00, 9.00, 1000, 36000},
               {47.01, 9.01, 1100, 36060},
               {47.02, 9.02, 1200, 36120},
               {47.03, 9.03, 1300, 36180},
               {47.04, 9.04, 1400, 36240}});
}

// A 505 x 505 canvas without a picture that records its figures, and a
// drawing context on the program's map state with default options.
struct Recording {
    std::vector<CanvasOp> ops;
    MapCanvas canvas{nullptr, 505, 505};
    const MapOptions options{};
    MapDrawContext ctx{canvas, mapState().Projection(), options, mapState(), loadedFlight(), mapSources(), {}};

    Recording() { canvas.SetRecorder(&ops); }
    Recording(const Recording &) = delete;
    Recording &operator=(const Recording &) = delete;
};

// Fresh state of the map and of what it reads; the settings store empty.
class MapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettingsStore();
        mapState() = MapState();
        ResetMapSources();
        ResetLoadedFlight();
        waypointData() = WaypointData();
        hotspotData() = HotspotData();
        airspaceData() = AirspaceData();
        competitionState() = CompetitionState();
    }
    void TearDown() override
    {
        SetMapArrowDrawer({});
        for (MapLayer l : {MapLayer::Relief, MapLayer::RasterMap, MapLayer::Hotspots, MapLayer::Waypoints,
                           MapLayer::Airspaces})
            SetMapLayerStep(l, {});
    }

    // The extent around the loaded flight on a W x H picture.
    void FitExtent(int w = 505, int h = 505)
    {
        MapState &s = mapState();
        s.PictureWidth = w;
        s.PictureHeight = h;
        const LoadedFlight &f = loadedFlight();
        const auto box = TrackBoundingBox(f.TrackLat.data(), f.TrackLon.data(), f.TrackPointCount);
        s.SetExtent(ZoomExtentOfBox(*box, w, h));
    }

    // Draws the content and returns the figures; the picture is kept.
    std::vector<CanvasOp> Draw(const MapOptions &options, MapDrawResult *result = nullptr)
    {
        MapState &s = mapState();
        picture = std::make_unique<QImage>(s.PictureWidth, s.PictureHeight, QImage::Format_RGB32);
        picture->fill(Qt::white);
        std::vector<CanvasOp> ops;
        MapCanvas canvas(picture.get());
        canvas.SetRecorder(&ops);
        MapDrawContext ctx{canvas, s.Projection(), options, s, loadedFlight(), mapSources(), {}};
        const MapDrawResult r = DrawMapContent(ctx);
        if (result)
            *result = r;
        return ops;
    }

    std::unique_ptr<QImage> picture;
};

// Appends a waypoint to the program's list.
inline void AddWaypoint(double lat, double lon, const QString &name)
{
    TWpt w;
    w.Lat = lat;
    w.Lon = lon;
    w.Name = name;
    waypointData().WptList.push_back(w);
    waypointData().WptCount = static_cast<int>(waypointData().WptList.size()) - 1;
}

inline std::vector<const CanvasOp *> TextsStartingWith(const std::vector<CanvasOp> &ops, const QString &start)
{
    std::vector<const CanvasOp *> found;
    for (const CanvasOp &op : ops)
        if (op.Kind == CanvasOpKind::Text && op.Text.startsWith(start))
            found.push_back(&op);
    return found;
}

} // namespace mapfixture
