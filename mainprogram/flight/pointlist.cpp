#include "mainprogram/flight/pointlist.h"

#include "mainprogram/flight/commandnames.h"
#include "mainprogram/flight/formatters.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/registry.h"
#include "platform/datetime.h"
#include "platform/rtl.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <algorithm>

namespace {

constexpr int SpeedPrecision = 6;
constexpr int VarioPrecision = 4;
constexpr double HoursPerDay = 24.0;

// Keeps the modifier keys of the list's key events (and of a mouse press,
// which carries them too).
class ModifierWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            CheckListBoxTrkKey(static_cast<QKeyEvent *>(event)->modifiers());
            break;
        case QEvent::MouseButtonPress:
            CheckListBoxTrkKey(static_cast<QMouseEvent *>(event)->modifiers());
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

void setUsed(LoadedFlight &flight, int row, bool used)
{
    const int i = row + 1;
    if (i >= 1 && i <= flight.TrackPointCount)
        flight.TrackUsed[i] = used;
}

} // namespace

TrackListState &trackList()
{
    static TrackListState state;
    return state;
}

QString TrackPointListLine(const LoadedFlight &flight, int i)
{
    const double lat = flight.TrackLat[i];
    const double lon = flight.TrackLon[i];
    QString line = QStringLiteral("PunktNr.: ") + QString::number(i) + QStringLiteral("  UTC: ")
                   + rtl::TimeToStr(flight.TrackTime[i]) + QStringLiteral("    ");
    line += (lat > 0 ? QStringLiteral("N ") : QStringLiteral("S ")) + FormatDegMin(std::fabs(lat));
    line += (lon > 0 ? QStringLiteral("  E ") : QStringLiteral("  W ")) + QStringLiteral("  ") + FormatDegMin(std::fabs(lon));
    line += QStringLiteral("  ") + QString::number(flight.TrackAlt[i]) + QStringLiteral("m  ");
    if (i >= 2) {
        const double dt = flight.TrackTime[i] - flight.TrackTime[i - 1];
        double speed = PointListNoSpeed;
        double vario = PointListNoSpeed;
        if (dt > PointListMinTimeStep) {
            speed = CentralAngle(flight.TrackLat[i - 1], flight.TrackLon[i - 1], lat, lon) * EarthRadiusKm / (dt * HoursPerDay);
            vario = (flight.TrackAlt[i] - flight.TrackAlt[i - 1]) / (dt * rtl::SecsPerDay);
        }
        line += QStringLiteral("  ") + rtl::FloatToStrFixed(speed, 1, SpeedPrecision) + QStringLiteral(" km/h ")
                + QStringLiteral("  ") + rtl::FloatToStrFixed(vario, 1, VarioPrecision) + QStringLiteral(" m/s");
    }
    return line;
}

void FillTrackPointList(QListWidget &list, LoadedFlight &flight)
{
    const QSignalBlocker block(&list);
    list.clear();
    trackList().TrackListAnchor = -1;
    const int n = std::clamp(flight.TrackPointCount, 0, TrackCapacity);
    for (int i = 1; i < flight.AutoStartPoint && i <= n; ++i)
        flight.TrackUsed[i] = false;
    list.setUniformItemSizes(true);
    for (int i = 1; i <= n; ++i) {
        auto *item = new QListWidgetItem(TrackPointListLine(flight, i), &list);
        Qt::ItemFlags flags = Qt::ItemIsUserCheckable | Qt::ItemIsSelectable;
        if (flight.TrackValid[i])
            flags |= Qt::ItemIsEnabled;
        item->setFlags(flags);
        item->setCheckState(flight.TrackUsed[i] ? Qt::Checked : Qt::Unchecked);
    }
}

