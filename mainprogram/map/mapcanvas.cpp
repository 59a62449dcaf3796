/*
 * Draws the map's figures: each call first records the figure with the current pen, brush and
 * font, then draws it if there is an image. Thin solid lines and small ellipses lying wholly
 * inside a 32-bit picture are written straight into its pixels. Everything else goes to a
 * QPainter, with coordinates clipped to the widened picture. applyPen and applyBrush hand the
 * state to the painter only when it has changed.
 */
#include "mainprogram/map/mapcanvas.h"

#include <QApplication>
#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Figures are clipped to the picture widened by this many pixels plus the
// pen width, so that line ends and round caps just outside still show.
constexpr double ClipMargin = 8;
// Ellipses whose corners stay within this range go to the painter as they
// are; larger ones are drawn as polygons and clipped.
constexpr int NativeEllipseRange = 1 << 15;
// An ellipse too large for the painter becomes a polygon with one point every 0.18 degrees.
constexpr int LargeEllipsePoints = 2000;

struct ClipRect {
    double left, top, right, bottom;
};

// Liang-Barsky: false when the segment misses the rectangle.
bool clipSegment(const ClipRect &r, double &x1, double &y1, double &x2, double &y2)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    double t0 = 0;
    double t1 = 1;
    // For each side, p is how the segment moves outward and q is how far the start lies inside, so
    // t = q / p is where the segment crosses that side. Entering crossings (p < 0) raise t0 and
    // leaving ones lower t1; when the two pass each other, nothing is inside. With p = 0 the
    // segment runs parallel to the side and is either wholly outside (q < 0) or not limited by it.
    // Example: x from -10 to 10 against left 0 gives t = -10 / -20 = 0.5, so x1 becomes 0.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - r.left, r.right - x1, y1 - r.top, r.bottom - y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            if (t > t1)
                return false;
            if (t > t0)
                t0 = t;
        } else {
            if (t < t0)
                return false;
            if (t < t1)
                t1 = t;
        }
    }
    // The original start is kept because x1 and y1 are overwritten before the end is computed from
    // it.
    const double ox = x1;
    const double oy = y1;
    x1 = ox + t0 * dx;
    y1 = oy + t0 * dy;
    x2 = ox + t1 * dx;
    y2 = oy + t1 * dy;
    return true;
}

QRgb rgbOf(int32_t color)
{
    // Colours keep red in the low byte, green in the next and blue in the third, as the shifts
    // read them.
    return qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// Dots up to this size in pixels are stamped from a mask.
constexpr int DirectEllipseMax = 16;

// Which pixels the painter gives a small ellipse's outline (1) and inside (2),
// row by row, for a bounding box of w x h pixels as Ellipse covers it.
const std::vector<uint8_t> &ellipseMask(int w, int h)
{
    // There is one cached mask per width and height from 0 to 16, filled on first use. References
    // stay valid because the outer vector is never resized.
    static std::vector<std::vector<uint8_t>> masks((DirectEllipseMax + 1) * (DirectEllipseMax + 1));
    std::vector<uint8_t> &mask = masks[h * (DirectEllipseMax + 1) + w];
    if (!mask.empty())
        return mask;
    // The probe has a one-pixel black border so that nothing at the edge is lost. The ellipse is
    // drawn exactly as Ellipse hands an outlined w by h box to the painter, with a red outline and
    // a green inside, so the mask matches the painter's pixels.
    QImage probe(w + 2, h + 2, QImage::Format_RGB32);
    probe.fill(Qt::black);
    {
        QPainter p(&probe);
        p.setRenderHint(QPainter::Antialiasing, false);
        QPen pen(Qt::red);
        pen.setWidth(1);
        p.setPen(pen);
        p.setBrush(Qt::green);
        p.drawEllipse(QRect(1, 1, w - 1, h - 1));
    }
    mask.assign(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb c = probe.pixel(x + 1, y + 1);
            // Red pixels become outline (1), green pixels become inside (2), and black pixels stay
            // untouched (0).
            mask[static_cast<std::size_t>(y) * w + x] = qRed(c) > 128 ? 1 : qGreen(c) > 128 ? 2 : 0;
        }
    return mask;
}

bool inNativeRange(int x1, int y1, int x2, int y2)
{
    auto ok = [](int v) { return v > -NativeEllipseRange && v < NativeEllipseRange; };
    return ok(x1) && ok(y1) && ok(x2) && ok(y2);
}

int pixelSizeOf(int points)
{
    // For example, 8 pt × 96 / 72 = 10.67 rounds to 11 pixels.
    return static_cast<int>(std::lround(points * 96.0 / 72.0));
}

} // namespace

