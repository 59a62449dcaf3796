#pragma once
// The "$PMLR" read-out protocol of the MLR and Log_it! loggers, the SKYTRAXX
// variometer and the Renschler SOL and CoMo instruments, without a port.
//
// The host sends short "$PMLR" sentences whose last field is a four-digit
// byte sum; the instrument answers the identify sentence with a
// "$PMLR,IDGPS" line (NMEA checksum) and a read-out sentence with a stream
// of binary records between CR LF:
//
//   0x8B <record number, low 8 bits> 'T' 0x01 ... <16-bit sum, big-endian>
//   data records: ... 0x00 N <N fix items of 18 bytes>
//   start record "DEBUT", end record "FIN" at byte 5, erased flash: an
//   "empty" record of twelve 0xFF bytes.
//
// A window feeds what it receives to a PmlrSplitter, every line it yields to
// PmlrReceiver::HandleLine, acts on the result (watchdog, echo, end of the
// read-out) and decodes the record table with DecodePmlrRecords once the
// read-out has ended:
//
//   PmlrSplitter split;  PmlrReceiver rx(PmlrFlavour::Mlr);
//   rx.StartReadOut(true);
//   split.Append(bytes);
//   for (QByteArray line; split.Next(line);) {
//       const PmlrLineResult r = rx.HandleLine(line);
//       if (r.Special == PmlrSpecial::End && r.Missing.empty()) ... complete
//   }
//   const PmlrDecodedFixes d = DecodePmlrRecords(rx.Table, rx.MaxRecord - 1, PmlrFlavour::Mlr, rtl::NowUtc());
//   if (d.Dropped > 0) memo << DroppedFixesLine(d.Dropped);
//
// The MLR and the Renschler window treat a few things differently (the
// flavour): identification checksums, end records with a bad checksum,
// empty records, altitudes and the GPS week roll-over of the time.

#include "mainprogram/instruments/downloadedfix.h"
#include "platform/datetime.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

enum class PmlrFlavour { Mlr, Renschler };

// ---- Sentences (sent with CR LF)

inline constexpr char PmlrIdentifySentence[] = "$PMLR,26,01,01,0339";
inline constexpr char PmlrEndSentence[] = "$PMLR,06,00,02A9";
inline constexpr char PmlrEraseSentence[] = "$PMLR,99,00,02B5";
// The instrument's waypoint list at 38400 baud (the waypoint transfer).
inline constexpr char PmlrWaypointListSentence[] = "$PMLR,24,02,0301,039B";

// Four upper-case hexadecimal digits: the sum of the byte values of `text`
// (the sentence from "$" up to and including its last comma).
QByteArray PmlrByteSum(const QByteArray &text);
// The read-out sentence for a line speed (4800, 19200, 38400, 57600); empty
// for any other. The 4800 sentence keeps the sum field "0388" the
// instruments know, not the one the rule gives.
QByteArray PmlrReadOutSentence(int baud);
// The speed a list entry ("19200 bps") names, 0 when none of the four.
int PmlrSpeedOfText(const QString &text);

// ---- Identification

enum class PmlrKind { Mlr, LogIt, Sol, Skytraxx, Renschler };

inline constexpr char PmlrIdentificationTag[] = "PMLR,IDGPS";

// Two upper-case hexadecimal digits: the exclusive or of the characters
// after the leading "$" up to the one before "*" (the whole rest when there
// is no "*").
QByteArray PmlrNmeaChecksum(const QByteArray &line);

struct PmlrIdentification {
    bool IsIdentification = false;   // the line holds "PMLR,IDGPS"
    bool Accepted = false;           // the window takes it
    bool ChecksumOk = false;
    QByteArray ReceivedChecksum;     // the two characters after "*"
    QByteArray ComputedChecksum;
    QString Text;                    // characters 16 .. length - 4
    PmlrKind Kind = PmlrKind::Mlr;
    QString ARecord;                 // control and 8-bit characters as "X"
};

// The MLR window ignores a line with a wrong checksum unless its checksum
// field is "?:"; the Renschler window takes every identification line (the
// window reports the differing checksum).
PmlrIdentification ParsePmlrIdentification(const QByteArray &line, PmlrFlavour flavour);
// "Checksumme ist: xx soll: yy   Fehler ignoriert".
QString PmlrChecksumReport(const PmlrIdentification &id);
// Whether the speeds 4800 and 57600 are offered (a Log_it!).
bool PmlrKindHasAllSpeeds(PmlrKind kind);

// ---- Records

// Items of a data record.
constexpr int PmlrFixItemSize = 18;
// A data record around its items: 6 header bytes and the 2-byte sum.
constexpr int PmlrRecordOverhead = 8;
constexpr quint8 PmlrRecordMark = 0x8B;

