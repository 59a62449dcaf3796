/*
 * Scores one flight against the competition task. scoreFixes finds the last fix before the stop
 * time and then walks the task points in order for the fix that reaches each. From these it
 * derives the speed-section crossings, the missing distance to the first unreached point, and free
 * distance. It then adds the cats-cradle or optimised-turnpoint result. All results go into the
 * CompetitionState, which resetResults clears first. A TaskScoringRun carries the speed-section
 * start and the goal-field flag back. TaskReport turns that state and run into coloured lines, so
 * its text reflects the last ScoreTask. Fixes are indexed from 1.
 */
#include "mainprogram/competition/taskscoring.h"

#include "mainprogram/competition/taskoptimised.h"
#include "mainprogram/flight/formatters.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/geodata/airspaces.h"   // CrossProduct3
#include "platform/rtl.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {

// Half a second: a fix this close after the stop time still counts.
constexpr double StopTimeTolerance = 0.000006;
// Start value of the closest approach, larger than any angle.
constexpr double NoApproach = 999999;
const QString Section2 = QStringLiteral("Volantrix2");

double radiusAngle(const TTurnpoint &tp)
{
    // The radius in metres becomes km (× 0.001) and is then divided by the earth's radius in km,
    // giving radians.
    return tp.Radius / EarthRadiusKm * 0.001;
}

struct Fixes {
    const ScoringFixes &f;
    // This is a view over the fix arrays; the angles are central angles in radians.
    double angleTo(const TTurnpoint &tp, int i) const { return CentralAngle(tp.Wpt.Lat, tp.Wpt.Lon, f.Lat[i], f.Lon[i]); }
    TLatLon at(int i) const { return {f.Lat[i], f.Lon[i]}; }
    // Linear in time between fixes i - 1 and i (fraction 0 .. 1).
    TLatLon between(int a, int b, double t) const
    {
        // The interpolation is linear in latitude and longitude, not along the great circle.
        return {f.Lat[a] + t * (f.Lat[b] - f.Lat[a]), f.Lon[a] + t * (f.Lon[b] - f.Lon[a])};
    }
};

// Where between two fixes a cylinder's edge was crossed: d1, d2 the angles of
// the two fixes to the centre. Kept within 0 .. 1 (a fix on the edge, or two
// fixes at the same distance, give the later fix).
double crossingFraction(double d1, double d2, double r)
{
    // Example: d1 = 0.012, d2 = 0.008, r = 0.010 gives (0.002) / (0.004) = 0.5. When d1 equals d2
    // the division is not finite, and 1 is returned.
    const double f = (d1 - r) / (d1 - d2);
    if (!std::isfinite(f))
        return 1;
    return std::clamp(f, 0.0, 1.0);
}

double legKm(const CompetitionState &s, int a, int b)
{
    const TTurnpoint &p = s.TaskPoints[a];
    const TTurnpoint &q = s.TaskPoints[b];
    // Under the shortest method the legs run between touch points; otherwise they run between
    // centres.
    if (s.TaskMethod == MethodShortest)
        return CentralAngle(p.TouchLat, p.TouchLon, q.TouchLat, q.TouchLon) * EarthRadiusKm;
    return CentralAngle(p.Wpt.Lat, p.Wpt.Lon, q.Wpt.Lat, q.Wpt.Lon) * EarthRadiusKm;
}

double centreKm(const CompetitionState &s, int a, int b)
{
    const TTurnpoint &p = s.TaskPoints[a];
    const TTurnpoint &q = s.TaskPoints[b];
    return CentralAngle(p.Wpt.Lat, p.Wpt.Lon, q.Wpt.Lat, q.Wpt.Lon) * EarthRadiusKm;
}

