#pragma once
// A simulated "$PMLR" instrument (MLR, Log_it!, SKYTRAXX, Renschler SOL and
// CoMo) for the vario tests.
//
// It serves any instrument line (instrumentline.h): the far end of an
// in-memory port in virtual time, or a pseudo-terminal. It is
// written from the protocol's tables alone, with its own framing and sums,
// so that it checks the program's receiver rather than mirroring it:
//
//   "$PMLR,26,01,01,0339"      -> "$PMLR,IDGPS,00,<identity>,*cs" CR LF
//   "$PMLR,24,02,01xx,03xx"    -> one pass of the track memory: the start
//                                 record "DEBUT" (number 1), data records
//                                 2 .. n+1 of up to FixesPerRecord 18-byte
//                                 items, the end record "FIN"; every record
//                                 0x8B <low byte of its number> 'T' 0x01 ...
//                                 <16-bit byte sum, big-endian>, CR LF
//   "$PMLR,24,02,0301,039B"    -> the waypoint list: start record, records
//                                 0x8B n 'W' 0x01 0x00 <count> <22 bytes per
//                                 waypoint, name first>, end record
//   "$GPWPL,...*cs"            -> a waypoint stored (name, description and,
//                                 from SKYTRAXX and CoMo, altitude); a
//                                 sentence with a wrong checksum, line end
//                                 or field is rejected instead
//   "$PMLR,99,00,02B5"         -> the track memory erased
//   "$PML4,"                   -> everything erased
//   "$PMLR,06,00,02A9"         -> end of communication (counted): the
//                                 transfer mode that each "$PMLR,26" or
//                                 "$PMLR,24" command it answers enters ends
//
// Options make it misbehave: silence, NMEA sentences instead of an answer,
// a wrong or "?:" identification checksum, a damaged record, records lost in
// the first passes (filled by a later one) or in every pass, the start
// record lost in one pass, an empty
// record in place of the end, an end record with a wrong sum (or a wrong
// number and sum), a stop half-way. A record whose first fix number is 0x0D0A carries CR LF inside
// its data.
//
// Its answers go marked (InstrumentLine::sendAnswerLine), named by the
// sentence they answer and what they are ("$PMLR,24,02,0101,0399 DEBUT",
// "... record 2", "... FIN"), so that a faulty
// line can tell which arrived whole; holdings() is what it keeps: the track
// memory and the waypoints by name.
//
// A pulled cable is the line's own (InstrumentLine::pullCable). Callbacks
// run on the instrument's thread (none on a memory port); the counters may
// be read from the test's thread at any time.

#include "instrumentline.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class MemoryPort;

