#pragma once
// The Garmin side of the airspace upload: the GPS's type (product data and
// the track protocols of its protocol array) and the sending of an
// airspace track, over the serial link (a DeviceConversation on the
// window's port) or over Garmin USB (garminlink.h). Window-free: the upload
// window gets memo lines, panel texts and button states through
// GarminAirspaceEvents.
//
//   GarminAirspaceLink link(conversation, usbTicked, events);
//   link.ReadType();                         // product request; answers through Feed
//   const auto track = GarminAirspaceTrackPackets(airspace, checked, garminAirspace().Protocols, name);
//   const auto result = link.Send(track.Packets);
//
// Serial: each packet waits AckWaitMs of the state (GarminAckWaitMs) for its
// ACK. A NAK writes it again, at most GarminMaxResends times; a packet the
// GPS still refuses stops the upload. A packet without any answer is counted
// and the upload goes on, so the end can name how many the GPS did not
// confirm.

#include "mainprogram/instruments/garmin/garminlink.h"
#include "mainprogram/instruments/garmin/airspacegarmin.h"

#include <QString>
#include <functional>

class DeviceConversation;

// The track protocols of the GPS last asked; they outlive the window.
struct GarminAirspaceState {
    GarminTrackProtocols Protocols;
    // How long a serial packet waits for the GPS's answer.
    int AckWaitMs = GarminAckWaitMs;
};
GarminAirspaceState &garminAirspace();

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
    GarminAirspaceLink(DeviceConversation &serial, bool usb, GarminAirspaceEvents events);

    // "Lies GPS Typ". USB: opens the GPS and reads its product data and
    // protocol array; false when there is none. Serial: sends the product
    // request; the answers come through Feed (or WaitForProtocols).
    bool ReadType();
    // Serial: serves the link until the protocol array came; false after
    // GarminLinkTimeoutMs of silence.
    bool WaitForProtocols();
    GarminAirspaceResult Send(const QList<GarminOutPacket> &packets);
    // Received serial bytes: evaluated and answered.
    void Feed(const QByteArray &bytes);

    // What the GPS answered to the last serial packet: 0 nothing, 1 NAK, 2 ACK.
    int Answer = 0;
    int AckCount = 0;
    bool ProtocolsSeen = false;

private:
    void write(quint8 id, const QByteArray &data);
    bool pumpUntilAnswer(qint64 deadline);
    void evaluate(quint8 id, const QByteArray &data, bool serial);
    bool usbUntil(quint16 lastId);

    DeviceConversation &m_serial;
    bool m_usb;
    GarminAirspaceEvents m_events;
    GarminSerialReceiver m_rx;
};
