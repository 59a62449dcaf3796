#pragma once
// The Flymaster B1 Nav on the FTDI bus (d2xxport.h): the search for its
// bridge among the FTDI devices, and the instrument reached by its serial
// number through the Flymaster driver (flymasterdriver.h), which opens it
// afresh for every sentence. The read-out window and the waypoint transfer
// window both reach the instrument through this.
//
//   FlymasterB1Link b1;
//   if (!b1.bus().present()) return show(b1.driverMissingText());
//   b1.bus().load();
//   const FlymasterB1Search found = b1.search(" | ", " | ");
//   int step = 0;
//   QString error;
//   if (found.Matches > 0 && b1.takeDevice(found.MatchIndex, step, error)) { b1.port().purge(); b1.close(); }
//   b1.driver().identify(ctx);
//
// A sleeping instrument is woken by two bare CR LF at 57600 baud
// (driver().wakeUp(), with the device open): the vendor's Linux driver
// gives no virtual COM port number, so they go through the driver: the same
// bytes at the same rate on the wire.

#include "mainprogram/instruments/d2xxport.h"
#include "mainprogram/instruments/flymaster/flymasterdriver.h"

#include <QString>

// The description of the instrument's USB bridge.
inline constexpr char FlymasterB1DeviceDescription[] = "FT232R USB UART";
// Match index while no device matched.
constexpr quint32 FlymasterB1NoDevice = 0xFFFF;

// What a window shows, in red, when the driver library cannot be loaded.
QString FlymasterB1DriverMissingText(const QString &libraryFile);

// One pass over the bus's device list.
struct FlymasterB1Search {
    quint32 Count = 0;                          // devices on the bus
    quint32 MatchIndex = FlymasterB1NoDevice;   // the last device described as the bridge
    int Matches = 0;
    // "Device 1(2)" + serialLabel + serial number + descriptionLabel + description
    QString MatchText;
    // A serial-number (1) or description (2) query that failed ended the
    // pass, with this status (Reason: its name).
    int FailedStep = 0;
    FT_STATUS Status = FT_OK;
    QString Reason;
};

class FlymasterB1Link {
public:
    FlymasterB1Link();
    ~FlymasterB1Link();
    FlymasterB1Link(const FlymasterB1Link &) = delete;
    FlymasterB1Link &operator=(const FlymasterB1Link &) = delete;

    FtdiBus &bus() { return m_bus; }
    FtdiDevicePort &port() { return *m_port; }
    FlymasterDriver &driver() { return *m_driver; }
    DeviceConversation &conversation() { return m_driver->conversation(); }
    QString driverMissingText() const;

    // Lists the devices (the library loaded) and looks for the bridge.
    FlymasterB1Search search(const QString &serialLabel, const QString &descriptionLabel);
    // The device of a search: its serial number queried again (step 3 on
    // failure) and the device opened by it (step 4); it stays open. On
    // failure `error` is the reason (a status name).
    bool takeDevice(quint32 index, int &failedStep, QString &error);

    QString serialNumber() const { return m_port->serialNumber(); }
    bool isOpen() const { return m_port->isOpen(); }
    void close() { m_port->close(); }

    // Opens the instrument afresh for a sentence: the driver's write
    // time-out, 57600 baud, both buffers purged. False when it did not
    // open (openError()); nothing stays open then.
    bool openForSentence(int writeTimeoutMs);
    QString openError() const { return m_driver->openError(); }
    // sentence + "*" + checksum + CR LF; false when not all bytes went.
    bool writeSentence(const QString &sentence) { return m_driver->sendSentence(sentence); }
    // Two bare CR LF, 100 ms apart, at 57600 baud; only while open.
    void wakeUp() { m_driver->wakeUp(); }

private:
    FtdiBus m_bus;
    std::unique_ptr<FtdiDevicePort> m_port;
    std::unique_ptr<FlymasterDriver> m_driver;
};
