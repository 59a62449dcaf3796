#pragma once
// The pure part of the waypoint list window: the texts of the grid's cells,
// the display order of a sort column and direction, and the TAB texts that
// go to the clipboard.

#include "mainprogram/geodata/waypointreader.h"   // TWpt

#include <QString>
#include <QStringList>
#include <vector>

// Columns of the grid.
enum WptListColumns { WptColNr = 0, WptColName, WptColDescription, WptColLat, WptColLon, WptColAlt, WptColCount };

// Latitude "N 47°05.118'" (notation 1) or "N 47°05'07.1\"" (notation 2), two
// digits of degrees, right-aligned to 12 characters; longitude the same with
// three digits of degrees, "E"/"W", right-aligned to 13.
QString WptLatitudeText(double radians, bool degMinSec);
QString WptLongitudeText(double radians, bool degMinSec);
// "1234 m ", right-aligned to 9 characters.
QString WptAltitudeText(int metres);
// The six cells of waypoint `index`.
QStringList WptRowCells(const TWpt &w, int index, bool degMinSec);

// Indices 1 .. count of `list` in the order of `column` (0: list order):
// texts without regard to case as the locale compares them, positions and
// altitude by value, equal keys by index. Descending is the reverse.
std::vector<int> WptDisplayOrder(const std::vector<TWpt> &list, int count, int column, bool ascending);

// The grid's rows (header row first, every row its six cells) as the
// clipboard takes them: columns 1 to 5 joined by TAB, each line ended by
// CR LF.
QString WptListCopyText(const std::vector<QStringList> &rows);
// The cells of the selected rectangle (rows top .. bottom, columns left ..
// right, 0-based grid positions), column 0 left out: a TAB after every cell
// but the rectangle's last column; rows that give an empty line are left out.
QString WptSelectionCopyText(const std::vector<QStringList> &rows, int top, int left, int bottom, int right);
