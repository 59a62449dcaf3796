// The browser map of the track: the polyline encoding, the zoom level and
// centre from the map view, and the page.

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/trackwebmap.h"

#include "testkit.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

// Each value is encoded on its own; the cases cover zero, both signs, a value needing two chunks
// and both ends of int32_t, and even the extremes fit in seven characters.
TEST(TrackWebMap, EncodePolylineValues)
{
    const struct {
        int32_t value;
        const char *text;
    } cases[] = {{0, "?"}, {1, "A"}, {-1, "@"}, {17, "a@"}, {3850000, "_p~iF"}, {-12020000, "~ps|U"},
                 {INT32_MIN, "~~~~~~B"}, {INT32_MAX, "}~~~~~B"}};
    for (const auto &c : cases)
        EXPECT_EQ(EncodePolyline(c.value), QByteArray(c.text)) << c.value;
}

TEST(TrackWebMap, EncodedTrackSkipsRepeatsAndRoundsAwayFromZero)
{
    auto flight = std::make_unique<LoadedFlight>();
    // The second point repeats the first, so it is skipped and Count is 3. Coordinates are stored
    // in radians at indices 1 to TrackPointCount, and 38.5 and -120.2 scale to 3850000 and
    // -12020000, the first two encoded values in the expected text.
    const double points[][2] = {{38.5, -120.2}, {38.5, -120.2}, {40.7, -120.95}, {43.252, -126.453}};
    flight->TrackPointCount = 4;
    for (int i = 1; i <= 4; ++i) {
        flight->TrackLat[i] = points[i - 1][0] * DegToRad;
        flight->TrackLon[i] = points[i - 1][1] * DegToRad;
    }
    const EncodedTrack t = EncodeTrackPolyline(*flight);
    EXPECT_EQ(t.Text, QByteArray("_p~iF~ps|U_ulLnnqC_mqNvxq`@"));
    EXPECT_EQ(t.Count, 3);

    flight->TrackPointCount = 1;
    // -0.000007 degrees scales to -0.7, which must encode as -1, not as 0.
    flight->TrackLat[1] = -0.000007 * DegToRad;
    flight->TrackLon[1] = 0;
    EXPECT_EQ(EncodeTrackPolyline(*flight).Text, EncodePolyline(-1) + EncodePolyline(0));

    flight->TrackPointCount = 0;
    const EncodedTrack none = EncodeTrackPolyline(*flight);
    EXPECT_TRUE(none.Text.isEmpty());
    EXPECT_EQ(none.Count, 0);
}

TEST(TrackWebMap, ZoomAndCentre)
{
    const struct {
        double km;
        int zoom;
    } cases[] = {{1.5, 14}, {1.6, 13}, {5, 13}, {5.1, 12}, {15.1, 11}, {50.1, 10}, {150.1, 9}, {5000, 9}};
    for (const auto &c : cases)
        EXPECT_EQ(WebMapZoom(c.km), c.zoom) << c.km;

    // A view whose diagonal is about 1.6 km.
    const double d = 1.6 / EarthRadiusKm / std::sqrt(2.0);
    // Two latitudes, then two longitudes, all in radians. Dividing by cos(0.8) makes the east-west
    // span as long on the ground as the north-south span d, so the diagonal is
    // sqrt(2)·d·EarthRadiusKm = 1.6 km, which gives zoom 13. The centre is the midpoint, converted
    // to degrees.
    const WebMapView v = WebMapViewOf(0.8 + d, 0.8, 0.2 + d / std::cos(0.8), 0.2);
    EXPECT_EQ(v.Zoom, 13);
    EXPECT_NEAR(v.CentreLat, (0.8 + d / 2) / DegToRad, 1e-9);
    EXPECT_NEAR(v.CentreLon, (0.2 + d / std::cos(0.8) / 2) / DegToRad, 1e-9);
}

TEST(TrackWebMap, PageCarriesThePolylineAsJsonString)
{
    EncodedTrack t;
    t.Text = "a\\b\"</script>";
    t.Count = 2;
    const QByteArray page = WebMapPage(t, {12, 47.5, 8.25}, QStringLiteral("/usr/share/javascript/leaflet"));
    // Backslash and quote are escaped and "</" becomes "<\/", so the encoded text cannot end the
    // script element; the count of two below leaves only the page's own tags.
    EXPECT_TRUE(page.contains("var encoded = \"a\\\\b\\\"<\\/script>\";"));
    EXPECT_TRUE(page.contains("setView([47.5000000, 8.2500000], 12)"));
    // The Leaflet folder is turned into a file URL for the script source.
    EXPECT_TRUE(page.contains("src=\"file:///usr/share/javascript/leaflet/leaflet.js\""));
    EXPECT_EQ(page.count("</script>"), 2);

    testkit::TempDir dir;
    // WriteWebMapPage puts the page in the folder this variable names; it is unset again at once
    // so later tests see the default folder.
    qputenv("VOLANTRIX_TEMP", dir.path().toLocal8Bit());
    const QString file = WriteWebMapPage(page);
    qunsetenv("VOLANTRIX_TEMP");
    EXPECT_TRUE(file.startsWith(dir.path()));
    EXPECT_EQ(testkit::readFile(file), page);
}
