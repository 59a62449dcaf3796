#pragma once
// The map's part of the main window: the drawing commands, the menu
// handlers of the map's layers, colours, result legs and mouse modes, the
// mouse handling of the map control, the point marking and the layout of the
// window around the map.
//
// The controller works on the window it is given (the main window) and finds
// the controls and menu entries there by their object names: the labels
// Label1 .. Label7, LabelProgress and lbEntf (QLabel), the picture controls
// Punktinfo, Farbkeil and ASVerlInfo (any widget; SetControlPicture gives
// them their pictures), CheckListBoxTrk, ListBox1 (QListWidget), ProgressBar1,
// Wertung, RichEdit1, the timers Timer1 and TimerAirspace, the popup menu
// PopupMenu1 and the menu BerechnenMenu (QMenu), and the menu entries
// (QAction) named in the handlers. A control or entry that the window does
// not have is skipped. The map control itself (MapView, "Karte") is created
// by the controller when the window does not bring one.
//
// How the window plugs it in:
//   auto *map = new MapController(this, karte);   // karte: the MapView in the layout
//   map->ConnectCommands();                          // menu entries and timers by name
//   resizeEvent -> map->FormResize(); splitter moved -> map->SplitMoved();
//   the redraw hooks -> map->KarteZeichnen() / map->KarteInhaltZeichnen().
// Handlers of checkable entries act on the tick as it was before the click,
// as the commands were written; ConnectCommands takes care of that.

#include "mapdrawing.h"
#include "mapview.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QWidget;

// Gives a picture control its picture: a QLabel shows it as its pixmap;
// another kind of control needs a setter, which returns true when it took
// the picture.
std::function<bool(QWidget *, const QImage &)> &ControlPictureSetter();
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
    void xy(double Lon, double Lat, int &X, int &Y) const;
    void xy1(double FX, double FY, int &X, int &Y) const;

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
    void PunktinfoMouseDown(QPoint P);
    void PunktinfoMouseUp(QPoint P);

    // Layout. FormResize and SplitMoved place the map and the controls beside
    // it, then MapResized refits the map to its new size (the map control
    // calls MapResized itself whenever anything else resizes it).
    void FormResize();
    void SplitMoved();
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
    void tickColour(const char *name, int setting);
    void applyLegTexts(const ResultLegTexts &texts);
    void showLegs(ResultLegKind kind);
    void redrawAfterPan(const MapExtent &e);
    void layoutBesideMap();

    QPointer<QWidget> m_form;
    QPointer<MapView> m_karte;
    QPointer<QWidget> m_client;
    QPointer<QLabel> m_positionLabel;
    QPoint m_punktinfoDown;
    bool m_inLayout = false;
    QSet<QObject *> m_connected;
};
