#pragma once
// Thermal hotspots from a text file, and the arrow the map draws its result
// legs with.
//
// Hotspot file: one hotspot per line, "name,DD:MM.mmmN,...,DDD:MM.mmmE,...";
// the digits after the point are thousandths of a minute. Southern and
// western positions are not part of the format.

#include "mainprogram/geodata/geodatamessage.h"
#include "mainprogram/flight/loadedflight.h"   // TLatLon

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <vector>

class QPainter;

struct HotspotData {
    std::vector<TLatLon> HotspotList{1};   // 1 .. HotspotCount; element 0 unused
    int HotspotCount = 0;
    QString HotspotFilePath;   // "Hotspot"/"Pfad", with its trailing separator
    QString HotspotFileName;   // "Hotspot"/"Datei"
};

// The hotspots of the program.
HotspotData &hotspotData();

struct HotspotResult {
    std::vector<TLatLon> List{1};   // 1-based
    int Count = 0;
    GeodataMessages Messages;
};

// Reads a hotspot file. Blank lines are skipped; a line that does not fit the
// format stops the reading: the hotspots before it are kept, that line's
// entry is not.
HotspotResult ReadHotspots(const QByteArray &bytes, const QString &fileName);

// Rebuilds data.HotspotList from HotspotFilePath + HotspotFileName.
GeodataMessages HotspotInit(HotspotData &data);

// The two back corners of an arrow head at `tip` for a line from `tail`:
// sides of `size` pixels, full opening angle `angle` degrees.
struct ArrowHead {
    QPoint P1, P2;
};
ArrowHead ArrowHeadPoints(QPoint tail, QPoint tip, int size, int angle);

// A line from tail to tip with its head, in a Windows colour value; the map
// and the race drawing use size 14, angle 22, filled.
void DrawArrow(QPainter &painter, int32_t color, uint8_t size, uint8_t angle, bool filled, QPoint tail, QPoint tip);
