/*
 * Shows the fix-interval histogram in a modal window. The constructor only builds the chart
 * control. Each showing of the window, and each resize while it is visible, counts the intervals
 * of the loaded flight again, fits the chart control to the window and draws the bar chart into an
 * image that it hands to that control.
 */
#include "mainprogram/views/formstatistik.h"

#include "mainprogram/flight/translation.h"
#include "mainprogram/views/chartimage.h"
#include "mainprogram/views/viewwindows.h"

#include <algorithm>

namespace {

using Translate::T;

} // namespace

TFormStatistik::TFormStatistik(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormStatistik"));
    resize(729, 489);
    Balkendiagramm = new ChartImage(this);
    Balkendiagramm->setObjectName(QStringLiteral("Balkendiagramm"));
}

void TFormStatistik::Redraw()
{
    m_histogram = CountIntervals();
    // Leaves an 8-pixel border on every side. The max keeps the chart at least 10 x 10 pixels, so
    // a window narrower than 26 pixels still gets a drawable image.
    Balkendiagramm->setGeometry(8, 8, std::max(width() - 16, 10), std::max(height() - 16, 10));
    QImage image(Balkendiagramm->size(), QImage::Format_RGB32);
    DrawIntervalChart(image, m_histogram, T(QStringLiteral("Anzahl")),
                      T(QStringLiteral("Abstand Timestamp")) + QStringLiteral(" [s]"));
    Balkendiagramm->Picture = image;
    Balkendiagramm->update();
}

void TFormStatistik::showEvent(QShowEvent *event)
{
    TranslateForm(translation().LanguageSection, this);
    setWindowTitle(T(QStringLiteral("Statistik Zeitintervalle")) + QStringLiteral("     ") + ApplicationTitle());
    QDialog::showEvent(event);
    Redraw();
}

void TFormStatistik::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (isVisible())
        Redraw();
}

void ShowStatistik()
{
    TFormStatistik form;
    CentreOnMainWindow(form);
    RunModal(form);
}
