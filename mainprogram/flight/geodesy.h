#pragma once
// Distances, courses and positions on the earth, the geoid table, and a few
// small helpers every part of the program shares (a fixed delay, weekday
// names, file sizes). Angles are radians, north and east positive.
//
// Every distance of the program is CentralAngle times EarthRadiusKm; with the
// ellipsoid switched on the angle is the WGS84 distance divided by
// EarthRadiusM, so the callers need not know which earth they measure on.

#include "mainprogram/flight/loadedflight.h"   // TLatLon
#include "platform/datetime.h"

#include <QString>
#include <array>
#include <cstdint>
#include <numbers>

constexpr double EarthRadiusKm = 6371.0;
constexpr double EarthRadiusM = 6371000.0;
constexpr double DegToRad = std::numbers::pi / 180.0;

// The geoid table: 181 rows (latitude -90 .. 90 degrees) of 361 columns
// (longitude 0 .. 360 degrees east, the last repeating the first), one
// unsigned byte each, height = byte - 128 m.
constexpr int GeoidRows = 181;
constexpr int GeoidCols = 361;
constexpr int GeoidGridSize = GeoidRows * GeoidCols;   // 65341 bytes, the size of "geoid.bin"

struct GeodesyState {
    // Setting "Global"/"WGS84Ellipsoid": CentralAngle measures on the ellipsoid.
    bool UseWgs84Ellipsoid = false;
    std::array<uint8_t, GeoidGridSize> GeoidGrid{};
    bool GeoidLoaded = false;
};
GeodesyState &geodesy();

// Angular distance in radians; never NaN (where the ellipsoid formula does
// not settle, nearly antipodal points, the sphere answers).
double CentralAngle(double Lat1, double Lon1, double Lat2, double Lon2);
// Vincenty's inverse formula on WGS84, metres rounded to the millimetre;
// NaN when the iteration does not settle, 0 for coinciding points.
double VincentyDistance(double Lat1, double Lon1, double Lat2, double Lon2);
// Initial course from point 1 to point 2: degrees 0 .. 360 (north 0).
double BearingDeg(double Lat1, double Lon1, double Lat2, double Lon2);
// The same in radians, -pi .. pi (west negative).
double BearingRad(double Lat1, double Lon1, double Lat2, double Lon2);
// The point reached from (Lat, Lon) along Bearing (radians clockwise from
// north) over Distance (a central angle); longitude within -pi .. pi.
TLatLon DestinationPoint(double Lat, double Lon, double Distance, double Bearing);

// The plane cross product (B - A) x (P - A) with longitude as x and latitude
// as y: positive when P lies left of the directed line from A to B (the
// three points turn counter-clockwise), 0 on it. The airspace test and the
// goal line of a task use it.
double CrossProduct3(const TLatLon &A, const TLatLon &B, const TLatLon &P);

// Earth-centred X, Y, Z (m) to latitude, longitude (radians) and height above
// the WGS84 ellipsoid (m), in that order. The poles are handled.
using TVector3 = std::array<double, 3>;
TVector3 EcefToGeodetic(const TVector3 &Xyz);

// Reads "geoid.bin" from the current directory; false (and the table as it
// was) when the file is missing or shorter than the table.
bool LoadGeoid();
// Geoid height in m at the nearest whole degree; 0 while no table is loaded.
int GeoidHeight(double Lat, double Lon);

// Blocks for at least Ms milliseconds on a steady clock, processing no
// window messages.
void DelayMs(int Ms);
// "Sunday " ... "Saturday " (with the trailing blank).
QString WeekdayName(rtl::TDateTime Date);
// Size in bytes, -1 when there is no such file; folders count 0.
qint64 FileSizeByName(const QString &FileName);
