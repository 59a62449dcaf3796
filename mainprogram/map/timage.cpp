/*
 * Holds one image and paints it, stretched over the widget or unscaled at its top left; each
 * setter calls update() to repaint.
 */
#include "mainprogram/map/timage.h"

#include <QPainter>

TImage::TImage(QWidget *parent)
    : QWidget(parent)
{
}

void TImage::setPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void TImage::clearPicture()
{
    m_picture = QImage();
    update();
}

void TImage::fillPicture(const QColor &color)
{
    // A control of size 0 x 0 still gets a 1 x 1 image.
    if (m_picture.isNull())
        m_picture = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    m_picture.fill(color);
    update();
}

void TImage::setStretch(bool on)
{
    m_stretch = on;
    update();
}

void TImage::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter p(this);
    if (m_stretch)
        p.drawImage(rect(), m_picture);
    else
        p.drawImage(QPoint(0, 0), m_picture);
}
