#pragma once
// The flight data of a Syride Sys'Nav and what the read-out makes of it.
//
// The instrument stores a flight ("Syride_datafile.srd") as an 8-byte header
// (firmware major, minor, start seconds since 1970, two bytes more) and one
// record per second, big-endian: every 60th record (0, 60, 120 ...) full,
// the others deltas subtracted from the record before. The expansion writes
// every record full ("Syride_datafile.sre"); the decoding turns that file
// into fixes; the IGC layout writes them with the TAS and SIU extensions
// (and LAD/LOD at centimetre resolution).
//
//   const SyrideExpansion e = ExpandSyrideFlight(srd, kind, startTime);
//   const SyrideDecoded d = DecodeSyrideFlight(e.Expanded, qne);
//   std::vector<TIgcFix> fixes; for (f : d.Fixes) fixes.push_back(SyrideIgcFix(f, prec));
//   WriteIgcFromFixes(SyrideIgcLayout(kind, serial, d.Version, prec), fixes);

#include "mainprogram/flight/igcrecords.h"   // TIgcFix
#include "platform/datetime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

constexpr int SyrideFileHeaderBytes = 8;
inline int SyrideFullRecordBytes(bool qne) { return qne ? 21 : 19; }
inline int SyrideDeltaRecordBytes(bool qne) { return qne ? 15 : 14; }

struct SyrideExpansion {
    QByteArray Expanded;     // the .sre file
    QStringList Lines;       // "Size of file: n", one line per record
    int Records = 0;
    bool Qne = false;        // the records carry a pressure altitude (by the file's version)
};
// `kind` the device kind, `startTime` the listed flight's start (seconds
// since 1970) for the record times of the lines. A file shorter than its
// header expands to nothing; the expansion stops before a record the file
// cannot hold.
SyrideExpansion ExpandSyrideFlight(const QByteArray &srd, int kind, quint32 startTime, bool withLines = true);

struct TSyrideFix {
    double Lat = 0;                // degrees
    double Lon = 0;
    rtl::TDateTime Time = 0;       // UTC
    int GpsAlt = 0;
    int PressureAlt = 0;           // 0 without pressure altitude
    quint8 Speed = 0;
    quint8 Satellites = 0;
    qint8 Temperature = 0;
    qint8 Climb = 0;               // five times the climb
};

// Whether a decoded fix can lie on the earth (fixplausibility.h), with the
// pressure altitude in the same range where the records carry one. Garbage
// in the flight memory decodes to fixes outside these.
bool SyrideFixPlausible(const TSyrideFix &fix, bool qne, rtl::TDateTime nowUtc);

struct SyrideDecoded {
    QString Version;               // "3.16"
    rtl::TDateTime Start = 0;
    quint16 HeaderRest = 0;        // bytes 6-7
    std::vector<TSyrideFix> Fixes; // the plausible ones
    QStringList Lines;             // "lat:... lon:... alt:..." of those
    int Dropped = 0;               // records that decoded to no plausible fix
    bool HasHeader = false;
};
// Decodes an expanded file; `qne` as the device reported. Fixes that are
// not plausible (SyrideFixPlausible, measured against `nowUtc`, the current
// time when not given) are counted, not kept.
SyrideDecoded DecodeSyrideFlight(const QByteArray &sre, bool qne, bool withLines = true,
                                 std::optional<rtl::TDateTime> nowUtc = std::nullopt);

// ---- IGC

// "HFFTYFRTYPE: ..." and "HFGPS: ..." of a device kind.
QString SyrideRecorderTypeLine(int kind);
QString SyrideReceiverLine(int kind);
IgcFileLayout SyrideIgcLayout(int kind, quint32 serial, const QString &version, bool centimetres);
// The writer's fix with "TAS" (3 digits) and "SIU" (2 digits).
TIgcFix SyrideIgcFix(const TSyrideFix &fix);
