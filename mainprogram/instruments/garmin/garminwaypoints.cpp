/*
 * Builds the byte records a Garmin GPS takes for waypoints and the packet list of an upload, and
 * steps a serial send through its ACKs and NAKs. GarminWaypointTypes reads the record types from
 * the protocol array and GarminUploadType picks one. GarminWaypointRecord lays a waypoint out in
 * that type, with D100 and D108Head giving the shared prefixes. GarminWaypointUpload wraps the
 * records between a count packet and a transfer-complete packet, and GarminSerialSender walks
 * those packets one index at a time, counting the ACKed ones and the ones given up.
 */
#include "mainprogram/instruments/garmin/garminwaypoints.h"

#include "mainprogram/instruments/garmin/garminlink.h"
#include "mainprogram/instruments/garmin/garminrecords.h"
#include "mainprogram/instruments/ieee.h"
#include "mainprogram/flight/translation.h"
#include "platform/rtl.h"

#include <QtEndian>
#include <cmath>
#include <numbers>

using Translate::T;

namespace {

// This order is the order GarminWaypointTypes returns, and so it decides the upload type: the last
// listed type the device names wins, e.g. a device naming both D108 and D110 gets 110.
constexpr int KnownTypes[] = {100, 101, 102, 103, 104, 107, 108, 109, 110, 154, 155};
constexpr int IdentWidth = 6;
constexpr int CommentWidth = 40;
constexpr int D110CommentChars = 32;

// Both write little-endian into bytes that are already there; the caller sizes the array first.
void Put16(QByteArray &b, int at, quint16 v) { qToLittleEndian<quint16>(v, b.data() + at); }
void Put32(QByteArray &b, int at, quint32 v) { qToLittleEndian<quint32>(v, b.data() + at); }

// Ident, position and comment of D100, the start of D101 .. D107, D154, D155.
QByteArray D100(const GarminUploadWaypoint &w, int size)
{
    // The record is zero-filled to its full size, so longer types keep this prefix and set only
    // their own bytes; bytes 14 to 17 stay zero. At size 58 the 40-byte comment ends exactly at
    // the last byte.
    QByteArray b(size, '\0');
    b.replace(0, IdentWidth, GarminUploadText(w.Name, IdentWidth));
    Put32(b, 6, quint32(GarminSemicircles(w.Latitude)));
    Put32(b, 10, quint32(GarminSemicircles(w.Longitude)));
    b.replace(18, CommentWidth, GarminUploadText(w.Description, CommentWidth));
    return b;
}

// Header, symbol, subclass, position and altitude of D108, D109 and D110.
QByteArray D108Head(const GarminUploadWaypoint &w, int size, quint16 symbol)
{
    QByteArray b(size, '\0');
    Put16(b, 4, symbol);
    // Bytes 12 to 23 are filled with 0xFF; every other head byte stays zero unless the caller sets
    // it.
    b.replace(12, 12, QByteArray(12, char(0xFF)));
    Put32(b, 24, quint32(GarminSemicircles(w.Latitude)));
    Put32(b, 28, quint32(GarminSemicircles(w.Longitude)));
    Put32(b, 32, SingleToBytes(float(w.Altitude)));
    return b;
}

QByteArray D154(const GarminUploadWaypoint &w, int size, quint16 symbol)
{
    // After the D100 prefix come blank-filled text fields, the altitude rounded to 16 bits at 118,
    // byte 123 set to 4 and the symbol at 124; D155 adds one more byte at 126.
    QByteArray b = D100(w, size);
    b.replace(62, 30, QByteArray(30, ' '));
    b.replace(92, 24, QByteArray(24, ' '));
    b.replace(116, 2, "  ");
    Put16(b, 118, quint16(std::lround(w.Altitude)));
    b.replace(120, 2, "  ");
    b[123] = 4;
    Put16(b, 124, symbol);
    return b;
}

} // namespace

QList<int> GarminWaypointTypes(const QByteArray &protocolArray)
{
    QList<int> types;
    for (int type : KnownTypes) {
        // E.g. 110 gives 'D', 0x6E, 0x00; the three bytes are searched for anywhere in the array.
        const char tag[3] = {'D', char(type & 0xFF), char(type >> 8)};
        if (protocolArray.contains(QByteArray(tag, 3)))
            types.append(type);
    }
    return types;
}

int GarminUploadType(const QList<int> &types)
{
    return types.isEmpty() ? 0 : types.last();
}

QString GarminWaypointTypeLine(const QList<int> &types)
{
    if (types.isEmpty())
        return QStringLiteral("Wpt_Type unbekannt");
    // Only the first type named decides the line: 104 is reported as D103, and 107 and 109 are
    // marked unchecked.
    switch (types.first()) {
    case 104: return QStringLiteral("D103_Wpt_Type");
    case 107: return QStringLiteral("D107_Wpt_Type, ungeprüft");
    case 108: return QStringLiteral("D108_Wpt_Type,");
    case 109: return QStringLiteral("D109_Wpt_Type, ungeprüft");
    default: return QStringLiteral("D%1_Wpt_Type").arg(types.first());
    }
}

qint32 GarminSemicircles(double radians)
{
    // The radians are scaled by 2^31/pi, so pi/2 gives 1073741824. pi gives 2147483648, which does
    // not fit a qint32; its low 32 bits make -2147483648, the same value as -pi.
    const qint64 v = std::llround(radians * 2147483648.0 / std::numbers::pi);
    return qint32(quint32(quint64(v) & 0xFFFFFFFFu));
}

