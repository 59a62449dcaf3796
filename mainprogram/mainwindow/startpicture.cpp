/*
 * Paints the start picture into a square image of StartPictureSize pixels. Layers are drawn back
 * to front: a vertical sky gradient over the whole image, a grey far ridge with two snow triangles
 * on its summits, a green near ridge, a red wing, and last the three texts. The ridge helper
 * builds closed outlines from points given as parts of the picture size, while the wing and the
 * text corners use fixed pixel coordinates.
 */
#include "mainprogram/mainwindow/startpicture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// A ridge line across the picture: x from 0 to the width, heights as parts
// of the picture's height, filled down to the bottom edge.
QPainterPath ridge(const std::initializer_list<QPointF> &points)
{
    // The outline runs from the bottom left corner through each point and on to the bottom right
    // corner, then closes; the point (0.36, 0.40) lands at (181.8, 202).
    QPainterPath path;
    path.moveTo(0, StartPictureSize);
    for (const QPointF &p : points)
        path.lineTo(p.x() * StartPictureSize, p.y() * StartPictureSize);
    path.lineTo(StartPictureSize, StartPictureSize);
    path.closeSubpath();
    return path;
}

void drawText(QPainter &p, const QString &family, int pointSize, const QColor &color, QPoint at,
              const QString &text)
{
    QFont f(family);
    f.setPointSize(pointSize);
    // Only "Arial Black" gets the Black weight; other families keep their normal weight.
    if (family == QLatin1String("Arial Black"))
        f.setWeight(QFont::Black);
    p.setFont(f);
    p.setPen(color);
    // The box starts at `at` and is as large as the picture, so with top-left alignment `at` is
    // the text's top left corner.
    p.drawText(QRect(at, QSize(StartPictureSize, StartPictureSize)), Qt::AlignLeft | Qt::AlignTop, text);
}

} // namespace

QImage DrawStartPicture(const QString &versionShort, const QString &version)
{
    // The format has no alpha; the sky fill below covers every pixel.
    QImage img(StartPictureSize, StartPictureSize, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, StartPictureSize);
    sky.setColorAt(0.0, QColor(18, 52, 120));
    sky.setColorAt(0.55, QColor(96, 156, 220));
    sky.setColorAt(1.0, QColor(210, 228, 245));
    p.fillRect(img.rect(), sky);

    // No pen: the ridges, snow and wing are filled without outlines.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 130, 150));
    p.drawPath(ridge({{0, 0.62}, {0.12, 0.50}, {0.22, 0.56}, {0.36, 0.40}, {0.47, 0.52}, {0.60, 0.43},
                      {0.74, 0.55}, {0.88, 0.46}, {1, 0.53}}));
    // Snow on the highest summits.
    p.setBrush(QColor(240, 244, 250));
    // Each snow triangle has its apex on a summit of the far ridge, (0.36, 0.40) here and (0.60,
    // 0.43) below, and widens slightly downward.
    p.drawPolygon(QPolygonF({{0.36 * StartPictureSize, 0.40 * StartPictureSize},
                             {0.40 * StartPictureSize, 0.445 * StartPictureSize},
                             {0.33 * StartPictureSize, 0.44 * StartPictureSize}}));
    p.drawPolygon(QPolygonF({{0.60 * StartPictureSize, 0.43 * StartPictureSize},
                             {0.635 * StartPictureSize, 0.465 * StartPictureSize},
                             {0.57 * StartPictureSize, 0.465 * StartPictureSize}}));
    // The gradient runs from 0.6 of the height to the bottom, the band the near ridge fills
    // (heights 0.64 to 0.78).
    QLinearGradient valley(0, 0.6 * StartPictureSize, 0, StartPictureSize);
    valley.setColorAt(0, QColor(70, 110, 70));
    valley.setColorAt(1, QColor(40, 70, 40));
    p.setBrush(valley);
    p.drawPath(ridge({{0, 0.78}, {0.18, 0.68}, {0.34, 0.74}, {0.52, 0.64}, {0.70, 0.72}, {0.86, 0.66},
                      {1, 0.74}}));

    // A glider high over the ridges.
    p.setBrush(QColor(230, 60, 40));
    // Two quadratic curves join (300, 210) and (380, 204) with control points at heights 188 and
    // 196, which makes a thin crescent.
    p.drawPath([] {
        QPainterPath wing;
        wing.moveTo(300, 210);
        wing.quadTo(340, 188, 380, 204);
        wing.quadTo(340, 196, 300, 210);
        return wing;
    }());

    // Brush cleared so the texts are drawn with the pen colour alone.
    p.setBrush(Qt::NoBrush);
    drawText(p, QStringLiteral("Arial Black"), 36, Qt::white, {414, 32}, versionShort);
    const QColor yellow(255, 255, 0);
    drawText(p, QStringLiteral("Letter Gothik"), 18, yellow, {52, 90}, QStringLiteral("Vers. ") + version);
    drawText(p, QStringLiteral("Letter Gothik"), 18, yellow, {52, 112}, QLatin1String(StartPictureReleaseText));
    return img;
}
