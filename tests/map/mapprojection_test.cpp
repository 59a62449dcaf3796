#include "mainprogram/map/mapprojection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double Eps = 1e-9;

TEST(MapProjection, DegenerateSpansOpenByTheirValue)
{
    // One point (or only identical points): 0.0145 % of the value each way.
    const MapExtent one = WidenDegenerateExtent({0.8, 0.8, 0.2, 0.2});
    EXPECT_NEAR(one.South, 0.799884, 1e-6);
    EXPECT_NEAR(one.North, 0.800116, 1e-6);
    EXPECT_NEAR(one.West, 0.199971, 1e-6);
    EXPECT_NEAR(one.East, 0.200029, 1e-6);

    const MapExtent equator = WidenDegenerateExtent({0, 0, 0.2, 0.1});
    EXPECT_DOUBLE_EQ(equator.North, 0.000145);
    EXPECT_DOUBLE_EQ(equator.South, -0.000145);
    EXPECT_DOUBLE_EQ(equator.East, 0.2);   // a real span stays

    // West of Greenwich the factors swap, whatever the latitude.
    const MapExtent west = WidenDegenerateExtent({0.5, 0.4, -0.1, -0.1});
    EXPECT_DOUBLE_EQ(west.West, -0.1 * 1.000145);
    EXPECT_DOUBLE_EQ(west.East, -0.1 * 0.999855);
    EXPECT_DOUBLE_EQ(west.North, 0.5);
}

TEST(MapProjection, ZoomFitsTheAspectThenAddsMargins)
{
    // 505 x 505, dLat 0.01, dLon 0.02 at a mean latitude with cos = 0.7:
    // R = 0.714, the latitude span becomes 0.014 around the same centre.
    const double mid = std::acos(0.7);
    const MapExtent box{mid + 0.005, mid - 0.005, 0.12, 0.10};
    const MapExtent fitted = FitExtentToPicture(box, 505, 505);
    EXPECT_NEAR(fitted.North - fitted.South, 0.014, 1e-12);
    EXPECT_NEAR((fitted.North + fitted.South) / 2, mid, 1e-12);
    EXPECT_DOUBLE_EQ(fitted.East, 0.12);
    EXPECT_DOUBLE_EQ(fitted.West, 0.10);

    const MapExtent zoomed = ZoomExtentOfBox(box, 505, 505);
    EXPECT_NEAR(zoomed.North, fitted.North + 0.0005, 1e-12);
    EXPECT_NEAR(zoomed.South, fitted.South - 0.0005, 1e-12);
    EXPECT_NEAR(zoomed.East, 0.121, 1e-12);
    EXPECT_NEAR(zoomed.West, 0.099, 1e-12);

    // Taller data keep the latitudes and widen the longitudes.
    const MapExtent tall = FitExtentToPicture({0.81, 0.79, 0.2001, 0.2}, 505, 505);
    EXPECT_DOUBLE_EQ(tall.North, 0.81);
    EXPECT_NEAR((tall.East - tall.West) * std::cos(0.8), 0.02, 1e-12);
}

TEST(MapProjection, FlatZoomBoxGetsThePictureProportions)
{
    // A box of no height or no width takes the picture's proportions from
    // its other side instead of dividing 0 by 0.
    const MapExtent flat = FitExtentToPicture({0.8, 0.8, 0.21, 0.2}, 400, 200);
    EXPECT_TRUE(std::isfinite(flat.North) && std::isfinite(flat.South));
    EXPECT_NEAR((flat.North - flat.South) / ((flat.East - flat.West) * std::cos(0.8)), 0.5, 1e-12);
    const MapExtent thin = FitExtentToPicture({0.81, 0.8, 0.2, 0.2}, 400, 200);
    EXPECT_TRUE(std::isfinite(thin.East) && std::isfinite(thin.West));
    EXPECT_NEAR((thin.North - thin.South) / ((thin.East - thin.West) * std::cos(0.805)), 0.5, 1e-12);
}

