#pragma once
// The two files a calibration is saved in, beside the picture: the calibrated
// map file (".map", section "Map" of an INI file, read by Volantrix's map) and
// the world file (".tfw", six numbers, for Gauss-Krueger coordinates).

#include "calibrationfit.h"

#include <QByteArray>
#include <QString>

// "[-]D.M.S.0000": whole degrees, whole minutes and the seconds rounded to a
// whole number, no padding, no carry (47.999999 gives "47.59.60.0000").
QString DegreeText(long double value);
// Seconds per pixel with eight decimals and "." whatever the locale.
QString SecondsPerPixelText(long double seconds);

// Path of the calibration file beside the picture: its extension replaced.
QString MapFilePathFor(const QString &picturePath);     // ".map"
QString WorldFilePathFor(const QString &picturePath);   // ".tfw"

struct MapFileValues {
    QString PictureName;   // without folder
    CalibrationFit Fit;    // degrees, must be usable
    int PixWidth = 0, PixHeight = 0;
};
// Writes the keys of section "Map" into the file, creating it or keeping all
// its other lines; false when it cannot be written.
bool WriteMapFile(const QString &path, const MapFileValues &values);

// The six LF-ended lines of the world file: x scale, two zero rotation terms,
// y scale, easting and northing of the top-left pixel.
QByteArray WorldFileText(const CalibrationFit &fit);
// Replaces the file as a whole; false when it cannot be written.
bool WriteWorldFile(const QString &path, const CalibrationFit &fit);
