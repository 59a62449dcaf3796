#pragma once
// The track point list ("fehlerhafte Trackpunkte markieren") and the flight
// limits of the map's pop-up ("Flug beginnt/endet an diesem Punkt").
//
// The list shows one line per fix in place of the map; a line's check mark
// is the fix's TrackUsed, and fixes without a valid position are greyed.
// A click sets the clicked fix's TrackUsed from its mark; a click with Shift
// held gives every line between the line clicked before and this one the
// clicked line's mark.

#include "mainprogram/flight/pointlist.h"

#include <Qt>

class QListWidget;

struct TrackListState {
    // Row (0-based) of the line clicked last; -1 when none since the list was built.
    int TrackListAnchor = -1;
    // Modifier keys of the last key pressed or released in the list.
    Qt::KeyboardModifiers TrackListShift;
};
TrackListState &trackList();

// Fills the list: fixes before the automatic start point leave the flight
// first, then one checkable line per fix; the anchor is cleared. The
// caller shows the list in place of the map.
void FillTrackPointList(QListWidget &list, LoadedFlight &flight);
// A click on `row` after its mark changed (CheckListBoxTrkClick).
void CheckListBoxTrkClick(QListWidget &list, LoadedFlight &flight, int row);
// Key down and key up in the list (CheckListBoxTrkKey).
void CheckListBoxTrkKey(Qt::KeyboardModifiers modifiers);
// Wires a list to the two handlers above on the loaded flight: mark changes
// and the list's key events.
void ConnectTrackPointList(QListWidget &list);

// The main window's commands (registered by RegisterPointListCommands):
// "fehlerhafte Trackpunkte markieren" shows the list "CheckListBoxTrk" in
// place of the map ("Karte") and the pilot list ("ComboBoxPilots"); the
// map's next drawing puts the map back.
void FehlerhafteTrackpunkteMarkieren1Click();
// "Zeige IGC-File": the entry's tick toggles, and the file's text list
// "ListBox1" is visible exactly while it is ticked.
void ZeigeIGCFile1Click();
void RegisterPointListCommands();
