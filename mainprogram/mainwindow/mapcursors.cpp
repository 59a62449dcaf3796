/*
 * Builds the map's cursors from their table numbers. The pan number gives Qt's size-all cursor,
 * and the eight numbers from MapCursorNorth onward give a drawn arrow turned in 45-degree steps
 * clockwise. Any other number gives the ordinary arrow. Each arrow is painted on its first request
 * and kept for every later one.
 */
#include "mapcursors.h"

#include "mapinteraction.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QTransform>
#include <array>
#include <optional>

namespace {

constexpr int CursorSize = 32;

// An arrow pointing north, turned clockwise by Degrees, hot spot at its tip.
QCursor directionCursor(double degrees)
{
    QPixmap pm(CursorSize, CursorSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const double c = CursorSize / 2.0;
    QTransform t;
    t.translate(c, c);
    t.rotate(degrees);
    // The arrow's points lie around the pixmap centre with the tip at (0, -14), so every turn of
    // it stays inside the 32-pixel square.
    const QPolygonF arrow({{0, -14}, {9, -3}, {3, -3}, {3, 12}, {-3, 12}, {-3, -3}, {-9, -3}});
    const QPolygonF turned = t.map(arrow);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Qt::black);
    p.drawPolygon(turned);
    p.end();
    // The hot spot is the tip moved by the same transform; for 90 degrees (east) it lands at (30,
    // 16).
    const QPointF tip = t.map(QPointF(0, -14));
    return QCursor(pm, static_cast<int>(tip.x()), static_cast<int>(tip.y()));
}

} // namespace

QCursor MapCursorShape(int TableIndex)
{
    if (TableIndex == MapCursorPan)
        return QCursor(Qt::SizeAllCursor);
    if (TableIndex < MapCursorNorth || TableIndex > MapCursorNorth + 7)
        return QCursor(Qt::ArrowCursor);
    // One cached cursor per direction, filled on first use, so each arrow is painted once for the
    // life of the program.
    static std::array<std::optional<QCursor>, 8> cursors;
    auto &c = cursors[TableIndex - MapCursorNorth];
    if (!c)
        c = directionCursor(45.0 * (TableIndex - MapCursorNorth));
    return *c;
}