// Each pass keeps the vertices on the inner side of one edge and adds the crossing point wherever
// the ring crosses that edge, wrapping from the last vertex back to the first. Passes stop once
// nothing is left, and points lying on the edge count as inside.
std::vector<QPointF> ClipPolygonToRect(std::vector<QPointF> Polygon, const QRectF &Rect)
{
    // Sutherland-Hodgman against one edge at a time.
    auto clipEdge = [&](auto inside, auto intersect) {
        std::vector<QPointF> out;
        out.reserve(Polygon.size() + 4);
        for (std::size_t i = 0; i < Polygon.size(); ++i) {
            const QPointF &a = Polygon[i];
            const QPointF &b = Polygon[(i + 1) % Polygon.size()];
            const bool ina = inside(a);
            const bool inb = inside(b);
            // A crossing is computed only when the two ends lie on opposite sides, so the
            // interpolation below never divides by zero.
            if (ina != inb)
                out.push_back(intersect(a, b));
            if (inb)
                out.push_back(b);
        }
        Polygon = std::move(out);
    };
    auto atX = [](double x) {
        return [x](const QPointF &a, const QPointF &b) {
            const double t = (x - a.x()) / (b.x() - a.x());
            return QPointF(x, a.y() + t * (b.y() - a.y()));
        };
    };
    auto atY = [](double y) {
        return [y](const QPointF &a, const QPointF &b) {
            const double t = (y - a.y()) / (b.y() - a.y());
            return QPointF(a.x() + t * (b.x() - a.x()), y);
        };
    };
    const double left = Rect.left(), right = Rect.right(), top = Rect.top(), bottom = Rect.bottom();
    clipEdge([&](const QPointF &p) { return p.x() >= left; }, atX(left));
    if (!Polygon.empty())
        clipEdge([&](const QPointF &p) { return p.x() <= right; }, atX(right));
    if (!Polygon.empty())
        clipEdge([&](const QPointF &p) { return p.y() >= top; }, atY(top));
    if (!Polygon.empty())
        clipEdge([&](const QPointF &p) { return p.y() <= bottom; }, atY(bottom));
    return Polygon;
}

QFont MapCanvas::QtFont(const CanvasFont &Font)
{
    // The size is always set in pixels, whatever the application font held.
    QFont f = QApplication::font();
    if (!Font.Family.isEmpty())
        f.setFamily(Font.Family);
    f.setPixelSize(pixelSizeOf(Font.Size));
    f.setBold(Font.Bold);
    return f;
}

MapCanvas::MapCanvas(QImage *Image, int Width, int Height)
    : m_image(Image)
{
    if (m_image && !m_image->isNull()) {
        m_width = m_image->width();
        m_height = m_image->height();
        // Direct writes assume 32-bit QRgb pixels. With other formats m_bits stays null and every
        // figure goes through the painter.
        if (m_image->format() == QImage::Format_RGB32 || m_image->format() == QImage::Format_ARGB32) {
            // Taken before the painter starts: it works on the same pixels.
            m_bits = m_image->bits();
            m_stride = m_image->bytesPerLine();
        }
        m_painter = std::make_unique<QPainter>(m_image);
        m_painter->setRenderHint(QPainter::Antialiasing, false);
        m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    } else {
        m_width = Width;
        m_height = Height;
    }
}

MapCanvas::~MapCanvas()
{
    if (m_painter)
        m_painter->end();
}

void MapCanvas::record(CanvasOpKind kind, std::vector<QPoint> points, const QString &text)
{
    // Each op copies the pen, brush and font of the moment. The figure is recorded even when it is
    // later clipped away or drawn with a clear pen.
    if (!m_recorder)
        return;
    CanvasOp op;
    op.Kind = kind;
    op.Points = std::move(points);
    op.Text = text;
    op.Pen = Pen;
    op.Brush = Brush;
    op.Font = Font;
    m_recorder->push_back(std::move(op));
}

