/*
 * Builds the barogram dialog and wires its controls to the shared loaded flight and barogram
 * state. Radio buttons pick the series, and the popup menu and mouse drags zoom or pan the view;
 * each of these changes ends in Redraw. Redraw rebuilds the series only while the flight's
 * BaroReplot flag is set. It then lays out the controls, paints a fresh image for the ChartImage
 * and clears its cursor line. Mouse moves only place the cursor line and the point readout and do
 * not redraw the chart. Closing sets BaroReplot again, so the next opening rebuilds.
 */
#include "mainprogram/views/formbarogramm.h"

#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/views/barogramchart.h"
#include "mainprogram/views/chartimage.h"
#include "mainprogram/map/flightviewsources.h"
#include "mainprogram/views/viewwindows.h"
#include "platform/prompt.h"
#include "platform/rtl.h"

#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <algorithm>

namespace {

// A zoom drag of this many pixels or fewer counts as a click and is ignored; pan drags have no
// such lower limit.
constexpr int MinDragPixels = 20;

using Translate::T;

QRadioButton *makeRadio(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QRadioButton(text, parent);
    b->setObjectName(name);
    return b;
}

QAction *makeAction(QMenu *menu, const QString &name, const QString &text)
{
    QAction *a = menu->addAction(text);
    a->setObjectName(name);
    return a;
}

} // namespace

TFormBarogramm::TFormBarogramm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormBarogramm"));
    setWindowTitle(T(QStringLiteral("Extra Grafiken für")) + QLatin1Char(' ') + ApplicationTitle());
    resize(900, 560);

    Grafik = new ChartImage(this);
    Grafik->setObjectName(QStringLiteral("Grafik"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont titleFont = Label1->font();
    titleFont.setBold(true);
    Label1->setFont(titleFont);
    PointInfo = new QLabel(this);
    PointInfo->setObjectName(QStringLiteral("PointInfo"));
    PointInfo->setStyleSheet(QStringLiteral("color: red"));

    Baro = makeRadio(this, QStringLiteral("Baro"), QStringLiteral("Baro"));
    Vario = makeRadio(this, QStringLiteral("Vario"), QStringLiteral("Vario"));
    GSpeed = makeRadio(this, QStringLiteral("GSpeed"), QStringLiteral("GSpeed"));
    Heading = makeRadio(this, QStringLiteral("Heading"), QStringLiteral("Heading"));
    Baro->setChecked(true);
    for (QRadioButton *b : {Baro, Vario, GSpeed, Heading})
        connect(b, &QRadioButton::clicked, this, &TFormBarogramm::GraphClick);
    // ButtonExt is indexed from 1, so slot 0 stays null. Each button stays hidden until Redraw
    // finds that many extension channels in the flight.
    for (int k = 1; k <= MaxExtensions; ++k) {
        ButtonExt[k] = makeRadio(this, QStringLiteral("ButtonExt%1").arg(k), QStringLiteral("Ext%1").arg(k));
        ButtonExt[k]->hide();
        connect(ButtonExt[k], &QRadioButton::clicked, this, &TFormBarogramm::GraphClick);
    }

    ButtonGlatt = new QPushButton(QStringLiteral("Daten glätten"), this);
    ButtonGlatt->setObjectName(QStringLiteral("ButtonGlatt"));
    connect(ButtonGlatt, &QPushButton::clicked, this, &TFormBarogramm::ButtonGlattClick);
    ButtonFarbwechsel = new QPushButton(QStringLiteral("Farbe normal"), this);
    ButtonFarbwechsel->setObjectName(QStringLiteral("ButtonFarbwechsel"));
    // Stays hidden until a rebuild reports the colour button as shown.
    ButtonFarbwechsel->hide();
    connect(ButtonFarbwechsel, &QPushButton::clicked, this, &TFormBarogramm::ButtonFarbwechselClick);
    bnPrint = MakePrintButton(this);
    connect(bnPrint, &QPushButton::clicked, this, &TFormBarogramm::bnPrintClick);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu1"));
    Zoomin2x1 = makeAction(PopupMenu, QStringLiteral("Zoomin2x1"), QStringLiteral("Zoom in 2x"));
    Zoomout2x1 = makeAction(PopupMenu, QStringLiteral("Zoomout2x1"), QStringLiteral("Zoom out 2x"));
    Zoomalles1 = makeAction(PopupMenu, QStringLiteral("Zoomalles1"), QStringLiteral("Zoom alles"));
    Panrechts1 = makeAction(PopupMenu, QStringLiteral("Panrechts1"), QStringLiteral("Pan rechts"));
    Panlinks1 = makeAction(PopupMenu, QStringLiteral("Panlinks1"), QStringLiteral("Pan links"));
    PopupMenu->addSeparator();
    MausZoom1 = makeAction(PopupMenu, QStringLiteral("MausZoom1"), QStringLiteral("Maus Zoom"));
    MausPan1 = makeAction(PopupMenu, QStringLiteral("MausPan1"), QStringLiteral("Maus Pan"));
    // The group makes the two mouse modes exclusive. GrafikMouseUp checks MausPan1 to choose
    // between pan and zoom.
    auto *modes = new QActionGroup(this);
    for (QAction *a : {MausZoom1, MausPan1}) {
        a->setCheckable(true);
        modes->addAction(a);
    }
    MausZoom1->setChecked(true);
    // Zoom in and zoom all reset the chart cursor to the default, even while pan mode stays
    // checked; zoom out and the pans keep the cursor as it is.
    connect(Zoomin2x1, &QAction::triggered, this, [this] { BaroZoomIn(); ViewChanged(true); });
    connect(Zoomout2x1, &QAction::triggered, this, [this] { BaroZoomOut(); ViewChanged(false); });
    connect(Zoomalles1, &QAction::triggered, this, [this] { BaroZoomAll(); ViewChanged(true); });
    connect(Panrechts1, &QAction::triggered, this, [this] { BaroPanRight(); ViewChanged(false); });
    connect(Panlinks1, &QAction::triggered, this, [this] { BaroPanLeft(); ViewChanged(false); });
    connect(MausZoom1, &QAction::triggered, this, [this] { Grafik->unsetCursor(); });
    connect(MausPan1, &QAction::triggered, this, [this] { Grafik->setCursor(Qt::SizeHorCursor); });
    Grafik->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Grafik, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu->popup(Grafik->mapToGlobal(pos)); });

    // Only the left button starts or ends a drag; a right click goes to the context menu.
    connect(Grafik, &ChartImage::MousePressed, this, [this](int x, int, Qt::MouseButton b) {
        if (b == Qt::LeftButton)
            GrafikMouseDown(x);
    });
    connect(Grafik, &ChartImage::MouseReleased, this, [this](int x, int, Qt::MouseButton b) {
        if (b == Qt::LeftButton)
            GrafikMouseUp(x);
    });
    // Moves are forwarded whatever buttons are held, so the cursor line follows the mouse during a
    // drag as well.
    connect(Grafik, &ChartImage::MouseMoved, this, [this](int x, int, Qt::MouseButtons) { GrafikMouseMove(x); });
    connect(Grafik, &ChartImage::WheelTurned, this, &TFormBarogramm::GrafikWheel);

    // Every opening draws the flight afresh.
    loadedFlight().BaroReplot = true;
}

