#pragma once
// The port of a port number: what a window's port chooser opens.
//
// The window keeps one ComDevicePort for its life, sets the number the
// user chose ("COM Port") and the line settings, and hands the port to its
// driver. On open() it reaches the device that the port catalogue
// (portcatalog.h) has under that number now: the serial link of a tty, or
// the port a test registered under the number (an in-memory instrument).
// Line settings made while closed are applied when it opens, as a serial
// link keeps them.
//
//   ComDevicePort port;
//   port.setPortNumber(7);
//   port.setBaudRate(57600);
//   if (!port.open()) return report(port.errorText());
//   FlymasterDriver(port).identify(ctx);

#include "mainprogram/instruments/deviceport.h"

#include <memory>

class SerialLink;

class ComDevicePort : public DevicePort {
    Q_OBJECT
public:
    explicit ComDevicePort(QObject *parent = nullptr);
    ~ComDevicePort() override;

    // Refused (false) while the port is open: close it first.
    bool setPortNumber(int number);
    int portNumber() const { return m_number; }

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
    int baudRate() const { return m_baud; }
    bool setDtr(bool on) override;
    bool setRts(bool on) override;
    void setFlowControl(DeviceFlowControl flow) override;
    DeviceFlowControl flowControl() const { return m_flow; }
    void setReceiveBufferSize(int bytes) override;

private:
    void forward(DevicePort *port);

    int m_number = 1;
    int m_baud = 9600;
    bool m_dtr = false;
    bool m_rts = false;
    DeviceFlowControl m_flow = DeviceFlowControl::None;
    int m_bufferSize = 4096;
    SerialLink *m_link = nullptr;                // the serial path, made once
    DevicePort *m_serial = nullptr;              // ... as a port
    std::unique_ptr<DevicePort> m_registered;    // a registered port's opener gave this
    DevicePort *m_port = nullptr;                // what open() reached last
};
