#pragma once
// The calibrated raster map under the track: a north-up picture placed by the
// position of its top-left corner and the angular size of one pixel.
//
// The calibration comes from a calibrated-map file (".map", an INI file with
// section "Map" naming the picture beside it) or from the GeoTIFF tags of a
// ".tif" picture (geographic coordinates only). Pixel (x, y) covers latitude
// MapTopLat - y * MapLatPerPixel and longitude MapTopLon + x * MapLonPerPixel.

#include "mainprogram/geodata/geodatamessage.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>

// Scanned maps are far larger than the image readers allow by default.
constexpr int MapImageAllocationLimitMb = 2048;

struct MapCalibration {
    double MapTopLat = 0;        // top edge, radians
    double MapTopLon = 0;        // left edge, radians
    double MapLatPerPixel = 0;   // downwards, radians
    double MapLonPerPixel = 0;   // to the right, radians
    int32_t MapPixWidth = 0;
    int32_t MapPixHeight = 0;
    QImage MapPicture;
    QString MapFilePath;   // "Landkarte"/"Pfad", with its trailing separator
    QString MapFileName;   // "Landkarte"/"Datei"
};

// The calibrated map of the program.
MapCalibration &mapCalibration();

// "[-]D.M.S.ssss" in radians; raises rtl::EConvertError when degrees or
// minutes are no whole numbers or the seconds no number.
double MapDegreesText(const QString &text);
// Arc-seconds per pixel ("1.2345678", at most seven decimals used) in radians.
double MapSecondsPerPixelText(const QString &text);
// Leading digits after blanks; 0 when there are none.
int32_t MapPixelCountText(const QString &text);

struct MapFileCalibration {
    QString PictureFile;   // name of the picture, in the folder of the ".map" file
    double TopLat = 0, TopLon = 0, LatPerPixel = 0, LonPerPixel = 0;   // radians
    int32_t PixWidth = 0, PixHeight = 0;
};
// Section "Map" of a calibrated-map file; false with `error` when a value
// cannot be read.
bool ReadMapFile(const QByteArray &bytes, MapFileCalibration &c, QString &error);

struct GeoTiffCalibration {
    bool Readable = false;   // the TIFF reader reads the file
    int32_t Width = 0, Height = 0;
    double AngularUnit = 0;   // radians per unit of the geographic angles, 0 unknown
    bool Geographic = true;   // false for projected or geocentric models
    bool HasTiepoint = false, HasScale = false;
    double TopLat = 0, TopLon = 0, LatPerPixel = 0, LonPerPixel = 0;   // radians
    // Each value the calibration needs is there: the tags, a known unit and
    // pixel sizes other than 0 (the corner may lie on the equator or the
    // zero meridian).
    bool Georeferenced() const;
};
// Image size and georeference of a TIFF file's bytes.
GeoTiffCalibration ReadGeoTiffCalibration(const QByteArray &bytes);

// A picture in any format the image readers know, decided by content first
// and by the extension next, TIFF also through the TIFF library. A null
// image with `errorText` when it cannot be read.
QImage LoadMapPicture(const QString &path, QString &errorText);

enum class MapMenuState {
    Disabled,   // no usable file name or no such file: the map entry disabled and unticked
    Enabled,    // the map entries enabled
    Refused,    // a GeoTIFF without usable georeference: map entries unticked and disabled
};

struct MapInitResult {
    MapMenuState Menu = MapMenuState::Disabled;
    GeodataMessages Messages;
};

// Loads the calibration and the picture of MapFilePath + MapFileName.
MapInitResult LandkarteInit(MapCalibration &map);

// Where the picture lies on a canvas of w x h pixels showing the view
// extent (radians); `overzoomed` when one picture pixel would be wider
// than three canvas pixels.
struct MapPictureTarget {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Overzoomed = false;
};
MapPictureTarget MapPictureRect(const MapCalibration &map, double north, double south, double east,
                                double west, int w, int h);
