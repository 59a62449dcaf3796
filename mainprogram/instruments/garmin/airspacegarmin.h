#pragma once
// An airspace boundary as a Garmin track: a records packet, the named track
// header (when the GPS takes named tracks), one track point per checked
// boundary point, the first point again to close the boundary, and the
// transfer-complete packet of a track transfer.
//
// What the GPS takes comes from its protocol array: track point types D300
// (position only), D301 (with altitude and depth) and D302 (and
// temperature); A301 means tracks with a named header. With altitudes the
// points alternate between the airspace's lower and upper limit, so the
// GPS shows the airspace as a band.

#include "mainprogram/instruments/garmin/garminwaypoints.h"   // GarminOutPacket
#include "mainprogram/geodata/openairreader.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

inline constexpr int GarminAirspaceSerialBaud = 9600;
// A named header holds at most a record's data: display, colour, name, NUL.
inline constexpr int GarminTrackNameMax = GarminMaxRecordData - 3;

struct GarminTrackProtocols {
    bool D300 = false, D301 = false, D302 = false;
    bool D310 = false, D311 = false, D312 = false;   // header types: kept, not used
    bool A300 = false, A301 = false;
};

// What a serial type request assumes before the protocol array comes: a
// plain track (A300 with D300).
GarminTrackProtocols GarminSerialTrackDefaults();
// Sets the flags the array names (entries of a tag letter and a 16-bit
// number, least significant byte first). The serial link looks for D300,
// D301, A300 and A301 only; USB also for D302, D310, D311 and D312.
void GarminReadTrackProtocols(const QByteArray &protocolArray, bool usb, GarminTrackProtocols &flags);

// The GPS's colour number of an airspace colour (a colour value with red in
// the low byte); 0 (default) for colours it has no number for.
quint8 GarminTrackColour(qint32 color);

// One track point: semicircles, time 0, altitude and depth (D301, D302),
// temperature (D302), the new-track flag.
QByteArray GarminTrackPointData(const TLatLon &point, float altitudeM, const GarminTrackProtocols &flags,
                                bool newTrack);
// The header: display on, colour number, the name (cut to
// GarminTrackNameMax bytes) and a NUL.
QByteArray GarminTrackHeaderData(quint8 colour, const QString &name);

// An airspace limit text in metres, as a Garmin altitude; raises
// rtl::EConvertError for a limit that does not read.
float GarminAirspaceLimitM(const QString &limit);

struct GarminAirspaceTrack {
    QList<GarminOutPacket> Packets;   // in the order they go out
    QString Error;                    // set when nothing may be sent
};

// The packets of an upload of the checked points (indices into `Points`,
// in list order). Nothing is sent without a checked point or when a limit
// does not read: the error says why.
GarminAirspaceTrack GarminAirspaceTrackPackets(const TAirspace &airspace, const QList<int> &checked,
                                               const GarminTrackProtocols &flags, const QString &name);
