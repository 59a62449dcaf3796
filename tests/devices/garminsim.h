#pragma once
// A simulated Garmin GPS, written from the published link, USB and
// application tables (not from the program's own framing).
//
// It answers the product request with its product data and protocol array
// (A301/D310/D301, A100/D108, A200/D201/D108, A500/D501, A600/D600), the
// transfer commands with records, the data packets and transfer complete:
// track log (6), waypoints (7: the ones it holds, those the host sent it
// among them), routes (4), almanac (1) and date and time (5). A waypoint
// upload (records, waypoint packets, transfer complete) is kept.
//
// Serial: Receive() takes the host's bytes and gives the device's; after
// every data frame it waits for the host's ACK, a NAK makes it send the
// frame again; it ACKs every host frame. ServeLine() answers on an
// instrument line (the far end of an in-memory port, or a pseudo-terminal).
// USB: AttachUsb() puts it behind the fake USB layer; it starts sessions,
// announces its packets on the interrupt pipe and hands them out on the
// bulk pipe.
//
// On an instrument line it marks its answers (InstrumentLine::sendAnswer):
// each data frame or USB packet by the request it answers and its place in
// the answer, each ACK by the frame it acknowledges. holdings() tells what
// it holds (waypoints, track log, the last track uploaded) for the drivers'
// fault sweep.
//
//   GarminSim sim;
//   sim.Track = {{47.0, 11.0, 1000, 900, true}, ...};
//   sim.ServeLine(comPort.line);
//   sim.AttachUsb(usb.device);

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>

namespace fakeusb {
struct Device;
}
namespace testkit {
class InstrumentLine;
}

class GarminSim {
public:
    struct Point {
        double LatDeg = 0;   // above 90: no position (the largest semicircle value)
        double LonDeg = 0;
        quint32 Time = 0;    // seconds since 31.12.1989
        float Alt = 0;
        bool NewTrack = false;
    };
    QList<Point> Track;
    QString TrackName = QStringLiteral("ACTIVE LOG");
    quint16 ProductId = 410;
    QString Description = QStringLiteral("Outdoor GPS Software Version 3.10");
    // The waypoint records the device holds (D108 data).
    QList<QByteArray> Waypoints;

    // ---- Switches of the serial link
    bool CorruptNext = false;   // the next data frame goes out once with a spoiled checksum
    int LoseFrame = -1;         // the data frame with this number (0-based, per transfer) is lost once
    int StopAfter = -1;         // the transfer stops after this many data frames (falls silent)
    bool Silent = false;        // answers nothing at all
    int NakHostFrames = 0;      // NAKs for this many host data frames (then ACKs again)
    int ReplyDelayMs = 0;       // an instrument line's answer to a host chunk goes out this much later
    bool NakForever = false;    // NAKs every host data frame
    bool NoAck = false;         // takes the host's frames without answering them
    // The protocol array names A300/D300 (plain tracks) in place of A301/D310/D301.
    bool PlainTracks = false;
    // ---- Switches of USB
    int UnplugAfter = -1;       // the cable is pulled after this many bulk packets were read
    // A packet of the protocol layer goes out on the bulk pipe before the
    // answer's packet with this number (0-based).
    int UsbProtocolPacketAt = -1;

    // Serial: bytes from the host; the bytes the device sends back.
    QByteArray Receive(const QByteArray &hostBytes);
    // USB: the device behind the fake USB layer (for the layer's life).
    void AttachUsb(fakeusb::Device &device);
    // Serial: the device on an instrument line; each chunk of the host is
    // answered at once. The device lets go of the line when it goes.
    void ServeLine(testkit::InstrumentLine &line);
    // USB on an instrument line: the host's USB packets (12-byte header and
    // data) in, the device's packets out, one after the other as the Garmin
    // USB port hands them on (the data-available signal and the pipes are
    // the port's business, not the line's).
    void ServeUsbLine(testkit::InstrumentLine &line);
    // Runs after each host chunk was taken, before the answer goes out (a
    // test pulls the cable here).
    std::function<void()> AfterReceive;

    GarminSim() = default;
    ~GarminSim();
    GarminSim(const GarminSim &) = delete;
    GarminSim &operator=(const GarminSim &) = delete;

    // What the device saw.
    std::atomic<int> NaksReceived{0};      // NAKs from the host
    std::atomic<int> HostFrames{0};        // host data frames (not ACK/NAK), repeats included
    std::atomic<int> CompletesReceived{0}; // transfer-complete packets of uploads
    std::atomic<int> AbortsReceived{0};    // abort commands
    QList<QByteArray> TransferCompleteData;   // their data
    int AnnouncedUpload = -1;              // count of the last records packet the host sent
    // A track upload (records, header, track points, transfer complete 6):
    // the packets (id, then data) of the last complete one, and of the one
    // under way.
    QList<QByteArray> TrackUpload;
    QList<QByteArray> TrackUnderWay;

    // The D108 record of a waypoint as the device holds it.
    static QByteArray D108(const QString &ident, double latDeg, double lonDeg, float alt);

    // What it holds, by name: "waypoint <ident>" (position in semicircles
    // and altitude of its D108 record), "track log" and "track upload" (a
    // count and a hash), each with a value that tells it (sweep::Holdings).
    QMap<QByteArray, QByteArray> holdings() const;
    // The value of a waypoint's holding, from its D108 record.
    static QByteArray WaypointHolding(const QByteArray &d108);
    // The value of "track upload" for a track upload's packets (id, then
    // data; TrackUpload).
    static QByteArray TrackHolding(const QList<QByteArray> &packets);
    // The application packets (id, data) the device sends for a request of
    // the host: what a transfer command or the product request brings.
    struct Packet {
        int Id;
        QByteArray Data;
    };
    QList<Packet> answerTo(int id, const QByteArray &data, bool usb) const;

private:
    // Bytes for the host: an answer (named) or not (Name empty).
    struct Out {
        QByteArray Name;
        QByteArray Bytes;
    };
    static QByteArray frame(int id, const QByteArray &data);
    QList<Packet> answer(int id, const QByteArray &data, bool usb);
    QList<Out> receive(const QByteArray &hostBytes);
    void sendOut(const QList<Out> &out);
    // The device's USB packets for one packet of the host: the
    // session-started packet (`session`; the interrupt pipe's) or the
    // answer's packets (the bulk pipe's).
    QList<Out> usbAnswer(const QByteArray &hostPacket, bool &session);
    Out sendCurrent();
    QByteArray m_in;
    QList<Packet> m_queue;     // packets still to send; the first is out
    QByteArray m_queueFor;     // the request the queue answers
    int m_sentInTransfer = 0;  // data frames sent in this transfer
    bool m_waiting = false;    // the first packet of the queue awaits its ACK
    bool m_lost = false;
    QList<QByteArray> m_upload;   // waypoint records of an upload under way
    int m_usbRead = 0;
    QByteArray m_usbIn;   // USB host bytes not yet a whole packet (line)
    testkit::InstrumentLine *m_line = nullptr;
};
