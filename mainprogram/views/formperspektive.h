#pragma once
// The window "Volantrix: Perspektivische Ansicht": the loaded flight as a
// wire-frame sketch, turned and tilted with the track bars or by dragging.
// Its texts are German only.

#include "mainprogram/views/perspectiveprojection.h"

#include <QDialog>

class ChartImage;
class QCheckBox;
class QLabel;
class QSlider;

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget *parent = nullptr);

    PerspectiveControls Controls() const;
    // Lays out and draws the view.
    void FormResize();
    void CheckBox1Click();
    void AnsichtMouseDown(int x, int y);
    void AnsichtMouseMove(int x, int y);
    void AnsichtMouseUp();

    ChartImage *Ansicht;
    QSlider *TrackBar1;   // zoom
    QSlider *TrackBar2;   // height exaggeration
    QSlider *TrackBar3;   // azimuth
    QSlider *TrackBar4;   // elevation
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    QCheckBox *CheckBox1;
    QCheckBox *CheckBox2;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_drawing = false;
};

void ShowPerspektive();
