/*
 * Presents a Garmin USB device as a device port. Writes go straight to the device. Reads take from
 * a receive buffer that fetch fills once per wait slice, from the interrupt pipe or, after a
 * data-available signal, from the bulk pipe.
 */
#include "mainprogram/instruments/garmin/garminusbport.h"

#include "mainprogram/instruments/lineerrors.h"

#include <QtEndian>

namespace {

constexpr char NoDeviceText[] = "No Garmin USB device";
constexpr char GoneText[] = "Garmin USB device gone";

} // namespace

// Header plus the little-endian data size stored at offset 8; fewer bytes than a header give 0.
int GarminUsbPacketLength(const QByteArray &bytes)
{
    if (bytes.size() < GarminUsbHeaderSize)
        return 0;
    return GarminUsbHeaderSize + static_cast<int>(qFromLittleEndian<quint32>(bytes.constData() + 8));
}

GarminUsbPort::GarminUsbPort(GarminUsbDevice &device, QObject *parent)
    : DevicePort(parent)
    , m_device(device)
{
}

bool GarminUsbPort::open()
{
    // A device that went away is looked for anew.
    m_open = (m_device.isOpen() && !m_device.gone()) || m_device.open();
    setErrorText(m_open ? QString() : QString::fromLatin1(NoDeviceText));
    return m_open;
}

void GarminUsbPort::checkGone()
{
    // The port closes only the first time a gone device is seen while open, so each signal goes
    // out once.
    if (!m_device.gone() || !m_open)
        return;
    m_open = false;
    setErrorText(QString::fromLatin1(GoneText));
    emit lineError(CE_IOE);
    emit cableGone();
}

bool GarminUsbPort::write(const QByteArray &bytes)
{
    if (!isOpen())
        return false;
    const bool ok = m_device.write(bytes, GarminUsbTimeoutMs) == bytes.size();
    checkGone();
    if (!ok)
        return false;
    const int packetSize = m_device.packetSize();
    // A transfer that fills whole USB packets is ended by a zero-length write; with 64-byte
    // packets, a 128-byte write is followed by an empty one.
    if (packetSize > 0 && bytes.size() % packetSize == 0) {
        const bool ended = m_device.write(QByteArray(), GarminUsbTimeoutMs) == 0;
        checkGone();
        return ended;
    }
    return true;
}

QByteArray GarminUsbPort::read(int maxCount)
{
    return takeBytes(m_rx, maxCount);
}

bool GarminUsbPort::waitForBytes(DeviceClock &clock, int count, int timeoutMs, const std::function<bool()> &stop)
{
    // Each transfer waits at most one slice, so that a stop is seen soon.
    return waitInSlices(
        clock, timeoutMs, [&] { return m_rx.size() >= count; }, stop, [this](int sliceMs) { fetch(sliceMs); });
}

// One packet from the interrupt pipe, or the bulk pipe's packets after a
// data-available signal; false when nothing came.
bool GarminUsbPort::fetch(int timeoutMs)
{
    QByteArray collected;
    bool failed = false;
    for (;;) {
        const QByteArray chunk = m_device.readInterrupt(GarminUsbInterruptChunk, timeoutMs, failed);
        collected += chunk;
        // A full chunk means the packet goes on; a short chunk, or reaching the bulk buffer size,
        // ends it.
        if (chunk.size() != GarminUsbInterruptChunk || collected.size() >= GarminUsbBulkBuffer)
            break;
    }
    checkGone();
    TPacket packet;
    if (failed || !GarminUsbParsePacket(collected, packet))
        return false;
    if (packet.PacketType != GarminPacketTypeProtocol || packet.PacketId != GarminUsbDataAvailable) {
        m_rx += GarminUsbPacketBytes(packet);
        emit readyRead();
        return true;
    }
    bool any = false;
    for (;;) {
        const QByteArray bytes = m_device.readBulk(GarminUsbBulkBuffer, timeoutMs, failed);
        // The bulk pipe is read until a read returns nothing; reads that do not parse are skipped.
        if (bytes.isEmpty())
            break;
        TPacket p;
        if (GarminUsbParsePacket(bytes, p)) {
            m_rx += GarminUsbPacketBytes(p);
            any = true;
        }
    }
    checkGone();
    if (any)
        emit readyRead();
    return any;
}

GarminUsbCatalogState &garminUsbCatalogState()
{
    static GarminUsbCatalogState state;
    return state;
}