void MapCanvas::applyPen()
{
    // The painter's pen is set only when the canvas pen differs from the one last set. Code that
    // sets the painter's pen or brush directly does so inside save and restore, which keeps this
    // cache true.
    if (m_penApplied && m_appliedPen == Pen)
        return;
    m_appliedPen = Pen;
    m_penApplied = true;
    if (Pen.Style == PenStyle::Clear) {
        m_painter->setPen(Qt::NoPen);
        return;
    }
    const int width = std::max(1, Pen.Width);
    QPen pen(ColorOf(Pen.Color));
    pen.setWidth(width);
    // Round ends and corners show from 3 pixels on; below, plain ones look
    // the same and spare the painter an arc at every corner of a long line.
    pen.setCapStyle(width > 2 ? Qt::RoundCap : Qt::SquareCap);
    pen.setJoinStyle(width > 2 ? Qt::RoundJoin : Qt::BevelJoin);
    // Only thin pens carry a pattern; the gaps show white.
    const bool patterned = width == 1 && Pen.Style != PenStyle::Solid;
    if (patterned) {
        switch (Pen.Style) {
        case PenStyle::Dash:
            // Dash lengths are in units of the pen width, which is 1 here, so this is an 18-pixel
            // dash and a 6-pixel gap.
            pen.setDashPattern({18, 6});
            break;
        case PenStyle::Dot:
            pen.setDashPattern({3, 3});
            break;
        case PenStyle::DashDot:
            pen.setDashPattern({9, 6, 3, 6});
            break;
        default:
            break;
        }
    }
    m_painter->setPen(pen);
    // In opaque mode the painter fills the gaps of the pattern with the white background.
    m_painter->setBackgroundMode(patterned ? Qt::OpaqueMode : Qt::TransparentMode);
    m_painter->setBackground(QBrush(Qt::white));
}

void MapCanvas::applyBrush()
{
    if (m_brushApplied && m_appliedBrush == Brush)
        return;
    m_appliedBrush = Brush;
    m_brushApplied = true;
    if (Brush.Clear)
        m_painter->setBrush(Qt::NoBrush);
    else
        m_painter->setBrush(ColorOf(Brush.Color));
}

bool MapCanvas::directPixels() const
{
    return m_bits && m_painter && Pen.Style == PenStyle::Solid && Pen.Width <= 1;
}

// Bresenham's line with one error term for both axes, setting both end pixels. Callers make sure
// both ends lie inside the picture, and every pixel in between lies within their box.
void MapCanvas::directLine(int x0, int y0, int x1, int y1)
{
    const QRgb c = rgbOf(Pen.Color);
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        reinterpret_cast<QRgb *>(m_bits + y0 * m_stride)[x0] = c;
        if (x0 == x1 && y0 == y1)
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

bool MapCanvas::directEllipse(int x1, int y1, int x2, int y2)
{
    // Only boxes from 1 by 1 to 16 by 16 whose first and last pixels lie inside the picture are
    // stamped. Returning false sends the caller on to the painter.
    if (!directPixels() || x2 <= x1 || y2 <= y1 || x2 - x1 > DirectEllipseMax || y2 - y1 > DirectEllipseMax
        || !inside(x1, y1) || !inside(x2 - 1, y2 - 1))
        return false;
    const int w = x2 - x1;
    const int h = y2 - y1;
    const std::vector<uint8_t> &mask = ellipseMask(w, h);
    const QRgb pen = rgbOf(Pen.Color);
    const QRgb brush = rgbOf(Brush.Color);
    for (int y = 0; y < h; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(m_bits + (y1 + y) * m_stride) + x1;
        const uint8_t *m = mask.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            // A clear brush leaves the inside as it was. The outline is always written, since the
            // pen is solid here.
            if (m[x] == 1)
                row[x] = pen;
            else if (m[x] == 2 && !Brush.Clear)
                row[x] = brush;
        }
    }
    return true;
}

void MapCanvas::strokeSegment(double x1, double y1, double x2, double y2)
{
    if (!m_painter || Pen.Style == PenStyle::Clear)
        return;
    if (directPixels()) {
        const int ix1 = static_cast<int>(x1);
        const int iy1 = static_cast<int>(y1);
        const int ix2 = static_cast<int>(x2);
        const int iy2 = static_cast<int>(y2);
        // Only integer ends inside the picture are written directly. Fractional ends, from
        // polygons and large ellipses, go through clipping and the painter.
        if (ix1 == x1 && iy1 == y1 && ix2 == x2 && iy2 == y2 && inside(ix1, iy1) && inside(ix2, iy2)) {
            directLine(ix1, iy1, ix2, iy2);
            return;
        }
    }
    // Example: a 3-pixel pen on a 500 by 400 picture is clipped to -11 .. 511 by -11 .. 411.
    const double m = ClipMargin + Pen.Width;
    const ClipRect r{-m, -m, m_width + m, m_height + m};
    if (!clipSegment(r, x1, y1, x2, y2))
        return;
    applyPen();
    m_painter->drawLine(QLineF(x1, y1, x2, y2));
}