namespace pmlrsim {

// One fix item as the instrument stores it.
struct Fix {
    quint16 Number = 0;
    quint32 Seconds = 0;     // since 1980-01-06 00:00 UTC (Renschler: 1024 weeks later)
    quint32 Lat = 0;         // 2^32 units per full circle
    quint32 Lon = 0;         // 0 .. 360 degrees east
    quint32 Altitude = 0;    // 24 bits, tenths of a metre (Renschler: signed)
    quint8 Flags = 0;        // satellites << 4, bit 0 recording start
};

// `count` fixes, one per second from `startUtc` near 47.5° N 11.25° E (west
// longitudes with `west`), climbing from 1000 m. The Renschler instruments
// count seconds 1024 weeks after the GPS epoch.
std::vector<Fix> MakeTrack(int count, const QDateTime &startUtc, bool renschler = false, bool west = false);
quint32 CircleUnits(double degrees);
// What the program should decode (from the protocol's formulas).
double LatitudeOf(const Fix &fix);
double LongitudeOf(const Fix &fix);
QDateTime TimeOf(const Fix &fix, bool renschler = false);

// Record framing: 0x8B, low number, kind, 0x01, body, big-endian byte sum.
QByteArray Record(quint8 low, char kind, const QByteArray &body);
QByteArray ItemBytes(const Fix &fix);
QByteArray IdentificationLine(const QByteArray &identity, const QByteArray &checksum = {});

struct Options {
    QByteArray Identity = "MLR-Q1 V1.23";
    // The identification's checksum field; empty: the right one.
    QByteArray IdChecksum;
    bool Silent = false;
    // NMEA position sentences, and no answer to the identification.
    bool NmeaOnly = false;
    int FixesPerRecord = 10;
    // Data record (by its number) sent with a wrong sum in the first pass.
    int DamagedRecord = -1;
    // Record number -> passes (from the first) in which it is not sent;
    // a large count loses it in every pass.
    std::map<int, int> Lost;
    // The pass (from 1) whose start record is not sent; 0: none.
    int StartLostInPass = 0;
    // An empty record (erased flash) instead of the end record.
    bool EmptyRecordAtEnd = false;
    // The end record with a wrong sum, as older Renschler instruments send it.
    bool EndRecordSumWrong = false;
    // The end record's number byte, when >= 0: damaged with its sum.
    int EndRecordLow = -1;
    // After this many data records nothing more comes (-1: never).
    int StopAfterRecords = -1;
    // Delay of the answers and between the records of a pass.
    int ReplyDelayMs = 5;
    int RecordSpacingMs = 0;
};

struct Waypoint {
    QByteArray Name;           // 6 characters as the sentence gives them
    QByteArray Description;
    QByteArray Altitude;       // the seventh field, when there is one
};

class Instrument {
public:
    Instrument(testkit::InstrumentLine &line, const Options &options, std::vector<Fix> track);
    Instrument(MemoryPort &end, const Options &options, std::vector<Fix> track);
    ~Instrument();
    Instrument(const Instrument &) = delete;
    Instrument &operator=(const Instrument &) = delete;

    int identifications() const { return m_identifications; }
    int passes() const { return m_passes; }
    int ends() const { return m_ends; }
    // Answering a command and not yet told the end of communication.
    bool inTransferMode() const { return m_transferMode; }
    int recordsSent() const { return m_recordsSent; }
    bool erased() const { return m_erased; }
    // Every line received (CR LF removed), and the baud rate the line was
    // set to when it came (0 where the port tells none).
    QList<QByteArray> sentences() const;
    QList<int> sentenceBauds() const;
    // Sentences that broke the protocol: the reason, ": " and the line.
    QList<QByteArray> rejected() const;
    QList<Waypoint> waypoints() const;
    // Waypoints for the read-back.
    void setWaypoints(const QList<Waypoint> &waypoints);
    // What it holds: "track" (an MD5 of the fix items in its memory, or
    // "empty") and "waypoint <name>" (the name without its blanks) with the
    // description and, where it came with one, the altitude. A later
    // waypoint of the same name stands for the earlier one.
    QMap<QByteArray, QByteArray> holdings() const;
    // Where the waypoints taken from "$GPWPL" lie, by name without its
    // blanks: the sentence's four position fields ("3330.000,S,07015.000,W").
    // Waypoints set for the read-back have none.
    QMap<QByteArray, QByteArray> positions() const;

private:
    void onBytes(const QByteArray &bytes);
    void onSentence(const QByteArray &line, const QByteArray &raw);
    void takeWaypoint(const QByteArray &line, const QByteArray &raw);
    void sendPass(const QByteArray &request);
    void sendWaypointList();

    std::unique_ptr<testkit::MemoryInstrumentLine> m_ownLine;
    testkit::InstrumentLine &m_line;
    Options m_options;
    std::vector<Fix> m_track;
    QByteArray m_lineBuffer;

    std::atomic<int> m_identifications{0};
    std::atomic<int> m_passes{0};
    std::atomic<int> m_ends{0};
    std::atomic<bool> m_transferMode{false};
    std::atomic<int> m_recordsSent{0};
    std::atomic<bool> m_erased{false};
    mutable std::mutex m_mutex;
    QList<QByteArray> m_sentences;
    QList<int> m_bauds;
    QList<QByteArray> m_rejected;
    QList<Waypoint> m_waypoints;
    QMap<QByteArray, QByteArray> m_positions;
};

} // namespace pmlrsim
