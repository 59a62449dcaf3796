#pragma once
// A fake USB layer for the tests: one simulated device behind libusb's
// entry points (setLibusbApi), installed for the life of a fakeusb::Layer.
// The device has the Garmin interface's three endpoints: interrupt in
// (0x81), bulk in (0x82) and bulk out (0x03, packet size 64).
//
//   fakeusb::Layer usb;
//   usb.device.onBulkOut = [](fakeusb::Device &self, const QByteArray &bytes) {
//       if (isStartSession(bytes)) self.queueInterrupt(sessionStarted);
//   };
//
// The device answers inside the program's write. Interrupt data goes out
// in transfers of 64 bytes (and a zero-length one after a whole number of
// them); an interrupt read with nothing queued ends with a time-out after
// its time on the device clock, a bulk read with nothing queued is a
// zero-length transfer. An unplugged device
// fails every transfer with LIBUSB_ERROR_NO_DEVICE.

#include <QByteArray>
#include <QList>
#include <deque>
#include <functional>

namespace fakeusb {

struct Device {
    unsigned short VendorId = 0x091e;
    unsigned short ProductId = 0x0003;
    int PacketSize = 64;
    bool Present = true;
    bool Unplugged = false;
    bool Claimed = false;
    bool KernelDriverDetached = false;
    std::function<void(Device &self, const QByteArray &bytes)> onBulkOut;
    // Runs before every bulk-in transfer (a device can pull its cable here).
    std::function<void(Device &self)> onBulkIn;
    QList<QByteArray> bulkOut;          // every bulk-out transfer, zero-length ones too
    std::deque<QByteArray> interrupt;   // interrupt transfers waiting
    std::deque<QByteArray> bulk;        // bulk-in transfers waiting

    void queueInterrupt(const QByteArray &bytes);
    void queueBulk(const QByteArray &bytes) { bulk.push_back(bytes); }
};

class Layer {
public:
    Layer();
    ~Layer();
    Layer(const Layer &) = delete;
    Layer &operator=(const Layer &) = delete;

    Device device;
    int inits = 0;
    int exits = 0;
};

} // namespace fakeusb
