#pragma once
// The Garmin side of the airspace upload: the GPS's type (product data and
// the track protocols of its protocol array) and the sending of an
// airspace track, through the Garmin driver (garmindriver.h) on the
// window's serial port or on Garmin USB. Window-free: the upload window
// gets memo lines, panel texts and button states through
// GarminAirspaceEvents; the protocol flags are the caller's (they outlive
// the window).
//
//   GarminAirspaceLink link(*Port, usbTicked, events);
//   link.ReadType(ctx, flags);               // product request and the GPS's answers
//   const auto track = GarminAirspaceTrackPackets(airspace, checked, flags, name);
//   const auto result = link.Send(ctx, track.Packets);
//
// Serial: each packet waits GarminAckWaitMs for its ACK. A NAK writes it
// again, at most GarminMaxResends times; a packet the GPS still refuses
// stops the upload. A packet without any answer is counted and the upload
// goes on, so the end can name how many the GPS did not confirm.

#include "mainprogram/instruments/garmin/airspacegarmin.h"
#include "mainprogram/instruments/garmin/garmindriver.h"

#include <QString>
#include <functional>

class DevicePort;

// Every event may be left as it is (it then does nothing).
struct GarminAirspaceEvents {
    std::function<void(const QString &line)> Memo = [](const QString &) {};         // MemoAirspace
    std::function<void(const QString &line)> DeviceMemo = [](const QString &) {};   // a line for MemoDevice
    std::function<void()> ClearDeviceMemo = [] {};
    std::function<void(int panel, const QString &text)> Panel = [](int, const QString &) {};
    std::function<void(bool enabled)> SendEnabled = [](bool) {};   // the Garmin "Senden"
    // The GPS takes named tracks (A301): the name edit is shown.
    std::function<void(bool named)> NamedTracks = [](bool) {};
};

struct GarminAirspaceResult {
    bool Complete = false;     // every packet went out
    int Acks = 0;              // serial: packets the GPS confirmed
    int Unacknowledged = 0;    // serial: packets left without an answer
    QString Error;             // why the upload stopped
};

class GarminAirspaceLink {
public:
    // `serial`: the window's port (unused over USB).
    GarminAirspaceLink(DevicePort &serial, bool usb, GarminAirspaceEvents events);

    // "Lies GPS Typ": the product request and the GPS's answers, which set
    // `flags`. Serial: the flags become those of a plain track first (D302
    // keeps its value). False when no GPS answered (USB: none found).
    bool ReadType(OperationContext &ctx, GarminTrackProtocols &flags);
    GarminAirspaceResult Send(OperationContext &ctx, const QList<GarminOutPacket> &packets);
    // Received serial bytes that the window's receive event took: the
    // running operation takes them (GarminDriver::feed).
    void Feed(const QByteArray &bytes) { m_driver.feed(bytes); }

    GarminDriver &driver() { return m_driver; }

    int AckCount = 0;          // ACKs since the last type request or upload
    bool ProtocolsSeen = false;

private:
    void evaluate(const GarminRecord &record, GarminTrackProtocols *flags);

    GarminDriver m_driver;
    bool m_usb;
    GarminAirspaceEvents m_events;
};
