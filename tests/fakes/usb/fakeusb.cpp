/*
 * Serves the single Device of the current fakeusb::Layer through a LibusbApi table installed for
 * the Layer's life. Init and Exit only count their calls; opening by vendor and product returns
 * the Device's own address, which also serves as the libusb_device. The configuration descriptor
 * is one file-scope structure rebuilt on every request, its bulk-out packet size taken from the
 * device. Reads drain queues the test fills, and a bulk-out write is logged and passed at once to
 * onBulkOut. A reply queued there is therefore waiting before the program's next read.
 */
#include "fakeusb.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/usbapi.h"

#include <cstring>

namespace fakeusb {

namespace {

// The only endpoints ActiveConfig describes; a transfer naming another endpoint fails with
// LIBUSB_ERROR_PIPE.
constexpr unsigned char InterruptIn = 0x81;
constexpr unsigned char BulkIn = 0x82;
constexpr unsigned char BulkOut = 0x03;

// Exit alone checks this for null; every other entry point needs a live Layer.
Layer *current = nullptr;

// The descriptors point into each other, so they live at file scope and stay valid after
// ActiveConfig returns. That leaves FreeConfig nothing to free.
struct Descriptors {
    libusb_endpoint_descriptor endpoints[3]{};
    libusb_interface_descriptor alt{};
    libusb_interface interface{};
    libusb_config_descriptor config{};
};
Descriptors descriptors;

int Init(libusb_context **context)
{
    // Counted so a test can match inits against exits; the context handed back is the Layer
    // itself.
    ++current->inits;
    *context = reinterpret_cast<libusb_context *>(current);
    return 0;
}

void Exit(libusb_context *)
{
    if (current)
        ++current->exits;
}

libusb_device_handle *Open(libusb_context *, uint16_t vendorId, uint16_t productId)
{
    Device &d = current->device;
    // An absent or unplugged device, or any other id pair, gives null, libusb's sign of a failed
    // open.
    if (!d.Present || d.Unplugged || vendorId != d.VendorId || productId != d.ProductId)
        return nullptr;
    return reinterpret_cast<libusb_device_handle *>(&d);
}

int AutoDetach(libusb_device_handle *, int enable)
{
    current->device.KernelDriverDetached = enable != 0;
    return 0;
}

int Claim(libusb_device_handle *, int interfaceNumber)
{
    // Only interface 0 exists; asking for another fails and leaves Claimed false.
    current->device.Claimed = interfaceNumber == 0;
    return interfaceNumber == 0 ? 0 : LIBUSB_ERROR_NOT_FOUND;
}

int Release(libusb_device_handle *, int)
{
    current->device.Claimed = false;
    return 0;
}

// Claimed stays as it is; only Release clears it.
void Close(libusb_device_handle *) {}

libusb_device *GetDevice(libusb_device_handle *handle)
{
    return reinterpret_cast<libusb_device *>(handle);
}

// Refilled on every call, so a PacketSize changed between opens shows up. Every call returns the
// same storage.
int ActiveConfig(libusb_device *, libusb_config_descriptor **config)
{
    Descriptors &d = descriptors;
    d.endpoints[0].bEndpointAddress = InterruptIn;
    d.endpoints[0].bmAttributes = LIBUSB_TRANSFER_TYPE_INTERRUPT;
    d.endpoints[0].wMaxPacketSize = 64;
    d.endpoints[1].bEndpointAddress = BulkIn;
    d.endpoints[1].bmAttributes = LIBUSB_TRANSFER_TYPE_BULK;
    d.endpoints[1].wMaxPacketSize = 64;
    d.endpoints[2].bEndpointAddress = BulkOut;
    d.endpoints[2].bmAttributes = LIBUSB_TRANSFER_TYPE_BULK;
    d.endpoints[2].wMaxPacketSize = static_cast<uint16_t>(current->device.PacketSize);
    d.alt.bNumEndpoints = 3;
    d.alt.endpoint = d.endpoints;
    d.interface.altsetting = &d.alt;
    d.interface.num_altsetting = 1;
    d.config.bNumInterfaces = 1;
    d.config.interface = &d.interface;
    *config = &d.config;
    return 0;
}

void FreeConfig(libusb_config_descriptor *) {}

// Shared by interrupt and bulk reads: one queued entry makes one transfer, cut to `length` with
// its rest dropped. An empty queue is a time-out when timeOutWhenEmpty is set, else a successful
// zero-length transfer.
int Take(std::deque<QByteArray> &queue, unsigned char *data, int length, int *transferred, bool timeOutWhenEmpty)
{
    *transferred = 0;
    if (queue.empty())
        return timeOutWhenEmpty ? LIBUSB_ERROR_TIMEOUT : 0;
    const QByteArray bytes = queue.front().left(length);
    queue.pop_front();
    std::memcpy(data, bytes.constData(), static_cast<size_t>(bytes.size()));
    *transferred = static_cast<int>(bytes.size());
    return 0;
}

int InterruptTransfer(libusb_device_handle *, unsigned char endpoint, unsigned char *data, int length,
                      int *transferred, unsigned int timeoutMs)
{
    Device &d = current->device;
    *transferred = 0;
    // Checked before the endpoint, so an unplugged device reports NO_DEVICE even for a wrong
    // endpoint.
    if (d.Unplugged)
        return LIBUSB_ERROR_NO_DEVICE;
    if (endpoint != InterruptIn)
        return LIBUSB_ERROR_PIPE;
    // Nothing to send: the transfer waits out its time-out, on the device
    // clock (a fake one lets it pass at once).
    if (d.interrupt.empty())
        deviceClock().sleep(int(timeoutMs));
    return Take(d.interrupt, data, length, transferred, true);
}

int BulkTransfer(libusb_device_handle *, unsigned char endpoint, unsigned char *data, int length, int *transferred,
                 unsigned int)
{
    Device &d = current->device;
    *transferred = 0;
    // Runs before the unplugged check, so a handler that unplugs the device makes this very
    // transfer fail. The time-out is ignored; bulk reads never wait.
    if (endpoint == BulkIn && d.onBulkIn)
        d.onBulkIn(d);
    if (d.Unplugged)
        return LIBUSB_ERROR_NO_DEVICE;
    if (endpoint == BulkIn)
        return Take(d.bulk, data, length, transferred, false);
    if (endpoint != BulkOut)
        return LIBUSB_ERROR_PIPE;
    // Logged even when empty; the whole length counts as sent.
    const QByteArray bytes(reinterpret_cast<const char *>(data), length);
    d.bulkOut << bytes;
    *transferred = length;
    if (d.onBulkOut)
        d.onBulkOut(d, bytes);
    return 0;
}

const LibusbApi &FakeApi()
{
    // Built once, so setLibusbApi always gets the same table.
    static const LibusbApi api = [] {
        LibusbApi a;
        a.init = &Init;
        a.exit = &Exit;
        a.openDeviceWithVidPid = &Open;
        a.setAutoDetachKernelDriver = &AutoDetach;
        a.claimInterface = &Claim;
        a.releaseInterface = &Release;
        a.close = &Close;
        a.getDevice = &GetDevice;
        a.getActiveConfigDescriptor = &ActiveConfig;
        a.freeConfigDescriptor = &FreeConfig;
        a.interruptTransfer = &InterruptTransfer;
        a.bulkTransfer = &BulkTransfer;
        return a;
    }();
    return api;
}

} // namespace

void Device::queueInterrupt(const QByteArray &bytes)
{
    // Cut into 64-byte transfers. A size that is a whole multiple of 64, zero included, also gets
    // an empty transfer: 130 bytes give 64, 64 and 2, while 128 bytes give 64, 64 and an empty
    // one.
    for (qsizetype at = 0; at < bytes.size(); at += 64)
        interrupt.push_back(bytes.mid(at, 64));
    if (bytes.size() % 64 == 0)
        interrupt.push_back(QByteArray());
}

Layer::Layer()
{
    current = this;
    setLibusbApi(&FakeApi());
}

Layer::~Layer()
{
    setLibusbApi(nullptr);
    current = nullptr;
}

} // namespace fakeusb
