/*
 * Connects the airspace data to the main window through three registered commands.
 * AirspacePunkteStep runs the airspace check over the loaded flight behind a progress bar, hiding
 * the colour legend meanwhile and restoring it afterwards. TimerAirspaceStep finds the smallest
 * airspace under the mouse, hands a copy to the upload window, hatches its pixel polygon as a map
 * overlay and draws its name, limits and class into the ASInfo image beside the cursor. The
 * highlighted index in the map state and the polygon in airspaceWindowState are set and cleared
 * together, both here and in ForgetAirspaceInfo.
 */
#include "mainprogram/mainwindow/airspacewindow.h"

#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/windowbase/registry.h"
#include "mainprogram/flight/settingskeys/global.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/geodata/airspaces.h"
#include "mainprogram/mainwindow/mainform.h"
#include "mainprogram/map/mapcanvas.h"
#include "mainprogram/map/mapstate.h"
#include "mainprogram/map/mapview.h"
#include "mainprogram/map/timage.h"
#include "mainprogram/varios/uploadairspace.h"
#include "platform/prompt.h"
#include "platform/rtl.h"

#include <algorithm>
#include <QAction>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <cmath>

namespace {

constexpr char CheckText[] = "Prüfe Luftraumverletzungen";
constexpr char InsideText[] = "Trackpunkte in Lufträumen";
const QColor HatchRed(255, 0, 0);
const QColor WarningRed(255, 0, 0);
// The box beside the cursor: text inset and distance from the cursor.
constexpr int InfoInset = 5;
constexpr int InfoOffset = 10;

using Translate::T;

// Gives the main form's map control as a MapView, or null when there is no form or the
// dynamic_cast finds a control of another type.
MapView *karte()
{
    TMainForm *f = MainForm();
    return f ? dynamic_cast<MapView *>(static_cast<QWidget *>(f->Karte)) : nullptr;
}

// The Window colour is drawn only with setAutoFillBackground on, which is why both are set before
// the count is written.
void showInsideCount(int count)
{
    TMainForm *f = MainForm();
    if (!f || !f->Label4)
        return;
    QLabel *label = f->Label4;
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, WarningRed);
    label->setPalette(pal);
    label->setAutoFillBackground(true);
    label->setText(T(InsideText) + QStringLiteral(": ") + QString::number(count));
    label->show();
}

void AirspacePunkteStep()
{
    LoadedFlight &flight = loadedFlight();
    const AirspaceData &airspaces = airspaceData();
    using namespace SettingsKeys;
    const bool on = settingsObjects().MainSettingsIni.ReadBool(QLatin1String(Global::Section),
                                                               QLatin1String(Global::AirspaceCheck), false);
    // With the check off, no airspaces or no track, AirspacePunkte is still called, with false;
    // the progress display and the count are skipped.
    if (!on || airspaces.AirspaceCount <= 0 || flight.TrackPointCount <= 0) {
        ::AirspacePunkte(flight, airspaces, false);
        return;
    }

    TMainForm *f = MainForm();
    QWidget *legend = f ? f->Farbkeil : nullptr;
    // The legend's visibility is remembered, so it comes back afterwards only if it was showing
    // before.
    const bool legendVisible = legend && legend->isVisible();
    if (legend)
        legend->hide();
    ShowMainProgress(T(CheckText), 0);
    if (f)
        f->repaint();
    auto *bar = MainControl<QProgressBar>(QStringLiteral("ProgressBar1"));
    int inside = 0;
    QString error;
    try {
        // The callback gets a percentage, and repainting the bar by hand is what makes progress
        // visible while the check runs.
        inside = ::AirspacePunkte(flight, airspaces, true, [bar](int percent) {
            if (bar) {
                bar->setValue(percent);
                bar->repaint();
            }
        });
    } catch (const rtl::EConvertError &e) {
        // A limit no reader let through; the fixes keep their earlier state.
        error = e.message();
    }
    // The progress line is hidden and the legend restored before any error message is shown.
    HideMainProgress();
    if (legend)
        legend->setVisible(legendVisible);
    if (!error.isEmpty()) {
        rtl::ErrorMessage(error);
        return;
    }
    // Only a positive count shows the red label; with zero, Label4 is left as it was.
    if (inside > 0)
        showInsideCount(inside);
}

