#pragma once
// Text rules shared by the waypoint sentences of every instrument family,
// the pilot-identification waypoint and the verdict of a read-back.
//
// Sentences are built as text and written as Windows-1252 bytes; checksums
// are taken over those bytes.

#include "mainprogram/geodata/waypointreader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Characters that would shift an instrument's fields (",", "*", "$", CR,
// LF) become blanks; `extra` names more such characters.
QString UploadSafeText(const QString &text, const QString &extra = QString());
// Upper case (a to z only), every character from "[" on removed (umlauts
// too), cut or filled with blanks to `width`.
QString UploadText(const QString &text, int width);
// DDMM.MMM and DDDMM.MMM of the absolute angle (radians), minutes rounded
// to thousandths with 59.9996' carried into the next degree.
QString UploadLatitude(double lat);
QString UploadLongitude(double lon);
// Four digits; more than four becomes "9999", below 0 "0000".
QString UploadAltitude(int altitude);

// The sentence shape of the Compeo ("$PBRWPR") and the Flymaster
// ("$PFMWPR"): head, DDMM.MMM, N or S (0 is "S"), DDDMM.MMM, E or W (0 is
// "W"), an empty field, name (6) and description (10), altitude (4).
QString UploadWaypointSentence(const QString &head, const TWpt &w);

// "*" and the two upper-case hex digits of the exclusive-or of all bytes
// after the leading "$", then CR LF: the sum of the "$PBR" sentences
// (pbrprotocol.h), which every NMEA-style upload sentence takes.
QByteArray NmeaLine(const QString &sentence);
// The same line without CR LF, as text for the memo.
QString NmeaText(const QString &sentence);

// Device kinds of the waypoint transfer window.
enum WptDeviceKind {
    WptKindNone = 0,
    WptKindCompeo = 1,
    WptKindMlr = 2,
    WptKindGarmin = 3,
    WptKindXct = 4,
    WptKindFlytec6015 = 5,
    WptKindFlymasterB1 = 6,
    WptKindFlymasterSd = 7,
};

// "-42   ", "_42   " (XC-Trainer), "42    " (Flymaster): prefix and number,
// cut and filled to 6 characters.
QString PilotIdName(int deviceKind, int pilotNumber);
// The waypoint the pilot-ID send puts into the instrument.
TWpt PilotIdWaypoint(int deviceKind, int pilotNumber);
constexpr const char *PilotIdDescription = "PILOT-IDENTIFICATION";

// Waypoints read back and pilot-identification waypoints among them.
struct ReadBackTally {
    int WptReadCount = 0;
    int PilotIdCount = 0;
    // Adds "PilotID Wpt: <trimmed text>" to `memo` and counts it.
    void AddPilotId(const QString &tested, QStringList &memo);
};
// "Anzahl WPTs: n" and the verdict line for 0, 1 or more pilot IDs.
QStringList PilotIdVerdict(const ReadBackTally &tally);
