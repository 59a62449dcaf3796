#pragma once
// The Garmin side of the waypoint transfer: the GPS type (product data and
// the waypoint record type of its protocol array), sending a waypoint list
// and reading the GPS's waypoints back, over the serial link (a
// DeviceConversation on the window's port) or over Garmin USB (garminlink.h).
// Window-free: the transfer window gets memo lines, panel texts, progress
// and button states through GarminWptEvents and keeps the rest.
//
//   GarminWaypointLink link(conversation, usbTicked, events);
//   link.ReadType();                       // product data, protocol array
//   link.SendWaypoints(list, symbol);      // records, one packet each, complete
//   link.ReadBack();                       // waypoints of the GPS, names to the events
//
// Serial frames are made with GarminFrame and taken apart with
// GarminTakeRecord: a wrong checksum is answered with a NAK and not
// evaluated, a malformed start is skipped. Every wait is bounded: 200 ms for
// an ACK (GarminAckWaitMs), GarminUsbTimeoutMs per USB read and
// GarminLinkTimeoutMs of silence for the answers of the GPS.

#include "mainprogram/instruments/garmin/garminlink.h"
#include "mainprogram/instruments/garmin/garminwaypoints.h"

#include <QList>
#include <QString>
#include <functional>

class DeviceConversation;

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
    QString Error;              // why nothing was sent
    int Acks = 0;               // serial: packets the GPS acknowledged
    int Unacknowledged = 0;     // serial: packets left without ACK
};

class GarminWaypointLink {
public:
    // `serial`: the conversation on the serial port (unused over USB).
    GarminWaypointLink(DeviceConversation &serial, bool usb, GarminWptEvents events);

    // Product query ("Lies GPS Typ"): false when no GPS answered.
    bool ReadType();
    // Sends the list in the record type found by ReadType().
    GarminWptSendResult SendWaypoints(const QList<GarminUploadWaypoint> &waypoints, quint16 symbol);
    // The GPS's waypoints; false when the transfer did not complete.
    bool ReadBack();

    // Received serial bytes, evaluated and answered. The link reads the port
    // itself while it waits; a window that takes the port's bytes in its
    // receive event (also inside those waits, which serve events) hands
    // them over here, and the waits see what they brought.
    void Feed(const QByteArray &bytes);

    // ---- State
    QList<int> Types;          // waypoint record types of the protocol array
    int Type = 0;              // the one sent (0: none known)
    QString ProductText;       // the product description
    int GarminAckState = 0;    // 0 waiting, 1 NAK, 2 ACK
    int GarminAckCount = 0;
    int WptReadCount = 0;
    int PilotIdCount = 0;
    bool Complete = false;     // a transfer-complete packet arrived
    bool ProtocolSeen = false;

private:
    bool sendGarmin(quint8 id, const QByteArray &data);
    void write(quint8 id, const QByteArray &data);
    bool pump(int timeoutMs, const std::function<bool()> &done);
    bool waitFor(const std::function<bool()> &done);
    void waitForAck();
    void evaluate(quint8 id, const QByteArray &data, bool serial);
    void findWptForm(const QByteArray &protocols);
    void analyseWpt(const QByteArray &data);
    bool usbUntil(quint16 lastId);
    void memo(const QString &line) const;
    void panel(int index, const QString &text) const;
    void sending(int i) const;

    DeviceConversation &m_serial;
    bool m_usb;
    GarminWptEvents m_events;
    GarminSerialReceiver m_rx;
    int m_expected = 0;
    int m_received = 0;
};