// Cuts the received bytes into lines at CR LF. The buffer is scanned by
// index; taken lines are dropped from its front once per Append.
class PmlrSplitter {
public:
    void Append(const QByteArray &bytes);
    // The next complete line (without its CR LF); false when none is left.
    bool Next(QByteArray &line);
    // What waits after the last CR LF.
    QByteArray Rest() const { return m_buffer.mid(m_pos); }
    bool Empty() const { return m_pos >= m_buffer.size(); }
    void Clear();

private:
    QByteArray m_buffer;
    qsizetype m_pos = 0;
};

enum class PmlrSpecial { None, Start, End, Empty };

struct PmlrLineResult {
    bool Record = false;        // a record of the stream: the watchdog starts again
    bool Cut = false;           // cut by a CR LF inside its data: joined with the next piece
    bool Damaged = false;       // "Checksummenfehler"
    bool EndChecksumIgnored = false;   // Renschler: "Checksumme unvollständig, Fehler ignoriert"
    bool Numbered = false;
    int Wrap = 0;               // wrap counter and low byte as "Satz empfangen" shows them
    int Low = 0;
    int Number = 0;             // Wrap * 256 + Low
    PmlrSpecial Special = PmlrSpecial::None;
    std::vector<int> Missing;   // End: the empty entries from 2 to the record before it
    bool Stored = false;        // "Record akzeptiert"
};

class PmlrReceiver {
public:
    explicit PmlrReceiver(PmlrFlavour flavour = PmlrFlavour::Mlr)
        : m_flavour(flavour)
    {
    }

    PmlrFlavour Flavour() const { return m_flavour; }
    // A read-out pass starts: a fresh one empties the table, a repetition
    // keeps it so that it fills the gaps. The numbering starts afresh and the
    // continuation mark is cleared either way.
    void StartReadOut(bool fresh);
    // Steps of one received line (the pieces of a cut record are joined).
    PmlrLineResult HandleLine(const QByteArray &piece);

    const QByteArray &Record(int number) const;
    int TableSize() const { return static_cast<int>(Table.size()); }
    // The empty entries from the first data record up to `last` (the
    // highest record received when < 0).
    std::vector<int> MissingRecords(int last = -1) const;

    std::vector<QByteArray> Table;   // by record number, empty where nothing came
    int MaxRecord = 0;
    bool Error = false;              // records missing or damaged
    bool Continuation = false;
    QByteArray Line;                 // the line being assembled

private:
    void store(int number, const QByteArray &line);

    PmlrFlavour m_flavour;
    int m_lastLow = 0;   // of the last undamaged record
    int m_wrap = 0;
};

// What a record line is (after a leading "$PMLR" is removed).
bool PmlrIsRecord(const QByteArray &line);
bool PmlrChecksumOk(const QByteArray &line);
bool PmlrIsEndRecord(const QByteArray &line);
bool PmlrIsEmptyRecord(const QByteArray &line);
// A record as the instrument frames it: mark, low number, "T" 0x01, the
// body, and the 16-bit sum (for the simulators and fuzz seeds).
QByteArray PmlrFrameRecord(quint8 low, const QByteArray &body);

// ---- Fixes

// One 18-byte item (`item` points at its first byte).
TDownloadedFix DecodePmlrFixItem(const char *item, PmlrFlavour flavour);
// The Renschler window keeps fixes below this altitude.
constexpr int PmlrRenschlerAltitudeLimit = 20000;

struct PmlrDecodedFixes {
    std::vector<TDownloadedFix> Fixes;
    // Fixes left out because no fix on the earth can be so
    // (fixplausibility.h), measured against the `nowUtc` of the decoding.
    int Dropped = 0;
};

// Records 2 to `lastRecord` of the table, in order; stops at the first
// missing record or at the end record. Items beyond a record's length are
// not read. The Renschler flavour drops fixes of 20000 m and more (the
// window's own rule, not counted); then every fix must pass the shared
// plausibility rule. `progress` (may be empty) gets each record number.
PmlrDecodedFixes DecodePmlrRecords(const std::vector<QByteArray> &table, int lastRecord, PmlrFlavour flavour,
                                   rtl::TDateTime nowUtc, const std::function<void(int record)> &progress = {});

// The whole of a captured read-out stream (the identification line, if any,
// and the records), split, received and decoded as a window does; the tool
// and the fuzz target use it.
struct PmlrStreamResult {
    PmlrIdentification Identification;
    std::vector<TDownloadedFix> Fixes;
    bool Complete = false;        // an end record came with nothing missing
    int Records = 0;              // record lines of the stream
    int Damaged = 0;
    std::vector<int> Missing;
    int Dropped = 0;              // impossible fixes left out (DecodePmlrRecords)
};
// `nowUtc`: the present moment the fix times are measured against (the
// clock's when not given).
PmlrStreamResult DecodePmlrStream(const QByteArray &stream, PmlrFlavour flavour,
                                  std::optional<rtl::TDateTime> nowUtc = std::nullopt);

// The line of a decoded fix in the window's memo ("   12. Punkt:  ...").
QString PmlrFixMemoLine(const TDownloadedFix &fix, const QString &pointText);
