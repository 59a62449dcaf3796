#pragma once
// The sphere's angle of CentralAngle (ellipsoid off) with the cosines of both
// latitudes given, for callers that measure many pairs of a few points: the
// same value to the last bit.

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
