/*
 * Turns the bytes of a Flymaster flight download into fixes, checks the checksums of sentences and
 * text replies, and builds the memo texts, download command and IGC header lines from them. A
 * received buffer is cut with FlymasterPacketLength, judged by CheckFlymasterPacket, and an
 * accepted packet goes to DecodeFlymasterPacket. The decoder keeps device details in the session
 * and moves the running values in session.Key. StoreFix turns each state of those values into a
 * fix at the end of the 1-based list. Delta packets rely on an earlier key position of the same
 * download, since each record only adds to session.Key.
 */
#include "mainprogram/instruments/flymaster/flymasterprotocol.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/instruments/fixplausibility.h"
#include "mainprogram/instruments/xorchecksum.h"
#include "platform/codepage.h"
#include "platform/rtl.h"

#include <QtEndian>
#include <cmath>

namespace {

// Raw coordinates count thousandths of a minute.
constexpr double RawPerDegree = 60000.0;
// The instrument's own form of the standard atmosphere.
constexpr double PressureAltitudeScale = 44307.69;
// Height is 44307.69 * (1 - (hPa / 1013.25) ^ 0.190284); 1013.25 hPa gives 0 m and lower pressures
// give positive heights.
constexpr double PressureAltitudeExponent = 0.190284;
constexpr double SeaLevelPressureHpa = 1013.25;
constexpr double PressureUnitsPerHpa = 10.0;
constexpr quint8 ValidFixFlag = 0x80;
constexpr int32_t NoPressureReading = 0;

// Offsets of the flight information payload.
constexpr int InfoFirmware = 0;
constexpr int InfoHardware = 2;
constexpr int InfoSerial = 4;
constexpr int InfoText8 = 8;
constexpr int InfoText8Size = 8;
constexpr int InfoText16 = 16;
constexpr int InfoGlider1 = 31;
constexpr int InfoGlider2 = 46;
constexpr int InfoTextSize = 15;

// Offsets of the key position payload.
constexpr int KeyFlags = 0;
constexpr int KeyLat = 1;
constexpr int KeyLon = 5;
constexpr int KeyGnssAlt = 9;
constexpr int KeyPressure = 11;
constexpr int KeySeconds = 13;

constexpr int HeaderSize = 3;   // id, id, length

// The identification texts the windows keep.
constexpr int SdIdentificationLength = 50;
constexpr int B1IdentificationLength = 30;
// The download command is cut from at most this much of the list line.
constexpr int ListFieldLength = 100;

// Arithmetic of the running values wraps as the instrument's 32-bit
// registers do, whatever the bytes say.
int32_t WrapAdd(int32_t a, int32_t b)
{
    // The addition goes through uint32_t so that overflow wraps instead of being undefined:
    // 0x7FFFFFFF + 1 gives INT32_MIN.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// The instrument counts longitudes west positive.
double EastDegrees(int32_t rawLon)
{
    // Negating in 64 bits keeps INT32_MIN from overflowing; a raw 30000 gives -0.5 degrees, i.e.
    // 0.5 degrees west.
    return static_cast<double>(-static_cast<int64_t>(rawLon)) / RawPerDegree;
}

const uchar *Bytes(const QByteArray &a, int offset)
{
    // Reads are not bounds-checked here; each caller first checks that the payload holds its full
    // fixed size.
    return reinterpret_cast<const uchar *>(a.constData()) + offset;
}

QString FieldText(const QByteArray &payload, int offset, int size)
{
    QByteArray bytes = payload.mid(offset, size);
    // Every NUL is removed, not only the padding at the end; mid clips a field that runs past the
    // payload.
    bytes.replace('\0', QByteArray());
    return rtl::Decode(bytes);
}

using Translate::T;

void StoreFix(FlymasterSession &session, bool fromKey, FlymasterDecodeResult &result)
{
    const FlymasterKeyPosition &k = session.Key;
    TFlymasterFix fix;
    // A raw 2820000 is 2820000 / 60000 = 47 degrees north.
    fix.Lat = k.RawLat / RawPerDegree * DegToRad;
    fix.Lon = EastDegrees(k.RawLon) * DegToRad;
    fix.Time = FlymasterTime(k.Seconds);
    // A pressure of 0 is no reading (an instrument without a barometer): it
    // gives no height, not the 44 km the formula makes of it.
    const bool pressureRead = k.Pressure != NoPressureReading;
    // The height is only rounded when there is a pressure reading; without one, PressureAlt stays
    // 0.
    fix.PressureAlt = pressureRead ? static_cast<int32_t>(rtl::Round(FlymasterPressureAltitude(k.Pressure))) : 0;
    fix.GnssAlt = k.GnssAlt;
    const bool valid = k.Flags & ValidFixFlag;
    fix.FixValidity = valid ? QLatin1Char('A') : QLatin1Char('V');
    // Neither listed nor written: a fix that cannot lie on the earth. Its
    // heights count where they are readings the file carries: a "V" fix's
    // GNSS altitude is written as 0 whatever it was.
    if (session.Now <= 0 && session.DownloadNow <= 0)
        session.DownloadNow = rtl::NowUtc();
    const rtl::TDateTime now = session.Now > 0 ? session.Now : session.DownloadNow;
    // A height that is not a reading is passed as nullopt, and both heights are tested against the
    // same position and time.
    const std::optional<double> gnssHeight = valid ? std::optional<double>(fix.GnssAlt) : std::nullopt;
    const std::optional<double> pressureHeight = pressureRead ? std::optional<double>(fix.PressureAlt) : std::nullopt;
    if (!IsPlausibleFixRadians(fix.Lat, fix.Lon, gnssHeight, fix.Time, now)
        || !IsPlausibleFixRadians(fix.Lat, fix.Lon, pressureHeight, fix.Time, now)) {
        ++session.Dropped;
        return;
    }

    // Pre-incrementing keeps element 0 empty: the first fix lands at Fixes[1]. The vector never
    // shrinks, so entries past FixCount may still hold an earlier download's fixes.
    ++session.FixCount;
    if (session.Fixes.size() <= static_cast<size_t>(session.FixCount))
        session.Fixes.resize(static_cast<size_t>(session.FixCount) + 1);
    session.Fixes[static_cast<size_t>(session.FixCount)] = fix;
    // The result keeps a copy of the running values so the memo can show what this fix came from.
    result.Stored.push_back({session.FixCount, fromKey, k});
}

} // namespace

// ---- Sentences

namespace {

// XOR of the bytes after the leading "$" (the first byte, whatever it is).
QByteArray ChecksumOfBytes(const QByteArray &bytes)
{
    // The first byte is skipped whatever it is; an empty input gives the checksum of no bytes
    // instead of failing to slice.
    return XorChecksumText(XorChecksum(QByteArrayView(bytes).sliced(qMin<qsizetype>(1, bytes.size()))));
}

} // namespace

QString FlymasterChecksum(const QString &sentence)
{
    return QString::fromLatin1(ChecksumOfBytes(rtl::Encode(sentence)));
}

QString FlymasterSentenceText(const QString &sentence)
{
    return sentence + QLatin1Char('*') + FlymasterChecksum(sentence);
}

// ---- Packets

FlymasterPacketVerdict CheckFlymasterPacket(const QByteArray &packet)
{
    // The id bytes are compared before the length is read because the end packet has only its two
    // id bytes.
    if (packet.size() < 2 || packet[0] != packet[1])
        return FlymasterPacketVerdict::Rejected;
    if (static_cast<quint8>(packet[0]) == FlymasterEndOfFlightId)
        return FlymasterPacketVerdict::EndOfFlight;
    if (packet.size() < HeaderSize)
        return FlymasterPacketVerdict::Rejected;
    const int n = static_cast<quint8>(packet[2]);
    // The byte count must match exactly: a payload of 17 needs a packet of 21 bytes, and N above
    // 252 is rejected.
    if (n > FlymasterMaxPayload || packet.size() != n + FlymasterPacketOverhead)
        return FlymasterPacketVerdict::Rejected;
    // The XOR covers the length byte and the payload, from index 2 up to the last byte. In a
    // 21-byte packet that is bytes 2 to 19, compared against byte 20.
    const quint8 x = XorChecksum(QByteArrayView(packet).sliced(2, packet.size() - 3));
    return x == static_cast<quint8>(packet[packet.size() - 1]) ? FlymasterPacketVerdict::Accepted
                                                                 : FlymasterPacketVerdict::Rejected;
}

int FlymasterPacketLength(const QByteArray &received)
{
    // Only two matching 0xA3 bytes count as the end packet; any other start is framed by its
    // length byte.
    if (received.size() >= 2 && static_cast<quint8>(received[0]) == FlymasterEndOfFlightId
        && static_cast<quint8>(received[1]) == FlymasterEndOfFlightId)
        return 2;
    if (received.size() < HeaderSize)
        return 0;
    const int length = static_cast<quint8>(received[2]) + FlymasterPacketOverhead;
    return received.size() >= length ? length : 0;
}

FlymasterDecodeResult DecodeFlymasterPacket(FlymasterSession &session, const QByteArray &packet)
{
    FlymasterDecodeResult result;
    if (packet.size() < HeaderSize)
        return result;
    result.Id = static_cast<quint8>(packet[0]);
    // The length is clipped to the bytes present. No checksum is checked here, so only packets
    // CheckFlymasterPacket accepted should come in.
    const int n = qMin<int>(static_cast<quint8>(packet[2]), packet.size() - HeaderSize);
    const QByteArray payload = packet.mid(HeaderSize, n);

    switch (result.Id) {
    case FlymasterFlightInfoId: {
        // A payload that is too short changes nothing, and FlightInformation stays false.
        if (payload.size() < FlymasterFlightInfoSize)
            return result;
        FlymasterDeviceInfo &d = session.Device;
        result.FlightInformation = true;
        d.Firmware = QString::number(static_cast<quint8>(payload[InfoFirmware])) + QLatin1Char('.')
                     + QString::number(static_cast<quint8>(payload[InfoFirmware + 1]));
        d.Hardware = QString::number(static_cast<quint8>(payload[InfoHardware])) + QLatin1Char('.')
                     + QString::number(static_cast<quint8>(payload[InfoHardware + 1]));
        d.Text8 = FieldText(payload, InfoText8, InfoText8Size);
        d.Text16 = FieldText(payload, InfoText16, InfoTextSize);
        d.GliderType1 = FieldText(payload, InfoGlider1, InfoTextSize);
        d.GliderType2 = FieldText(payload, InfoGlider2, InfoTextSize);
        d.SerialNumber = qFromLittleEndian<quint32>(Bytes(payload, InfoSerial));
        break;
    }
    case FlymasterKeyPositionId: {
        if (payload.size() < FlymasterKeyPositionSize)
            return result;
        FlymasterKeyPosition &k = session.Key;
        k.Flags = static_cast<quint8>(payload[KeyFlags]);
        k.RawLat = qFromLittleEndian<qint32>(Bytes(payload, KeyLat));
        k.RawLon = qFromLittleEndian<qint32>(Bytes(payload, KeyLon));
        // Both fields are unsigned 16-bit, so a key position never gives negative values; later
        // deltas can take them below zero.
        k.GnssAlt = qFromLittleEndian<quint16>(Bytes(payload, KeyGnssAlt));
        k.Pressure = qFromLittleEndian<quint16>(Bytes(payload, KeyPressure));
        k.Seconds = qFromLittleEndian<qint32>(Bytes(payload, KeySeconds));
        // This is set before StoreFix so the deltas that follow store fixes.
        session.KeyPositionSeen = true;
        StoreFix(session, true, result);
        break;
    }
    case FlymasterDeltasId: {
        FlymasterKeyPosition &k = session.Key;
        // Only complete 6-byte records are read: a 20-byte payload gives 3 records and leaves 2
        // bytes unread.
        for (int r = 0; r + FlymasterDeltaSize <= payload.size(); r += FlymasterDeltaSize) {
            // Delta bytes 1 to 4 are signed, each moving its value by -128 to 127.
            const auto s = [&](int i) { return static_cast<int32_t>(static_cast<qint8>(payload[r + i])); };
            // Flags are replaced by each record, not accumulated.
            k.Flags = static_cast<quint8>(payload[r]);
            k.RawLat = WrapAdd(k.RawLat, s(1));
            k.RawLon = WrapAdd(k.RawLon, s(2));
            k.GnssAlt = WrapAdd(k.GnssAlt, s(3));
            k.Pressure = WrapAdd(k.Pressure, s(4));
            // The time byte is unsigned, so time moves forward by 0 to 255 seconds per record.
            k.Seconds = WrapAdd(k.Seconds, static_cast<quint8>(payload[r + 5]));
            // Before a key position the running values still move, but no fix is made of them.
            if (session.KeyPositionSeen)
                StoreFix(session, false, result);
        }
        break;
    }
    default:
        break;
    }
    return result;
}

double FlymasterPressureAltitude(int pressure)
{
    const double hpa = pressure / PressureUnitsPerHpa;
    return PressureAltitudeScale
           * (1 - std::pow(std::fabs(hpa / SeaLevelPressureHpa), PressureAltitudeExponent));
}

rtl::TDateTime FlymasterTime(int32_t seconds)
{
    // The date value counts days, so the seconds are divided by the seconds of a day.
    return rtl::EncodeDate(2000, 1, 1) + seconds / rtl::SecsPerDay;
}

QString FlymasterFixText(const FlymasterKeyPosition &key)
{
    const rtl::TDateTime time = FlymasterTime(key.Seconds);
    // The running values are shown without any plausibility check; a pressure of 0 shows the
    // formula's 44307.7 m.
    const double lat = key.RawLat / RawPerDegree;
    const double lon = EastDegrees(key.RawLon);
    return rtl::DateToStr(time) + QLatin1Char(' ') + rtl::TimeToStr(time) + QLatin1Char(' ')
           + rtl::FloatToStrFixed(lat, 6) + QLatin1Char(' ') + rtl::FloatToStrFixed(lon, 6) + QLatin1Char(' ')
           + QString::number(key.GnssAlt) + QStringLiteral("m ")
           + rtl::FloatToStrFixed(key.Pressure / PressureUnitsPerHpa, 1) + QStringLiteral("hPa > ")
           + rtl::FloatToStrFixed(FlymasterPressureAltitude(key.Pressure), 1) + QStringLiteral("m Flags: ")
           + ((key.Flags & ValidFixFlag) ? QLatin1Char('A') : QLatin1Char('V'));
}

// ---- Texts from replies

QString FlymasterListItem(const QString &line)
{
    // The list line has fixed columns: number at 12 to 14, date at 16 to 23, start at 25 to 32,
    // duration at 34 to 41. Columns past the line's end come out empty.
    return T("Nr") + QStringLiteral(".:") + line.mid(12, 3) + QStringLiteral("   ") + T("Datum")
           + QStringLiteral(": ") + line.mid(16, 8) + QStringLiteral("   ") + T("Start") + QStringLiteral(" UTC: ")
           + line.mid(25, 8) + QStringLiteral("  ") + T("Dauer") + QStringLiteral(": ") + line.mid(34, 8);
}

QString FlymasterDownloadCommand(const QString &line)
{
    QString s = line;
    // Each pass drops text up to and including the next comma, so three passes leave what follows
    // the third comma. Where no comma is left, indexOf gives -1 and the text is kept as it is.
    for (int i = 0; i < 3; ++i)
        s = s.mid(s.indexOf(QLatin1Char(',')) + 1, ListFieldLength);
    // s: "dd.mm.yy,hh:mm:ss,..."
    return QStringLiteral("$PFMDNL,") + s.mid(6, 2) + s.mid(3, 2) + s.mid(0, 2) + s.mid(9, 2) + s.mid(12, 2)
           + s.mid(15, 2) + QLatin1Char(',');
}

QString FlymasterSdIdentification(const QString &line)
{
    // sizeof counts the terminating NUL, so the cut starts right after the 8 characters of
    // "$PFMSNP,".
    return line.mid(static_cast<int>(sizeof FlymasterIdentifyReply) - 1, SdIdentificationLength);
}

QString FlymasterB1Identification(const QString &reply)
{
    const int comma = reply.indexOf(QLatin1Char(','));
    if (comma < 0)
        return QString();
    QString text = reply.mid(comma + 1, B1IdentificationLength);
    const int star = text.indexOf(QLatin1Char('*'));
    if (star >= 0)
        text.truncate(star);
    return text;
}

QString FlymasterDeviceName(const QString &identification)
{
    const int comma = identification.indexOf(QLatin1Char(','));
    return comma < 0 ? QString() : identification.left(comma);
}

QStringList FlymasterReplyLines(const QByteArray &reply)
{
    QStringList lines;
    int start = 0;
    // Consecutive CR LFs give empty lines; a reply without CR LF gives an empty list.
    for (int at; (at = reply.indexOf("\r\n", start)) >= 0; start = at + 2)
        lines << rtl::Decode(reply.mid(start, at - start));
    return lines;
}

namespace {

// "<sentence>*<two hex digits>" with the checksum of the sentence.
bool ChecksumHolds(const QByteArray &line)
{
    const qsizetype star = line.lastIndexOf('*');
    // The "*" must have exactly two characters after it and at least one character before it.
    if (star < 1 || star != line.size() - 3)
        return false;
    // The text compared is the checksum hex exactly as it came, so its letter case must match
    // XorChecksumText.
    return line.mid(star + 1) == ChecksumOfBytes(line.left(star));
}

} // namespace

bool FlymasterReplyWhole(const QByteArray &reply, const char *prefix)
{
    if (reply.isEmpty() || !reply.endsWith("\r\n"))
        return false;
    // Every line ends with CR LF: a CR or LF spoiled on the way joins or
    // splits lines.
    const QList<QByteArray> lines = reply.chopped(2).split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (i + 1 < lines.size()) {
            if (!line.endsWith('\r'))
                return false;
            line.chop(1);
        }
        if (line.contains('\r') || !line.startsWith(prefix) || !ChecksumHolds(line))
            return false;
    }
    return true;
}

