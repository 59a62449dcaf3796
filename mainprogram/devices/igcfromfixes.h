#pragma once
// IGC files built from the fixes a device window downloaded.
//
// Every logger and variometer window that decodes fixes itself writes its
// flight the same way: the IGC header dialog, the short file name, the
// program's A, H, B and L records, the G record of the signer, and the
// hand-over to the main window (HandOverDownloadedIgc). A window describes
// only what is its own:
//
//   IgcFileLayout layout;
//   layout.ARecord = "AXVT Wintec WBT-201 " + serial;
//   std::vector<TIgcFix> fixes;
//   for (const TWintecFix &f : downloaded)          // Lat, Lon (radians), Time
//       fixes.push_back(IgcFixFrom(f));              // (UTC), PressureAlt, GnssAlt
//   const IgcFromFixesResult r = WriteIgcFromFixes(layout, fixes);
//   if (r.Status == IgcFromFixesStatus::Written)
//       Memo1 <- T("IGC-Datei geschrieben mit G-Record") + " " + r.FileName;
//
// The windows that list fixes for the user to drop some (MLR, Renschler,
// TopNav) keep TDownloadedFix lists and use the helpers further down, or
// the ready list of fixlistpanel.h.

#include "mainprogram/flight/igcrecords.h"   // IgcDateLine, FormatIgcLatitude ...
#include "platform/datetime.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

struct TIgcHeader;

// ---- The fix as the writer sees it

struct TIgcFix : IgcBFix {
    bool Selected = true;        // written; an unselected fix is left out
    QStringList LinesBefore;     // lines written before its B record (F records)
};

// The adapter for the fix types of the logger windows, which share the
// field names Lat, Lon (radians), Time (UTC), PressureAlt and GnssAlt.
template <class Fix>
TIgcFix IgcFixFrom(const Fix &fix)
{
    TIgcFix f;
    f.Lat = fix.Lat;
    f.Lon = fix.Lon;
    f.Time = fix.Time;
    f.PressureAlt = fix.PressureAlt;
    f.GnssAlt = fix.GnssAlt;
    return f;
}

// ---- What a window adds to the common file

struct IgcFileLayout {
    QString ARecord;                 // the whole first line, "AXVT ..."
    QStringList DeviceHLines;        // after HFDTE: firmware, hardware, datum ...
    // Device H lines that take values of the confirmed header (the pilot's
    // name), made once the dialog is answered; written after DeviceHLines.
    std::function<QStringList(const TIgcHeader &)> HeaderHLines;
    // "HODTM100GPSDATUM: WGS-84" between the competition-ID and class lines.
    bool HoDatumLine = true;
    QString IRecord;                 // empty: none
    // "LXVT n Trackpoints removed by user" where unselected fixes lie between
    // selected ones.
    bool ReportDroppedFixes = false;
    // Centimetre resolution: the LAD/LOD I record (before IRecord) and the
    // B records in that form (igcrecords.h).
    bool LadLod = false;
    // Of the two closing L lines (the dropped-fixes line keeps "LXVT ").
    QString ClosingPrefix = QStringLiteral("LXVT ");
};

// ---- Texts

// One blank for each condition that holds: the alignment of list entries.
QString AlignBlanks(std::initializer_list<bool> conditions);

// The B record of a fix (coordinates as FormatIgcLatitude and
// FormatIgcLongitude write them).
QString IgcFixBRecord(const TIgcFix &fix, bool ladLod = false);
// The proposed name of the first flight of a day: folder + last digit of the
// year + month and day characters + the pilot ID (to NextFreeIgcName).
QString IgcShortNameProposal(const QString &folder, rtl::TDateTime date, const QString &compId);

// Every line of the file before its security record. `now` is the local time
// of the download (the last L line); at least one fix must be selected.
QStringList IgcFromFixesLines(const IgcFileLayout &layout, const std::vector<TIgcFix> &fixes,
                              const TIgcHeader &header, rtl::TDateTime now);

// ---- The whole save

enum class IgcFromFixesStatus {
    Written,          // written, signed, handed over
    NothingSelected,  // no fix selected: a message, no file
    Cancelled,        // header dialog left without saving
    NoFreeName,       // all 31 names of the day taken: a message, no file
};
struct IgcFromFixesResult {
    IgcFromFixesStatus Status = IgcFromFixesStatus::Cancelled;
    QString FileName;   // full name of the file written
};

// The message when no fix is selected.
inline constexpr char NoFixSelectedText[] = "Keine Trackpunkte ausgewählt, keine IGC-Datei geschrieben";

// Header dialog (ShowIgcKonfig, with the approved-recorder flag cleared:
// the program signs this file itself, so every field is asked), short file
// name, file, signature (the key of the settings), hand-over. Clears
// DownloadedIgcFile once the dialog has been shown. A file that cannot be
// written or signed raises rtl::EInOutError; nothing is handed over then.
IgcFromFixesResult WriteIgcFromFixes(const IgcFileLayout &layout, const std::vector<TIgcFix> &fixes);

// ---- Fixes of the listing windows (MLR, Log_it!, Renschler, TopNav)

struct TDownloadedFix {
    double Lat = 0;              // degrees, north positive
    double Lon = 0;              // degrees, east positive; MLR and Renschler give 0 .. 360
    rtl::TDateTime Time = 0;     // UTC
    int32_t Alt = 0;             // metres: MLR GNSS, Renschler the instrument's, TopNav barometric
    int32_t GpsAlt = 0;          // TopNav: GPS altitude
    int32_t Number = 0;
    uint8_t Flags = 0;           // MLR/Renschler: satellites << 4, bit 0 recording start;
                                 // TopNav: bit 0 valid, bit 1 3D, bit 7 marked
};

enum class DownloadedFixWindow { Mlr, LogIt, Renschler, TopNav };

// The window's file: A record, datum line, closing L lines, dropped fixes
// reported. TopNav writes its datum line only for datum code 1 (WGS84).
IgcFileLayout DownloadedFixLayout(DownloadedFixWindow window, const QString &aRecord, int datumCode = 1);
// The writer's fix: a longitude above 180 degrees is folded into the west
// first, in the window's own list too.
TIgcFix IgcFixFromDownloaded(TDownloadedFix &fix, DownloadedFixWindow window, bool selected);

// The list entry of fix `index` (0-based) as the listing shows it, with the
// speed from the fix before.
QString DownloadedFixEntryText(DownloadedFixWindow window, const std::vector<TDownloadedFix> &fixes, int index);
// Speed in km/h from the fix before (0 for the first; 999.9 for two fixes
// less than about half a second apart).
double DownloadedFixSpeed(const std::vector<TDownloadedFix> &fixes, int index);

// The time window of the listing: a fix is kept when its time of day is
// later than the start (strictly), not later than the end, and it lies on
// the given day. Times compare in whole milliseconds.
bool FixInTimeWindow(rtl::TDateTime fixTime, rtl::TDateTime start, rtl::TDateTime end, rtl::TDateTime day);
// Default window: 00:00:00 to 23:59:59.500.
rtl::TDateTime DefaultWindowStart();
rtl::TDateTime DefaultWindowEnd();
