/*
 * Turns the loaded track into a web page drawn with Leaflet. The fixes are rounded to units of
 * 0.00001 degree, and each point is stored as its difference to the point before in the encoded
 * polyline text. Zoom and centre are derived from the map view's edges. The page embeds the
 * encoded string together with a small JavaScript decoder that rebuilds the points, and
 * WriteWebMapPage saves the page to a temporary file that is kept so the browser can open it.
 */
#include "mainprogram/flight/trackwebmap.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"

#include "platform/inouterror.h"
#include "platform/paths.h"
#include "platform/rtl.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryFile>

#include <algorithm>
#include <QUrl>

#include <cmath>

namespace {

// Degrees x 100000, halves away from zero.
int32_t e5(double radians)
{
    return static_cast<int32_t>(std::llround(radians / DegToRad * 100000.0));
}

QByteArray jsonNumber(double v)
{
    return rtl::FloatToStrFixed(v, 7).toLatin1();
}

} // namespace

QByteArray EncodePolyline(int32_t value)
{
    // The zigzag step runs in 64 bits, so doubling INT32_MIN cannot overflow. The value is doubled
    // and, when negative, all its bits are inverted, which puts the sign into bit 0: 3 gives 6, -1
    // gives -2 and then 1, -3 gives 5.
    int64_t v = static_cast<int64_t>(value) * 2;
    if (value < 0)
        v = ~v;
    auto u = static_cast<uint64_t>(v);
    QByteArray out;
    // Takes five bits per character from the low end. Every character but the last adds 32 as a
    // continuation mark, and 63 lifts each into printable ASCII: 6 becomes "E", while 40 becomes
    // "g" (8|32, plus 63) and then "@" (1 plus 63).
    while (u >= 32) {
        out += static_cast<char>(((u & 31) | 32) + 63);
        u >>= 5;
    }
    out += static_cast<char>(u + 63);
    return out;
}

EncodedTrack EncodeTrackPolyline(const LoadedFlight &flight)
{
    EncodedTrack t;
    int32_t prevLat = 0, prevLon = 0;
    const int n = std::min(flight.TrackPointCount, TrackCapacity);
    for (int i = 1; i <= n; ++i) {
        const int32_t lat = e5(flight.TrackLat[static_cast<size_t>(i)]);
        const int32_t lon = e5(flight.TrackLon[static_cast<size_t>(i)]);
        // The first point is encoded against 0,0, so it carries its absolute position. A point
        // that rounds to the previous one would add a zero pair, so it is skipped and not counted.
        if (lat == prevLat && lon == prevLon)
            continue;
        t.Text += EncodePolyline(lat - prevLat);
        t.Text += EncodePolyline(lon - prevLon);
        prevLat = lat;
        prevLon = lon;
        ++t.Count;
    }
    return t;
}

int WebMapZoom(double d)
{
    // Each threshold passed lowers the zoom by one: a 40 km diagonal passes 1.5, 5 and 15 and ends
    // at 11.
    int zoom = 14;
    if (d > 1.5)
        zoom = 13;
    if (d > 5)
        zoom = 12;
    if (d > 15)
        zoom = 11;
    if (d > 50)
        zoom = 10;
    if (d > 150)
        zoom = 9;
    return zoom;
}

WebMapView WebMapViewOf(double north, double south, double east, double west)
{
    WebMapView v;
    v.Zoom = WebMapZoom(CentralAngle(north, east, south, west) * EarthRadiusKm);
    v.CentreLat = (north + south) / 2 / DegToRad;
    v.CentreLon = (east + west) / 2 / DegToRad;
    return v;
}

QByteArray WebMapPage(const EncodedTrack &track, const WebMapView &view, const QString &leafletFolder)
{
    // The folder becomes a percent-encoded file URL, so blanks in its name cannot break the href
    // and src attributes.
    const QByteArray leaflet = QUrl::fromLocalFile(leafletFolder).toEncoded();
    // The polyline goes in as a JSON string, so none of its characters can
    // end the script.
    QByteArray polyline = QJsonDocument(QJsonArray{QString::fromLatin1(track.Text)}).toJson(QJsonDocument::Compact);
    // The compact array is ["..."]; dropping its first and last byte leaves the quoted, escaped
    // string.
    polyline = polyline.mid(1, polyline.size() - 2).replace("</", "<\\/");
    QByteArray page;
    page += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Volantrix Track</title>\n";
    page += "<link rel=\"stylesheet\" href=\"" + leaflet + "/leaflet.css\">\n";
    page += "<script src=\"" + leaflet + "/leaflet.js\"></script>\n";
    page += "<style>html, body, #map { height: 100%; margin: 0; }</style>\n</head>\n<body>\n<div id=\"map\"></div>\n";
    page += "<script>\n";
    page += "var encoded = " + polyline + ";\n";
    page += "var pointCount = " + QByteArray::number(track.Count) + ";\n";
    // The decoder reverses EncodePolyline. It reads 5-bit groups while bit 32 is set, undoes the
    // zigzag by bit 0, and sums the differences back into positions divided by 1e5.
    page += "function decode(s) {\n"
            "  var points = [], i = 0, lat = 0, lon = 0;\n"
            "  while (i < s.length) {\n"
            "    var d = [0, 0];\n"
            "    for (var k = 0; k < 2; k++) {\n"
            "      var shift = 0, result = 0, b;\n"
            "      do { b = s.charCodeAt(i++) - 63; result |= (b & 31) << shift; shift += 5; } while (b >= 32);\n"
            "      d[k] = (result & 1) ? ~(result >> 1) : (result >> 1);\n"
            "    }\n"
            "    lat += d[0]; lon += d[1];\n"
            "    points.push([lat / 1e5, lon / 1e5]);\n"
            "  }\n"
            "  return points;\n"
            "}\n";
    page += "var map = L.map('map').setView([" + jsonNumber(view.CentreLat) + ", " + jsonNumber(view.CentreLon) + "], "
            + QByteArray::number(view.Zoom) + ");\n";
    page += "L.tileLayer('https://tile.openstreetmap.org/{z}/{x}/{y}.png', {maxZoom: 19, attribution: "
            "'&copy; <a href=\"https://www.openstreetmap.org/copyright\">OpenStreetMap</a>'}).addTo(map);\n";
    page += "if (pointCount > 0) L.polyline(decode(encoded), {color: 'red', weight: 3}).addTo(map);\n";
    page += "</script>\n</body>\n</html>\n";
    return page;
}

QString WriteWebMapPage(const QByteArray &page)
{
    QTemporaryFile file(QDir(rtl::TempFolder()).filePath(QStringLiteral("~GoogleMap-XXXXXX.html")));
    // QTemporaryFile makes the XXXXXX part unique. With auto-remove off, the file outlives the
    // object so the browser can still open it, and a short write counts as a failure.
    file.setAutoRemove(false);
    if (!file.open() || file.write(page) != page.size() || !file.flush())
        throw rtl::EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(file.fileName(), file.errorString()));
    return file.fileName();
}
