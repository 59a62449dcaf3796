/*
 * Decodes the barograph headers and memory images of the Flytec 40xx and IQ one+. A
 * BaroMemoryLayout supplies every offset, so one decoder serves both instruments.
 * DecodeBaroDirectory turns the header's entries into BaroDirectoryEntry records and marks each
 * one valid and choosable. RingSamples then reads a chosen entry's samples from a memory ring that
 * wraps at memorySize. ReadFcmBytes splits a file into its header and memory. Byte and Word do no
 * bounds checks, so each caller keeps its indices inside the array first.
 */
#include "mainprogram/instruments/flytec/barographmemory.h"

#include <algorithm>

namespace {

int Byte(const QByteArray &b, qsizetype i)
{
    // The cast through uint8_t keeps bytes above 127 from coming out negative, as a signed char
    // would.
    return static_cast<uint8_t>(b[i]);
}

int Word(const QByteArray &b, qsizetype i)
{
    // Little-endian: the bytes 0x34, 0x12 give 0x34 + 256 × 0x12 = 4660.
    return Byte(b, i) + 256 * Byte(b, i + 1);
}

} // namespace

int BaroMemoryLayout::EntriesInHeader() const
{
    // The directory ends before the count byte when that follows it (40xx),
    // else at the end of the header (IQ one+).
    const int end = CountOffset > FirstEntry ? CountOffset : HeaderSize;
    // For the 40xx, 362 > 0 gives (362 − 0) / 19 = 19 entries. For the IQ one+, 241 < 256, so the
    // end is 1279 and (1279 − 256) / 21 = 48 entries.
    return (end - FirstEntry) / EntrySize;
}

const BaroMemoryLayout &Flytec40xxLayout()
{
    static const BaroMemoryLayout l{FcmHeaderSize, 513, 362, 0, 19, 6, false, 2, 3};
    return l;
}

const BaroMemoryLayout &IqOneLayout()
{
    static const BaroMemoryLayout l{1279, 1281, 241, 256, 21, 8, true, 3, 2};
    return l;
}

int BcdValue(uint8_t byte)
{
    const int hi = byte >> 4, lo = byte & 0x0F;
    // 0x59 gives 59, and 0x5A gives -1.
    return hi > 9 || lo > 9 ? -1 : hi * 10 + lo;
}

int FlytecMemorySize(int sizeCode)
{
    if (sizeCode == 0)
        return 0;
    // Code 3 gives 3 × 8192 − 1 = 24575.
    if (sizeCode >= 1 && sizeCode <= 6)
        return sizeCode * 8192 - 1;
    if (sizeCode == 7)
        return 61439;
    return -1;
}

QString FlytecModelText(int typeCode, int modelWord)
{
    static const int race4030[] = {10980, 12980, 12981, 14970, 18970, 19970, 29970, 33970,
                                   39980, 39981, 41960, 42960, 43960, 44960, 45960, 46960};
    // The mask keeps bits 0, 1, 2 and 4, so a type byte of 0x18 reduces to 16 and reads "4010".
    switch (typeCode & 0x17) {
    case 0:
        return QStringLiteral("4005");
    case 16:
        return QStringLiteral("4010");
    case 17:
        return std::find(std::begin(race4030), std::end(race4030), modelWord) != std::end(race4030)
                   ? QStringLiteral("4030")
                   : QStringLiteral("4020");
    case 19:
        return QStringLiteral("4020/16");
    case 21:
        return modelWord == 47021 ? QStringLiteral("4030 RACE") : QStringLiteral("4030");
    default:
        return QStringLiteral("????");
    }
}

