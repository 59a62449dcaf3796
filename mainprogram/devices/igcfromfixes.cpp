#include "mainprogram/devices/igcfromfixes.h"

#include "mainprogram/flight/formatters.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/igcfilenames.h"
#include "mainprogram/flight/igcrecords.h"
#include "mainprogram/flight/translation.h"
#include "platform/codepage.h"
#include "platform/prompt.h"
#include "platform/rtl.h"

#include <cmath>

namespace {

// One day in milliseconds. FixInTimeWindow uses it to split rounded millisecond counts into a day
// number and a time of day.
constexpr int64_t MsPerDay = 86400000;
// Two fixes closer than this (days, about 0.52 s) show an impossible speed.
constexpr double SameTimeDays = 0.000006;
// Returned instead of dividing by an interval close to zero.
constexpr double SpeedOfSameTime = 999.9;
// FlagRecordingStart and FlagValid test the same low bit of Flags: the non-TopNav windows read it
// as a recording start, while TopNav reads it as validity.
constexpr uint8_t FlagRecordingStart = 0x01;
constexpr uint8_t FlagValid = 0x01;
constexpr uint8_t Flag3D = 0x02;
constexpr uint8_t FlagMarked = 0x80;

// Index of the first selected fix, or -1 when none is selected; an empty list also gives -1.
int FirstSelected(const std::vector<TIgcFix> &fixes)
{
    for (size_t i = 0; i < fixes.size(); ++i)
        if (fixes[i].Selected)
            return static_cast<int>(i);
    return -1;
}

// Milliseconds since 1899-12-30 of a time, so that day and time of day are
// split from one rounded value.
int64_t TotalMs(rtl::TDateTime t)
{
    return rtl::Round(t * rtl::MSecsPerDay);
}

// Integer division rounded toward negative infinity, so a remainder taken with it stays in 0 ..
// b-1 for positive b. FloorDiv(-1, MsPerDay) is -1 where plain division gives 0, and -1 - (-1) *
// MsPerDay = 86399999 is the last millisecond of the day before.
int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

// Pads list columns. With {i < 10, i < 100, i < 1000, i < 10000}, i = 7 gets four blanks and i =
// 123 gets two, so both fill five characters with their digits.
QString AlignBlanks(std::initializer_list<bool> conditions)
{
    QString s;
    for (bool c : conditions)
        if (c)
            s += QLatin1Char(' ');
    return s;
}

QString IgcFixBRecord(const TIgcFix &fix, bool ladLod, bool ladLodAfterExtensions)
{
    return ladLod ? IgcBRecordLadLod(fix, ladLodAfterExtensions) : IgcBRecord(fix);
}

// Month and day pick characters by 1-based index from IgcFlightChars, so day 31 reads its 31st
// entry; the year keeps only its last digit.
QString IgcShortNameProposal(const QString &folder, rtl::TDateTime date, const QString &compId)
{
    int y, m, d;
    rtl::DecodeDate(date, y, m, d);
    return folder + QString::number(y % 10) + QLatin1Char(IgcFlightChars[m - 1])
           + QLatin1Char(IgcFlightChars[d - 1]) + compId;
}

QStringList IgcFromFixesLines(const IgcFileLayout &layout, const std::vector<TIgcFix> &fixes,
                              const TIgcHeader &header, rtl::TDateTime now)
{
    QStringList lines;
    const int first = FirstSelected(fixes);
    lines << layout.ARecord;
    // The date comes from the first selected fix and falls back to now only without one;
    // WriteIgcFromFixes builds lines only when a selected fix exists.
    lines << IgcDateLine(first >= 0 ? fixes[first].Time : now);
    lines << layout.DeviceHLines;
    if (layout.HeaderHLines)
        lines << layout.HeaderHLines(header);
    QStringList pilot = IgcPilotHLines(header, layout.HoDatumLine);
    // The extra lines go right after the first pilot H line, in their own order: entries a and b
    // take positions 1 and 2 and push the rest down.
    for (int i = 0; i < layout.LinesAfterPilot.size(); ++i)
        pilot.insert(1 + i, layout.LinesAfterPilot[i]);
    lines << pilot << layout.LinesAfterSite;
    if (layout.LadLod && !layout.LadLodAfterExtensions)
        lines << QString::fromLatin1(IgcLadLodIRecord);
    if (!layout.IRecord.isEmpty())
        lines << layout.IRecord;

    // Unselected fixes before the first selected one and after the last are
    // not reported.
    bool started = false;
    // Counts unselected fixes after the first selected one, reported and reset at the next
    // selected fix, so trailing unselected fixes never produce a line. For example, the selection
    // S U U S U reports 2 before the second S.
    int dropped = 0;
    for (const TIgcFix &fix : fixes) {
        if (!fix.Selected) {
            if (started)
                ++dropped;
            continue;
        }
        if (layout.ReportDroppedFixes && dropped > 0)
            lines << QStringLiteral("LXVT %1 Trackpoints removed by user").arg(dropped);
        dropped = 0;
        started = true;
        // A fix's own lines come before its B record and after any dropped-fixes line.
        lines << fix.LinesBefore;
        lines << IgcFixBRecord(fix, layout.LadLod, layout.LadLodAfterExtensions);
    }

    lines << IgcClosingLines(layout.ClosingPrefix, now);
    return lines;
}

FlightSaveResult WriteIgcFromFixes(const IgcFileLayout &layout, const std::vector<TIgcFix> &fixes,
                                   TransferVerdict verdict)
{
    // With no selected fix, only the message shows and nothing is saved.
    const int first = FirstSelected(fixes);
    if (first < 0) {
        rtl::ShowMessage(TranslateText(QString::fromLatin1(ProgramTextSection), QString::fromUtf8(NoFixSelectedText)));
        FlightSaveResult result;
        result.Status = FlightSaveStatus::NothingSelected;
        return result;
    }
    DownloadedFlight flight;
    flight.Verdict = verdict;
    flight.Date = fixes[first].Time;
    // The lambda holds layout and fixes by reference, so Build may only run while this call of
    // SaveDownloadedFlight is under way.
    flight.Build = [&](const TIgcHeader &header, rtl::TDateTime now) {
        return FlightFile{IgcFromFixesLines(layout, fixes, header, now)};
    };
    return SaveDownloadedFlight(flight);
}

// ---- The listing windows

IgcFileLayout DownloadedFixLayout(DownloadedFixWindow window, const QString &aRecord, int datumCode)
{
    // Only TopNav departs from the layout defaults: it writes no HO datum line, adds its own datum
    // H line for code 1, and uses a different closing prefix.
    IgcFileLayout layout;
    layout.ARecord = aRecord;
    layout.ReportDroppedFixes = true;
    if (window == DownloadedFixWindow::TopNav) {
        layout.HoDatumLine = false;
        if (datumCode == 1)
            layout.DeviceHLines << QStringLiteral("HFDTM100GPSDATUM: WGS-84");
        layout.ClosingPrefix = QStringLiteral("L   ");
    }
    return layout;
}

TIgcFix IgcFixFromDownloaded(TDownloadedFix &fix, DownloadedFixWindow window, bool selected)
{
    // Changes the caller's fix as well: 350 becomes -10, and values of 180 or below pass
    // unchanged.
    if (fix.Lon > 180)
        fix.Lon -= 360;
    TIgcFix f;
    f.Lat = fix.Lat * DegToRad;
    f.Lon = fix.Lon * DegToRad;
    f.Time = fix.Time;
    f.Selected = selected;
    // Each window fills only the altitudes its device reports; the other fields keep TIgcFix's
    // defaults, and only TopNav sets Valid.
    switch (window) {
    case DownloadedFixWindow::Mlr:
    case DownloadedFixWindow::LogIt:
        f.GnssAlt = fix.Alt;
        break;
    case DownloadedFixWindow::Renschler:
        f.PressureAlt = fix.Alt;
        break;
    case DownloadedFixWindow::TopNav:
        f.Valid = (fix.Flags & FlagValid) != 0;
        f.PressureAlt = fix.Alt;
        f.GnssAlt = fix.GpsAlt;
        break;
    }
    return f;
}

double DownloadedFixSpeed(const std::vector<TDownloadedFix> &fixes, int index)
{
    // Index 0 and indexes outside the list give 0, so the first entry has no speed.
    if (index <= 0 || index >= static_cast<int>(fixes.size()))
        return 0;
    const TDownloadedFix &a = fixes[index - 1];
    const TDownloadedFix &b = fixes[index];
    const double dt = b.Time - a.Time;
    if (std::fabs(dt) <= SameTimeDays)
        return SpeedOfSameTime;
    // Central angle times earth radius gives km, and dt is in days, so /24 yields km/h. For
    // example, 1 km in 10 s gives dt = 10/86400, which is 8640 km per day or 360 km/h.
    return CentralAngle(b.Lat * DegToRad, b.Lon * DegToRad, a.Lat * DegToRad, a.Lon * DegToRad) * EarthRadiusKm
           / dt / 24;
}

QString DownloadedFixEntryText(DownloadedFixWindow window, const std::vector<TDownloadedFix> &fixes, int index)
{
    const TDownloadedFix &fix = fixes[index];
    const int i = index + 1;
    QString s = QStringLiteral("Nr.") + AlignBlanks({i < 10, i < 100, i < 1000, i < 10000}) + QString::number(i)
                + QStringLiteral("  ") + rtl::DateTimeToStr(fix.Time);
    s += QStringLiteral("  N ") + FormatDegreesPadded(fix.Lat);
    s += QStringLiteral("  E ") + FormatDegreesPadded(fix.Lon);

    const double v = DownloadedFixSpeed(fixes, index);
    // The .95 thresholds follow rounding to a tenth: 9.96 shows as 10.0 and so gets two blanks,
    // not three. The first entry pads here too, although its speed is not shown.
    s += AlignBlanks({v < 9.95, v < 99.95, v < 999.95});
    if (i >= 2)
        s += QLatin1Char(' ') + rtl::FloatToStrFixed(v, 1, 6) + QStringLiteral(" km/h");

    int32_t h = fix.Alt;
    // TopNav uses the GPS altitude when the pressure altitude is 0. A height of 0 or less shows no
    // value but still pads with three blanks.
    if (window == DownloadedFixWindow::TopNav && h == 0)
        h = fix.GpsAlt;
    s += AlignBlanks({h < 10, h < 100, h < 1000});
    if (h > 0)
        s += QStringLiteral("  ") + QString::number(h) + QStringLiteral(" m ");

    if (window == DownloadedFixWindow::TopNav) {
        s += (fix.Flags & FlagValid) ? QStringLiteral("  C/S valid") : QStringLiteral("  invalid");
        s += (fix.Flags & Flag3D) ? QStringLiteral(" 3D") : QStringLiteral(" 2D");
        if (fix.Flags & FlagMarked)
            s += QStringLiteral(" Mark");
    } else {
        // The other windows keep a satellite count in the bits above the lowest four of Flags.
        // Only LogIt prints it, yet every one of them adds the blank for counts below 10.
        const int sats = fix.Flags >> 4;
        if (sats < 10)
            s += QLatin1Char(' ');
        if (window == DownloadedFixWindow::LogIt)
            s += QString::number(sats) + QStringLiteral(" Sats  ");
        if (fix.Flags & FlagRecordingStart)
            s += QStringLiteral(" Rec. start");
    }
    return s;
}

bool FixInTimeWindow(rtl::TDateTime fixTime, rtl::TDateTime start, rtl::TDateTime end, rtl::TDateTime day)
{
    // The start and end keep only their time of day, and the day argument only its date. Floor
    // division splits times before the epoch correctly too.
    const int64_t fixMs = TotalMs(fixTime);
    const int64_t fixDay = FloorDiv(fixMs, MsPerDay);
    const int64_t fixOfDay = fixMs - fixDay * MsPerDay;
    const int64_t startMs = TotalMs(start);
    const int64_t startOfDay = startMs - FloorDiv(startMs, MsPerDay) * MsPerDay;
    const int64_t endMs = TotalMs(end);
    const int64_t endOfDay = endMs - FloorDiv(endMs, MsPerDay) * MsPerDay;
    const int64_t dayIndex = FloorDiv(TotalMs(day), MsPerDay);
    // Start is exclusive and end inclusive. With the defaults, a fix at exactly 00:00:00.000 is
    // left out, and one at 23:59:59.700 (86399700 ms) lies past the end at 86399500 ms.
    return fixOfDay > startOfDay && fixOfDay <= endOfDay && fixDay == dayIndex;
}

rtl::TDateTime DefaultWindowStart()
{
    // Zero is midnight; FixInTimeWindow uses only its time of day.
    return 0;
}

rtl::TDateTime DefaultWindowEnd()
{
    return rtl::EncodeTime(23, 59, 59, 500);
}
