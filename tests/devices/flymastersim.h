#pragma once
// A simulated Flymaster instrument for the device tests.
//
// It serves any instrument line (instrumentline.h): the far end of an
// in-memory port in virtual time, where it answers inside the program's
// write and its delays run on the device clock (the normal case, SD on a
// numbered port and the B1 Nav on the FTDI bus), or a pseudo-terminal or
// socket pair on a thread of its own (the end-to-end path through the
// stand-in D2XX library). It is written from the protocol's tables alone,
// with its own encoder, so that it checks the program's decoder rather than
// mirroring it:
//
//   "$PFMSNP,*3A"           -> "$PFMSNP,<name>,<hardware>,<serial>*cs" CR LF
//   "$PFMWPR,DDMM.MMM,N,DDDMM.MMM,E,,<name 6> <description 10>,AAAA*cs"
//                           -> the waypoint is kept, "$PFMWPR,OK,<name field>*cs" CR LF;
//                              a sentence whose fields are not exactly so
//                              is counted as rejected and not answered
//   "$PFMWPL,*2E"           -> "$PFMWPL,DDMM.MMM,N,DDDMM.MMM,E,<altitude>,<name>*cs"
//                              CR LF per waypoint kept
//   "$PFMCTR,", "$PFMCTD,...", "$PFMCTP,...", "$PFMCTT,"
//                           -> the airspace is kept, each answered "$PFMCTA,OK*cs" CR LF
//   "$PFMDNL,LST,*56"       -> one "$PFMLST,<count>,<nr>,dd.mm.yy,hh:mm:ss,hh:mm:ss*cs" CR LF per flight
//   "$PFMDNL,yymmddhhmmss,*cs" -> packets: 0xA0 flight information, key
//                              positions 0xA1 and deltas 0xA2, end 0xA3 0xA3;
//                              each sent after the host's answer to the one
//                              before (0xB1 next, 0xB2 the same again)
//
// Sentences with a wrong checksum are ignored. Options make it misbehave:
// one packet with a bad checksum or differing id bytes (sent correctly when
// asked again), packets of the full 252 payload bytes, deltas before the
// first key position, a stop half-way (the rest of the flight never comes),
// a garbled identification, silence, and an instrument that stays silent
// until it is woken by bare CR LF.
//
// It marks its answers (InstrumentLine::sendAnswer), each named by what it
// answers, and tells what it holds (holdings(): its flights, waypoints and
// airspace) for the drivers' fault sweep.
//
// Callbacks run where the line delivers the bytes; the counters may be read
// from the test's thread at any time.

#include "instrumentline.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QTime>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace flymastersim {

// One fix as the instrument records it.
struct Fix {
    qint32 Lat = 0;          // 1/60000 degree, north positive
    qint32 LonWest = 0;      // 1/60000 degree, WEST positive
    quint16 GnssAlt = 0;     // metres
    quint16 Pressure = 0;    // 0.1 hPa
    qint32 Seconds = 0;      // since 2000-01-01 00:00:00 UTC
    bool Valid = true;
};

struct Flight {
    int Number = 1;
    std::vector<Fix> Fixes;
};

// A flight of `count` fixes, one per second from `startUtc`, climbing and
// drifting north-east from 47°N 8°E; every `invalidEvery`-th fix (0: none)
// is a "V" fix.
Flight MakeFlight(int number, const QDateTime &startUtc, int count, int invalidEvery = 0);

// Seconds since 2000-01-01 00:00:00 UTC.
qint32 SecondsOf(const QDateTime &utc);

// What the program should make of a fix (from the protocol's formulas).
double PressureAltitudeOf(const Fix &fix);
// The B record of the fix as an IGC file holds it; a "V" fix has GNSS
// altitude 00000.
QByteArray BRecordOf(const Fix &fix);

// A waypoint as the instrument keeps it: the fields of its "$PFMWPR".
struct Waypoint {
    QByteArray Lat = "0000.000";     // DDMM.MMM
    char LatHemisphere = 'S';
    QByteArray Lon = "00000.000";    // DDDMM.MMM
    char LonHemisphere = 'W';
    QByteArray Name;                 // name (6), a blank, description (10)
    int Altitude = 0;
};
// The waypoint of a "$PFMWPR" sentence (without "*" and checksum); nothing
// when a field is not as the protocol's table has it.
std::optional<Waypoint> ParseWaypointSentence(const QByteArray &sentence);
// The "$PFMWPL" line of a waypoint (with checksum and CR LF).
QByteArray WaypointListLine(const Waypoint &waypoint);

