#pragma once
// The Garmin side of the waypoint transfer: the GPS type (product data and
// the waypoint record type of its protocol array), sending a waypoint list
// and reading the GPS's waypoints back, through the Garmin driver
// (garmindriver.h) on the window's serial port or on Garmin USB.
// Window-free: the transfer window gets memo lines, panel texts, progress
// and button states through GarminWptEvents and keeps the rest.
//
//   GarminWaypointLink link(*Port, usbTicked, events);
//   link.ReadType(ctx);                       // product data, protocol array
//   link.SendWaypoints(ctx, list, symbol);    // records, one packet each, complete
//   link.ReadBack(ctx);                       // waypoints of the GPS, names to the events
//
// The driver answers the GPS's records (ACK, or NAK for a wrong checksum)
// and bounds every wait: GarminAckWaitMs for an ACK, GarminUsbTimeoutMs
// per USB read, GarminLinkTimeoutMs of silence for the GPS's answers.

#include "mainprogram/instruments/garmin/garmindriver.h"
#include "mainprogram/instruments/garmin/garminwaypoints.h"

#include <QList>
#include <QString>
#include <functional>

class DevicePort;

// A read-back that brought fewer waypoints than the GPS announced.
inline constexpr char GarminWaypointsMissingText[] = "Nicht alle Wegpunkte des GPS empfangen";

struct GarminWptEvents {
    std::function<void(const QString &line)> Memo;
    // Panels 1 .. 4 of the transfer window.
    std::function<void(int panel, const QString &text)> Panel;
    std::function<void(int maximum, int position, bool visible)> Progress;
    // bnSendWPT enabled or disabled.
    std::function<void(bool enabled)> SendEnabled;
    // A waypoint record type is known: bnSendWPT, bnPruefen (and bnSendPilot).
    std::function<void()> TypeKnown;
    // A received waypoint's name (also those of pilot IDs).
    std::function<void(const QString &name)> WaypointRead;
    // The GPS's transfer-complete packet: the read-back verdict.
    std::function<void()> TransferComplete;
    // Waypoint i (1-based) of a send is about to go out.
    std::function<void(int i)> Sending;
};

// The end of a send.
struct GarminWptSendResult {
    bool Sent = false;          // the packets went out
    QString Error;              // why nothing (or not everything) was sent
    int Acks = 0;               // serial: packets the GPS acknowledged
    int Unacknowledged = 0;     // serial: packets left without ACK
};

class GarminWaypointLink {
public:
    // `serial`: the window's port (unused over USB).
    GarminWaypointLink(DevicePort &serial, bool usb, GarminWptEvents events);

    // Product query ("Lies GPS Typ"): false when no GPS answered.
    bool ReadType(OperationContext &ctx);
    // Sends the list in the record type found by ReadType().
    GarminWptSendResult SendWaypoints(OperationContext &ctx, const QList<GarminUploadWaypoint> &waypoints,
                                      quint16 symbol);
    // The GPS's waypoints; false when the transfer did not complete or
    // brought fewer waypoints than the GPS announced (said in the memo).
    bool ReadBack(OperationContext &ctx);

    // Received serial bytes that the window's receive event took: the
    // running operation takes them (GarminDriver::feed).
    void Feed(const QByteArray &bytes) { m_driver.feed(bytes); }

    GarminDriver &driver() { return m_driver; }

    // ---- State
    QList<int> Types;          // waypoint record types of the protocol array
    int Type = 0;              // the one sent (0: none known)
    QString ProductText;       // the product description
    int GarminAckCount = 0;
    int WptReadCount = 0;
    int PilotIdCount = 0;
    bool Complete = false;     // a transfer-complete packet arrived
    bool ProtocolSeen = false;

private:
    void evaluate(const GarminRecord &record);
    void findWptForm(const QByteArray &protocols);
    void analyseWpt(const QByteArray &data);
    void failed(const DeviceError &error);
    void memo(const QString &line) const;
    void panel(int index, const QString &text) const;
    void progress(int maximum, int position, bool visible) const;

    GarminDriver m_driver;
    bool m_usb;
    GarminWptEvents m_events;
    int m_expected = 0;
    int m_received = 0;
};
