/*
 * Turns a stored colour number back into a QColor, with red taken from the low byte.
 */
#include "mainprogram/geodata/rgbcolor.h"

#include <QColor>

QColor ColorOf(int32_t Color)
{
    return QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}
