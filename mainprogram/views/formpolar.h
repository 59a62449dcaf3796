#pragma once
// The polar window: velocity vectors or the speed polar as flown, one dot
// per fix of the barogram window's view.

#include "mainprogram/views/polarseries.h"

#include <QDialog>

class ChartImage;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

class TFormPolar : public QDialog {
    Q_OBJECT
public:
    explicit TFormPolar(QWidget *parent = nullptr);

    PolarMode Mode() const;
    // Recomputes when PolarReplot is set, then lays out and draws (FormResize).
    void Redraw();

    QLabel *Label1;
    ChartImage *Grafik;
    QRadioButton *ButtonPolGeschw;
    QRadioButton *ButtonPolare;
    QPushButton *ButtonPolGlatt;
    QPushButton *bnSmooth;
    QPushButton *bnPrint;
    QTimer *Timer1;

    void ButtonPolClick();
    void ButtonPolGlattClick();
    void bnSmoothClick();
    void bnPrintClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

void ShowPolar();
