#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/sphereangle.h"
#include "platform/rtl.h"

#include "testkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

double rad(double deg) { return deg * DegToRad; }

double dms(double d, double m, double s) { return d + m / 60 + s / 3600; }

class Geodesy : public ::testing::Test {
protected:
    void SetUp() override { geodesy() = GeodesyState{}; }
    void TearDown() override { geodesy() = GeodesyState{}; }
};

// Runs a block with the current directory set to a folder.
class CurrentDirGuard {
public:
    explicit CurrentDirGuard(const QString &dir) : m_old(QDir::currentPath()) { QDir::setCurrent(dir); }
    ~CurrentDirGuard() { QDir::setCurrent(m_old); }

private:
    QString m_old;
};

// Geodetic to ECEF on the same ellipsoid as the conversion under test.
TVector3 toEcef(double latDeg, double lonDeg, double h)
{
    const double a = 6378137.0, b = 6356752.31414;
    const double f = (a - b) / a;
    const double e2 = 2 * f - f * f;
    const double lat = rad(latDeg), lon = rad(lonDeg);
    const double n = a / std::sqrt(1 - e2 * std::sin(lat) * std::sin(lat));
    return {(n + h) * std::cos(lat) * std::cos(lon), (n + h) * std::cos(lat) * std::sin(lon),
            (n * (1 - e2) + h) * std::sin(lat)};
}

} // namespace

TEST_F(Geodesy, CentralAngleOnSphereAndEllipsoid)
{
    struct Case {
        bool ellipsoid;
        double lat1, lon1, lat2, lon2;   // degrees
        double km;
        double tolerance;
    } const cases[] = {
        {false, 47, 8, 47, 8, 0, 0},
        {true, 47, 8, 47, 8, 0, 0},
        {false, 0, 0, 1, 0, 111.195, 0.0005},
        {true, 0, 0, 1, 0, 110.574, 0.0005},
        // Vincenty's own test line (Flinders Peak - Buninyong), 54972.271 m.
        {true, -dms(37, 57, 3.72030), dms(144, 25, 29.52440), -dms(37, 39, 10.15610), dms(143, 55, 35.38390),
         54.972271, 1e-9},
    };
    for (const Case &c : cases) {
        geodesy().UseWgs84Ellipsoid = c.ellipsoid;
        const double km = CentralAngle(rad(c.lat1), rad(c.lon1), rad(c.lat2), rad(c.lon2)) * EarthRadiusKm;
        EXPECT_NEAR(km, c.km, c.tolerance) << c.ellipsoid << " " << c.lat1 << "," << c.lon1 << " -> " << c.lat2
                                           << "," << c.lon2;
    }
}

TEST_F(Geodesy, CentralAngleOfAntipodesIsNeverNaN)
{
    // Nearly antipodal points: the ellipsoid iteration does not settle, the
    // sphere answers; exact antipodes must not fall off the arcsine either.
    const double lat1 = 0, lon1 = 0, lat2 = rad(0.5), lon2 = rad(179.7);
    EXPECT_TRUE(std::isnan(VincentyDistance(lat1, lon1, lat2, lon2)));
    const double sphere = CentralAngle(lat1, lon1, lat2, lon2);
    EXPECT_NEAR(sphere, std::numbers::pi - rad(0.5831), rad(0.0001));
    geodesy().UseWgs84Ellipsoid = true;
    EXPECT_DOUBLE_EQ(CentralAngle(lat1, lon1, lat2, lon2), sphere);

    for (bool ellipsoid : {false, true}) {
        geodesy().UseWgs84Ellipsoid = ellipsoid;
        // Antipodes whose haversine term rounds to just above 1.
        const std::pair<double, double> points[] = {
            {0.006715675300449142, 2.8924598252312057},
            {-0.5808401390002622, 2.1510864381393553},
            {0.7315263560013632, -0.502966423409847},
            {0, 0.1},
        };
        for (const auto &[lat, lon] : points) {
            const double b = CentralAngle(lat, lon, -lat, lon - std::numbers::pi);
            EXPECT_NEAR(b, std::numbers::pi, 1e-6) << lat << " " << lon;
        }
    }
}

