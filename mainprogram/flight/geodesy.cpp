/*
 * Computes distances, courses, destination points, a plane turn test, ECEF-to-geodetic conversion
 * and geoid heights, plus a few small shared helpers. CentralAngle chooses between Vincenty's
 * ellipsoid formula and the haversine sphere according to the flag in the process-wide
 * GeodesyState that geodesy() returns. It falls back to the sphere whenever VincentyDistance gives
 * NaN. LoadGeoid fills that same state's grid and sets GeoidLoaded, and GeoidHeight answers 0
 * until a load has succeeded. ArcSin clamps its argument so that the haversine and destination
 * formulas never produce NaN from rounding.
 */
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/sphereangle.h"

#include "platform/paths.h"
#include "platform/rtl.h"

#include <QFile>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace {

constexpr double Pi = std::numbers::pi;

// WGS84 as the distance formula has always used it; the derived values are
// written out so that distances keep their last digits.
constexpr double VincentyF = 1.0 / 298.257223563;
// 1 - f turns a geodetic latitude into the reduced latitude U, and f / 16 starts the C term of the
// iteration.
constexpr double VincentyOneMinusF = 0.9966471893352525;
constexpr double VincentyFOver16 = 0.00020955066654671756;
constexpr double VincentyB = 6356752.3142;
// (a² - b²) / b² is the second eccentricity squared; times cos²α it gives the u² of the series for
// A and B.
constexpr double VincentyASqMinusBSq = 272331606681.9445;
constexpr double VincentyBSq = 40408299984087.055;
// The loop stops once lambda moves by no more than this many radians. When all 20 rounds are used
// up, the result is NaN.
constexpr double VincentyTolerance = 1e-12;
constexpr int VincentyMaxIterations = 20;

constexpr double EcefA = 6378137.0;
constexpr double EcefB = 6356752.31414;
// Caps the fixed-point loop in EcefToGeodetic, which normally ends earlier once latitude and
// height repeat exactly.
constexpr int EcefIterations = 50;
// Below this cosine of the latitude (within about 6 km of the axis) the
// height is taken from Z, where p / cos(lat) would lose its digits.
constexpr double EcefNearPoleCos = 1e-3;

// Subtracted from each unsigned grid byte, so stored values 0 .. 255 give heights of -128 .. 127
// m.
constexpr int GeoidByteOffset = 128;

// arcsin as atan2, with the argument kept in range so that rounding just
// beyond 1 cannot make a NaN.
double ArcSin(double x)
{
    x = std::clamp(x, -1.0, 1.0);
    return std::atan2(x, std::sqrt(1.0 - x * x));
}

} // namespace

// Haversine central angle with the latitude cosines supplied by the caller. h is clamped to [0, 1]
// because rounding can push it just past 1 for nearly antipodal points. Example: (0, 0) to (0,
// pi/2) gives sLat = 0, sLon = sin(pi/4), h = 0.5 and 2·asin(0.7071) = pi/2.
double SphereAngleWithCosines(double Lat1, double CosLat1, double Lon1, double Lat2, double CosLat2, double Lon2)
{
    const double sLat = std::sin((Lat1 - Lat2) / 2);
    const double sLon = std::sin((Lon1 - Lon2) / 2);
    const double h = sLat * sLat + CosLat1 * CosLat2 * sLon * sLon;
    return 2 * ArcSin(std::sqrt(std::clamp(h, 0.0, 1.0)));
}

namespace {

double HaversineAngle(double Lat1, double Lon1, double Lat2, double Lon2)
{
    return SphereAngleWithCosines(Lat1, std::cos(Lat1), Lon1, Lat2, std::cos(Lat2), Lon2);
}

} // namespace

// A function-local static, created on first use and shared by every caller for the rest of the
// process; the ellipsoid flag and the geoid grid live here.
GeodesyState &geodesy()
{
    static GeodesyState state;
    return state;
}

double CentralAngle(double Lat1, double Lon1, double Lat2, double Lon2)
{
    // The Vincenty metres are divided by the sphere's radius, so that callers who multiply by
    // EarthRadiusKm get the ellipsoid distance in km.
    if (geodesy().UseWgs84Ellipsoid) {
        const double s = VincentyDistance(Lat1, Lon1, Lat2, Lon2);
        if (!std::isnan(s))
            return s / EarthRadiusM;
    }
    return HaversineAngle(Lat1, Lon1, Lat2, Lon2);
}

