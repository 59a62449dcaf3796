/*
 * Converts between Garmin records and the bytes on the wire, and opens the USB device through
 * libusb. On the serial side, GarminFrame stuffs a record into a frame. Incoming bytes are handed
 * to GarminSerialReceiver::Feed, which keeps a buffer and calls GarminTakeRecord until no complete
 * frame is left. GarminRecordValid and GarminAnswer then check each record's checksum and build
 * the ACK or NAK. On the USB side, packets are a 12-byte little-endian header plus data.
 * LibusbGarminDevice owns one libusb context and at most one handle; open() has to succeed before
 * any transfer, and each transfer updates the unplugged flag.
 */
#include "mainprogram/instruments/garmin/garminlink.h"

#include "mainprogram/instruments/usbapi.h"

#include <QtEndian>

// ---- Serial frames

quint8 GarminChecksum(const QByteArray &record, int count)
{
    quint8 sum = 0;
    // Sums id, size, data and so on up to index count, stopping at the end of the record. Example:
    // id 6, size 2, data 0x10 0x00 with count 4 gives a sum of 6+2+16+0 = 24.
    for (int i = 1; i <= count && i < record.size(); ++i)
        sum = static_cast<quint8>(sum + static_cast<quint8>(record[i]));
    // Negating gives the value that brings the 8-bit sum of id through checksum to zero. With a
    // sum of 24 the checksum is 232, since 24+232 = 256.
    return static_cast<quint8>(-sum);
}

QByteArray GarminFrame(quint8 packetId, const QByteArray &data)
{
    QByteArray record;
    // The unstuffed record is built first, in the same layout the decoders use, so that the
    // checksum can be taken over indices 1 onward.
    record.append(char(GarminDle)).append(char(packetId)).append(char(quint8(data.size()))).append(data);
    // The count of data.size()+2 covers id, size and every data byte, which sit at indices 1 to
    // size+2.
    const quint8 checksum = GarminChecksum(record, data.size() + 2);
    record.append(char(checksum));
    QByteArray frame;
    frame.append(char(GarminDle));
    // Starts at 1 so the opening DLE goes out single. Every 0x10 in id, size, data or checksum is
    // doubled: an id of 0x10 is sent as 10 10 10.
    for (int i = 1; i < record.size(); ++i) {
        frame.append(record[i]);
        if (quint8(record[i]) == GarminDle)
            frame.append(char(GarminDle));
    }
    // The closing DLE ETX is the only unstuffed DLE after the start, which is how the reader finds
    // the end.
    frame.append(char(GarminDle)).append(char(GarminEtx));
    return frame;
}

namespace {

// Drops a malformed start of the buffer up to the next DLE.
void SkipToNextDle(QByteArray &buffer)
{
    // Searching from index 1 means a DLE at position 0 cannot stop the skip. On a non-empty buffer
    // at least one byte is removed, or all of them when no further DLE exists, so repeated
    // Malformed results always make progress.
    const qsizetype next = buffer.indexOf(char(GarminDle), 1);
    buffer.remove(0, next < 0 ? buffer.size() : next);
}

} // namespace

GarminTake GarminTakeRecord(QByteArray &buffer, QByteArray &record)
{
    if (buffer.isEmpty())
        return GarminTake::Incomplete;
    // Bytes before a DLE, and a frame end where a frame should begin.
    if (quint8(buffer[0]) != GarminDle || (buffer.size() > 1 && quint8(buffer[1]) == GarminEtx)) {
        SkipToNextDle(buffer);
        return GarminTake::Malformed;
    }
    // Collects the unstuffed bytes separately. The buffer is only shortened on success or on
    // Malformed, so an Incomplete frame is parsed again from its start once more bytes arrive.
    QByteArray r(1, char(GarminDle));
    int pos = 1;
    // One unstuffed byte; a single DLE inside the frame makes it malformed.
    auto next = [&](quint8 &b) {
        // pos indexes the stuffed buffer, so it can run ahead of the record length by one for each
        // doubled DLE.
        if (pos >= buffer.size())
            return GarminTake::Incomplete;
        b = quint8(buffer[pos]);
        if (b == GarminDle) {
            // A DLE as the last byte cannot yet be told apart from the first half of a doubled
            // DLE, so the result is to wait.
            if (pos + 1 >= buffer.size())
                return GarminTake::Incomplete;
            if (quint8(buffer[pos + 1]) != GarminDle)
                return GarminTake::Malformed;
            ++pos;
        }
        ++pos;
        return GarminTake::Record;
    };
    // Incomplete leaves the buffer untouched; only Malformed drops bytes.
    auto fail = [&](GarminTake t) {
        if (t == GarminTake::Malformed)
            SkipToNextDle(buffer);
        return t;
    };
    quint8 id = 0, size = 0, b = 0;
    if (GarminTake t = next(id); t != GarminTake::Record)
        return fail(t);
    if (GarminTake t = next(size); t != GarminTake::Record)
        return fail(t);
    r.append(char(id)).append(char(size));
    // Runs size+1 times, once for each data byte and then once for the checksum. A size of 0 reads
    // just the checksum.
    for (int i = 0; i <= size; ++i) {   // data and checksum
        if (GarminTake t = next(b); t != GarminTake::Record)
            return fail(t);
        r.append(char(b));
    }
    // Two bytes are needed for DLE ETX. If only one is there and it is not DLE, the frame is
    // already known to be wrong.
    if (pos + 1 >= buffer.size()) {
        if (pos < buffer.size() && quint8(buffer[pos]) != GarminDle)
            return fail(GarminTake::Malformed);
        return GarminTake::Incomplete;
    }
    if (quint8(buffer[pos]) != GarminDle || quint8(buffer[pos + 1]) != GarminEtx)
        return fail(GarminTake::Malformed);
    // Removes the whole stuffed frame including DLE ETX. record is assigned only here, so on the
    // other results it keeps its old contents.
    buffer.remove(0, pos + 2);
    record = r;
    return GarminTake::Record;
}

