/*
 * Decodes the raw memory read from an MTK logger into dated fixes, and supplies the sentence
 * helpers the driver uses: the checksum, the chunk request, the check of an answer's checksum, the
 * parsing of a chunk and the sector count. MtkDecodeLog walks the raw memory sector by sector.
 * Each sector must carry a mark, starts with a header that gives the record format, and then holds
 * either special records, which change the format or start a new track, or fix records. readRecord
 * reads a fix record field by field in the order of the format's set bits. Fixes that are
 * implausible are counted as dropped rather than kept.
 */
#include "mainprogram/instruments/mtk/mtklog.h"

#include "mainprogram/instruments/fixplausibility.h"
#include "mainprogram/instruments/ieee.h"
#include "mainprogram/instruments/xorchecksum.h"
#include "mainprogram/flight/geodesy.h"
#include "platform/rtl.h"

#include <QStringList>
#include <cmath>

namespace {

// A sector without SectorMark at this offset ends the whole decode with InvalidPattern set.
constexpr int MarkOffset = 508;
constexpr uint32_t SectorMark = 0xBBBBBBBB;
// A UTC field with every bit set marks memory that was never written.
constexpr uint32_t NoTime = 0xFFFFFFFF;
// Each byte travels as two hex digits.
constexpr int ChunkHexDigits = 2 * MtkChunkSize;
constexpr char ChunkPrefix[] = "$PMTK182,8,";
// In "$PMTK182,8,<8 hex address digits>,<data>*CS" the prefix takes 11 characters, so the address
// occupies 11 to 18, the comma is at 19 and the data starts at 20.
constexpr int ChunkAddressAt = 11;
constexpr int ChunkDataAt = 20;
constexpr rtl::TDateTime UnixEpoch = 25569;   // 1970-01-01
constexpr int SatellitesInViewBit = 12;
constexpr int SatelliteEntriesBit = 13;
constexpr int ClosingBytes = 2;
constexpr int SatelliteEntrySize = 4;
constexpr int InUse = 1;
// Only bits 0 to 19 of a format word are looked at.
constexpr int FormatBits = 20;

enum SpecialKind { NewFormat = 2, TrackMark = 7 };
// A track mark only starts a new track when this bit is set in its value.
constexpr uint32_t NewTrackBit = 0x2;

// Field sizes by format bit; bit 13 (satellite entries) varies, bits 14 to
// 16 only widen its entries.
constexpr int FieldSize[FormatBits] = {4, 2, 8, 8, 4, 4, 4, 2, 4, 2, 2, 2, 2, 0, 0, 0, 0, 2, 2, 8};

// Reads four bytes as a little-endian number: bytes 01 02 00 00 give 0x201, which is 513.
uint32_t u32(const QByteArray &b, qsizetype at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16
        | uint32_t(uint8_t(b[at + 3])) << 24;
}

// A special record has seven 0xAA bytes, a kind byte at 7 and a value in bytes 8 to 11, and 0xBB
// in every byte from 12 to MtkSpecialSize.
bool isSpecial(const QByteArray &b, qsizetype p)
{
    for (int i = 0; i < 7; ++i)
        if (uint8_t(b[p + i]) != 0xAA)
            return false;
    for (int i = 12; i < MtkSpecialSize; ++i)
        if (uint8_t(b[p + i]) != 0xBB)
            return false;
    return true;
}

bool allFF(const QByteArray &b, qsizetype p, int size)
{
    for (int i = 0; i < size; ++i)
        if (uint8_t(b[p + i]) != 0xFF)
            return false;
    return true;
}

// Uppercase hex padded with zeros on the left: hex(255, 4) gives "00FF".
QString hex(uint32_t v, int digits) { return QString::number(v, 16).toUpper().rightJustified(digits, QLatin1Char('0')); }

struct Record {
    // The whole record's length including the closing bytes, which is how far the decoder steps
    // on.
    int Size = 0;
    uint32_t Utc = 0;
    double Lat = 0, Lon = 0, Height = 0;
    int Satellites = 0;
    QStringList Ids;
};

// One fix record at p; false when it would pass `end`.
bool readRecord(const QByteArray &b, qsizetype p, qsizetype end, uint32_t format, Record &r)
{
    qsizetype q = p;
    int inView = 0;
    for (int bit = 0; bit < FormatBits; ++bit) {
        if (!(format & (1u << bit)))
            continue;
        if (bit == SatelliteEntriesBit) {
            // Each entry is 4 bytes plus 2 for each of bits 14 to 16 that is set, so bits 14 and
            // 15 set give 8.
            int entry = SatelliteEntrySize;
            for (int extra = 14; extra <= 16; ++extra)
                if (format & (1u << extra))
                    entry += 2;
            // With no satellites in view, one entry of the base width is still stepped over.
            if (inView == 0) {
                q += SatelliteEntrySize;
                continue;
            }
            for (int s = 0; s < inView; ++s) {
                if (q + entry > end)
                    return false;
                // Only entries whose second byte equals InUse contribute their id, padded to two
                // digits, so 7 becomes "07".
                if (uint8_t(b[q + 1]) == InUse)
                    r.Ids << QString::number(uint8_t(b[q])).rightJustified(2, QLatin1Char('0'));
                q += entry;
            }
            continue;
        }
        const int size = FieldSize[bit];
        if (size == 0)
            continue;
        if (q + size > end)
            return false;
        switch (bit) {
        case 0:
            r.Utc = u32(b, q);
            break;
        case 2:
            r.Lat = BytesToDouble(b.mid(q, 8));
            break;
        case 3:
            r.Lon = BytesToDouble(b.mid(q, 8));
            break;
        case 4:
            r.Height = BytesToSingle(u32(b, q));
            break;
        case SatellitesInViewBit:
            // A count of 0xFF is taken as no satellites in view.
            inView = uint8_t(b[q]) == 0xFF ? 0 : uint8_t(b[q]);
            r.Satellites = uint8_t(b[q + 1]);
            break;
        default:
            break;
        }
        q += size;
    }
    q += ClosingBytes;
    if (q > end)
        return false;
    // A record that would run past end has already returned false, so Size always fits inside the
    // sector.
    r.Size = int(q - p);
    return true;
}

} // namespace