void resetResults(CompetitionState &s, int n)
{
    s.ResultStatus = QStringLiteral("LO");
    s.SsCrossIdx = s.EsCrossIdx = s.FreeDistIdx = 0;
    s.SsCrossTime = s.EsCrossTime = 0;
    s.SsCrossPos = s.EsCrossPos = {};
    s.FreeDistKm = 0;
    s.ResultDistance = 0;
    s.ResultSsTime = s.ResultEsTime = 0;
    // One slot per task point, 1 .. n, so index k is always valid for k ≤ n.
    s.TaskReachedIdx.assign(static_cast<size_t>(n) + 1, 0);
    s.TaskReachedTp.assign(1, 0);
    s.MissingDistance = 0;
    s.NextTpIdx = 0;
    // A value of 1 matches the default of OptimisedRoute when nothing was found.
    s.OptTp1Idx = s.OptTp2Idx = s.OptTp3Idx = s.OptTp4Idx = 1;
    s.TaskReachedCount = 0;
    s.ResultLat = s.ResultLon = 0;
    s.ResultTurnpointsReached = 0;
    s.TakeoffIdx = 0;
    s.TaskLastPoint = 0;
}

// Free distance of types 2 and 3 beyond the last task point.
void freeDistance(CompetitionState &s, const Fixes &x, int L)
{
    const int n = s.TaskPointCount;
    s.FreeDistKm = 0;
    // Free distance counts only once the last task point has been reached.
    if (n < 1 || s.TaskReachedIdx[n] == 0)
        return;
    const TTurnpoint &last = s.TaskPoints[n];
    // For the course type, the distance from the last point is multiplied by the cosine of its
    // angle to TaskCourse (radians). For example, a fix 10 km out at 60° off course counts 5 km.
    const bool projected = s.TaskType == TaskFreeDistanceCourse;
    // The closing time of the last point limits the scan only for the unprojected type.
    const bool closes = !projected && last.CloseTime != 0;
    const double closeAt = last.CloseTime + s.TaskDateUtc;
    double best = 0;
    for (int i = s.TaskReachedIdx[n]; i <= L; ++i) {
        if (closes && x.f.Time[i] > closeAt)
            break;
        double v = x.angleTo(last, i);
        if (projected)
            v *= std::cos(BearingDeg(last.Wpt.Lat, last.Wpt.Lon, x.f.Lat[i], x.f.Lon[i]) * DegToRad - s.TaskCourse);
        if (v > best) {
            best = v;
            s.FreeDistIdx = i;
        }
    }
    s.FreeDistKm = best * EarthRadiusKm;
    // Free distance is added on top of the task distance already summed by scoreFixes.
    s.ResultDistance += s.FreeDistKm;
}

// "Cats cradle": the task points in any order, then free distance.
void catsCradle(CompetitionState &s, const Fixes &x, int L)
{
    const int n = s.TaskPointCount;
    s.ResultDistance = 0;
    s.NextTpIdx = 0;
    s.TaskReachedCount = 1;
    // Without task point 1 reached the route still starts at task point 1.
    const int first = s.TaskReachedIdx.size() > 1 ? s.TaskReachedIdx[1] : 0;
    s.TaskReachedIdx.assign({0, first});
    s.TaskReachedTp.assign({0, 1});
    // For each fix the points are tried in order. A point is recorded only when it differs from
    // the last one recorded, so staying inside one cylinder adds a single entry.
    for (int i = first + 1; i <= L; ++i)
        for (int j = 2; j <= n; ++j) {
            if (x.angleTo(s.TaskPoints[j], i) >= radiusAngle(s.TaskPoints[j]))
                continue;
            if (j == s.TaskReachedTp[s.TaskReachedCount])
                continue;
            ++s.TaskReachedCount;
            s.TaskReachedIdx.push_back(i);
            s.TaskReachedTp.push_back(j);
        }
    // Each task point keeps its first visit.
    for (int a = 1; a < s.TaskReachedCount; ++a)
        for (int b = a + 1; b <= s.TaskReachedCount;) {
            if (s.TaskReachedTp[b] == s.TaskReachedTp[a]) {
                s.TaskReachedTp.erase(s.TaskReachedTp.begin() + b);
                s.TaskReachedIdx.erase(s.TaskReachedIdx.begin() + b);
                --s.TaskReachedCount;
            } else {
                ++b;
            }
        }
    // The distance runs centre to centre in the order the points were first visited.
    for (int k = 2; k <= s.TaskReachedCount; ++k)
        s.ResultDistance += centreKm(s, s.TaskReachedTp[k - 1], s.TaskReachedTp[k]);
    const TTurnpoint &from = s.TaskPoints[s.TaskReachedTp[s.TaskReachedCount]];
    double best = 0;
    // Free distance is measured from the centre of the last visited point, starting at the fix
    // that visited it.
    for (int i = std::max(1, s.TaskReachedIdx[s.TaskReachedCount]); i <= L; ++i) {
        const double v = x.angleTo(from, i);
        if (v > best) {
            best = v;
            s.FreeDistIdx = i;
        }
    }
    s.FreeDistKm = best * EarthRadiusKm;
    s.ResultDistance += s.FreeDistKm;
}

