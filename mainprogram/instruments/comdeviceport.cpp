/*
 * A DevicePort in front of either a port registered in the port catalog under its number or the
 * built-in serial port over SerialLink. Settings made through it are stored and applied to the
 * chosen port at each open(), and passed on at once while a port is there; the inner port's
 * signals are forwarded as its own. m_port is null until the first open(), so reads and writes
 * before it return nothing or fail with "Port not open".
 */
#include "mainprogram/instruments/comdeviceport.h"

#include "mainprogram/instruments/portcatalog.h"
#include "mainprogram/instruments/seriallink.h"
#include "mainprogram/instruments/serialport.h"

namespace {

constexpr char NotOpenText[] = "Port not open";

} // namespace

ComDevicePort::ComDevicePort(QObject *parent)
    : DevicePort(parent)
{
    // The serial port is built and forwarded once; a registered port is forwarded at each open
    // that makes one.
    m_link = new SerialLink(this);
    m_serial = new SerialDevicePort(*m_link, this);
    forward(m_serial);
}

ComDevicePort::~ComDevicePort()
{
    close();
}

bool ComDevicePort::setPortNumber(int number)
{
    if (isOpen())
        return false;
    m_number = number;
    return true;
}

void ComDevicePort::forward(DevicePort *p)
{
    connect(p, &DevicePort::readyRead, this, &DevicePort::readyRead);
    connect(p, &DevicePort::lineError, this, &DevicePort::lineError);
    // The error text is copied before the signal, so its listeners already see it.
    connect(p, &DevicePort::cableGone, this, [this, p] {
        setErrorText(p->errorText());
        emit cableGone();
    });
    connect(p, &DevicePort::receiveBufferAlmostFull, this, &DevicePort::receiveBufferAlmostFull);
    connect(p, &DevicePort::transmitEmpty, this, &DevicePort::transmitEmpty);
}

bool ComDevicePort::open()
{
    if (isOpen())
        return true;
    // Releases the registered port of an earlier open; m_port is set again in both branches below.
    m_registered.reset();
    ComPort entry;
    // A registered entry with an Open factory wins; otherwise the serial port opens with this
    // number.
    if (FindComPort(m_number, entry) && entry.Open) {
        m_registered = entry.Open();
        m_port = m_registered.get();
        forward(m_port);
    } else {
        m_port = m_serial;
        m_link->setPortNumber(m_number);
    }
    // The stored settings go to the port before it opens.
    m_port->setFlowControl(m_flow);
    m_port->setReceiveBufferSize(m_bufferSize);
    m_port->setBaudRate(m_baud);
    m_port->setDtr(m_dtr);
    m_port->setRts(m_rts);
    const bool ok = m_port->open();
    // Success clears an earlier error text.
    setErrorText(ok ? QString() : m_port->errorText());
    if (ok)
        emit opened();
    return ok;
}

void ComDevicePort::close()
{
    // m_port is kept after closing, so later settings still reach the same port.
    if (m_port)
        m_port->close();
}

bool ComDevicePort::isOpen() const
{
    return m_port && m_port->isOpen();
}

bool ComDevicePort::write(const QByteArray &bytes)
{
    if (!m_port) {
        setErrorText(QString::fromLatin1(NotOpenText));
        return false;
    }
    const bool ok = m_port->write(bytes);
    if (!ok)
        setErrorText(m_port->errorText());
    return ok;
}

QByteArray ComDevicePort::read(int maxCount)
{
    return m_port ? m_port->read(maxCount) : QByteArray();
}

int ComDevicePort::bytesWaiting()
{
    return m_port ? m_port->bytesWaiting() : 0;
}

void ComDevicePort::purge()
{
    if (m_port)
        m_port->purge();
}

bool ComDevicePort::waitForBytes(DeviceClock &clock, int count, int timeoutMs, const std::function<bool()> &stop)
{
    return m_port ? m_port->waitForBytes(clock, count, timeoutMs, stop) : false;
}

bool ComDevicePort::setBaudRate(int baud)
{
    m_baud = baud;
    // The speed is stored either way; a closed port reports success and gets it at open().
    return !isOpen() || m_port->setBaudRate(baud);
}

bool ComDevicePort::setDtr(bool on)
{
    m_dtr = on;
    return !isOpen() || m_port->setDtr(on);
}

bool ComDevicePort::setRts(bool on)
{
    m_rts = on;
    return !isOpen() || m_port->setRts(on);
}

void ComDevicePort::setFlowControl(DeviceFlowControl flow)
{
    m_flow = flow;
    // Passed on whenever a port exists, open or not, unlike speed, DTR and RTS.
    if (m_port)
        m_port->setFlowControl(flow);
}

void ComDevicePort::setReceiveBufferSize(int bytes)
{
    m_bufferSize = bytes;
    if (m_port)
        m_port->setReceiveBufferSize(bytes);
}
