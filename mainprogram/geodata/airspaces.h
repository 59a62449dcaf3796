#pragma once
// The airspace list of the program and the airspace check of the loaded flight.
//
// AirInit reads the configured OpenAir file, drops the airspaces that cannot
// be used (no boundary points, a limit that is no height), gives the others
// their colour, centre and area and sorts them by class; later entries are
// drawn over earlier ones. AirspacePunkte then marks, for every fix of the
// loaded flight, the airspaces above or below it.

#include "mainprogram/geodata/geodatamessage.h"
#include "mainprogram/geodata/openairreader.h"

#include "mainprogram/flight/loadedflight.h"

#include <QString>
#include <vector>

// Colours by class (Windows colour values).
constexpr int32_t AirspaceColorOther = 0x800000;      // dark blue
constexpr int32_t AirspaceColorCD = 0x30CC30;         // green: class C or D
constexpr int32_t AirspaceColorCDGround = 0xCC00CC;   // purple: C or D from SFC/GND
constexpr int32_t AirspaceColorF = 0xFF0000;          // blue
constexpr int32_t AirspaceColorW = 0x40D0FF;          // yellow-orange
constexpr int32_t AirspaceColorQ = 0x60B0FF;          // orange

// Airspaces farther than this central angle (radians, about 319 km) from a
// fix's position are not tested against it.
constexpr double AirspaceCheckRadius = 0.05;
constexpr double AirspaceFeetPerMetre = 3.2808;

struct AirspaceData {
    std::vector<TAirspace> AirspaceList{1};   // 1 .. AirspaceCount; element 0 unused
    int AirspaceCount = 0;
    QString AirspaceFilePath;   // folder with its trailing separator ("Luftraum"/"Pfad")
    QString AirspaceFileName;   // "Luftraum"/"Datei"
    int AirspacePrecision = 1;  // "Global"/"LuftraumPraezision"
};

// The airspaces of the program.
AirspaceData &airspaceData();

// Turns a freshly read list into the program's list, in place: drops every
// airspace without boundary points or with a limit AirspaceLimitFeet cannot
// read (one message each), then gives each its colour, removes repeated
// points, computes centre and area, and sorts by class. Progress goes from 80
// to 100 while sorting.
void FinishAirspaces(std::vector<TAirspace> &list, int &count, GeodataMessages &messages,
                     const QString &fileName, const GeodataProgress &progress = {});

// The colour of an airspace by its class and lower limit.
int32_t AirspaceClassColor(const TAirspace &a);

// Sorts entries 1 .. count by class with the exchange sort the drawing order
// relies on: ascending class letters, and within class D the airspaces from
// the ground after the others.
void SortAirspaces(std::vector<TAirspace> &list, int count, const GeodataProgress &progress = {});

// Rebuilds data.AirspaceList from AirspaceFilePath + AirspaceFileName:
// reading (progress 0 .. 80), finishing (80 .. 100). The airspaces read before
// a faulty line are kept. Returns the messages to show.
GeodataMessages AirInit(AirspaceData &data, const GeodataProgress &progress = {});

// True when P lies inside the boundary polygon of the airspace.
bool PointInAirspace(const TAirspace &airspace, const TLatLon &p);

// The airspace check of a flight: for fixes 1 .. TrackPointCount sets
// TrackAirspaceColor, TrackAirspaceCeiling, TrackAirspaceFloor (metres),
// TrackInAirspace and TrackAirspaceHit. With `checkEnabled` false, without
// airspaces or without fixes every fix gets the "none" state. Returns the
// number of fixes inside an airspace band. Progress goes from 0 to 100.
// Raises rtl::EConvertError (before any fix is changed) when a limit of the
// list cannot be read.
int AirspacePunkte(LoadedFlight &flight, const AirspaceData &airspaces, bool checkEnabled,
                   const GeodataProgress &progress = {});

// The airspace the information under the cursor shows: of those that contain
// the position, the one with the smallest area (the first of equal ones); 0
// when none.
int SmallestAirspaceAt(const AirspaceData &airspaces, const TLatLon &p);
