/*
 * Reads the geodata (airspaces, waypoints, hotspots, the elevation model and the calibrated map),
 * lets the user choose their files, toggles the relief drawing options and supplies the relief and
 * raster-map layer steps of map drawing. A file choice writes its folder and name into the data
 * and the main settings store, runs the matching reader command and then redraws if a track is
 * loaded. The readers and option handlers keep their state in main-menu entries, through their
 * ticked and enabled flags, and in the shared map state. Commands and layer steps exist only after
 * registerGeodataCommands has run.
 */
#include "mainprogram/mainwindow/geodatacommands.h"

#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/windowbase/registry.h"
#include "mainprogram/flight/settingskeys/hoehendaten.h"
#include "mainprogram/flight/settingskeys/landkarte.h"
#include "mainprogram/flight/settingskeys/luftraum.h"
#include "mainprogram/flight/settingskeys/wegpunkte.h"
#include "mainprogram/flight/settingskeys/zeichnen.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/geodata/airspaces.h"
#include "mainprogram/mainwindow/airspacewindow.h"
#include "mainprogram/mainwindow/exportcommands.h"
#include "mainprogram/geodata/calibratedmap.h"
#include "mainprogram/geodata/elevationgrid.h"
#include "mainprogram/geodata/hotspotreader.h"
#include "mainprogram/mainwindow/mainform.h"
#include "mainprogram/map/mapcommands.h"
#include "mainprogram/map/mapcontroller.h"
#include "mainprogram/map/mapdrawing.h"
#include "mainprogram/map/mapsources.h"
#include "mainprogram/map/mapstate.h"
#include "mainprogram/view3d/terrainmesh.h"
#include "mainprogram/map/timage.h"
#include "mainprogram/geodata/waypointreader.h"
#include "platform/paths.h"
#include "platform/prompt.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <cstring>
#include <optional>

// reliefStep gives the 3D terrain Terrain3DSamples rows and columns, so the build fails unless
// that matches the 3D view's grid size.
static_assert(Terrain3DSamples == TerrainGridSize, "the relief samples the 3D view's grid");

