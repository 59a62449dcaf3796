#pragma once
// An instrument that speaks in HID reports (hidapi), as a DevicePort.
//
// A write is cut into output reports of the port's report size (the last
// one padded with zeros), each written as it stands: its first byte is the
// report number. Input reports arrive whole, one after the other, in what
// read() gives. The driver hands reports over only when asked, so
// waitForBytes is where they are fetched (slices of the wait as the read
// time-out). A read that fails means the instrument went away: the port
// closes and raises cableGone.
//
//   for (const HidDeviceEntry &e : ListHidDevices(0x0483)) ...   // the chooser
//   std::unique_ptr<DevicePort> port = OpenHidDevice(entry);   // a HidDevicePort
//   port->open();
//   DeviceConversation c(*port);
//   c.send(request);                        // 64 bytes: [1][command]...[checksum]
//   const QByteArray reply = c.readUpTo(HidReportSize, 1000);
//
// The hidapi entry points come from a table (HidApi) that tests replace with
// a fake HID layer; a test may also list an in-memory instrument among the
// devices (hidCatalogState), which then opens as its own port.

#include "mainprogram/instruments/deviceport.h"

#include <QList>
#include <cstddef>
#include <functional>
#include <memory>

struct hid_device_;
struct hid_device_info;

// The entry points of hidapi the port uses, with hidapi's signatures.
struct HidApi {
    int (*init)() = nullptr;
    hid_device_info *(*enumerate)(unsigned short vendorId, unsigned short productId) = nullptr;
    void (*freeEnumeration)(hid_device_info *devices) = nullptr;
    hid_device_ *(*openPath)(const char *path) = nullptr;
    int (*write)(hid_device_ *device, const unsigned char *data, size_t length) = nullptr;
    int (*readTimeout)(hid_device_ *device, unsigned char *data, size_t length, int milliseconds) = nullptr;
    void (*close)(hid_device_ *device) = nullptr;
    const wchar_t *(*error)(hid_device_ *device) = nullptr;
};
// The table in use: hidapi's own unless a test installed another (nullptr
// restores hidapi's). The caller keeps ownership.
const HidApi &hidApi();
void setHidApi(const HidApi *api);

// One HID device present.
struct HidDeviceEntry {
    QString Path;
    quint16 VendorId = 0;
    quint16 ProductId = 0;
    QString ProductName;
    QString SerialNumber;
    // A device a test registered opens as what this gives (an in-memory
    // instrument) instead of through hidapi.
    std::function<std::unique_ptr<DevicePort>()> Open;
};
// Where the device list comes from: hidapi's enumeration unless a test
// gave its own; the devices a test registered follow.
struct HidCatalogState {
    std::function<QList<HidDeviceEntry>()> Scan;   // empty: hidapi
    QList<HidDeviceEntry> Registered;
};
HidCatalogState &hidCatalogState();
// The HID devices of one vendor (0: all), in the order the system lists
// them, then those a test registered.
QList<HidDeviceEntry> ListHidDevices(quint16 vendorId);
// The port of a listed device, not yet open: a HidDevicePort on its path,
// or what a registered device's opener gives.
std::unique_ptr<DevicePort> OpenHidDevice(const HidDeviceEntry &device);

constexpr int HidReportSize = 64;

class HidDevicePort : public DevicePort {
    Q_OBJECT
public:
    explicit HidDevicePort(QObject *parent = nullptr);
    ~HidDevicePort() override;

    void setPath(const QString &path) { m_path = path; }
    QString path() const { return m_path; }
    void setReportSize(int bytes) { m_reportSize = qMax(bytes, 1); }
    int reportSize() const { return m_reportSize; }

    bool open() override;
    void close() override;
    bool isOpen() const override { return m_device != nullptr; }
    bool write(const QByteArray &bytes) override;
    QByteArray read(int maxCount = -1) override;
    int bytesWaiting() override { return static_cast<int>(m_rx.size()); }
    void purge() override { m_rx.clear(); }
    using DevicePort::waitForBytes;
    bool waitForBytes(DeviceClock &clock, int count, int timeoutMs, const std::function<bool()> &stop = {}) override;

private:
    QString apiError() const;
    void lose();

    QString m_path;
    int m_reportSize = HidReportSize;
    hid_device_ *m_device = nullptr;
    QByteArray m_rx;
};
