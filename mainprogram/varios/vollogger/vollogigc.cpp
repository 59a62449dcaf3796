#include "mainprogram/varios/vollogger/vollogigc.h"

#include "mainprogram/devices/flightsave.h"
#include "mainprogram/flight/igcheader.h"
#include "mainprogram/flight/igcrecords.h"
#include "platform/codepage.h"
#include "platform/rtl.h"


namespace {

constexpr char ClosingPrefix[] = "LXVT ";
// Lines of the logger's own upload protocol that do not belong in a file.
constexpr char SendTrkText[] = "SendTrk";

// The day names of the closing L line of a file the program signs, as the
// logger's files have always had them.
constexpr const char *DayNames[] = {"Sunday ", "Monday ", "Thuesday ", "Wednesday ",
                                    "Thursday ", "Friday ", "Saturday "};

QStringList ClosingLines(rtl::TDateTime now)
{
    return IgcClosingLines(QString::fromLatin1(ClosingPrefix), now,
                           QString::fromLatin1(DayNames[rtl::DayOfWeek(now) - 1]));
}

struct PresentFields {
    bool Pilot = false, GliderType = false, GliderId = false;
    bool CompetitionId = false, Datum = false, Class = false, Site = false;
};

bool Starts(const QString &line, const char *prefix)
{
    return line.startsWith(QLatin1String(prefix));
}

} // namespace

VolLogIgcFile VolLogIgcLines(const QStringList &lines, const VolLogTrackList &list, int track, bool keepNames,
                             const TIgcHeader &header, rtl::TDateTime now)
{
    VolLogIgcFile file;
    if (track < 1 || track > int(list.Tracks.size()))
        return file;
    const int n = int(lines.size());
    int i = list.Tracks[size_t(track - 1)].FirstLine;

    QStringList &out = file.Lines;
    out << list.ARecord;
    // The line after the track's own A record (its date) as it stands.
    if (++i < n)
        out << lines[i++];

    PresentFields has;
    for (; i < n && lines[i].startsWith(QLatin1String("HF")); ++i) {
        const QString &line = lines[i];
        const bool pilot = Starts(line, "HFPLT"), type = Starts(line, "HFGTY"), id = Starts(line, "HFGID");
        if (pilot || type || id) {
            if (!keepNames)
                continue;
            has.Pilot |= pilot;
            has.GliderType |= type;
            has.GliderId |= id;
        }
        has.Site |= Starts(line, "HFSIT");
        has.Datum |= Starts(line, "HFDTM");
        has.CompetitionId |= Starts(line, "HFCID");
        has.Class |= Starts(line, "HFCCL");
        out << line;
    }
    if (!has.Pilot)
        out << QStringLiteral("HOPLTPILOT: ") + header.IgcPilot;
    if (!has.GliderType)
        out << QStringLiteral("HOGTYGLIDERTYPE: ") + header.IgcGliderType;
    if (!has.GliderId)
        out << QStringLiteral("HOGIDGLIDERID: ") + header.IgcGliderId;
    if (!has.CompetitionId)
        out << QStringLiteral("HOCIDCOMPETITIONID: ") + header.IgcCompetitionId;
    if (!has.Datum)
        out << QStringLiteral("HODTM100GPSDATUM: WGS-84");
    if (!has.Class)
        out << QStringLiteral("HOCCLCOMPETITION CLASS: ") + header.IgcClass;
    if (!has.Site)
        out << QStringLiteral("HOSITSite: ") + header.IgcSite;

    int end = i;
    while (end < n && !lines[end].contains(QLatin1String("AXVT")))
        ++end;
    bool loggerG = false;
    for (int k = i; k < end && !loggerG; ++k)
        loggerG = lines[k].startsWith(QLatin1Char('G'));
    const bool keepG = keepNames && loggerG;
    // Before the logger's own G record the shared day names, else the
    // logger's own.
    const QStringList closing = keepG ? IgcClosingLines(QString::fromLatin1(ClosingPrefix), now) : ClosingLines(now);

    bool closed = false;
    for (; i < end; ++i) {
        const QString &line = lines[i];
        if (line.contains(QLatin1String(SendTrkText)))
            continue;
        if (line.startsWith(QLatin1Char('G'))) {
            if (!keepG)
                continue;
            // Once, before the whole security record: L lines between the
            // lines of a multi-line G record would break it.
            if (!closed)
                out << closing;
            closed = true;
        }
        out << line;
    }
    if (!keepG)
        out << closing;
    file.SignBySystem = !keepG;
    return file;
}

VolLogSaveResult VolLogSaveTrack(const QStringList &lines, const VolLogTrackList &list, int track, bool keepNames)
{
    VolLogSaveResult result;
    if (track < 1 || track > int(list.Tracks.size()))
        return result;
    const VolLogTrack &chosen = list.Tracks[size_t(track - 1)];
    if (chosen.FixCount == 0) {
        result.Status = VolLogSaveStatus::EmptyTrack;
        return result;
    }

    // A track the download was cut in is no whole flight: nobody's signature
    // vouches for it.
    DownloadedFlight flight;
    flight.Verdict = chosen.Incomplete ? TransferVerdict::Incomplete : TransferVerdict::Whole;
    flight.Date = chosen.Start;
    // With the logger's names kept its G record stays: the dialog offers
    // only the fields outside the signed header.
    flight.ApprovedRecorder = keepNames;
    flight.Build = [&](const TIgcHeader &header, rtl::TDateTime now) {
        const VolLogIgcFile file = VolLogIgcLines(lines, list, track, keepNames, header, now);
        return FlightFile{file.Lines, !file.SignBySystem};
    };
    const FlightSaveResult saved = SaveDownloadedFlight(flight);
    switch (saved.Status) {
    case FlightSaveStatus::Written:
        result.Status = saved.Signed ? VolLogSaveStatus::Written : VolLogSaveStatus::WrittenIncomplete;
        result.FileName = saved.FileName;
        break;
    case FlightSaveStatus::NoFreeName:
        result.Status = VolLogSaveStatus::NoFreeName;
        break;
    case FlightSaveStatus::NothingSelected:
    case FlightSaveStatus::Cancelled:
        break;
    }
    return result;
}
