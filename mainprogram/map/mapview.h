#pragma once
// The map control of the main window (object name "Karte"): it shows the map
// picture and, over it, the marks that follow the mouse and vanish with the
// next drawing: the rubber band of a drag, the ring of the marked track point,
// the mark of a measurement and the hatching of the airspace under the
// cursor. These are painted in not-XOR mode over a copy, so the picture
// itself never holds them. Mouse events go to the callbacks the window sets.

#include "mainprogram/map/timage.h"

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <optional>

class QPainter;

// A picture control (TImage) that always stretches its picture to its size.
class MapView : public TImage {
    Q_OBJECT
public:
    explicit MapView(QWidget *Parent = nullptr);

    // A fresh white picture of the control's size; the marks are removed.
    void ClearPicture();

    enum class Band { None, Line, Box };
    void SetRubberBand(Band Kind, QPoint From = {}, QPoint To = {});
    // The ring of radius 10 about the marked point; nullopt removes it.
    void SetRing(std::optional<QPoint> Centre);
    // The circle of radius 3 where a measurement started.
    void SetMeasureMark(std::optional<QPoint> Centre);
    // Any further mark (the airspace hatching), painted last in not-XOR mode.
    void SetExtraOverlay(std::function<void(QPainter &)> Paint);
    void ClearOverlays();

    std::optional<QPoint> Ring() const { return m_ring; }
    Band RubberBand() const { return m_band; }

    // The picture with the marks, as the control shows it.
    QImage ComposedPicture() const;

    // The pixel of the picture under a point of the control: the picture is
    // stretched to the control, and between a resize and the next drawing
    // the two differ in size.
    QPoint PicturePixelAt(QPointF ControlPos) const;

    // Mouse callbacks: pixel coordinates of the picture. Only the left button
    // presses, drags and releases; the right button asks for the context menu.
    std::function<void(int X, int Y)> OnMouseMove;
    std::function<void(int X, int Y)> OnMouseDown;
    std::function<void(int X, int Y)> OnMouseUp;
    std::function<void()> OnDoubleClick;
    std::function<void(bool WheelDown)> OnWheel;
    std::function<void(QPoint GlobalPos)> OnContextMenu;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void wheelEvent(QWheelEvent *Event) override;
    void contextMenuEvent(QContextMenuEvent *Event) override;

private:
    bool hasOverlays() const;
    void paintOverlays(QPainter &p) const;

    Band m_band = Band::None;
    QPoint m_bandFrom;
    QPoint m_bandTo;
    std::optional<QPoint> m_ring;
    std::optional<QPoint> m_measureMark;
    std::function<void(QPainter &)> m_extra;
};
