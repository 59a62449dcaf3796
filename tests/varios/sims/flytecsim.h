#pragma once
// Simulated Bräuniger and Flytec instruments for the vario tests, written
// from the instruments' own tables (never from the program's) against a
// line (instrumentline.h: an in-memory port in virtual time, or a
// pseudo-terminal):
//
// - PbrInstrument: a Galileo, Compeo or 5030 answering "$PBR" sentences, or
//   a 6015 / IQ Basic answering "ACT_" and "RPA_" commands, with a flight
//   list and one IGC file that it sends for every flight;
// - memory images of the barographs (Flytec 40xx, IQ one+ / 6010): entries,
//   samples in the ring, headers, dumps and ".FCM" files at the offsets of
//   the memory tables below, and BarographInstrument that answers
//   "A0000BD", "A000085" and "A000086";
// - MemoDump: the dump an IQ or AV sends in memo mode.
//
// The upload tests of waypoints and airspaces reuse these instruments. Both
// kinds keep the waypoints they are sent and list them again:
//
//   Compeo  "$PBRWPR,DDMM.MMM,N,DDDMM.MMM,E,,<name 17>,<alt 4>*cs"  stored
//           "$PBRWPS,*cs"   -> one "$PBRWPS,lat,N,lon,E,<name 6>,<name 17>,<alt>*cs"
//                              line per waypoint
//           "$PBRWPX,,*cs", "$PBRRTX,,*cs"   -> waypoints, routes erased
//           "$PBRRTS,*cs"   -> one line per route (one stored at first;
//                              an empty list is answered with nothing)
//           "$PBRSNP,*cs"   -> "$PBRSNP,Compeo,0,12345,1.23*cs"
//           XOFF and XON on the test's call, or (StoreMs) XOFF while it
//           stores a waypoint or erases; outside the menu mode every line is
//           answered with four NULs and not taken
//   6015    "ACT_32_00" then "<name 16>;N  47'30.000;E  11'15.000;  1720;   400"  stored
//           "ACT_31_00"     -> the stored lines, then " Done" ("No Data" when empty)
//           "ACT_30_00", "ACT_40_00"         -> waypoints, routes erased
//
// Every line must end with CR LF; a "$PBR" line must carry its checksum, a
// waypoint its fields in their widths. What breaks a rule is listed by
// rejected(), with the reason, and is not stored.
//
// Faults: silence, an instrument outside its menu mode, a transfer that
// stops half-way, and a cable pulled half-way (on an in-memory line, at the
// virtual time the next piece would have gone out).
//
// Every simulator marks its answers on the line by the command they answer
// (InstrumentLine::sendAnswer; an answer of several lines line by line, a
// long one piece by piece), and tells what it holds (holdings()) for the
// drivers' fault sweep.

#include "instrumentline.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QTime>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace flytecsim {

// ---- Galileo and 6015

enum class Kind { Galileo, Flytec6015 };

struct PbrOptions {
    int Flights = 3;
    QByteArray IgcFile;          // sent for every flight, lines ended by CR LF
    int StopAfter = -1;          // the download stops after this many bytes
    int PullCableAfter = -1;     // ... and the cable is pulled there
    QByteArray Serial = "RPA_00_3A2F01ab";
    QByteArray Firmware = "RPA_02_B404";   // 0x04B4 = 1204
    int ChunkBytes = 4096;
    // Compeo: outside its menu mode the instrument answers four NULs.
    bool MenuMode = true;
    // 6015: the waypoint list leaves in two pieces, cut after this many
    // bytes and `ListPieceGapMs` apart (-1: in one piece).
    int ListSplitAt = -1;
    int ListPieceGapMs = 20;
    // Compeo: while it stores a waypoint or erases its waypoints or routes
    // it holds the line with XOFF, and lets go with XON this long after
    // (-1: it never holds the line by itself).
    int StoreMs = -1;
};