// Distances in tenths of a metre by chord come out as the rounded angle,
// from a few centimetres to legs beyond the chord's series, also where the
// angle lies a hair from a half tenth (points on one meridian), on points
// with the IGC file's resolution of a thousandth of a minute.
TEST_F(Geodesy, TenthsByChordRoundAsTheAngle)
{
    struct Case {
        double spreadDeg;   // of the points about the centre
        double latDeg, lonDeg;
        bool meridianHalves;
    };
    const Case cases[] = {
        {1e-5, 46.5, 8.0, false}, {0.002, -33.9, 18.4, false}, {0.1, 47.3, 11.4, false},
        {1.5, 64.0, -21.0, false}, {8.0, 0.0, 179.9, false}, {25.0, 10.0, 40.0, false},
        {0.05, 46.5, 8.0, true},    {3.0, -70.0, 100.0, true},
    };
    std::mt19937 random(7);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "spread " << c.spreadDeg << " at " << c.latDeg << "," << c.lonDeg);
        std::uniform_real_distribution<double> offset(-c.spreadDeg, c.spreadDeg);
        const int n = 600;
        std::vector<double> lat(n + 1), lon(n + 1), cosLat(n + 1), ux(n + 1), uy(n + 1), uz(n + 1);
        for (int q = 1; q <= n; ++q) {
            if (c.meridianHalves) {
                // A distance from point 1 of (whole + 0.5) tenths.
                lat[q] = rad(c.latDeg) + (q == 1 ? 0.0 : (std::floor(offset(random) * 1e5) + 0.5) / (EarthRadiusKm * 1e4));
                lon[q] = rad(c.lonDeg);
            } else {
                // Thousandths of a minute, as an IGC file stores them.
                lat[q] = rad(std::round((c.latDeg + offset(random)) * 60000) / 60000);
                lon[q] = rad(std::round((c.lonDeg + offset(random)) * 60000) / 60000);
            }
            cosLat[q] = std::cos(lat[q]);
            ux[q] = cosLat[q] * std::cos(lon[q]);
            uy[q] = cosLat[q] * std::sin(lon[q]);
            uz[q] = std::sin(lat[q]);
        }
        const SpherePoints points{lat.data(), cosLat.data(), lon.data(), ux.data(), uy.data(), uz.data()};
        int differing = 0;
        std::vector<int32_t> row(n + 1);
        for (int p = 1; p <= (c.meridianHalves ? 1 : n); ++p) {
            SphereTenthsOfMetre(points, p, 1, n, row.data());
            for (int q = 1; q <= n; ++q) {
                const double km = SphereAngleWithCosines(lat[p], cosLat[p], lon[p], lat[q], cosLat[q], lon[q]) * EarthRadiusKm;
                if (row[static_cast<std::size_t>(q - 1)] != rtl::Round(km * 10000) && ++differing <= 5)
                    ADD_FAILURE() << p << " - " << q << ": " << row[static_cast<std::size_t>(q - 1)] << " for "
                                  << km * 10000;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(Geodesy, Bearings)
{
    struct Case {
        double lat2, lon2;   // degrees, from (0, 0)
        double deg, radians;
    } const cases[] = {
        {0, 1, 90, std::numbers::pi / 2},
        {0, -1, 270, -std::numbers::pi / 2},   // west is negative in radians, never 3pi/2
        {1, 0, 0, 0},
        {-1, 0, 180, std::numbers::pi},
        {0, 0, 0, 0},                          // the point itself
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(BearingDeg(0, 0, rad(c.lat2), rad(c.lon2)), c.deg, 1e-9) << c.lat2 << "," << c.lon2;
        EXPECT_NEAR(BearingRad(0, 0, rad(c.lat2), rad(c.lon2)), c.radians, 1e-12) << c.lat2 << "," << c.lon2;
    }
}

TEST_F(Geodesy, DestinationPointAndDateLine)
{
    const TLatLon east = DestinationPoint(0, 0, 1 / EarthRadiusKm, std::numbers::pi / 2);
    EXPECT_NEAR(east.Lat, 0, 1e-15);
    EXPECT_NEAR(east.Lon, 1 / EarthRadiusKm, 1e-15);

    // Crossing the date line either way comes back into -180 .. 180 degrees.
    const TLatLon overEast = DestinationPoint(0, rad(179.5), rad(1), std::numbers::pi / 2);
    EXPECT_NEAR(overEast.Lon, rad(-179.5), 1e-12);
    const TLatLon overWest = DestinationPoint(0, rad(-179.5), rad(1), -std::numbers::pi / 2);
    EXPECT_NEAR(overWest.Lon, rad(179.5), 1e-12);
    EXPECT_NEAR(overWest.Lat, 0, 1e-12);
}

TEST_F(Geodesy, EcefToGeodeticIncludingThePoles)
{
    struct Case {
        TVector3 xyz;
        double latDeg, lonDeg, h;
    } const cases[] = {
        {toEcef(47.0853, 7.0853, 512.3), 47.0853, 7.0853, 512.3},
        {toEcef(-33.5, -70.25, 3000), -33.5, -70.25, 3000},
        {toEcef(89.9999, 10, 100), 89.9999, 10, 100},
        {{0, 0, 6356752.31414 + 100}, 90, 0, 100},   // on the axis: no division by p = 0
        {{0, 0, -(6356752.31414 + 50)}, -90, 0, 50},
    };
    for (const Case &c : cases) {
        const TVector3 geo = EcefToGeodetic(c.xyz);
        EXPECT_NEAR(geo[0], rad(c.latDeg), 1e-10) << c.latDeg;
        EXPECT_NEAR(geo[1], rad(c.lonDeg), 1e-12) << c.latDeg;
        EXPECT_NEAR(geo[2], c.h, 1e-4) << c.latDeg;
    }
    const TVector3 centre = EcefToGeodetic({0, 0, 0});
    for (double v : centre)
        EXPECT_TRUE(std::isfinite(v));
}

TEST_F(Geodesy, GeoidTableLookupAndLoading)
{
    testkit::TempDir dir;
    CurrentDirGuard cwd(dir.path());
    QByteArray grid(GeoidGridSize, 0);
    for (int i = 0; i < GeoidGridSize; ++i)
        grid[i] = static_cast<char>(i % 251);
    const auto expected = [](int row, int col) { return (row * 361 + col) % 251 - 128; };

    EXPECT_EQ(GeoidHeight(rad(47), rad(8)), 0);   // nothing loaded yet
    dir.write(QStringLiteral("geoid.bin"), grid);
    ASSERT_TRUE(LoadGeoid());

    struct Case {
        double latDeg, lonDeg;
        int row, col;
    } const cases[] = {
        {0, 0, 90, 0},
        {0, -0.4, 90, 0},
        {0, -0.6, 90, 359},
        {90, 0, 180, 0},
        {-90, 180, 0, 180},
        {0.5, 2.5, 90, 2},     // halves to even
        {1.5, -1.5, 92, 358},
        {47.3, 8.7, 137, 9},
        {0, 359.6, 90, 360},   // the repeated column
        {95, 400, 180, 40},    // out of range stays inside the table
    };
    for (const Case &c : cases)
        EXPECT_EQ(GeoidHeight(rad(c.latDeg), rad(c.lonDeg)), expected(c.row, c.col)) << c.latDeg << "," << c.lonDeg;

    // A short file is refused and the table read before stays.
    dir.write(QStringLiteral("geoid.bin"), grid.left(GeoidGridSize - 1));
    EXPECT_FALSE(LoadGeoid());
    EXPECT_EQ(GeoidHeight(rad(47.3), rad(8.7)), expected(137, 9));

    geodesy() = GeodesyState{};
    EXPECT_FALSE(LoadGeoid());
    EXPECT_FALSE(geodesy().GeoidLoaded);
    EXPECT_EQ(GeoidHeight(rad(47.3), rad(8.7)), 0);
}

TEST_F(Geodesy, GeoidIsLookedUpInTheCurrentDirectoryOfTheCall)
{
    testkit::TempDir withFile, without;
    withFile.write(QStringLiteral("geoid.bin"), QByteArray(GeoidGridSize, char(130)));
    {
        CurrentDirGuard cwd(without.path());
        EXPECT_FALSE(LoadGeoid());
    }
    CurrentDirGuard cwd(withFile.path());
    ASSERT_TRUE(LoadGeoid());
    EXPECT_EQ(GeoidHeight(0, 0), 2);
}

TEST(GeodesyHelpers, WeekdayNames)
{
    EXPECT_EQ(WeekdayName(rtl::EncodeDate(2000, 1, 1)), QStringLiteral("Saturday "));
    EXPECT_EQ(WeekdayName(rtl::EncodeDate(2000, 1, 2) + 0.75), QStringLiteral("Sunday "));
    EXPECT_EQ(WeekdayName(rtl::EncodeDate(2024, 7, 3)), QStringLiteral("Wednesday "));
}

TEST(GeodesyHelpers, FileSizeByNameIs64Bit)
{
    testkit::TempDir dir;
    EXPECT_EQ(FileSizeByName(dir.file(QStringLiteral("missing.igc"))), -1);
    EXPECT_EQ(FileSizeByName(dir.write(QStringLiteral("a.igc"), QByteArray(1234, 'B'))), 1234);

    // A sparse file beyond 4 GB takes no room on the disk.
    const qint64 big = (qint64(5) << 30) + 7;
    QFile f(dir.file(QStringLiteral("big.bin")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    if (!f.resize(big))
        GTEST_SKIP() << "file system refuses a sparse file";
    f.close();
    EXPECT_EQ(FileSizeByName(f.fileName()), big);
}

TEST(GeodesyHelpers, DelayMsWaitsWithoutServingEvents)
{
    bool served = false;
    QTimer::singleShot(0, [&served] { served = true; });
    const auto start = std::chrono::steady_clock::now();
    DelayMs(30);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    EXPECT_FALSE(served);
    QCoreApplication::processEvents();
    EXPECT_TRUE(served);
}

TEST_F(Geodesy, CrossProductIsPositiveLeftOfTheLine)
{
    // Pairs as (Lat, Lon). From A east to B, P north of it lies on the left.
    EXPECT_EQ(CrossProduct3({0, 0}, {0, 1}, {1, 0}), 1.0);
    EXPECT_EQ(CrossProduct3({0, 0}, {1, 0}, {0, 1}), -1.0);
    EXPECT_EQ(CrossProduct3({0, 0}, {1, 1}, {2, 2}), 0.0);
}
