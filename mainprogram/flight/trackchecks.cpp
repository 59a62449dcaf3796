/*
 * Checks a freshly read track and builds what the window should show: per-fix speeds, the mean
 * interval between fixes, time gaps and the ranges for the plot scales. The results come back as
 * view structs made of label texts and ordered lists of menu names to enable or show. All track
 * arrays are indexed from 1 to TrackPointCount. HalveTrackPoints thins the track and remaps every
 * fix index it is given. Both it and RunTrackChecks end by recomputing speeds with SpeedBerechnen
 * on the current arrays. The validation and text-line helpers only read the flight.
 */
#include "mainprogram/flight/trackchecks.h"

#include "mainprogram/flight/geodesy.h"
#include "platform/rtl.h"

#include <algorithm>
#include <cmath>

namespace {

// Changed marks the label as one the view sets, including the blank ones.
void setLabel(LabelUpdate &label, TrText text, LabelColor color)
{
    label.Changed = true;
    label.Text = std::move(text);
    label.Color = color;
}

TrText meanIntervalText(double seconds)
{
    return TrText()
        .tr(QStringLiteral("mittl. Datenrate"))
        .lit(QStringLiteral(": ") + rtl::FloatToStrFixed(seconds, 1) + u' ')
        .tr(QStringLiteral("sec je Punkt"));
}

// Entries keep the order in which they are pushed, so the same name can appear more than once.
// RunTrackChecks enables BerechnenMenu and then disables it again when no fix was read.
void enable(std::vector<MenuUpdate> &menus, const char *name, bool value)
{
    menus.push_back({QString::fromLatin1(name), value});
}

} // namespace

// Speed of fix i is the distance to the next valid fix j divided by the time between them, with
// times in days. Example: 0.2 km over 10 s gives hours = 10/86400*24 ≈ 0.00278 and a speed of 72
// km/h. An invalid fix copies the previous speed. The first and last fixes get 0. The search for j
// stops at n even when fix n is invalid.
void SpeedBerechnen(LoadedFlight &lf)
{
    const int n = lf.TrackPointCount;
    lf.TrackSpeed[1] = 0;
    lf.TrackSpeed[std::max(n, 0)] = 0;
    if (n < 3)
        return;
    // The loop reads index i + 1, so it stops at n - 1.
    for (int i = 2; i <= n - 1; ++i) {
        lf.TrackSpeed[i] = lf.TrackSpeed[i - 1];
        if (!lf.TrackValid[i])
            continue;
        if (lf.TrackTime[i] == lf.TrackTime[i + 1]) {
            lf.TrackSpeed[i] = 0;
            continue;
        }
        int j = i + 1;
        while (!lf.TrackValid[j] && j < n)
            ++j;
        const double hours = (lf.TrackTime[j] - lf.TrackTime[i]) * 24;
        // Fixes with the same time (an invalid one between them) have no speed.
        lf.TrackSpeed[i] = hours == 0
                               ? 0
                               : CentralAngle(lf.TrackLat[i], lf.TrackLon[i], lf.TrackLat[j], lf.TrackLon[j])
                                     * EarthRadiusKm / hours;
    }
}

double mdr(const LoadedFlight &lf)
{
    const int n = lf.TrackPointCount;
    if (n < 2)
        return 0;
    if (n <= MeanIntervalWholeTrack)
        return (lf.TrackTime[n] - lf.TrackTime[1]) / (n - 1) * rtl::SecsPerDay;
    return (lf.TrackTime[n - MeanIntervalEndsLeftOut] - lf.TrackTime[MeanIntervalEndsLeftOut])
           / (n - 2 * MeanIntervalEndsLeftOut) * rtl::SecsPerDay;
}

double GapSeconds(double days)
{
    // Days are turned into seconds rounded to whole milliseconds. This keeps the float error of
    // day-based times from tipping a gap over a whole-second threshold.
    return std::round(days * rtl::MSecsPerDay) / 1000.0;
}

GapScan ScanGaps(const uint8_t *used, const rtl::TDateTime *time, int from, int to)
{
    GapScan g;
    for (int i = from; i <= to; ++i) {
        // A gap counts only when both of its fixes are used. Otherwise it is 0 and can neither
        // count as long nor become the largest. The scan reads index to + 1.
        const double gap = used[i] && used[i + 1] ? time[i + 1] - time[i] : 0;
        if (GapSeconds(gap) > CountedGapSeconds)
            ++g.LongCount;
        // Strict comparison: among equal gaps, the earliest one is kept.
        if (gap > g.Largest) {
            g.Largest = gap;
            g.LargestIndex = i;
        }
    }
    return g;
}

