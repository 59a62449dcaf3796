#pragma once
// The window that shows the satellites of the loaded flight's F records,
// as a text list or as a chart.

#include "mainprogram/views/frecordchart.h"

#include <QDialog>

class ChartImage;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

class TFormFRecord : public QDialog {
    Q_OBJECT
public:
    explicit TFormFRecord(QWidget *parent = nullptr);

    // Fills the list and takes the two times (FormShow).
    void FillList();
    // Lays out the window and draws the chart (FormResize).
    void Redraw();

    QLabel *Label1;
    ChartImage *Image1;
    QListWidget *ListBox1;
    QRadioButton *RadioButtonText;
    QRadioButton *RadioButtonBild;
    QPushButton *BitBtnClose;
    QPushButton *bnPrint;

    void bnPrintClick();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

void ShowFRecord();
