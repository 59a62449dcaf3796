/*
 * Serves the devices of the one Layer now alive through a HidApi table, which is installed from
 * the Layer's construction to its destruction. A handle given to the program is the address of a
 * Device in Layer::devices, and casting it back reaches the same entry. Enumerate builds a
 * calloc'd linked list that the program must return through FreeEnumeration. OpenPath marks a
 * device open and hands it out. Write logs each report and lets onReport queue a reply inside the
 * same call, so ReadTimeout finds it waiting as one queued report per read.
 */
#include "fakehid.h"

#include "mainprogram/instruments/hidport.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <hidapi/hidapi.h>

namespace fakehid {

namespace {

// Set and cleared by Layer's constructor and destructor; a second Layer takes it over. Most entry
// points use it unchecked, so they may only run while a Layer lives.
Layer *current = nullptr;
// Error returns these by pointer, so they are static arrays that outlive every call.
const wchar_t NotFound[] = L"no such device";
const wchar_t Gone[] = L"device disconnected";

// Valid only for handles from OpenPath, which are addresses of Device entries.
Device *DeviceOf(hid_device *handle)
{
    return reinterpret_cast<Device *>(handle);
}

// calloc zeroes every slot, so the terminator comes free: L"A1" gets three wide characters, the
// last zero. FreeEnumeration releases the copy with free.
wchar_t *Copy(const std::wstring &text)
{
    auto *out = static_cast<wchar_t *>(std::calloc(text.size() + 1, sizeof(wchar_t)));
    std::wmemcpy(out, text.c_str(), text.size());
    return out;
}

int Init()
{
    return 0;
}

// A zero id matches any, so Enumerate(0x0483, 0) lists every plugged device of that vendor. `next`
// points at the link still to fill, so the list keeps the order of `devices`; calloc leaves the
// last link null.
hid_device_info *Enumerate(unsigned short vendorId, unsigned short productId)
{
    hid_device_info *first = nullptr;
    hid_device_info **next = &first;
    for (const Device &d : current->devices) {
        if (d.Unplugged || (vendorId && d.VendorId != vendorId) || (productId && d.ProductId != productId))
            continue;
        auto *info = static_cast<hid_device_info *>(std::calloc(1, sizeof(hid_device_info)));
        info->path = strdup(d.Path.c_str());
        info->vendor_id = d.VendorId;
        info->product_id = d.ProductId;
        info->product_string = Copy(d.Product);
        info->serial_number = Copy(d.Serial);
        *next = info;
        next = &info->next;
    }
    return first;
}

void FreeEnumeration(hid_device_info *devices)
{
    while (devices) {
        // Read before the node is freed.
        hid_device_info *next = devices->next;
        std::free(devices->path);
        std::free(devices->product_string);
        std::free(devices->serial_number);
        std::free(devices);
        devices = next;
    }
}

// The first plugged device with exactly this path wins; none gives null, which Error reports as
// NotFound.
hid_device *OpenPath(const char *path)
{
    for (Device &d : current->devices) {
        if (!d.Unplugged && d.Path == path) {
            d.Open = true;
            return reinterpret_cast<hid_device *>(&d);
        }
    }
    return nullptr;
}

int Write(hid_device *handle, const unsigned char *data, size_t length)
{
    Device *d = DeviceOf(handle);
    if (d->Unplugged)
        return -1;
    // Logged before onReport runs, so a handler already sees this report in `written`.
    const QByteArray report(reinterpret_cast<const char *>(data), static_cast<qsizetype>(length));
    d->written << report;
    if (d->onReport)
        d->onReport(*d, report);
    return static_cast<int>(length);
}

int ReadTimeout(hid_device *handle, unsigned char *data, size_t length, int milliseconds)
{
    Device *d = DeviceOf(handle);
    // Recorded first, so even a failing read leaves its time-out behind.
    d->readTimeouts << milliseconds;
    if (d->Unplugged)
        return -1;
    // Nothing queued: returns 0 at once instead of waiting the time-out.
    if (d->input.empty())
        return 0;
    // A report longer than the buffer is cut and its rest dropped: a 64-byte report read into 8
    // bytes yields 8.
    const QByteArray report = d->input.front().left(static_cast<qsizetype>(length));
    d->input.pop_front();
    std::memcpy(data, report.constData(), static_cast<size_t>(report.size()));
    return static_cast<int>(report.size());
}

void Close(hid_device *handle)
{
    // The device stays listed and can be opened again.
    DeviceOf(handle)->Open = false;
}

const wchar_t *Error(hid_device *handle)
{
    // A null handle comes from a failed open; for a plugged device null means no error.
    if (!handle)
        return NotFound;
    return DeviceOf(handle)->Unplugged ? Gone : nullptr;
}

const HidApi &FakeApi()
{
    // Built once, so setHidApi always gets the same table at an address that never changes.
    static const HidApi api = [] {
        HidApi a;
        a.init = &Init;
        a.enumerate = &Enumerate;
        a.freeEnumeration = &FreeEnumeration;
        a.openPath = &OpenPath;
        a.write = &Write;
        a.readTimeout = &ReadTimeout;
        a.close = &Close;
        a.error = &Error;
        return a;
    }();
    return api;
}

} // namespace

Layer::Layer()
{
    current = this;
    setHidApi(&FakeApi());
}

Layer::~Layer()
{
    setHidApi(nullptr);
    current = nullptr;
}

Device &Layer::add(const std::string &path, unsigned short vendorId, unsigned short productId,
                   const std::wstring &product, const std::wstring &serial)
{
    Device d;
    d.Path = path;
    d.VendorId = vendorId;
    d.ProductId = productId;
    d.Product = product;
    d.Serial = serial;
    devices.push_back(std::move(d));
    // std::list never moves its elements, so the returned reference stays valid when more devices
    // are added.
    return devices.back();
}

} // namespace fakehid