double TimeGap(LoadedFlight &lf)
{
    // The scan starts at the latest of the auto start, the flight start and 1. It ends one before
    // the earlier of the flight end and the last fix, because each step reads the next fix.
    const GapScan g = ScanGaps(lf.TrackUsed.data(), lf.TrackTime.data(),
                               std::max({lf.AutoStartPoint, lf.FlightFirstPoint, 1}),
                               std::min(lf.FlightLastPoint, lf.TrackPointCount) - 1);
    lf.LongGapCount = g.LongCount;
    // The previous LargestGapIndex stays when the scan found no positive gap.
    if (g.LargestIndex > 0)
        lf.LargestGapIndex = g.LargestIndex;
    return g.Largest;
}

void ComputeTrackRanges(LoadedFlight &lf)
{
    lf.TrackAltHigh = 0;
    lf.TrackAltLow = TrackAltLowNone;
    lf.GroundHigh = 0;
    lf.SpeedScaleTop = 0;
    lf.VarioScaleTop = 0;
    lf.VarioScaleBottom = 0;
    const int n = lf.TrackPointCount;
    // RangeEdgeFixes fixes at each end are left out. A shorter track keeps the reset values.
    if (n < 2 * RangeEdgeFixes)
        return;
    for (int k = RangeEdgeFixes; k <= n - RangeEdgeFixes; ++k) {
        lf.TrackAltHigh = std::max(lf.TrackAltHigh, lf.TrackAlt[k]);
        // Altitudes of 0 or below do not lower the minimum.
        if (lf.TrackAlt[k] > 0)
            lf.TrackAltLow = std::min(lf.TrackAltLow, lf.TrackAlt[k]);
        lf.GroundHigh = std::max(lf.GroundHigh, lf.TrackGround[k]);
        const double dt = lf.TrackTime[k + 1] - lf.TrackTime[k];
        // Pairs with the same time are skipped, which avoids dividing by zero. Their altitude and
        // ground have already been counted.
        if (dt == 0)
            continue;
        // The speed scale is central angle per day, not km/h.
        const double speed = CentralAngle(lf.TrackLat[k], lf.TrackLon[k], lf.TrackLat[k + 1], lf.TrackLon[k + 1]) / dt;
        lf.SpeedScaleTop = std::max(lf.SpeedScaleTop, speed);
        const double vario = (lf.TrackAlt[k + 1] - lf.TrackAlt[k]) / (dt * rtl::SecsPerDay);
        lf.VarioScaleTop = std::max(lf.VarioScaleTop, vario);
        lf.VarioScaleBottom = std::min(lf.VarioScaleBottom, vario);
    }
}

