/*
 * Draws mouse cursors into 32-pixel transparent pixmaps with QPainter and keeps them in one
 * process-wide table keyed by cursor index. LoadDirectionCursors fills the table with eight
 * direction arrows, from crNord upward in 45-degree steps, and with a four-headed pan cursor.
 * ScreenCursor looks an index up and gives the standard arrow for any index not in the table,
 * which means every index until LoadDirectionCursors has run.
 */
#include "mainprogram/mainwindow/cursors.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QTransform>

namespace {

constexpr int CursorSize = 32;
// 16.0, the pixel both kinds of cursor are drawn around.
constexpr double CursorCentre = CursorSize / 2.0;

QHash<int, QCursor> &table()
{
    // A function-local static, so the table is built on first use.
    static QHash<int, QCursor> t;
    return t;
}

// An arrow from the centre towards the edge, turned clockwise from north by
// the given angle; black with a white rim so it shows on any map.
void drawArrow(QPainter &p, double degrees)
{
    // The tip (0, -14) lies 14 pixels straight up from the centre, which is north before rotation.
    const QPolygonF arrow({{0, -14}, {7, -5}, {2.5, -5}, {2.5, 6}, {-2.5, 6}, {-2.5, -5}, {-7, -5}});
    QTransform t;
    t.translate(CursorCentre, CursorCentre);
    t.rotate(degrees);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Qt::black);
    p.drawPolygon(t.map(arrow));
}

// The hot spot lies where the arrow points.
QPoint hotSpot(double degrees)
{
    QTransform t;
    t.translate(CursorCentre, CursorCentre);
    t.rotate(degrees);
    // Rotation comes first, then the shift to the centre. At 90 degrees the tip (0, -14) turns to
    // (14, 0), so the hot spot is (30, 16), on the east edge.
    return t.map(QPointF(0, -14)).toPoint();
}

QCursor directionCursor(double degrees)
{
    QPixmap pm(CursorSize, CursorSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    drawArrow(p, degrees);
    // Painting must end before the pixmap is handed to QCursor.
    p.end();
    const QPoint hot = hotSpot(degrees);
    return QCursor(pm, hot.x(), hot.y());
}

QCursor panCursor()
{
    QPixmap pm(CursorSize, CursorSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    for (double d : {0.0, 90.0, 180.0, 270.0}) {
        const QPolygonF head({{0, -15}, {5, -9}, {-5, -9}});
        QTransform t;
        t.translate(CursorCentre, CursorCentre);
        t.rotate(d);
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(Qt::black);
        p.drawPolygon(t.map(head));
    }
    p.setPen(QPen(Qt::black, 2.5));
    p.drawLine(QPointF(CursorCentre, 7), QPointF(CursorCentre, CursorSize - 7));
    p.drawLine(QPointF(7, CursorCentre), QPointF(CursorSize - 7, CursorCentre));
    p.end();
    // Unlike the arrows, the pan cursor's hot spot is the centre (16, 16).
    return QCursor(pm, CursorSize / 2, CursorSize / 2);
}

} // namespace

void LoadDirectionCursors()
{
    QHash<int, QCursor> &t = table();
    // Index crNord + i points 45 * i degrees clockwise from north, so crNord + 2 points east.
    for (int i = 0; i < 8; ++i)
        t.insert(crNord + i, directionCursor(45.0 * i));
    t.insert(crPan, panCursor());
}

QCursor ScreenCursor(int index)
{
    return table().value(index, QCursor(Qt::ArrowCursor));
}
