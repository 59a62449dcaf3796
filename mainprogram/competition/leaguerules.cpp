/*
 * Scores a loaded flight under three league rules, all on central angles from Geo, turned into km
 * with EarthRadiusKm only for texts and comparisons. ScoreOstrawind finds the last fix before the
 * finish time, the turning point and the fix nearest home, cuts the flown stretches between fly
 * and walk marks, applies the turn, fly-share and goal rules, and sums the walked distance; it
 * fills the report, the ten results cells and the figures the map draws. ScoreEggishorn finds the
 * start cylinder, the goal cylinder and the farthest fix between them. Ul2003LengthKm sums legs
 * between two fix numbers. Fixes are indexed from 1.
 */
#include "mainprogram/competition/leaguerules.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/translation.h"
#include "platform/datetime.h"
#include "platform/rtl.h"

#include <algorithm>
#include <cmath>

namespace {

const QString Section3 = QStringLiteral("Volantrix3");
constexpr int OstrawindMinFixes = 10;
// The ten cells of the results row; cells 7 to 9 stay empty here.
constexpr int XlsCellCount = 10;

QString T3(const char *german)
{
    return TranslateText(Section3, QString::fromUtf8(german));
}

// Fixed-point with two decimals, at most 8 significant digits.
QString km2(double angle)
{
    return rtl::FloatToStrFixed(angle * EarthRadiusKm, 2, 8);
}

// Holds a reference to the fixes, so it must not outlive them; i and a, b are fix numbers from 1.
struct Geo {
    const ScoringFixes &f;
    double angle(const TLatLon &p, int i) const { return CentralAngle(p.Lat, p.Lon, f.Lat[i], f.Lon[i]); }
    double angle(int a, int b) const { return CentralAngle(f.Lat[a], f.Lon[a], f.Lat[b], f.Lon[b]); }
    double bearing(const TLatLon &p, int i) const { return BearingRad(p.Lat, p.Lon, f.Lat[i], f.Lon[i]); }
    TLatLon at(int i) const { return {f.Lat[i], f.Lon[i]}; }
};

// One flown stretch from s to e, projected from `origin` on `course`.
OstrawindStretch stretch(const Geo &g, const TLatLon &origin, double course, int s, int e)
{
    // The along-course distance of fix p from origin: its distance times the cosine of the bearing
    // difference; a fix behind the origin gives a negative value.
    auto projection = [&](int p) { return g.angle(origin, p) * std::cos(g.bearing(origin, p) - course); };
    // The length is the spread of projections over s..e. Example: projections 2, 1, 5, 4 give lo 1
    // at the second fix, hi 5, a length of 4 and the arrow starting at the second fix.
    double lo = projection(s), hi = projection(e);
    int from = s;
    for (int p = s; p <= e; ++p) {
        const double v = projection(p);
        if (v < lo) {
            lo = v;
            from = p;
        }
        hi = std::max(hi, v);
    }
    return {from, course, hi - lo};
}

} // namespace

// ---------------------------------------------------------------- Ostrawind

