#pragma once
// The serial ports of this machine, numbered.
//
// The settings keep a port as a number ("COM Port") and the windows list
// ports as "COM" and that number. The catalogue gives each serial device a
// number: first the USB adapters (/dev/ttyUSB*), then the USB modems and
// instruments of the ACM class (/dev/ttyACM*), then the on-board ports
// (/dev/ttyS*), each family in natural order (ttyUSB2 before ttyUSB10),
// numbered from 1. Ports named in the environment variable
// VOLANTRIX_SERIAL_PORTS take the numbers they are given there and the
// others move past them; that is how a user with an unusual adapter, or a
// test with a simulated instrument, adds a port.
//
// Every port carries a friendly text (maker, product, USB ids and device) in
// which the windows look for a bridge chip or an instrument's name.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class DevicePort;

// One serial device as the operating system lists it.
struct SystemSerialPort {
    QString Device;          // "/dev/ttyUSB0"
    QString Manufacturer;
    QString Product;
    bool HasUsbIds = false;
    quint16 VendorId = 0;
    quint16 ProductId = 0;
};

// One numbered port of the catalogue.
struct ComPort {
    int Number = 0;          // the number the settings keep
    QString Device;          // the path that is opened
    QString FriendlyText;    // what the searches by name look at
    QString Enumerator;      // "USB", "SERIAL" (on-board) or "USER" (from the environment)
    QString Product;         // the product text alone (an FTDI chip's description)
    bool HasUsbIds = false;
    quint16 VendorId = 0;
    quint16 ProductId = 0;
    // A port registered with an opener of its own (a test's in-memory
    // instrument) opens as what this gives instead of a serial device.
    std::function<std::unique_ptr<DevicePort>()> Open;
};

// "number|device|friendly text" entries separated by ";", for example
// "12|/dev/rfcomm0|Flymaster GPS SD;13|/dev/ttyAMA0|Prolific on the board".
constexpr char ExtraComPortsVariable[] = "VOLANTRIX_SERIAL_PORTS";
// Port numbers the lists can order (they pad names to "COM" and four digits).
constexpr int MaxComPortNumber = 9999;
constexpr quint16 FtdiVendorId = 0x0403;

// The ttyUSB, ttyACM and ttyS devices the system lists, with what it knows
// of them (udev or sysfs).
QList<SystemSerialPort> ScanSystemSerialPorts();

// The entries of the environment variable's syntax; malformed entries are
// left out and described in `errors`.
QList<ComPort> ParseExtraComPorts(const QString &text, QStringList *errors = nullptr);

// Numbers the system's ports as described above around the extra ports,
// which win when they name the same device (keeping the USB ids and product
// text the system knows of it). Ordered by number.
QList<ComPort> BuildComPortCatalog(const QList<SystemSerialPort> &system, const QList<ComPort> &extra);

// Where the catalogue gets the system's ports; tests give their own list,
// and register their in-memory instruments as numbered ports.
struct PortCatalogState {
    std::function<QList<SystemSerialPort>()> Scan;   // empty: ScanSystemSerialPorts
    QList<ComPort> Registered;                       // taken like the environment's ports
};
PortCatalogState &portCatalogState();

// The catalogue of this moment (scanned anew on every call: adapters come
// and go while a window is open).
QList<ComPort> ComPortCatalog();
// The device of a port number, empty when there is no such port.
QString ComPortDevice(int number);
// The catalogue's entry of a port number; false when there is none.
bool FindComPort(int number, ComPort &port);

// "COM" and the number.
QString ComPortName(int number);
// The number in a port name as the windows read it: the decimal text from
// the 4th character on (at most 10 characters), surrounding blanks allowed.
// False when that is no whole number above 0.
bool ComPortNumberFromName(const QString &name, int &number);