GarminReceived GarminSerialReceiver::Feed(const QByteArray &bytes)
{
    GarminReceived got;
    Buffer.append(bytes);
    // SinceFrame counts the bytes since the end of the last complete frame; the count includes
    // malformed bytes that were dropped.
    SinceFrame += bytes.size();
    QByteArray record;
    for (;;) {
        const GarminTake t = GarminTakeRecord(Buffer, record);
        if (t == GarminTake::Incomplete)
            break;
        if (t == GarminTake::Malformed) {
            ++got.Malformed;
            // The loop goes on because every Malformed result removed at least one byte.
            continue;
        }
        got.Records.append(record);
        // The bytes still buffered arrived after this frame, so they become the new count.
        SinceFrame = Buffer.size();
    }
    // Example: 1001 bytes with no frame between them set GiveUp, and the buffer is emptied along
    // with the counter.
    if (SinceFrame >= GarminGiveUpBytes) {
        Buffer.clear();
        SinceFrame = 0;
        got.GiveUp = true;
    }
    return got;
}

QByteArray GarminAnswer(const QByteArray &record)
{
    // A record too short to carry id and size gets no answer.
    if (record.size() < 3)
        return {};
    const quint8 id = quint8(record[1]);
    // ACK and NAK records themselves are never answered.
    if (id == GarminAck || id == GarminNak)
        return {};
    // The answer data is two bytes: the id of the received record, then 0.
    QByteArray data(2, '\0');
    data[0] = char(id);
    return GarminFrame(GarminRecordValid(record) ? GarminAck : GarminNak, data);
}

bool GarminRecordValid(const QByteArray &record)
{
    if (record.size() < 4)
        return false;
    const int size = quint8(record[2]);
    // A record is DLE, id, size, data, checksum, so its length must be size+4 and the checksum
    // sits at 3+size. Example: size 2 means a length of 6 with the checksum at index 5.
    return record.size() == size + 4 && GarminChecksum(record, size + 2) == quint8(record[3 + size]);
}

QByteArray GarminRepeatRequest(quint8 lastPacketId)
{
    // The NAK carries [lastPacketId, 0], the same layout GarminAnswer uses.
    return GarminFrame(GarminNak, QByteArray(1, char(lastPacketId)) + '\0');
}

// ---- USB packets

QByteArray GarminUsbPacketBytes(const TPacket &packet)
{
    // Bytes 1 to 3 and 6 to 7 of the header stay zero.
    QByteArray bytes(GarminUsbHeaderSize, '\0');
    bytes[0] = char(packet.PacketType);
    qToLittleEndian<quint16>(packet.PacketId, bytes.data() + 4);
    qToLittleEndian<quint32>(packet.DataSize, bytes.data() + 8);
    // If Data is shorter than DataSize, fewer bytes follow than the header announces.
    bytes.append(packet.Data.left(static_cast<qsizetype>(packet.DataSize)));
    return bytes;
}

bool GarminUsbParsePacket(const QByteArray &bytes, TPacket &packet)
{
    if (bytes.size() < GarminUsbHeaderSize)
        return false;
    const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + 8);
    // bytes.size() is at least 12 here, so the subtraction cannot go negative. Bytes beyond the
    // announced size are ignored.
    if (size > quint32(bytes.size() - GarminUsbHeaderSize))
        return false;
    packet.PacketType = quint8(bytes[0]);
    packet.PacketId = qFromLittleEndian<quint16>(bytes.constData() + 4);
    packet.DataSize = size;
    packet.Data = bytes.mid(GarminUsbHeaderSize, static_cast<qsizetype>(size));
    return true;
}

// ---- libusb

namespace {

constexpr quint16 GarminVendorId = 0x091e;
constexpr quint16 GarminProductId = 0x0003;

class LibusbGarminDevice : public GarminUsbDevice {
public:
    // The handle is closed before the context exits, because the handle was opened within that
    // context.
    ~LibusbGarminDevice() override
    {
        close();
        if (m_context)
            libusbApi().exit(m_context);
    }

