/*
 * Builds the polar chart dialog, which shows either speed against direction or the polar of the
 * loaded flight. Redraw computes the series only while the flight's PolarReplot flag is set. It
 * then lays out the controls from the print button leftwards and paints into the ChartImage. The
 * animation button starts a timer that runs the smoothing handler on each tick, so the series is
 * smoothed once more and redrawn every interval. Closing stops the timer and sets PolarReplot, so
 * the next opening computes afresh.
 */
#include "mainprogram/views/formpolar.h"

#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/views/barogramseries.h"
#include "mainprogram/views/chartimage.h"
#include "mainprogram/map/flightviewsources.h"
#include "mainprogram/views/viewwindows.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>

namespace {

constexpr int AnimationIntervalMs = 500;

using Translate::T;

} // namespace

TFormPolar::TFormPolar(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormPolar"));
    setWindowTitle(T(QStringLiteral("Polare Grafiken für")) + QLatin1Char(' ') + ApplicationTitle());
    resize(900, 560);

    Label1 = MakeCaptionLabel(this);
    // Kept hidden until the first Redraw shows it, together with its title.
    Label1->hide();
    Grafik = new ChartImage(this);
    Grafik->setObjectName(QStringLiteral("Grafik"));

    ButtonPolGeschw = new QRadioButton(QStringLiteral("Geschwindigkeit/Richtung"), this);
    ButtonPolGeschw->setObjectName(QStringLiteral("ButtonPolGeschw"));
    ButtonPolGeschw->setChecked(true);
    ButtonPolare = new QRadioButton(QStringLiteral("Polare"), this);
    ButtonPolare->setObjectName(QStringLiteral("ButtonPolare"));
    connect(ButtonPolGeschw, &QRadioButton::clicked, this, &TFormPolar::ButtonPolClick);
    connect(ButtonPolare, &QRadioButton::clicked, this, &TFormPolar::ButtonPolClick);

    ButtonPolGlatt = new QPushButton(QStringLiteral("Daten glätten"), this);
    ButtonPolGlatt->setObjectName(QStringLiteral("ButtonPolGlatt"));
    connect(ButtonPolGlatt, &QPushButton::clicked, this, &TFormPolar::ButtonPolGlattClick);
    bnSmooth = new QPushButton(QStringLiteral("Animation"), this);
    bnSmooth->setObjectName(QStringLiteral("bnSmooth"));
    connect(bnSmooth, &QPushButton::clicked, this, &TFormPolar::bnSmoothClick);
    bnPrint = MakePrintButton(this);
    connect(bnPrint, &QPushButton::clicked, this, &TFormPolar::bnPrintClick);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Each tick runs the same path as a click on the smoothing button.
    connect(Timer1, &QTimer::timeout, this, &TFormPolar::ButtonPolGlattClick);
    // Animation starts off at each opening, because the state is shared.
    polarState().PolarAnimation = false;

    // Every opening computes the series before its first drawing.
    loadedFlight().PolarReplot = true;
}

PolarMode TFormPolar::Mode() const
{
    return ButtonPolare->isChecked() ? PolarMode::Polar : PolarMode::SpeedDirection;
}

void TFormPolar::Redraw()
{
    PolarState &ps = polarState();
    // The first plot takes the current caption and may rewrite it, so the caption is read back
    // into the window title.
    if (loadedFlight().PolarReplot) {
        QString caption = windowTitle();
        PolarFirstPlot(Mode(), CurrentTrackColorModel(), caption);
        setWindowTitle(caption);
    }
    Label1->show();
    const int cw = width();
    const int ch = height();
    // The chart leaves 20 pixels at the sides and 30 at the top for the button row.
    Grafik->setGeometry(20, 30, std::max(cw - 40, 10), std::max(ch - 35, 10));
    // The print button sits in the top right corner; the other controls
    // line up to its left.
    const int printTop = 4;
    const int printWidth = bnPrint->sizeHint().width();
    bnPrint->setGeometry(cw - printWidth - printTop, printTop, printWidth, 22);
    int right = bnPrint->x() - 8;
    // Works right to left. The first control ends 8 pixels left of the print button, and each next
    // one ends 10 pixels left of the previous one. The label takes the room that remains from x
    // 20.
    for (QWidget *w : {static_cast<QWidget *>(bnSmooth), static_cast<QWidget *>(ButtonPolGlatt),
                       static_cast<QWidget *>(ButtonPolare), static_cast<QWidget *>(ButtonPolGeschw)}) {
        const int width = w->sizeHint().width();
        w->setGeometry(right - width, 4, width, 22);
        right -= width + 10;
    }
    Label1->setGeometry(20, 6, std::max(right - 20, 10), 20);

    QImage image(Grafik->size(), QImage::Format_RGB32);
    DrawPolar(image, Mode());
    // The "***" check keeps the notice from being appended on every redraw. This notice text is
    // not passed through T.
    if (!ps.YScale.Valid && !ps.Title.contains(QLatin1String("***")))
        ps.Title += QStringLiteral("  *** ") + QStringLiteral("keine Daten vorhanden") + QStringLiteral(" ***");
    Label1->setText(ps.Title);
    Grafik->Picture = image;
    Grafik->update();
}

void TFormPolar::ButtonPolClick()
{
    loadedFlight().PolarReplot = true;
    Redraw();
}

void TFormPolar::ButtonPolGlattClick()
{
    SmoothPolarSeries();
    // Sets the PolarSmoothed flag in the barogram state, which the barogram window's smoothing
    // also sets.
    barogrammState().PolarSmoothed = true;
    loadedFlight().PolarReplot = true;
    Redraw();
}

void TFormPolar::bnSmoothClick()
{
    PolarState &ps = polarState();
    ps.PolarAnimation = !ps.PolarAnimation;
    QPalette pal = bnSmooth->palette();
    // Yellow button text marks a running animation.
    if (ps.PolarAnimation) {
        Timer1->setInterval(AnimationIntervalMs);
        Timer1->start();
        pal.setColor(QPalette::ButtonText, Qt::yellow);
    } else {
        Timer1->stop();
        // Stopping restores the dialog's own palette for the button.
        pal = palette();
    }
    bnSmooth->setPalette(pal);
}

void TFormPolar::bnPrintClick()
{
    PrintWindow(*this);
}

void TFormPolar::done(int result)
{
    // The timer stops before the dialog closes, so no tick runs smoothing while it closes.
    Timer1->stop();
    polarState().PolarAnimation = false;
    loadedFlight().PolarReplot = true;
    QDialog::done(result);
}

void TFormPolar::showEvent(QShowEvent *event)
{
    TranslateForm(translation().LanguageSection, this);
    QDialog::showEvent(event);
    Redraw();
}

void TFormPolar::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (isVisible())
        Redraw();
}

void ShowPolar()
{
    TFormPolar form;
    CentreOnMainWindow(form);
    RunModal(form);
    // Sets the flag again after the modal run, so the next opening recomputes.
    loadedFlight().PolarReplot = true;
}
