/*
 * Builds and checks the 64-byte HID reports of the Syride protocol and decodes the fields its
 * replies carry. Requests have 1 in byte 0, the command in byte 1 and the parameters after it,
 * with a byte sum in byte 63; replies are acknowledged in byte 62. Reply numbers are read
 * little-endian through At, which gives 0 for missing bytes, so a short reply decodes to zeros.
 * The rest maps product ids and firmware to device kinds and features, names HID devices, and
 * works out a flight's address, size and list text.
 */
#include "mainprogram/instruments/syride/syrideprotocol.h"

#include "mainprogram/instruments/hidport.h"
#include "platform/rtl.h"

namespace {

constexpr quint32 BlockStride = 2432;
constexpr quint32 BlockBase = 34916;
constexpr quint32 SectorBytes = 512;

// Sums bytes 1 to 62 modulo 256, leaving out byte 0 and the checksum byte 63 itself.
quint8 Sum(const QByteArray &report)
{
    quint8 sum = 0;
    for (int i = 1; i <= 62 && i < report.size(); ++i)
        sum = quint8(sum + quint8(report[i]));
    return sum;
}

quint8 At(const QByteArray &bytes, int i)
{
    return i >= 0 && i < bytes.size() ? quint8(bytes[i]) : 0;
}

QString Hex(quint8 value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
}

} // namespace

void SyrideSetChecksum(QByteArray &report)
{
    // A shorter report is first padded with zeros to 64 bytes, so the checksum always lands in
    // byte 63; a longer one keeps its length.
    if (report.size() < SyrideReportSize)
        report.append(QByteArray(SyrideReportSize - report.size(), '\0'));
    report[63] = char(Sum(report));
}

bool SyrideChecksumOk(const QByteArray &report)
{
    return report.size() >= SyrideReportSize && quint8(report[63]) == Sum(report);
}

bool SyrideAcknowledged(const QByteArray &reply)
{
    return reply.size() >= SyrideReportSize && quint8(reply[62]) == SyrideAckByte;
}

QByteArray SyrideRequest(SyrideCommand command, quint8 parameter)
{
    QByteArray r(SyrideReportSize, '\0');
    r[0] = 1;
    r[1] = char(command);
    r[2] = char(parameter);
    SyrideSetChecksum(r);
    return r;
}

QByteArray SyrideMemoryRequest(quint32 address, quint8 count)
{
    QByteArray r(SyrideReportSize, '\0');
    r[0] = 1;
    r[1] = char(SyrideCommand::Memory);
    for (int i = 0; i < 4; ++i)
        r[2 + i] = char((address >> (8 * i)) & 0xFF);
    r[6] = char(count);
    SyrideSetChecksum(r);
    return r;
}

QString SyrideWriteLogLine(const QByteArray &report)
{
    // Byte 0 is printed apart from the rest, e.g. "WR 01  03 00 ...".
    QString s = QStringLiteral("WR ") + Hex(At(report, 0)) + QStringLiteral("  ");
    for (int i = 1; i < report.size(); ++i)
        s += Hex(quint8(report[i])) + QLatin1Char(' ');
    return s;
}

QString SyrideReadLogLine(const QByteArray &reply)
{
    QString s = QStringLiteral("RD  ");
    for (const char c : reply)
        s += Hex(quint8(c)) + QLatin1Char(' ');
    return s;
}

QString SyrideAckLogLine(const QByteArray &reply)
{
    return QLatin1String(SyrideAcknowledged(reply) ? "ACK" : "NAK")
           + QLatin1String(SyrideChecksumOk(reply) ? " --- CheckSum OK" : "");
}

quint32 SyrideUInt32(const QByteArray &bytes, int at)
{
    quint32 v = 0;
    // Little-endian from `at`: bytes 39 30 00 00 give 12345, and bytes past the end count as 0.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | At(bytes, at + i);
    return v;
}

int SyrideDeviceKind(quint16 productId)
{
    // Product ids that are not listed give kind 0.
    switch (productId) {
    case 0x5751:
    case 0x5755:
        return 1;
    case 0x5752:
    case 0x5756:
        return 2;
    case 0x5753:
        return 3;
    case 0x5754:
        return 4;
    default:
        return 0;
    }
}

