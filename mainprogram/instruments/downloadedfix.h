#pragma once
// A fix as the listing instruments give it (MLR, Log_it!, Renschler,
// TopNav): degrees and the instrument's own altitude and flags, before the
// read-out window lets the user drop some and writes the rest.

#include "platform/datetime.h"

#include <cstdint>

struct TDownloadedFix {
    double Lat = 0;              // degrees, north positive
    double Lon = 0;              // degrees, east positive; MLR and Renschler give 0 .. 360
    rtl::TDateTime Time = 0;     // UTC
    int32_t Alt = 0;             // metres: MLR GNSS, Renschler the instrument's, TopNav barometric
    int32_t GpsAlt = 0;          // TopNav: GPS altitude
    int32_t Number = 0;
    uint8_t Flags = 0;           // MLR/Renschler: satellites << 4, bit 0 recording start;
                                 // TopNav: bit 0 valid, bit 1 3D, bit 7 marked
};