void MapCanvas::MoveTo(int X, int Y)
{
    m_penPos = QPoint(X, Y);
}

void MapCanvas::LineTo(int X, int Y)
{
    // The pen position moves even when nothing is drawn.
    record(CanvasOpKind::Line, {m_penPos, QPoint(X, Y)});
    strokeSegment(m_penPos.x(), m_penPos.y(), X, Y);
    m_penPos = QPoint(X, Y);
}

void MapCanvas::Polyline(const std::vector<QPoint> &Points)
{
    record(CanvasOpKind::Polyline, Points);
    if (!m_painter || Points.size() < 2 || Pen.Style == PenStyle::Clear)
        return;
    // Wide or patterned lines go to the painter in one piece where every
    // point is near enough for it, so the pen joins them and the pattern runs on.
    if (!directPixels()) {
        const bool near = std::all_of(Points.begin(), Points.end(), [](const QPoint &p) {
            // This uses the same bound as ellipses. If any point is farther away, the polyline is
            // stroked segment by segment, each segment clipped on its own.
            return std::abs(p.x()) < NativeEllipseRange && std::abs(p.y()) < NativeEllipseRange;
        });
        if (near) {
            applyPen();
            m_painter->drawPolyline(Points.data(), static_cast<int>(Points.size()));
            return;
        }
    }
    for (std::size_t i = 1; i < Points.size(); ++i)
        strokeSegment(Points[i - 1].x(), Points[i - 1].y(), Points[i].x(), Points[i].y());
}

void MapCanvas::drawPolygonF(const std::vector<QPointF> &pts, bool fill, bool outline)
{
    if (!m_painter || pts.size() < 2)
        return;
    // The fill is clipped and drawn without a pen, and the outline is stroked on the unclipped
    // points. The cut edges along the margin are therefore never outlined.
    if (fill && !Brush.Clear) {
        const double m = ClipMargin + Pen.Width;
        const std::vector<QPointF> clipped =
            ClipPolygonToRect(pts, QRectF(QPointF(-m, -m), QPointF(m_width + m, m_height + m)));
        if (clipped.size() >= 3) {
            QPolygonF poly;
            poly.reserve(static_cast<int>(clipped.size()));
            for (const QPointF &p : clipped)
                poly << p;
            applyBrush();
            m_painter->save();
            m_painter->setPen(Qt::NoPen);
            m_painter->drawPolygon(poly);
            m_painter->restore();
        }
    }
    if (outline)
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const QPointF &a = pts[i];
            const QPointF &b = pts[(i + 1) % pts.size()];
            strokeSegment(a.x(), a.y(), b.x(), b.y());
        }
}

void MapCanvas::Polygon(const std::vector<QPoint> &Points)
{
    record(CanvasOpKind::Polygon, Points);
    std::vector<QPointF> pts;
    pts.reserve(Points.size());
    for (const QPoint &p : Points)
        pts.emplace_back(p.x(), p.y());
    drawPolygonF(pts, true, true);
}

void MapCanvas::Rectangle(int X1, int Y1, int X2, int Y2)
{
    record(CanvasOpKind::Rectangle, {QPoint(X1, Y1), QPoint(X2, Y2)});
    if (!m_painter)
        return;
    if (!Brush.Clear) {
        // The fill is clamped to two pixels beyond the picture so that far corners cannot overflow
        // the QRect width. QRect(p1, p2) includes p2, hence the -1. Example: Rectangle(10, 10, 20,
        // 15) fills x 10 .. 19 and y 10 .. 14.
        auto cx = [&](int v) { return std::clamp(v, -2, m_width + 2); };
        auto cy = [&](int v) { return std::clamp(v, -2, m_height + 2); };
        const QRect inner = QRect(QPoint(cx(X1), cy(Y1)), QPoint(cx(X2) - 1, cy(Y2) - 1)).normalized();
        m_painter->fillRect(inner, ColorOf(Brush.Color));
    }
    if (Pen.Style == PenStyle::Clear)
        return;
    if (inNativeRange(X1, Y1, X2, Y2)) {
        applyPen();
        m_painter->save();
        m_painter->setBrush(Qt::NoBrush);
        // A stroked rectangle covers its size plus the pen width. For Rectangle(10, 10, 20, 15)
        // the rect 10 .. 18 by 10 .. 13 strokes pixels 10 .. 19 by 10 .. 14.
        m_painter->drawRect(QRect(QPoint(X1, Y1), QPoint(X2 - 1, Y2 - 1)).normalized().adjusted(0, 0, -1, -1));
        m_painter->restore();
        return;
    }
    const std::vector<QPointF> corners{QPointF(X1, Y1), QPointF(X2 - 1, Y1), QPointF(X2 - 1, Y2 - 1),
                                       QPointF(X1, Y2 - 1)};
    drawPolygonF(corners, false, true);
}