void optimisedTurnpoints(CompetitionState &s, TaskScoringRun &run, const Fixes &x, int L,
                         const TaskScoringOptions &options)
{
    s.TaskReachedCount = 1;
    s.NextTpIdx = 0;
    OptimisedSearch search;
    search.TaskType = s.TaskType;
    search.TaskPoint1 = {s.TaskPoints[1].Wpt.Lat, s.TaskPoints[1].Wpt.Lon};
    search.ReachedTp1 = s.TaskReachedIdx[1];
    search.Last = L;
    search.TakeoffIdx = s.TakeoffIdx;
    search.Threads = options.Threads;
    search.Progress = options.Progress;
    // Only Tp[1 .. legs] are read below; route.Sum is not used, and the distance is recomputed
    // unrounded from the chosen fixes.
    const OptimisedRoute route = SearchOptimisedRoute(x.f, search);
    s.OptTp1Idx = route.Tp[1];
    s.OptTp2Idx = route.Tp[2];
    s.OptTp3Idx = route.Tp[3];
    s.OptTp4Idx = route.Tp[4];

    // Out and return has 2 legs, two optimised turnpoints have 3, and three have 4.
    const int legs = s.TaskType == TaskOutAndReturn ? 2 : s.TaskType == TaskTwoOptimised ? 3 : 4;
    const TTurnpoint &tp1 = s.TaskPoints[1];
    double angle = x.angleTo(tp1, route.Tp[1]);
    for (int k = 2; k <= legs; ++k) {
        const int a = route.Tp[k - 1], b = route.Tp[k];
        angle += CentralAngle(x.f.Lat[a], x.f.Lon[a], x.f.Lat[b], x.f.Lon[b]);
    }
    s.ResultDistance = angle * EarthRadiusKm;

    // Landed in the goal field: a task of exactly two points.
    if (s.TaskPointCount == 2) {
        const TTurnpoint &goal = s.TaskPoints[2];
        // The search for the goal field starts at Tp[2] for out and return and at Tp[3] otherwise.
        // Out and return searches up to the last recorded fix, beyond the stop-time limit L.
        const int from = s.TaskType == TaskOutAndReturn ? route.Tp[2] : route.Tp[3];
        const int to = s.TaskType == TaskOutAndReturn ? x.f.Count : L;
        for (int i = std::max(from, 1); i <= to; ++i)
            if (x.angleTo(goal, i) <= radiusAngle(goal)) {
                run.GoalFieldReached = true;
                break;
            }
    }
}

