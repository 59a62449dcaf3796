#pragma once
// The track list of the GPS-logger windows (NAVIN/SkyTraq, MTK, Wintec): one
// entry per track of the decoded fixes, for the user to tick.
//
//   "Track 1:   10.09.2009 05:19:37 - 10.09.2009 05:37:37 UTC 217 Punkte"
//   "Track 7:     kein gültiger Track"          (fewer than 2 fixes: disabled)
//
// The track number is followed by blanks up to three digits. The Wintec form
// leaves out the date of the end ("05.01.2011 09:19:05 - 10:02:11 UTC ...").
// Texts are translated in the program's text section.

#include "platform/datetime.h"

#include <QString>
#include <vector>

struct TrackEntry {
    QString Text;
    int Track = 0;
    int Count = 0;
    rtl::TDateTime Start = 0;
    rtl::TDateTime End = 0;
    bool Enabled = false;    // a track of fewer than 2 fixes cannot be chosen
};

enum class TrackEntryForm {
    // Start and end date; a log without fixes gives one disabled entry for
    // track 0.
    WithEndDate,
    // End without its date; a log without fixes gives no entry.
    WithoutEndDate,
};

// The track number and time of one fix, in fix order.
struct TrackedTime {
    int Track = 0;
    rtl::TDateTime Time = 0;
};

std::vector<TrackEntry> TrackEntries(const std::vector<TrackedTime> &fixes,
                                     TrackEntryForm form = TrackEntryForm::WithEndDate);

// The entries of any fix list whose elements have `Track` and `Time`.
template <class Fix>
std::vector<TrackEntry> TrackEntries(const std::vector<Fix> &fixes, TrackEntryForm form = TrackEntryForm::WithEndDate)
{
    std::vector<TrackedTime> times;
    times.reserve(fixes.size());
    for (const Fix &f : fixes)
        times.push_back({int(f.Track), f.Time});
    return TrackEntries(times, form);
}