// Fewer than three points cannot enclose an area, so the overlay is cleared instead; otherwise the
// polygon is copied into the lambda that the view keeps for painting.
void hatch(MapView *view, const std::vector<QPoint> &polygon)
{
    if (!view)
        return;
    if (polygon.size() < 3) {
        view->SetExtraOverlay({});
        return;
    }
    const QPolygon shape(QList<QPoint>(polygon.begin(), polygon.end()));
    view->SetExtraOverlay([shape](QPainter &p) {
        p.setPen(QPen(HatchRed, 1));
        p.setBrush(QBrush(HatchRed, Qt::BDiagPattern));
        p.drawPolygon(shape);
    });
}

void fillInfoBox(TMainForm &f, const TAirspace &a, QPoint cursor)
{
    TImage *box = f.ASInfo;
    if (!box)
        return;
    const AirspaceInfoText text = AirspaceInfoLines(a);
    CanvasFont font;
    font.Color = a.Color;
    // The line spacing is the font's pixel size, and the three lines sit at InfoInset plus 0, 1
    // and 2 line heights.
    const int lineHeight = MapCanvas::QtFont(font).pixelSize();
    // Wide enough for the longest of the three lines as this font draws them
    // (a long name or class would otherwise be cut), high enough for the
    // descenders of the last one.
    const QFontMetrics metrics(MapCanvas::QtFont(font));
    const int textWidth = std::max({metrics.horizontalAdvance(text.Name), metrics.horizontalAdvance(text.Limits),
                                    metrics.horizontalAdvance(text.Class)});
    const int width = textWidth + 2 * InfoInset;
    // The box never shrinks below its current height. For example, a line height of 12, a metrics
    // height of 15 and an inset of 5 give 24 + 15 + 10 = 49.
    const int height = std::max(box->height(), 2 * lineHeight + metrics.height() + 2 * InfoInset);
    box->resize(width, height);
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        MapCanvas canvas(&picture);
        canvas.Font = font;
        canvas.TextOut(InfoInset, InfoInset, text.Name);
        canvas.TextOut(InfoInset, lineHeight + InfoInset, text.Limits);
        canvas.TextOut(InfoInset, 2 * lineHeight + InfoInset, text.Class);
    }
    box->setPicture(picture);
    // Without a map control, the area of the box's parent is used as the map rectangle.
    const QRect map = f.Karte ? f.Karte->geometry() : QRect(QPoint(), box->parentWidget()->size());
    box->move(AirspaceInfoBoxPosition(map, cursor, box->size()));
    box->raise();
    box->update();
}

void TimerAirspaceStep()
{
    TMainForm *f = MainForm();
    if (!f)
        return;
    if (f->TimerAirspace)
        f->TimerAirspace->stop();
    const QAction *airspaces = MainMenuEntry("Luftraeume1");
    // Runs only while the airspace layer is ticked and enabled and the info entry is ticked;
    // otherwise the earlier highlight is left untouched.
    if (!(airspaces && airspaces->isChecked() && airspaces->isEnabled() && MainMenuTicked("LuftraumInfo1")))
        return;

    MapState &s = mapState();
    const AirspaceData &data = airspaceData();
    // Airspace indices start at 1, so a result below 1 means there is no airspace at the mouse
    // position.
    const int best = SmallestAirspaceAt(data, {s.MouseLat, s.MouseLon});
    // An empty TAirspace clears the upload record when the cursor is over no airspace.
    uploadAirspace().MarkedAirspace = best >= 1 ? data.AirspaceList[best] : TAirspace{};
    if (QAction *upload = MainMenuEntry("MarkiertenLuftraum1"))
        upload->setEnabled(best >= 1);
    if (f->ASInfo)
        f->ASInfo->setVisible(best >= 1);

    MapView *view = karte();
    AirspaceWindowState &state = airspaceWindowState();
    // The old highlight is always removed before a new one is drawn, even when the same airspace
    // is still under the cursor.
    if (s.HighlightedAirspace > 0) {
        if (view)
            view->SetExtraOverlay({});
        s.HighlightedAirspace = 0;
        state.HighlightPolygon.clear();
    }
    if (best < 1)
        return;
    const TAirspace &a = data.AirspaceList[best];
    const MapProjection projection = s.Projection();
    std::vector<QPoint> polygon = AirspacePixelPolygon(a, projection);
    hatch(view, polygon);
    // The cursor's pixel is computed from the stored mouse coordinates with the same projection as
    // the polygon, so the box and the hatching line up.
    fillInfoBox(*f, a, projection.xy(s.MouseLon, s.MouseLat));
    s.HighlightedAirspace = best;
    state.HighlightPolygon = std::move(polygon);
}