namespace {

// The main form supplies this dialog's designed settings; chooseGeodataFile falls back to the
// title below when that title is empty.
constexpr char GeodataDialog[] = "OpenDialog3";
constexpr char GeodataDialogTitle[] = "Öffnen von Dateien für Lufträume, Landkarten und Höhenmodelle";
constexpr char AirInitText[] = "Initialisiere Lufträume";
constexpr char DemInitText[] = "Initialisiere DEM";
constexpr char MapInitText[] = "Lese Landkarte";
// rasterMapStep writes this after the map's path and name at the given canvas point when the map
// is too coarse for the extent.
constexpr char OverzoomedText[] = " overzoomed!!";
constexpr QPoint OverzoomedAt(30, 50);

// Relief entries a loaded grid enables.
constexpr const char *ReliefEntries[] = {"Gelaende", "Hoehenlinien", "Interpol", "Schattieren", "KarteStandard",
                                         "KarteKontrast", "KarteBunt", "KarteGrau", "KarteFlachland"};
// Menu entry of a relief colour model; entries are ticked only when their model equals the current
// one, so the four behave as a radio group.
struct ColourModelEntry {
    const char *Entry;
    int Model;
};
constexpr ColourModelEntry ColourModelEntries[] = {{"KarteKontrast", ReliefModelContrast},
                                                   {"KarteStandard", ReliefModelStandard},
                                                   {"KarteGrau", ReliefModelGrey},
                                                   {"KarteBunt", ReliefModelBunt}};
// Menu entry of a raster operation that blends the map over the relief; combinationClick ticks
// only the chosen one.
struct CombinationEntry {
    const char *Entry;
    uint32_t Rop;
};
constexpr CombinationEntry CombinationEntries[] = {{"KarteaufRelief1", RopSrcCopy},
                                                   {"KarteORRelief1", RopSrcPaint},
                                                   {"KarteXORRelief1", RopSrcInvert},
                                                   {"KarteANDRelief1", RopSrcAnd},
                                                   {"KarteANDReliefmerge1", RopMergePaint}};

using Translate::T;

// A missing menu entry counts as disabled.
bool enabled(const char *name)
{
    const QAction *a = MainMenuEntry(name);
    return a && a->isEnabled();
}
// Both setters silently do nothing for an entry the menu lacks.
void setTicked(const char *name, bool on)
{
    if (QAction *a = MainMenuEntry(name))
        a->setChecked(on);
}
void setEnabled(const char *name, bool on)
{
    if (QAction *a = MainMenuEntry(name))
        a->setEnabled(on);
}
// A track is loaded while the menu "Berechnen" is enabled.
bool trackLoaded()
{
    return enabled("BerechnenMenu");
}

// Each message is translated through T and shown in a message box of its own, in order.
void showMessages(const GeodataMessages &messages)
{
    const auto translate = [](const QString &german) { return T(german); };
    for (const GeodataMessage &m : messages)
        rtl::ShowMessage(GeodataMessageText(m, translate));
}

// The progress line of a reader: label and bar while it runs, the bar
// repainted only when its value changes.
class ProgressLine {
public:
    explicit ProgressLine(const QString &text) { ShowMainProgress(text, 0); }
    ~ProgressLine() { HideMainProgress(); }
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;
    // The callback holds this, so it must not be called after the ProgressLine is destroyed.
    GeodataProgress callback()
    {
        return [this](int percent) {
            // Repeated percentages are skipped; m_last starts at 0, so a first report of 0 paints
            // nothing.
            if (percent == m_last)
                return;
            m_last = percent;
            if (auto *bar = MainControl<QProgressBar>(QStringLiteral("ProgressBar1"))) {
                bar->setValue(percent);
                // repaint paints at once, whereas the reader runs synchronously and would
                // otherwise hold up queued paints until it returns.
                bar->repaint();
            }
        };
    }

private:
    int m_last = 0;
};

// Keeps the wait cursor for its scope and restores the previous cursor on every exit path.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

SettingsStore &ini()
{
    return settingsObjects().MainSettingsIni;
}

void redrawContentIfTrack()
{
    if (trackLoaded())
        runCommand(QLatin1String(MainCommands::KarteInhaltZeichnen));
}

void drawLegend()
{
    if (MapController *c = MapWindowController())
        c->FarbkeilZeichnen();
}

// ---------------------------------------------------------------- readers

void airInitStep()
{
    GeodataMessages messages;
    {
        ProgressLine progress(T(AirInitText));
        messages = AirInit(airspaceData(), progress.callback());
    }
    showMessages(messages);
    runCommand(QLatin1String(MainCommands::AirspacePunkte));
    // Airspace drawing can be switched on only with at least one airspace and a loaded track.
    setEnabled("Luftraeume1", airspaceData().AirspaceCount > 0 && trackLoaded());
    if (QAction *info = MainMenuEntry("LuftraumInfo1"))
        info->setVisible(MainMenuTicked("Luftraeume1"));
}

void wptInitStep()
{
    using namespace SettingsKeys;
    WaypointData &data = waypointData();
    // The waypoint menu stays disabled unless the read finishes.
    setEnabled("WegpunkteMenu", false);
    const WptFormat format = WptFormatOf(data.WptFileName);
    const WptInitResult r = WptInit(data);
    // After a read, saving is disabled unless the file is in the Wpt format and its read did not
    // finish.
    if (r.Read && (format != WptFormat::Wpt || r.Finished))
        setEnabled("Wegpunktdateispeichern1", false);
    showMessages(r.Messages);
    // Only a finished read restores the drawing tick from the store, default on, and re-enables
    // the menu.
    if (r.Finished) {
        setTicked("Wegpunkte1", ini().ReadBool(Zeichnen::Section, Zeichnen::Wegpunkte, true));
        setEnabled("Wegpunkte1", data.WptCount > 0 && trackLoaded());
        setEnabled("WegpunkteMenu", true);
    }
    // Zooming to the waypoints needs at least two of them.
    setEnabled("ZoomWPTs1", data.WptCount > 1);
}

void hotspotInitStep()
{
    showMessages(HotspotInit(hotspotData()));
}

void demInitStep()
{
    using namespace SettingsKeys;
    DemInitResult r;
    {
        ProgressLine progress(T(DemInitText));
        r = DEMinit(demData(), progress.callback());
    }
    showMessages(r.Messages);
    // Unticking the terrain entry happens even when no grid was loaded, before the early return.
    if (r.UncheckRelief)
        setTicked("Gelaende", false);
    if (!r.Loaded)
        return;
    MapState &map = mapState();
    // The stored colour model, default standard, is ticked in the menu through ColourModelEntries.
    map.ReliefColorModel = ini().ReadInteger(Zeichnen::Section, Zeichnen::Kartenfarbmodell, ReliefModelStandard);
    for (const ColourModelEntry &e : ColourModelEntries)
        setTicked(e.Entry, e.Model == map.ReliefColorModel);
    setTicked("KarteFlachland", ini().ReadBool(Zeichnen::Section, Zeichnen::KarteFlachland, false));
    // The map state takes the flatland flag from the menu tick, not straight from the store.
    map.ReliefFlatland = MainMenuTicked("KarteFlachland");
    for (const char *name : ReliefEntries)
        setEnabled(name, true);
    // The combined map-and-relief entry needs both the terrain and the map entries enabled.
    setEnabled("ReliefundLandkarte", enabled("Gelaende") && enabled("Map"));
}

void landkarteInitStep()
{
    // The map reader takes no progress callback, so only the label shows and the bar is hidden.
    ShowMainProgress(T(MapInitText), 0);
    if (auto *bar = MainControl<QProgressBar>(QStringLiteral("ProgressBar1")))
        bar->hide();
    MapInitResult r;
    {
        WaitCursor wait;
        r = LandkarteInit(mapCalibration());
    }
    // Disabled switches off only the map; Refused also unticks and disables the combination;
    // Enabled enables both entries.
    switch (r.Menu) {
    case MapMenuState::Disabled:
        setEnabled("Map", false);
        setTicked("Map", false);
        break;
    case MapMenuState::Enabled:
        setEnabled("ReliefundLandkarte", true);
        setEnabled("Map", true);
        break;
    case MapMenuState::Refused:
        setTicked("ReliefundLandkarte", false);
        setTicked("Map", false);
        setEnabled("ReliefundLandkarte", false);
        setEnabled("Map", false);
        break;
    }
    showMessages(r.Messages);
    // The progress label stays visible while the messages are shown and is hidden only afterwards.
    HideMainProgress();
}

void landkarteToFile()
{
    const MapState &s = mapState();
    // The stored picture size is used unless the main form's map picture exists and is not null;
    // its actual size then wins.
    QSize size(s.PictureWidth, s.PictureHeight);
    if (TMainForm *f = MainForm(); f && f->Karte && !f->Karte->Picture().isNull())
        size = f->Karte->Picture().size();
    const QImage texture = MapTexture(mapCalibration(), s.Extent(), size.width(), size.height());
    const QString file = MapTextureFile();
    // The 3D view opens untextured without it; say why.
    if (!texture.save(file, "BMP"))
        rtl::ErrorMessage(QStringLiteral("E/A-Fehler: ") + file);
}

// ---------------------------------------------------------------- file choices

std::optional<QString> chooseGeodataFile(const QString &fileName, const QString &folder, const QString &filter)
{
    // Filters are pairs of description and pattern separated by "|"; filterIndex 1 selects the
    // first pair.
    rtl::FileDialogRequest request;
    if (TMainForm *f = MainForm())
        request = f->FileDialog(QLatin1String(GeodataDialog));
    if (request.title.isEmpty())
        request.title = T(GeodataDialogTitle);
    request.fileName = fileName;
    request.initialDir = rtl::NormalizePath(folder);
    request.filter = filter;
    request.filterIndex = 1;
    const rtl::FileDialogResult chosen = rtl::prompts().openFile(request);
    // Cancelling and an empty file name both count as no choice.
    if (!chosen.accepted || chosen.fileName.isEmpty())
        return std::nullopt;
    return chosen.fileName;
}

// Folder (with its separator) and name of the chosen file, written at once
// to the section's "Pfad" and "Datei".
struct FileKeys {
    const char *Section;
    const char *Pfad;
    const char *Datei;
};
void storeFile(const FileKeys &keys, const QString &path, QString &folder, QString &name)
{
    folder = rtl::ExtractFilePath(path);
    name = rtl::ExtractFileName(path);
    ini().WriteString(QLatin1String(keys.Section), QLatin1String(keys.Pfad), folder);
    ini().WriteString(QLatin1String(keys.Section), QLatin1String(keys.Datei), name);
}

void DateifuerLuftraeumewaehlen1Click()
{
    AirspaceData &data = airspaceData();
    const auto chosen = chooseGeodataFile(data.AirspaceFileName, data.AirspaceFilePath,
                                          T("Luftraum-Datei") + QStringLiteral(" (*.txt)|*.txt"));
    if (!chosen)
        return;
    storeFile({SettingsKeys::Luftraum::Section, SettingsKeys::Luftraum::Pfad, SettingsKeys::Luftraum::Datei},
              *chosen, data.AirspaceFilePath, data.AirspaceFileName);
    // The reader runs through its command before the redraw, so the redraw uses the new file.
    runCommand(QLatin1String(MainCommands::AirInit));
    redrawContentIfTrack();
}

void DateifuerWegpunktewaehlen1Click()
{
    WaypointData &data = waypointData();
    const QString kind = T("Wegpunktdatei");
    // Four choices are listed, the first matching every supported waypoint format.
    const QString filter = T("alle") + QStringLiteral(" (*.wpt, *.xml, *.gpx, *.cup)|*.wpt;*.xml;*.gpx;*.cup|")
                           + QStringLiteral("Volantrix ") + kind + QStringLiteral(" (*.wpt)|*.wpt|")
                           + QStringLiteral("GPX ") + kind + QStringLiteral(" (*.xml, *.gpx)|*.xml;*.gpx|")
                           + QStringLiteral("SeeYou ") + kind + QStringLiteral(" (*.cup)|*.cup");
    const auto chosen = chooseGeodataFile(data.WptFileName, data.WptFilePath, filter);
    // Pending waypoint edits are saved or dropped first; when that returns false, neither the data
    // nor the store changes.
    if (!chosen || !SaveOrDropWaypointEdits())
        return;
    storeFile({SettingsKeys::Wegpunkte::Section, SettingsKeys::Wegpunkte::Pfad, SettingsKeys::Wegpunkte::Datei},
              *chosen, data.WptFilePath, data.WptFileName);
    runCommand(QLatin1String(MainCommands::WptInit));
    redrawContentIfTrack();
}

void SelectDEMClick()
{
    DemData &data = demData();
    const QString file = T("Datei");
    const QString filter = T("alle") + QStringLiteral(" (*.hgt, *.hdr)|*.hgt;*.hdr|") + QStringLiteral("DEM-Header ")
                           + file + QStringLiteral(" (*.hdr)|*.hdr|") + QStringLiteral("3 ArcSec ") + file
                           + QStringLiteral(" (*.hgt)|*.hgt");
    const auto chosen = chooseGeodataFile(data.DemFileName, data.DemFilePath, filter);
    if (!chosen)
        return;
    storeFile({SettingsKeys::Hoehendaten::Section, SettingsKeys::Hoehendaten::Pfad, SettingsKeys::Hoehendaten::Datei},
              *chosen, data.DemFilePath, data.DemFileName);
    runCommand(QLatin1String(MainCommands::DEMinit));
    redrawContentIfTrack();
}

void SelectMapClick()
{
    MapCalibration &map = mapCalibration();
    const QString filter = T("alle") + QStringLiteral(" (*.map, *.tif)|*.map;*.tif|") + T("kalibrierte Karte")
                           + QStringLiteral(" (*.map)|*.map|GeoTIFF (*.tif)|*.tif");
    // With no stored map name the dialog starts on the pattern "*.*".
    const auto chosen = chooseGeodataFile(map.MapFileName.isEmpty() ? QStringLiteral("*.*") : map.MapFileName,
                                          map.MapFilePath, filter);
    if (chosen) {
        // Folder and name change even for a file that does not exist; the store and the map entry
        // change only when a case-insensitive lookup finds it.
        map.MapFilePath = rtl::ExtractFilePath(*chosen);
        map.MapFileName = rtl::ExtractFileName(*chosen);
        if (rtl::FileExists(rtl::FindFileNoCase(map.MapFilePath + map.MapFileName))) {
            setEnabled("Map", true);
            using namespace SettingsKeys;
            ini().WriteString(Landkarte::Section, Landkarte::Pfad, map.MapFilePath);
            ini().WriteString(Landkarte::Section, Landkarte::Datei, map.MapFileName);
        }
    }
    setEnabled("ReliefundLandkarte", enabled("Gelaende") && enabled("Map"));
    // The map reader runs even after a cancelled choice, rereading the current file.
    runCommand(QLatin1String(MainCommands::LandkarteInit));
    // Content is redrawn only when a map layer is ticked and the drawing menu is enabled.
    if ((MainMenuTicked("Map") || MainMenuTicked("ReliefundLandkarte")) && enabled("ZeichnenMenu"))
        runCommand(QLatin1String(MainCommands::KarteInhaltZeichnen));
}

// ---------------------------------------------------------------- relief options

void afterReliefOption()
{
    if (trackLoaded())
        runCommand(QLatin1String(MainCommands::KarteZeichnen));
    drawLegend();
}

void InterpolClick()
{
    // Unticking interpolation also unticks contour lines, so contour lines are never ticked
    // without interpolation.
    setTicked("Interpol", !MainMenuTicked("Interpol"));
    if (!MainMenuTicked("Interpol"))
        setTicked("Hoehenlinien", false);
    afterReliefOption();
}

void HoehenlinienClick()
{
    setTicked("Hoehenlinien", !MainMenuTicked("Hoehenlinien"));
    // Ticking contour lines ticks interpolation as well, keeping the same rule.
    if (MainMenuTicked("Hoehenlinien"))
        setTicked("Interpol", true);
    afterReliefOption();
}

void SchattierenClick()
{
    setTicked("Schattieren", !MainMenuTicked("Schattieren"));
    if (MainMenuTicked("Hoehenlinien"))
        setTicked("Interpol", true);
    afterReliefOption();
}

void colourModelClick(int model)
{
    // The model changes only the map state and the menu ticks; nothing is written to the store
    // here.
    mapState().ReliefColorModel = model;
    for (const ColourModelEntry &e : ColourModelEntries)
        setTicked(e.Entry, e.Model == model);
    afterReliefOption();
}

void KarteFlachlandClick()
{
    setTicked("KarteFlachland", !MainMenuTicked("KarteFlachland"));
    mapState().ReliefFlatland = MainMenuTicked("KarteFlachland");
    afterReliefOption();
}

void combinationClick(const CombinationEntry &chosen)
{
    // Choosing a blend ticks the map and terrain entries where they are enabled, redraws the
    // content and shows the legend.
    mapState().MapReliefRop = chosen.Rop;
    if (enabled("Map"))
        setTicked("Map", true);
    if (enabled("Gelaende"))
        setTicked("Gelaende", true);
    runCommand(QLatin1String(MainCommands::KarteInhaltZeichnen));
    drawLegend();
    if (TMainForm *f = MainForm(); f && f->Farbkeil)
        f->Farbkeil->show();
    for (const CombinationEntry &e : CombinationEntries)
        setTicked(e.Entry, &e == &chosen);
}

// ---------------------------------------------------------------- layer steps

ReliefOptions reliefOptions()
{
    ReliefOptions o;
    const MapState &s = mapState();
    o.ColorModel = s.ReliefColorModel;
    o.Flatland = s.ReliefFlatland;
    // Without the window the entries keep their design: interpolation on.
    const QAction *interpol = MainMenuEntry("Interpol");
    // A missing entry counts as ticked, while the contour and shading entries then count as
    // unticked.
    o.Interpolate = interpol ? interpol->isChecked() : true;
    o.ContourLines = MainMenuTicked("Hoehenlinien");
    o.Shading = MainMenuTicked("Schattieren");
    return o;
}

// Copies the overlapping area row by row and leaves the rest of the canvas unchanged; a canvas of
// 800 by 600 and a picture of 1024 by 500 copy 500 rows of 800 pixels.
void copyInto(QImage &canvas, const QImage &picture)
{
    // Row copying assumes four bytes per pixel on both sides; any other depth copies nothing.
    if (canvas.depth() != 32 || picture.depth() != 32)
        return;
    const int w = std::min(canvas.width(), picture.width());
    const int h = std::min(canvas.height(), picture.height());
    for (int y = 0; y < h; ++y)
        std::memcpy(canvas.scanLine(y), picture.constScanLine(y), static_cast<size_t>(w) * sizeof(QRgb));
}

void reliefStep(MapDrawContext &ctx)
{
    QImage *canvas = ctx.Canvas.Image();
    auto *bar = MainControl<QProgressBar>(QStringLiteral("ProgressBar1"));
    if (bar) {
        bar->setValue(0);
        bar->show();
    }
    // last starts at -1 so that a first report of 0 still sets the bar.
    int last = -1;
    const auto progress = [&](int percent) {
        if (bar && percent != last) {
            last = percent;
            bar->setValue(percent);
        }
    };
    const ReliefResult r = Hoehenkarte(demData(), ctx.Projection.Extent, ctx.Projection.Width,
                                       ctx.Projection.Height, reliefOptions(), progress);
    // The drawn height range goes into the map state, the colour table into the map sources and
    // the coarse grid into the 3D view's terrain.
    ctx.State.ReliefHeightMax = r.Range.Max;
    ctx.State.ReliefHeightMin = r.Range.Min;
    mapSources().ReliefColors = r.Colors;
    TD3DHeightSurfaceTerrain &terrain = terrain3DState().Terrain3D;
    terrain.Heights = r.Terrain;
    terrain.XCount = Terrain3DSamples;
    terrain.ZCount = Terrain3DSamples;
    terrain.XStep = r.TerrainStepX;
    terrain.ZStep = r.TerrainStepY;
    if (canvas)
        copyInto(*canvas, r.Picture);
    if (bar)
        bar->hide();
}

void rasterMapStep(MapDrawContext &ctx)
{
    const MapCalibration &map = mapCalibration();
    // Without a loaded map picture the layer draws nothing.
    if (map.MapPicture.isNull())
        return;
    const MapExtent &e = ctx.Projection.Extent;
    const MapPictureTarget target =
        MapPictureRect(map, e.North, e.South, e.East, e.West, ctx.Projection.Width, ctx.Projection.Height);
    // An overzoomed map is replaced by a line of text and the picture is not drawn.
    if (target.Overzoomed) {
        ctx.Canvas.TextOut(OverzoomedAt.x(), OverzoomedAt.y(),
                           map.MapFilePath + map.MapFileName + QLatin1String(OverzoomedText));
        return;
    }
    if (QImage *canvas = ctx.Canvas.Image(); canvas && canvas->depth() == 32)
        ComposeRasterMap(*canvas, map.MapPicture, target, ctx.Options.Gelaende ? ctx.State.MapReliefRop : RopSrcCopy);
}

} // namespace

