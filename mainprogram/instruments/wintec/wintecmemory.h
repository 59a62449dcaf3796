#pragma once
// The track memory of Wintec loggers (WBT-201, WBT-202), without any
// transport: the plan of 4096-byte blocks over the ring memory, and the
// 16-byte records decoded into points and tracks.
//
// Record, little-endian: flags u16 (bit 0: first point of a track, FFFF
// none), packed time u32 (bits 0-5 second, 6-11 minute, 12-16 hour, 17-21
// day, 22-25 month, 26-31 year - 2000, UTC; FFFFFFFF an empty record),
// latitude and longitude i32 in 1e-7 degree, altitude i16 in metres.

#include "mainprogram/instruments/trackentries.h"
#include "platform/datetime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

constexpr int WintecBlockSize = 4096;
constexpr int WintecRecordSize = 16;

// ---- Block plan

// The log from log start to log end; once the ring has wrapped (log end
// below log start), from log start to memory end and from memory start to
// log end. Each block is asked for 4096 bytes after the one before; an
// address above memory end starts again at memory start.
struct WintecLogPlan {
    int LogStart = 0, LogEnd = 0, MemoryStart = 0, MemoryEnd = 0;

    qint64 Total() const;
    // A total of 0, or above the memory's size, is nothing to read.
    bool HasData() const;
    int RecordCount() const;   // 0 without data
    int BlockCount() const;
    // Block n (from 1): its logger address and its size (the last one holds
    // what is left of the total).
    int BlockAddress(int block) const;
    int BlockSize(int block) const;
};

// "@AL,05,03," + the address in decimal.
QString WintecBlockRequest(int address);
// The number after "@AL,05,0n," up to the line end; false when it is not a
// decimal number.
bool WintecReplyNumber(const QString &line, int &value);
// The two characters after "@AL,CS," as the window compares them: cut at a
// comma, one character gets a leading "0".
QString WintecChecksumText(const QString &line);
// The block's XOR as two upper-case hex digits.
QString WintecBlockChecksum(const QByteArray &block);

// ---- Records

struct TWintecFix {
    double Lat = 0;              // radians
    double Lon = 0;              // radians
    rtl::TDateTime Time = 0;     // UTC
    int32_t GnssAlt = 0;         // metres
    int32_t Track = 0;           // from 1
    int32_t PressureAlt = 0;     // none measured
};

// The packed time; false (and `t` unchanged) for a date or time that does
// not exist. 0x2C4A94C5 is 2011-01-05 09:19:05.
bool WintecPackedTime(uint32_t packed, rtl::TDateTime &t);

struct WintecDecodeResult {
    std::vector<TWintecFix> Fixes;
    // One line per record with an impossible date: its bytes in hex, the date
    // and time as stored (the point keeps the time before it).
    QStringList Reports;
    // Points left out because they lie outside the earth's ranges.
    int Dropped = 0;
};

// The first `recordCount` records of the data (at most as many as it
// holds). The first record always starts track 1; an empty record is
// skipped, and so is a point that cannot be a fix on the earth
// (fixplausibility.h, times up to a day after `nowUtc`), which is counted.
WintecDecodeResult WintecDecode(const QByteArray &data, int recordCount, rtl::TDateTime nowUtc);

// "2011-01-05T09:19:05Z 47.123456 11.123456 1234" (UTC, degrees, metres).
QString WintecDumpLine(const TWintecFix &fix);
