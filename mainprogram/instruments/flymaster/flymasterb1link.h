#pragma once
// The Flymaster B1 Nav behind its FTDI bridge, reached through the D2XX
// driver (ftd2xx.h): the search on the driver's device list and the
// instrument opened by its serial number for every sentence. The read-out
// window and the waypoint transfer window both talk to it through this.
//
//   const FlymasterB1Search found = SearchFlymasterB1(" | ", " | ");
//   FlymasterB1Link b1;
//   if (found.Matches > 0 && b1.takeDevice(found.MatchIndex) == FT_OK) { b1.port().purge(); b1.close(); }
//   if (b1.openForSentence(100)) {
//       b1.writeSentence("$PFMSNP,");                 // "*" checksum CR LF added
//       const QByteArray id = b1.conversation().readUpTo(100, 500);
//   }
//   b1.close();
//
// A sleeping instrument is woken by two bare CR LF at 57600 baud
// (wakeUp(), with the device open): the vendor's Linux driver gives no
// virtual COM port number, so they go through the driver: the same bytes
// at the same rate on the wire.

#include "mainprogram/instruments/ftd2xx.h"

#include <QString>
#include <memory>

class D2xxDevicePort;
class DeviceConversation;
class FlymasterConversation;

// The description of the instrument's USB bridge.
inline constexpr char FlymasterB1DeviceDescription[] = "FT232R USB UART";
// Match index while no device matched.
constexpr quint32 FlymasterB1NoDevice = 0xFFFF;

// What a window shows, in red, when the driver library cannot be loaded.
QString FlymasterB1DriverMissingText();

// One pass over the driver's device list.
struct FlymasterB1Search {
    quint32 Count = 0;                          // devices the driver lists
    quint32 MatchIndex = FlymasterB1NoDevice;   // the last device described as the bridge
    int Matches = 0;
    // "Device 1(2)" + serialLabel + serial number + descriptionLabel + description
    QString MatchText;
    // A serial-number (1) or description (2) query that failed ended the pass.
    int FailedStep = 0;
    FT_STATUS Status = FT_OK;
};
// Lists the devices (the library must be bound) and looks for the bridge.
FlymasterB1Search SearchFlymasterB1(const QString &serialLabel, const QString &descriptionLabel);

class FlymasterB1Link {
public:
    FlymasterB1Link();
    ~FlymasterB1Link();
    FlymasterB1Link(const FlymasterB1Link &) = delete;
    FlymasterB1Link &operator=(const FlymasterB1Link &) = delete;

    D2xxDevicePort &port() const { return *m_port; }
    DeviceConversation &conversation() const { return *m_conversation; }
    FlymasterConversation &flymaster() const { return *m_flymaster; }

    // The device the instrument is opened by.
    void setSerialNumber(const QString &serial);
    QString serialNumber() const;
    bool isOpen() const;
    bool open();
    void close();
    // The status of the last open, read or write that failed.
    FT_STATUS lastStatus() const;

    // The device of a search: its serial number queried again (step 3 on
    // failure) and the device opened by it (step 4); it stays open.
    FT_STATUS takeDevice(quint32 index, int &failedStep);

    // Opens the instrument afresh for a sentence: driver time-out for
    // writes, 57600 baud, both buffers purged. False when it did not open
    // (lastStatus()); nothing stays open then.
    bool openForSentence(int writeTimeoutMs);
    // sentence + "*" + checksum + CR LF; false when not all bytes went.
    bool writeSentence(const QString &sentence);
    // Two bare CR LF, 100 ms apart, at 57600 baud; only while open.
    void wakeUp();

private:
    std::unique_ptr<D2xxDevicePort> m_port;
    std::unique_ptr<DeviceConversation> m_conversation;
    std::unique_ptr<FlymasterConversation> m_flymaster;
};
