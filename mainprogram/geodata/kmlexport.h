#pragma once
// The loaded flight as a KML 2.0 document for a 3D globe viewer: the track
// as a 3D line (one colour, or segments coloured by altitude or ground
// speed), its ground line, the task points declared in the IGC file, the
// scored legs with their markers, and the airspaces near the track as
// bodies with top, bottom and walls.
//
// The document is written line by line as it is made, so a long track with
// all airspaces of a country does not have to fit into memory. Every text
// value is escaped for XML, characters beyond ASCII as character
// references, so the file is well-formed whatever the names hold.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

class QIODevice;
class SettingsStore;
struct AirspaceData;
struct LoadedFlight;
struct XcResult;

inline constexpr char KmlNamespace[] = "http://earth.google.com/kml/2.0";

// The export's options, "Global"/"GoogleEarth ..." of the settings.
struct KmlOptions {
    int AltitudeShift = 0;           // "GoogleEarth Verschiebung", metres
    int LineWidth = 2;               // "GoogleEarth Linienbreite"
    bool ColourByAltitude = false;   // "GoogleEarth PolyFarbe"
    bool ColourBySpeed = false;      // "GoogleEarth SpeedFarbe"
    int Option = 0;                  // "GoogleEarth Option": 0 track, 1 track and ground, 2 extruded, 3 ground
    int AirspaceOption = 0;          // "GoogleEarth AirspaceOption": 0 none, 1 50 km, 2 200 km, 3 all
    int32_t Colour = 255;            // "GoogleEarth Farbe", 0x00BBGGRR
    bool GroundDark = true;          // "GoogleEarth GroundtrackDunkel"
    bool Turnpoints = true;          // "GoogleEarth Wendepunkte"
};
KmlOptions ReadKmlOptions(const SettingsStore &store);

struct KmlSource {
    const LoadedFlight *Flight = nullptr;
    const XcResult *Result = nullptr;
    const AirspaceData *Airspaces = nullptr;
    QString SourceFileName;     // the track file, without folder
    QString FileName;           // the KML file, without folder
    QString ApplicationTitle;
    QString OverlayHref;        // address of the logo image
};

// XML text: "&", "<", ">" and '"' escaped, every character beyond ASCII as
// "&#" + its Unicode code + ";".
QByteArray KmlText(const QString &text);
// Degrees with five decimals at most ten significant digits, "." as separator.
QByteArray FormatDecimalPoint(double value);
// "FF0000FF" for red: the colour value with the alpha byte, 8 hex digits.
QByteArray KmlColour(uint32_t alpha, int32_t colour);
// The ground line's colour.
QByteArray KmlGroundColour(const KmlOptions &options);

// Writes the document; `progress` is told each new percentage. Raises
// rtl::EInOutError when the device refuses a write.
void WriteKml(QIODevice &out, const KmlSource &source, const KmlOptions &options,
              const std::function<void(int percent)> &progress = {});