QString MtkChecksum(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    // The XOR covers everything after the first character; an empty text gives an empty view and
    // so the checksum of nothing.
    const QByteArrayView afterDollar = QByteArrayView(bytes).sliced(qMin<qsizetype>(1, bytes.size()));
    return QLatin1Char('*') + QString::fromLatin1(XorChecksumText(XorChecksum(afterDollar)));
}

QString MtkChunkRequest(int chunkIndex)
{
    // The start address is the chunk index times MtkChunkSize, written in eight hex digits.
    return QStringLiteral("$PMTK182,7,") + hex(uint32_t(chunkIndex) * MtkChunkSize, 8) + QStringLiteral(",00000800");
}

bool MtkSentenceOk(const QByteArray &line)
{
    // The last '*' must have two characters after it. A worked case: "$AB*03" XORs 'A' (0x41) and
    // 'B' (0x42) to 0x03, which matches. A non-hex digit gives a value above 15 and fails the
    // check.
    const qsizetype star = line.lastIndexOf('*');
    if (!line.startsWith('$') || star < 1 || line.size() < star + 3)
        return false;
    const uint8_t cs = XorChecksum(QByteArrayView(line).sliced(1, star - 1));
    const int hi = HexDigitValue(line[star + 1]), lo = HexDigitValue(line[star + 2]);
    return hi <= 15 && lo <= 15 && (hi << 4 | lo) == cs;
}

int MtkSectorCount(uint32_t addressInUse)
{
    // Rounds up: one full sector plus one more byte in use counts as 2 sectors.
    return int(addressInUse / MtkSectorSize) + (addressInUse % MtkSectorSize != 0 ? 1 : 0);
}

bool MtkParseChunk(const QByteArray &line, uint32_t &address, QByteArray &data)
{
    // The '*' must stand exactly after ChunkHexDigits data digits, so a line with a shorter or
    // longer data field is refused.
    const qsizetype star = ChunkDataAt + ChunkHexDigits;
    if (!line.startsWith(ChunkPrefix) || line.size() < star + 3 || line[ChunkDataAt - 1] != ','
        || line[star] != '*')
        return false;
    address = 0;
    for (int i = 0; i < 8; ++i) {
        const int v = HexDigitValue(line[ChunkAddressAt + i]);
        if (v > 15)
            return false;
        address = address << 4 | uint32_t(v);
    }
    // The address is parsed before the checksum is checked, and the checksum before any data digit
    // is read.
    if (!MtkSentenceOk(line))
        return false;
    data.resize(MtkChunkSize);
    for (int i = 0; i < MtkChunkSize; ++i) {
        const int h = HexDigitValue(line[ChunkDataAt + 2 * i]), l = HexDigitValue(line[ChunkDataAt + 2 * i + 1]);
        if (h > 15 || l > 15)
            return false;
        data[i] = char(h << 4 | l);
    }
    return true;
}