// The Compeo's answer to "$PBRSNP," and the 6015's first line to
// "ACT_BD_00".
QByteArray CompeoIdentification();
constexpr char Flytec6015Name[] = "Flytec 6015";

class PbrInstrument {
public:
    PbrInstrument(testkit::InstrumentLine &line, Kind kind, const PbrOptions &options);
    ~PbrInstrument();
    PbrInstrument(const PbrInstrument &) = delete;
    PbrInstrument &operator=(const PbrInstrument &) = delete;

    // Every command line received (without CR LF), and all the bytes.
    QList<QByteArray> commands() const;
    QByteArray received() const;
    // A silent instrument takes the lines but answers nothing.
    void setSilent(bool silent) { m_silent = silent; }
    // A slow one begins every answer this long after the command.
    void setAnswerDelay(int ms) { m_answerDelay = ms; }
    // The flight-list answer.
    QByteArray flightList() const;
    // What the instrument answers now to a command (a "$PBR" command without
    // its checksum, a 6015 line): its lines with CR LF; empty: nothing.
    QByteArray answerTo(const QByteArray &command) const;
    // What it holds: "flights" (the list and the file, hashed), each
    // waypoint as "waypoint <name>" and each route as "route <name>", with
    // the fields as stored.
    QMap<QByteArray, QByteArray> holdings() const;
    // Lines ended by LF or CR LF as CR LF.
    static QByteArray CrLf(const QByteArray &text);

    // The stored waypoints: the Compeo's "$PBRWPR" fields 1 .. 7 joined by
    // "," (without head and checksum), the 6015's lines as taken.
    QList<QByteArray> waypoints() const;
    void setWaypoints(const QList<QByteArray> &waypoints);
    int waypointErasures() const { return m_waypointErasures; }
    int routeErasures() const { return m_routeErasures; }
    // Lines that broke the protocol: the reason, ": " and the line.
    QList<QByteArray> rejected() const;

    // The Compeo's flow control, from the test's thread: holdOff() sends
    // XOFF, release() XON. Lines that arrive in between are counted.
    void holdOff();
    void release();
    int linesWhileHeld() const { return m_linesWhileHeld; }

private:
    void onBytes(const QByteArray &bytes);
    void onLine(const QByteArray &raw);
    void galileoLine(const QByteArray &line);
    void flytec6015Line(const QByteArray &line);
    void reject(const char *why, const QByteArray &line);
    // The answer to `what`, marked line by line.
    void reply(const QByteArray &what, const QByteArray &bytes, int delayMs = 0);
    void sendFile(const QByteArray &what);
    // XOFF now, XON once stored (StoreMs).
    void holdWhileStoring();
    void eraseWaypoints();
    void eraseRoutes();

    testkit::InstrumentLine &m_line;
    Kind m_kind;
    PbrOptions m_options;
    QByteArray m_list;
    QByteArray m_file;
    QByteArray m_lineBuffer;
    bool m_waypointNext = false;       // 6015: "ACT_32_00" came
    QByteArray m_received;
    std::atomic<bool> m_silent{false};
    std::atomic<int> m_answerDelay{0};
    std::atomic<bool> m_held{false};
    std::atomic<int> m_linesWhileHeld{0};
    std::atomic<int> m_waypointErasures{0};
    std::atomic<int> m_routeErasures{0};
    mutable std::mutex m_mutex;
    QList<QByteArray> m_waypoints;
    QList<QByteArray> m_routes{"01,ROUTE1,ZIEL1,ZIEL2"};
    QList<QByteArray> m_rejected;
};

// ---- Barograph memories, at the offsets of their tables

