#pragma once
// The track transfer of the aircotec TopNavigator and XC-Trainer, without a
// port.
//
// The instrument sends, when the pilot starts the transfer, ASCII lines
// ended by CR LF: after whatever noise comes first, a 38-character header
// that begins with "@", then one position record per fix (28 characters, or
// 32 with a GPS altitude), every field hexadecimal and every line closed by
// an exclusive-or checksum. DecodeTopNavTransfer takes the whole transfer
// out of a receive buffer:
//
//   TopNavTransfer t = DecodeTopNavTransfer(buffer);
//   buffer = t.Rest;                         // bytes after the last CR LF
//   if (t.Status == TopNavStatus::Decoded)
//       for (const TopNavReport &r : t.Reports) report(TopNavProblemText(r.Problem));
//
// Faults of the records are reported and the data kept, as the instrument's
// own display would show them; a record too short for its fields is
// reported and left out, and so is a fix that no fix on the earth can be
// (fixplausibility.h: counted in Dropped).

#include "mainprogram/instruments/hexdigit.h"
#include "mainprogram/instruments/downloadedfix.h"
#include "platform/datetime.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

constexpr int TopNavHeaderLength = 38;
constexpr int TopNavShortRecord = 28;
constexpr int TopNavLongRecord = 32;
// The fix list holds this many fixes.
constexpr int TopNavCapacity = 65536;
// One unit of the latitude and longitude fields in degrees.
constexpr double TopNavUnitsPerDegree = 24000;

// The digits of `field` as one number, each digit by HexDigitValue.
qint64 TopNavHex(const QByteArray &field);
// A 24-bit two's complement field in degrees.
double TopNavDegrees(const QByteArray &field);

enum class TopNavAltitudeKind { Barometric = 0, Gps = 1, Both = 2 };

struct TopNavHeader {
    bool XcTrainer = false;        // "xc", else "tn" (TopNavigator)
    QByteArray Firmware;           // the four firmware characters
    int SerialNumber = 0;
    rtl::TDateTime Start = 0;      // UTC
    int Datum = 0;                 // 1 = WGS84
    int Announced = 0;             // track points announced
    int Interval = 0;              // seconds
    TopNavAltitudeKind AltitudeKind = TopNavAltitudeKind::Barometric;
    bool ChecksumOk = false;
};

// Reads a header line; false when it is not 38 characters long, holds
// neither "tn" nor "xc" at position 2 or a date or time that does not exist.
bool ParseTopNavHeader(const QByteArray &line, TopNavHeader &header);
// "XC-Trainer FirmwareVersion: v1.6-04 SerNr. 6699" or
// "TopNavigator FirmwareVersion: v1.604 SerNr. 6699".
QString TopNavModelText(const TopNavHeader &header);

enum class TopNavProblem {
    HeaderChecksum,     // "Checksummenfehler"
    RecordLength,       // "Recordlänge im Position-Record"
    RecordChecksum,     // "Checksummenfehler"
    RecordNumber,       // "Fehler fortlaufende Recordnummer"
    TimeStamp,          // "Fehler Zeitstempel"
    TooManyRecords,     // "Maximal 64K Trackpunkte erlaubt"
};
QString TopNavProblemText(TopNavProblem problem);

struct TopNavReport {
    int Line = 0;       // position record (1-based) the report is about; 0: the header
    TopNavProblem Problem = TopNavProblem::RecordLength;
};

enum class TopNavStatus {
    Decoded,
    NoData,             // no "@" in the buffer
    BadHeader,          // not a header of this transfer mode
    TooManyAnnounced,   // more than 65536 points announced
};

struct TopNavTransfer {
    TopNavStatus Status = TopNavStatus::NoData;
    TopNavHeader Header;
    std::vector<TDownloadedFix> Fixes;
    std::vector<TopNavReport> Reports;
    int Dropped = 0;    // impossible fixes left out
    QByteArray Rest;    // what stays in the receive buffer

    // Nothing is missing: every fix the header announced came (kept or
    // dropped as impossible) and no record broke off.
    bool Complete() const;
    // ... and without any fault reported: the one verdict on a transfer.
    // Fixes dropped as impossible leave it whole (the memo says how many).
    bool Whole() const;
};

// `nowUtc`: the present moment the fix times are measured against (the
// clock's when not given).
TopNavTransfer DecodeTopNavTransfer(const QByteArray &buffer, std::optional<rtl::TDateTime> nowUtc = std::nullopt);

// For the simulator, the fuzz seeds and the tests: `text` with its
// checksum (two upper-case hex digits of the exclusive or of its characters).
QByteArray TopNavWithChecksum(const QByteArray &text);
