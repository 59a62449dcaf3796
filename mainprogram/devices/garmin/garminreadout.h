#pragma once
// The second half of the Garmin read-out: the downloaded track log as the
// user chooses from it (tracks, then points and a time span) and the chosen
// points as the IGC file's fixes. Window-free; the window (formgps.h) only
// shows the texts and keeps the check marks.

#include "mainprogram/instruments/garmin/garminrecords.h"
#include "mainprogram/devices/igcfromfixes.h"

#include <QList>
#include <QSet>
#include <QString>
#include <vector>

// One run of stored points with the same track number.
struct GarminTrackRun {
    int Track = 0;   // track number (1-based; 0 for points before any track start)
    int First = 0;   // index of its first point in the store (0-based)
    int Count = 0;
};
QList<GarminTrackRun> GarminTrackRuns(const QList<GarminTrackPoint> &points);

// A track with fewer points cannot be chosen.
inline constexpr int GarminMinTrackPoints = 2;

// The entry of a track in the track list: number, header name or index,
// date, first and last time and point count, or "kein gültiger Track".
QString GarminTrackItemText(const GarminDecoder &decoder, const GarminTrackRun &run);

// Speed (km/h) at stored point `index` from the stored point before it;
// 9999.0 when the two are no more than GarminSameTimeDays apart.
inline constexpr double GarminSpeedOfSameTime = 9999.0;
double GarminPointSpeed(const QList<GarminTrackPoint> &points, int index);

// The entry of stored point `index` in the point list, as the `number`-th
// entry (1-based); the first entry has no speed.
QString GarminPointEntryText(const QList<GarminTrackPoint> &points, int index, int number);

// The stored points of the chosen tracks, in order: the points the point
// list shows, one entry each.
QList<int> GarminListedPoints(const QList<GarminTrackPoint> &points, const QSet<int> &tracks);

// The file's fixes: the listed points, each selected when its entry is
// ticked (`ticked` holds one flag per listed point).
std::vector<TIgcFix> GarminIgcFixes(const QList<GarminTrackPoint> &points, const QList<int> &listed,
                                    const QList<bool> &ticked);
// The file: "AXVT " + product text, dropped points reported, centimetre
// resolution (LAD/LOD) when asked.
IgcFileLayout GarminIgcLayout(const QString &productText, bool centimetres);