void CheckListBoxTrkClick(QListWidget &list, LoadedFlight &flight, int row)
{
    QListWidgetItem *clicked = list.item(row);
    if (!clicked)
        return;
    const bool used = clicked->checkState() == Qt::Checked;
    TrackListState &state = trackList();
    if (state.TrackListShift.testFlag(Qt::ShiftModifier) && state.TrackListAnchor >= 0
        && state.TrackListAnchor < list.count()) {
        const QSignalBlocker block(&list);
        const int from = std::min(row, state.TrackListAnchor);
        const int to = std::max(row, state.TrackListAnchor);
        for (int r = from; r <= to; ++r) {
            list.item(r)->setCheckState(used ? Qt::Checked : Qt::Unchecked);
            setUsed(flight, r, used);
        }
    } else {
        setUsed(flight, row, used);
    }
    state.TrackListAnchor = row;
}

void CheckListBoxTrkKey(Qt::KeyboardModifiers modifiers)
{
    trackList().TrackListShift = modifiers;
}

void ConnectTrackPointList(QListWidget &list)
{
    auto *watcher = new ModifierWatcher(&list);
    list.installEventFilter(watcher);
    list.viewport()->installEventFilter(watcher);
    QListWidget *l = &list;
    // A click on a mark changes it first and then counts as a click; both
    // come here, the second finding nothing left to do.
    QObject::connect(l, &QListWidget::itemChanged, l,
                     [l](QListWidgetItem *item) { CheckListBoxTrkClick(*l, loadedFlight(), l->row(item)); });
    QObject::connect(l, &QListWidget::itemClicked, l,
                     [l](QListWidgetItem *item) { CheckListBoxTrkClick(*l, loadedFlight(), l->row(item)); });
}

void FehlerhafteTrackpunkteMarkieren1Click()
{
    QListWidget *list = MainControl<QListWidget>(QStringLiteral("CheckListBoxTrk"));
    if (!list)
        return;
    for (const char *name : {"ComboBoxPilots", "Karte"}) {
        if (QWidget *w = MainControl<QWidget>(QLatin1String(name)))
            w->hide();
    }
    // The list lives as long as the main window: wired once.
    static const char WiredProperty[] = "vtxTrackListWired";
    if (!list->property(WiredProperty).toBool()) {
        ConnectTrackPointList(*list);
        list->setProperty(WiredProperty, true);
    }
    FillTrackPointList(*list, loadedFlight());
    list->show();
}

void ZeigeIGCFile1Click()
{
    QAction *entry = MainControl<QAction>(QStringLiteral("ZeigeIGCFile1"));
    if (!entry)
        return;
    entry->setCheckable(true);
    entry->setChecked(!entry->isChecked());
    if (QWidget *text = MainControl<QWidget>(QStringLiteral("ListBox1")))
        text->setVisible(entry->isChecked());
}

void RegisterPointListCommands()
{
    registerCommand(QStringLiteral("FehlerhafteTrackpunkteMarkieren1"), &FehlerhafteTrackpunkteMarkieren1Click);
    registerCommand(QStringLiteral("ZeigeIGCFile1"), &ZeigeIGCFile1Click);
}

namespace {

bool setFlightLimit(LoadedFlight &flight, int markedPoint, int LoadedFlight::*limit, const FlightLimitUi &ui)
{
    if (markedPoint < 1 || markedPoint > flight.TrackPointCount)
        return false;
    flight.*limit = markedPoint;
    if (ui.WithdrawSubmission)
        ui.WithdrawSubmission();
    if (ui.TaskActive) {
        if (ui.ScoreTask)
            ui.ScoreTask();
    } else if (ui.RedrawMap) {
        ui.RedrawMap();
    }
    return true;
}

} // namespace

bool TrackpunktistAnfang1Click(LoadedFlight &flight, int markedPoint, const FlightLimitUi &ui)
{
    return setFlightLimit(flight, markedPoint, &LoadedFlight::FlightFirstPoint, ui);
}

bool TRackpunktistEnde1Click(LoadedFlight &flight, int markedPoint, const FlightLimitUi &ui)
{
    return setFlightLimit(flight, markedPoint, &LoadedFlight::FlightLastPoint, ui);
}