TEST(MapProjection, CornersAndFractions)
{
    const MapProjection p{{0.81, 0.80, 0.21, 0.20}, 505, 505};
    EXPECT_EQ(p.xy(0.20, 0.81), QPoint(0, 0));
    // The far corner lands one pixel beyond the last column and row.
    EXPECT_EQ(p.xy(0.21, 0.80), QPoint(505, 505));
    EXPECT_EQ(p.xy1(0.05, 0.05), QPoint(25, 479));
    // Trunc cuts towards zero: a fraction of a pixel outside is still 0.
    EXPECT_EQ(p.xy1(-0.5 / 505, 1 + 0.5 / 505), QPoint(0, 0));
    EXPECT_EQ(p.xy1(-2.0, 0.5), QPoint(-1010, 252));

    const TLatLon centre = p.PositionOf(252, 252);
    EXPECT_NEAR(centre.Lat, 0.80 + 0.01 * 253 / 505, Eps);
    EXPECT_NEAR(centre.Lon, 0.20 + 0.01 * 252 / 505, Eps);
}

TEST(MapProjection, UnrepresentablePixelsGoFarAway)
{
    const QPoint far(MapPixelFar, MapPixelFar);
    const MapProjection p{{0.81, 0.80, 0.21, 0.20}, 505, 505};
    EXPECT_EQ(p.xy1(1e12, 0.5), far);
    EXPECT_EQ(p.xy1(0.5, -1e12), far);
    EXPECT_EQ(p.xy1(std::numeric_limits<double>::quiet_NaN(), 0.5), far);
    // An extent that was never computed: 0 / 0.
    const MapProjection empty{{0, 0, 0, 0}, 505, 505};
    EXPECT_EQ(empty.xy(0, 0), far);
    EXPECT_EQ(TruncPixel(2147483647.9), 2147483647);
    EXPECT_FALSE(TruncPixel(2147483648.0));
    EXPECT_EQ(TruncPixel(-2147483648.9), -2147483647 - 1);
    EXPECT_FALSE(TruncPixel(-2147483649.0));
}

TEST(MapProjection, ZoomToAllAndToWaypoints)
{
    std::vector<double> lat{0, 0.80, 0.81, 0.805};
    std::vector<double> lon{0, 0.20, 0.21, 0.19};
    std::vector<TLatLon> none;
    std::vector<TLatLon> task{{0.5, 0.1}, {0.52, 0.11}};

    ZoomSources z;
    z.TrackLat = lat.data();
    z.TrackLon = lon.data();
    z.TrackPointCount = 3;
    z.TaskPoints = &task;
    z.Waypoints = &none;
    const auto track = ZoomAllExtent(z, 505, 505);
    ASSERT_TRUE(track);
    EXPECT_EQ(*track, ZoomExtentOfBox({0.81, 0.80, 0.21, 0.19}, 505, 505));

    // Without a track the task decides.
    z.TrackPointCount = 0;
    const auto byTask = ZoomAllExtent(z, 505, 505);
    ASSERT_TRUE(byTask);
    EXPECT_EQ(*byTask, ZoomExtentOfBox({0.52, 0.5, 0.11, 0.1}, 505, 505));

    // Neither track nor task, or no waypoints to zoom to: keep the extent.
    z.TaskPoints = &none;
    EXPECT_FALSE(ZoomAllExtent(z, 505, 505));
    z.TrackPointCount = 3;
    z.ToWaypoints = true;
    EXPECT_FALSE(ZoomAllExtent(z, 505, 505));
}

TEST(MapProjection, ScaleBarLengths)
{
    EXPECT_DOUBLE_EQ(ScaleBarLengthKm(0.005), 2);   // 31.9 km of latitude
    EXPECT_DOUBLE_EQ(ScaleBarLengthKm(0.0009), 0.5);
    EXPECT_DOUBLE_EQ(ScaleBarLengthKm(0.0011), 1);
    EXPECT_DOUBLE_EQ(ScaleBarLengthKm(1e-9), 0.001);
    EXPECT_DOUBLE_EQ(ScaleBarLengthKm(1.0), 50);
}

} // namespace