    bool open() override
    {
        // Releases any earlier handle so that open() can be called again. The context is kept and
        // reused.
        close();
        m_gone = false;
        if (!m_context && libusbApi().init(&m_context) != 0) {
            // Resetting to null lets the next open() retry the init.
            m_context = nullptr;
            return false;
        }
        m_handle = libusbApi().openDeviceWithVidPid(m_context, GarminVendorId, GarminProductId);
        if (!m_handle)
            return false;
        // The kernel's own Garmin serial driver would hold the interface.
        libusbApi().setAutoDetachKernelDriver(m_handle, 1);
        // Interface 0 must be claimed and all three endpoints found. If either fails, the handle
        // is released again, so isOpen() reports false.
        if (libusbApi().claimInterface(m_handle, 0) != 0 || !findEndpoints()) {
            close();
            return false;
        }
        return true;
    }

    bool isOpen() const override { return m_handle != nullptr; }
    bool gone() const override { return m_gone; }
    int packetSize() const override { return m_packetSize; }

    QByteArray readInterrupt(int maxBytes, int timeoutMs, bool &failed) override
    {
        return transfer(m_interruptIn, maxBytes, timeoutMs, failed, true);
    }
    QByteArray readBulk(int maxBytes, int timeoutMs, bool &failed) override
    {
        return transfer(m_bulkIn, maxBytes, timeoutMs, failed, false);
    }

    int write(const QByteArray &bytes, int timeoutMs) override
    {
        if (!m_handle)
            return -1;
        QByteArray copy = bytes;
        int done = 0;
        const int rc = libusbApi().bulkTransfer(m_handle, m_bulkOut, reinterpret_cast<unsigned char *>(copy.data()),
                                                static_cast<int>(copy.size()), &done, static_cast<unsigned>(timeoutMs));
        // Each write sets the flag anew, so a later successful transfer clears it.
        m_gone = rc == LIBUSB_ERROR_NO_DEVICE;
        return rc == 0 ? done : -1;
    }

private:
    // Reads interface 0, alternate setting 0. When several endpoints match a kind, the last one
    // wins. The OUT bulk endpoint's wMaxPacketSize becomes packetSize().
    bool findEndpoints()
    {
        libusb_config_descriptor *config = nullptr;
        if (libusbApi().getActiveConfigDescriptor(libusbApi().getDevice(m_handle), &config) != 0 || !config)
            return false;
        // The descriptor is the device's word: one without an interface is no Garmin.
        if (config->bNumInterfaces < 1 || config->interface[0].num_altsetting < 1) {
            libusbApi().freeConfigDescriptor(config);
            return false;
        }
        const libusb_interface_descriptor &alt = config->interface[0].altsetting[0];
        for (int i = 0; i < alt.bNumEndpoints; ++i) {
            const libusb_endpoint_descriptor &ep = alt.endpoint[i];
            const int type = ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK;
            const bool in = (ep.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN;
            if (type == LIBUSB_TRANSFER_TYPE_INTERRUPT && in)
                m_interruptIn = ep.bEndpointAddress;
            else if (type == LIBUSB_TRANSFER_TYPE_BULK && in)
                m_bulkIn = ep.bEndpointAddress;
            else if (type == LIBUSB_TRANSFER_TYPE_BULK) {
                m_bulkOut = ep.bEndpointAddress;
                m_packetSize = ep.wMaxPacketSize;
            }
        }
        libusbApi().freeConfigDescriptor(config);
        // An address of 0 means that kind of endpoint was not found.
        return m_interruptIn && m_bulkIn && m_bulkOut;
    }

    QByteArray transfer(unsigned char endpoint, int maxBytes, int timeoutMs, bool &failed, bool interrupt)
    {
        // Preset to true so that the no-handle path reports a failure rather than a time-out.
        failed = true;
        if (!m_handle)
            return {};
        QByteArray buffer(maxBytes, '\0');
        int done = 0;
        auto *data = reinterpret_cast<unsigned char *>(buffer.data());
        const int rc = interrupt
                           ? libusbApi().interruptTransfer(m_handle, endpoint, data, maxBytes, &done, unsigned(timeoutMs))
                           : libusbApi().bulkTransfer(m_handle, endpoint, data, maxBytes, &done, unsigned(timeoutMs));
        // A time-out does not count as failure. Bytes that arrived before it (done) are still
        // returned.
        failed = rc != 0 && rc != LIBUSB_ERROR_TIMEOUT;
        m_gone = rc == LIBUSB_ERROR_NO_DEVICE;
        buffer.truncate(done);
        return buffer;
    }

    void close()
    {
        if (m_handle) {
            libusbApi().releaseInterface(m_handle, 0);
            libusbApi().close(m_handle);
            m_handle = nullptr;
        }
    }

    libusb_context *m_context = nullptr;
    libusb_device_handle *m_handle = nullptr;
    unsigned char m_interruptIn = 0;
    unsigned char m_bulkIn = 0;
    unsigned char m_bulkOut = 0;
    // This value holds until findEndpoints() reads the real one.
    int m_packetSize = 64;
    bool m_gone = false;
};

} // namespace

std::unique_ptr<GarminUsbDevice> MakeLibusbGarminDevice()
{
    return std::make_unique<LibusbGarminDevice>();
}
