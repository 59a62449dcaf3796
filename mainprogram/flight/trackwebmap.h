#pragma once
// The loaded track on a web map in the browser: the track as one encoded
// polyline (the published encoding of web maps, five decimals), a zoom level
// and centre from the main window's map view, and a page that draws it on
// an OpenStreetMap base map with the Leaflet library of the system.

#include <QByteArray>
#include <QString>
#include <cstdint>

struct LoadedFlight;

// One coordinate difference in units of 0.00001 degrees.
QByteArray EncodePolyline(int32_t value);

struct EncodedTrack {
    QByteArray Text;
    int Count = 0;   // points encoded; a point equal to the one before is left out
};
EncodedTrack EncodeTrackPolyline(const LoadedFlight &flight);

struct WebMapView {
    int Zoom = 14;            // 9 .. 14
    double CentreLat = 0;     // degrees
    double CentreLon = 0;
};
// The zoom level for a map view diagonal in km.
int WebMapZoom(double diagonalKm);
// Zoom and centre of the map view's edges (radians).
WebMapView WebMapViewOf(double north, double south, double east, double west);

// Where the page finds Leaflet (Debian's libjs-leaflet).
inline constexpr char LeafletFolder[] = "/usr/share/javascript/leaflet";

// The HTML page of the track.
QByteArray WebMapPage(const EncodedTrack &track, const WebMapView &view, const QString &leafletFolder);

// Writes the page into a new file of the program's private temporary
// folder and returns its full name; raises rtl::EInOutError when it cannot.
QString WriteWebMapPage(const QByteArray &page);
