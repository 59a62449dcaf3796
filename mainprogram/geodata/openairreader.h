#pragma once
// OpenAir airspace files: the airspace record and the reader that turns a
// file into a list of airspaces with their boundary polygons.
//
// Arcs ("DA", "DB") and circles ("DC") become boundary points; the elements
// keep what the file said (centres, points, arc ends, circles) for the
// instrument uploads. Colours, centres, areas and the order of the list are
// given afterwards by FinishAirspaces (airspaces.h).

#include "mainprogram/geodata/geodatamessage.h"
#include "mainprogram/flight/loadedflight.h"   // TLatLon

#include <QByteArray>
#include <QChar>
#include <QString>
#include <cstdint>
#include <vector>

// LabelLat of an airspace whose file gives no label position ("AT"); the map
// draws a label only below OpenAirNoLabelLat + 1.
constexpr double OpenAirNoLabelLat = 100.0;

// One boundary element as the file gave it.
struct TAirspaceElement {
    QChar Kind;              // 'X' centre, 'P' point, 'T' arc start, 'Z' arc end, 'C' circle
    int32_t Direction = 0;   // X/T/Z: +1 clockwise, -1 counter-clockwise; C: radius in m; P: 0
    double Lat = 0;          // radians
    double Lon = 0;
};

struct TAirspace {
    QString Name;    // "AN", upper case
    QString Lower;   // "AL" as written, upper case
    QString Upper;   // "AH" as written, upper case
    QChar Class;     // fourth character of the "AC" line, upper case
    int32_t PointCount = 0;
    int32_t ElementCount = 0;
    double LabelLat = 0;     // radians; OpenAirNoLabelLat when the file gives none
    double LabelLon = 0;
    double CentreLat = 0;    // mean of the boundary points, radians
    double CentreLon = 0;
    std::vector<TLatLon> Points;              // 0 .. PointCount - 1, not closed
    std::vector<TAirspaceElement> Elements;   // 0 .. ElementCount - 1
    int32_t Color = 0;   // Windows colour value (red in the low byte)
    double Area = 0;     // square radians
};

// One coordinate: degrees ":" minutes, then ":" seconds or decimal minutes,
// seconds with or without decimals, then the hemisphere letter with or
// without a blank before it ("47:12:30 N", "119:46.1W", "9:56:48.5 E").
// Radians, negative for S and W. Anything else raises rtl::EConvertError.
double OpenAirCoord(const QString &text);

// A position: a latitude with N or S, then a longitude with E or W.
// Raises rtl::EConvertError when either is missing or malformed.
void OpenAirStr(const QString &text, TLatLon &pos);

struct OpenAirResult {
    std::vector<TAirspace> List;   // 1-based: element 0 is never used
    int Count = 0;
    GeodataMessages Messages;      // the line that stopped the reading, if any
    bool Complete = true;          // false when a faulty line stopped the reading
};

// Reads an OpenAir file. `precision` multiplies the number of points of arcs
// and circles. Single-byte text in the default code page, or UTF-8 when the
// bytes are clean UTF-8. A faulty line stops the reading: the airspaces before
// the one it belongs to are kept, that one is dropped, and the message names
// the line. Progress goes from 0 to 80 while the lines are read.
OpenAirResult ReadOpenAir(const QByteArray &bytes, const QString &fileName, int precision,
                          const GeodataProgress &progress = {});
