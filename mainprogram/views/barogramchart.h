#pragma once
// Drawing of the barogram window's graph into an image, and the geometry
// that maps fixes and values to pixels and back.

#include "mainprogram/views/barogramseries.h"

#include <QString>

class QImage;
class QPainter;

// The graph's area inside an image: 90 % of each side, the rest on the left
// for the value labels and below for the time labels.
struct BaroGeometry {
    int ImageWidth = 0;
    int ImageHeight = 0;
    int AreaWidth = 0;
    int AreaHeight = 0;
    int LeftMargin = 0;
};
BaroGeometry BaroGeometryFor(int imageWidth, int imageHeight);

// x of fix i by its time within the view first .. last.
int BaroPointX(const BaroGeometry &g, int i, int first, int last);
// The fix under pixel column x (by position in the view, not by time),
// limited to the view and to the flight.
int BaroPointAt(const BaroGeometry &g, int x);
// Minutes between the time labels at this many pixels per hour.
int TimeLabelSpacing(double pixelsPerHour);

// Draws the view BaroViewFirst .. BaroViewLast of the series with the scale
// in barogrammState(). Nothing but a white image when the scale is not valid.
void DrawBarogram(QImage &image, BaroGraph graph);

// The line about fix i shown while the mouse is over the graph.
QString BaroPointInfo(int i, BaroGraph graph);

// Text with its top-left corner at (x, y), as the charts place their labels.
void TextOut(QPainter &p, int x, int y, const QString &text);
