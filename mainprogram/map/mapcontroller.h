#pragma once
// The map's part of the main window: the drawing commands, the menu
// handlers of the map's layers, colours, result legs and mouse modes, the
// mouse handling of the map control, the point marking and the layout of the
// window around the map.
//
// The controller works on the window it is given (the main window) and finds
// the controls and menu entries there by their object names: the labels
// Label1 .. Label7 and LabelProgress, the picture controls Punktinfo,
// Farbkeil and ASVerlInfo, CheckListBoxTrk, ListBox1 (a list view), the
// timers Timer1 and TimerAirspace, the popup menu PopupMenu1 and the menu
// BerechnenMenu, and the menu entries (QAction) named in the handlers. A
// control or entry the window does not have is skipped. The map control
// (MapView, "Karte") and the measuring label lbEntf are created when the
// window does not bring them; the position text goes to a label of its own.
//
// In the program the main window's registries reach it (mapcommands.h); a
// window without registries connects its entries with ConnectCommands.
// Handlers of checkable entries set the ticks themselves, from the tick as it
// was before the click.

#include "mainprogram/map/mapdrawing.h"
#include "mainprogram/map/mapstate.h"   // MapMouseMode
#include "mainprogram/map/mapview.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QWidget;

// Gives a picture control (TImage, or a QLabel) its picture.
void SetControlPicture(QWidget *Control, const QImage &Picture);

class MapController : public QObject {
    Q_OBJECT
public:
    explicit MapController(QWidget *Form, MapView *Karte = nullptr);

    QWidget *Form() const { return m_form; }
    MapView *Karte() const { return m_karte; }

    // The ticks of the menu entries that choose what is drawn.
    MapOptions ReadMapOptions() const;

    // Drawing.
    void KarteZeichnen();
    void KarteInhaltZeichnen();
    void FarbkeilZeichnen();

    // Zoom commands and mouse modes.
    void Zoomalles1Click();
    void ZoomWPTs1Click();
    void Zoomout2x1Click();
    void MouseZoom1Click();
    void MousePan1Click();
    void Entfernungmessen1Click();

    // Layer and colour entries.
    void HoeheClick();
    void GroundspeedClick();
    void VarioClick();
    void DrehrichtungClick();
    void schwarzClick();
    void TrLrClick();
    void Wegpunkte1Click();
    void Luftraeume1Click();
    void LuftraumInfo1Click();
    void GelaendeClick();
    void MapClick();
    void Neuzeichnen2Click();

    // Result legs.
    void Dreieck1Click();
    void FAIDreieck1Click();
    void freieStrecke1Click();
    void Neuzeichnen1Click();
    void MultipunktWeg1Click();
    // Draws over the current picture (a figure of a league rule); the next
    // drawing of the map does not repeat it.
    void DrawOverMap(const std::function<void(MapDrawContext &)> &Draw);
    void WPToLabel(int Start, int Tp1, int Tp2, int Tp3, int Goal);

    // Mouse.
    void KarteMouseMove(int X, int Y);
    void FormMouseMove();
    void KarteMouseDown(int X, int Y);
    void KarteMouseUp(int X, int Y);
    void KarteDblClick();
    void FormMouseWheelDown();
    void FormMouseWheelUp();
    void Markieren(int Index);
    // Forgets what the cursor left of the previous flight: the position line,
    // the point panel, the ring and the airspace-violation sign.
    void ForgetMarks();
    // The IGC text list: a B record chosen in "ListBox1" (click or arrow
    // keys) marks its fix on the map; "Zeige markierten Punkt in IGC-File"
    // couples the other way (Markieren selects the fix's line).
    void Punkt();
    void ZeigemarkiertenPunktinIGCFile1Click();
    void PunktinfoMouseDown(QPoint P);
    void PunktinfoMouseUp(QPoint P);

    // The map's part of the window's resize and splitter handling, after the
    // window has laid out its controls: the extent refitted to the new size,
    // the map and the legend drawn again.
    void MapResized();

    // Printing of the window.
    void DruckereinrichtenClick();
    void DruckenClick();

    // The commands by the object names of their menu entries.
    struct Command {
        const char *ActionName;
        std::function<void()> Run;
    };
    std::vector<Command> Commands();
    // The names alone, and one command by its name (false: no such command).
    static std::vector<const char *> CommandNames();
    bool RunCommand(const QString &Name);
    // Connects every entry of Commands() the window has, and Timer1; again
    // after new entries were added (each is connected once).
    void ConnectCommands();

    // The label that shows the position under the cursor ("Maus: ...") at
    // (8, 170) of the client area (the map's parent); the window's own
    // "MausPosition" label when it has one.
    QLabel *PositionLabel();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QAction *action(const char *name) const;
    bool ticked(const char *name) const;
    void setTicked(const char *name, bool on);
    void setEnabled(const char *name, bool on);
    void setVisible(const char *name, bool on);
    template <class T> T *control(const char *name) const;
    bool trackLoaded() const;
    void showProgress(const QString &text);
    // The position line under the cursor ("Maus: ..."), shown.
    void showPositionText(const QString &text);
    // Map shown in place of the track list, its picture emptied at its size.
    void clearMapPicture();
    void tickColour(const char *name, int setting);
    void setMouseMode(MapMouseMode mode);
    void applyLegTexts(const ResultLegTexts &texts);
    // The entry of the legs shown ticked, the other two not (none: all three not).
    void tickLegs(std::optional<ResultLegKind> kind);
    void showLegs(ResultLegKind kind);
    void redrawAfterPan(const MapExtent &e);

    QPointer<QWidget> m_form;
    QPointer<MapView> m_karte;
    QPointer<QWidget> m_client;
    QPointer<QWidget> m_punktinfo;   // watched for its drag; found once, not while windows close
    QPointer<QLabel> m_positionLabel;
    // The IGC text list and its viewport, watched for clicks and keys; kept
    // as plain objects, as they may be half destroyed when the last event
    // comes.
    QPointer<QObject> m_textList;
    QPointer<QObject> m_textListViewport;
    QPoint m_punktinfoDown;
    QSet<QObject *> m_connected;
};
