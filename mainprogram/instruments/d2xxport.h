#pragma once
// Instruments behind an FTDI bridge, reached through the D2XX driver
// (ftd2xx.h), as DevicePorts.
//
// D2xxDevicePort opens one device by its serial number. The driver hands
// bytes over only when asked, so waitForBytes is where they are fetched:
// driver reads whose time-outs add up to the wait's bound, cut into slices
// between which timers, port events and repaints run and a stop request is
// seen. A read or write the driver fails with an I/O error or a missing
// device means the bridge is gone: the port closes and raises cableGone.
// The port keeps its device's handle and its own transfer buffer.
//
// A window that searches its instrument on the FTDI bus uses an FtdiBus
// (the devices as the library lists them) and an FtdiDevicePort (the port
// of a serial number, opened anew whenever the window needs it):
//
//   FtdiBus bus;                              // binds D2xxLibraryFile()
//   if (!bus.present()) return tellTheUser();
//   bus.load();
//   quint32 n = 0;
//   bus.deviceCount(n);
//   bus.serialNumber(0, serial);
//   FtdiDevicePort port(bus);
//   port.setSerialNumber(serial);
//   port.open();
//
// Tests put in-memory instruments on the bus (ftdiBusState()): they are
// listed after the library's devices, and the port of their serial number
// opens as what their opener gives; while the test's bus stands in for the
// library (or any device is registered), the bus counts as present.

#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/ftd2xx.h"

#include <QList>
#include <functional>
#include <memory>

class D2xxDevicePort : public DevicePort {
    Q_OBJECT
public:
    explicit D2xxDevicePort(D2xxLibrary &library, QObject *parent = nullptr);
    ~D2xxDevicePort() override;

    void setSerialNumber(const QString &serial) { m_serial = serial; }
    QString serialNumber() const { return m_serial; }
    // The driver's write time-out, applied with the next read time-out.
    void setWriteTimeout(int ms) { m_writeTimeout = ms; }
    // Status of the last driver call that failed an open, a read or a
    // write (FT_OK when none did).
    FT_STATUS lastStatus() const { return m_status; }
    FtHandle handle() const { return m_handle; }

    bool open() override;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool write(const QByteArray &bytes) override;
    QByteArray read(int maxCount = -1) override;
    int bytesWaiting() override { return static_cast<int>(m_rx.size()); }
    void purge() override;
    using DevicePort::waitForBytes;
    bool waitForBytes(DeviceClock &clock, int count, int timeoutMs, const std::function<bool()> &stop = {}) override;
    bool setBaudRate(int baud) override;

private:
    // A failed transfer: the error text, and a bridge that is gone closes.
    void checkTransfer(FT_STATUS status);

    D2xxLibrary &m_library;
    QString m_serial;
    FtHandle m_handle = 0;
    bool m_open = false;
    int m_readTimeout = -1;
    int m_writeTimeout = 0;
    FT_STATUS m_status = FT_OK;
    QByteArray m_rx;
    QByteArray m_transfer;   // the driver's reads land here
};

// ---- The FTDI bus

// A device a test put on the bus: listed with its serial number and
// description, opened as what Open gives.
struct FtdiDeviceEntry {
    QString SerialNumber;
    QString Description;
    std::function<std::unique_ptr<DevicePort>()> Open;
};
struct FtdiBusState {
    QList<FtdiDeviceEntry> Registered;
    bool StandsIn = false;
};
FtdiBusState &ftdiBusState();

// The FTDI devices as a window searches them: the library's, then those a
// test registered. One binding of the library per bus.
class FtdiBus {
public:
    explicit FtdiBus(QString libraryFile = D2xxLibraryFile());

    D2xxLibrary &library() { return m_library; }
    const D2xxLibrary &library() const { return m_library; }
    // The driver library can be loaded (or a test registered devices).
    bool present();
    void load();
    // Error boxes of the library's failed calls.
    void setReportErrors(bool on) { m_library.setReportErrors(on); }
    bool reportErrors() const { return m_library.reportErrors(); }

    FT_STATUS deviceCount(quint32 &count);
    // Of device `index` (0-based) of the last count; set only on success.
    FT_STATUS serialNumber(quint32 index, QString &serial);
    FT_STATUS description(quint32 index, QString &description);

private:
    // A query of the library's device or of a registered one.
    FT_STATUS query(quint32 index, QString &text, FT_STATUS (D2xxLibrary::*libraryQuery)(quint32, QString &),
                    QString FtdiDeviceEntry::*field);

    D2xxLibrary m_library;
    quint32 m_libraryCount = 0;   // the library's devices at the last count
};

// The port of one device on the bus by its serial number: the D2XX
// driver's device, or the instrument a test registered under the number.
// Opened anew whenever it is opened; the line settings made while closed
// are applied when it opens.
class FtdiDevicePort : public DevicePort {
    Q_OBJECT
public:
    explicit FtdiDevicePort(FtdiBus &bus, QObject *parent = nullptr);
    ~FtdiDevicePort() override;

    void setSerialNumber(const QString &serial) { m_serial = serial; }
    QString serialNumber() const { return m_serial; }
    // The driver's write time-out of a D2XX device.
    void setWriteTimeout(int ms) { m_writeTimeout = ms; }

    bool open() override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray &bytes) override;
    QByteArray read(int maxCount = -1) override;
    int bytesWaiting() override;
    void purge() override;
    using DevicePort::waitForBytes;
    bool waitForBytes(DeviceClock &clock, int count, int timeoutMs, const std::function<bool()> &stop = {}) override;
    bool setBaudRate(int baud) override;

private:
    FtdiBus &m_bus;
    QString m_serial;
    int m_writeTimeout = 0;
    int m_baud = 0;
    std::unique_ptr<DevicePort> m_port;
};
