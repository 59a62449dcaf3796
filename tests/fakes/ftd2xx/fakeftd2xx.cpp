// A stand-in for the FTDI D2XX library, for the device tests.
//
// Devices: FAKE_FTD2XX_DEVICES = "serial|description|com port|fd;..." (read
// anew on every call). A device's reads and writes go to the file
// descriptor given (one end of a socket pair served by a simulated
// instrument); -1 for a device that moves no bytes. Words are 32 bits, as
// in the vendor's current headers.
//
// FAKE_FTD2XX_TIMEOUT_SCALE (a factor, read on every call; 1 when unset)
// shortens the read time-outs, so that a test of a conversation that ends
// with seconds of silence does not wait them out.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using DWORD = uint32_t;
using FT_STATUS = uint32_t;
using FT_HANDLE = void *;

enum : FT_STATUS {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INVALID_PARAMETER = 6,
    FT_OTHER_ERROR = 17,
};

constexpr DWORD ListNumberOnly = 0x80000000;
constexpr DWORD ListByIndex = 0x40000000;
constexpr DWORD BySerial = 1;
constexpr DWORD ByDescription = 2;
constexpr int MaxDevices = 16;

struct Device {
    std::string serial;
    std::string description;
    int32_t comPort = 0;
    int fd = -1;
};

struct DeviceState {
    bool open = false;
    DWORD baud = 0;
    DWORD readTimeoutMs = 0;
    DWORD writeTimeoutMs = 0;
};

DeviceState states[MaxDevices];
// Calls made through a handle that was given out but is closed now: the
// vendor's library may have freed what it points to.
int staleHandleCalls = 0;
// Reads made, to tell how long a conversation went on.
int readCalls = 0;

std::vector<std::string> Split(const std::string &s, char sep)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

std::vector<Device> Devices()
{
    std::vector<Device> devices;
    const char *env = std::getenv("FAKE_FTD2XX_DEVICES");
    if (!env)
        return devices;
    for (const std::string &entry : Split(env, ';')) {
        if (entry.empty() || int(devices.size()) >= MaxDevices)
            continue;
        const std::vector<std::string> f = Split(entry, '|');
        Device d;
        d.serial = f[0];
        d.description = f.size() > 1 ? f[1] : std::string();
        d.comPort = f.size() > 2 ? std::atoi(f[2].c_str()) : 0;
        d.fd = f.size() > 3 ? std::atoi(f[3].c_str()) : -1;
        devices.push_back(d);
    }
    return devices;
}

double TimeoutScale()
{
    const char *env = std::getenv("FAKE_FTD2XX_TIMEOUT_SCALE");
    const double scale = env ? std::atof(env) : 1.0;
    return scale > 0 ? scale : 1.0;
}

// Handles are 1-based device indices; 0 is never valid.
int IndexOf(FT_HANDLE h)
{
    const auto v = reinterpret_cast<uintptr_t>(h);
    if (v == 0)
        return -1;
    const int i = int(v - 1);
    if (v > uintptr_t(Devices().size()) || !states[i].open) {
        ++staleHandleCalls;
        return -1;
    }
    return i;
}

void CopyText(const std::string &text, char *buffer, size_t size)
{
    const size_t n = std::min(text.size(), size);
    std::memcpy(buffer, text.data(), n);
    if (n < size)
        buffer[n] = 0;
}

} // namespace

FAKE_EXPORT FT_STATUS FT_ListDevices(void *arg1, void *arg2, DWORD flags)
{
    const std::vector<Device> devices = Devices();
    if (flags & ListNumberOnly) {
        if (!arg1)
            return FT_INVALID_PARAMETER;
        *static_cast<DWORD *>(arg1) = DWORD(devices.size());
        return FT_OK;
    }
    if (flags & ListByIndex) {
        const auto index = reinterpret_cast<uintptr_t>(arg1);
        if (index >= devices.size())
            return FT_DEVICE_NOT_FOUND;
        if (!arg2)
            return FT_INVALID_PARAMETER;
        if (flags & BySerial)
            CopyText(devices[index].serial, static_cast<char *>(arg2), 16);
        else if (flags & ByDescription)
            CopyText(devices[index].description, static_cast<char *>(arg2), 64);
        else
            return FT_INVALID_PARAMETER;
        return FT_OK;
    }
    return FT_INVALID_PARAMETER;
}

FAKE_EXPORT FT_STATUS FT_Open(int deviceNumber, FT_HANDLE *handle)
{
    const std::vector<Device> devices = Devices();
    if (deviceNumber < 0 || deviceNumber >= int(devices.size()) || !handle)
        return FT_DEVICE_NOT_FOUND;
    states[deviceNumber].open = true;
    *handle = reinterpret_cast<FT_HANDLE>(uintptr_t(deviceNumber + 1));
    return FT_OK;
}

FAKE_EXPORT FT_STATUS FT_OpenEx(void *arg, DWORD flags, FT_HANDLE *handle)
{
    if (flags != BySerial || !arg || !handle)
        return FT_INVALID_PARAMETER;
    const std::vector<Device> devices = Devices();
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].serial == static_cast<const char *>(arg))
            return FT_Open(int(i), handle);
    return FT_DEVICE_NOT_FOUND;
}