struct Options {
    QByteArray DeviceName = "B1NAV";
    QByteArray Hardware = "1.0";
    quint32 SerialNumber = 31337;
    quint8 Firmware[2] = {2, 3};
    quint8 HardwareVersion[2] = {1, 4};
    QByteArray GliderMake = "Advance";
    QByteArray GliderModel = "Epsilon 6";
    // Delta records per 0xA2 packet; 42 fills the 252-byte payload.
    int DeltasPerPacket = 20;
    // A key position every so many fixes (and wherever a change does not fit
    // into a delta record).
    int KeyEvery = 50;
    // An 0xA2 packet before the first key position of the download.
    bool DeltaBeforeFirstKey = false;
    // Packet index (0 = flight information) sent once with a bad checksum /
    // with differing id bytes; -1: never.
    int BadChecksumOnce = -1;
    int DifferingIdsOnce = -1;
    // The differing id byte is the first, and it is the end packet's.
    bool FirstIdAsEnd = false;
    // After this many packets the rest never comes; with HalfPacketAtStop the
    // next packet's first half is still sent. -1: never.
    int StopAfterPackets = -1;
    bool HalfPacketAtStop = false;
    // Silent until bare CR LF (the wake-up) arrive, so many of them.
    bool NeedsWakeUp = false;
    int WakeUpLinesNeeded = 1;
    // The waypoints the instrument holds.
    std::vector<Waypoint> Waypoints;
    // The "$PFMCT" sentences of the airspace it holds (none: no airspace).
    QList<QByteArray> Airspace;
    // Answers nothing at all.
    bool Silent = false;
    // The identification reply comes garbled (no "$PFMSNP," in it).
    bool GarbledIdentification = false;
    // Delay of text replies, and of every packet of a download.
    int ReplyDelayMs = 5;
    int PacketDelayMs = 0;
};

// The packets of a flight's download as the instrument sends them (without
// the faults of the options).
std::vector<QByteArray> Packets(const Options &options, const Flight &flight);
// The "$PFMLST" line of a flight (with CR LF).
QByteArray ListLine(int flightCount, const Flight &flight);
// The identification line (with checksum, without CR LF).
QByteArray IdentificationLine(const Options &options);
// The "$PFMWPR,OK" answer to a waypoint (with checksum, without CR LF).
QByteArray WaypointAnswer(const Waypoint &waypoint);
// The answer to each "$PFMCT" sentence (with checksum, without CR LF).
QByteArray AirspaceAnswer();
// What an instrument with these flights, waypoints and airspace ("$PFMCT"
// sentences from "$PFMCTR," on) holds, by name: "flight <n>", "waypoint
// <name>" and "airspace" (its name and a hash of its sentences, "none", or
// "incomplete" while its "$PFMCTT," has not come), each with a value that
// tells it (sweep::Holdings).
QMap<QByteArray, QByteArray> HoldingsOf(const std::vector<Flight> &flights, const std::vector<Waypoint> &waypoints,
                                        const QList<QByteArray> &airspace);

class Instrument {
public:
    Instrument(testkit::InstrumentLine &line, const Options &options, std::vector<Flight> flights);
    ~Instrument();
    Instrument(const Instrument &) = delete;
    Instrument &operator=(const Instrument &) = delete;

    int packetsSent() const { return m_packetsSent; }
    int accepts() const { return m_accepts; }
    int rejects() const { return m_rejects; }
    int downloadsFinished() const { return m_finished; }
    bool stopped() const { return m_stopped; }
    bool awake() const { return m_awake; }
    int wakeUps() const { return m_wakeUps; }
    // Every sentence received with a good checksum.
    QList<QByteArray> sentences() const;
    // The waypoints held now, and "$PFMWPR" sentences refused for their form.
    std::vector<Waypoint> waypoints() const;
    int rejectedWaypoints() const { return m_rejectedWaypoints; }
    // The "$PFMCT" sentences of the last airspace, from "$PFMCTR," on.
    QList<QByteArray> airspace() const;
    // What it holds now (HoldingsOf).
    QMap<QByteArray, QByteArray> holdings() const;

private:
    void onBytes(const QByteArray &bytes);
    void onSentence(const QByteArray &line);
    void sendPacket(bool again);

    testkit::InstrumentLine &m_line;
    Options m_options;
    std::vector<Flight> m_flights;
    QByteArray m_lineBuffer;
    // The download in progress.
    std::vector<QByteArray> m_packets;
    int m_current = -1;
    bool m_badSent = false;
    bool m_differingSent = false;

    std::atomic<int> m_packetsSent{0};
    std::atomic<int> m_accepts{0};
    std::atomic<int> m_rejects{0};
    std::atomic<int> m_finished{0};
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_awake{false};
    std::atomic<int> m_wakeUps{0};
    std::atomic<int> m_rejectedWaypoints{0};
    mutable std::mutex m_mutex;
    QList<QByteArray> m_sentences;
    std::vector<Waypoint> m_waypoints;
    QList<QByteArray> m_airspace;
};

} // namespace flymastersim
