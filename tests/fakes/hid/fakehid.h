#pragma once
// A fake HID layer for the tests: simulated HID devices behind hidapi's
// entry points (setHidApi), installed for the life of a fakehid::Layer.
//
//   fakehid::Layer hid;
//   fakehid::Device &d = hid.add("/dev/hidraw3", 0x0483, 0x5754, L"Sys'Nav", L"A1");
//   d.onReport = [](fakehid::Device &self, const QByteArray &report) { self.input.push_back(reply); };
//
// A device answers inside the program's write; a read with nothing queued
// returns nothing at once (the time-out it was given is recorded). An
// unplugged device fails every read and write.

#include <QByteArray>
#include <QList>
#include <deque>
#include <functional>
#include <list>
#include <string>

namespace fakehid {

struct Device {
    std::string Path;
    unsigned short VendorId = 0;
    unsigned short ProductId = 0;
    std::wstring Product;
    std::wstring Serial;
    std::function<void(Device &self, const QByteArray &report)> onReport;
    std::deque<QByteArray> input;   // input reports waiting
    QList<QByteArray> written;      // every output report
    QList<int> readTimeouts;        // the time-out of every read
    bool Unplugged = false;
    bool Open = false;
};

class Layer {
public:
    Layer();
    ~Layer();
    Layer(const Layer &) = delete;
    Layer &operator=(const Layer &) = delete;

    Device &add(const std::string &path, unsigned short vendorId, unsigned short productId,
                const std::wstring &product = {}, const std::wstring &serial = {});

    std::list<Device> devices;
};

} // namespace fakehid