void MarkiertenLuftraum1Click()
{
    showWindow(QLatin1String(ShowRoutines::ShowUploadAirspace));
}

} // namespace

void ForgetAirspaceInfo()
{
    if (TMainForm *f = MainForm(); f && f->ASInfo)
        f->ASInfo->hide();
    if (MapView *view = karte())
        view->SetExtraOverlay({});
    mapState().HighlightedAirspace = 0;
    airspaceWindowState().HighlightPolygon.clear();
}

AirspaceWindowState &airspaceWindowState()
{
    static AirspaceWindowState state;
    return state;
}

// Each point is projected in floating point so that clipping happens before the cut to integers; a
// non-finite coordinate, such as one from an extent of zero width, gives an empty polygon.
std::vector<QPoint> AirspacePixelPolygon(const TAirspace &Airspace, const MapProjection &Projection, int Margin)
{
    // Never reads past the points actually stored, even when PointCount claims more.
    const int n = std::min<int>(Airspace.PointCount, static_cast<int>(Airspace.Points.size()));
    if (n <= 0 || Projection.Width <= 0 || Projection.Height <= 0)
        return {};
    const MapExtent &e = Projection.Extent;
    std::vector<QPointF> pts;
    pts.reserve(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        // As MapProjection::xy, before its cut to whole pixels.
        const TLatLon &q = Airspace.Points[static_cast<size_t>(k)];
        const QPointF p(Projection.Width * ((q.Lon - e.West) / (e.East - e.West)),
                        (1 - (q.Lat - e.South) / (e.North - e.South)) * Projection.Height);
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return {};
        pts.push_back(p);
    }
    // For example, an 800 by 600 map with a margin of 8 gives a clip area from (-8, -8) to (808,
    // 608).
    const QRectF area(-Margin, -Margin, Projection.Width + 2.0 * Margin, Projection.Height + 2.0 * Margin);
    std::vector<QPoint> out;
    for (const QPointF &p : ClipPolygonToRect(std::move(pts), area))
        out.emplace_back(static_cast<int>(std::trunc(p.x())), static_cast<int>(std::trunc(p.y())));
    return out;
}

QPoint AirspaceInfoBoxPosition(const QRect &Map, QPoint Cursor, QSize Box)
{
    // Each axis is checked on its own. For example, with the map at x 0 and 800 wide, cursor x 750
    // and a box 120 wide: 760 + 120 > 800, so x becomes 750 - 10 - 120 = 620.
    QPoint at = Map.topLeft() + Cursor + QPoint(InfoOffset, InfoOffset);
    if (at.x() + Box.width() > Map.x() + Map.width())
        at.setX(Map.x() + Cursor.x() - InfoOffset - Box.width());
    if (at.y() + Box.height() > Map.y() + Map.height())
        at.setY(Map.y() + Cursor.y() - InfoOffset - Box.height());
    return at;
}

AirspaceInfoText AirspaceInfoLines(const TAirspace &Airspace)
{
    // For example, "GND ", " FL100" and "D" give the lines "GND to FL100" and "Class D".
    return {Airspace.Name.trimmed(), Airspace.Lower.trimmed() + QStringLiteral(" to ") + Airspace.Upper.trimmed(),
            QStringLiteral("Class ") + QString(Airspace.Class).trimmed()};
}

// Binds the command names to the steps above; MarkiertenLuftraum1 is registered under a literal
// name rather than a MainCommands constant.
void registerAirspaceWindowCommands()
{
    registerCommand(QLatin1String(MainCommands::AirspacePunkte), &AirspacePunkteStep);
    registerCommand(QLatin1String(MainCommands::TimerAirspaceTimer), &TimerAirspaceStep);
    registerCommand(QStringLiteral("MarkiertenLuftraum1"), &MarkiertenLuftraum1Click);
}
