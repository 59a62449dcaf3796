#pragma once
// The map's cursors by their table numbers: 210 "NORD", 211 "NO", 212 "OST",
// 213 "SO", 214 "SUED", 215 "SW", 216 "WEST", 217 "NW" (an arrow pointing
// that way) and 218 "PAN"; any other number is the ordinary arrow.

#include <QCursor>

QCursor MapCursorShape(int TableIndex);