// A checked extension button gives Ext. Baro is the result when none of the other buttons is
// checked.
BaroGraph TFormBarogramm::CheckedGraph() const
{
    if (Vario->isChecked())
        return BaroGraph::Vario;
    if (GSpeed->isChecked())
        return BaroGraph::GSpeed;
    if (Heading->isChecked())
        return BaroGraph::Heading;
    for (int k = 1; k <= MaxExtensions; ++k)
        if (ButtonExt[k]->isChecked())
            return BaroGraph::Ext;
    return BaroGraph::Baro;
}

int TFormBarogramm::CheckedExtChannel() const
{
    for (int k = 1; k <= MaxExtensions; ++k)
        if (ButtonExt[k]->isChecked())
            return k;
    // When no extension button is checked, this falls back to the channel remembered in the
    // barogram state, or to 1 if that value is 0 or less.
    return barogrammState().BaroExtChannel > 0 ? barogrammState().BaroExtChannel : 1;
}

void TFormBarogramm::Redraw()
{
    LoadedFlight &lf = loadedFlight();
    BarogrammState &st = barogrammState();
    // Clamping comes first, so the view range is valid before both the rebuild and the drawing use
    // it.
    ClampBaroView();
    if (lf.BaroReplot) {
        // The rebuild takes the current caption and the colour button's visibility as inputs and
        // may change both, so both are read back afterwards.
        BaroRebuild r;
        r.Graph = CheckedGraph();
        r.ExtChannel = CheckedExtChannel();
        r.ColorModel = CurrentTrackColorModel();
        r.Caption = windowTitle();
        r.ColourButtonShown = !ButtonFarbwechsel->isHidden();
        RebuildBarogram(r);
        setWindowTitle(r.Caption);
        ButtonFarbwechsel->setVisible(r.ColourButtonShown);
        UpdateColourCaption();
        if (!r.ReportError.isEmpty())
            rtl::ErrorMessage(r.ReportError);
    }
    // Only the first IExtCount buttons are shown, and each is labelled with its channel code from
    // the flight.
    for (int k = 1; k <= MaxExtensions; ++k) {
        ButtonExt[k]->setVisible(k <= lf.IExtCount);
        if (k <= lf.IExtCount)
            ButtonExt[k]->setText(lf.IExtCode[k]);
    }
    // Layout must follow the visibility step, because it skips hidden extension buttons.
    LayoutControls();

    // The image takes the chart size set by the layout just above, so after a resize the picture
    // matches the widget.
    QImage image(Grafik->size(), QImage::Format_RGB32);
    DrawBarogram(image, CheckedGraph());
    // The "***" check keeps the notice from being appended again on each redraw of the same title.
    if (!st.Scale.Valid && !st.GraphTitle.contains(QLatin1String("***")))
        st.GraphTitle += QStringLiteral("  *** ") + T(QStringLiteral("keine Daten vorhanden")) + QStringLiteral(" ***");
    Label1->setText(st.GraphTitle);
    Grafik->Picture = image;
    // The old cursor line no longer matches the new picture, so it is removed until the next mouse
    // move.
    Grafik->SetCursorLine(-1, 0);
    Grafik->update();
}

