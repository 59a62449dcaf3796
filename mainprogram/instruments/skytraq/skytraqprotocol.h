#pragma once
// The binary message protocol of the SkyTraq Venus GPS chip (NAVIN miniHomer,
// SkyTraq Venus 5/6 loggers), without any transport.
//
//   A0 A1 | L (u16, big-endian) | L payload bytes (id first) | XOR of payload | 0D 0A
//
// The command builders return payloads (id first); SkytraqFrame puts them on
// the line. The reply readers take a payload as it came (id first).

#include <QByteArray>
#include <QString>
#include <cstdint>

constexpr int SkytraqFrameOverhead = 7;        // start, length, checksum, end
constexpr int SkytraqMaxPayload = 249;          // longest payload the receiver takes
constexpr int SkytraqSectorSize = 4096;
constexpr int SkytraqLogTrailerSize = 20;
constexpr int SkytraqLogTrailerChecksumIndex = 13; // the 14th trailer byte

constexpr uint8_t SkytraqVersionReplyId = 0x80;
constexpr uint8_t SkytraqLogStatusReplyId = 0x94;
constexpr uint8_t SkytraqIdReplyId = 0xD0;
constexpr uint8_t SkytraqTextReplyId = 0xF0;

// ---- Frames

// XOR of the bytes.
uint8_t SkytraqChecksum(const QByteArray &bytes);
QByteArray SkytraqFrame(const QByteArray &payload);

// ---- Command payloads

QByteArray SkytraqVersionQuery();           // 02 01
QByteArray SkytraqSet115200();              // 05 00 05 00 (working memory only)
QByteArray SkytraqStopNmea();               // 09 00 00
QByteArray SkytraqLogStatusQuery();         // 17
// 18: at most 3600 s, at least `intervalSec` between fixes, no distance or
// speed limits, logging switched on or off.
QByteArray SkytraqLogConfig(uint32_t intervalSec, bool loggingOn);
QByteArray SkytraqClearLog();               // 19
QByteArray SkytraqReadLog(int sectorCount); // 1D, from sector 0
QByteArray SkytraqQuery76();                // 76 (miniHomer, answer not used)
QByteArray SkytraqIdQuery();                // 77 (miniHomer, answered by D0)

// ---- Replies

// 80: "SkyTraq Kernel Version: a.b.c Version: d.e.f Revision: 20yy-m-d";
// empty when the payload is too short to hold the fields.
QString SkytraqFirmwareInfo(const QByteArray &payload);

struct SkytraqLogStatus {
    uint32_t WriteAddress = 0;
    int SectorsLeft = -1;
    int TotalSectors = 0;
    uint32_t MinLogTimeSec = 0;
    bool Logging = false;
};
// 94: false for a reply that is too short, or that claims more sectors left
// than there are in total (a corrupt reply would size the download).
bool SkytraqParseLogStatus(const QByteArray &payload, SkytraqLogStatus &status);
// "Logging: SectorsLeft: 250/255 Adr: 0001A000 logging"
QString SkytraqLogStatusLine(const SkytraqLogStatus &status);
// Sectors a download reads: the used ones plus the one being written, all
// of them when none is left.
int SkytraqSectorCount(const SkytraqLogStatus &status);

// D0: the ID text; empty when its length byte is 0, 255 or runs past the payload.
QString SkytraqIdText(const QByteArray &payload);
// F0: the payload's characters, the id byte included.
QString SkytraqReplyText(const QByteArray &payload);
