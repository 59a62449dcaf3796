#pragma once
// The window "Statistik Zeitintervalle": a bar chart of the time steps
// between consecutive fixes of the loaded flight.

#include "mainprogram/views/intervalstatistics.h"

#include <QDialog>

class ChartImage;

class TFormStatistik : public QDialog {
    Q_OBJECT
public:
    explicit TFormStatistik(QWidget *parent = nullptr);

    // Counts and draws (FormResize).
    void Redraw();
    const IntervalHistogram &Histogram() const { return m_histogram; }

    ChartImage *Balkendiagramm;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    IntervalHistogram m_histogram;
};

void ShowStatistik();