// Bit 13 adds nothing from the table, so this is the size without the variable satellite entries.
int MtkFixedRecordSize(uint32_t format)
{
    int size = ClosingBytes;
    for (int bit = 0; bit < FormatBits; ++bit)
        if (format & (1u << bit))
            size += FieldSize[bit];
    return size;
}

MtkDecodeResult MtkDecodeLog(const QByteArray &raw, rtl::TDateTime nowUtc)
{
    MtkDecodeResult result;
    // Fixes dated at or before this moment are skipped without being counted as dropped.
    const rtl::TDateTime from2010 = rtl::EncodeDate(2010, 1, 1);
    // The track number only advances after at least one fix, so marks in a row never make an empty
    // track.
    int track = 1;
    int fixesInTrack = 0;
    const qsizetype sectors = raw.size() / MtkSectorSize;
    for (qsizetype s = 0; s < sectors; ++s) {
        const qsizetype start = s * MtkSectorSize;
        const qsizetype end = start + MtkSectorSize;
        // Each sector starts from the format in its own header, at offset 2. A NewFormat special
        // record changes it for the rest of that sector only.
        uint32_t format = u32(raw, start + 2);
        // The fixes decoded so far stay in the result.
        if (u32(raw, start + MarkOffset) != SectorMark) {
            result.InvalidPattern = true;
            return result;
        }
        qsizetype p = start + MtkHeaderSize;
        while (p < end) {
            // A special record is only recognised when all of it fits before the sector's end.
            if (p + MtkSpecialSize <= end && isSpecial(raw, p)) {
                const int kind = uint8_t(raw[p + 7]);
                const uint32_t value = u32(raw, p + 8);
                if (kind == NewFormat) {
                    format = value;
                } else if (kind == TrackMark && (value & NewTrackBit) && fixesInTrack > 0) {
                    ++track;
                    fixesInTrack = 0;
                }
                p += MtkSpecialSize;
                continue;
            }
            Record r;
            // A record that would pass the sector's end ends the sector.
            if (!readRecord(raw, p, end, format, r))
                break;
            // An unwritten record ends the sector: a UTC field with every bit set (when the format
            // has a time field), or a record made entirely of 0xFF bytes.
            if (((format & 1u) && r.Utc == NoTime) || allFF(raw, p, r.Size))
                break;
            // r.Utc counts seconds, so dividing by SecsPerDay gives days after UnixEpoch: 86400
            // seconds is UnixEpoch + 1.
            const rtl::TDateTime t = UnixEpoch + double(r.Utc) / rtl::SecsPerDay;
            // A zero latitude or longitude, or a time not after 2010, is neither kept nor counted
            // as dropped.
            if (r.Lat != 0 && r.Lon != 0 && t > from2010 && !IsPlausibleFix(r.Lat, r.Lon, r.Height, t, nowUtc)) {
                ++result.Dropped;
            } else if (r.Lat != 0 && r.Lon != 0 && t > from2010) {
                ++fixesInTrack;
                TMtkFix f;
                // The fix keeps radians; MtkDumpLine converts back to degrees.
                f.Lat = r.Lat * DegToRad;
                f.Lon = r.Lon * DegToRad;
                f.Time = t;
                f.Height = r.Height;
                f.Alt = int32_t(rtl::Round(r.Height));
                f.Track = track;
                f.FixInTrack = fixesInTrack;
                f.Satellites = uint8_t(r.Satellites);
                // The ids are sorted and joined with nothing between them, so "12" and "07" become
                // "0712".
                r.Ids.sort();
                f.SatelliteIds = r.Ids.join(QString());
                result.Fixes.push_back(f);
            }
            p += r.Size;
            if (p + r.Size >= end)
                break;
        }
    }
    return result;
}

QString MtkDumpLine(const TMtkFix &fix)
{
    // One space-separated line: the UTC time in ISO form with a Z, latitude and longitude in
    // degrees to 6 decimals, and height to 1 decimal.
    return rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd'T'hh:nn:ss'Z'"), fix.Time) + QLatin1Char(' ')
        + QString::number(fix.Lat / DegToRad, 'f', 6) + QLatin1Char(' ') + QString::number(fix.Lon / DegToRad, 'f', 6)
        + QLatin1Char(' ') + QString::number(fix.Height, 'f', 1);
}
