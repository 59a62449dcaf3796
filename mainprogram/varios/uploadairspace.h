#pragma once
// The airspace the map has marked for the upload into an instrument, and
// the state of the airspace upload window that outlives the window.
//
// The map's airspace information writes MarkedAirspace each time the mouse
// rests over the map: a copy of the smallest airspace under the cursor, or
// an empty record when there is none. The airspace upload window only reads
// it (Name, Lower, Upper, Class, PointCount, Points, ElementCount, Elements,
// Color). It lives for the whole run; the program reset leaves it alone.

#include "mainprogram/geodata/openairreader.h"   // TAirspace
#include "mainprogram/instruments/garmin/airspacegarmin.h"   // GarminTrackProtocols

#include <QtGlobal>

// Entries of the upload window's device box.
enum AirspaceUploadDevice {
    AirspaceDeviceNone = 0,      // "Gerät auswählen"
    AirspaceDeviceCompeo = 1,    // "Compeo, 5030,..."
    AirspaceDeviceMlr = 2,       // "MLR"
    AirspaceDeviceGarmin = 3,    // "Garmin als Track"
    AirspaceDeviceSkytraxx = 4,  // "SKYTRAXX"
    AirspaceDeviceFlymasterSd = 5,   // "Flymaster SD"
};

struct UploadAirspaceState {
    TAirspace MarkedAirspace;

    // The upload window (kept from one opening to the next).
    int UploadDevice = AirspaceDeviceNone;
    int FirmwareChoice = 0;      // 0 unknown, 1 "FW 2.16 - 2.19", 2 "FW 2.20"
    int PointLimit = 0;          // most points (or elements) that may be checked
    bool ListShowsMarked = true; // the list holds the marked airspace (else a Compeo's names)
    bool EraseAll = true;        // the Compeo erase takes every airspace
    bool TxPaused = false;       // the Compeo sent XOFF and no XON since
    bool TxEmpty = false;        // the port's transmit buffer ran empty since the last MLR sentence
    bool SdWaiting = false;      // a Flymaster SD sentence waits for its answer or time-out
    qint64 SentBytes = 0;
    qint64 ReceivedBytes = 0;
    // The track protocols of the Garmin GPS last asked.
    GarminTrackProtocols GarminProtocols;
};

UploadAirspaceState &uploadAirspace();
