/*
 * Ports for FTDI instruments reached through the D2XX library. D2xxDevicePort drives one device by
 * serial number: write goes straight to the library, while received bytes enter m_rx only in
 * waitForBytes and read just takes from m_rx. FtdiBus counts the library's devices followed by the
 * entries registered in the shared FtdiBusState, and answers per-index queries from either.
 * FtdiDevicePort builds a new inner port on each open, a registered opener with its serial number
 * or else a D2xxDevicePort, and forwards calls and signals to it. Transfer failures go through
 * checkTransfer, which closes the port and emits lineError and cableGone when the device is gone.
 */
#include "mainprogram/instruments/d2xxport.h"

#include "mainprogram/instruments/lineerrors.h"

#include <cstring>

namespace {

constexpr char WriteErrorText[] = "Write error";
constexpr char NotOpenText[] = "Port not open";

} // namespace

D2xxDevicePort::D2xxDevicePort(D2xxLibrary &library, QObject *parent)
    : DevicePort(parent)
    , m_library(library)
{
}

D2xxDevicePort::~D2xxDevicePort()
{
    close();
}

bool D2xxDevicePort::open()
{
    // A second open keeps the existing handle.
    if (m_open)
        return true;
    m_status = m_library.openBySerialNumber(m_serial, m_handle);
    if (m_status != FT_OK) {
        setErrorText(D2xxStatusName(m_status, m_handle));
        return false;
    }
    setErrorText(QString());
    m_open = true;
    // -1 matches no slice length, so the first wait on the new handle sets its timeouts.
    m_readTimeout = -1;
    m_rx.clear();
    return true;
}

void D2xxDevicePort::close()
{
    if (!m_open)
        return;
    // The flag is cleared first; close() runs from checkTransfer and the destructor, and the guard
    // makes repeated calls harmless.
    m_open = false;
    m_library.close(m_handle);
}

void D2xxDevicePort::checkTransfer(FT_STATUS status)
{
    if (status == FT_OK)
        return;
    m_status = status;
    setErrorText(D2xxStatusName(status, m_handle));
    // Only these three statuses mean the device is gone; any other failure just records its status
    // and text and leaves the port open.
    if (status != FT_IO_ERROR && status != FT_DEVICE_NOT_FOUND && status != FT_INVALID_HANDLE)
        return;
    close();
    emit lineError(CE_IOE);
    emit cableGone();
}

bool D2xxDevicePort::write(const QByteArray &bytes)
{
    if (!m_open)
        return false;
    for (qsizetype at = 0; at < bytes.size();) {
        // Writes go out in blocks of at most FtBufferSize bytes; a block of two and a half times
        // that goes as two full writes and a half one.
        const quint32 n = static_cast<quint32>(qMin<qsizetype>(bytes.size() - at, FtBufferSize));
        quint32 written = 0;
        const FT_STATUS status =
            m_library.write(m_handle, reinterpret_cast<const quint8 *>(bytes.constData() + at), n, written);
        checkTransfer(status);
        // A short write stops the rest; text already set by checkTransfer is kept, else the
        // generic one is used.
        if (written < n) {
            if (errorText().isEmpty())
                setErrorText(QString::fromLatin1(WriteErrorText));
            return false;
        }
        at += n;
    }
    return true;
}

QByteArray D2xxDevicePort::read(int maxCount)
{
    return takeBytes(m_rx, maxCount);
}

void D2xxDevicePort::purge()
{
    // The local buffer is emptied even when the port is closed.
    m_rx.clear();
    if (!m_open)
        return;
    m_library.purgeRx(m_handle);
    m_library.purgeTx(m_handle);
}

bool D2xxDevicePort::setBaudRate(int baud)
{
    // False while closed; the rate is not kept here, FtdiDevicePort remembers it.
    return m_open && m_library.setBaudRate(m_handle, baud) == FT_OK;
}

bool D2xxDevicePort::waitForBytes(DeviceClock &clock, int count, int timeoutMs, const std::function<bool()> &stop)
{
    return waitInSlices(
        clock, timeoutMs, [&] { return m_rx.size() >= count; }, stop,
        [&](int sliceMs) {
            // The library's timeouts change only when the slice length does, and the write timeout
            // is applied with them.
            if (sliceMs != m_readTimeout) {
                m_library.setTimeouts(m_handle, static_cast<quint32>(sliceMs), static_cast<quint32>(m_writeTimeout));
                m_readTimeout = sliceMs;
            }
            // It asks for the bytes still missing, at least 1 and at most FtBufferSize: count 10
            // with 4 buffered asks for 6.
            const quint32 want = static_cast<quint32>(qBound(qsizetype(1), count - m_rx.size(), qsizetype(FtBufferSize)));
            m_transfer.resize(want);
            quint32 got = 0;
            const FT_STATUS status =
                m_library.read(m_handle, reinterpret_cast<quint8 *>(m_transfer.data()), want, got);
            // Bytes are appended before the status is checked, so those read before a failure are
            // kept.
            m_rx.append(m_transfer.constData(), static_cast<qsizetype>(got));
            checkTransfer(status);
            if (got > 0)
                emit readyRead();
        });
}

// ---- The bus

