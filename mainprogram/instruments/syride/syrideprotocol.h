#pragma once
// The report protocol of the Syride Sys'Nav instruments (USB HID, vendor
// 0x0483): 64-byte requests and replies, their checksum, the flight header
// and what follows from it (address and size of a flight's data).
//
//   port.write(SyrideRequest(SyrideCommand::Select, 5));   // 01 04 05 00 .. 09
//   const QByteArray reply = ...64 bytes...;
//   if (SyrideAcknowledged(reply) && SyrideChecksumOk(reply)) ...
//   const SyrideFlightHeader h = DecodeSyrideFlightHeader(headerReply);
//   const quint32 size = SyrideFlightSize(h.Duration, QneRecorded(kind, major, minor));
//
// Byte 0 of every report is the report number (1 when sent); byte 63 is the
// sum of bytes 1 .. 62.

#include "platform/datetime.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

struct HidDeviceEntry;

constexpr quint16 SyrideVendorId = 0x0483;
constexpr quint8 SyrideAckByte = 23;
constexpr int SyrideReportSize = 64;
constexpr int SyrideBlockBytes = 61;      // memory bytes per command-6 reply
constexpr int SyrideHeaderBytes = 20;

enum class SyrideCommand : quint8 {
    Serial = 0,
    FlightCount = 3,
    Select = 4,
    Header = 5,
    Memory = 6,
    Delete = 8,
    Firmware = 9,
};

// ---- Reports

void SyrideSetChecksum(QByteArray &report);
bool SyrideChecksumOk(const QByteArray &report);
// Byte 62 is the acknowledgement 23.
bool SyrideAcknowledged(const QByteArray &reply);
// [1][command][parameter] zeros [checksum].
QByteArray SyrideRequest(SyrideCommand command, quint8 parameter = 0);
// Command 6: `count` (1 .. 61) bytes of flight memory from `address`.
QByteArray SyrideMemoryRequest(quint32 address, quint8 count);

// The log lines of one exchange: "WR 01  04 05 ..." (bytes 1 .. written - 1)
// and "RD  xx xx ..." (all 64).
QString SyrideWriteLogLine(const QByteArray &report);
QString SyrideReadLogLine(const QByteArray &reply);
// "ACK"/"NAK", with " --- CheckSum OK" when the checksum holds.
QString SyrideAckLogLine(const QByteArray &reply);

// Little-endian values of a reply.
quint32 SyrideUInt32(const QByteArray &bytes, int at);

// ---- Devices

// The device kind of a product id: 1 GPS, 2 altimeter, 3 and 4 Nav models;
// 0 for a product id outside the table.
int SyrideDeviceKind(quint16 productId);
// Only Nav models (kinds 3, 4) list flights.
inline bool SyrideListsFlights(int kind) { return kind == 3 || kind == 4; }
// The flight records carry a pressure altitude.
bool QneRecorded(int kind, quint32 major, quint32 minor);

// The product name, or "Device VID=0483 PID=5754" without one; " (Serial=..)"
// appended when the device has a serial number.
QString HidDeviceName(const HidDeviceEntry &device);
// The item of the device list: trimmed product name + "/0483/5754".
QString SyrideDeviceItemText(const HidDeviceEntry &device);

// ---- Flights

// The answer to command 5 (reply bytes 1 .. 20).
struct SyrideFlightHeader {
    quint32 StartTime = 0;   // seconds since 1970
    quint8 Block = 0;        // memory block (kind 4)
    quint16 Duration = 0;    // seconds, one record each
    qint16 TopAltitude = 0;  // m
    qint32 Latitude = 0;     // 1e-7 degree
    qint32 Longitude = 0;
};
SyrideFlightHeader DecodeSyrideFlightHeader(const QByteArray &reply);

struct TSyrideFlight {
    quint32 StartTime = 0;
    quint32 FlightAddress = 0;
    quint32 FlightSize = 0;
    bool AddressKnown = false;   // only kind 4 tells where its flights lie
};

quint32 FlightAddress(quint8 block);
quint32 FlightSize(quint32 durationSeconds, bool qneRecorded);
// Seconds since 1970-01-01 as a TDateTime, without a time-zone shift.
rtl::TDateTime UnixSecondsToDateTime(quint32 seconds);

// "Flightdate: <date time>   Duration: 3600s   Latitude: 45.5°   Longitude: 6.1°   TopAlti: 2400m"
QString SyrideFlightText(const SyrideFlightHeader &header);