void TFormBarogramm::LayoutControls()
{
    const int cw = width();
    const int ch = height();
    // The margins are 20 pixels at the sides and 40 at the top for the two rows of controls. The
    // 30 pixels left at the bottom hold PointInfo.
    Grafik->setGeometry(20, 40, std::max(cw - 40, 10), std::max(ch - 70, 10));
    // From the right edge, in the original's steps, wider where a caption
    // needs more room in this font.
    const int top = 4;
    // Puts w so it ends at least 6 pixels left of `right` and takes at least `step` pixels, then
    // returns its left x for the next control. With step 60, a 50-pixel hint lands at right-60 and
    // a 70-pixel hint lands at right-76.
    auto placeLeftOf = [top](QWidget *w, int right, int step) {
        const int width = w->sizeHint().width();
        const int x = right - std::max(step, width + 6);
        w->setGeometry(x, top, width, w->sizeHint().height());
        return x;
    };
    // Heading ends 6 pixels from the window edge, and its left edge is at least 86 pixels from
    // that edge.
    const int headingX = std::min(cw - 86, cw - Heading->sizeHint().width() - 6);
    Heading->setGeometry(headingX, top, Heading->sizeHint().width(), Heading->sizeHint().height());
    int x = placeLeftOf(GSpeed, headingX, 60);
    x = placeLeftOf(Vario, x, 60);
    const int baroX = placeLeftOf(Baro, x, 60);
    x = baroX;
    // Hidden extension buttons take no room, so the visible ones pack against Baro.
    for (int k = 1; k <= MaxExtensions; ++k)
        if (!ButtonExt[k]->isHidden())
            x = placeLeftOf(ButtonExt[k], x, 45);
    const int extLeft = x;
    // The second row ends above the graph, which starts at 40.
    const int row2 = std::min(top + Baro->sizeHint().height() + 1, 21);
    const int row2Height = 39 - row2;
    const QSize glatt = ButtonGlatt->sizeHint();
    ButtonGlatt->setGeometry(baroX - 110, row2, std::max(glatt.width(), 105), row2Height);
    const QSize farbe = ButtonFarbwechsel->sizeHint();
    ButtonFarbwechsel->setGeometry(ButtonGlatt->x() - std::max(farbe.width(), 115) - 6, row2,
                                   std::max(farbe.width(), 115), row2Height);
    bnPrint->setGeometry(cw - bnPrint->sizeHint().width() - 4, row2, bnPrint->sizeHint().width(), row2Height);
    // The title runs from x 20 to 10 pixels short of the leftmost radio button, and is at least
    // 100 pixels wide.
    Label1->setGeometry(20, 2, std::max(extLeft - 30, 100), 18);
    PointInfo->setGeometry(20, ch - 24, std::max(cw - 40, 10), 20);
}

void TFormBarogramm::UpdateColourCaption()
{
    // The caption names the colouring that a click switches to.
    ButtonFarbwechsel->setText(T(barogrammState().TurnColouring ? QStringLiteral("Farbe normal")
                                                                 : QStringLiteral("Farbe Drehrichtung")));
}

