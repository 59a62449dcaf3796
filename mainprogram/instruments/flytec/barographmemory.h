#pragma once
// The barograph memory of the Flytec 40xx and of the Bräuniger IQ one+ /
// Flytec 6010: a header with a directory of flights and a ring of samples.
//
// Both instruments answer "A000085" with the header and "A000086" with the
// memory. A directory entry holds BCD date and time fields, a flag byte
// and the start and end address of the flight's samples in the ring; each
// sample is the altitude (low byte, then 7 bits of the high byte) and, when
// the flight recorded an airspeed, the speed in km/h. A ".FCM" file is the
// 40xx header (512 bytes) followed by the memory image.
//
// Everything here reads only within the bytes it is given: an entry beyond
// the header, a BCD byte that is no date or time, an address outside the
// memory or an empty memory is listed but cannot be chosen.

#include "platform/datetime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct BaroMemoryLayout {
    int HeaderSize;           // bytes of the header that are kept
    int HeaderAnswer;         // bytes of the instrument's header answer
    int CountOffset;          // count of directory entries
    int FirstEntry;           // offset of entry 1
    int EntrySize;
    int TimeField;            // offset in the entry of the flight time's seconds (then
                              // minutes, hours, day, month, year, start minute, start
                              // hour, flags, start and end address)
    bool IntervalBitsMapped;  // interval bits 1, 2, 3, 0 give codes 0, 1, 2, 3
    int BlockedSensor;        // speed-sensor code of a flight that cannot be chosen
    int SupSensor;            // speed-sensor code of "SUP" ("IAS" is code 1)
    int EntriesInHeader() const;
};
// Flytec 4005 .. 4030: 19-byte entries, at most 19 in the 512-byte header.
const BaroMemoryLayout &Flytec40xxLayout();
// IQ one+ / 6010: 21-byte entries from offset 256, at most 48 in the
// 1279-byte header; 65535 bytes of memory.
const BaroMemoryLayout &IqOneLayout();

// IQ one+: the memory, the dump (addresses 1280 .. 65534 and two unused bytes).
constexpr int IqOneMemorySize = 65535;
constexpr int IqOneDumpStart = 1280;
constexpr int IqOneDumpAnswer = 64257;
// 40xx: header offsets.
constexpr int FlytecSerialOffset = 384;
constexpr int FlytecTypeOffset = 386;
constexpr int FlytecModelWordOffset = 392;
constexpr int FlytecSizeCodeOffset = 404;
constexpr int FcmHeaderSize = 512;

// Value of a BCD byte (high nibble × 10 + low nibble); -1 when a nibble is
// above 9.
int BcdValue(uint8_t byte);
// Memory size of a 40xx size code: 0 → 0, 1 .. 6 → 8191 .. 49151, 7 → 61439;
// -1 for a code of 8 or more (undefined).
int FlytecMemorySize(int sizeCode);
// "4005", "4010", "4020", "4030", "4020/16", "4030 RACE" or "????".
QString FlytecModelText(int typeCode, int modelWord);

struct BaroDirectoryEntry {
    int MaxAltitude = 0;
    rtl::TDateTime FlightTime = 0;
    rtl::TDateTime Start = 0;
    bool Usable = false;       // flag bit 7
    int SensorCode = 0;        // 0 .. 3
    int IntervalCode = 3;      // 0: 1 s, 1: 5 s, 2: 15 s, 3: none
    int StartAddress = 0;
    int EndAddress = 0;
    bool Valid = false;        // date and times exist, addresses within the memory
    bool Choosable = false;
};
// The directory of a header: every counted entry that lies within it.
std::vector<BaroDirectoryEntry> DecodeBaroDirectory(const QByteArray &header, const BaroMemoryLayout &layout,
                                                    int memorySize);
// "Flug Nr: k <start>:   max alt1: <m>m   Flugzeit: <time>".
QString BaroListItem(int k, const BaroDirectoryEntry &entry);
// "IAS", "SUP" or empty (not written) for the entry's sensor code.
QString BaroSpeedSensorText(const BaroDirectoryEntry &entry, const BaroMemoryLayout &layout);
// 1, 5 or 15 s as a fraction of a day.
double BaroIntervalDays(int intervalCode);

// The samples of one flight from the ring, 0-based.
struct BaroSamples {
    std::vector<int16_t> Altitude;
    std::vector<uint8_t> Speed;   // filled when the flight has a speed sensor
    bool HasSpeed = false;
    int Highest() const;
};
// memory holds addresses 0 .. memorySize - 1; an unusable entry gives none.
BaroSamples RingSamples(const QByteArray &memory, int memorySize, const BaroDirectoryEntry &entry);

// The header of a 40xx answer or file, decoded.
struct FlytecHeaderInfo {
    int MemorySize = 0;       // 0 also for an undefined code
    bool SizeUndefined = false;
    int SerialNumber = 0;
    QString Model;
};
FlytecHeaderInfo DecodeFlytecHeader(const QByteArray &header);

// A ".FCM" file: header and memory image; Missing > 0 when the file ends
// before 512 + memory size bytes.
struct FcmFile {
    QByteArray Header;
    QByteArray Memory;
    FlytecHeaderInfo Info;
    int Missing = 0;
};
FcmFile ReadFcmBytes(const QByteArray &bytes);

// The full memory image of the IQ one+ from a complete dump answer.
QByteArray IqOneMemoryFromDump(const QByteArray &dump);