AfterReadView RunTrackChecks(LoadedFlight &lf, const TrackReadResult &read)
{
    AfterReadView v;
    const int n = lf.TrackPointCount;

    // What the reader itself enables when it has read the file.
    enable(v.Enabled, "BerechnenMenu", true);
    if (read.Format == TrackFormat::Igc)
        enable(v.Enabled, "GoogleMapOpen", true);

    // The ranges are computed before any label, on the arrays as read.
    ComputeTrackRanges(lf);

    if (n == 0) {
        setLabel(v.Label1, TrText().tr(QStringLiteral("IGC-Datei enthält keine Daten")).lit(QStringLiteral("!!!")),
                 LabelColor::Red);
        enable(v.Enabled, "BerechnenMenu", false);
    } else {
        setLabel(v.Label1, TrText().lit(QString::number(n) + u' ').tr(QStringLiteral("Trackpunkte aus Datei gelesen")),
                 LabelColor::Unchanged);
    }

    // Labels 3 and 4 are blanked first, so nothing from an earlier flight is left. Label 3 later
    // gets its text directly and keeps FormColor.
    setLabel(v.Label3, TrText(), LabelColor::FormColor);
    setLabel(v.Label4, TrText(), LabelColor::FormColor);
    if (lf.InvalidFixCount > 0) {
        setLabel(v.Label4,
                 TrText()
                     .tr(QStringLiteral("Achtung"))
                     .lit(QStringLiteral(": ") + QString::number(lf.InvalidFixCount) + u' ')
                     .tr(QStringLiteral("unsichere Trackpunkte"))
                     .lit(QStringLiteral("!!")),
                 LabelColor::Red);
        v.Label4.MakeVisible = true;
    }
    if (lf.DroppedFixCount > 0) {
        setLabel(v.Label2,
                 TrText()
                     .tr(QStringLiteral("Achtung"))
                     .lit(QStringLiteral("! ") + QString::number(lf.DroppedFixCount) + u' ')
                     .tr(QStringLiteral("Punkte unberücksichtigt")),
                 LabelColor::Red);
    } else {
        setLabel(v.Label2, TrText(), LabelColor::Unchanged);
    }

    v.MeanInterval = mdr(lf);
    // A read that found no fix leaves nothing to halve or to save (also not
    // what an earlier flight left enabled).
    enable(v.Enabled, "Anzahlhalbieren1", n > 0 && v.MeanInterval <= HalvingMaxIntervalSeconds);
    if (n == 0)
        enable(v.Enabled, "IGCFilespeichernunter1", false);
    v.Label3.Text = meanIntervalText(v.MeanInterval);

    // The barogram view is reset to the whole track.
    lf.BaroViewFirst = 1;
    lf.BaroViewLast = n;

    if (n > 0) {
        v.LargestGap = TimeGap(lf);
        // The gap warning overwrites labels 1 and 2. The sparse-data warning below overwrites them
        // again, so it is the one shown when both apply.
        if (GapSeconds(v.LargestGap) > ReportedGapSeconds) {
            lf.LongGapFound = true;
            setLabel(v.Label1, TrText().tr(QStringLiteral("Lücke über 15 min in den Daten")), LabelColor::Red);
            setLabel(v.Label2, TrText().tr(QStringLiteral("Bei der Optimierung beachten")).lit(QStringLiteral("!")),
                     LabelColor::Red);
        }
        // Example: 30 long gaps in 100 fixes give a share of 0.3, which is compared with
        // SparseGapShare.
        if (static_cast<double>(lf.LongGapCount) / n > SparseGapShare) {
            setLabel(v.Label1, TrText().tr(QStringLiteral("Weniger als 1 Trackpunkt je Minute")), LabelColor::Red);
            setLabel(v.Label2, TrText().tr(QStringLiteral("Flug wird im OLC nicht gewertet")).lit(QStringLiteral("!")),
                     LabelColor::Red);
        }

        enable(v.Enabled, "ZeichnenMenu", true);
        v.EnableLayerMenus = true;
        for (const char *name : {"N3DPlot1", "Polardiagramme1", "Barogrammzeichnen1", "BraeunigerVario",
                                 "FlytecVario40XX", "BraeunigerIQone", "Statistik1", "Exportcsv1", "PruefeVALI1",
                                 "PruefeVALIonline1", "ExportiereDateiGoogleEarth1"})
            enable(v.Enabled, name, true);
        enable(v.Visible, "N3DPlotWelt1", true);
        enable(v.Enabled, "AnalysiereFRecords1", lf.FRecordCount() > 3);

        lf.DownloadedIgcFile.clear();
        // Speeds are computed after the gap scan, on the unthinned track.
        SpeedBerechnen(lf);
        enable(v.Enabled, "Neuzeichnen1", true);
    }

    // When the track has pressure altitude, the three vario entries are disabled after they were
    // enabled above, so the later entries come last in the list.
    if (lf.PressureAltMax == 0) {
        enable(v.Enabled, "DateiffnenBarogramm1", true);
    } else {
        for (const char *name : {"BraeunigerVario", "FlytecVario40XX", "BraeunigerIQone"})
            enable(v.Enabled, name, false);
    }
    enable(v.Enabled, "DateiffnenVergleichstracks", true);
    return v;
}

HalvingView HalveTrackPoints(LoadedFlight &lf, const std::vector<int *> &keepIndices)
{
    // The values of all indices are saved before anything else, the flight's own start, end and
    // auto start among them. Null pointers are saved as 0 and are never written.
    std::vector<int *> indices = keepIndices;
    indices.push_back(&lf.FlightFirstPoint);
    indices.push_back(&lf.FlightLastPoint);
    indices.push_back(&lf.AutoStartPoint);
    std::vector<int> oldValues;
    oldValues.reserve(indices.size());
    for (const int *p : indices)
        oldValues.push_back(p ? *p : 0);

    const int n = lf.TrackPointCount;
    if (n < 1) {
        HalvingView none;
        enable(none.Enabled, "Anzahlhalbieren1", false);
        return none;
    }
    // A fix named by any index is marked, so thinning never drops it.
    std::vector<uint8_t> named(static_cast<size_t>(n) + 2, 0);
    for (const int value : oldValues)
        if (value >= 1 && value <= n)
            named[value] = 1;

    std::vector<uint8_t> keep(static_cast<size_t>(n) + 1, 0);
    std::vector<int> newIndex(static_cast<size_t>(n) + 1, 0);
    int j = 0;
    // Every other fix is kept, except that a step of 1 lands on a marked next fix and the last
    // three fixes are all kept. Example n = 7: fixes 1, 3, 5, 6 and 7 are kept and become 1 to 5.
    for (int k = 1; k <= n;) {
        keep[k] = 1;
        newIndex[k] = ++j;
        k += k < n - 2 && !named[k + 1] ? 2 : 1;
    }
    // Only values within 1..n are remapped. Any other value is left as it was.
    for (size_t i = 0; i < indices.size(); ++i)
        if (indices[i] && oldValues[i] >= 1 && oldValues[i] <= n)
            *indices[i] = newIndex[oldValues[i]];

    // After Compact, TrackPointCount and the arrays hold only the kept fixes, so the view and the
    // speeds below are computed on the thinned track.
    lf.Compact(keep);
    lf.BaroViewFirst = 1;
    lf.BaroViewLast = lf.TrackPointCount;

    HalvingView v;
    const double interval = mdr(lf);
    // Halving stays enabled only while the new mean interval is at most HalvingMaxIntervalSeconds,
    // so repeated halving stops once fixes are far enough apart.
    enable(v.Enabled, "Anzahlhalbieren1", interval <= HalvingMaxIntervalSeconds);
    setLabel(v.Label1, TrText().lit(QStringLiteral("reduziert auf %1 Track-Punkte").arg(lf.TrackPointCount)),
             LabelColor::Unchanged);
    setLabel(v.Label3,
             TrText().lit(QStringLiteral("mittl. Datenrate: ") + rtl::FloatToStrFixed(interval, 1)
                          + QStringLiteral(" sec je Punkt")),
             LabelColor::Unchanged);
    SpeedBerechnen(lf);
    enable(v.Enabled, "IGCFilespeichernunter1", true);
    return v;
}

