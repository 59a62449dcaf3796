#pragma once
// A Syride Sys'Nav for the tests: flight files built record by record
// (syridesim::Srd), and (SyrideSim) the instrument answering the report
// commands: serial number, firmware, flight count, selection, headers,
// memory reads and deletions, with NAKs, wrong checksums, silence and
// removal half-way on request. It marks each reply by the request it
// answers and tells what it holds. It is written from the protocol's tables
// (its own checksum, flight addresses and pressure-altitude rule), not from
// the program's.
//
// Two faces: an instrument line (in-memory port, virtual time), where it
// takes the 64-byte requests out of the bytes that come and answers after
// ReplyDelayMs; and a device of the fake HID layer (fakehid.h), answering
// inside the program's write, for the end-to-end test of the HID path.
// MemoryHidDevice lists an in-memory instrument among the HID devices.

#include "instrumentline.h"
#include "mainprogram/instruments/hidport.h"
#include "mainprogram/instruments/memoryport.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointer>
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

// From the protocol's tables: where a kind-4 device keeps the flight of a
// memory block, whether a device's records carry a pressure altitude, the
// kind of a product id.
uint32_t FlightAddressOf(uint8_t block);
// The bytes of a flight's data the instrument gives for a duration of
// `seconds`.
uint32_t FlightSizeOf(uint32_t seconds, bool pressure);
bool RecordsCarryPressure(int kind, uint32_t major, uint32_t minor);
int KindOf(uint16_t productId);

} // namespace syridesim

class SyrideSim {
public:
    struct Flight {
        uint32_t Start = 0;
        uint8_t Block = 0;
        QByteArray Data;     // the .srd bytes
        uint16_t Duration = 0;
    };

    // On an in-memory line, a device of `kind`.
    SyrideSim(testkit::InstrumentLine &line, int kind);
    // Attached to the fake device; its product id gives the kind.
    explicit SyrideSim(fakehid::Device &device);
    ~SyrideSim();
    SyrideSim(const SyrideSim &) = delete;
    SyrideSim &operator=(const SyrideSim &) = delete;

    uint32_t Serial = 123456;
    uint32_t Major = 3, Minor = 16;
    QList<Flight> Flights;
    // Adds a flight stored at its block's address.
    void addFlight(uint32_t start, uint8_t block, const QList<syridesim::Record> &records);

    // Memory reads (0-based) that are answered with a NAK once, or with a
    // wrong checksum once.
    QSet<int> NakReads;
    QSet<int> BadChecksumReads;
    // Commands (by number) whose next replies come this many times with a
    // wrong checksum first.
    QMap<int, int> BadChecksumCommands;
    // Deletes answered with a NAK this many times first.
    int DeleteNaks = 0;
    // A delete done, its reply this late (ms; -1: as any reply).
    int DeleteReplyDelayMs = -1;
    bool Silent = false;
    // The device goes away after this many memory reads.
    int RemoveAfterReads = -1;
    // The cable is pulled right after this many replies (in memory).
    int PullAfterReplies = -1;
    // Delay of every reply (in memory).
    int ReplyDelayMs = 1;

    int MemoryReads = 0;
    int Deletes = 0;
    int Replies = 0;

    // What the instrument holds by name: "serial", "firmware", and each
    // flight as "flight <start>" with its length and block.
    QMap<QByteArray, QByteArray> holdings() const;
    int kind() const { return m_kind; }

private:
    // The reply to a request; empty: none (silent, or the device went away:
    // `gone`).
    QByteArray reply(const QByteArray &request, bool &gone);

    int m_kind = 0;
    testkit::InstrumentLine *m_line = nullptr;
    fakehid::Device *m_device = nullptr;
    QByteArray m_pending;   // request bytes not yet a whole report
};

// An in-memory instrument listed among the HID devices for the object's
// life (hidport.h's catalogue); each open reaches `instrument`.
class MemoryHidDevice {
public:
    MemoryHidDevice(const QString &path, quint16 vendorId, quint16 productId, const QString &product = {},
                    const QString &serial = {});
    ~MemoryHidDevice();
    MemoryHidDevice(const MemoryHidDevice &) = delete;
    MemoryHidDevice &operator=(const MemoryHidDevice &) = delete;

    // Taken out of the list, and back.
    void unplug();
    void plugIn();
    // The program's end of the last open (null once the program let it go).
    MemoryPort *program() const { return m_program.data(); }

    MemoryPort instrument;
    testkit::MemoryInstrumentLine line{instrument};
    int opens = 0;

private:
    HidDeviceEntry m_entry;
    QPointer<MemoryPort> m_program;
};
