#include "mainprogram/instruments/d2xxport.h"

#include "mainprogram/instruments/lineerrors.h"

#include <cstring>

namespace {

constexpr char WriteErrorText[] = "Write error";

} // namespace

D2xxDevicePort::D2xxDevicePort(QObject *parent)
    : DevicePort(parent)
{
}

D2xxDevicePort::~D2xxDevicePort()
{
    close();
}

bool D2xxDevicePort::open()
{
    if (m_open)
        return true;
    m_status = Open_USB_Device_By_Serial_Number(m_serial);
    if (m_status != FT_OK) {
        setErrorText(D2xxStatusName(m_status));
        return false;
    }
    setErrorText(QString());
    m_open = true;
    m_readTimeout = -1;
    m_rx.clear();
    return true;
}

void D2xxDevicePort::close()
{
    if (!m_open)
        return;
    m_open = false;
    D2xxClose();
}

void D2xxDevicePort::checkTransfer()
{
    const FT_STATUS status = ftdi().LastStatus;
    if (status == FT_OK)
        return;
    m_status = status;
    setErrorText(D2xxStatusName(status));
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
        const quint32 n = static_cast<quint32>(qMin<qsizetype>(bytes.size() - at, FtBufferSize));
        std::memcpy(ftdi().FtOutBuffer.data(), bytes.constData() + at, n);
        const quint32 written = D2xxWrite(n);
        checkTransfer();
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
    m_rx.clear();
    if (!m_open)
        return;
    D2xxPurgeRx();
    D2xxPurgeTx();
}

bool D2xxDevicePort::setBaudRate(int baud)
{
    ftdi().FtBaudRate = baud;
    return m_open && D2xxSetBaudRate() == FT_OK;
}

bool D2xxDevicePort::waitForBytes(int count, int timeoutMs, const std::function<bool()> &stop)
{
    return waitInSlices(
        timeoutMs, [&] { return m_rx.size() >= count; }, stop,
        [&](int sliceMs) {
            if (sliceMs != m_readTimeout) {
                D2xxSetTimeouts(static_cast<quint32>(sliceMs), static_cast<quint32>(m_writeTimeout));
                m_readTimeout = sliceMs;
            }
            const quint32 want = static_cast<quint32>(qMin<qsizetype>(count - m_rx.size(), FtBufferSize));
            const quint32 got = D2xxRead(want);
            m_rx.append(reinterpret_cast<const char *>(ftdi().FtInBuffer.data()), static_cast<qsizetype>(got));
            checkTransfer();
            if (got > 0)
                emit readyRead();
        });
}
