#pragma once
// The window "Extra-Grafik": barogram, vario, ground speed, course with the
// circle analysis, or an I-record channel of the loaded flight against time.

#include "mainprogram/views/barogramseries.h"

#include <QDialog>
#include <array>

class ChartImage;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;

class TFormBarogramm : public QDialog {
    Q_OBJECT
public:
    explicit TFormBarogramm(QWidget *parent = nullptr);

    // Rebuilds when BaroReplot is set, then lays out and draws (OnResize).
    void Redraw();
    BaroGraph CheckedGraph() const;
    int CheckedExtChannel() const;

    ChartImage *Grafik;
    QLabel *Label1;
    QLabel *PointInfo;
    QRadioButton *Baro;
    QRadioButton *Vario;
    QRadioButton *GSpeed;
    QRadioButton *Heading;
    std::array<QRadioButton *, 6> ButtonExt{};   // 1 .. 5
    QPushButton *ButtonGlatt;
    QPushButton *ButtonFarbwechsel;
    QPushButton *bnPrint;
    QMenu *PopupMenu;
    QAction *Zoomin2x1;
    QAction *Zoomout2x1;
    QAction *Zoomalles1;
    QAction *Panrechts1;
    QAction *Panlinks1;
    QAction *MausZoom1;
    QAction *MausPan1;

    // The handlers, public so the program's tests can drive them.
    void GraphClick();
    void ButtonGlattClick();
    void ButtonFarbwechselClick();
    void bnPrintClick();
    void GrafikMouseDown(int x);
    void GrafikMouseUp(int x);
    void GrafikMouseMove(int x);
    void GrafikWheel(int notches);

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void LayoutControls();
    void UpdateColourCaption();
    void ViewChanged(bool resetCursor);
    int m_downX = 0;
    bool m_mouseDown = false;
};

// Opens the window modally on the loaded flight and releases it.
void ShowBarogramm();
