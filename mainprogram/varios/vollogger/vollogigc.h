#pragma once
// The IGC file of one track the VolLogger downloaded.
//
// The logger writes IGC itself, so nothing is rebuilt: the file takes the
// logger's lines of the chosen track under its A record, keeps or drops its
// pilot and glider lines, adds the header lines it lacks from the IGC header
// dialog, and either keeps the logger's G record (the pilot's names kept) or
// drops it to be signed by the program.
//
//   const VolLogTrackList list = VolLogListTracks(state.Lines);
//   const VolLogIgcFile f = VolLogIgcLines(state.Lines, list, 2, keepNames, header, rtl::Now());
//   write f.Lines; if (f.SignBySystem) SignIgcFile(...);

#include "mainprogram/instruments/vollogger/vollogevaluation.h"

#include <QStringList>

struct TIgcHeader;

struct VolLogIgcFile {
    QStringList Lines;
    // The logger's G record was dropped (or there was none): the program
    // signs the file.
    bool SignBySystem = true;
};

// The file of track `track` (1-based) of the list. `now` is the local time
// of the closing L lines.
VolLogIgcFile VolLogIgcLines(const QStringList &lines, const VolLogTrackList &list, int track, bool keepNames,
                             const TIgcHeader &header, rtl::TDateTime now);

enum class VolLogSaveStatus {
    Written,        // written (signed by the program or with the logger's G record), handed over
    WrittenIncomplete,   // a track the download was cut in: written unsigned, handed over
    EmptyTrack,     // the track has no fix: nothing written
    Cancelled,      // the header dialog was left without saving
    NoFreeName,     // all 31 names of the day are taken
};
struct VolLogSaveResult {
    VolLogSaveStatus Status = VolLogSaveStatus::Cancelled;
    QString FileName;
};

// The whole save, through the one save path (flightsave.h): header dialog
// (only the fields outside the logger's signed header while the names are
// kept), short file name from the track's start, file, signature where
// needed, hand-over to the main window. A track the download was cut in is
// said to be so first and written without any G record, the logger's too.
// A file that cannot be written raises rtl::EInOutError.
VolLogSaveResult VolLogSaveTrack(const QStringList &lines, const VolLogTrackList &list, int track, bool keepNames);
