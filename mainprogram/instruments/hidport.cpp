/*
 * Puts hidapi behind a DevicePort and lists HID devices for a chooser. The hidapi calls go through
 * a replaceable HidApi table. The device list merges hidapi's enumeration, or a test's Scan, with
 * the entries a test registered. A HidDevicePort holds one hid_device_ handle: write cuts bytes
 * into padded reports, waitForBytes reads reports into m_rx for read to hand out, and a failed
 * transfer goes through lose.
 */
#include "mainprogram/instruments/hidport.h"

#include "mainprogram/instruments/apitable.h"

#include "mainprogram/instruments/lineerrors.h"

#include <hidapi/hidapi.h>

namespace {

constexpr char NoDeviceText[] = "HID device not found";

const HidApi &SystemHidApi()
{
    // Built once, on first use, from hidapi's own functions.
    static const HidApi api = [] {
        HidApi a;
        a.init = &hid_init;
        a.enumerate = &hid_enumerate;
        a.freeEnumeration = &hid_free_enumeration;
        a.openPath = &hid_open_path;
        a.write = &hid_write;
        a.readTimeout = &hid_read_timeout;
        a.close = &hid_close;
        a.error = &hid_error;
        return a;
    }();
    return api;
}

using Installed = ApiTable<HidApi, &SystemHidApi>;

QString Wide(const wchar_t *text)
{
    // A null string from hidapi becomes an empty QString.
    return text ? QString::fromWCharArray(text) : QString();
}

} // namespace

const HidApi &hidApi()
{
    return Installed::get();
}

void setHidApi(const HidApi *api)
{
    Installed::install(api);
}

HidCatalogState &hidCatalogState()
{
    // One state per process, shared by every listing and every open.
    static HidCatalogState state;
    return state;
}

namespace {

QList<HidDeviceEntry> EnumerateHidDevices(quint16 vendorId)
{
    const HidApi &api = hidApi();
    QList<HidDeviceEntry> entries;
    // A failed hidapi init gives an empty list, not an error.
    if (api.init() != 0)
        return entries;
    // Product id 0 takes every product of the vendor. The strings are copied before the list is
    // freed.
    hid_device_info *all = api.enumerate(vendorId, 0);
    for (const hid_device_info *d = all; d; d = d->next) {
        HidDeviceEntry e;
        e.Path = QString::fromLocal8Bit(d->path);
        e.VendorId = d->vendor_id;
        e.ProductId = d->product_id;
        e.ProductName = Wide(d->product_string);
        e.SerialNumber = Wide(d->serial_number);
        entries << e;
    }
    api.freeEnumeration(all);
    return entries;
}

} // namespace

QList<HidDeviceEntry> ListHidDevices(quint16 vendorId)
{
    const HidCatalogState &state = hidCatalogState();
    QList<HidDeviceEntry> entries;
    if (state.Scan) {
        // A test's Scan is filtered by vendor here, as hidapi's enumeration already is; vendor 0
        // keeps every entry.
        for (const HidDeviceEntry &e : state.Scan())
            if (vendorId == 0 || e.VendorId == vendorId)
                entries << e;
    } else {
        entries = EnumerateHidDevices(vendorId);
    }
    for (const HidDeviceEntry &e : state.Registered)
        if (vendorId == 0 || e.VendorId == vendorId)
            entries << e;
    return entries;
}

std::unique_ptr<DevicePort> OpenHidDevice(const HidDeviceEntry &device)
{
    // A registered entry's opener is used in place of its path.
    if (device.Open)
        return device.Open();
    auto port = std::make_unique<HidDevicePort>();
    port->setPath(device.Path);
    return port;
}

HidDevicePort::HidDevicePort(QObject *parent)
    : DevicePort(parent)
{
}

HidDevicePort::~HidDevicePort()
{
    close();
}

QString HidDevicePort::apiError() const
{
    // Returns hidapi's message, or the not-found text when that message is empty.
    const QString text = Wide(hidApi().error(m_device));
    return text.isEmpty() ? QString::fromLatin1(NoDeviceText) : text;
}

bool HidDevicePort::open()
{
    // Opening a port that is already open returns true and keeps m_rx. A fresh open drops any
    // received bytes left from before.
    if (m_device)
        return true;
    const HidApi &api = hidApi();
    if (api.init() == 0)
        m_device = api.openPath(m_path.toLocal8Bit().constData());
    setErrorText(m_device ? QString() : apiError());
    m_rx.clear();
    return m_device != nullptr;
}

void HidDevicePort::close()
{
    // Closing a closed port does nothing, so the destructor and lose can both call close.
    if (!m_device)
        return;
    hidApi().close(m_device);
    m_device = nullptr;
}

void HidDevicePort::lose()
{
    // The error text is read before close, because close nulls the handle that hidapi's error call
    // takes.
    setErrorText(apiError());
    close();
    emit lineError(CE_IOE);
    emit cableGone();
}

bool HidDevicePort::write(const QByteArray &bytes)
{
    if (!m_device)
        return false;
    // Example: 70 bytes at report size 64 are written as two reports, the second holding 6 bytes
    // and 58 zeros. An empty write sends nothing and returns true.
    for (qsizetype at = 0; at < bytes.size(); at += m_reportSize) {
        QByteArray report = bytes.mid(at, m_reportSize);
        report.append(QByteArray(m_reportSize - report.size(), '\0'));
        const int n = hidApi().write(m_device, reinterpret_cast<const unsigned char *>(report.constData()),
                                     static_cast<size_t>(report.size()));
        if (n < 0) {
            lose();
            return false;
        }
    }
    return true;
}

QByteArray HidDevicePort::read(int maxCount)
{
    return takeBytes(m_rx, maxCount);
}

bool HidDevicePort::waitForBytes(DeviceClock &clock, int count, int timeoutMs, const std::function<bool()> &stop)
{
    return waitInSlices(
        clock, timeoutMs, [&] { return m_rx.size() >= count; }, stop,
        [&](int sliceMs) {
            // Each slice reads at most one report, with the slice length as hidapi's time-out. A
            // read of 0 bytes adds nothing, and the wait's condition stays m_rx holding count
            // bytes.
            QByteArray report(m_reportSize, '\0');
            const int n = hidApi().readTimeout(m_device, reinterpret_cast<unsigned char *>(report.data()),
                                               static_cast<size_t>(report.size()), sliceMs);
            if (n < 0) {
                lose();
                return;
            }
            if (n > 0) {
                m_rx += report.left(n);
                emit readyRead();
            }
        });
}
