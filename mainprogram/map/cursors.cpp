/*
 * Builds the map's cursors in code and keeps them in a table keyed by cursor index. The table
 * holds eight direction arrows at crNord + 0 to 7, turned in 45° steps, and a four-headed pan
 * cursor under crPan. LoadDirectionCursors must run before ScreenCursor can return them; an index
 * not in the table gives the plain arrow.
 */
#include "mainprogram/map/cursors.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QTransform>

namespace {

constexpr int CursorSize = 32;
// 16.0 for the 32-pixel square; shapes are drawn about the origin and moved here.
constexpr double CursorCentre = CursorSize / 2.0;

QHash<int, QCursor> &table()
{
    // One table for the program, created on first use.
    static QHash<int, QCursor> t;
    return t;
}

// Turned clockwise from north by `degrees` about the cursor's centre.
QTransform aboutCentre(double degrees)
{
    QTransform t;
    t.translate(CursorCentre, CursorCentre);
    t.rotate(degrees);
    return t;
}

// Black with a white rim so that it shows on any map.
void drawShape(QPainter &p, const QPolygonF &shape, double degrees)
{
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Qt::black);
    p.drawPolygon(aboutCentre(degrees).map(shape));
}

template <class Draw>
QPixmap cursorPicture(Draw draw)
{
    QPixmap pm(CursorSize, CursorSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    return pm;
}

// An arrow from the centre towards the edge; the hot spot lies where it
// points.
QCursor directionCursor(double degrees)
{
    const QPointF tip(0, -14);
    const QPolygonF arrow({tip, {7, -5}, {2.5, -5}, {2.5, 6}, {-2.5, 6}, {-2.5, -5}, {-7, -5}});
    // The hot spot is the rotated tip. At 0° it lies at (16, 2); for i = 2 (90°) it moves to (30,
    // 16), in the middle of the right edge.
    const QPoint hot = aboutCentre(degrees).map(tip).toPoint();
    return QCursor(cursorPicture([&](QPainter &p) { drawShape(p, arrow, degrees); }), hot.x(), hot.y());
}

QCursor panCursor()
{
    const QPixmap pm = cursorPicture([](QPainter &p) {
        const QPolygonF head({{0, -15}, {5, -9}, {-5, -9}});
        for (double d : {0.0, 90.0, 180.0, 270.0})
            drawShape(p, head, d);
        p.setPen(QPen(Qt::black, 2.5));
        p.drawLine(QPointF(CursorCentre, 7), QPointF(CursorCentre, CursorSize - 7));
        p.drawLine(QPointF(7, CursorCentre), QPointF(CursorSize - 7, CursorCentre));
    });
    // The pan cursor's hot spot is the centre, (16, 16).
    return QCursor(pm, CursorSize / 2, CursorSize / 2);
}

} // namespace

void LoadDirectionCursors()
{
    QHash<int, QCursor> &t = table();
    for (int i = 0; i < 8; ++i)
        t.insert(crNord + i, directionCursor(45.0 * i));
    t.insert(crPan, panCursor());
}

QCursor ScreenCursor(int index)
{
    // Indices not inserted by LoadDirectionCursors, including every index before it has run, give
    // the arrow cursor.
    return table().value(index, QCursor(Qt::ArrowCursor));
}
