/*
 * Locates the Wintec log in its ring memory, splits it into download blocks, reads the logger's
 * number and checksum replies, and decodes records into fixes. WintecLogPlan's four addresses give
 * Total; RecordCount, BlockCount and BlockSize return 0 unless HasData holds. Each record is
 * little-endian: flags, a packed time, latitude, longitude and altitude. WintecDecode walks the
 * records in order, counting tracks, reporting undecodable times and dropping implausible fixes.
 */
#include "mainprogram/instruments/wintec/wintecmemory.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/instruments/fixplausibility.h"
#include "mainprogram/instruments/xorchecksum.h"

#include <algorithm>

namespace {

// All-ones flags never start a track, even though bit 0 is set.
constexpr uint16_t NoFlags = 0xFFFF;
// An all-ones time word marks an empty record.
constexpr uint32_t EmptyRecord = 0xFFFFFFFF;
constexpr double CoordinateUnit = 1e7;

// Little-endian: bytes 0x34, 0x12 give 0x1234. The caller keeps at+1 inside the array.
uint16_t u16(const QByteArray &b, qsizetype at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

uint32_t u32(const QByteArray &b, qsizetype at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16
        | uint32_t(uint8_t(b[at + 3])) << 24;
}

struct PackedFields {
    int Year, Month, Day, Hour, Minute, Second;
};

PackedFields unpack(uint32_t p)
{
    // Bits from the top: year-2000 (6), month (4), day (5), hour (5), minute (6), second (6).
    return {int(p >> 26) + 2000, int(p >> 22 & 0xF), int(p >> 17 & 0x1F), int(p >> 12 & 0x1F), int(p >> 6 & 0x3F),
            int(p & 0x3F)};
}

} // namespace

// ---- Block plan

qint64 WintecLogPlan::Total() const
{
    if (LogEnd >= LogStart)
        return qint64(LogEnd) - LogStart;
    // The log wraps past MemoryEnd: start 100, end 1000, LogStart 900, LogEnd 300 gives 100 + 200
    // = 300.
    return qint64(MemoryEnd) - LogStart + LogEnd - MemoryStart;
}

bool WintecLogPlan::HasData() const
{
    const qint64 total = Total();
    // The total must be positive and fit the memory, and LogStart must lie inside it.
    return total > 0 && total <= qint64(MemoryEnd) - MemoryStart && LogStart >= MemoryStart && LogStart < MemoryEnd;
}

int WintecLogPlan::RecordCount() const
{
    return HasData() ? int(Total() / WintecRecordSize) : 0;
}

int WintecLogPlan::BlockCount() const
{
    // Rounds up: a 5000-byte log in 4096-byte blocks gives 2 blocks.
    return HasData() ? int((Total() + WintecBlockSize - 1) / WintecBlockSize) : 0;
}

int WintecLogPlan::BlockAddress(int block) const
{
    qint64 address = LogStart;
    // Each later block begins one block size further on and restarts at MemoryStart once past
    // MemoryEnd.
    for (int b = 1; b < block; ++b) {
        address += WintecBlockSize;
        if (address > MemoryEnd)
            address = MemoryStart;
    }
    return int(address);
}

int WintecLogPlan::BlockSize(int block) const
{
    if (block < 1 || block > BlockCount())
        return 0;
    // Only the last block is short: of 5000 bytes, block 2 gets 904.
    return int(std::min<qint64>(WintecBlockSize, Total() - qint64(block - 1) * WintecBlockSize));
}

QString WintecBlockRequest(int address) { return QStringLiteral("@AL,05,03,") + QString::number(address); }

bool WintecReplyNumber(const QString &line, int &value)
{
    // The number follows the 10-character head: "@AL,05,01,12345\r" gives 12345. False when the
    // rest is not decimal.
    QString text = line.mid(10);
    const int cr = int(text.indexOf(QLatin1Char('\r')));
    if (cr >= 0)
        text.truncate(cr);
    bool ok = false;
    value = text.trimmed().toInt(&ok, 10);
    return ok;
}

QString WintecChecksumText(const QString &line)
{
    // Takes up to two characters after "@AL,CS,": "@AL,CS,A\r" gives "A", padded to "0A".
    QString text = line.mid(7, 2);
    const int comma = int(text.indexOf(QLatin1Char(',')));
    if (comma >= 0)
        text.truncate(comma);
    text.remove(QLatin1Char('\r'));
    if (text.size() < 2)
        text.prepend(QLatin1Char('0'));
    return text;
}

QString WintecBlockChecksum(const QByteArray &block)
{
    return QString::fromLatin1(XorChecksumText(XorChecksum(block)));
}

// ---- Records

bool WintecPackedTime(uint32_t packed, rtl::TDateTime &t)
{
    const PackedFields f = unpack(packed);
    rtl::TDateTime date = 0, time = 0;
    if (!rtl::TryEncodeDate(f.Year, f.Month, f.Day, date) || !rtl::TryEncodeTime(f.Hour, f.Minute, f.Second, 0, time))
        return false;
    t = date + time;
    return true;
}

WintecDecodeResult WintecDecode(const QByteArray &data, int recordCount, rtl::TDateTime nowUtc)
{
    WintecDecodeResult result;
    // Only whole records in the data count; a negative recordCount reads nothing.
    const int count = std::min<qsizetype>(recordCount, data.size() / WintecRecordSize);
    result.Fixes.reserve(size_t(std::max(count, 0)));
    int track = 0;
    rtl::TDateTime last = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype p = qsizetype(i) * WintecRecordSize;
        const uint16_t flags = u16(data, p);
        // The memory always begins a track.
        if (i == 0 || ((flags & 1) && flags != NoFlags))
            ++track;
        const uint32_t packed = u32(data, p + 2);
        // An empty record is skipped, but its flags may already have started a track.
        if (packed == EmptyRecord)
            continue;
        // On failure, `last` keeps the previous record's time, which the fix still uses. The
        // report lists the record's bytes in hex and its raw fields.
        if (!WintecPackedTime(packed, last)) {
            const PackedFields f = unpack(packed);
            QString line;
            for (int k = 0; k < WintecRecordSize; ++k)
                line += QString::number(uint8_t(data[p + k]), 16).toUpper().rightJustified(2, QLatin1Char('0'))
                    + QLatin1Char(' ');
            line += QStringLiteral("  %1-%2-%3  %4:%5:%6")
                        .arg(f.Year)
                        .arg(f.Month)
                        .arg(f.Day)
                        .arg(f.Hour)
                        .arg(f.Minute)
                        .arg(f.Second);
            result.Reports << line;
        }
        TWintecFix fix;
        // Signed 1e-7-degree units become radians.
        fix.Lat = int32_t(u32(data, p + 6)) / CoordinateUnit * DegToRad;
        fix.Lon = int32_t(u32(data, p + 10)) / CoordinateUnit * DegToRad;
        fix.Time = last;
        fix.GnssAlt = int16_t(u16(data, p + 14));
        fix.Track = track;
        // Implausible fixes are counted in Dropped, not kept.
        if (!IsPlausibleFixRadians(fix.Lat, fix.Lon, fix.GnssAlt, fix.Time, nowUtc)) {
            ++result.Dropped;
            continue;
        }
        result.Fixes.push_back(fix);
    }
    return result;
}

QString WintecDumpLine(const TWintecFix &fix)
{
    // Time as UTC ISO text, then degrees to six decimals and altitude.
    return rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd'T'hh:nn:ss'Z'"), fix.Time) + QLatin1Char(' ')
        + QString::number(fix.Lat / DegToRad, 'f', 6) + QLatin1Char(' ') + QString::number(fix.Lon / DegToRad, 'f', 6)
        + QLatin1Char(' ') + QString::number(fix.GnssAlt);
}