OstrawindResult ScoreOstrawind(const ScoringFixes &fixes, const uint8_t *marks, const OstrawindRace &race)
{
    OstrawindResult r;
    const Geo g{fixes};
    r.Cells = QStringList(XlsCellCount, QString());
    r.Cells[0] = race.FileName;
    QString &R = r.Report;
    auto line = [&R](const QString &text) { R += text + QLatin1Char('\n'); };
    line(T3("Wertung Ostrawindline") + QStringLiteral(":"));

    // The latest fix whose time of day is above 0 and no later than FinishTime; E stays 0 when
    // there is none.
    int E = 0;
    for (int i = fixes.Count; i >= 1; --i) {
        const double t = rtl::TimeOf(fixes.Time[i]);
        if (t > 0 && t <= race.FinishTime) {
            E = i;
            break;
        }
    }
    r.LastFix = E;
    // Only cell 0, LastFix, the heading line of the report and the message are set on this path.
    if (E < OstrawindMinFixes) {
        r.Message = T3("Die Überprüfung der Uhrzeiten in der igc-Datei ergab einen Fehler.") + QStringLiteral("\n\n")
                    + T3("Die Berechnung wird abgebrochen!");
        return r;
    }
    const uint8_t *mark = marks;
    // With null marks no fix is marked: no stretch is found and walking is counted over the whole
    // track as one polyline.
    auto marked = [mark](int i, uint8_t m) { return mark && mark[i] == m; };

    // The turning point and the way home.
    double best = -1;
    // The turning point is the fix with the largest sum of angles to start and goal; a tie keeps
    // the earlier fix, and best starting at -1 makes fix 1 a candidate even at sum 0.
    for (int i = 1; i <= E; ++i) {
        const double v = g.angle(race.Start, i) + g.angle(race.Goal, i);
        if (v > best) {
            best = v;
            r.TurnIdx = i;
        }
    }
    const int turn = r.TurnIdx;
    const TLatLon turnPos = g.at(turn);
    const double out = g.angle(race.Start, turn);
    r.CourseOut = g.bearing(race.Start, turn);
    r.CourseReturn = BearingRad(turnPos.Lat, turnPos.Lon, race.Goal.Lat, race.Goal.Lon);
    // The home fix is the one at or after the turn nearest the goal, and M is its remaining gap.
    double M = g.angle(race.Goal, turn);
    r.HomeIdx = turn;
    for (int i = turn; i <= E; ++i) {
        const double v = g.angle(race.Goal, i);
        if (v < M) {
            M = v;
            r.HomeIdx = i;
        }
    }
    // Only the part of the way from turn to home fix along the direct course to the goal counts; a
    // home fix behind the turn gives a negative return.
    r.Return = g.angle(turn, r.HomeIdx) * std::cos(g.bearing(turnPos, r.HomeIdx) - r.CourseReturn);
    double D = out + r.Return;
    line(T3("Weitester erreichter Punkt") + QLatin1Char(' ') + km2(out) + QStringLiteral(" km"));
    line(T3("Strecke zurück") + QLatin1Char(' ') + km2(r.Return) + QStringLiteral(" km"));
    line(T3("Zurückgelegte Strecke") + QStringLiteral(": ") + km2(D) + QStringLiteral(" km"));
    r.Cells[1] = km2(out);
    // Within the goal radius M becomes 0, so cell 4 shows 0.00 and nothing is deducted below.
    if (M * EarthRadiusKm > OstrawindGoalRadiusKm)
        line(T3("Zur Heimkehr fehlten") + QLatin1Char(' ') + km2(M) + QStringLiteral(" km"));
    else
        M = 0;
    r.Cells[4] = km2(M);

    // Flown stretches, out to the turning point and back from it.
    double flown = 0;
    int count = 0;
    auto addStretch = [&](const OstrawindStretch &s) {
        r.Stretches.push_back(s);
        flown += s.Length;
        ++count;
        line(T3("Flugstrecke") + QStringLiteral(": ") + km2(s.Length) + QStringLiteral(" km"));
    };
    // Set when the last outgoing stretch reached the turn without a walk mark; the return phase
    // then starts a stretch at the turn even without a fly mark, so the flight carries on with the
    // return course.
    bool carried = false;
    for (int i = 1; i <= turn; ++i) {
        if (!marked(i, MarkFly))
            continue;
        // A stretch runs from a fly mark to the next walk mark, capped at the turn; the loop
        // resumes after that end fix.
        int e = i + 1;
        while (e <= turn && !marked(e, MarkWalk))
            ++e;
        carried = e > turn;
        e = std::min(e, turn);
        addStretch(stretch(g, race.Start, r.CourseOut, i, e));
        i = e;
    }
    for (int i = turn; i <= E; ++i) {
        if (!marked(i, MarkFly) && !(i == turn && carried))
            continue;
        int e = i + 1;
        while (e <= E && !marked(e, MarkWalk))
            ++e;
        e = std::min(e, E);
        addStretch(stretch(g, turnPos, r.CourseReturn, i, e));
        i = e;
    }
    line(T3("Gesamtflugstrecke") + QStringLiteral(": ") + km2(flown) + QStringLiteral(" km"));
    r.Cells[2] = QString::number(count);
    r.Cells[3] = km2(flown);

    // The rules.
    if (out * EarthRadiusKm < OstrawindMinTurnKm)
        line(T3("Wendepunkt weniger als 15 km => keine Wertung"));
    const int p = race.MinFlyPercent;
    // Met only when flown is above p% of D. Example: p 20, D 50 km, flown 8 km: 10 km is at least
    // 8 km, so D becomes 100 / 20 * 8 = 40 km. A p of 0 skips the rule and reports it met.
    if (p != 0 && p * 0.01 * D >= flown) {
        D = 100.0 / p * flown;
        line(QString::number(p) + QStringLiteral("% ")
             + T3("Regel verfehlt, zurückgelegte Strecke wird reduziert auf") + QLatin1Char(' ') + km2(D)
             + QStringLiteral(" km"));
    } else {
        line(QString::number(p) + QStringLiteral("% ") + T3("Regel erfüllt"));
    }
    // Example: D 40 km with the goal reached (M 0) gives 40 * 1.2 = 48 km in cell 5.
    const double W = D - M;
    if (M * EarthRadiusKm < OstrawindGoalRadiusKm) {
        line(T3("Zielradius 200 m erreicht, 20% Bonus"));
        line(T3("Ostrawindlinestrecke") + QStringLiteral(": ") + km2(W * OstrawindGoalBonus) + QStringLiteral(" km"));
        line(QString());
        r.Cells[5] = km2(W * OstrawindGoalBonus);
    } else {
        line(T3("Ostrawindlinestrecke") + QStringLiteral(": ") + km2(W) + QStringLiteral(" km"));
        r.Cells[5] = km2(W);
    }

    // Walked distance: counted fixes, each at least 20 m on and reached at
    // walking speed. A fix no later than the last counted one counts nothing.
    bool walking = true;
    int last = 1;
    double walked = 0;
    r.Walked.push_back({1});
    const double minStep = OstrawindMinStepKm / EarthRadiusKm;
    for (int i = 2; i <= E; ++i) {
        if (walking) {
            const double a = g.angle(last, i);
            const double dt = fixes.Time[i] - fixes.Time[last];
            if (dt > 0 && a / dt < race.WalkSpeedLimit && a >= minStep) {
                walked += a;
                last = i;
                r.Walked.back().push_back(i);
            }
        }
        if (marked(i, MarkWalk)) {
            walking = true;
            last = i;
            r.Walked.push_back({i});
        } else if (marked(i, MarkFly)) {
            walking = false;
        }
    }
    line(T3("Gelaufene Strecke") + QStringLiteral(": ") + km2(walked) + QStringLiteral(" km"));
    r.Cells[6] = km2(walked);
    return r;
}

