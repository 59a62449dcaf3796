#pragma once
// The map's direction and pan cursors, held in a table by the numbers the
// map's mouse handling uses: 210 north, 211 north-east, 212 east,
// 213 south-east, 214 south, 215 south-west, 216 west, 217 north-west,
// 218 pan.

#include <QCursor>

constexpr int crNord = 210;
constexpr int crNO = 211;
constexpr int crOst = 212;
constexpr int crSO = 213;
constexpr int crSued = 214;
constexpr int crSW = 215;
constexpr int crWest = 216;
constexpr int crNW = 217;
constexpr int crPan = 218;

// Draws the nine cursors into the table; the main window's creation calls it.
void LoadDirectionCursors();
// The cursor of the table; the arrow for any other number or before loading.
QCursor ScreenCursor(int index);