FtdiBusState &ftdiBusState()
{
    // One state is shared by every bus, created on first use.
    static FtdiBusState state;
    return state;
}

FtdiBus::FtdiBus(QString libraryFile)
    : m_library(std::move(libraryFile))
{
}

bool FtdiBus::present()
{
    const FtdiBusState &state = ftdiBusState();
    return state.StandsIn || !state.Registered.isEmpty() || m_library.present();
}

void FtdiBus::load()
{
    m_library.load();
}

FT_STATUS FtdiBus::deviceCount(quint32 &count)
{
    quint32 n = 0;
    // An unloaded library counts as no devices; registered entries still count.
    if (m_library.loaded()) {
        const FT_STATUS status = m_library.deviceCount(n);
        if (status != FT_OK)
            return status;
    }
    m_libraryCount = n;
    // With 2 library devices and 1 registered entry the count is 3, and query maps index 2 to
    // Registered[0].
    count = n + static_cast<quint32>(ftdiBusState().Registered.size());
    return FT_OK;
}

FT_STATUS FtdiBus::query(quint32 index, QString &text, FT_STATUS (D2xxLibrary::*libraryQuery)(quint32, QString &),
                         QString FtdiDeviceEntry::*field)
{
    // The split uses the library count of the last deviceCount call.
    if (index < m_libraryCount)
        return (m_library.*libraryQuery)(index, text);
    const QList<FtdiDeviceEntry> &r = ftdiBusState().Registered;
    const quint32 at = index - m_libraryCount;
    if (at >= quint32(r.size()))
        return FT_DEVICE_NOT_FOUND;
    text = r[qsizetype(at)].*field;
    return FT_OK;
}

FT_STATUS FtdiBus::serialNumber(quint32 index, QString &serial)
{
    return query(index, serial, &D2xxLibrary::serialNumber, &FtdiDeviceEntry::SerialNumber);
}

FT_STATUS FtdiBus::description(quint32 index, QString &description)
{
    return query(index, description, &D2xxLibrary::description, &FtdiDeviceEntry::Description);
}

// ---- The port of a serial number

FtdiDevicePort::FtdiDevicePort(FtdiBus &bus, QObject *parent)
    : DevicePort(parent)
    , m_bus(bus)
{
}

FtdiDevicePort::~FtdiDevicePort()
{
    close();
}

bool FtdiDevicePort::open()
{
    if (isOpen())
        return true;
    // The old port goes first: an in-memory end lets its instrument go
    // when it is destroyed.
    m_port.reset();
    // The first registered entry with this serial number and an opener wins.
    for (const FtdiDeviceEntry &e : std::as_const(ftdiBusState().Registered)) {
        if (e.SerialNumber == m_serial && e.Open) {
            m_port = e.Open();
            break;
        }
    }
    if (!m_port) {
        auto d2xx = std::make_unique<D2xxDevicePort>(m_bus.library());
        d2xx->setSerialNumber(m_serial);
        d2xx->setWriteTimeout(m_writeTimeout);
        m_port = std::move(d2xx);
    }
    DevicePort *p = m_port.get();
    // Connections are made afresh for each new inner port; the old one went with the reset above.
    connect(p, &DevicePort::readyRead, this, &DevicePort::readyRead);
    connect(p, &DevicePort::lineError, this, &DevicePort::lineError);
    // The inner port's error text is copied so this port's errorText explains the lost cable.
    connect(p, &DevicePort::cableGone, this, [this, p] {
        setErrorText(p->errorText());
        emit cableGone();
    });
    const bool ok = p->open();
    setErrorText(ok ? QString() : p->errorText());
    if (ok) {
        // A rate set while closed is applied here, and only when it is positive.
        if (m_baud > 0)
            p->setBaudRate(m_baud);
        emit opened();
    }
    return ok;
}

void FtdiDevicePort::close()
{
    // The inner port is kept after close, so its buffered bytes stay readable until the next open
    // replaces it.
    if (m_port)
        m_port->close();
}

bool FtdiDevicePort::isOpen() const
{
    return m_port && m_port->isOpen();
}

bool FtdiDevicePort::write(const QByteArray &bytes)
{
    if (!isOpen()) {
        // The inner port's own error text is preferred over the generic one.
        setErrorText(m_port && !m_port->errorText().isEmpty() ? m_port->errorText() : QString::fromLatin1(NotOpenText));
        return false;
    }
    const bool ok = m_port->write(bytes);
    if (!ok)
        setErrorText(m_port->errorText());
    return ok;
}

QByteArray FtdiDevicePort::read(int maxCount)
{
    return m_port ? m_port->read(maxCount) : QByteArray();
}

int FtdiDevicePort::bytesWaiting()
{
    return m_port ? m_port->bytesWaiting() : 0;
}

void FtdiDevicePort::purge()
{
    if (m_port)
        m_port->purge();
}

bool FtdiDevicePort::waitForBytes(DeviceClock &clock, int count, int timeoutMs, const std::function<bool()> &stop)
{
    return m_port && m_port->waitForBytes(clock, count, timeoutMs, stop);
}

bool FtdiDevicePort::setBaudRate(int baud)
{
    // The rate is remembered even while closed, for the next open.
    m_baud = baud;
    return isOpen() && m_port->setBaudRate(baud);
}
