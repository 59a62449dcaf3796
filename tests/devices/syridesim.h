#pragma once
// A Syride Sys'Nav for the tests: flight files built record by record
// (syridesim::Srd), and (SyrideSim) the instrument behind the fake HID
// layer answering the report commands: serial number, firmware, flight
// count, selection, headers, memory reads and deletions, with NAKs, wrong
// checksums, silence and removal half-way on request.

#include <QByteArray>
#include <QList>
#include <QSet>
#include <cstdint>

namespace fakehid {
struct Device;
}

namespace syridesim {

struct Record {
    int32_t Lat = 0;       // 1e-7 degree
    int32_t Lon = 0;
    uint16_t GpsAlt = 0;
    int16_t PressureAlt = 0;
    uint8_t Speed = 0;
    uint8_t Satellites = 0;
    int8_t Temperature = 20;
    int8_t Climb = 5;
};
// The stored flight: header, then record k full when k % 60 == 0, else the
// change from the record before; one byte more at the end, as the
// instrument's flight size counts it.
QByteArray Srd(uint8_t major, uint8_t minor, uint32_t start, const QList<Record> &records, bool qne);
// `seconds` records of a straight climb from 45.5 N 6.1 E, 1000 m.
QList<Record> Track(int seconds);

} // namespace syridesim

class SyrideSim {
public:
    struct Flight {
        uint32_t Start = 0;
        uint8_t Block = 0;
        QByteArray Data;     // the .srd bytes
        uint16_t Duration = 0;
    };

    // Attaches to the fake device; its product id gives the kind.
    explicit SyrideSim(fakehid::Device &device);

    uint32_t Serial = 123456;
    uint32_t Major = 3, Minor = 16;
    QList<Flight> Flights;
    // Adds a flight stored at its block's address.
    void addFlight(uint32_t start, uint8_t block, const QList<syridesim::Record> &records);

    // Memory reads (0-based) that are answered with a NAK once, or with a
    // wrong checksum once.
    QSet<int> NakReads;
    QSet<int> BadChecksumReads;
    // Deletes answered with a NAK this many times first.
    int DeleteNaks = 0;
    bool Silent = false;
    // The device goes away after this many memory reads.
    int RemoveAfterReads = -1;

    int MemoryReads = 0;
    int Deletes = 0;

private:
    void report(fakehid::Device &self, const QByteArray &request);
    QByteArray m_memoryBase;
};
