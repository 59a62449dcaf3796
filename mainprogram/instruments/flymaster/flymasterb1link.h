#pragma once
// The Flymaster B1 Nav on the FTDI bus (d2xxport.h, which stays behind this
// header): the discovery of its bridge among the FTDI devices, and the
// instrument reached by its serial number through the Flymaster driver
// (flymasterdriver.h), which opens it afresh for every sentence. The
// read-out window and the waypoint transfer window both reach the
// instrument through this.
//
//   FlymasterB1Link b1;
//   const DeviceResult<FlymasterB1Search> found = b1.discover(ctx, {" | ", " | "});
//   if (!found) return show(found.error().Text);          // the driver library is missing
//   b1.setReportErrors(true);
//   if (found->Found) b1.driver().identify(ctx);
//
// A sleeping instrument is woken by two bare CR LF at 57600 baud
// (driver().wakeUp(), with the device open): the vendor's Linux driver
// gives no virtual COM port number, so they go through the driver: the same
// bytes at the same rate on the wire.

#include "mainprogram/instruments/flymaster/flymasterdriver.h"
#include "mainprogram/instruments/operation.h"

#include <QString>
#include <functional>
#include <memory>

class DevicePort;
class FtdiBus;
class FtdiDevicePort;

// The description of the instrument's USB bridge.
inline constexpr char FlymasterB1DeviceDescription[] = "FT232R USB UART";
// Match index while no device matched.
constexpr quint32 FlymasterB1NoDevice = 0xFFFF;

// What a window shows, in red, when the driver library cannot be loaded.
QString FlymasterB1DriverMissingText(const QString &libraryFile);

// How a discovery writes a device into its MatchText.
struct FlymasterB1Labels {
    QString Serial;        // before the serial number
    QString Description;   // before the description
};

// One pass over the bus's device list, and the device it found.
struct FlymasterB1Search {
    quint32 Count = 0;                          // devices on the bus
    quint32 MatchIndex = FlymasterB1NoDevice;   // the last device described as the bridge
    int Matches = 0;
    // "Device 1(2)" + serial label + serial number + description label + description
    QString MatchText;
    // The step that failed and ended the pass: the serial-number (1) or
    // description (2) query of the list, the serial number queried again
    // (3) or the device opened by it (4); Reason: the status's name or the
    // port's error.
    int FailedStep = 0;
    QString Reason;
    // The bridge was opened by its serial number (and closed again).
    bool Found = false;
};

class FlymasterB1Link {
public:
    FlymasterB1Link();
    ~FlymasterB1Link();
    FlymasterB1Link(const FlymasterB1Link &) = delete;
    FlymasterB1Link &operator=(const FlymasterB1Link &) = delete;

    DevicePort &port();
    FlymasterDriver &driver() { return *m_driver; }
    DeviceConversation &conversation() { return m_driver->conversation(); }
    QString driverMissingText() const;

    // The discovery: the driver library loaded (then `searching` runs), the
    // device list read and the bridge looked for; when one matched, it is
    // opened by its serial number, woken when `wake` (an instrument that
    // was not there at once may be asleep), its buffers purged and closed
    // again. The library's own error reports are off from then on (see
    // setReportErrors). Errors: Refused with driverMissingText() when the
    // library cannot be loaded; Cancelled.
    DeviceResult<FlymasterB1Search> discover(OperationContext &ctx, const FlymasterB1Labels &labels, bool wake = false,
                                             const std::function<void()> &searching = {});
    // Error boxes of the library's failed calls.
    void setReportErrors(bool on);
    bool reportErrors() const;

    QString serialNumber() const;
    bool isOpen() const;
    void close();
    // The driver's write time-out of the device.
    void setWriteTimeout(int ms);

private:
    // Lists the devices (the library loaded) and looks for the bridge.
    FlymasterB1Search search(const FlymasterB1Labels &labels);
    // The device of a search: its serial number queried again (step 3 on
    // failure) and the device opened by it (step 4); it stays open. On
    // failure `error` is the reason (a status name).
    bool takeDevice(quint32 index, int &failedStep, QString &error);

    std::unique_ptr<FtdiBus> m_bus;
    std::unique_ptr<FtdiDevicePort> m_port;
    std::unique_ptr<FlymasterDriver> m_driver;
};
