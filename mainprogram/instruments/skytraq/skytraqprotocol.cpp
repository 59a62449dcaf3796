/*
 * Builds SkyTraq command payloads and wraps them in the A0 A1 frame. It also reads the fields of
 * the version, log-status, ID and text replies out of received payloads. Multi-byte values going
 * to the chip are written big-endian, while the log-status reply is read little-endian. Each reply
 * reader checks the payload length before indexing and gives an empty text or false when the
 * payload is too short.
 */
#include "mainprogram/instruments/skytraq/skytraqprotocol.h"

#include "mainprogram/instruments/xorchecksum.h"

namespace {

void appendU32BigEndian(QByteArray &out, uint32_t v)
{
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

uint8_t byteAt(const QByteArray &b, int i) { return uint8_t(b.at(i)); }

// Reads four bytes low byte first; the caller must keep i + 3 inside b.
uint32_t u32LittleEndian(const QByteArray &b, int i)
{
    return uint32_t(byteAt(b, i)) | uint32_t(byteAt(b, i + 1)) << 8 | uint32_t(byteAt(b, i + 2)) << 16
        | uint32_t(byteAt(b, i + 3)) << 24;
}

int u16LittleEndian(const QByteArray &b, int i) { return byteAt(b, i) | byteAt(b, i + 1) << 8; }

// Builds a payload from literal byte values, in the order the command builders below list them.
QByteArray bytes(std::initializer_list<uint8_t> list)
{
    QByteArray out;
    for (uint8_t b : list)
        out.append(char(b));
    return out;
}

// Fields of the log-status reply (payload offsets, id at 0).
constexpr int LogStatusWriteAddress = 1;
constexpr int LogStatusSectorsLeft = 5;
constexpr int LogStatusTotalSectors = 7;
constexpr int LogStatusMinTime = 13;
constexpr int LogStatusLoggingFlag = 33;

// Fields of the version reply.
constexpr int VersionKernel = 3;
constexpr int VersionFirmware = 7;
constexpr int VersionRevision = 11;

constexpr uint32_t LogConfigMaxTimeSec = 3600;

} // namespace

uint8_t SkytraqChecksum(const QByteArray &bytes)
{
    return XorChecksum(bytes);
}

QByteArray SkytraqFrame(const QByteArray &payload)
{
    QByteArray f;
    f.reserve(payload.size() + SkytraqFrameOverhead);
    f.append(char(0xA0)).append(char(0xA1));
    // The length counts the payload only. Example: the version query 02 01 becomes A0 A1 00 02 02
    // 01 03 0D 0A, where 03 is 02 XOR 01.
    f.append(char(payload.size() >> 8)).append(char(payload.size() & 0xFF));
    f.append(payload);
    f.append(char(SkytraqChecksum(payload)));
    f.append("\r\n", 2);
    return f;
}

QByteArray SkytraqVersionQuery() { return bytes({0x02, 0x01}); }
QByteArray SkytraqSet115200() { return bytes({0x05, 0x00, 0x05, 0x00}); }
QByteArray SkytraqStopNmea() { return bytes({0x09, 0x00, 0x00}); }
QByteArray SkytraqLogStatusQuery() { return bytes({0x17}); }
QByteArray SkytraqClearLog() { return bytes({0x19}); }
QByteArray SkytraqQuery76() { return bytes({0x76}); }
QByteArray SkytraqIdQuery() { return bytes({0x77}); }

// The payload is 27 bytes: the id, two 4-byte times, four 4-byte limits, the logging flag and a
// reserved byte.
QByteArray SkytraqLogConfig(uint32_t intervalSec, bool loggingOn)
{
    QByteArray p = bytes({0x18});
    appendU32BigEndian(p, LogConfigMaxTimeSec);
    appendU32BigEndian(p, intervalSec);
    for (int i = 0; i < 4; ++i)   // distances and speeds: no limit
        appendU32BigEndian(p, 0);
    p.append(char(loggingOn ? 1 : 0));
    p.append(char(0));            // reserved
    return p;
}

QByteArray SkytraqReadLog(int sectorCount)
{
    QByteArray p = bytes({0x1D, 0x00, 0x00});
    // The sector count follows the first three bytes, big-endian in two bytes, so 255 sectors
    // gives 1D 00 00 00 FF.
    p.append(char((sectorCount >> 8) & 0xFF)).append(char(sectorCount & 0xFF));
    return p;
}

QString SkytraqFirmwareInfo(const QByteArray &payload)
{
    // The last field read is at VersionRevision + 2 = 13, so 14 bytes are needed.
    if (payload.size() < VersionRevision + 3)
        return {};
    const auto three = [&](int at, const QString &sep) {
        return QString::number(byteAt(payload, at)) + sep + QString::number(byteAt(payload, at + 1)) + sep
            + QString::number(byteAt(payload, at + 2));
    };
    // The first revision number is written after a literal 20, so a byte of 12 reads as 2012.
    return QStringLiteral("SkyTraq Kernel Version: ") + three(VersionKernel, QStringLiteral(".")) + QStringLiteral(" ")
        + QStringLiteral("Version: ") + three(VersionFirmware, QStringLiteral(".")) + QStringLiteral(" ")
        + QStringLiteral("Revision: 20") + three(VersionRevision, QStringLiteral("-"));
}

bool SkytraqParseLogStatus(const QByteArray &payload, SkytraqLogStatus &status)
{
    // The flag at offset 33 is the last field read, so at least 34 bytes are needed, and only a
    // payload with id 94 is taken.
    if (payload.size() <= LogStatusLoggingFlag || byteAt(payload, 0) != SkytraqLogStatusReplyId)
        return false;
    SkytraqLogStatus s;
    s.WriteAddress = u32LittleEndian(payload, LogStatusWriteAddress);
    s.SectorsLeft = u16LittleEndian(payload, LogStatusSectorsLeft);
    s.TotalSectors = u16LittleEndian(payload, LogStatusTotalSectors);
    s.MinLogTimeSec = u32LittleEndian(payload, LogStatusMinTime);
    s.Logging = byteAt(payload, LogStatusLoggingFlag) != 0;
    // On rejection `status` keeps its old values, so a bad reply never changes the count used to
    // size a download.
    if (s.SectorsLeft > s.TotalSectors)
        return false;
    status = s;
    return true;
}

QString SkytraqLogStatusLine(const SkytraqLogStatus &status)
{
    // The address shows as eight upper-case hex digits with leading zeros: 0x1A000 prints as
    // 0001A000.
    return QStringLiteral("Logging: SectorsLeft: %1/%2 Adr: %3 %4")
        .arg(status.SectorsLeft)
        .arg(status.TotalSectors)
        .arg(QString::number(status.WriteAddress, 16).toUpper().rightJustified(8, QLatin1Char('0')))
        .arg(status.Logging ? QStringLiteral("logging") : QStringLiteral("stopped"));
}

int SkytraqSectorCount(const SkytraqLogStatus &status)
{
    if (status.SectorsLeft == 0)
        return status.TotalSectors;
    // Example: 255 in total and 250 left gives 6, the five filled sectors plus the one being
    // written. With none left, all 255 are read.
    return status.TotalSectors - status.SectorsLeft + 1;
}

QString SkytraqIdText(const QByteArray &payload)
{
    if (payload.size() < 2)
        return {};
    const int n = byteAt(payload, 1);
    // The text runs from offset 2 for n bytes, so n + 2 may not pass the size: a 10-byte payload
    // allows n up to 8.
    if (n < 1 || n > 254 || n + 2 > payload.size())
        return {};
    return QString::fromLatin1(payload.mid(2, n));
}

QString SkytraqReplyText(const QByteArray &payload) { return QString::fromLatin1(payload); }