void MapCanvas::Ellipse(int X1, int Y1, int X2, int Y2)
{
    record(CanvasOpKind::Ellipse, {QPoint(X1, Y1), QPoint(X2, Y2)});
    if (!m_painter)
        return;
    const QRect box = QRect(QPoint(X1, Y1), QPoint(X2 - 1, Y2 - 1)).normalized();
    const double m = ClipMargin + Pen.Width;
    // Ellipses wholly outside the widened picture are dropped before any 2000-point polygon is
    // built for them.
    if (box.right() < -m || box.bottom() < -m || box.left() > m_width + m || box.top() > m_height + m)
        return;
    if (X1 < X2 && Y1 < Y2 && directEllipse(X1, Y1, X2, Y2))
        return;
    if (inNativeRange(X1, Y1, X2, Y2)) {
        applyPen();
        applyBrush();
        // With a pen, the painter's stroke adds a pixel to the right and below, so the box goes in
        // one pixel smaller, as in ellipseMask.
        if (Pen.Style == PenStyle::Clear)
            m_painter->drawEllipse(QRect(box.left(), box.top(), box.width(), box.height()));
        else
            m_painter->drawEllipse(QRect(box.left(), box.top(), box.width() - 1, box.height() - 1));
        return;
    }
    // Far too large for the painter: a polygon, clipped like any other.
    const double cx = (static_cast<double>(X1) + X2) / 2;
    const double cy = (static_cast<double>(Y1) + Y2) / 2;
    const double rx = std::abs(static_cast<double>(X2) - X1) / 2;
    const double ry = std::abs(static_cast<double>(Y2) - Y1) / 2;
    std::vector<QPointF> pts;
    pts.reserve(LargeEllipsePoints);
    for (int k = 0; k < LargeEllipsePoints; ++k) {
        const double a = 2 * std::numbers::pi * k / LargeEllipsePoints;
        pts.emplace_back(cx + rx * std::cos(a), cy + ry * std::sin(a));
    }
    drawPolygonF(pts, true, true);
}

void MapCanvas::FillRect(int X1, int Y1, int X2, int Y2)
{
    record(CanvasOpKind::FillRect, {QPoint(X1, Y1), QPoint(X2, Y2)});
    if (!m_painter || X2 <= X1 || Y2 <= Y1)
        return;
    // Clamped first: far corners would overflow the rectangle's width.
    const int x1 = std::clamp(X1, -1, m_width + 1);
    const int x2 = std::clamp(X2, -1, m_width + 1);
    const int y1 = std::clamp(Y1, -1, m_height + 1);
    const int y2 = std::clamp(Y2, -1, m_height + 1);
    const QRect r = QRect(x1, y1, x2 - x1, y2 - y1).intersected(QRect(0, 0, m_width, m_height));
    if (!r.isEmpty())
        m_painter->fillRect(r, ColorOf(Brush.Color));
}

void MapCanvas::TextOut(int X, int Y, const QString &Text)
{
    record(CanvasOpKind::Text, {QPoint(X, Y)}, Text);
    // Text starting beyond the right or bottom edge, or very far to the left or above, is skipped.
    // The left bound is far wider than the upper one.
    if (!m_painter || X > m_width || Y > m_height || X < -100000 || Y < -1000)
        return;
    const QFont f = QtFont(Font);
    const QFontMetrics fm(f);
    if (!Brush.Clear)
        m_painter->fillRect(QRect(X, Y, fm.horizontalAdvance(Text), fm.height()), ColorOf(Brush.Color));
    m_painter->save();
    m_painter->setBackgroundMode(Qt::TransparentMode);
    m_painter->setFont(f);
    m_painter->setPen(ColorOf(Font.Color));
    // drawText puts the baseline at the given point, so the ascent is added to bring the text's
    // top to Y.
    m_painter->drawText(QPoint(X, Y + fm.ascent()), Text);
    m_painter->restore();
}
