#pragma once
// IGC files built from the fixes a device window downloaded.
//
// Every logger and variometer window that decodes fixes itself writes its
// flight the same way: the program's A, H, B and L records through the one
// save path of flightsave.h (header dialog, short file name, the G record
// of a whole flight, hand-over to the main window). A window describes only
// what is its own:
//
//   IgcFileLayout layout;
//   layout.ARecord = "AXVT Wintec WBT-201 " + serial;
//   std::vector<TIgcFix> fixes;
//   for (const TWintecFix &f : downloaded)          // Lat, Lon (radians), Time
//       fixes.push_back(IgcFixFrom(f));              // (UTC), PressureAlt, GnssAlt
//   const FlightSaveResult r = WriteIgcFromFixes(layout, fixes, verdict);
//   if (r.Status == FlightSaveStatus::Written)
//       Memo1 <- WrittenFileWords(r.Signed, T("IGC-Datei geschrieben mit G-Record")) + " " + r.FileName;
//
// The windows that list fixes for the user to drop some (MLR, Renschler,
// TopNav) keep TDownloadedFix lists and use the helpers further down, or
// the ready list of fixlistpanel.h.

#include "mainprogram/devices/flightsave.h"
#include "mainprogram/flight/igcrecords.h"   // TIgcFix, IgcDateLine, FormatIgcLatitude ...
#include "mainprogram/instruments/downloadedfix.h"
#include "platform/datetime.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

struct TIgcHeader;

// ---- Texts

// One blank for each condition that holds: the alignment of list entries.
QString AlignBlanks(std::initializer_list<bool> conditions);

// The B record of a fix (coordinates as FormatIgcLatitude and
// FormatIgcLongitude write them).
QString IgcFixBRecord(const TIgcFix &fix, bool ladLod = false, bool ladLodAfterExtensions = false);
// The proposed name of the first flight of a day: folder + last digit of the
// year + month and day characters + the pilot ID (to NextFreeIgcName).
QString IgcShortNameProposal(const QString &folder, rtl::TDateTime date, const QString &compId);

// Every line of the file before its security record. `now` is the local time
// of the download (the last L line); at least one fix must be selected.
QStringList IgcFromFixesLines(const IgcFileLayout &layout, const std::vector<TIgcFix> &fixes,
                              const TIgcHeader &header, rtl::TDateTime now);

// ---- The whole save

// The message when no fix is selected.
inline constexpr char NoFixSelectedText[] = "Keine Trackpunkte ausgewählt, keine IGC-Datei geschrieben";

// The selected fixes through the one save path (SaveDownloadedFlight): the
// header dialog (every field asked: the program signs this file), short
// file name from the first selected fix, file, signature for a whole
// flight, hand-over. No fix selected: the message, nothing else.
FlightSaveResult WriteIgcFromFixes(const IgcFileLayout &layout, const std::vector<TIgcFix> &fixes,
                                   TransferVerdict verdict = TransferVerdict::Whole);

// ---- Fixes of the listing windows (MLR, Log_it!, Renschler, TopNav)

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
