#pragma once
// The Garmin USB pipes (garminlink.h) as a DevicePort.
//
// A write is one packet's bytes (12-byte header and data), sent on the bulk
// pipe, followed by a zero-length packet when its length is a whole
// multiple of the pipe's packet size. What read() gives are whole packets,
// one after the other: waitForBytes fetches the next packet from the
// interrupt pipe (in 64-byte transfers until a short one) and, after a
// data-available signal, every packet the bulk pipe holds. A wait runs its
// transfers in slices of at most DeviceWaitSliceMs that add up to its
// time-out, so that a stop ends it within one slice. A transfer that finds
// the device gone closes the port and raises cableGone.
//
//   GarminUsbPort port(device);             // MakeLibusbGarminDevice()
//   DeviceConversation c(port);
//   c.send(GarminUsbPacketBytes(command));
//   const QByteArray packet = c.readFrame(GarminUsbHeaderSize, GarminUsbPacketLength, GarminUsbTimeoutMs);

#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/garmin/garminlink.h"

class GarminUsbPort : public DevicePort {
    Q_OBJECT
public:
    explicit GarminUsbPort(GarminUsbDevice &device, QObject *parent = nullptr);

    GarminUsbDevice &device() const { return m_device; }

    // Opens the device when it is not open yet (or went away); it stays open
    // while the port lives.
    bool open() override;
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open && m_device.isOpen(); }
    bool write(const QByteArray &bytes) override;
    QByteArray read(int maxCount = -1) override;
    int bytesWaiting() override { return static_cast<int>(m_rx.size()); }
    void purge() override { m_rx.clear(); }
    using DevicePort::waitForBytes;
    bool waitForBytes(DeviceClock &clock, int count, int timeoutMs, const std::function<bool()> &stop = {}) override;

private:
    bool fetch(int timeoutMs);
    void checkGone();

    GarminUsbDevice &m_device;
    bool m_open = false;
    QByteArray m_rx;
};

// Where the drivers' Garmin USB link comes from: the machine's device
// through a GarminUsbPort, unless a test registered the port of an
// in-memory instrument here, whose bytes are the packets as a GarminUsbPort
// gives them. The port is the test's and outlives the drivers made while it
// is registered.
struct GarminUsbCatalogState {
    DevicePort *Registered = nullptr;
};
GarminUsbCatalogState &garminUsbCatalogState();
