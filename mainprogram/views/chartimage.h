#pragma once
// The picture control of the chart windows: it shows an image drawn by the
// window, an optional vertical cursor line over it, and passes the mouse on.

#include <QImage>
#include <QWidget>

class ChartImage : public QWidget {
    Q_OBJECT
public:
    explicit ChartImage(QWidget *parent = nullptr);

    QImage Picture;
    // Column of the cursor line, -1 for none; its height in pixels.
    void SetCursorLine(int x, int height);
    int CursorLine() const { return m_cursorX; }

signals:
    void MousePressed(int x, int y, Qt::MouseButton button);
    void MouseReleased(int x, int y, Qt::MouseButton button);
    void MouseMoved(int x, int y, Qt::MouseButtons buttons);
    void WheelTurned(int notches);   // negative: turned down (towards the user)

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    int m_cursorX = -1;
    int m_cursorHeight = 0;
    int m_wheelRest = 0;
};
