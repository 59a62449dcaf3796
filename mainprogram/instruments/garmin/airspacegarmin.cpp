/*
 * Builds the byte payloads of a Garmin track upload of an airspace boundary. The protocol flags
 * read from the GPS decide which point fields and whether a named header are written. Every
 * multi-byte field is packed least significant byte first. GarminAirspaceTrackPackets puts the
 * records count, the optional header, the points, the closing point and the transfer-complete
 * packet into send order.
 */
#include "mainprogram/instruments/garmin/airspacegarmin.h"

#include "mainprogram/instruments/garmin/garminrecords.h"
#include "mainprogram/instruments/ieee.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/geodata/airspacelimit.h"
#include "platform/codepage.h"
#include "platform/rtl.h"

#include <QtEndian>

using Translate::T;

namespace {

constexpr float FeetPerMetre = 3.2808f;
constexpr float NoTemperature = 1.0e25f;
constexpr int ProtocolEntrySize = 3;

// Appends the value least significant byte first, the byte order of every 16-bit and 32-bit field
// built here.
void put16(QByteArray &b, quint16 v)
{
    char raw[2];
    qToLittleEndian(v, raw);
    b.append(raw, 2);
}

void put32(QByteArray &b, quint32 v)
{
    char raw[4];
    qToLittleEndian(v, raw);
    b.append(raw, 4);
}

} // namespace

GarminTrackProtocols GarminSerialTrackDefaults()
{
    GarminTrackProtocols f;
    f.D300 = true;
    f.A300 = true;
    return f;
}

void GarminReadTrackProtocols(const QByteArray &protocolArray, bool usb, GarminTrackProtocols &flags)
{
    // Only whole three-byte entries are read; a trailing partial entry is ignored, so a 7-byte
    // array yields entries at offsets 0 and 3.
    for (qsizetype at = 0; at + ProtocolEntrySize <= protocolArray.size(); at += ProtocolEntrySize) {
        const char tag = protocolArray[at];
        const quint16 number = qFromLittleEndian<quint16>(protocolArray.constData() + at + 1);
        if (tag == 'A') {
            if (number == 300)
                flags.A300 = true;
            else if (number == 301)
                flags.A301 = true;
            continue;
        }
        if (tag != 'D')
            continue;
        switch (number) {
        case 300: flags.D300 = true; break;
        case 301: flags.D301 = true; break;
        // Flags are only raised here, never cleared, so on serial D302 and the header types keep
        // the caller's value; ReadType relies on this to carry D302 across a serial request.
        case 302: flags.D302 = flags.D302 || usb; break;
        case 310: flags.D310 = flags.D310 || usb; break;
        case 311: flags.D311 = flags.D311 || usb; break;
        case 312: flags.D312 = flags.D312 || usb; break;
        default: break;
        }
    }
}

quint8 GarminTrackColour(qint32 color)
{
    switch (color) {
    case 255: return 9;         // red
    case 3198000: return 10;    // green
    case 6336767: return 3;
    case 4247807: return 11;
    case 16711680: return 12;   // blue
    case 8388608: return 4;     // dark blue
    case 13369548: return 13;
    default: return 0;
    }
}

QByteArray GarminTrackPointData(const TLatLon &point, float altitudeM, const GarminTrackProtocols &flags,
                                bool newTrack)
{
    QByteArray d;
    put32(d, quint32(GarminSemicircles(point.Lat)));
    put32(d, quint32(GarminSemicircles(point.Lon)));
    put32(d, 0);   // time
    // Point sizes: D300 gives 13 bytes (latitude, longitude, time, flag), D301 adds altitude and
    // depth for 21, and D302 adds temperature for 25; a set D302 writes altitude even without
    // D301.
    if (flags.D301 || flags.D302) {
        put32(d, SingleToBytes(altitudeM));
        put32(d, SingleToBytes(altitudeM));   // depth
    }
    if (flags.D302)
        put32(d, SingleToBytes(NoTemperature));
    d.append(char(newTrack ? 1 : 0));
    return d;
}

QByteArray GarminTrackHeaderData(quint8 colour, const QString &name)
{
    QByteArray d;
    d.append(char(1)).append(char(colour));
    // The name is encoded in code page 1252 and cut by bytes, not characters, so the header stays
    // within a record's data including the two leading bytes and the NUL.
    d.append(rtl::Encode(name, rtl::CodePage::Cp1252).left(GarminTrackNameMax));
    d.append('\0');
    return d;
}

float GarminAirspaceLimitM(const QString &limit)
{
    // Feet divided by FeetPerMetre gives metres: a limit of 3281 ft gives about 1000 m; an
    // unreadable limit lets rtl::EConvertError pass to the caller.
    return float(AirspaceLimitFeet(limit)) / FeetPerMetre;
}

GarminAirspaceTrack GarminAirspaceTrackPackets(const TAirspace &airspace, const QList<int> &checked,
                                               const GarminTrackProtocols &flags, const QString &name)
{
    GarminAirspaceTrack out;
    QList<TLatLon> points;
    // Out-of-range indices are dropped silently, while repeated indices stay, so a point checked
    // twice goes out twice.
    for (int index : checked) {
        if (index >= 0 && size_t(index) < airspace.Points.size())
            points << airspace.Points[size_t(index)];
    }
    if (points.isEmpty()) {
        out.Error = T(QStringLiteral("Kein Eckpunkt ausgewählt"));
        return out;
    }
    // The records count has 16 bits: the points, the closing copy, the header.
    const int records = int(points.size()) + 1 + (flags.A301 ? 1 : 0);
    // With A301, 65533 points make exactly 65535 records and still fit, while 65534 points are
    // refused.
    if (records > 0xFFFF) {
        out.Error = T(QStringLiteral("Zu viele Eckpunkte")) + QStringLiteral(": ") + QString::number(points.size());
        return out;
    }
    // Both limits are read before anything goes out.
    float lower = 0;
    float upper = 0;
    try {
        lower = GarminAirspaceLimitM(airspace.Lower);
        upper = GarminAirspaceLimitM(airspace.Upper);
    } catch (const rtl::EConvertError &e) {
        out.Error = e.message();
        return out;
    }
    QByteArray count;
    put16(count, quint16(records));
    out.Packets.append({GarminIdRecords, count});
    if (flags.A301)
        out.Packets.append({GarminIdTrackHeader, GarminTrackHeaderData(GarminTrackColour(airspace.Color), name)});
    for (qsizetype i = 0; i < points.size(); ++i)
        out.Packets.append({GarminIdTrackPoint, GarminTrackPointData(points[i], i % 2 == 0 ? lower : upper, flags, i == 0)});
    // The closing copy of the first point takes the lower limit and does not start a new track, so
    // the boundary ends where it began.
    out.Packets.append({GarminIdTrackPoint, GarminTrackPointData(points.first(), lower, flags, false)});
    QByteArray complete;
    put16(complete, GarminCommandTransferTracks);
    out.Packets.append({GarminIdTransferComplete, complete});
    return out;
}
