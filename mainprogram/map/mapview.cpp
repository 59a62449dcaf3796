/*
 * Shows the map picture and draws temporary marks over it: a rubber band, a measuring mark, a ring
 * and an optional painter callback. The marks are combined with the picture only when painting or
 * composing, so the stored picture itself is not changed by them. Each setter stores its mark and
 * requests a repaint. Mouse, wheel and menu events are converted to picture pixels and passed to
 * the On... callbacks, and the owner reacts through those.
 */
#include "mainprogram/map/mapview.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

namespace {

const QColor BandColor(255, 0, 255);
constexpr int RingRadius = 10;
constexpr int MeasureMarkRadius = 3;

} // namespace

MapView::MapView(QWidget *Parent)
    : TImage(Parent)
{
    setObjectName(QStringLiteral("Karte"));
    setMouseTracking(true);
    setStretch(true);
    resize(505, 505);
    ClearPicture();
}

void MapView::ClearPicture()
{
    // Clamps the size to at least 1 x 1 so that a widget not yet laid out still gets a valid
    // image. Clearing the picture also drops every overlay.
    Picture() = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    Picture().fill(Qt::white);
    ClearOverlays();
}

void MapView::SetRubberBand(Band Kind, QPoint From, QPoint To)
{
    m_band = Kind;
    m_bandFrom = From;
    m_bandTo = To;
    update();
}

void MapView::SetRing(std::optional<QPoint> Centre)
{
    m_ring = Centre;
    update();
}

void MapView::SetMeasureMark(std::optional<QPoint> Centre)
{
    m_measureMark = Centre;
    update();
}

void MapView::SetExtraOverlay(std::function<void(QPainter &)> Paint)
{
    m_extra = std::move(Paint);
    update();
}

void MapView::ClearOverlays()
{
    m_band = Band::None;
    m_ring.reset();
    m_measureMark.reset();
    m_extra = nullptr;
    update();
}

bool MapView::hasOverlays() const
{
    return m_band != Band::None || m_ring || m_measureMark || m_extra;
}

void MapView::paintOverlays(QPainter &p) const
{
    // Not-XOR: a mark is visible on every background and drawing it twice
    // would remove it, as the marks always were.
    p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (m_band != Band::None) {
        p.setPen(QPen(BandColor, 1));
        p.setBrush(Qt::NoBrush);
        if (m_band == Band::Line) {
            p.drawLine(m_bandFrom, m_bandTo);
        } else {
            const QPoint a = m_bandFrom;
            const QPoint b = m_bandTo;
            // Draws the box as a closed polyline through the two corners given and the two mixed
            // corners, so any drag direction works.
            p.drawPolyline(QPolygon({a, QPoint(b.x(), a.y()), b, QPoint(a.x(), b.y()), a}));
        }
    }
    if (m_measureMark) {
        p.setPen(QPen(BandColor, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(*m_measureMark, MeasureMarkRadius, MeasureMarkRadius);
    }
    if (m_ring) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(BandColor);
        // The rectangle is 2R-1 wide and starts at centre - R, so the ring covers R pixels left
        // and up of the centre and R-1 pixels right and down.
        p.drawEllipse(QRect(m_ring->x() - RingRadius, m_ring->y() - RingRadius, 2 * RingRadius - 1,
                            2 * RingRadius - 1));
    }
    // The extra callback paints last, after the composition mode has been set, so it is drawn in
    // the same raster mode.
    if (m_extra)
        m_extra(p);
}

QImage MapView::ComposedPicture() const
{
    // Copies the picture so that the overlays land on the copy and the stored picture stays
    // unchanged.
    QImage img = Picture().copy();
    if (hasOverlays()) {
        QPainter p(&img);
        paintOverlays(p);
    }
    return img;
}

QPoint MapView::PicturePixelAt(QPointF ControlPos) const
{
    // Without scaling, or when the sizes match, the widget position is passed through unchanged.
    // Otherwise it is scaled to the picture. For example, x = 100 on a 1010-pixel-wide widget
    // showing a 505-pixel picture gives 50.
    if (Picture().isNull() || width() <= 0 || height() <= 0 || Picture().size() == size())
        return ControlPos.toPoint();
    return QPoint(static_cast<int>(std::floor(ControlPos.x() * Picture().width() / width())),
                  static_cast<int>(std::floor(ControlPos.y() * Picture().height() / height())));
}

void MapView::paintEvent(QPaintEvent *Event)
{
    // Without overlays, the base class paints the picture directly and the composed copy is
    // skipped.
    if (Picture().isNull() || !hasOverlays()) {
        TImage::paintEvent(Event);
        return;
    }
    QPainter p(this);
    p.drawImage(rect(), ComposedPicture());
}

void MapView::mouseMoveEvent(QMouseEvent *Event)
{
    if (OnMouseMove) {
        const QPoint p = PicturePixelAt(Event->position());
        OnMouseMove(p.x(), p.y());
    }
}

void MapView::mousePressEvent(QMouseEvent *Event)
{
    // Only the left button reaches OnMouseDown. Other buttons go to QWidget, which keeps the
    // context menu working.
    if (Event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(Event);
        return;
    }
    if (OnMouseDown) {
        const QPoint p = PicturePixelAt(Event->position());
        OnMouseDown(p.x(), p.y());
    }
}

void MapView::mouseReleaseEvent(QMouseEvent *Event)
{
    if (Event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(Event);
        return;
    }
    if (OnMouseUp) {
        const QPoint p = PicturePixelAt(Event->position());
        OnMouseUp(p.x(), p.y());
    }
}

void MapView::mouseDoubleClickEvent(QMouseEvent *Event)
{
    // A double click with any other button is swallowed and does not act as a press.
    if (Event->button() != Qt::LeftButton)
        return;
    // Qt delivers this in place of the second press. The double click runs
    // first and that press after it, so whatever the double click asks the
    // next press to skip is this press, not the user's next click.
    if (OnDoubleClick)
        OnDoubleClick();
    if (OnMouseDown) {
        const QPoint p = PicturePixelAt(Event->position());
        OnMouseDown(p.x(), p.y());
    }
}

void MapView::wheelEvent(QWheelEvent *Event)
{
    // A negative vertical delta is passed as WheelDown = true. The event is always accepted, so it
    // is not passed on to the parent.
    const int delta = Event->angleDelta().y();
    if (delta != 0 && OnWheel)
        OnWheel(delta < 0);
    Event->accept();
}

void MapView::contextMenuEvent(QContextMenuEvent *Event)
{
    if (OnContextMenu)
        OnContextMenu(Event->globalPos());
}
