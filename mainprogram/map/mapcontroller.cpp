/*
 * Ties the map control of the main window to its menu entries, mouse and timers, and keeps the
 * drawn picture in step with the ticks of those entries. Every command reads the ticks through
 * ReadMapOptions, stores extent and mouse state in the shared mapState(), and redraws either the
 * whole map (KarteZeichnen, which may zoom to all data first) or only its content at the current
 * extent (KarteInhaltZeichnen). Mouse moves mark the nearest track point, fill the point panel and
 * ring the point on the map. A press followed by a release zooms, pans or measures by the mouse
 * mode. Commands are found by the object names of their entries in one table, which serves the
 * registries, RunCommand and ConnectCommands alike.
 */
#include "mainprogram/map/mapcontroller.h"

#include "mainprogram/competition/competitionstate.h"

#include "mainprogram/windowbase/handlerguard.h"
#include "mainprogram/geodata/elevationgrid.h"
#include "mainprogram/map/cursors.h"
#include "mainprogram/map/mapinteraction.h"
#include "mainprogram/map/mapsources.h"
#include "mainprogram/map/mapstate.h"
#include "mainprogram/geodata/waypointreader.h"
#include "mainprogram/map/windowprinting.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/mainformvalues.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/trackchecks.h"
#include "mainprogram/flight/translation.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

// Silver fill of the point panel once a point is marked.
const QColor PunktinfoBackground(192, 192, 192);
// Largest distance in km from the cursor at which a double click still edits the nearest waypoint.
constexpr double WaypointEditRangeKm = 1;
// Where a created position label sits in the client area; its x is also the right margin left free
// before the map in showPositionText.
const QPoint PositionTextAt(8, 170);

using Translate::T;

} // namespace

// A TImage gets the picture as it is, a QLabel as a pixmap; any other widget is left unchanged.
void SetControlPicture(QWidget *Control, const QImage &Picture)
{
    // The TImage test comes first, so a TImage that is also a QLabel takes the TImage path.
    if (auto *image = dynamic_cast<TImage *>(Control))
        image->setPicture(Picture);
    else if (auto *label = qobject_cast<QLabel *>(Control))
        label->setPixmap(QPixmap::fromImage(Picture));
}

// The controller is a child of Form and is destroyed with it; the MapView callbacks below capture
// this and so live no longer than the controller.
MapController::MapController(QWidget *Form, MapView *Karte)
    : QObject(Form)
    , m_form(Form)
    , m_karte(Karte)
{
    // Without a given map, the form's child named "Karte" is used; failing that, a new MapView is
    // made on the form.
    if (!m_karte)
        m_karte = Form ? Form->findChild<MapView *>(QStringLiteral("Karte")) : nullptr;
    if (!m_karte)
        m_karte = new MapView(Form);
    InstallMapViewReaders();
    // Each callback is a thin forward: the map control reports raw mouse input and all decisions
    // are taken in the handlers below.
    m_karte->OnMouseMove = [this](int x, int y) { KarteMouseMove(x, y); };
    m_karte->OnMouseDown = [this](int x, int y) { KarteMouseDown(x, y); };
    m_karte->OnMouseUp = [this](int x, int y) { KarteMouseUp(x, y); };
    m_karte->OnDoubleClick = [this] { KarteDblClick(); };
    m_karte->OnWheel = [this](bool down) {
        if (down)
            FormMouseWheelDown();
        else
            FormMouseWheelUp();
    };
    // The pop-up menu opens only after KarteZeichnen has set PopupAutoPopup; before the first full
    // drawing a right click does nothing.
    m_karte->OnContextMenu = [this](QPoint global) {
        auto *menu = control<QMenu>("PopupMenu1");
        if (menu && mapState().PopupAutoPopup)
            menu->popup(global);
    };
    // Looked up once here, as eventFilter compares against it; its later look-ups go by name.
    m_punktinfo = control<QWidget>("Punktinfo");
    if (m_punktinfo)
        m_punktinfo->installEventFilter(this);
    // The IGC text list marks the fix of the line chosen by a click or a key.
    if (auto *list = control<QAbstractItemView>("ListBox1")) {
        // Both the list and its viewport are watched, since clicks land on the viewport and keys
        // on the list.
        m_textList = list;
        m_textListViewport = list->viewport();
        list->installEventFilter(this);
        list->viewport()->installEventFilter(this);
    }
    // The window's client area: where the map lies, the texts written "on the
    // window" go and the mouse outside the map is followed.
    m_client = m_karte->parentWidget() ? m_karte->parentWidget() : m_form.data();
    // Mouse tracking lets the client area report moves without a pressed button, which
    // FormMouseMove turns into the "outside the map" text.
    if (m_client) {
        m_client->installEventFilter(this);
        m_client->setMouseTracking(true);
        // The measuring label belongs to the map; a window without one gets it.
        if (!control<QLabel>("lbEntf")) {
            // Created hidden; KarteMouseDown shows it in measure mode and KarteMouseUp hides it
            // again.
            auto *measure = new QLabel(m_client);
            measure->setObjectName(QStringLiteral("lbEntf"));
            measure->hide();
        }
    }
}