std::vector<BaroDirectoryEntry> DecodeBaroDirectory(const QByteArray &header, const BaroMemoryLayout &layout,
                                                    int memorySize)
{
    std::vector<BaroDirectoryEntry> entries;
    // Without this check the count byte itself would lie beyond the header.
    if (header.size() <= layout.CountOffset)
        return entries;
    // The count is clamped to what the directory can hold, so a count byte of 200 on a 40xx still
    // yields at most 19 entries.
    const int count = std::min(Byte(header, layout.CountOffset), layout.EntriesInHeader());
    for (int k = 1; k <= count; ++k) {
        const qsizetype at = layout.FirstEntry + qsizetype(layout.EntrySize) * (k - 1);
        // A header cut short ends the list at its last complete entry.
        if (at + layout.EntrySize > header.size())
            break;
        const QByteArray e = header.mid(at, layout.EntrySize);
        const int t = layout.TimeField;
        BaroDirectoryEntry d;
        d.MaxAltitude = Word(e, 0);
        // An invalid BCD nibble gives -1, which makes the TryEncode calls below fail.
        const int sec = BcdValue(Byte(e, t)), min = BcdValue(Byte(e, t + 1)), hour = BcdValue(Byte(e, t + 2));
        const int day = BcdValue(Byte(e, t + 3)), month = BcdValue(Byte(e, t + 4)), year = BcdValue(Byte(e, t + 5));
        const int startMin = BcdValue(Byte(e, t + 6)), startHour = BcdValue(Byte(e, t + 7));
        const int flags = Byte(e, t + 8);
        d.StartAddress = Word(e, t + 9);
        d.EndAddress = Word(e, t + 11);
        d.Usable = (flags & 0x80) != 0;
        d.SensorCode = (flags >> 2) & 3;
        const int bits = flags & 3;
        // With mapping, bits 1, 2 and 3 become codes 0, 1 and 2, and bits 0 become code 3
        // ("none").
        d.IntervalCode = layout.IntervalBitsMapped ? (bits == 0 ? 3 : bits - 1) : bits;
        rtl::TDateTime flightTime = 0, date = 0, startTime = 0;
        // The year >= 0 test is needed because a BCD year of -1 would still encode as 1999. When
        // any part fails, FlightTime and Start keep 0.
        const bool timesOk = rtl::TryEncodeTime(hour, min, sec, 0, flightTime)
                             && rtl::TryEncodeDate(2000 + year, month, day, date)
                             && year >= 0 && rtl::TryEncodeTime(startHour, startMin, 0, 0, startTime);
        if (timesOk) {
            d.FlightTime = flightTime;
            d.Start = date + startTime;
        }
        // A memorySize of 0, which includes an undefined size code, makes every entry invalid.
        d.Valid = timesOk && memorySize > 0 && d.StartAddress < memorySize && d.EndAddress < memorySize;
        // Interval code 3 has no sampling interval, so such a flight is never choosable.
        d.Choosable = d.Valid && d.Usable && d.SensorCode != layout.BlockedSensor && d.IntervalCode != 3;
        entries.push_back(d);
    }
    return entries;
}

QString BaroListItem(int k, const BaroDirectoryEntry &entry)
{
    const QString start = entry.Valid || entry.Start != 0 ? rtl::DateTimeToStr(entry.Start) : QStringLiteral("??");
    const QString time = entry.Start != 0 ? rtl::TimeToStr(entry.FlightTime) : QStringLiteral("??");
    return QStringLiteral("Flug Nr: %1 ").arg(k) + start + QStringLiteral(":   max alt1: ")
           + QString::number(entry.MaxAltitude) + QStringLiteral("m   Flugzeit: ") + time;
}

QString BaroSpeedSensorText(const BaroDirectoryEntry &entry, const BaroMemoryLayout &layout)
{
    if (entry.SensorCode == 1)
        return QStringLiteral("IAS");
    if (entry.SensorCode == layout.SupSensor)
        return QStringLiteral("SUP");
    return {};
}

double BaroIntervalDays(int intervalCode)
{
    // Every code other than 0 and 1 gives 15 s; for example, code 1 gives 5 / 86400 ≈ 0.0000579
    // days.
    const int seconds = intervalCode == 0 ? 1 : intervalCode == 1 ? 5 : 15;
    return seconds / 86400.0;
}

