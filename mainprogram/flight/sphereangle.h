#pragma once
// The sphere's angle of CentralAngle (ellipsoid off) with the cosines of both
// latitudes given, for callers that measure many pairs of a few points: the
// same value to the last bit.

#include <algorithm>
#include <cmath>
#include <cstdint>

double SphereAngleWithCosines(double Lat1, double CosLat1, double Lon1, double Lat2, double CosLat2, double Lon2);

// Points with their latitude, its cosine, longitude and unit vector, from
// index 1 on.
struct SpherePoints {
    const double *lat;
    const double *cosLat;
    const double *lon;
    const double *ux;
    const double *uy;
    const double *uz;
};

// The distances from point p to the points from .. to in tenths of a metre:
// out[q - from] is rtl::Round(SphereAngleWithCosines(p, q) * EarthRadiusKm
// * 10000) to the same integer. They are measured by chord on the unit
// vectors, far more cheaply; the few that come too close to a half tenth
// for that, and legs beyond about 1270 km, are measured by the angle.
void SphereTenthsOfMetre(const SpherePoints &points, int p, int from, int to, int32_t *out);

// 2 asin(c / 2), the sphere's angle of a chord c of the unit sphere, for
// chords up to ShortChord (1270 km) by the series of the arcsine in
// x = c / 2 <= 0.1: the terms left out are below 1e-19 of the sum.
constexpr double ShortChord = 0.2;

inline double ArcOfShortChord(double c)
{
    const double x = c / 2;
    const double x2 = x * x;
    double p = 6435.0 / 557056;
    p = p * x2 + 143.0 / 10240;
    p = p * x2 + 231.0 / 13312;
    p = p * x2 + 63.0 / 2816;
    p = p * x2 + 35.0 / 1152;
    p = p * x2 + 5.0 / 112;
    p = p * x2 + 3.0 / 40;
    p = p * x2 + 1.0 / 6;
    return 2 * (x + x * x2 * p);
}

// The same for any chord up to the diameter.
inline double ArcOfChord(double c)
{
    return c <= ShortChord ? ArcOfShortChord(c) : 2 * std::asin(std::min(1.0, c / 2));
}