TaskScoringRun scoreFixes(CompetitionState &s, const ScoringFixes &f, const TaskScoringOptions &options)
{
    TaskScoringRun run;
    run.ScoredPointCount = f.Count;
    // n is clamped so TaskPoints[n] exists.
    const int n = std::clamp(s.TaskPointCount, 0, static_cast<int>(s.TaskPoints.size()) - 1);
    resetResults(s, n);
    const Fixes x{f};
    // A fix counts only when its time is before this moment.
    const double stopAt = s.TaskStopTime + s.TaskDateUtc + StopTimeTolerance;

    // The last scorable fix.
    int L = 0;
    // The search scans back from the earlier of Count and LastPoint. L stays 0 when no fix lies
    // before the stop time.
    for (int i = std::min(f.Count, f.LastPoint); i >= 1; --i)
        if (f.Time[i] < stopAt) {
            L = i;
            break;
        }
    s.TaskLastPoint = L;

    // The task points in order.
    int P = 0;
    double course = 0;
    for (int k = 1; k <= n; ++k) {
        const TTurnpoint &tp = s.TaskPoints[k];
        // The course is the bearing in degrees from the previous centre; for point 1 it stays 0.
        if (k > 1)
            course = BearingDeg(s.TaskPoints[k - 1].Wpt.Lat, s.TaskPoints[k - 1].Wpt.Lon, tp.Wpt.Lat, tp.Wpt.Lon);
        const double r = radiusAngle(tp);
        // The goal line runs across the incoming course, one radius to each side of the centre.
        // The line test below uses these ends, so a line point uses the line of the latest end of
        // speed section at or before it.
        if (tp.Kind == KindSsEnd) {
            s.GoalLineA = DestinationPoint(tp.Wpt.Lat, tp.Wpt.Lon, r, (course - 90) * DegToRad);
            s.GoalLineB = DestinationPoint(tp.Wpt.Lat, tp.Wpt.Lon, r, (course + 90) * DegToRad);
        }
        if (k == 1)
            P = std::max(f.FirstPoint, 1);
        else
            P = std::max(P, *std::max_element(s.TaskReachedIdx.begin(), s.TaskReachedIdx.end()));

        int crossedAt = 0;   // line: the fix before the line
        if (P <= L) {
            int i = P;
            for (; i <= L; ++i) {
                if (x.angleTo(tp, i) > r)
                    continue;
                if (tp.OpenTime != 0 && tp.OpenTime + s.TaskDateUtc > f.Time[i])
                    continue;
                if (tp.CloseTime != 0 && f.Time[i] > tp.CloseTime + s.TaskDateUtc)
                    continue;
                if (tp.Shape == ShapeLine) {
                    // The crossing test needs fix i + 1, which may lie beyond L.
                    if (i + 1 > f.Count)
                        continue;
                    // The line counts as crossed when the sign of the cross product goes from
                    // negative at i to non-negative at i + 1. The point is then reached at i + 1.
                    if (CrossProduct3(s.GoalLineA, s.GoalLineB, x.at(i)) < 0
                        && CrossProduct3(s.GoalLineA, s.GoalLineB, x.at(i + 1)) >= 0) {
                        s.TaskReachedIdx[k] = i + 1;
                        crossedAt = i;
                        break;
                    }
                    continue;
                }
                s.TaskReachedIdx[k] = i;
                break;
            }
            if (i > L) {
                // P = L + 1 leaves every later point unsearched, so TaskReachedCount ends at the
                // last of the consecutive points reached.
                P = L + 1;
            } else {
                P = i;
                s.TaskReachedCount = k;
            }
        }

        if (s.TaskReachedIdx[k] > 0 && tp.Shape == ShapeLine) {
            // The end of the speed section on the line.
            const int i = crossedAt;
            const double c2 = BearingDeg(s.GoalLineB.Lat, s.GoalLineB.Lon, s.GoalLineA.Lat, s.GoalLineA.Lon);
            auto offset = [&](int p) {
                // This is the signed distance of a fix from the line: sin(bearing difference) ×
                // distance. t is where it crosses zero. For example, h1 = -0.002 and h2 = 0.006
                // give t = 0.25.
                return std::sin((BearingDeg(s.GoalLineB.Lat, s.GoalLineB.Lon, f.Lat[p], f.Lon[p]) - c2) * DegToRad)
                       * CentralAngle(s.GoalLineB.Lat, s.GoalLineB.Lon, f.Lat[p], f.Lon[p]);
            };
            const double h1 = offset(i), h2 = offset(i + 1);
            double t = -h1 / (h2 - h1);
            t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 1.0;
            s.EsCrossTime = f.Time[i] + t * (f.Time[i + 1] - f.Time[i]);
            s.EsCrossPos = x.between(i, i + 1, t);
            s.EsCrossIdx = i + 1;
        } else if (s.TaskReachedIdx[k] > 0 && tp.Kind == KindSsEnd) {
            // The end of the speed section on the cylinder.
            const int i = s.TaskReachedIdx[k];
            // Interpolating needs a previous fix; at fix 1 the fix itself is used.
            if (i >= 2) {
                const double t = crossingFraction(x.angleTo(tp, i - 1), x.angleTo(tp, i), r);
                s.EsCrossTime = f.Time[i - 1] + (f.Time[i] - f.Time[i - 1]) * t;
                s.EsCrossPos = x.between(i - 1, i, t);
            } else {
                s.EsCrossTime = f.Time[i];
                s.EsCrossPos = x.at(i);
            }
            s.EsCrossIdx = i;
        }

        // The distance along the task; the leg to the first missing point
        // counts whole here and the rest is taken off below.
        if (k > 1 && s.TaskReachedIdx[k - 1] > 0)
            s.ResultDistance += legKm(s, k - 1, k);
    }

    // Point 1 is not counted as a turnpoint reached.
    s.ResultTurnpointsReached = std::max(0, s.TaskReachedCount - 1);
    const bool completed = n > 0 && s.TaskReachedIdx[n] > 0;

    if (n > 0 && !completed) {
        for (int k = 1; k <= n; ++k)
            if (s.TaskReachedIdx[k] == 0) {
                s.NextTpIdx = k;
                break;
            }
        const TTurnpoint &next = s.TaskPoints[s.NextTpIdx];
        // This is the fix at which the last reached point was reached, or 0 when none was.
        const int lastFix = s.TaskReachedCount > 0 ? s.TaskReachedIdx[s.TaskReachedCount] : 0;
        const TTurnpoint &lastTp = s.TaskPoints[n];
        const double closeAt = lastTp.CloseTime + s.TaskDateUtc;
        double best = NoApproach;
        // The closest approach to the first unreached point is searched after that fix, ending at
        // the last point's closing time when one is set.
        for (int i = lastFix + 1; i <= L; ++i) {
            if (lastTp.CloseTime != 0 && f.Time[i] > closeAt)
                break;
            const double a = x.angleTo(next, i);
            if (a < best) {
                best = a;
                s.TaskLastPoint = i;
            }
        }
        if (L > 0) {
            if (best == NoApproach) {
                // Nothing left to examine: the pilot is where he reached the
                // last point (or at his first fix).
                const int at = std::clamp(lastFix, 1, L);
                best = x.angleTo(next, at);
                s.TaskLastPoint = at;
            }
            // The missing distance is in metres to the cylinder edge. For example, a closest
            // approach of 3.2 km with a 400 m radius leaves 2800 m.
            s.MissingDistance = best * EarthRadiusKm * 1000 - next.Radius;
            // Under the centre method the leg counted whole above ends at the centre, so the full
            // distance to the centre is removed. Otherwise only the part outside the cylinder is
            // removed.
            if (s.TaskMethod == MethodCentres)
                s.ResultDistance -= (next.Radius + s.MissingDistance) / 1000;
            else
                s.ResultDistance -= s.MissingDistance / 1000;
            s.ResultLat = f.Lat[s.TaskLastPoint];
            s.ResultLon = f.Lon[s.TaskLastPoint];
        }
    }

    if (s.TaskType == TaskFreeDistance || s.TaskType == TaskFreeDistanceCourse)
        freeDistance(s, x, L);

    // The take-off window: both limits always apply to task point 1.
    if (n >= 1) {
        const TTurnpoint &tp1 = s.TaskPoints[1];
        // The take-off is the first fix inside task point 1's cylinder within its window; the scan
        // stops before L.
        for (int i = std::max(f.FirstPoint, 1); i < L; ++i)
            if (tp1.OpenTime + s.TaskDateUtc <= f.Time[i] && f.Time[i] <= tp1.CloseTime + s.TaskDateUtc
                && x.angleTo(tp1, i) <= radiusAngle(tp1)) {
                s.TakeoffIdx = i;
                break;
            }
    }
    // Without a take-off, the speed section, the type-specific results and GOAL are skipped, and
    // the status stays "LO".
    if (s.TakeoffIdx == 0)
        return run;

    // The start of the speed section; a later start point overwrites.
    for (int k = 1; k <= n; ++k) {
        const TTurnpoint &tp = s.TaskPoints[k];
        if (tp.Kind != KindSsStart || s.TaskReachedIdx[k] <= 0)
            continue;
        const double r = radiusAngle(tp);
        const int a = s.TaskReachedIdx[k];
        // Starts are searched from the fix that reached this point up to the fix of the next
        // point, or up to L.
        const int nextFix = k + 1 <= n ? s.TaskReachedIdx[k + 1] : 0;
        const int b = nextFix > 0 ? std::min(nextFix, L) : L;
        // There is no break, so the last crossing in the window is the one kept.
        for (int j = std::max(a, 2); j <= b; ++j) {
            const double d1 = x.angleTo(tp, j - 1);
            const double d2 = x.angleTo(tp, j);
            const bool start = s.TaskStartOnEntry ? (d1 > r && d2 <= r) : (d1 <= r && d2 > r);
            if (!start)
                continue;
            const double t = crossingFraction(d1, d2, r);
            s.SsCrossIdx = j;
            s.SsCrossTime = f.Time[j - 1] + (f.Time[j] - f.Time[j - 1]) * t;
            s.SsCrossPos = x.between(j - 1, j, t);
        }
        // Start gates: the latest gate at or before the crossing.
        if (tp.StartInterval > 0)
            for (int g = tp.StartGateCount - 1; g >= 0; --g) {
                // Gates open OpenTime plus g × StartInterval minutes (1440 per day). With gates at
                // 12:00, 12:15, 12:30 and 12:45, a crossing at 12:20 becomes 12:15. A crossing
                // before every gate is left unchanged.
                const double gate = s.TaskDateUtc + tp.OpenTime + tp.StartInterval * g / 1440.0;
                if (s.SsCrossTime >= gate) {
                    s.SsCrossTime = gate;
                    break;
                }
            }
        // Other types take the earlier of the crossing and the point's opening time.
        if (s.TaskType == TaskSpeedrun)
            run.SpeedSectionStart = s.SsCrossTime + s.TaskUtcOffset;
        else
            run.SpeedSectionStart = std::min(s.SsCrossTime + s.TaskUtcOffset, s.TaskDateUtc + s.TaskUtcOffset + tp.OpenTime);
    }

    switch (s.TaskType) {
    case TaskCatsCradle: catsCradle(s, x, L); break;
    case TaskOutAndReturn:
    case TaskTwoOptimised:
    case TaskThreeOptimised:
        if (n >= 1)
            optimisedTurnpoints(s, run, x, L, options);
        break;
    default: break;
    }

    // The timed result of a race to goal and a speed run.
    if (s.TaskType == TaskZielflug || s.TaskType == TaskSpeedrun) {
        // Without a start crossing, the result is cleared back to the point before the
        // speed-section start.
        if (s.SsCrossIdx < 1) {
            const int ssIndex = SpeedSectionStartPoint(s);
            s.ResultSsTime = 0;
            s.ResultTurnpointsReached = std::max(0, ssIndex - 2);
            s.ResultLat = s.ResultLon = 0;
            for (int j = std::max(1, ssIndex - 1); j <= n; ++j)
                s.TaskReachedIdx[j] = 0;
            s.ResultDistance = 0;
        } else {
            s.ResultSsTime = run.SpeedSectionStart;
        }
        s.ResultEsTime = s.EsCrossIdx < 1 ? 0 : s.EsCrossTime + s.TaskUtcOffset;
    }

    // Every task point reached in order: the pilot is in goal.
    if (s.TaskType <= TaskFreeDistanceCourse && n >= 2) {
        bool all = true;
        for (int k = 2; k <= n && all; ++k)
            all = s.TaskReachedIdx[k] > 0;
        if (all)
            s.ResultStatus = QStringLiteral("GOAL");
    }
    return run;
}

} // namespace