double VincentyDistance(double Lat1, double Lon1, double Lat2, double Lon2)
{
    const double L = Lon2 - Lon1;
    // Reduced latitudes, atan((1 - f)·tan φ); at a pole tan grows without bound and atan still
    // returns ±pi/2.
    const double U1 = std::atan(VincentyOneMinusF * std::tan(Lat1));
    const double U2 = std::atan(VincentyOneMinusF * std::tan(Lat2));
    const double sinU1 = std::sin(U1), cosU1 = std::cos(U1);
    const double sinU2 = std::sin(U2), cosU2 = std::cos(U2);

    double lambda = L;
    // lambdaP starts 2π away from lambda, so the first loop test passes for any ordinary longitude
    // difference.
    double lambdaP = 2 * Pi;
    int left = VincentyMaxIterations;
    double sinSigma = 0, cosSigma = 0, sigma = 0, cosSqAlpha = 0, cos2SigmaM = 0;
    while (std::fabs(lambda - lambdaP) > VincentyTolerance && left > 0) {
        --left;
        const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
        const double t1 = cosU2 * sinLambda;
        const double t2 = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
        sinSigma = std::sqrt(t1 * t1 + t2 * t2);
        if (sinSigma == 0)
            return 0;   // the points coincide
        cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
        sigma = std::atan2(sinSigma, cosSigma);
        const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
        cosSqAlpha = 1 - sinAlpha * sinAlpha;
        // Both points on the equator: the term is undefined and drops out.
        cos2SigmaM = cosSqAlpha != 0 ? cosSigma - 2 * sinU1 * sinU2 / cosSqAlpha : 0;
        // A NaN from the division is also treated as the equatorial case.
        if (std::isnan(cos2SigmaM))
            cos2SigmaM = 0;
        const double C = VincentyFOver16 * cosSqAlpha * (4 + VincentyF * (4 - 3 * cosSqAlpha));
        lambdaP = lambda;
        // Next estimate of the longitude difference on the auxiliary sphere; the loop ends when it
        // stops changing.
        lambda = L + (1 - C) * VincentyF * sinAlpha
                         * (sigma + C * sinSigma * (cos2SigmaM + C * cosSigma * (2 * cos2SigmaM * cos2SigmaM - 1)));
    }
    // Running out of rounds is reported as NaN, and CentralAngle then uses the sphere.
    if (left == 0)
        return std::numeric_limits<double>::quiet_NaN();

    // The series in u² gives A and B, and deltaSigma corrects the auxiliary-sphere arc before it
    // is scaled by b.
    const double uSq = cosSqAlpha * VincentyASqMinusBSq / VincentyBSq;
    const double A = 1 + uSq / 16384 * (4096 + uSq * (-768 + uSq * (320 - 175 * uSq)));
    const double B = uSq / 1024 * (256 + uSq * (-128 + uSq * (74 - 47 * uSq)));
    const double deltaSigma =
        B * sinSigma
        * (cos2SigmaM
           + B / 4
                 * (cosSigma * (2 * cos2SigmaM * cos2SigmaM - 1)
                    - B / 6 * cos2SigmaM * (4 * sinSigma * sinSigma - 3) * (4 * cos2SigmaM * cos2SigmaM - 3)));
    const double s = VincentyB * A * (sigma - deltaSigma);
    // Rounded to whole millimetres: 1234.56789 m becomes 1234568 and then 1234.568.
    return static_cast<double>(rtl::Round(s * 1000)) * 0.001;
}

// Initial great-circle course from atan2(y, x). Example: both points on the equator with Lon2 >
// Lon1 gives x = 0 and y > 0, so the result is pi/2 (east).
double BearingRad(double Lat1, double Lon1, double Lat2, double Lon2)
{
    const double dLon = Lon2 - Lon1;
    const double y = std::sin(dLon) * std::cos(Lat2);
    const double x = std::cos(Lat1) * std::sin(Lat2) - std::sin(Lat1) * std::cos(Lat2) * std::cos(dLon);
    return std::atan2(y, x);
}

double BearingDeg(double Lat1, double Lon1, double Lat2, double Lon2)
{
    double deg = BearingRad(Lat1, Lon1, Lat2, Lon2) * 180 / Pi;
    // Folds -pi .. 0 into 180 .. 360: a course of -pi/2 becomes -90 and then 270.
    if (deg < 0)
        deg += 360;
    return deg;
}

// Spherical direct problem. Distance is an angle, so a distance in km must first be divided by
// EarthRadiusKm.
TLatLon DestinationPoint(double Lat, double Lon, double Distance, double Bearing)
{
    TLatLon r;
    r.Lat = ArcSin(std::sin(Lat) * std::cos(Distance) + std::cos(Lat) * std::sin(Distance) * std::cos(Bearing));
    // delta is the longitude change with its sign reversed, which is why it is subtracted from Lon
    // below.
    const double delta = std::atan2(-std::sin(Bearing) * std::sin(Distance) * std::cos(Lat),
                                    std::cos(Distance) - std::sin(Lat) * std::sin(r.Lat));
    // Shifted by pi, wrapped into 0 .. 2π and shifted back. Example: Lon = 3.0 and delta = -0.5
    // give t = 3.5 + π > 2π, so t = 0.358 and Lon = -2.783.
    double t = Lon - delta + Pi;
    if (t > 2 * Pi)
        t -= 2 * Pi;
    else if (t < 0)
        t += 2 * Pi;
    r.Lon = t - Pi;
    return r;
}

