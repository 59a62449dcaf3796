#pragma once
// The sphere's angle of CentralAngle (ellipsoid off) with the cosines of both
// latitudes given, for callers that measure many pairs of a few points: the
// same value to the last bit.

double SphereAngleWithCosines(double Lat1, double CosLat1, double Lon1, double Lat2, double CosLat2, double Lon2);
