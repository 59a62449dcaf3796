#pragma once
// The airspaces in the main window.
//
// Commands (registry.h):
// - AirspacePunkte: the airspace check of the loaded flight (airspaces.h)
//   under the setting "Global"/"AirspaceCheck", with the progress line
//   "Prüfe Luftraumverletzungen" and, when fixes lie inside an airspace's
//   band, their number in the red Label4.
// - TimerAirspaceTimer: the information under the resting cursor: the
//   smallest airspace there is hatched on the map (an overlay of the map
//   control, gone with the next drawing), its name, limits and class show in
//   the box ASInfo beside the cursor, and a copy of it becomes the record of
//   the upload window (uploadairspace.h), whose entry
//   "Upload markierten Luftraum" is enabled exactly while there is one.
// - MarkiertenLuftraum1: opens the airspace upload window.

#include "mainprogram/map/mapprojection.h"
#include "mainprogram/geodata/openairreader.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <vector>

void registerAirspaceWindowCommands();

// Hides the information box and the hatching of the airspace last under the
// cursor (a reset, a new flight).
void ForgetAirspaceInfo();

// The hatched airspace's pixel polygon (HighlightedAirspace is the map's).
struct AirspaceWindowState {
    std::vector<QPoint> HighlightPolygon;
};
AirspaceWindowState &airspaceWindowState();

// The boundary of an airspace in pixels of the projection, closed, cut to
// the picture widened by Margin pixels on every side (the painter's fixed
// point range ends long before the pixels of far boundary points do).
std::vector<QPoint> AirspacePixelPolygon(const TAirspace &Airspace, const MapProjection &Projection, int Margin = 8);

// The three lines of the information box: the name, "<lower> to <upper>"
// and "Class <letter>", each part trimmed.
struct AirspaceInfoText {
    QString Name;
    QString Limits;
    QString Class;
};
AirspaceInfoText AirspaceInfoLines(const TAirspace &Airspace);

// Where the information box goes: 10 pixels right of and below the cursor
// (map pixels), or left of and above it where the box would run over the
// right or lower edge of the map (a rectangle of its parent).
QPoint AirspaceInfoBoxPosition(const QRect &Map, QPoint Cursor, QSize Box);