// ---------------------------------------------------------------- Eggishorn Cup

EggishornResult ScoreEggishorn(const ScoringFixes &fixes, const TLatLon &start, const TLatLon &goal, double radiusKm)
{
    using Translate::T;
    EggishornResult r;
    const Geo g{fixes};
    const QChar LF = QLatin1Char('\n');
    r.Text = T(QStringLiteral("Wertung im")) + QStringLiteral(" Eggishorn-Cup:") + LF;
    // The first fix inside the start cylinder; StartIdx stays 0 when none is.
    for (int i = 1; i <= fixes.Count; ++i)
        if (g.angle(start, i) * EarthRadiusKm < radiusKm) {
            r.StartIdx = i;
            break;
        }
    // Searches back from the last fix and stops above StartIdx, so the goal fix always comes after
    // the start fix.
    for (int i = fixes.Count; i > r.StartIdx; --i)
        if (g.angle(goal, i) * EarthRadiusKm < radiusKm) {
            r.GoalIdx = i;
            break;
        }
    const QString valid = T(QStringLiteral("gültig"));
    const QString invalid = T(QStringLiteral("ungültig"));
    r.Text += T(QStringLiteral("Startzylinder")) + QStringLiteral(": ") + (r.StartIdx > 0 ? valid : invalid) + LF;
    // The goal line appears only once a start fix was found.
    if (r.StartIdx > 0)
        r.Text += T(QStringLiteral("Zielzylinder")) + QStringLiteral(": ") + (r.GoalIdx > 0 ? valid : invalid) + LF;
    // The farthest fix is searched from after the start fix to the goal fix; its sum of angles to
    // start and goal gives DistanceKm, printed with three decimals.
    if (r.StartIdx < r.GoalIdx) {
        double best = 0;
        r.FarthestIdx = r.StartIdx;
        for (int i = r.StartIdx + 1; i <= r.GoalIdx; ++i) {
            const double v = g.angle(start, i) + g.angle(goal, i);
            if (v > best) {
                best = v;
                r.FarthestIdx = i;
            }
        }
        r.Scored = true;
        r.DistanceKm = best * EarthRadiusKm;
        r.Text += T(QStringLiteral("Wertungsstrecke")) + QLatin1Char(' ') + rtl::FloatToStrFixed(r.DistanceKm, 3, 5)
                  + QStringLiteral(" km") + LF;
    }
    return r;
}

// ---------------------------------------------------------------- UL 2003

double Ul2003LengthKm(const ScoringFixes &fixes, int a, int b)
{
    // With fewer than two fixes there is no leg.
    if (fixes.Count < 2)
        return 0;
    // Clamping keeps fix i + 1 within the track. Example: 100 fixes, a 0, b 200 become 1 and 99,
    // 99 legs up to fix 100; b below a leaves the loop empty and gives 0.
    a = std::clamp(a, 1, fixes.Count - 1);
    b = std::clamp(b, 1, fixes.Count - 1);
    const Geo g{fixes};
    double sum = 0;
    for (int i = a; i <= b; ++i)
        sum += g.angle(i, i + 1);
    return sum * EarthRadiusKm;
}

QString Ul2003Text(double km)
{
    return QStringLiteral("Gesamtlänge des Tracks [km]: ") + rtl::FloatToStrFixed(km, 3, 10);
}
