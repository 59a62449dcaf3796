#pragma once
// The log flash of a SkyTraq Venus logger decoded into fixes and tracks.
//
// The log is one stream of entries across the 4096-byte sectors; each entry
// starts with a big-endian word W (type = W >> 13, speed km/h = W & 3FF):
//   2, 3  full fix, 18 bytes: week, time of week, ECEF X, Y, Z
//   4     compact fix, 8 bytes: time step and three 10-bit ECEF steps
//   7     erased memory, 2 bytes
// The chip counts GPS time on a 10-bit week since 1999-08-22; the decoder
// gives UTC and the height above the WGS84 ellipsoid (the window takes the
// geoid off).

#include "mainprogram/instruments/trackentries.h"
#include "platform/datetime.h"

#include <QByteArray>
#include <QString>
#include <vector>

struct NavinFix {
    double Lat = 0;               // radians, north positive
    double Lon = 0;               // radians, east positive
    rtl::TDateTime Time = 0;      // UTC
    double EllipsoidHeight = 0;   // metres above WGS84
    int Track = 0;                // from 1
    int FixInTrack = 0;           // from 1
    int Speed = 0;                // km/h, 0 .. 1023
};

// A pause longer than this (92 min 18 s) starts a new track.
constexpr double SkytraqNewTrackGapDays = 0.0641;
// Fixes dated further back than this are taken a 1024-week roll-over later.
constexpr double SkytraqRolloverLimitDays = 7000;

struct SkytraqDecodeResult {
    std::vector<NavinFix> Fixes;
    // An entry type the decoder does not know ended the decoding ("unkown
    // storage header type"); the fixes before it are kept.
    bool UnknownEntry = false;
    // Fixes left out because they lie outside the earth's ranges.
    int Dropped = 0;
    // Bytes at the end that hold no whole entry (an entry cut off, or the
    // last word), or from an unknown entry on.
    qsizetype LeftOver = 0;
};

// `today` is the moment (UTC) the roll-over rule measures from, and the
// latest fix time allowed is a day after it. An entry that would run past
// the end of the data ends the decoding. A fix that cannot lie on the earth
// (fixplausibility.h) is left out and counted; it starts no track.
SkytraqDecodeResult SkytraqDecodeLog(const QByteArray &raw, rtl::TDateTime today);

// GPS time to UTC: GPS - UTC was 13 s from 1999, 14 from 2006, 15 from 2009,
// 16 from July 2012, 17 from July 2015 and 18 from 2017.
rtl::TDateTime GpsToUtc(rtl::TDateTime gps);

// A fix as one line of a dump listing: "2009-09-10T05:19:37Z 47.547750 9.679500 435.4"
// (UTC, degrees, ellipsoid height).
QString SkytraqDumpLine(const NavinFix &fix);
