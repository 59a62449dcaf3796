#pragma once
// A picture control: holds an image that the program draws on and shows it,
// stretched to the control or at its top left corner. The map, the score
// panel, the point information and the colour legend are such controls.

#include <QImage>
#include <QWidget>

class TImage : public QWidget {
public:
    explicit TImage(QWidget *parent = nullptr);

    // The picture to draw on; call update() (or repaint()) after drawing.
    QImage &Picture() { return m_picture; }
    const QImage &Picture() const { return m_picture; }
    void setPicture(const QImage &picture);
    // Empties the picture: the control shows its background only.
    void clearPicture();
    // Fills the whole picture with one colour, creating it at the control's
    // size when it is empty.
    void fillPicture(const QColor &color);

    // Stretch the picture to the control instead of drawing it at (0, 0).
    void setStretch(bool on);
    bool stretch() const { return m_stretch; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
    bool m_stretch = false;
};
