#pragma once
// The airspace the map has marked for the upload into an instrument.
//
// The map's airspace information writes it each time the mouse rests over
// the map: a copy of the smallest airspace under the cursor, or an empty
// record when there is none. The airspace upload window only reads it
// (Name, Lower, Upper, Class, PointCount, Points, ElementCount, Elements,
// Color). It lives for the whole run; the program reset leaves it alone.

#include "mainprogram/geodata/openairreader.h"   // TAirspace

struct UploadAirspaceState {
    TAirspace UploadAirspaceRecord;
};

UploadAirspaceState &uploadAirspace();
