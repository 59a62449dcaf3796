/*
 * Turns the downloaded track points into the texts of the track and point lists and into the IGC
 * file's fixes and layout. GarminTrackRuns groups the stored points into runs of one track number,
 * and the track list is built from those runs. GarminListedPoints gives the store indices the
 * point list shows, and GarminIgcFixes pairs them, in that same order, with the list's check
 * marks.
 */
#include "mainprogram/devices/garmin/garminreadout.h"

#include "mainprogram/flight/formatters.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/translation.h"

#include <cmath>

using Translate::T;

QList<GarminTrackRun> GarminTrackRuns(const QList<GarminTrackPoint> &points)
{
    QList<GarminTrackRun> runs;
    for (int i = 0; i < points.size(); ++i) {
        // A run ends whenever the track number changes, so a number that comes back later gets a
        // second run: tracks 1,1,2,1 give (1,0,2), (2,2,1) and (1,3,1).
        if (runs.isEmpty() || runs.last().Track != points[i].Track)
            runs.append({points[i].Track, i, 0});
        ++runs.last().Count;
    }
    return runs;
}

QString GarminTrackItemText(const GarminDecoder &d, const GarminTrackRun &run)
{
    const int n = run.Track;
    QString s = T(QStringLiteral("Track")) + u' ' + QString::number(n) + QStringLiteral(": ") + AlignBlanks({n < 10, n < 100});
    // Names and indices are looked up at n - 1 because track numbers are 1-based; value() yields
    // an empty name or 0 for track 0 or a number past the list.
    if (d.TrackHeaderType == 310 || d.TrackHeaderType == 312)
        s += u' ' + d.TrackNames.value(n - 1);
    if (d.TrackHeaderType == 311)
        s += u' ' + QString::number(d.TrackIndices.value(n - 1));
    if (run.Count >= GarminMinTrackPoints) {
        const GarminTrackPoint &first = d.Points[run.First];
        const GarminTrackPoint &last = d.Points[run.First + run.Count - 1];
        s += u' ' + rtl::DateToStr(first.Time) + u' ' + rtl::TimeToStr(first.Time) + QStringLiteral(" - ")
            + rtl::TimeToStr(last.Time) + QStringLiteral(" UTC ") + QString::number(run.Count) + u' '
            + T(QStringLiteral("Punkte"));
    } else {
        s += QStringLiteral("  ") + T(QStringLiteral("kein gültiger Track"));
    }
    return s;
}

double GarminPointSpeed(const QList<GarminTrackPoint> &points, int index)
{
    if (index <= 0 || index >= points.size())
        return 0;
    const GarminTrackPoint &a = points[index - 1];
    const GarminTrackPoint &b = points[index];
    // Times are in days, so kilometres per day divided by 24 gives km/h: 1 km in one minute
    // (1/1440 day) gives 1 * 1440 / 24 = 60 km/h.
    const double dt = b.Time - a.Time;
    if (dt <= GarminSameTimeDays)
        return GarminSpeedOfSameTime;
    return CentralAngle(a.Latitude, a.Longitude, b.Latitude, b.Longitude) * EarthRadiusKm / dt / 24;
}

QString GarminPointEntryText(const QList<GarminTrackPoint> &points, int index, int number)
{
    const GarminTrackPoint &p = points[index];
    const int n = number;
    QString s = QStringLiteral("Nr.") + AlignBlanks({n < 10, n < 100, n < 1000, n < 10000}) + QString::number(n)
        + QStringLiteral("  ") + rtl::DateTimeToStr(p.Time) + QStringLiteral("   N ") + FormatRadiansPadded(p.Latitude)
        + QStringLiteral("   E ") + FormatRadiansPadded(p.Longitude);
    if (number > 1) {
        const double v = GarminPointSpeed(points, index);
        // The limits sit at .95 because of the rounding to one decimal: 9.96 prints as "10.0" and
        // so gets one blank fewer.
        s += AlignBlanks({v < 999.95, v < 99.95, v < 9.95}) + QString::number(v, 'f', 1) + QStringLiteral(" km/h");
    }
    const int h = p.Altitude;
    s += AlignBlanks({h < 10, h < 100, h < 1000});
    // The padding is always added, but the altitude only when it is above zero.
    if (h > 0)
        s += QStringLiteral("  ") + QString::number(h) + QStringLiteral(" m ");
    return s;
}

QList<int> GarminListedPoints(const QList<GarminTrackPoint> &points, const QSet<int> &tracks)
{
    QList<int> listed;
    for (int i = 0; i < points.size(); ++i)
        if (tracks.contains(points[i].Track))
            listed.append(i);
    return listed;
}

std::vector<TIgcFix> GarminIgcFixes(const QList<GarminTrackPoint> &points, const QList<int> &listed,
                                    const QList<bool> &ticked)
{
    std::vector<TIgcFix> fixes;
    fixes.reserve(size_t(listed.size()));
    for (int k = 0; k < listed.size(); ++k) {
        const GarminTrackPoint &p = points[listed[k]];
        TIgcFix f;
        f.Lat = p.Latitude;
        f.Lon = p.Longitude;
        f.Time = p.Time;
        f.GnssAlt = p.Altitude;
        // A listed point without a flag counts as not ticked.
        f.Selected = ticked.value(k, false);
        fixes.push_back(f);
    }
    return fixes;
}

IgcFileLayout GarminIgcLayout(const QString &productText, bool centimetres)
{
    IgcFileLayout layout;
    layout.ARecord = QStringLiteral("AXVT ") + productText;
    layout.ReportDroppedFixes = true;
    layout.LadLod = centimetres;
    return layout;
}
