#pragma once
// The Garmin device link: the serial frames and the USB transport.
//
// Serial frame: DLE, packet id, size, data, checksum, DLE, ETX; every 0x10
// among id, size, data and checksum is sent twice. A record as the decoders
// see it is the unstuffed frame without its closing DLE ETX: index 0 DLE,
// 1 packet id, 2 size, 3 .. data, then the checksum.
//
// USB: 12-byte packets (type, id, data size, little-endian) on the Garmin
// interface, read from the interrupt pipe and, after a data-available
// signal, from the bulk pipe; written to the bulk pipe. The pipes are a
// DevicePort (garminusbport.h); the driver (garmindriver.h) talks over it,
// every read bounded (GarminUsbTimeoutMs).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <memory>

inline constexpr quint8 GarminDle = 0x10;
inline constexpr quint8 GarminEtx = 0x03;
inline constexpr quint8 GarminAck = 6;
inline constexpr quint8 GarminNak = 21;
inline constexpr quint8 GarminPacketTypeProtocol = 0;
inline constexpr quint8 GarminPacketTypeApplication = 20;
inline constexpr quint16 GarminUsbDataAvailable = 2;
inline constexpr quint16 GarminUsbStartSession = 5;
inline constexpr quint16 GarminUsbSessionStarted = 6;
inline constexpr int GarminUsbHeaderSize = 12;
inline constexpr int GarminUsbInterruptChunk = 64;
inline constexpr int GarminUsbBulkBuffer = 4096;
// Waypoint records (D154/D155, D110) need up to a full record of 255 bytes.
inline constexpr int GarminUsbMaxPacketData = 255;
// Without a record for this long the serial link asks for a repeat (NAK of
// the last record).
inline constexpr int GarminLinkTimeoutMs = 3000;
inline constexpr int GarminUsbTimeoutMs = 3000;

// ---- Serial frames

// Two's complement of the 8-bit sum of record[1] .. record[count].
quint8 GarminChecksum(const QByteArray &record, int count);
// The stuffed frame of one record.
QByteArray GarminFrame(quint8 packetId, const QByteArray &data);
// Takes the first frame out of the buffer and gives its record (unstuffed:
// DLE, id, size, data, checksum). Incomplete while the frame is still
// arriving; malformed when the buffer does not begin with a frame (bytes
// before a DLE, a single DLE inside, no DLE ETX where the size says the frame
// ends): then the bytes up to the next DLE are dropped, so a caller loops.
enum class GarminTake { Record, Incomplete, Malformed };
GarminTake GarminTakeRecord(QByteArray &buffer, QByteArray &record);

// Received bytes without a complete frame after which the link gives up
// (the interface is set wrong).
inline constexpr int GarminGiveUpBytes = 1001;

struct GarminReceived {
    QList<QByteArray> Records;   // checksum not yet tested
    int Malformed = 0;           // starts of frames skipped
    bool GiveUp = false;         // GarminGiveUpBytes without a frame; buffer emptied
};

// The receive side of the serial link: bytes in, records out.
struct GarminSerialReceiver {
    QByteArray Buffer;
    qsizetype SinceFrame = 0;    // bytes received since the last complete frame
    GarminReceived Feed(const QByteArray &bytes);
};

// The frame that answers a received record: ACK [id, 0] for a good checksum,
// NAK [id, 0] for a bad one; nothing for ACK and NAK records.
QByteArray GarminAnswer(const QByteArray &record);
// The NAK of the link time-out: the device repeats its last record.
QByteArray GarminRepeatRequest(quint8 lastPacketId);
// The checksum of a record matches.
bool GarminRecordValid(const QByteArray &record);

// ---- USB packets

struct TPacket {
    quint8 PacketType = 0;
    quint16 PacketId = 0;
    quint32 DataSize = 0;
    QByteArray Data;
};

struct TAppPacket {
    quint16 PacketId = 0;
    quint32 DataSize = 0;
    QByteArray Data;
};

// Header and data of a packet as sent.
QByteArray GarminUsbPacketBytes(const TPacket &packet);
// The packet at the start of bytes read; false when the header is short or
// announces more data than was read.
bool GarminUsbParsePacket(const QByteArray &bytes, TPacket &packet);

// The device end of the USB transport (libusb on the machine, a script in
// the tests).
class GarminUsbDevice {
public:
    virtual ~GarminUsbDevice() = default;
    // Finds and opens the first Garmin USB device; false when there is none.
    virtual bool open() = 0;
    virtual bool isOpen() const = 0;
    // Maximum packet size of the bulk pipe.
    virtual int packetSize() const = 0;
    // One transfer of at most maxBytes; empty on time-out or failure
    // (`failed` says which).
    virtual QByteArray readInterrupt(int maxBytes, int timeoutMs, bool &failed) = 0;
    virtual QByteArray readBulk(int maxBytes, int timeoutMs, bool &failed) = 0;
    // One bulk write (a zero-length one for an empty array); the bytes
    // written, -1 on failure.
    virtual int write(const QByteArray &bytes, int timeoutMs) = 0;
    // The last transfer found the device gone (unplugged).
    virtual bool gone() const { return false; }
};

// The device of the machine, over libusb.
std::unique_ptr<GarminUsbDevice> MakeLibusbGarminDevice();

// The packet at the start of bytes read: header plus announced data; 0
// while the header is not complete.
int GarminUsbPacketLength(const QByteArray &bytes);

// Packets read at most while a new session waits for its session-started
// packet.
inline constexpr int GarminUsbSessionReads = 16;