FAKE_EXPORT FT_STATUS FT_Close(FT_HANDLE h)
{
    const int i = IndexOf(h);
    if (i < 0)
        return FT_INVALID_HANDLE;
    states[i].open = false;
    return FT_OK;
}

FAKE_EXPORT FT_STATUS FT_Read(FT_HANDLE h, void *buffer, DWORD count, DWORD *done)
{
    ++readCalls;
    const int i = IndexOf(h);
    if (i < 0)
        return FT_INVALID_HANDLE;
    *done = 0;
    const int fd = Devices()[size_t(i)].fd;
    if (fd < 0)
        return FT_OK;
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now()
                     + std::chrono::microseconds(static_cast<long long>(states[i].readTimeoutMs * 1000.0 * TimeoutScale()));
    // As the driver does: return when the count is there or the time-out ends.
    while (*done < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(left)) <= 0)
            break;
        const ssize_t n = ::read(fd, static_cast<char *>(buffer) + *done, count - *done);
        if (n <= 0)
            return n == 0 ? FT_OK : FT_IO_ERROR;
        *done += DWORD(n);
    }
    return FT_OK;
}

FAKE_EXPORT FT_STATUS FT_ResetDevice(FT_HANDLE h)
{
    return IndexOf(h) < 0 ? FT_INVALID_HANDLE : FT_OK;
}

FAKE_EXPORT FT_STATUS FT_SetBaudRate(FT_HANDLE h, DWORD baud)
{
    const int i = IndexOf(h);
    if (i < 0)
        return FT_INVALID_HANDLE;
    states[i].baud = baud;
    return FT_OK;
}

FAKE_EXPORT FT_STATUS FT_Purge(FT_HANDLE h, DWORD mask)
{
    const int i = IndexOf(h);
    if (i < 0)
        return FT_INVALID_HANDLE;
    const int fd = Devices()[size_t(i)].fd;
    if ((mask & 1) && fd >= 0) {
        char scratch[256];
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN) && ::read(fd, scratch, sizeof scratch) > 0) {
        }
    }
    return FT_OK;
}

FAKE_EXPORT FT_STATUS FT_GetDriverVersion(FT_HANDLE h, DWORD *version)
{
    if (IndexOf(h) < 0)
        return FT_INVALID_HANDLE;
    *version = 0x00021200;
    return FT_OK;
}

FAKE_EXPORT FT_STATUS FT_GetLibraryVersion(DWORD *version)
{
    *version = 0x00010427;
    return FT_OK;
}

FAKE_EXPORT FT_STATUS FT_GetDeviceInfo(FT_HANDLE h, DWORD *type, DWORD *id, char *serial, char *description,
                                      void *)
{
    const int i = IndexOf(h);
    if (i < 0)
        return FT_INVALID_HANDLE;
    const Device d = Devices()[size_t(i)];
    *type = 5;   // an FT232R
    *id = 0x04036001;
    CopyText(d.serial, serial, 16);
    CopyText(d.description, description, 64);
    return FT_OK;
}

#ifndef FAKE_FTD2XX_PARTIAL
FAKE_EXPORT FT_STATUS FT_Write(FT_HANDLE h, void *buffer, DWORD count, DWORD *done)
{
    const int i = IndexOf(h);
    if (i < 0)
        return FT_INVALID_HANDLE;
    *done = 0;
    const int fd = Devices()[size_t(i)].fd;
    if (fd < 0)
        return FT_IO_ERROR;
    while (*done < count) {
        const ssize_t n = ::write(fd, static_cast<const char *>(buffer) + *done, count - *done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return FT_IO_ERROR;
        *done += DWORD(n);
    }
    return FT_OK;
}

FAKE_EXPORT FT_STATUS FT_SetTimeouts(FT_HANDLE h, DWORD readMs, DWORD writeMs)
{
    const int i = IndexOf(h);
    if (i < 0)
        return FT_INVALID_HANDLE;
    states[i].readTimeoutMs = readMs;
    states[i].writeTimeoutMs = writeMs;
    return FT_OK;
}

// Windows' driver only: the virtual COM port of a device.
FAKE_EXPORT FT_STATUS FT_GetComPortNumber(FT_HANDLE h, int32_t *port)
{
    const int i = IndexOf(h);
    if (i < 0)
        return FT_INVALID_HANDLE;
    const int32_t com = Devices()[size_t(i)].comPort;
    if (com < 0)
        return FT_OTHER_ERROR;
    *port = com;
    return FT_OK;
}
#endif

// For the tests: the baud rate last set on device `index` (0-based).
FAKE_EXPORT DWORD FakeFtd2xxBaudRate(int index)
{
    return index >= 0 && index < MaxDevices ? states[index].baud : 0;
}

// For the tests: calls through a closed handle since the last reset.
FAKE_EXPORT int FakeFtd2xxStaleHandleCalls()
{
    return staleHandleCalls;
}

// For the tests: reads made since the last reset.
FAKE_EXPORT int FakeFtd2xxReadCalls()
{
    return readCalls;
}

// For the tests: closes every device (a fresh start).
FAKE_EXPORT void FakeFtd2xxReset()
{
    for (DeviceState &s : states)
        s = DeviceState{};
    staleHandleCalls = 0;
    readCalls = 0;
}