QByteArray GarminUploadText(const QString &text, int width)
{
    QByteArray out;
    // Only code points below 91 ('Z' is 90) survive the upper-casing, so "ab-1" becomes "AB-1",
    // and then "AB-1  " at width 6.
    for (QChar c : rtl::UpperCase(text)) {
        if (c.unicode() < 91)
            out.append(char(c.unicode()));
    }
    out.truncate(width);
    return out.leftJustified(width, ' ');
}

QByteArray GarminWaypointRecord(int type, const GarminUploadWaypoint &w, quint16 symbol)
{
    QByteArray b;
    switch (type) {
    case 100: return D100(w, 58);
    case 101: return D100(w, 63);
    case 102:
        b = D100(w, 64);
        Put16(b, 62, symbol);
        return b;
    case 103: return D100(w, 60);
    case 104:
        b = D100(w, 64);
        b[63] = 3;
        return b;
    case 107:
        b = D100(w, 65);
        b[64] = 1;
        return b;
    case 108:
    case 109: {
        // D108 is 60 bytes with the ident at 48. D109 is 64 bytes, with four 0xFF bytes at 48 and
        // the ident at 52. Both set byte 1 to 9 and byte 3 to 0x60.
        const bool d108 = type == 108;
        b = D108Head(w, d108 ? 60 : 64, symbol);
        b[1] = 9;
        b[3] = char(0x60);
        if (!d108)
            b.replace(48, 4, QByteArray(4, char(0xFF)));
        b.replace(d108 ? 48 : 52, IdentWidth, GarminUploadText(w.Name, IdentWidth));
        return b;
    }
    case 110: {
        b = D108Head(w, 62, symbol);
        b[0] = 1;
        b[2] = 1;
        b[3] = char(0x80);
        // The comment is trimmed and cut to 32 characters; unlike the fixed-width types, name and
        // comment go in as Latin-1 as typed, not upper-cased.
        const QByteArray comment = w.Description.trimmed().left(D110CommentChars).toLatin1();
        // The name is cut so that the record keeps within its size byte.
        const int room = GarminMaxRecordData - 62 - 1 - int(comment.size()) - 1 - 4;
        // Worked example: a 32-character comment leaves 255 - 62 - 1 - 32 - 1 - 4 = 155 name
        // bytes, and 62 + 155 + 1 + 32 + 1 + 4 comes to exactly 255.
        b.append(w.Name.toLatin1().left(room)).append('\0');
        b.append(comment).append('\0');
        b.append(QByteArray(4, '\0'));
        return b;
    }
    case 154: return D154(w, 126, symbol);
    case 155:
        b = D154(w, 127, symbol);
        b[126] = 3;
        return b;
    default: return {};
    }
}

GarminUpload GarminWaypointUpload(const QList<GarminUploadWaypoint> &wpts, int type, quint16 symbol)
{
    GarminUpload up;
    // An empty waypoint is built only to learn whether the type is known; an empty record means it
    // is not.
    if (GarminWaypointRecord(type, {}, symbol).isEmpty()) {
        up.Error = QStringLiteral("Wpt_Type unbekannt");
        return up;
    }
    if (wpts.size() > GarminMaxUploadWaypoints) {
        up.Error = T(QStringLiteral("Zu viele Wegpunkte für das GPS, höchstens")) + u' '
            + QString::number(GarminMaxUploadWaypoints);
        return up;
    }
    // The first packet carries the waypoint count in 16 bits. Three waypoints make five packets:
    // the count, three records and the transfer-complete packet.
    QByteArray count(2, '\0');
    Put16(count, 0, quint16(wpts.size()));
    up.Packets.append({GarminIdRecords, count});
    for (const GarminUploadWaypoint &w : wpts)
        up.Packets.append({GarminIdWaypoint, GarminWaypointRecord(type, w, symbol)});
    // Transfer complete carries the bytes 0 and 7, in this order.
    up.Packets.append({GarminIdTransferComplete, QByteArray("\x00\x07", 2)});
    return up;
}

QString GarminReceivedWaypointName(int type, const QByteArray &data)
{
    // These offsets are where GarminWaypointRecord puts the ident. A name with no terminating zero
    // runs to the record's end.
    const int at = type == 108 ? 48 : type == 109 ? 52 : type == 110 ? 62 : -1;
    if (at < 0)
        return QString::fromLatin1(data.left(IdentWidth));
    const QByteArray rest = data.mid(at);
    const qsizetype end = rest.indexOf('\0');
    return QString::fromLatin1(end < 0 ? rest : rest.left(end));
}

GarminSerialSender::GarminSerialSender(QList<GarminOutPacket> packets) : m_packets(std::move(packets)) {}

QByteArray GarminSerialSender::Current() const
{
    // Each call frames the packet at the current index again, so after a NAK the same frame is
    // written once more.
    return Done() ? QByteArray() : GarminFrame(m_packets[m_index].Id, m_packets[m_index].Data);
}

void GarminSerialSender::next()
{
    // The resend count is reset here, so every packet gets its own resends.
    ++m_index;
    m_resends = 0;
}

void GarminSerialSender::Ack()
{
    if (Done())
        return;
    ++m_acks;
    next();
}

void GarminSerialSender::Nak()
{
    if (Done())
        return;
    // Trace: NAKs one to three raise m_resends to 3 and leave the index alone, so the packet is
    // written again. The fourth NAK makes it 4, counts the packet as unacknowledged and moves on.
    if (++m_resends > GarminMaxResends) {
        ++m_unacknowledged;
        next();
    }
}

void GarminSerialSender::Timeout()
{
    if (Done())
        return;
    // A time-out gives up the packet at once, without any resend.
    ++m_unacknowledged;
    next();
}