ScoringFixes FixesOf(const LoadedFlight &flight)
{
    ScoringFixes f;
    f.Lat = flight.TrackLat.data();
    f.Lon = flight.TrackLon.data();
    f.Time = flight.TrackTime.data();
    f.Count = std::clamp(flight.TrackPointCount, 0, static_cast<int>(flight.TrackLat.size()) - 1);
    f.FirstPoint = flight.FlightFirstPoint;
    f.LastPoint = flight.FlightLastPoint;
    return f;
}

void ClearTaskResults(CompetitionState &s)
{
    resetResults(s, 0);
    s.TaskReachedIdx.clear();
    s.TaskReachedTp.clear();
    s.ResultStatus.clear();
    s.GoalLineA = s.GoalLineB = {};
}

int SpeedSectionStartPoint(const CompetitionState &s)
{
    int index = 0;
    // As in the route code, the last point is excluded and the last start found wins.
    for (int k = 1; k <= s.TaskPointCount - 1 && k < static_cast<int>(s.TaskPoints.size()); ++k)
        if (s.TaskPoints[k].Kind == KindSsStart)
            index = k;
    return index;
}

TaskScoringRun ScoreTask(CompetitionState &s, const LoadedFlight &flight, const TaskScoringOptions &options)
{
    return ScoreTask(s, FixesOf(flight), options);
}