QString MapTextureFile()
{
    // The texture lies in the temporary folder under a fixed name, with a separator added when the
    // folder lacks one.
    return rtl::IncludeTrailingPathDelimiter(rtl::TempFolder()) + QLatin1String(KarteTextureFileName);
}

void registerGeodataCommands()
{
    // Reader commands are the targets that the file choices run through runCommand, so they must
    // be registered before any choice is made.
    registerCommand(QLatin1String(MainCommands::AirInit), &airInitStep);
    registerCommand(QLatin1String(MainCommands::WptInit), &wptInitStep);
    registerCommand(QLatin1String(MainCommands::HotspotInit), &hotspotInitStep);
    registerCommand(QLatin1String(MainCommands::DEMinit), &demInitStep);
    registerCommand(QLatin1String(MainCommands::LandkarteInit), &landkarteInitStep);
    registerCommand(QLatin1String(MainCommands::LandkarteToFile), &landkarteToFile);

    registerCommand(QStringLiteral("DateifuerLuftraeumewaehlen1"), &DateifuerLuftraeumewaehlen1Click);
    registerCommand(QStringLiteral("DateifuerWegpunktewaehlen1"), &DateifuerWegpunktewaehlen1Click);
    registerCommand(QStringLiteral("DateifrHhenmodellwhlen1"), &SelectDEMClick);
    registerCommand(QStringLiteral("SelectMap"), &SelectMapClick);

    registerCommand(QStringLiteral("Interpol"), &InterpolClick);
    registerCommand(QStringLiteral("Hoehenlinien"), &HoehenlinienClick);
    registerCommand(QStringLiteral("Schattieren"), &SchattierenClick);
    registerCommand(QStringLiteral("KarteFlachland"), &KarteFlachlandClick);
    for (const ColourModelEntry &e : ColourModelEntries) {
        // The model is captured by value, so each command keeps the model of its own entry after
        // the loop.
        const int model = e.Model;
        registerCommand(QLatin1String(e.Entry), [model] { colourModelClick(model); });
    }
    for (const CombinationEntry &e : CombinationEntries)
        registerCommand(QLatin1String(e.Entry), [&e] { combinationClick(e); });

    // The map drawing calls these steps for its relief and raster-map layers.
    SetMapLayerStep(MapLayer::Relief, &reliefStep);
    SetMapLayerStep(MapLayer::RasterMap, &rasterMapStep);

    registerAirspaceWindowCommands();
}