// Flytec 40xx: the header (512 bytes in a file, 513 in the instrument's
// answer) and its 19-byte directory entries.
namespace flytec40xx {
constexpr int HeaderSize = 512;
constexpr int HeaderAnswer = 513;
constexpr int EntrySize = 19;
constexpr int Count = 362;
constexpr int Serial = 384;      // 2 bytes, low first
constexpr int TypeCode = 386;
constexpr int ModelWord = 392;   // 2 bytes, low first
constexpr int SizeCode = 404;
// In an entry: highest altitude (2 bytes), flight time seconds, minutes,
// hours, day, month, year - 2000, start minute, start hour (BCD), flags,
// start and end address (2 bytes each, low first).
constexpr int EntryMaxAltitude = 0;
constexpr int EntrySeconds = 6;
constexpr int EntryFlags = 14;
constexpr int EntryStart = 15;
constexpr int EntryEnd = 17;
// The memory size of each size code 0 .. 7.
constexpr int MemorySizes[] = {0, 8191, 16383, 24575, 32767, 40959, 49151, 61439};
} // namespace flytec40xx

// IQ one+ / 6010: the 1281-byte header answer with 21-byte entries, the
// 65535-byte memory of which the dump sends addresses 1280 on.
namespace iqone {
constexpr int HeaderAnswer = 1281;
constexpr int EntrySize = 21;
constexpr int Count = 241;
constexpr int FirstEntry = 256;
constexpr int EntryMaxAltitude = 0;
constexpr int EntrySeconds = 8;
constexpr int EntryFlags = 16;
constexpr int EntryStart = 17;
constexpr int EntryEnd = 19;
constexpr int MemorySize = 65535;
constexpr int DumpStart = 1280;
constexpr int DumpAnswer = 64257;
} // namespace iqone

enum class Memory { Flytec40xx, IqOne };

struct Flight {
    int MaxAltitude = 1850;
    QDate Date = QDate(2010, 7, 4);
    QTime Start = QTime(11, 25);
    QTime Duration = QTime(1, 2, 3);
    int Flags = 0x84;
    int StartAddress = 0;
    int EndAddress = 0;
};

// One directory entry of the memory.
QByteArray Entry(const Flight &flight, Memory memory);
// A 40xx header of 512 bytes.
QByteArray FlytecHeader(const std::vector<Flight> &flights, int sizeCode, int serial = 4711, int typeCode = 0x15,
                        int modelWord = 47021);
// The IQ one+ header answer of 1281 bytes.
QByteArray IqOneHeaderAnswer(const std::vector<Flight> &flights);
// Writes samples into the ring from `start` (2 or 3 bytes each).
void PutSamples(QByteArray &memory, int start, const std::vector<int> &altitudes, const std::vector<int> &speeds = {});
// A ".FCM" file: header and memory image.
QByteArray FcmFile(const QByteArray &header, const QByteArray &memory);

struct BarographOptions {
    bool IqOne = false;
    QByteArray Identification = "IQONE+ 04711 V2.10";
    bool SilentIdentification = false;
    bool Silent = false;         // answers nothing at all
    int HeaderCut = -1;          // the header answer stops after this many bytes
    int CutDumpAt = -1;          // the dump stops after this many bytes ...
    bool PullCableAtCut = false; // ... and the cable is pulled there
    int ChunkBytes = 2048;
    int ChunkSpacingMs = 2;
};

// Answers the commands of the 40xx or IQ one+ window: header and memory.
class BarographInstrument {
public:
    // `header`: the 40xx header (512 bytes) or the IQ one+ answer (1281);
    // `memory`: the whole memory image.
    BarographInstrument(testkit::InstrumentLine &line, const BarographOptions &options, const QByteArray &header,
                        const QByteArray &memory);
    ~BarographInstrument();
    BarographInstrument(const BarographInstrument &) = delete;
    BarographInstrument &operator=(const BarographInstrument &) = delete;
    QList<QByteArray> commands() const;
    // "header" and "memory", hashed.
    QMap<QByteArray, QByteArray> holdings() const;
    // What it answers to "A0000BD", "A000085" or "A000086".
    QByteArray answerTo(const QByteArray &command) const;

private:
    testkit::InstrumentLine &m_line;
    QMap<QByteArray, QByteArray> m_holdings;
    QMap<QByteArray, QByteArray> m_answers;
    std::shared_ptr<std::vector<QByteArray>> m_commands;
    std::shared_ptr<std::mutex> m_mutex;
};

