/*
 * Builds the entries of a track list from fixes in fix order. TrackEntries walks the fixes and
 * closes a run each time the track number changes, handing that run's track, fix count and
 * earliest and latest time to makeEntry, which formats the text and sets Enabled. A track number
 * that comes back after another track gives a second entry of its own.
 */
#include "mainprogram/instruments/trackentries.h"

#include "mainprogram/flight/translation.h"

#include <algorithm>

namespace {

// Start value later than any fix, as the entries are accumulated.
constexpr rtl::TDateTime NoStart = 1000000;

TrackEntry makeEntry(int track, int count, rtl::TDateTime start, rtl::TDateTime end, TrackEntryForm form)
{
    using Translate::T;
    TrackEntry e{QString(), track, count, start, end, count >= 2};
    e.Text = T(QStringLiteral("Track")) + QLatin1Char(' ') + QString::number(track) + QStringLiteral(": ");
    // Pads after the colon so that track numbers up to three digits line up: track 7 gets two
    // extra blanks, track 42 one, track 100 none.
    if (track < 10)
        e.Text += QLatin1Char(' ');
    if (track < 100)
        e.Text += QLatin1Char(' ');
    if (count < 2) {
        e.Text += QStringLiteral("  ") + T(QStringLiteral("kein gültiger Track"));
        return e;
    }
    e.Text += rtl::DateToStr(start) + QLatin1Char(' ') + rtl::TimeToStr(start) + QStringLiteral(" - ");
    if (form == TrackEntryForm::WithEndDate)
        e.Text += rtl::DateToStr(end) + QLatin1Char(' ');
    e.Text += rtl::TimeToStr(end) + QStringLiteral(" UTC ") + QString::number(count) + QLatin1Char(' ')
        + T(QStringLiteral("Punkte"));
    return e;
}

} // namespace

std::vector<TrackEntry> TrackEntries(const std::vector<TrackedTime> &fixes, TrackEntryForm form)
{
    std::vector<TrackEntry> entries;
    int current = 0;
    int count = 0;
    rtl::TDateTime start = NoStart, end = 0;
    for (const TrackedTime &f : fixes) {
        if (f.Track != current) {
            // Current 0 stands for "no run yet", so the first change of track emits nothing, and
            // fixes of track 0 at the start are counted into that run.
            if (current != 0)
                entries.push_back(makeEntry(current, count, start, end, form));
            current = f.Track;
            count = 0;
            start = NoStart;
            end = 0;
        }
        start = std::min(start, f.Time);
        end = std::max(end, f.Time);
        ++count;
    }
    // With WithEndDate an empty list still pushes one entry for track 0 with count 0, which
    // makeEntry turns into the disabled "kein gültiger Track" text.
    if (!fixes.empty() || form == TrackEntryForm::WithEndDate)
        entries.push_back(makeEntry(current, count, start, end, form));
    return entries;
}
