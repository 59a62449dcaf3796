#pragma once
// The log flash of MediaTek GPS loggers (QStarz BT-Q1000X, i-Blue747) and
// their "$PMTK" text commands, without any transport.
//
// The flash is read in 2048-byte chunks sent as hex text; it is made of
// 64 KB sectors, each a 512-byte header (record count, log format, ...,
// mark BBBBBBBB at 508) followed by records, all little-endian:
//   special record, 16 bytes: AA x7, kind, u32 value, BB x4
//       kind 2: new log format; kind 7 with bit 1: a new track starts
//   fix record: the fields the format's bits name, in bit order, then 2
//       bytes (time, validity, latitude, longitude, height, speed, ...)
// A UTC of FFFFFFFF ends the sector (the rest is erased memory).

#include "mainprogram/instruments/hexdigit.h"
#include "mainprogram/instruments/trackentries.h"
#include "platform/datetime.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

constexpr int MtkSectorSize = 65536;
constexpr int MtkChunkSize = 2048;
constexpr int MtkChunksPerSector = MtkSectorSize / MtkChunkSize;
constexpr int MtkHeaderSize = 512;
constexpr int MtkSpecialSize = 16;

// Log formats the window sets: time, validity, position, height; with
// satellite count and satellite numbers.
constexpr uint32_t MtkFormatBasic = 0x0000001F;
constexpr uint32_t MtkFormatWithSatellites = 0x0000301F;

// ---- Sentences

// "*" + the XOR of the characters after the first one, two upper-case hex
// digits: "$PMTK605" -> "*31".
QString MtkChecksum(const QString &text);
// "$PMTK182,7," + chunk address (8 hex digits) + ",00000800".
QString MtkChunkRequest(int chunkIndex);
// Sectors in use for the answer's address: "00010000" -> 1, "00010001" -> 2.
int MtkSectorCount(uint32_t addressInUse);

// Whether a received sentence ("$..." + "*hh", CR gone) carries the right
// checksum.
bool MtkSentenceOk(const QByteArray &line);

// "$PMTK182,8,AAAAAAAA,<4096 hex digits>*hh": the chunk's 2048 bytes and
// its address. False for anything else: a short or unended data part, a
// character that is no hex digit, a wrong "*hh".
bool MtkParseChunk(const QByteArray &line, uint32_t &address, QByteArray &data);

// ---- Records

// Size of a fix record of this format when no satellite entries are
// logged (bit 13 clear), the two closing bytes included: 0000001F -> 28.
int MtkFixedRecordSize(uint32_t format);

struct TMtkFix {
    double Lat = 0;              // radians
    double Lon = 0;              // radians
    rtl::TDateTime Time = 0;     // UTC
    int32_t Alt = 0;             // the logged height, rounded
    int32_t Track = 0;           // from 1
    int32_t FixInTrack = 0;      // from 1
    uint8_t Satellites = 0;      // in use; 0 when not logged
    QString SatelliteIds;        // the numbers in use, two digits each, sorted
    double Height = 0;           // the logged height, metres
};

struct MtkDecodeResult {
    std::vector<TMtkFix> Fixes;
    // Fixes left out because they cannot lie on the earth (fixplausibility.h).
    int Dropped = 0;
    // A sector without its mark stopped the decoding: "invalid pattern", no
    // track list.
    bool InvalidPattern = false;
};

// Whole sectors of the flash (a last partial one is left out). Fixes before
// 2010 or at latitude or longitude 0 are not listed; nor is a fix that
// cannot be a fix on the earth (times up to a day after `nowUtc`), which is
// counted.
MtkDecodeResult MtkDecodeLog(const QByteArray &raw, rtl::TDateTime nowUtc);

// "2015-07-15T10:53:26Z 52.634804 1.263404 -64.2" (UTC, degrees, height).
QString MtkDumpLine(const TMtkFix &fix);