// Searches the whole widget tree of the form by object name, so nested controls are found too;
// nullptr once the form is gone or when no child of that type has the name.
template <class T> T *MapController::control(const char *name) const
{
    return m_form ? m_form->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

QAction *MapController::action(const char *name) const
{
    return control<QAction>(name);
}

// An entry the window lacks counts as not ticked.
bool MapController::ticked(const char *name) const
{
    const QAction *a = action(name);
    return a && a->isChecked();
}

// Makes the entry checkable first, so ticking works on entries the window defined as plain ones; a
// missing entry is skipped.
void MapController::setTicked(const char *name, bool on)
{
    if (QAction *a = action(name)) {
        a->setCheckable(true);
        a->setChecked(on);
    }
}

void MapController::setEnabled(const char *name, bool on)
{
    if (QAction *a = action(name))
        a->setEnabled(on);
}

void MapController::setVisible(const char *name, bool on)
{
    if (QAction *a = action(name))
        a->setVisible(on);
}

// With a BerechnenMenu the window's own enabling of that menu decides; only a window without it
// falls back to the count of loaded track points.
bool MapController::trackLoaded() const
{
    if (const auto *menu = control<QMenu>("BerechnenMenu"))
        return menu->isEnabled() && menu->menuAction()->isEnabled();
    return loadedFlight().TrackPointCount > 0;
}

// Every field but GelaendeEnabled, AuswertungUL2003Beilrode1Visible and TrackLoaded is the tick of
// the entry of the same name.
MapOptions MapController::ReadMapOptions() const
{
    MapOptions o;
    const QAction *relief = action("Gelaende");
    o.Gelaende = ticked("Gelaende");
    // GelaendeEnabled is the enabled state of the entry, not its tick; it decides whether terrain
    // data feed the position text and the point panel.
    o.GelaendeEnabled = relief && relief->isEnabled();
    o.Map = ticked("Map");
    o.Wegpunkte1 = ticked("Wegpunkte1");
    o.Luftraeume1 = ticked("Luftraeume1");
    o.Hoehe = ticked("Hoehe");
    o.Groundspeed = ticked("Groundspeed");
    o.Vario = ticked("Vario");
    o.schwarz = ticked("schwarz");
    o.TrLr = ticked("TrLr");
    o.freieStrecke1 = ticked("freieStrecke1");
    o.Dreieck1 = ticked("Dreieck1");
    o.FAIDreieck1 = ticked("FAIDreieck1");
    const QAction *beilrode = action("AuswertungUL2003Beilrode1");
    o.AuswertungUL2003Beilrode1Visible = beilrode && beilrode->isVisible();
    o.KarteGrau = ticked("KarteGrau");
    o.TrackLoaded = trackLoaded();
    return o;
}

QLabel *MapController::PositionLabel()
{
    // Found or made once and kept; later calls only raise it again above the list and score panel
    // it overlaps.
    if (!m_positionLabel) {
        m_positionLabel = control<QLabel>("MausPosition");
        if (!m_positionLabel && m_client) {
            m_positionLabel = new QLabel(m_client);
            m_positionLabel->setObjectName(QStringLiteral("MausPosition"));
            QFont f = m_positionLabel->font();
            f.setBold(true);
            m_positionLabel->setFont(f);
            QPalette pal = m_positionLabel->palette();
            pal.setColor(QPalette::WindowText, Qt::red);
            m_positionLabel->setPalette(pal);
            m_positionLabel->move(PositionTextAt);
            // On the window's colour, over the text list and the score panel
            // that share its place.
            m_positionLabel->setAutoFillBackground(true);
        }
    }
    if (m_positionLabel)
        m_positionLabel->raise();
    return m_positionLabel;
}

void MapController::showPositionText(const QString &text)
{
    QLabel *label = PositionLabel();
    if (!label)
        return;
    label->setText(text);
    label->adjustSize();
    // The line covers the panel up to the map, so that nothing of the text
    // list below it runs on after the text.
    const int panelWidth = m_karte->x() - label->x() - PositionTextAt.x();
    if (panelWidth > label->width())
        label->resize(panelWidth, label->height());
    label->show();
}

void MapController::showProgress(const QString &text)
{
    if (auto *label = control<QLabel>("LabelProgress")) {
        label->setText(text);
        label->show();
        // repaint, not update, so the text shows at once while drawing keeps the event loop busy.
        label->repaint();
    }
}

// ---------------------------------------------------------------- drawing

void MapController::clearMapPicture()
{
    // The picture size is stored in the state, so zooming, zone finding and extent fitting all
    // work with the size actually drawn.
    MapState &s = mapState();
    m_karte->show();
    // The track list shares the map's place.
    if (auto *list = control<QWidget>("CheckListBoxTrk"))
        list->hide();
    m_karte->ClearPicture();
    s.PictureWidth = m_karte->Picture().width();
    s.PictureHeight = m_karte->Picture().height();
}

void MapController::KarteZeichnen()
{
    MapState &s = mapState();
    // Cleared first so that a window without a track still shows an emptied map, as
    // KarteInhaltZeichnen returns at once then.
    clearMapPicture();

    const MapOptions options = ReadMapOptions();
    s.ReliefFlatland = ticked("KarteFlachland");
    // The colour model is worked out from the fresh ticks and the previous model.
    s.TrackColorModel = TrackColorModelOf(options, s.TrackColorModel);

    // The pending flag is consumed here, so a zoom to all data happens once per request
    // (Zoomalles1, ZoomWPTs1 or a resize).
    if (s.ZoomAllPending) {
        s.ZoomAllPending = false;
        const LoadedFlight &f = loadedFlight();
        const WaypointData &wpts = waypointData();
        std::vector<TLatLon> waypoints;
        // Waypoints and task points are taken from index 1 up to their counts, stopping early if
        // the list is shorter; index 0 is not used.
        for (int k = 1; k <= wpts.WptCount && k < static_cast<int>(wpts.WptList.size()); ++k)
            waypoints.push_back({wpts.WptList[k].Lat, wpts.WptList[k].Lon});
        // Without a track the view takes in the task points.
        const CompetitionState &task = competitionState();
        std::vector<TLatLon> taskPoints;
        for (int k = 1; k <= task.TaskPointCount && k < static_cast<int>(task.TaskPoints.size()); ++k)
            taskPoints.push_back({task.TaskPoints[k].Wpt.Lat, task.TaskPoints[k].Wpt.Lon});
        ZoomSources z;
        z.ToWaypoints = s.ZoomToWaypoints;
        z.Waypoints = &waypoints;
        z.TrackLat = f.TrackLat.data();
        z.TrackLon = f.TrackLon.data();
        z.TrackPointCount = f.TrackPointCount;
        z.TaskPoints = &taskPoints;
        // The waypoint flag is reset after it has been copied, so only the drawing started by
        // ZoomWPTs1 zooms to the waypoints.
        s.ZoomToWaypoints = false;
        // Nothing to zoom to keeps the extent as it is.
        if (const auto e = ZoomAllExtent(z, s.PictureWidth, s.PictureHeight))
            s.SetExtent(*e);
    }

    // Draws at the extent just set, or at the old one when nothing was found to zoom to.
    KarteInhaltZeichnen();

    s.PopupAutoPopup = true;
    s.MapDrawn = true;
    // The panel is transparent: until a point is marked it hides nothing of
    // the map; marking fills it with its silver background.
    if (auto *info = control<QWidget>("Punktinfo"))
        info->show();
    auto *legend = control<QWidget>("Farbkeil");
    // The legend is drawn and shown here only when it is hidden and terrain is ticked; a visible
    // one is redrawn by KarteInhaltZeichnen.
    if (legend && !legend->isVisible() && ticked("Gelaende")) {
        FarbkeilZeichnen();
        legend->show();
    }
    m_karte->update();
}

void MapController::KarteInhaltZeichnen()
{
    const LoadedFlight &f = loadedFlight();
    // No track points: the picture is left as it is and no progress text is shown.
    if (f.TrackPointCount < 1)
        return;
    MapState &s = mapState();
    showProgress(T(QStringLiteral("Karte zeichnen")));
    auto *legend = control<QWidget>("Farbkeil");
    const bool legendVisible = legend && legend->isVisible();
    // The legend is hidden while drawing and afterwards given back the visibility it had.
    if (legend)
        legend->hide();
    clearMapPicture();
    const MapOptions options = ReadMapOptions();
    MapDrawResult result;
    {
        // The canvas paints straight into the map's picture and lives only for this block; the
        // view is told to update at the end.
        MapCanvas canvas(&m_karte->Picture());
        MapDrawContext ctx{canvas, s.Projection(), options, s, f, mapSources(),
                           [this](const QString &text) { showProgress(text); }};
        result = DrawMapContent(ctx);
    }
    // Only a drawing that showed result legs changes the leg ticks and the leg labels; otherwise
    // both stay as they were.
    if (result.LegsShown) {
        tickLegs(result.LegsShown);
        applyLegTexts(result.LegTexts);
    }
    // The 3D entry is usable only when terrain is ticked and Direct3D is reported available.
    setEnabled("N3DPlotWelt1", options.Gelaende && mainFormValues().Direct3DAvailable);

    if (auto *label = control<QLabel>("LabelProgress"))
        label->hide();
    if (legend) {
        legend->setVisible(legendVisible);
        if (legendVisible)
            FarbkeilZeichnen();
    }
    m_karte->update();
}

void MapController::FarbkeilZeichnen()
{
    auto *legend = control<QWidget>("Farbkeil");
    if (!legend)
        return;
    // The legend is sized to the control and coloured from the relief colours of the map sources.
    SetControlPicture(legend, DrawColourLegend(legend->width(), legend->height(), mapSources().ReliefColors));
    legend->repaint();
}

// ---------------------------------------------------------------- zoom and modes

void MapController::Zoomalles1Click()
{
    // Stops Timer1 after drawing, so the timer's timeout (connected in ConnectCommands) leads to a
    // single zoom to all data.
    mapState().ZoomAllPending = true;
    KarteZeichnen();
    if (auto *timer = control<QTimer>("Timer1"))
        timer->stop();
}

void MapController::ZoomWPTs1Click()
{
    mapState().ZoomAllPending = true;
    mapState().ZoomToWaypoints = true;
    KarteZeichnen();
}

void MapController::Zoomout2x1Click()
{
    // Halves the scale by ZoomOut2x and redraws the content; the full KarteZeichnen path is not
    // taken.
    redrawAfterPan(ZoomOut2x(mapState().Extent()));
}

// Sets the new extent and redraws the content only: no zoom to all, legend logic or pop-up flag.
void MapController::redrawAfterPan(const MapExtent &e)
{
    mapState().SetExtent(e);
    KarteInhaltZeichnen();
}

void MapController::setMouseMode(MapMouseMode mode)
{
    setTicked("MouseZoom1", mode == MapMouseMode::Zoom);
    setTicked("MousePan1", mode == MapMouseMode::Pan);
    setTicked("Entfernungmessen1", mode == MapMouseMode::Measure);
    MapState &s = mapState();
    s.MouseMode = mode;
    // Only pan mode gets its own cursor; the other modes use cursor 0.
    s.MapCursor = mode == MapMouseMode::Pan ? crPan : 0;
    m_karte->setCursor(ScreenCursor(s.MapCursor));
}

void MapController::MouseZoom1Click() { setMouseMode(MapMouseMode::Zoom); }
void MapController::MousePan1Click() { setMouseMode(MapMouseMode::Pan); }
void MapController::Entfernungmessen1Click() { setMouseMode(MapMouseMode::Measure); }

// ---------------------------------------------------------------- layers and colours

void MapController::tickColour(const char *name, int setting)
{
    // Exactly one of the six colour entries ends ticked, the one named; a name outside the list
    // unticks all six.
    for (const char *entry : {"Hoehe", "Groundspeed", "Vario", "Drehrichtung", "schwarz", "TrLr"})
        setTicked(entry, qstrcmp(entry, name) == 0);
    // The setting numbers run 1 to 6 in the order of the handlers below.
    mapState().TrackColorSetting = setting;
    KarteInhaltZeichnen();
}

void MapController::HoeheClick() { tickColour("Hoehe", 1); }
void MapController::GroundspeedClick() { tickColour("Groundspeed", 2); }
void MapController::VarioClick() { tickColour("Vario", 3); }
void MapController::DrehrichtungClick() { tickColour("Drehrichtung", 4); }
void MapController::schwarzClick() { tickColour("schwarz", 5); }
void MapController::TrLrClick() { tickColour("TrLr", 6); }

void MapController::Wegpunkte1Click()
{
    setTicked("Wegpunkte1", !ticked("Wegpunkte1"));
    KarteInhaltZeichnen();
}

void MapController::Luftraeume1Click()
{
    setTicked("Luftraeume1", !ticked("Luftraeume1"));
    // LuftraumInfo1 is offered only while airspaces are ticked; MarkiertenLuftraum1 follows the
    // tick of LuftraumInfo1, not whether that entry is visible.
    setVisible("LuftraumInfo1", ticked("Luftraeume1"));
    setVisible("MarkiertenLuftraum1", ticked("LuftraumInfo1"));
    KarteInhaltZeichnen();
}

void MapController::LuftraumInfo1Click()
{
    setTicked("LuftraumInfo1", !ticked("LuftraumInfo1"));
    setVisible("MarkiertenLuftraum1", ticked("LuftraumInfo1"));
    KarteInhaltZeichnen();
}

void MapController::GelaendeClick()
{
    // Terrain and map exclude each other: with both ticked terrain wins and map is unticked;
    // otherwise terrain toggles and, when it ends ticked, map is unticked.
    if (ticked("Gelaende") && ticked("Map")) {
        setTicked("Gelaende", true);
        setTicked("Map", false);
    } else {
        setTicked("Gelaende", !ticked("Gelaende"));
        if (ticked("Gelaende"))
            setTicked("Map", false);
    }
    KarteInhaltZeichnen();
    // The legend is drawn before it is shown and its visibility follows the terrain tick.
    if (ticked("Gelaende"))
        FarbkeilZeichnen();
    if (auto *legend = control<QWidget>("Farbkeil"))
        legend->setVisible(ticked("Gelaende"));
}

void MapController::MapClick()
{
    auto *legend = control<QWidget>("Farbkeil");
    // The mirror of GelaendeClick: with both ticked map wins; otherwise map toggles and, when
    // ticked, terrain is unticked and the legend hidden.
    if (ticked("Gelaende") && ticked("Map")) {
        setTicked("Map", true);
        setTicked("Gelaende", false);
        if (legend)
            legend->hide();
    } else {
        setTicked("Map", !ticked("Map"));
        if (ticked("Map")) {
            setTicked("Gelaende", false);
            if (legend)
                legend->hide();
        }
    }
    KarteInhaltZeichnen();
}

void MapController::Neuzeichnen2Click()
{
    KarteInhaltZeichnen();
}

// ---------------------------------------------------------------- result legs

void MapController::applyLegTexts(const ResultLegTexts &texts)
{
    // Label1 to Label7 take the texts in slots 1 to 7; an unset slot leaves its label as it is, an
    // empty string clears it.
    for (int k = 1; k <= 7; ++k) {
        if (!texts.Label[k])
            continue;
        auto *label = control<QLabel>(qPrintable(QStringLiteral("Label%1").arg(k)));
        if (!label)
            continue;
        label->setText(*texts.Label[k]);
        // Only the first five labels get the plain 8-point font.
        if (k <= 5) {
            QFont font = label->font();
            font.setBold(false);
            font.setPointSize(8);
            label->setFont(font);
        }
    }
}

void MapController::WPToLabel(int Start, int Tp1, int Tp2, int Tp3, int Goal)
{
    const LoadedFlight &f = loadedFlight();
    ResultLegTexts texts;
    // Slot k takes point k−1 of this array: Start, Tp1, Tp2, Tp3 and Goal fill Label1 to Label5.
    const std::array<int, 5> points{Start, Tp1, Tp2, Tp3, Goal};
    for (int k = 1; k <= 5; ++k)
        texts.Label[k] = points[k - 1] >= 1 && points[k - 1] <= f.TrackPointCount
                             ? LegPointText(k, points[k - 1], f)
                             : QString();
    applyLegTexts(texts);
}

void MapController::tickLegs(std::optional<ResultLegKind> kind)
{
    // Comparing the optional with each kind makes std::nullopt untick all three.
    setTicked("Dreieck1", kind == ResultLegKind::Triangle);
    setTicked("FAIDreieck1", kind == ResultLegKind::Fai);
    setTicked("freieStrecke1", kind == ResultLegKind::Free);
}

void MapController::showLegs(ResultLegKind kind)
{
    tickLegs(kind);
    const MapSources &src = mapSources();
    // Any kind other than Triangle and Fai takes the free route.
    const MapRoute &route = kind == ResultLegKind::Triangle ? src.Triangle
                            : kind == ResultLegKind::Fai    ? src.Fai
                                                            : src.Free;
    MapState &s = mapState();
    ResultLegTexts texts;
    {
        MapCanvas canvas(&m_karte->Picture());
        const MapOptions options = ReadMapOptions();
        // Draws over the picture already there, without clearing it; there is no progress
        // callback.
        MapDrawContext ctx{canvas, s.Projection(), options, s, loadedFlight(), src, {}};
        texts = DrawResultLegs(ctx, route, kind);
    }
    applyLegTexts(texts);
    m_karte->update();
}

void MapController::Dreieck1Click() { showLegs(ResultLegKind::Triangle); }
void MapController::FAIDreieck1Click() { showLegs(ResultLegKind::Fai); }
void MapController::freieStrecke1Click() { showLegs(ResultLegKind::Free); }

void MapController::Neuzeichnen1Click()
{
    // The ticks are removed first, even when the entry is disabled and nothing is drawn.
    tickLegs(std::nullopt);
    const QAction *entry = action("Neuzeichnen1");
    if (entry && !entry->isEnabled())
        return;
    KarteZeichnen();
    ResultLegTexts empty;
    // All seven slots are set to empty strings, so every leg label is cleared.
    for (int k = 1; k <= 7; ++k)
        empty.Label[k] = QString();
    applyLegTexts(empty);
}

void MapController::MultipunktWeg1Click()
{
    MapState &s = mapState();
    {
        MapCanvas canvas(&m_karte->Picture());
        const MapOptions options = ReadMapOptions();
        MapDrawContext ctx{canvas, s.Projection(), options, s, loadedFlight(), mapSources(), {}};
        // Draws the multipoint route over the current picture; the next redraw of the content does
        // not keep it.
        DrawMultiRoute(ctx, mapSources().MultiRoute);
    }
    m_karte->update();
}

void MapController::DrawOverMap(const std::function<void(MapDrawContext &)> &Draw)
{
    MapState &s = mapState();
    {
        MapCanvas canvas(&m_karte->Picture());
        const MapOptions options = ReadMapOptions();
        MapDrawContext ctx{canvas, s.Projection(), options, s, loadedFlight(), mapSources(), {}};
        Draw(ctx);
    }
    m_karte->update();
}

// ---------------------------------------------------------------- mouse

void MapController::KarteMouseMove(int X, int Y)
{
    MapState &s = mapState();
    auto *airspaceTimer = control<QTimer>("TimerAirspace");
    // The airspace timer is stopped at every move and started again only while not dragging.
    if (airspaceTimer)
        airspaceTimer->stop();
    // Before the first full drawing no projection is set up, so moves are ignored.
    if (!s.MapDrawn)
        return;
    // The zone under the cursor decides both its shape and what KarteMouseUp does on release.
    const MapZone zone = MapZoneAt(X, Y, s.PictureWidth, s.PictureHeight, s.MapCursor);
    s.MouseZone = zone.Zone;
    m_karte->setCursor(ScreenCursor(zone.Cursor));

    const MapProjection p = s.Projection();
    const TLatLon pos = p.PositionOf(X, Y);
    s.MouseLat = pos.Lat;
    s.MouseLon = pos.Lon;
    const MapOptions options = ReadMapOptions();
    if (options.TrackLoaded) {
        // The terrain data are passed only when the terrain entry is enabled.
        showPositionText(MousePositionText(pos.Lat, pos.Lon, options.GelaendeEnabled ? &demData() : nullptr));
    }

    if (s.MapDragging) {
        // Zoom mode drags a box; pan and measure modes drag a line, and only measuring has lbEntf
        // to show the distance.
        if (s.MouseMode == MapMouseMode::Zoom) {
            m_karte->SetRubberBand(MapView::Band::Box, s.MouseDownPoint, QPoint(X, Y));
        } else {
            m_karte->SetRubberBand(MapView::Band::Line, s.MouseDownPoint, QPoint(X, Y));
            if (auto *label = control<QLabel>("lbEntf")) {
                label->setText(MeasureLabelText(s.MouseDownLat, s.MouseDownLon, s.MouseLat, s.MouseLon));
                label->adjustSize();
                // The label follows the cursor, 3 px right and 5 px up, in the coordinates of the
                // label's parent.
                label->move(m_karte->mapTo(label->parentWidget(), QPoint(X + 3, Y - 5)));
            }
        }
    } else {
        const LoadedFlight &f = loadedFlight();
        // Not dragging: the nearest track point is marked, but only when it is valid and not the
        // one already ringed, so a cursor resting near one point does not redraw the panel again
        // and again.
        s.MarkedPoint = NearestTrackPoint(f, s.MouseLat, s.MouseLon);
        if (s.MarkedPoint != s.RingedPoint && s.MarkedPoint >= 1) {
            Markieren(s.MarkedPoint);
            // A point can become the start only before the flight's last point, or when no last
            // point is set (0); it can become the end only after the first point.
            setEnabled("TrackpunktistAnfang1", s.MarkedPoint < f.FlightLastPoint || f.FlightLastPoint == 0);
            setEnabled("TRackpunktistEnde1", s.MarkedPoint > f.FlightFirstPoint);
        }
        if (airspaceTimer)
            airspaceTimer->start();
    }
    s.MouseLastPoint = QPoint(X, Y);
}

void MapController::FormMouseMove()
{
    if (!trackLoaded())
        return;
    // Shown only with a track loaded.
    showPositionText(T(QStringLiteral("Maus außerhalb des Kartenbereichs")) + QString(18, QLatin1Char(' ')));
}

void MapController::KarteMouseDown(int X, int Y)
{
    MapState &s = mapState();
    // The measure mark and label are set on every press in measure mode, even one that is ignored
    // or that comes without a track.
    if (s.MouseMode == MapMouseMode::Measure) {
        if (auto *label = control<QLabel>("lbEntf")) {
            label->clear();
            label->move(m_karte->mapTo(label->parentWidget(), QPoint(X + 3, Y - 5)));
            label->show();
        }
        m_karte->SetMeasureMark(QPoint(X, Y));
    }
    // A press right after a double-click edit starts no drag; the flag is reset, so only that one
    // press is skipped.
    if (s.IgnoreNextMapMouseDown) {
        s.IgnoreNextMapMouseDown = false;
        return;
    }
    if (!trackLoaded())
        return;
    s.MapDragging = true;
    // Down and last point start equal, so a release without a move is too small a drag.
    s.MouseDownPoint = s.MouseLastPoint = QPoint(X, Y);
    const TLatLon pos = s.Projection().PositionOf(X, Y);
    s.MouseDownLat = pos.Lat;
    s.MouseDownLon = pos.Lon;
}

void MapController::KarteMouseUp(int, int)
{
    MapState &s = mapState();
    // Ends every drag, and its band and label, whatever comes next.
    s.MapDragging = false;
    if (auto *label = control<QLabel>("lbEntf"))
        label->hide();
    m_karte->SetRubberBand(MapView::Band::None);
    // Inside the map a drag that is too small, comes before the first drawing sets PopupAutoPopup,
    // or starts on the top row or left column changes nothing.
    if (s.MouseZone == MapZoneInside) {
        if (!DragLargeEnough(s.MouseDownPoint, s.MouseLastPoint) || !s.PopupAutoPopup || s.MouseDownPoint.x() == 0
            || s.MouseDownPoint.y() == 0)
            return;
        if (s.MapDrawn) {
            // DragExtent may return no extent; the content is redrawn all the same at the old one.
            const auto e = DragExtent(s.MouseMode, s.Projection(), s.MouseDownPoint, s.MouseLastPoint);
            if (e)
                s.SetExtent(*e);
        }
        KarteInhaltZeichnen();
        return;
    }
    // A release in any other zone pans the extent toward that zone.
    if (s.MapDrawn)
        redrawAfterPan(PanToZone(s.Extent(), s.MouseZone));
}

void MapController::KarteDblClick()
{
    MapSources &src = mapSources();
    MapState &s = mapState();
    const WaypointData &wpts = waypointData();
    // No waypoints loaded: nothing to edit.
    if (wpts.WptCount <= 0)
        return;
    double angle = 0;
    const int nearest = NearestWaypoint(wpts.WptList, wpts.WptCount, s.MouseLat, s.MouseLon, angle);
    // Example: an angle of 0.0001 times an Earth radius of about 6371 km gives about 0.64 km,
    // under 1 km, so that waypoint is edited.
    if (nearest < 1 || angle * EarthRadiusKm >= WaypointEditRangeKm)
        return;
    // The edit hook is optional; without it only the redraw follows.
    if (src.EditWaypoint)
        src.EditWaypoint(nearest);
    s.IgnoreNextMapMouseDown = true;
    KarteZeichnen();
}

void MapController::FormMouseWheelDown()
{
    // The wheel does nothing while the map is hidden or no track is loaded.
    if (!m_karte->isVisible() || !trackLoaded())
        return;
    redrawAfterPan(WheelZoom(mapState().Extent(), true));
}

void MapController::FormMouseWheelUp()
{
    if (!m_karte->isVisible() || !trackLoaded())
        return;
    redrawAfterPan(WheelZoom(mapState().Extent(), false));
}

void MapController::ForgetMarks()
{
    // Only a label this controller found or made is cleared; PositionLabel is not called here, so
    // no label is made.
    if (m_positionLabel) {
        m_positionLabel->clear();
        m_positionLabel->hide();
    }
    // The panel shows nothing until the next point is marked.
    if (auto *info = control<QWidget>("Punktinfo"))
        SetControlPicture(info, QImage());
    if (auto *sign = control<QWidget>("ASVerlInfo"))
        sign->hide();
    m_karte->SetRing(std::nullopt);
    // Reset to 0 so the next move marks a point again, even the one ringed before.
    mapState().RingedPoint = 0;
}

void MapController::Markieren(int Index)
{
    const LoadedFlight &f = loadedFlight();
    // Indices outside 1 to TrackPointCount are ignored; index 0 is never a point.
    if (Index < 1 || Index > f.TrackPointCount)
        return;
    MapState &s = mapState();
    const MapOptions options = ReadMapOptions();

    if (auto *info = control<QWidget>("Punktinfo")) {
        CanvasFont font;
        font.Family = translation().LanguageFontName;
        const QFont qfont = MapCanvas::QtFont(font);
        const QFontMetrics metrics(qfont);
        const std::vector<PointInfoLine> lines = PointInfoLines(f, Index, options.GelaendeEnabled);
        // The panel grows to its texts as this font draws them, keeping its
        // lower right corner (the corner of the map it sits in).
        QSize needed(0, 0);
        for (const PointInfoLine &line : lines) {
            needed.setWidth(std::max(needed.width(), 2 * PointInfoTextX + metrics.horizontalAdvance(line.Text.trimmed())));
            needed.setHeight(std::max(needed.height(), line.Y + metrics.height() + 2));
        }
        // The panel only grows, never shrinks, so it keeps the largest size any point needed.
        const QSize size = info->size().expandedTo(needed);
        if (size != info->size())
            info->setGeometry(QRect(info->geometry().bottomRight() - QPoint(size.width() - 1, size.height() - 1), size));
        // At least 1×1, so an image can be made even for a panel of zero size.
        QImage panel(std::max(1, info->width()), std::max(1, info->height()), QImage::Format_RGB32);
        panel.fill(PunktinfoBackground);
        {
            QPainter p(&panel);
            p.setFont(qfont);
            // Red text on grey terrain, blue otherwise.
            p.setPen(options.KarteGrau && options.Gelaende ? Qt::red : Qt::blue);
            const int ascent = p.fontMetrics().ascent();
            for (const PointInfoLine &line : lines)
                p.drawText(PointInfoTextX, line.Y + ascent, line.Text);
        }
        SetControlPicture(info, panel);
    }

    // The ring goes at the point's pixel under the current projection; RingedPoint lets
    // KarteMouseMove skip marking it again.
    const QPoint px = s.Projection().xy(f.TrackLon[Index], f.TrackLat[Index]);
    m_karte->SetRing(px);
    s.RingedPoint = Index;

    if (auto *sign = control<QWidget>("ASVerlInfo")) {
        if (f.TrackInAirspace[Index]) {
            // The sign is placed beside the ring: 5 px right of the point in map x, 10 px above
            // it.
            sign->move(m_karte->x() + px.x() + 5, px.y() - 10);
            sign->show();
        } else {
            sign->hide();
        }
    }

    if (ticked("ZeigemarkiertenPunktinIGCFile1")) {
        if (auto *list = control<QAbstractItemView>("ListBox1")) {
            // The B record line numbers count from 1 and the rows from 0; a line outside the
            // list's rows selects nothing.
            const int row = f.BRecordLineNumbers[s.RingedPoint] - 1;
            if (row >= 0 && row < list->model()->rowCount())
                list->setCurrentIndex(list->model()->index(row, 0));
        }
    }
}

void MapController::Punkt()
{
    auto *list = control<QAbstractItemView>("ListBox1");
    if (!list)
        return;
    // The current row is mapped to its fix; rows that are no fix are not marked, nor is anything
    // before the map is first drawn.
    const int fix = FixOfTextLine(loadedFlight(), list->currentIndex().row());
    if (fix >= 1 && mapState().MapDrawn)
        Markieren(fix);
}

void MapController::ZeigemarkiertenPunktinIGCFile1Click()
{
    setTicked("ZeigemarkiertenPunktinIGCFile1", !ticked("ZeigemarkiertenPunktinIGCFile1"));
}

void MapController::PunktinfoMouseDown(QPoint P)
{
    // The press point, in the panel's own coordinates, is kept for the release.
    m_punktinfoDown = P;
}

void MapController::PunktinfoMouseUp(QPoint P)
{
    if (auto *info = control<QWidget>("Punktinfo"))
        info->move(info->pos() + (P - m_punktinfoDown));
}

// ---------------------------------------------------------------- size

void MapController::MapResized()
{
    // Set even when nothing is drawn now, so the next KarteZeichnen fits the extent to the new
    // size.
    mapState().ZoomAllPending = true;
    if (trackLoaded() && m_karte->isVisible())
        KarteZeichnen();
    if (ticked("Gelaende"))
        FarbkeilZeichnen();
}

// ---------------------------------------------------------------- printing

void MapController::DruckereinrichtenClick()
{
    ::DruckereinrichtenClick(m_form);
}

void MapController::DruckenClick()
{
    ::DruckenClick(m_form);
}

// ---------------------------------------------------------------- commands

namespace {

// One table row: the object name of an entry and the member it runs.
struct CommandEntry {
    const char *Name;
    void (MapController::*Handler)();
};

// The map's menu entries and the handlers their commands run.
const std::vector<CommandEntry> &commandTable()
{
    // "NeuZeichnen3" runs the same handler as "Neuzeichnen2".
    static const std::vector<CommandEntry> table{
        {"Zoomalles1", &MapController::Zoomalles1Click},
        {"ZoomWPTs1", &MapController::ZoomWPTs1Click},
        {"Zoomout2x1", &MapController::Zoomout2x1Click},
        {"MouseZoom1", &MapController::MouseZoom1Click},
        {"MousePan1", &MapController::MousePan1Click},
        {"Entfernungmessen1", &MapController::Entfernungmessen1Click},
        {"Hoehe", &MapController::HoeheClick},
        {"Groundspeed", &MapController::GroundspeedClick},
        {"Vario", &MapController::VarioClick},
        {"Drehrichtung", &MapController::DrehrichtungClick},
        {"schwarz", &MapController::schwarzClick},
        {"TrLr", &MapController::TrLrClick},
        {"Wegpunkte1", &MapController::Wegpunkte1Click},
        {"Luftraeume1", &MapController::Luftraeume1Click},
        {"LuftraumInfo1", &MapController::LuftraumInfo1Click},
        {"Gelaende", &MapController::GelaendeClick},
        {"Map", &MapController::MapClick},
        {"Neuzeichnen2", &MapController::Neuzeichnen2Click},
        {"NeuZeichnen3", &MapController::Neuzeichnen2Click},
        {"Dreieck1", &MapController::Dreieck1Click},
        {"FAIDreieck1", &MapController::FAIDreieck1Click},
        {"freieStrecke1", &MapController::freieStrecke1Click},
        {"Neuzeichnen1", &MapController::Neuzeichnen1Click},
        {"ZeigemarkiertenPunktinIGCFile1", &MapController::ZeigemarkiertenPunktinIGCFile1Click},
        {"MultipunktWeg1", &MapController::MultipunktWeg1Click},
        {"Druckereinrichten1", &MapController::DruckereinrichtenClick},
        {"Drucken1", &MapController::DruckenClick},
    };
    // Built once on first use; all three ways of reaching commands below read this same table in
    // this order.
    return table;
}

} // namespace

std::vector<MapController::Command> MapController::Commands()
{
    std::vector<Command> commands;
    for (const CommandEntry &e : commandTable())
        commands.push_back({e.Name, [this, h = e.Handler] { (this->*h)(); }});
    return commands;
}

std::vector<const char *> MapController::CommandNames()
{
    std::vector<const char *> names;
    for (const CommandEntry &e : commandTable())
        names.push_back(e.Name);
    return names;
}

bool MapController::RunCommand(const QString &Name)
{
    // Names are compared exactly, case included; the first match runs and an unknown name runs
    // nothing.
    for (const CommandEntry &e : commandTable())
        if (Name == QLatin1String(e.Name)) {
            (this->*e.Handler)();
            return true;
        }
    return false;
}

void MapController::ConnectCommands()
{
    // Entries the window lacks are skipped and ones already connected are not connected twice, so
    // calling again after adding entries connects only the new ones.
    for (Command &c : Commands()) {
        QAction *a = action(c.ActionName);
        if (!a || m_connected.contains(a))
            continue;
        m_connected.insert(a);
        // Example: an unticked entry is clicked, Qt ticks it and passes true; the lambda unticks
        // it again, and a toggling handler such as Wegpunkte1Click reads "not ticked" and ticks it
        // itself.
        connect(a, &QAction::triggered, this, guarded([a, run = std::move(c.Run)](bool checked) {
            // A checkable entry has toggled itself already; the handler
            // decides the tick from the state before the click.
            if (a->isCheckable())
                a->setChecked(!checked);
            run();
        }));
    }
    auto *timer = control<QTimer>("Timer1");
    if (timer && !m_connected.contains(timer)) {
        m_connected.insert(timer);
        // Each timeout runs Zoomalles1Click, which stops the timer again.
        connect(timer, &QTimer::timeout, this, guarded([this] { Zoomalles1Click(); }));
    }
}

bool MapController::eventFilter(QObject *Watched, QEvent *Event)
{
    // The list is matched by QPointer, so a list already destroyed never matches.
    if (Watched == m_client && Event->type() == QEvent::MouseMove) {
        FormMouseMove();
    } else if (Watched && (Watched == m_textList.data() || Watched == m_textListViewport.data())) {
        // Releases only, so the mark follows a click or key once it is done and the current row
        // has moved.
        if (Event->type() == QEvent::KeyRelease || Event->type() == QEvent::MouseButtonRelease)
            Punkt();
    } else if (m_punktinfo && Watched == m_punktinfo) {
        if (Event->type() == QEvent::MouseButtonPress)
            PunktinfoMouseDown(static_cast<QMouseEvent *>(Event)->position().toPoint());
        else if (Event->type() == QEvent::MouseButtonRelease)
            PunktinfoMouseUp(static_cast<QMouseEvent *>(Event)->position().toPoint());
    }
    // Every event is passed on; the filter watches but never swallows.
    return QObject::eventFilter(Watched, Event);
}