QString ExpectedValidationProgram(const LoadedFlight &lf)
{
    // A file without header lines names no maker: "VALI-.EXE".
    const QString first = lf.HeaderLines.isEmpty() ? QString() : lf.HeaderLines.first();
    // The three characters after the first character of the first header line form the program
    // name: a line "AXYZ1" gives "VALI-XYZ.EXE". Two makers are then mapped to another program.
    const QString program = QStringLiteral("VALI-") + first.mid(1, 3) + QStringLiteral(".EXE");
    if (program == QLatin1String("VALI-FLY.EXE"))
        return QStringLiteral("VALI-BRA.EXE");
    if (program == QLatin1String("VALI-XCM.EXE"))
        return QStringLiteral("VALI-XSY.EXE");
    return program;
}

ValidationView AfterValidation(const LoadedFlight &lf, bool valiValid, bool forceVali)
{
    ValidationView v;
    // The message is built only when the file failed validation and the force setting is on.
    // Otherwise only the save caption is set.
    if (valiValid || !forceVali) {
        v.OlcSaveCaption.tr(QStringLiteral("OLC File speichern unter"));
        return v;
    }
    v.OlcSaveCaption.tr(QStringLiteral("OLC Datei speichern blockiert, da IGC-Datei ungültig"));
    v.ShowMessage = true;
    const QString program = ExpectedValidationProgram(lf);
    TrText &m = v.Message;
    m.tr(QStringLiteral("Volantrix konnte die Gültigkeit des G-Records dieser IGC-Datei nicht verifizieren"))
        .lit(QStringLiteral(".\n\n"))
        .tr(QStringLiteral("Mögliche Gründe"))
        .lit(QStringLiteral(":\n  - "))
        .tr(QStringLiteral("Der G-Record fehlt, die Datei wurde manipuliert,..."))
        .lit(QStringLiteral("\n  - "))
        .tr(QStringLiteral("Fehler beim Auslesen des Geräts"))
        .lit(QStringLiteral("\n"));
    m.lit(QStringLiteral("  - ") + program + u' ').tr(QStringLiteral("ist nicht installiert")).lit(QStringLiteral("\n"));
    m.tr(QStringLiteral("Online Validierung auf FAI-Server nicht erfolgreich"))
        .lit(QStringLiteral("\n\n"))
        .tr(QStringLiteral("OLC-Datei kann deshalb nicht gespeichert werden"))
        .lit(QStringLiteral("!!\n"));
    return v;
}

int FixOfTextLine(const LoadedFlight &lf, int lineIndex)
{
    // Returns 0 when the index is out of range, the line is not a B record, or the track is empty.
    if (lineIndex < 0 || lineIndex >= lf.IgcTextLines.size())
        return 0;
    // The line's beginning only: a line of megabytes is not made whole.
    if (!lf.IgcTextLines.excerpt(lineIndex).startsWith(u'B'))
        return 0;
    const int n = lf.TrackPointCount;
    if (n < 1)
        return 0;
    // Line numbers rise with the fix index (thinning keeps the order), so
    // a bisection finds the fix; it ends after log2(N) steps whatever the
    // list holds.
    const auto first = lf.BRecordLineNumbers.begin() + 1;
    // BRecordLineNumbers holds 1-based line numbers from index 1, hence lineIndex + 1. Example:
    // numbers 5, 9, 12 and lineIndex 8 find position 1, which is fix 2. A line past the last B
    // record is clamped to fix n.
    const auto it = std::lower_bound(first, first + n, lineIndex + 1);
    return std::min(static_cast<int>(it - first) + 1, n);
}
