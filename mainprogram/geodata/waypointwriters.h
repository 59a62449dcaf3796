#pragma once
// The waypoint list written out: the program's own waypoint file (".wpt"),
// the GeoWpt text, the OziExplorer waypoint file (version 1.1), and the
// lines of the printed list.
//
// Each writer returns the lines of its file; the caller writes them in the
// default code page with CR LF after each.

#include "mainprogram/geodata/waypointreader.h"

#include <QString>
#include <QStringList>
#include <vector>

// Entries 1 .. count of the list.
QStringList WptFileLines(const std::vector<TWpt> &list, int count);
QStringList GeoWptLines(const std::vector<TWpt> &list, int count);
QStringList OziWptLines(const std::vector<TWpt> &list, int count);

// The name as the waypoint file shows it: blanks as "_", six characters.
QString WptShortName(const QString &name);

// The printed list: 50 waypoints a page, each line five columns.
constexpr int PrintLinesPerPage = 50;
constexpr int PrintLineDivisor = 53;   // the line height is the page height / 53
constexpr int PrintFooterLine = 52;

struct PrintedWaypointLine {
    int Page = 1;   // 1-based
    int Line = 1;   // 1 .. PrintLinesPerPage
    QString Columns[5];
};
std::vector<PrintedWaypointLine> PrintedWaypointLines(const std::vector<TWpt> &list, int count);
// Column 1 to 5 start at the margin plus the width of these texts in the
// printer's font, added up.
inline constexpr const char *PrintColumnGaps[4] = {"XXXXXXXX", "XXXXXXXXXXXXXXXXXXXXXXXXX", "XXXXXXXXXXXXXXX",
                                                    "XXXXXXXXXXXXXXXX"};
