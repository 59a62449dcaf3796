/*
 * Turns a downloaded Syride flight memory image into a file of full records, decodes that file
 * into fixes filtered for plausibility, and supplies the IGC header lines, I-record and B-record
 * extensions for those fixes. ExpandSyrideFlight has to run first, because DecodeSyrideFlight
 * reads only full records of the fixed size SyrideFullRecordBytes gives. SyrideIgcFix then
 * converts each kept fix for the IGC writer, whose layout SyrideIgcLayout builds from the device
 * kind, the serial and the decoded version. Every multi-byte field of both files is big-endian and
 * goes through the two local helpers.
 */
#include "mainprogram/instruments/syride/syrideflight.h"

#include "mainprogram/instruments/fixplausibility.h"
#include "mainprogram/instruments/syride/syrideprotocol.h"
#include "mainprogram/flight/geodesy.h"
#include "platform/rtl.h"

#include <cmath>

namespace {

// Reads `bytes` bytes (at most 4) from `at` as an unsigned big-endian number, e.g. 01 02 gives
// 0x0102; there is no bounds check, so callers first make sure the record fits.
quint32 Be(const QByteArray &b, qsizetype at, int bytes)
{
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}

// Appends the low `bytes` bytes of value, most significant first, the mirror of Be.
void PutBe(QByteArray &out, quint32 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

} // namespace

SyrideExpansion ExpandSyrideFlight(const QByteArray &srd, int kind, quint32 startTime, bool withLines)
{
    SyrideExpansion e;
    const qsizetype size = srd.size();
    if (withLines)
        e.Lines << QStringLiteral("Size of file: %1").arg(size);
    // A file shorter than its header gives an empty Expanded, Records 0 and Qne false.
    if (size < SyrideFileHeaderBytes)
        return e;
    e.Expanded = srd.left(SyrideFileHeaderBytes);
    // The file's own version bytes decide whether the records carry a pressure altitude, and that
    // fixes both record sizes for the rest of the loop.
    e.Qne = QneRecorded(kind, quint8(srd[0]), quint8(srd[1]));
    const int full = SyrideFullRecordBytes(e.Qne);
    const int delta = SyrideDeltaRecordBytes(e.Qne);
    // After each record the loop stops once at most this many bytes remain; with pressure altitude
    // and a 44-byte file (8 header, 21 full, 15 more), pos is 29 after record 0, and 29 >= 44 - 15
    // ends it with one record.
    const qsizetype margin = e.Qne ? 15 : 13;
    // Reserves room for every record written full, counting records as if all were deltas.
    e.Expanded.reserve(SyrideFileHeaderBytes + (size / delta + 1) * full);
    const rtl::TDateTime t0 = UnixSecondsToDateTime(startTime);
    if (withLines)
        e.Lines.reserve(1 + size / delta);

    quint32 lat = 0, lon = 0;
    quint16 alt = 0, qne = 0;
    qsizetype pos = SyrideFileHeaderBytes;
    for (int k = 0;; ++k) {
        // Records 0, 60, 120 ... are full and reset the running values; the 59 between them are
        // deltas of the record before.
        const bool isFull = k % 60 == 0;
        if (size - pos < (isFull ? full : delta))
            break;
        if (isFull) {
            lat = Be(srd, pos, 4);
            lon = Be(srd, pos + 4, 4);
            alt = quint16(Be(srd, pos + 8, 2));
            pos += 10;
            if (e.Qne) {
                qne = quint16(Be(srd, pos, 2));
                pos += 2;
            }
        } else {
            // Delta fields are signed and subtracted: bytes FF FE are -2, so lat grows by 2; the
            // unsigned arithmetic wraps like two's complement, so negative coordinates come out
            // right.
            lat -= quint32(qint32(qint16(Be(srd, pos, 2))));
            lon -= quint32(qint32(qint16(Be(srd, pos + 2, 2))));
            // Altitude and pressure-altitude deltas are one signed byte each, e.g. 0x03 lowers alt
            // by 3 and 0xFD raises it by 3.
            alt = quint16(alt - quint16(qint16(qint8(srd[pos + 4]))));
            pos += 5;
            if (e.Qne) {
                qne = quint16(qne - quint16(qint16(qint8(srd[pos]))));
                pos += 1;
            }
        }
        PutBe(e.Expanded, lat, 4);
        PutBe(e.Expanded, lon, 4);
        PutBe(e.Expanded, alt, 2);
        if (e.Qne)
            PutBe(e.Expanded, qne, 2);
        if (withLines) {
            QString line;
            line.reserve(64);
            line += rtl::TimeToStr(t0 + k / rtl::SecsPerDay);
            line += QLatin1String("  ");
            // Coordinates are signed values in 1e-7 degree, so 473000000 prints as 47.300000.
            line += QString::number(qint32(lat) / 1e7, 'f', 6);
            line += QLatin1String("  ");
            line += QString::number(qint32(lon) / 1e7, 'f', 6);
            line += QLatin1String("  ");
            line += QString::number(alt);
            line += QLatin1Char('m');
            if (e.Qne) {
                line += QLatin1String("  ");
                line += QString::number(qint16(qne));
                line += QLatin1Char('m');
            }
            e.Lines << line;
        }
        // Speed, satellites, temperature, climb and five bytes not decoded.
        e.Expanded.append(srd.constData() + pos, 9);
        // Full and delta records alike end in these 9 bytes, copied as they are, so each expanded
        // record is 19 or 21 bytes long, as DecodeSyrideFlight reads them.
        pos += 9;
        ++e.Records;
        if (pos >= size - margin)
            break;
    }
    return e;
}

bool SyrideFixPlausible(const TSyrideFix &fix, bool qne, rtl::TDateTime nowUtc)
{
    // Position, GPS altitude and time go to the shared check; the pressure altitude is tested only
    // when the records carry one, so its default 0 never decides the result otherwise.
    return IsPlausibleFix(fix.Lat, fix.Lon, fix.GpsAlt, fix.Time, nowUtc)
        && (!qne || (fix.PressureAlt >= LowestFixHeightM && fix.PressureAlt <= HighestFixHeightM));
}

SyrideDecoded DecodeSyrideFlight(const QByteArray &sre, bool qne, bool withLines, std::optional<rtl::TDateTime> nowUtc)
{
    SyrideDecoded d;
    // Too short for a header: HasHeader stays false and nothing is decoded.
    if (sre.size() < SyrideFileHeaderBytes)
        return d;
    const rtl::TDateTime now = nowUtc ? *nowUtc : rtl::NowUtc();
    d.HasHeader = true;
    d.Version = QString::number(quint8(sre[0])) + QLatin1Char('.') + QString::number(quint8(sre[1]));
    d.Start = UnixSecondsToDateTime(Be(sre, 2, 4));
    d.HeaderRest = quint16(Be(sre, 6, 2));
    // The expanded file holds full records only, 21 bytes with pressure altitude and 19 without;
    // qne must match how the file was expanded, or every record after the first is read out of
    // step.
    const int record = SyrideFullRecordBytes(qne);
    d.Fixes.reserve(size_t((sre.size() - SyrideFileHeaderBytes) / record));
    if (withLines)
        d.Lines.reserve((sre.size() - SyrideFileHeaderBytes) / record);
    qsizetype pos = SyrideFileHeaderBytes;
    for (int k = 0; sre.size() - pos >= record; ++k) {
        TSyrideFix f;
        // Signed 1e-7 degree values scaled to degrees.
        f.Lat = qint32(Be(sre, pos, 4)) * 1e-7;
        f.Lon = qint32(Be(sre, pos + 4, 4)) * 1e-7;
        f.Time = d.Start + k / rtl::SecsPerDay;
        f.GpsAlt = int(Be(sre, pos + 8, 2));
        pos += 10;
        if (qne) {
            f.PressureAlt = qint16(Be(sre, pos, 2));
            pos += 2;
        }
        f.Speed = quint8(sre[pos]);
        f.Satellites = quint8(sre[pos + 1]);
        f.Temperature = qint8(sre[pos + 2]);
        f.Climb = qint8(sre[pos + 3]);
        // Skips the five undecoded bytes after climb, so pos reaches the next record even when
        // this fix is then dropped.
        pos += 9;
        // A dropped record still advances k, so the fixes after it keep the times of their places
        // in the file.
        if (!SyrideFixPlausible(f, qne, now)) {
            ++d.Dropped;
            continue;
        }
        if (withLines) {
            QString line;
            line.reserve(112);
            line += QLatin1String("lat:");
            line += rtl::FloatToStr(f.Lat);
            line += QLatin1String("  lon:");
            line += rtl::FloatToStr(f.Lon);
            line += QLatin1String("  alt:");
            line += QString::number(f.GpsAlt);
            if (qne) {
                line += QLatin1String("  QNEalt:");
                line += QString::number(f.PressureAlt);
            }
            line += QLatin1String("  speed:");
            line += QString::number(f.Speed);
            line += QLatin1String("  NOS:");
            line += QString::number(f.Satellites);
            line += QLatin1String("  temp:");
            line += QString::number(f.Temperature);
            line += QLatin1String("  vario:");
            // Climb is stored five times over, so 7 prints as 1.4.
            line += rtl::FloatToStrFixed(f.Climb / 5.0, 1);
            d.Lines << line;
        }
        d.Fixes.push_back(f);
    }
    return d;
}

QString SyrideRecorderTypeLine(int kind)
{
    // Kind 2 has no line of its own and falls to unknown.
    switch (kind) {
    case 0:
        return QStringLiteral("HFFTYFRTYPE: Syride, SYS'Ky");
    case 1:
        return QStringLiteral("HFFTYFRTYPE: Syride, SYS'GPS");
    case 3:
    case 4:
        return QStringLiteral("HFFTYFRTYPE: Syride, SYS'Nav");
    default:
        return QStringLiteral("HFFTYFRTYPE: Syride, unknown");
    }
}

QString SyrideReceiverLine(int kind)
{
    // Kind 0 and any kind not listed get the NEO6Q module; they differ only in the channel count.
    switch (kind) {
    case 0:
        return QStringLiteral("HFGPS: UBlox,NEO6Q,50ch,10000m");
    case 1:
    case 3:
    case 4:
        return QStringLiteral("HFGPS: UBlox,MAX7Q,56ch,10000m");
    default:
        return QStringLiteral("HFGPS: UBlox,NEO6Q,12ch,10000m");
    }
}

IgcFileLayout SyrideIgcLayout(int kind, quint32 serial, const QString &version, bool centimetres)
{
    IgcFileLayout layout;
    layout.ARecord = QStringLiteral("AXVT syride SNr:") + QString::number(serial);
    layout.LinesAfterPilot << QStringLiteral("HFFXA035");
    layout.LinesAfterSite << QStringLiteral("HFDTM100GPSDATUM: WGS-1984")
                          << QStringLiteral("HFRFWFIRMWAREVERSION: ") + version
                          << QStringLiteral("HFRHWHARDWAREVERSION: 1.0") << SyrideRecorderTypeLine(kind)
                          << SyrideReceiverLine(kind) << QStringLiteral("HFPRSPRESSALTSENSOR: ST,LPS331AP,11000m");
    layout.LadLod = centimetres;
    layout.LadLodAfterExtensions = true;
    // The I-record puts TAS in B-record bytes 36-38 and SIU in 39-40, the five digits SyrideIgcFix
    // writes; at centimetre resolution LAD and LOD follow in 41-44, which is why
    // LadLodAfterExtensions is set.
    layout.IRecord = centimetres ? QStringLiteral("I043638TAS3940SIU4142LAD4344LOD")
                                 : QStringLiteral("I023638TAS3940SIU");
    return layout;
}

TIgcFix SyrideIgcFix(const TSyrideFix &fix)
{
    TIgcFix f;
    // Degrees become radians for the writer's fix.
    f.Lat = fix.Lat * DegToRad;
    f.Lon = fix.Lon * DegToRad;
    f.Time = fix.Time;
    f.PressureAlt = fix.PressureAlt;
    f.GnssAlt = fix.GpsAlt;
    // Speed is zero-padded to 3 digits and satellites to 2, so speed 42 with 9 satellites gives
    // 04209.
    f.Extensions = QStringLiteral("%1%2").arg(fix.Speed, 3, 10, QLatin1Char('0')).arg(fix.Satellites, 2, 10, QLatin1Char('0'));
    return f;
}
