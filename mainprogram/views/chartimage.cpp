/*
 * Shows a picture drawn by its owner, stretched to the widget over a white background, and a
 * magenta cursor line on top of it. It also turns mouse and wheel input into signals that carry
 * whole pixel positions. The cursor line is state kept here between paints. The wheel keeps a
 * running remainder so small wheel steps add up to whole notches.
 */
#include "mainprogram/views/chartimage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

ChartImage::ChartImage(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    // paintEvent fills the whole rect, so Qt does not need to clear the widget before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ChartImage::SetCursorLine(int x, int height)
{
    // Skips the repaint when nothing changed, because mouse moves call this on every pixel.
    if (x == m_cursorX && height == m_cursorHeight)
        return;
    m_cursorX = x;
    m_cursorHeight = height;
    update();
}

void ChartImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!Picture.isNull())
        p.drawImage(rect(), Picture);
    if (m_cursorX >= 0) {
        p.setPen(Qt::magenta);
        p.drawLine(m_cursorX, 0, m_cursorX, m_cursorHeight);
    }
}

void ChartImage::mousePressEvent(QMouseEvent *event)
{
    emit MousePressed(event->position().toPoint().x(), event->position().toPoint().y(), event->button());
}

void ChartImage::mouseReleaseEvent(QMouseEvent *event)
{
    emit MouseReleased(event->position().toPoint().x(), event->position().toPoint().y(), event->button());
}

void ChartImage::mouseMoveEvent(QMouseEvent *event)
{
    emit MouseMoved(event->position().toPoint().x(), event->position().toPoint().y(), event->buttons());
}

void ChartImage::wheelEvent(QWheelEvent *event)
{
    // Angle deltas come in eighths of a degree, 120 per standard notch. Two fine steps of 60 sum
    // to 120, which gives one notch and a remainder of 0. Integer division truncates toward zero,
    // so a total of -130 gives -1 notch and keeps -10.
    m_wheelRest += event->angleDelta().y();
    const int notches = m_wheelRest / 120;
    m_wheelRest -= notches * 120;
    if (notches != 0)
        emit WheelTurned(notches);
    event->accept();
}
