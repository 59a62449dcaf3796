#pragma once
// The uploads into a Garmin GPS, over its serial link (the window's port,
// 9600 baud) or over Garmin USB, on the Garmin links of the waypoint
// transfer (garminwptlink.h) and of the airspace track (airspacegarminlink.h),
// which run on the Garmin driver (garmindriver.h):
//
// - GarminWptUpload: "Lies GPS Typ" (prepare(): product data and the
//   waypoint record type of the protocol array), the waypoint list as
//   records announcement, one waypoint record each and transfer complete,
//   and the GPS's waypoints read back.
// - GarminAirspaceUpload: the GPS's track protocols and the airspace as a
//   track.
//
// A GPS that acknowledges nothing of a serial send, or answers neither the
// type request nor the read-back, ends the operation with "GPS antwortet
// nicht!" (the links say it themselves where they see it). The operation
// context's cancel() ends every wait within one wait slice.

#include "mainprogram/instruments/garmin/airspacegarminlink.h"
#include "mainprogram/instruments/garmin/garminwptlink.h"
#include "mainprogram/instruments/upload/waypointupload.h"

#include <functional>
#include <memory>

class DevicePort;

// The serial link's speed, which the driver sets on the port when an upload
// is made.
constexpr int GarminUploadBaud = GarminSerialBaud;

class GarminWptUpload : public WaypointUpload {
public:
    GarminWptUpload(DevicePort &serial, UploadListener listener, bool usb, QString device = QStringLiteral("GPS"));
    ~GarminWptUpload() override;

    // Serial or USB; the type is to be read again.
    void setUsb(bool usb);
    bool usb() const { return m_usb; }
    void setSymbol(quint16 symbol) { m_symbol = symbol; }

    DeviceStatus prepare(OperationContext &ctx) override;
    bool sendReady() const override { return m_sendReady; }
    bool typeKnown() const override { return m_typeKnown; }

    DeviceStatus send(OperationContext &ctx, const std::vector<TWpt> &list) override;
    DeviceResult<ReadBackTally> readBack(OperationContext &ctx) override;

    const GarminWaypointLink &link() const { return *m_link; }

private:
    void makeLink();
    bool serialClosed() const;

    DevicePort &m_serial;
    bool m_usb;
    quint16 m_symbol = 0;
    std::unique_ptr<GarminWaypointLink> m_link;
    OperationContext *m_ctx = nullptr;   // of the operation that runs
    int m_count = 0;                     // waypoints of the send that runs
    int m_progressMax = 0;
    bool m_sendReady = false;
    bool m_typeKnown = false;
};

class GarminAirspaceUpload {
public:
    GarminAirspaceUpload(DevicePort &serial, UploadListener listener, bool usb);
    ~GarminAirspaceUpload();

    // The GPS takes named tracks (A301): the window shows the name edit.
    std::function<void(bool named)> onNamedTracks;

    void setUsb(bool usb);
    // "Lies GPS Typ": product data and the track protocols, into `flags`
    // (which outlive the window).
    DeviceStatus readType(OperationContext &ctx, GarminTrackProtocols &flags);
    // The GPS answered the type request ("Senden" may be offered).
    bool ready() const { return m_ready; }
    // Its protocol array came (the flags are the GPS's, not assumed).
    bool protocolsSeen() const { return m_link->ProtocolsSeen; }
    // The packets of the track; the result tells what the GPS confirmed.
    DeviceResult<GarminAirspaceResult> send(OperationContext &ctx, const QList<GarminOutPacket> &packets);

private:
    void makeLink();

    DevicePort &m_serial;
    UploadListener m_out;
    bool m_usb;
    std::unique_ptr<GarminAirspaceLink> m_link;
    OperationContext *m_ctx = nullptr;
    bool m_ready = false;
};
