#pragma once
// The canvas the map is drawn on: the drawing rules the map's figures were
// designed with, over a QPainter on the map picture.
//
// - Pen, brush and font are public state, as on a classic window canvas;
//   every call draws with the state it finds.
// - Rectangle, Ellipse and FillRect cover x1 .. x2 - 1 and y1 .. y2 - 1: the
//   right and bottom edge are outside the figure.
// - Dashed and dash-dotted pens (width 1 only; wider pens draw solid) show
//   white in their gaps.
// - TextOut puts the text's upper left corner at (x, y) and fills the text's
//   box with the brush colour unless the brush is clear.
// - Coordinates may lie anywhere, up to the far pixel MapPixelFar: lines and
//   polygons are clipped here to a little more than the picture, so far
//   points never reach the painter's fixed-point range.
// - A recorder, when set, receives every figure with the state it was drawn
//   with (tests read the figures instead of pixels). A canvas without an
//   image only records.

#include "mainprogram/geodata/rgbcolor.h"

#include <QFont>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QImage;
class QPainter;


enum class PenStyle { Solid, Dash, Dot, DashDot, Clear };

struct CanvasPen {
    int32_t Color = MapColor::Black;
    int Width = 1;
    PenStyle Style = PenStyle::Solid;
    bool operator==(const CanvasPen &) const = default;
};

struct CanvasBrush {
    int32_t Color = MapColor::White;
    bool Clear = false;
    bool operator==(const CanvasBrush &) const = default;
};

// Font sizes are in points at 96 dots per inch (8 pt is 11 pixels).
struct CanvasFont {
    QString Family;   // empty: the application's font
    int Size = 8;
    bool Bold = false;
    int32_t Color = MapColor::Black;
    bool operator==(const CanvasFont &) const = default;
};

// One recorded figure. Points hold the corners (Rectangle, Ellipse,
// FillRect: two points, x1 y1 and x2 y2), the ends (Line), the vertices
// (Polyline, Polygon) or the position (Text).
enum class CanvasOpKind { Line, Polyline, Polygon, Rectangle, Ellipse, FillRect, Text };
struct CanvasOp {
    CanvasOpKind Kind = CanvasOpKind::Line;
    std::vector<QPoint> Points;
    QString Text;
    CanvasPen Pen;
    CanvasBrush Brush;
    CanvasFont Font;
};

// The part of a closed polygon inside a rectangle (its edges included),
// Sutherland-Hodgman: far points are cut before they reach a painter.
std::vector<QPointF> ClipPolygonToRect(std::vector<QPointF> Polygon, const QRectF &Rect);

class MapCanvas {
public:
    // Draws on the image (kept by the caller), or only records when null.
    explicit MapCanvas(QImage *Image, int Width = 0, int Height = 0);
    ~MapCanvas();
    MapCanvas(const MapCanvas &) = delete;
    MapCanvas &operator=(const MapCanvas &) = delete;

    void SetRecorder(std::vector<CanvasOp> *Ops) { m_recorder = Ops; }

    CanvasPen Pen;
    CanvasBrush Brush;
    CanvasFont Font;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The picture drawn on (null when only recording). Layers that are
    // pictures themselves (relief, raster map) write its pixels directly.
    QImage *Image() const { return m_image; }

    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);
    void Polyline(const std::vector<QPoint> &Points);
    // Outline with the pen, filled with the brush.
    void Polygon(const std::vector<QPoint> &Points);
    void Rectangle(int X1, int Y1, int X2, int Y2);
    void Ellipse(int X1, int Y1, int X2, int Y2);
    // With the brush colour, no outline.
    void FillRect(int X1, int Y1, int X2, int Y2);
    void TextOut(int X, int Y, const QString &Text);

    // The font as Qt uses it.
    static QFont QtFont(const CanvasFont &Font);

private:
    void record(CanvasOpKind kind, std::vector<QPoint> points, const QString &text = {});
    void applyPen();
    void applyBrush();
    void strokeSegment(double x1, double y1, double x2, double y2);
    void drawPolygonF(const std::vector<QPointF> &pts, bool fill, bool outline);
    // Thin solid lines and small dots inside the picture are written into
    // the picture's pixels directly: the track has one of each per fix.
    bool directPixels() const;
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    void directLine(int x0, int y0, int x1, int y1);
    bool directEllipse(int x1, int y1, int x2, int y2);

    QImage *m_image = nullptr;
    std::unique_ptr<QPainter> m_painter;
    int m_width = 0;
    int m_height = 0;
    QPoint m_penPos;
    std::vector<CanvasOp> *m_recorder = nullptr;
    CanvasPen m_appliedPen;
    CanvasBrush m_appliedBrush;
    bool m_penApplied = false;
    bool m_brushApplied = false;
    uchar *m_bits = nullptr;
    qsizetype m_stride = 0;
};