int BaroSamples::Highest() const
{
    // Starting at 0 means an empty flight, or one with only negative values, reports 0.
    int h = 0;
    for (int16_t a : Altitude)
        h = std::max<int>(h, a);
    return h;
}

BaroSamples RingSamples(const QByteArray &memory, int memorySize, const BaroDirectoryEntry &entry)
{
    BaroSamples s;
    if (!entry.Choosable || memorySize <= 0 || memory.size() < memorySize)
        return s;
    // Any nonzero sensor code means 3-byte samples (altitude plus speed); code 0 means 2-byte
    // altitude-only samples.
    const int step = entry.SensorCode != 0 ? 3 : 2;
    s.HasSpeed = step == 3;
    qint64 end = entry.EndAddress;
    // The flight wraps around the ring end. For example, with memorySize 8191, start 8000 and end
    // 100, end becomes 8291 and count = (8291 − 8000 + 1) / 2 = 146.
    if (end < entry.StartAddress)
        end += memorySize;
    const qint64 count = (end - entry.StartAddress + 1) / step;
    s.Altitude.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        const qint64 a = entry.StartAddress + i * step;
        // Each byte address is reduced separately, so even a sample whose bytes straddle the ring
        // end reads correctly.
        const int lo = Byte(memory, a % memorySize);
        const int hi = Byte(memory, (a + 1) % memorySize);
        // Bit 7 of the high byte is dropped, which keeps the altitude between 0 and 32767.
        s.Altitude.push_back(static_cast<int16_t>((hi & 127) * 256 + lo));
        if (s.HasSpeed)
            s.Speed.push_back(static_cast<uint8_t>(Byte(memory, (a + 2) % memorySize)));
    }
    return s;
}

FlytecHeaderInfo DecodeFlytecHeader(const QByteArray &header)
{
    FlytecHeaderInfo info;
    // A header that stops at or before the size-code byte returns the default info, with a memory
    // size of 0.
    if (header.size() <= FlytecSizeCodeOffset)
        return info;
    const int size = FlytecMemorySize(Byte(header, FlytecSizeCodeOffset));
    info.SizeUndefined = size < 0;
    // An undefined code yields a memory of 0 and sets the flag, so callers can tell it apart from
    // code 0.
    info.MemorySize = std::max(size, 0);
    info.SerialNumber = Word(header, FlytecSerialOffset);
    info.Model = FlytecModelText(Byte(header, FlytecTypeOffset), Word(header, FlytecModelWordOffset));
    return info;
}

FcmFile ReadFcmBytes(const QByteArray &bytes)
{
    FcmFile f;
    // Here Missing also counts the header's missing bytes. A 300-byte file gives size 0, so
    // Missing = 512 − 300 = 212.
    if (bytes.size() < FcmHeaderSize) {
        f.Header = bytes;
        f.Info = DecodeFlytecHeader(bytes);
        f.Missing = FcmHeaderSize + f.Info.MemorySize - static_cast<int>(bytes.size());
        return f;
    }
    f.Header = bytes.left(FcmHeaderSize);
    f.Info = DecodeFlytecHeader(f.Header);
    // mid stops at the file's end, leaving Missing positive. Bytes beyond header plus memory size
    // are ignored.
    f.Memory = bytes.mid(FcmHeaderSize, f.Info.MemorySize);
    f.Missing = f.Info.MemorySize - static_cast<int>(f.Memory.size());
    return f;
}

QByteArray IqOneMemoryFromDump(const QByteArray &dump)
{
    // The dump fills addresses from 1280 on and is capped at 65535 − 1280 = 64255 bytes. The two
    // extra bytes of a 64257-byte answer are dropped, and a shorter dump leaves zeros at the top.
    QByteArray memory(IqOneMemorySize, '\0');
    const qsizetype n = std::min<qsizetype>(dump.size(), IqOneMemorySize - IqOneDumpStart);
    memory.replace(IqOneDumpStart, n, dump.left(n));
    return memory;
}
