/*
 * Keeps the track point list in step with the loaded flight's TrackUsed flags. FillTrackPointList
 * builds one checkable line per fix. ConnectTrackPointList sends mark changes and clicks to
 * CheckListBoxTrkClick, and an event filter sends the list's modifier keys to CheckListBoxTrkKey.
 * The shared TrackListState carries the anchor row and the held modifiers between these calls. The
 * menu command wires a list once, refills it and shows it in place of the map.
 */
#include "mainprogram/mainwindow/pointlistwindow.h"

#include "mainprogram/windowbase/handlerguard.h"
#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/windowbase/registry.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <algorithm>

namespace {

// Keeps the modifier keys of the list's key events (and of a mouse press,
// which carries them too).
class ModifierWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    // Only records the modifiers and then passes the event on, so the list still handles every key
    // and click itself.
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

// List rows count from 0 and fixes from 1, so row 0 is fix 1; a row outside 1..TrackPointCount
// changes nothing.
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

void FillTrackPointList(QListWidget &list, LoadedFlight &flight)
{
    // Without the blocker, setting each line's check state would fire itemChanged and run the
    // click handler once per line.
    const QSignalBlocker block(&list);
    list.clear();
    trackList().TrackListAnchor = -1;
    // The clamp keeps the loop inside TrackCapacity; a negative count gives an empty list.
    const int n = std::clamp(flight.TrackPointCount, 0, TrackCapacity);
    // With AutoStartPoint 5, fixes 1 to 4 lose their TrackUsed before the lines are built; with 1
    // or less, none do.
    for (int i = 1; i < flight.AutoStartPoint && i <= n; ++i)
        flight.TrackUsed[i] = false;
    list.setUniformItemSizes(true);
    for (int i = 1; i <= n; ++i) {
        auto *item = new QListWidgetItem(TrackPointListLine(flight, i), &list);
        // A fix without a valid position gets no ItemIsEnabled, so its line is greyed and the user
        // cannot change its mark, though it still shows its TrackUsed.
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
    // A range needs Shift and an anchor that still lies inside the current list; otherwise only
    // the clicked fix changes.
    if (state.TrackListShift.testFlag(Qt::ShiftModifier) && state.TrackListAnchor >= 0
        && state.TrackListAnchor < list.count()) {
        // Blocked so that marking the range does not come back here through itemChanged for every
        // line.
        const QSignalBlocker block(&list);
        // Anchor 7 and a Shift-click on row 3 give rows 3 to 7 the mark of row 3.
        const int from = std::min(row, state.TrackListAnchor);
        const int to = std::max(row, state.TrackListAnchor);
        for (int r = from; r <= to; ++r) {
            list.item(r)->setCheckState(used ? Qt::Checked : Qt::Unchecked);
            setUsed(flight, r, used);
        }
    } else {
        setUsed(flight, row, used);
    }
    // Every click, a range click included, becomes the anchor for the next Shift-click.
    state.TrackListAnchor = row;
}

void CheckListBoxTrkKey(Qt::KeyboardModifiers modifiers)
{
    trackList().TrackListShift = modifiers;
}

void ConnectTrackPointList(QListWidget &list)
{
    // The watcher is a child of the list and goes with it; it also watches the viewport because
    // mouse presses arrive there, not at the list.
    auto *watcher = new ModifierWatcher(&list);
    list.installEventFilter(watcher);
    list.viewport()->installEventFilter(watcher);
    QListWidget *l = &list;
    // A click on a mark changes it first and then counts as a click; both
    // come here, the second finding nothing left to do.
    QObject::connect(l, &QListWidget::itemChanged, l,
                     guarded([l](QListWidgetItem *item) { CheckListBoxTrkClick(*l, loadedFlight(), l->row(item)); }));
    QObject::connect(l, &QListWidget::itemClicked, l,
                     guarded([l](QListWidgetItem *item) { CheckListBoxTrkClick(*l, loadedFlight(), l->row(item)); }));
}

void FehlerhafteTrackpunkteMarkieren1Click()
{
    QListWidget *list = MainControl<QListWidget>(QStringLiteral("CheckListBoxTrk"));
    if (!list)
        return;
    // Both are hidden so that the list takes their place.
    for (const char *name : {"ComboBoxPilots", "Karte"}) {
        if (QWidget *w = MainControl<QWidget>(QLatin1String(name)))
            w->hide();
    }
    // The list lives as long as the main window: wired once.
    static const char WiredProperty[] = "vtxTrackListWired";
    // The property stops a second run of the command from adding another filter and a second pair
    // of connections, which would run the handler twice per click.
    if (!list->property(WiredProperty).toBool()) {
        ConnectTrackPointList(*list);
        list->setProperty(WiredProperty, true);
    }
    // Refilled at every call, so the lines show the flight as it is now.
    FillTrackPointList(*list, loadedFlight());
    list->show();
}

void ZeigeIGCFile1Click()
{
    QAction *entry = MainControl<QAction>(QStringLiteral("ZeigeIGCFile1"));
    if (!entry)
        return;
    // The entry is made checkable here so that it can show its tick; each call flips the tick, and
    // the list's visibility follows it.
    entry->setCheckable(true);
    entry->setChecked(!entry->isChecked());
    if (QWidget *text = MainControl<QWidget>(QStringLiteral("ListBox1")))
        text->setVisible(entry->isChecked());
}

void RegisterPointListCommands()
{
    // Registered under the entry names, so triggering the entry runs the command of that name.
    registerCommand(QStringLiteral("FehlerhafteTrackpunkteMarkieren1"), &FehlerhafteTrackpunkteMarkieren1Click);
    registerCommand(QStringLiteral("ZeigeIGCFile1"), &ZeigeIGCFile1Click);
}