bool FlymasterFlightListWhole(const QByteArray &reply)
{
    if (!FlymasterReplyWhole(reply, FlymasterListReply))
        return false;
    const QList<QByteArray> lines = reply.chopped(2).split('\n');
    bool ok = false;
    // The count is the second comma field of the first line, and it must equal the number of
    // lines. "$PFMLST,003,..." needs three lines; a count that is not a number fails.
    const int count = lines.first().split(',').value(1).toInt(&ok);
    return ok && count == lines.size();
}

// ---- The IGC file

QString FlymasterARecord(const FlymasterDeviceInfo &device)
{
    return QStringLiteral("AXVT Flymaster ") + device.DeviceName + QStringLiteral(" SN ")
           + QString::number(device.SerialNumber);
}

QStringList FlymasterHLines(const FlymasterDeviceInfo &device, const QString &pilot)
{
    // The glider types are joined by a space even when one of them is empty.
    return {QStringLiteral("HFRFWFIRMWAREVERSION: ") + device.Firmware,
            QStringLiteral("HFRHWHARDWAREVERSION: ") + device.Hardware,
            QStringLiteral("HFPLTPILOT: ") + pilot,
            QStringLiteral("HFGTYGLIDERTYPE: ") + device.GliderType1 + QLatin1Char(' ') + device.GliderType2};
}
