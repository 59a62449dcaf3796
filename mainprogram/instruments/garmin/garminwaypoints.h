#pragma once
// Waypoint records for a Garmin GPS: which record type the device takes
// (from its protocol array), the records D100 .. D155 built from a waypoint,
// and the packets of a waypoint upload.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// The record count of an upload has 16 bits.
inline constexpr int GarminMaxUploadWaypoints = 65535;
inline constexpr int GarminMaxRecordData = 255;

// A waypoint to send; angles in radians, altitude in metres.
struct GarminUploadWaypoint {
    QString Name;
    QString Description;
    double Latitude = 0;
    double Longitude = 0;
    double Altitude = 0;
};

// The waypoint record types the device names in its protocol array ("D",
// then the number, least significant byte first), in the order D100, D101,
// D102, D103, D104, D107, D108, D109, D110, D154, D155.
QList<int> GarminWaypointTypes(const QByteArray &protocolArray);
// The record type an upload uses: the last one named; 0 for none.
int GarminUploadType(const QList<int> &types);
// The memo line for the types found ("D108_Wpt_Type,", "Wpt_Type unbekannt").
QString GarminWaypointTypeLine(const QList<int> &types);

// Radians as signed 32-bit semicircles: rounded in 64 bits, the low 32 bits
// kept (180° E and 180° W are the same meridian).
qint32 GarminSemicircles(double radians);
// A text for the device's fixed fields: upper case, characters from "[" up
// (umlauts among them) removed, cut or filled with blanks to the width.
QByteArray GarminUploadText(const QString &text, int width);

// The record of one waypoint in the given type (100 .. 155); empty for a
// type not known here.
QByteArray GarminWaypointRecord(int type, const GarminUploadWaypoint &wpt, quint16 symbol);

struct GarminOutPacket {
    quint8 Id = 0;
    QByteArray Data;
};

struct GarminUpload {
    QList<GarminOutPacket> Packets;   // records, one per waypoint, transfer complete
    QString Error;                    // set when nothing can be sent
};

// The packets of a waypoint upload. Nothing is sent without a known record
// type or with more waypoints than the record count can announce.
GarminUpload GarminWaypointUpload(const QList<GarminUploadWaypoint> &wpts, int type, quint16 symbol);

// The name in a received waypoint record: the ident text of D108, D109 and
// D110, the first six bytes of the other types.
QString GarminReceivedWaypointName(int type, const QByteArray &data);

// The serial send of an upload: each packet waits for its ACK; a NAK writes
// it again, at most GarminMaxResends times; a packet without answer in
// GarminAckWaitMs, or still NAKed after its resends, is counted and the send
// goes on with the next.
inline constexpr int GarminMaxResends = 3;
inline constexpr int GarminAckWaitMs = 200;

class GarminSerialSender {
public:
    explicit GarminSerialSender(QList<GarminOutPacket> packets);
    // The frame to write now; empty when the send is over.
    QByteArray Current() const;
    bool Done() const { return m_index >= m_packets.size(); }
    void Ack();
    void Nak();
    void Timeout();
    int Acks() const { return m_acks; }
    int Unacknowledged() const { return m_unacknowledged; }
    int Index() const { return int(m_index); }

private:
    void next();
    QList<GarminOutPacket> m_packets;
    qsizetype m_index = 0;
    int m_resends = 0;
    int m_acks = 0;
    int m_unacknowledged = 0;
};