void TFormBarogramm::ViewChanged(bool resetCursor)
{
    if (resetCursor)
        Grafik->unsetCursor();
    Redraw();
}

void TFormBarogramm::GraphClick()
{
    // A different series needs a full rebuild, not just a repaint.
    loadedFlight().BaroReplot = true;
    Redraw();
}

void TFormBarogramm::ButtonGlattClick()
{
    LoadedFlight &lf = loadedFlight();
    // Smoothing needs at least three points. Below that, only the flags change, and PolarSmoothed
    // is shared with the polar window.
    if (lf.TrackPointCount >= 3)
        SmoothSeries(lf.TrackVario, lf.TrackPointCount);
    barogrammState().PolarSmoothed = true;
    lf.BaroReplot = true;
    Redraw();
}

void TFormBarogramm::ButtonFarbwechselClick()
{
    BarogrammState &st = barogrammState();
    // Colouring is toggled without setting BaroReplot, so Redraw repaints without rebuilding the
    // series.
    st.TurnColouring = !st.TurnColouring;
    UpdateColourCaption();
    Redraw();
}

void TFormBarogramm::bnPrintClick()
{
    PrintWindow(*this);
}

void TFormBarogramm::GrafikMouseDown(int x)
{
    m_downX = x;
    m_mouseDown = true;
}

void TFormBarogramm::GrafikMouseUp(int x)
{
    // Ignores a release that has no recorded left press.
    if (!m_mouseDown)
        return;
    m_mouseDown = false;
    const LoadedFlight &lf = loadedFlight();
    // With fewer than two points there is no view range to zoom or pan.
    if (lf.TrackPointCount < 2)
        return;
    const BaroGeometry g = BaroGeometryFor(Grafik->width(), Grafik->height());
    if (MausPan1->isChecked()) {
        if (g.AreaWidth <= 0)
            return;
        // Turns the drag into track points in proportion to the visible span. Dragging 100 pixels
        // over an 800-pixel area that shows 4000 points pans by 500 points. The product is widened
        // to 64 bits before the division.
        const int points = static_cast<int>(
            rtl::Div(int64_t(x - m_downX) * (lf.BaroViewLast - lf.BaroViewFirst), g.AreaWidth));
        BaroPanBy(points);
    } else {
        if (std::abs(x - m_downX) <= MinDragPixels)
            return;
        // Zooms to the track points under the press and release positions.
        BaroZoomToPoints(BaroPointAt(g, m_downX), BaroPointAt(g, x));
    }
    Redraw();
}

void TFormBarogramm::GrafikMouseMove(int x)
{
    const LoadedFlight &lf = loadedFlight();
    // Without a valid scale there are no point pixels, so the cursor line and readout are left
    // unchanged.
    if (lf.TrackPointCount < 2 || !barogrammState().Scale.Valid)
        return;
    const BaroGeometry g = BaroGeometryFor(Grafik->width(), Grafik->height());
    const int i = BaroPointAt(g, x);
    // The line is drawn at the pixel of the chosen track point rather than at the mouse x, so it
    // always marks an actual point.
    Grafik->SetCursorLine(BaroPointX(g, i, lf.BaroViewFirst, lf.BaroViewLast), g.AreaHeight);
    PointInfo->setText(BaroPointInfo(i, CheckedGraph()));
}

void TFormBarogramm::GrafikWheel(int notches)
{
    // Calls BaroWheel once per notch, passing true for notches turned down, then redraws once.
    for (int k = 0; k < std::abs(notches); ++k)
        BaroWheel(notches < 0);
    Redraw();
}

void TFormBarogramm::done(int result)
{
    // Flags a rebuild for the next opening however the dialog closes.
    loadedFlight().BaroReplot = true;
    QDialog::done(result);
}

void TFormBarogramm::showEvent(QShowEvent *event)
{
    // Translation comes before the colour caption and the first Redraw. Otherwise TranslateForm
    // could overwrite the caption that UpdateColourCaption sets.
    TranslateForm(translation().LanguageSection, this);
    UpdateColourCaption();
    QDialog::showEvent(event);
    Redraw();
}

void TFormBarogramm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Resizes before the window is shown do not redraw; showEvent does the first drawing.
    if (isVisible())
        Redraw();
}

void ShowBarogramm()
{
    // The form lives on the stack for the length of the modal run.
    TFormBarogramm form;
    CentreOnMainWindow(form);
    RunModal(form);
    // Sets the flag again after closing, whichever path the close took.
    loadedFlight().BaroReplot = true;
}