double CrossProduct3(const TLatLon &A, const TLatLon &B, const TLatLon &P)
{
    // Extended precision: the corners of an airspace lie close together.
    const long double aLat = A.Lat, aLon = A.Lon, bLat = B.Lat, bLon = B.Lon, pLat = P.Lat, pLon = P.Lon;
    // Expands to (bLon - aLon)(pLat - aLat) - (bLat - aLat)(pLon - aLon). Example: A = (0, 0), B
    // at lon 1 and P at lat 1 give 1, so P is on the left.
    return static_cast<double>(aLon * bLat - aLat * bLon + bLon * pLat - bLat * pLon + aLat * pLon - aLon * pLat);
}

// Fixed-point iteration on latitude and height, starting from lat 0, N = a and h 0; longitude
// comes straight from atan2(Y, X).
TVector3 EcefToGeodetic(const TVector3 &Xyz)
{
    const double X = Xyz[0], Y = Xyz[1], Z = Xyz[2];
    const double p = std::sqrt(X * X + Y * Y);
    // The earth's centre has no direction; answer with the equator instead of NaN.
    if (p == 0 && Z == 0)
        return {0.0, 0.0, -EcefA};

    const double f = (EcefA - EcefB) / EcefA;
    // e² = 2f - f², the first eccentricity squared of this ellipsoid.
    const double e = std::sqrt(2 * f - f * f);
    const double e2 = e * e;
    const double lon = std::atan2(Y, X);
    double lat = 0;
    double N = EcefA;
    double h = 0;
    double latBefore = 0;
    for (int i = 0; i < EcefIterations; ++i) {
        latBefore = lat;
        const double s = Z / ((1 - e2) * N + h);
        const double num = e2 * N * s + Z;
        // On the axis (p = 0) the latitude is ±pi/2 by the sign of the numerator.
        lat = p > 0 ? std::atan(num / p) : std::copysign(Pi / 2, num);
        const double sinLat = std::sin(lat);
        N = EcefA / std::sqrt(1 - e2 * sinLat * sinLat);
        const double cosLat = std::cos(lat);
        const double before = h;
        if (cosLat >= EcefNearPoleCos)
            h = p / cosLat - N;
        else
            h = std::fabs(Z) / std::fabs(sinLat) - N * (1 - e2);
        // Each step depends on latitude and height alone: once both come back
        // unchanged, the remaining steps would repeat them bit for bit.
        if (h == before && lat == latBefore)
            break;
    }
    return {lat, lon, h};
}

// Reads at most GeoidGridSize bytes, so bytes beyond the table are ignored. Any failure leaves
// both the grid and GeoidLoaded as they were.
bool LoadGeoid()
{
    const QString path = rtl::FindInFolderNoCase(rtl::CurrentDir(), QStringLiteral("geoid.bin"));
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.read(GeoidGridSize);
    if (data.size() != GeoidGridSize)
        return false;
    GeodesyState &g = geodesy();
    std::copy(data.begin(), data.end(), g.GeoidGrid.begin());
    g.GeoidLoaded = true;
    return true;
}

// Rows count whole degrees from -90; columns count whole degrees east, folded into 0 .. 360.
// Example: lat 47.4°, lon -8.6° give row 137 and col -9 + 360 = 351.
int GeoidHeight(double Lat, double Lon)
{
    const GeodesyState &g = geodesy();
    if (!g.GeoidLoaded || !std::isfinite(Lat) || !std::isfinite(Lon))
        return 0;
    // Out-of-range angles stay inside the table: latitudes end at the poles,
    // longitudes go round.
    const int64_t row = std::clamp<int64_t>(rtl::Round(std::clamp(Lat / DegToRad, -90.0, 90.0)) + 90, 0, GeoidRows - 1);
    // fmod keeps the sign, so it returns values in (-360, 360). After rounding and the fold the
    // column lies in 0 .. 360, and 360 is the repeated first column.
    int64_t col = rtl::Round(std::fmod(Lon / DegToRad, 360.0));
    if (col < 0)
        col += 360;
    return g.GeoidGrid[row * GeoidCols + col] - GeoidByteOffset;
}

// sleep_for may wake early, so the loop sleeps again for whatever remains. Zero or negative Ms
// returns at once.
void DelayMs(int Ms)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(Ms);
    for (auto now = Clock::now(); now < end; now = Clock::now())
        std::this_thread::sleep_for(end - now);
}

QString WeekdayName(rtl::TDateTime Date)
{
    static const char *const names[] = {"Sunday ",   "Monday ", "Tuesday ", "Wednesday ",
                                        "Thursday ", "Friday ", "Saturday "};
    // DayOfWeek counts from 1 for Sunday, as the index minus 1 into the array shows.
    return QString::fromLatin1(names[rtl::DayOfWeek(Date) - 1]);
}

qint64 FileSizeByName(const QString &FileName)
{
    return rtl::FileSize(FileName);
}