bool QneRecorded(int kind, quint32 major, quint32 minor)
{
    // Major and minor are joined as major*100+minor, so firmware 3.16 makes 316 and qualifies for
    // kind 4 while 3.15 does not; the 64-bit product cannot overflow.
    const quint64 version = quint64(major) * 100 + minor;
    return (kind == 4 && version >= 316) || (kind == 3 && version >= 121) || (kind == 1 && version >= 302);
}

QString HidDeviceName(const HidDeviceEntry &device)
{
    QString name = device.ProductName;
    if (name.isEmpty())
        name = QStringLiteral("Device VID=%1 PID=%2")
                   .arg(device.VendorId, 4, 16, QLatin1Char('0'))
                   .arg(device.ProductId, 4, 16, QLatin1Char('0'));
    if (!device.SerialNumber.isEmpty())
        name += QStringLiteral(" (Serial=%1)").arg(device.SerialNumber);
    return name;
}

QString SyrideDeviceItemText(const HidDeviceEntry &device)
{
    return device.ProductName.trimmed() + QLatin1Char('/')
           + QStringLiteral("%1/%2")
                 .arg(device.VendorId, 4, 16, QLatin1Char('0'))
                 .arg(device.ProductId, 4, 16, QLatin1Char('0'));
}

SyrideFlightHeader DecodeSyrideFlightHeader(const QByteArray &reply)
{
    // u8 counts from byte 1, while SyrideUInt32 takes absolute offsets: Block is byte 7, Duration
    // bytes 9-10, TopAltitude bytes 11-12 and Latitude bytes 13-16.
    auto u8 = [&](int i) { return At(reply, 1 + i); };
    auto u16 = [&](int i) { return quint16(u8(i) | (u8(i + 1) << 8)); };
    SyrideFlightHeader h;
    h.StartTime = SyrideUInt32(reply, 1);
    h.Block = u8(6);
    h.Duration = u16(8);
    h.TopAltitude = qint16(u16(10));
    h.Latitude = qint32(SyrideUInt32(reply, 13));
    h.Longitude = qint32(SyrideUInt32(reply, 17));
    return h;
}

quint32 FlightAddress(quint8 block)
{
    // Block 0 gives 34916*512 = 17876992, and block 1 gives (2432+34916)*512 = 19122176.
    return (quint32(block) * BlockStride + BlockBase) * SectorBytes;
}

quint32 FlightSize(quint32 d, bool qneRecorded)
{
    // Traced for d = 120: with pressure altitude 6*118 + 1080 + 24 + 9 = 1821; without it 5*118 +
    // 9*120 + 10*2 + 9 = 1699.
    if (qneRecorded)
        return 6 * (59 * d / 60) + 9 * d + 12 * (d / 60) + 9;
    return 5 * (59 * d / 60) + 9 * d + 10 * (d / 60) + 9;
}

rtl::TDateTime UnixSecondsToDateTime(quint32 seconds)
{
    // Adds whole and part days to 25569.0: 0 seconds give 25569.0, 86400 give 25570.0, and 43200
    // give 25569.5.
    return double(seconds) / rtl::SecsPerDay + 25569.0;
}

QString SyrideFlightText(const SyrideFlightHeader &h)
{
    // Latitude and longitude are held in 1e-7 degree, so 473000000 shows as 47.3°.
    return QStringLiteral("Flightdate: ") + rtl::DateTimeToStr(UnixSecondsToDateTime(h.StartTime))
           + QStringLiteral("   Duration: ") + rtl::FloatToStr(h.Duration) + QStringLiteral("s")
           + QStringLiteral("   Latitude: ") + rtl::FloatToStr(h.Latitude / 10000000.0) + QStringLiteral("°")
           + QStringLiteral("   Longitude: ") + rtl::FloatToStr(h.Longitude / 10000000.0) + QStringLiteral("°")
           + QStringLiteral("   TopAlti: ") + rtl::FloatToStr(h.TopAltitude) + QStringLiteral("m");
}
