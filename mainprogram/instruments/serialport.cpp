/*
 * Adapts a SerialLink to the DevicePort interface: each port call is forwarded to the referenced
 * link, and the link's signals are relayed as the port's own. The link is held by reference, so it
 * must outlive this port. Errors reach callers two ways: open() copies the link's error text, and
 * a lost connection copies it before cableGone.
 */
#include "mainprogram/instruments/serialport.h"

#include "mainprogram/instruments/seriallink.h"

SerialDevicePort::SerialDevicePort(SerialLink &link, QObject *parent)
    : DevicePort(parent)
    , m_link(link)
{
    // The byte count of received is dropped; readers ask bytesWaiting() instead.
    connect(&m_link, &SerialLink::received, this, [this](int) { emit readyRead(); });
    connect(&m_link, &SerialLink::lineError, this, &DevicePort::lineError);
    connect(&m_link, &SerialLink::connectionLost, this, [this] {
        // The link has already closed itself here, so its error text explains the loss.
        setErrorText(m_link.errorText());
        emit cableGone();
    });
    connect(&m_link, &SerialLink::receiveBufferAlmostFull, this, &DevicePort::receiveBufferAlmostFull);
    connect(&m_link, &SerialLink::transmitEmpty, this, &DevicePort::transmitEmpty);
    connect(&m_link, &SerialLink::opened, this, &DevicePort::opened);
}

bool SerialDevicePort::open()
{
    // An already open link counts as success without reopening; on success the error text is
    // cleared, on failure it is copied from the link.
    const bool ok = m_link.isOpen() || m_link.open();
    setErrorText(ok ? QString() : m_link.errorText());
    return ok;
}

void SerialDevicePort::close()
{
    m_link.close();
}

bool SerialDevicePort::isOpen() const
{
    return m_link.isOpen();
}

bool SerialDevicePort::write(const QByteArray &bytes)
{
    return m_link.write(bytes);
}

QByteArray SerialDevicePort::read(int maxCount)
{
    return m_link.read(maxCount);
}

int SerialDevicePort::bytesWaiting()
{
    return m_link.bytesWaiting();
}

void SerialDevicePort::purge()
{
    // Both directions are discarded: what waits to be read and what waits to be sent.
    m_link.purgeRead();
    m_link.purgeWrite();
}

bool SerialDevicePort::setBaudRate(int baud)
{
    return m_link.setBaudRate(baud);
}

bool SerialDevicePort::setDtr(bool on)
{
    return m_link.setDtr(on);
}

bool SerialDevicePort::setRts(bool on)
{
    return m_link.setRts(on);
}

void SerialDevicePort::setFlowControl(DeviceFlowControl flow)
{
    m_link.setFlowControl(flow);
}

void SerialDevicePort::setReceiveBufferSize(int bytes)
{
    m_link.setReceiveBufferSize(bytes);
}