TaskScoringRun ScoreTask(CompetitionState &s, const ScoringFixes &fixes, const TaskScoringOptions &options)
{
    return scoreFixes(s, fixes, options);
}

// ---------------------------------------------------------------- report

QString MissingText(double missingMetres)
{
    // A missing distance of zero or less gives the out-of-window text. Otherwise the metres are
    // rounded half up.
    if (missingMetres <= 0)
        return TranslateText(Section2, QStringLiteral("nicht im Zeitfenster"));
    return QString::number(rtl::Trunc(missingMetres + 0.5)) + QStringLiteral(" m ")
           + TranslateText(Section2, QStringLiteral("fehlen"));
}

std::vector<ReportLine> TaskReport(const CompetitionState &s, const TaskScoringRun &run, const ScoringFixes &fixes)
{
    std::vector<ReportLine> lines;
    // Report texts are German keys translated in section Section2.
    auto T = [](const char *german) { return TranslateText(Section2, QString::fromUtf8(german)); };
    auto km2 = [](double v, int precision) { return rtl::FloatToStrFixed(v, 2, precision); };
    bool bold = true;
    ReportColor color = ReportColor::Black;
    auto add = [&](const QString &text) { lines.push_back({text, bold, color}); };
    const int n = std::min(s.TaskPointCount, static_cast<int>(s.TaskPoints.size()) - 1);

    add(T("Taskwertung") + QStringLiteral(":"));
    bold = false;
    color = ReportColor::Blue;
    add(QString());
    color = ReportColor::Black;
    // Without a take-off the report ends here, with a red line.
    if (s.TakeoffIdx == 0 || s.TakeoffIdx > fixes.Count) {
        color = ReportColor::Red;
        add(T("Start nicht erkannt"));
        return lines;
    }
    add(T("Startzeit") + QStringLiteral(":") + FormatTimeOfDay(fixes.Time[s.TakeoffIdx] + s.TaskUtcOffset));

    if (s.TaskType == TaskZielflug || s.TaskType == TaskSpeedrun) {
        add(QString());
        bold = true;
        add(T("Zeitwertung") + QStringLiteral(":"));
        if (s.SsCrossIdx >= 1) {
            color = ReportColor::Black;
            add(T("Start Speed Section") + QStringLiteral(":") + FormatTimeOfDay(run.SpeedSectionStart));
        } else {
            color = ReportColor::Red;
            add(T("Start Speed Section nicht erkannt"));
        }
        if (s.EsCrossIdx >= 1) {
            const double end = s.EsCrossTime + s.TaskUtcOffset;
            color = ReportColor::Black;
            add(T("Ende Speed Section") + QStringLiteral(":") + FormatTimeOfDay(end));
            bold = true;
            add(T("Dauer") + QStringLiteral(": ") + FormatTimeOfDay(end - run.SpeedSectionStart));
        } else {
            color = ReportColor::Red;
            add(T("Ende Speed Section nicht erkannt"));
        }
    }

    add(QString());
    bold = true;
    add(T("Wendepunkte") + QStringLiteral(":"));

    // Lists points up to the first one not reached, which shows the missing distance instead and
    // suppresses GOAL.
    if (s.TaskType <= TaskFreeDistanceCourse && n >= 2) {
        bool all = true;
        for (int k = 2; k <= n; ++k) {
            const QString head = s.TaskPoints[k].Wpt.Name + QStringLiteral(": ");
            if (k < static_cast<int>(s.TaskReachedIdx.size()) && s.TaskReachedIdx[k] > 0) {
                color = ReportColor::Black;
                add(head + T("erreicht"));
            } else {
                color = ReportColor::Red;
                add(head + MissingText(s.MissingDistance));
                all = false;
                break;
            }
        }
        if (all) {
            bold = true;
            add(QStringLiteral("GOAL"));
        }
    }
    if (s.TaskType == TaskCatsCradle) {
        for (int k = 2; k <= s.TaskReachedCount && k < static_cast<int>(s.TaskReachedTp.size()); ++k) {
            color = ReportColor::Black;
            add(s.TaskPoints[s.TaskReachedTp[k]].Wpt.Name + QStringLiteral(": ") + T("erreicht") + QStringLiteral(" (")
                + km2(centreKm(s, s.TaskReachedTp[k - 1], s.TaskReachedTp[k]), 6) + QStringLiteral(" km)"));
        }
        add(T("Freie Strecke") + QStringLiteral(": ") + km2(s.FreeDistKm, 6) + QStringLiteral(" km"));
    }
    if (s.TaskType >= TaskOutAndReturn && s.TaskType <= TaskThreeOptimised && n >= 1) {
        const int legs = s.TaskType == TaskOutAndReturn ? 2 : s.TaskType == TaskTwoOptimised ? 3 : 4;
        const int tp[5] = {0, s.OptTp1Idx, s.OptTp2Idx, s.OptTp3Idx, s.OptTp4Idx};
        const TTurnpoint &tp1 = s.TaskPoints[1];
        for (int k = 1; k <= legs; ++k) {
            // Indices are clamped to 1 .. max(Count, 1) before the fix arrays are read.
            const int b = std::clamp(tp[k], 1, std::max(fixes.Count, 1));
            double angle;
            if (k == 1) {
                angle = CentralAngle(tp1.Wpt.Lat, tp1.Wpt.Lon, fixes.Lat[b], fixes.Lon[b]);
            } else {
                const int a = std::clamp(tp[k - 1], 1, std::max(fixes.Count, 1));
                angle = CentralAngle(fixes.Lat[a], fixes.Lon[a], fixes.Lat[b], fixes.Lon[b]);
            }
            add(T("Entfernung Schenkel") + QStringLiteral(" %1: ").arg(k) + km2(angle * EarthRadiusKm, 6)
                + QStringLiteral(" km"));
            // The first leg keeps whatever colour the lines before it left; later legs are black.
            color = ReportColor::Black;
        }
    }
    // Covers cats cradle through three optimised turnpoints in enum order.
    if (s.TaskType >= TaskCatsCradle && s.TaskType <= TaskThreeOptimised) {
        color = ReportColor::Black;
        if (run.GoalFieldReached)
            add(T("Landeplatz erreicht"));
    }
    if ((s.TaskType == TaskFreeDistance || s.TaskType == TaskFreeDistanceCourse) && n >= 1
        && s.TaskReachedIdx.size() > static_cast<size_t>(n) && s.TaskReachedIdx[n] > 0) {
        color = ReportColor::Black;
        add(T(s.TaskType == TaskFreeDistance ? "Freie Strecke" : "Projizierte freie Strecke") + QStringLiteral(": ")
            + km2(s.FreeDistKm, 6) + QStringLiteral(" km"));
    }
    add(QString());
    bold = true;
    add(T("Wertungsstrecke") + QStringLiteral(": ") + km2(s.ResultDistance, 7) + QStringLiteral(" km"));
    return lines;
}

// ---------------------------------------------------------------- pilots

int PilotEntryFor(const QStringList &pilots, int pilotNumber)
{
    // The result is -1 for an empty list, and 0 when the number is negative or no entry matches.
    // The trailing space in the prefix keeps 12 from matching "123 …". The last match wins.
    if (pilots.isEmpty())
        return -1;
    int found = 0;
    if (pilotNumber >= 0) {
        const QString prefix = QString::number(pilotNumber) + QLatin1Char(' ');
        for (int i = 0; i < pilots.size(); ++i)
            if (pilots[i].startsWith(prefix))
                found = i;
    }
    return found;
}
