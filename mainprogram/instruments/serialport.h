#pragma once
// The serial link (seriallink.h) as a DevicePort.
//
// The link stays what the device windows configure (port number, flow
// control, receive buffer); the port is how the conversation talks through
// it. Its signals are the link's: received -> readyRead, lineError,
// connectionLost -> cableGone, receiveBufferAlmostFull, transmitEmpty,
// opened.

#include "mainprogram/instruments/deviceport.h"

class SerialLink;

class SerialDevicePort : public DevicePort {
    Q_OBJECT
public:
    explicit SerialDevicePort(SerialLink &link, QObject *parent = nullptr);

    SerialLink &link() const { return m_link; }

    bool open() override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray &bytes) override;
    QByteArray read(int maxCount = -1) override;
    int bytesWaiting() override;
    void purge() override;
    bool setBaudRate(int baud) override;
    bool setDtr(bool on) override;
    bool setRts(bool on) override;
    void setFlowControl(DeviceFlowControl flow) override;
    void setReceiveBufferSize(int bytes) override;

private:
    SerialLink &m_link;
};
