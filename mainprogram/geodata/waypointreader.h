#pragma once
// The waypoint list of the program and the readers of waypoint files:
// SeeYou ".cup", GPX (".gpx", ".xml") and the program's own ".wpt" text.

#include "mainprogram/geodata/geodatamessage.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

struct TWpt {
    double Lat = 0;         // radians, north positive
    double Lon = 0;         // radians, east positive
    int32_t Altitude = 0;   // metres
    QString Name;
    QString Description;
    QString Link;           // GPX only
    double Date = 0;        // a date value no reader sets; the OziExplorer file carries it
};

struct WaypointData {
    std::vector<TWpt> WptList{1};   // 1 .. WptCount; element 0 unused
    int WptCount = 0;
    QString WptFilePath;   // "Wegpunkte"/"Pfad", with its trailing separator
    QString WptFileName;   // "Wegpunkte"/"Datei"
    // The list was changed since it was read from or written to that file;
    // whoever would drop the changes asks first.
    bool Unsaved = false;
};

// The waypoints of the program.
WaypointData &waypointData();

enum class WptFormat { Unknown, Cup, Gpx, Wpt };
// By the file name's extension, whatever its letter case.
WptFormat WptFormatOf(const QString &fileName);

struct WptReadResult {
    std::vector<TWpt> List{1};   // 1-based
    int Count = 0;
    GeodataMessages Messages;
    // The read ran to its end or to a reported faulty line: the menu states
    // of a finished read apply. False after a file that could not be opened
    // or a faulty GPX file, which end the read without a message.
    bool Finished = false;
};

// SeeYou table: the header line names the columns; the task section after a
// "-----" line is not read. A faulty line stops the reading (the waypoints
// before it are kept, its own entry is not). UTF-8 when the bytes are clean
// UTF-8, else the default code page.
WptReadResult ReadCupWaypoints(const QByteArray &bytes, const QString &fileName);
// "wpt" children of the document element; a file that is no well-formed XML
// gives no waypoints, a "wpt" without a readable "lat" or "lon" ends the list.
WptReadResult ReadGpxWaypoints(const QByteArray &bytes, const QString &fileName);
// "W" lines with geographic coordinates; a line of another coordinate kind
// empties the list with the message "Fehler, Wegpunktdateiformat nicht
// kompatibel". Lines that do not begin with "W" are passed over, so a
// waypoint text of another program gives no waypoints, or the incompatible
// message when one of its lines begins with "W".
WptReadResult ReadWptWaypoints(const QByteArray &bytes, const QString &fileName);

struct WptInitResult {
    bool Read = false;       // the extension was known: the list was rebuilt
    bool Finished = false;   // as WptReadResult::Finished
    GeodataMessages Messages;
};

// Rebuilds data.WptList from WptFilePath + WptFileName by the extension; an
// unknown extension leaves the list as it is. A rebuilt list holds no
// unsaved changes.
WptInitResult WptInit(WaypointData &data);