// ---- The IQ/AV memo dump

struct MemoFlightData {
    int FlightNumber = 7;
    int Serial = 1234;
    QByteArray Pilot = "Hans Huber";
    int Padding = 3;
    QDate Date = QDate(2004, 6, 12);
    int MaxAltitude1 = 2100, MaxAltitude2 = 1900, MaxClimb10 = 43;
    int FlightTimeHhmm = 112;
    int ScanRate = 2;
    int StartHhmm = 915, LandingHhmm = 1027;
    std::vector<int> Altitudes;
    std::vector<int> Speeds;
    int LandingSite = 612;
};
// The whole dump with its length field.
QByteArray MemoDump(const MemoFlightData &data);

// ---- Compeo and 5030 airspaces (firmware 2.20)

// What the instrument is told to do while it takes airspaces.
struct CompeoAirspaceOptions {
    // XOFF after this many "$PBRCTRW" sentences (-1: never), and XON so many
    // milliseconds later (-1: never).
    int XoffAfter = -1;
    int XonAfterMs = -1;
    // Out of its menu mode it answers every line with four NUL bytes.
    bool NotInMenuMode = false;
    // The "$PBRANS" code of every answer (1: acknowledge), and how long
    // after its sentence it comes.
    int AnswerCode = 1;
    int AnswerDelayMs = 0;
    int MaxAirspaces = 300;
    int FreeElements = 4000;
};

// One airspace as the instrument keeps it.
struct CompeoAirspace {
    QByteArray Name;          // 17 characters
    QByteArray WarnDistance;  // 4 digits
    QByteArray Comment;       // 17 characters
    QList<QByteArray> Entries;   // the fields after the number of each further sentence
};

// A Compeo taking "$PBRCTRW" airspaces, answering "$PBRCTR," (list),
// "$PBRCTRI," (counts) and "$PBRCTRD," (erase), each sentence with a
// "$PBRANS" code. It frames the bytes itself: every byte must belong to a
// CR LF line with a valid checksum and a known sentence, and the
// "$PBRCTRW" sentences of an airspace must count and number themselves
// right; anything else counts as a bad line.
class CompeoAirspaceInstrument {
public:
    CompeoAirspaceInstrument(testkit::InstrumentLine &line, const CompeoAirspaceOptions &options,
                             const QList<CompeoAirspace> &stored = {});
    ~CompeoAirspaceInstrument();
    CompeoAirspaceInstrument(const CompeoAirspaceInstrument &) = delete;
    CompeoAirspaceInstrument &operator=(const CompeoAirspaceInstrument &) = delete;

    // Every line received (CR LF removed), and the milliseconds (device
    // clock) since the instrument started at which each came.
    QList<QByteArray> lines() const;
    QList<qint64> lineTimes() const;
    QList<CompeoAirspace> airspaces() const;
    int badLines() const;
    QStringList problems() const;
    // Milliseconds at which the XOFF went out (-1: not yet).
    qint64 xoffTime() const;
    // Each airspace as "airspace <name>": warning distance, comment and
    // elements.
    QMap<QByteArray, QByteArray> holdings() const;
    // What it answers now to "$PBRCTR," or "$PBRCTRI,": the lines with CR LF.
    QByteArray answerTo(const QByteArray &sentence) const;
    // A "$PBRCTR," line as the instrument lists it.
    static QByteArray Sentence(const QByteArray &body);

private:
    struct State;
    testkit::InstrumentLine &m_line;
    std::shared_ptr<State> m_state;
};

} // namespace flytecsim
