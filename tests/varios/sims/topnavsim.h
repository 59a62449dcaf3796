#pragma once
// A simulated aircotec TopNavigator or XC-Trainer for the vario tests, on
// any instrument line (instrumentline.h: an in-memory port in virtual time
// or a pseudo-terminal): the transfer it sends by itself when the pilot
// starts it, written from the transfer's tables (its own hex fields and
// checksums):
//
//   [noise] "@" tn|xc <firmware 4> <serial hex 4> "00" YYMMDDhhmmss
//   <datum hex 2> <points hex 4> <interval hex 2> <altitude kind> "00" <xor> CR LF
//   per fix: <record hex 4> <seconds hex 4> <flags hex 2> <lat hex 6> <lon hex 6>
//            <altitude hex 4> [<GPS altitude hex 4>] <xor> CR LF
//
// Options make it misbehave: noise before "@", long (GPS altitude) or short
// records, a skipped interval, bad checksums, a record cut short.
//
// WaypointTaker is the instrument taking waypoints (on any line,
// instrumentline.h): 31-byte records
//   "@@WP" 0x81 <altitude 16 bits, high byte first> <name 11> "CC" 0x00
//   <last digits of |lat|, |lon| (thousandths of a minute) as two nibbles>
//   <lat div 10, 24 bits LE> <lon div 10, 24 bits LE> <xor of bytes 3 .. 28> CR LF
// each confirmed with "OK" CR LF (marked as the answer to "@@WP <name>"), or
// not at all when it is silent.

#include "instrumentline.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <mutex>
#include <vector>

namespace topnavsim {

struct Fix {
    int Record = 0;
    int Seconds = 0;
    int Flags = 0x03;         // valid, 3D
    int Lat = 0;              // 1/24000 degree
    int Lon = 0;
    int Altitude = 0;         // metres
    int GpsAltitude = 0;
};

struct Options {
    bool XcTrainer = true;
    QByteArray Firmware = "1604";
    int Serial = 6699;
    QDateTime Start = QDateTime(QDate(2011, 8, 3), QTime(9, 15, 30), Qt::UTC);
    int Datum = 1;
    int Interval = 5;
    char AltitudeKind = '2';
    bool LongRecords = false;
    QByteArray Noise;             // before "@"
    int AnnouncedOverride = -1;   // announce this count instead of the real one
    int SkipIntervalAt = -1;      // fix index whose time jumps one interval ahead (and later ones)
    int BadChecksumAt = -1;       // fix index with a wrong checksum
    int ShortRecordAt = -1;       // fix index cut to 20 characters
    bool BadHeaderChecksum = false;
};

// `count` fixes every `interval` seconds from 47.5° N 11.25° W, climbing
// from 1720 m.
std::vector<Fix> MakeTrack(int count, int interval);
// The whole transfer as the instrument sends it.
QByteArray Transfer(const Options &options, const std::vector<Fix> &fixes);
// The header and one position record (with CR LF).
QByteArray HeaderLine(const Options &options, int count);
QByteArray RecordLine(const Fix &fix, bool longForm);
// The hex field of a 24-bit two's complement value.
QByteArray Hex24(int value);

// Sends the transfer in pieces of `chunk` bytes, `spacingMs` apart, as a
// serial line would deliver it, from `delayMs` on; `stopAfter` >= 0: only
// that many bytes (the pilot stopped it, or the cable was pulled). The
// pieces go marked (InstrumentLine::sendAnswer), named by where they
// begin: the program asked for nothing, but they are what it waits for.
void SendTransfer(testkit::InstrumentLine &line, const QByteArray &transfer, int chunk = 512, int spacingMs = 2,
                  int delayMs = 0, qsizetype stopAfter = -1);

// ---- Waypoint intake

struct TakenWaypoint {
    QByteArray Name;     // 11 characters
    int Altitude = 0;    // metres
    int Lat = 0;         // thousandths of a minute, north positive
    int Lon = 0;         // east positive
};

struct WaypointOptions {
    bool Silent = false;
    int CorruptedAnswer = 0;   // the answer to this record (from 1) arrives damaged
    int ReplyDelayMs = 20;
};

class WaypointTaker {
public:
    WaypointTaker(testkit::InstrumentLine &line, const WaypointOptions &options);
    ~WaypointTaker();
    WaypointTaker(const WaypointTaker &) = delete;
    WaypointTaker &operator=(const WaypointTaker &) = delete;

    // Every record as it came, and what the good ones hold.
    QList<QByteArray> records() const;
    QList<TakenWaypoint> waypoints() const;
    // Records that broke a rule: the reason, ": " and the record's bytes in hex.
    QList<QByteArray> rejected() const;
    // What it holds: "waypoint <name>" (without its blanks) with the
    // altitude, latitude and longitude it took.
    QMap<QByteArray, QByteArray> holdings() const;

private:
    void onBytes(const QByteArray &bytes);
    void take(const QByteArray &record);

    testkit::InstrumentLine &m_line;
    WaypointOptions m_options;
    QByteArray m_buffer;
    mutable std::mutex m_mutex;
    QList<QByteArray> m_records;
    QList<TakenWaypoint> m_waypoints;
    QList<QByteArray> m_rejected;
};

} // namespace topnavsim
