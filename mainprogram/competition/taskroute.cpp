/*
 * Places each task point's touch point on its cylinder and sums the legs between touch points into
 * the task, centre and speed-section distances. UpdateTaskRoute first puts every touch point on
 * its centre and finds the speed-section start. Under the shortest method it then runs
 * shortenRoute, which places the start, the inner turnpoints and the two end points, each against
 * its neighbours' current touch points. Because each placement reads positions set earlier in the
 * same or previous pass, the passes let the points settle against each other. A line goal is put
 * back on its centre afterwards.
 */
#include "mainprogram/competition/taskroute.h"

#include "mainprogram/flight/translation.h"
#include "platform/rtl.h"

#include <algorithm>
#include <numbers>

using Translate::T2;

namespace {

// Each pass re-places every point against its neighbours' positions from the pass before.
constexpr int RoutePasses = 10;
constexpr int InwardSteps = 100;            // 1 % of the radius each
constexpr double StartTurnDeg = 0.1;        // the start's touch point is turned a little

double radiusAngle(const TTurnpoint &p)
{
    // A radius in metres divided by the earth's radius in metres gives the central angle in
    // radians.
    return p.Radius / EarthRadiusM;
}

void setTouch(TTurnpoint &p, const TLatLon &q)
{
    p.TouchLat = q.Lat;
    p.TouchLon = q.Lon;
}

double touchAngle(const TTurnpoint &a, const TTurnpoint &b)
{
    return CentralAngle(a.TouchLat, a.TouchLon, b.TouchLat, b.TouchLon);
}

bool sameCentre(const TTurnpoint &a, const TTurnpoint &b)
{
    return a.Wpt.Lat == b.Wpt.Lat && a.Wpt.Lon == b.Wpt.Lon;
}

int lastSsStart(const CompetitionState &s)
{
    // The last point is excluded, and the last start found wins; the result is 0 when there is
    // none.
    int index = 0;
    for (int i = 1; i <= s.TaskPointCount - 1; ++i)
        if (s.TaskPoints[i].Kind == KindSsStart)
            index = i;
    return index;
}

// The start of the speed section touches its cylinder facing the point
// before it, unless that point lies inside the cylinder.
void placeSsStart(CompetitionState &s)
{
    const int ss = s.TaskSsIndex;
    // With no start, or the start at point 1, there is no previous point to face.
    if (ss <= 1)
        return;
    TTurnpoint &S = s.TaskPoints[ss];
    const TTurnpoint &P = s.TaskPoints[ss - 1];
    const double d = CentralAngle(P.Wpt.Lat, P.Wpt.Lon, S.Wpt.Lat, S.Wpt.Lon);
    const double r = radiusAngle(S);
    // When the previous centre lies inside the cylinder, the touch point stays where it was: on
    // the centre in the first pass.
    if (r < d) {
        const double b = BearingDeg(S.Wpt.Lat, S.Wpt.Lon, P.Wpt.Lat, P.Wpt.Lon) - StartTurnDeg;
        setTouch(S, DestinationPoint(S.Wpt.Lat, S.Wpt.Lon, r, b * DegToRad));
    }
}

// A turnpoint's touch point: on the bisector of its two neighbours' touch
// points, on the side facing the previous one, then moved inwards while the
// two legs together get shorter.
void placeTurnpoint(CompetitionState &s, int j)
{
    TTurnpoint &p = s.TaskPoints[j];
    const TTurnpoint &prev = s.TaskPoints[j - 1];
    const TTurnpoint &next = s.TaskPoints[j + 1];
    const double b1 = BearingDeg(p.TouchLat, p.TouchLon, next.TouchLat, next.TouchLon) * DegToRad;
    const double b2 = BearingDeg(p.TouchLat, p.TouchLon, prev.TouchLat, prev.TouchLon) * DegToRad;
    // The plain mean of the two bearings can point away from both neighbours. For example, 10° and
    // 350° give 180°. So both this direction and its opposite are tried, and the one nearer the
    // previous touch point is kept.
    double b = (b1 + b2) / 2;
    const double r = radiusAngle(p);
    const TLatLon A = DestinationPoint(p.Wpt.Lat, p.Wpt.Lon, r, b);
    const TLatLon B = DestinationPoint(p.Wpt.Lat, p.Wpt.Lon, r, b + std::numbers::pi);
    if (CentralAngle(A.Lat, A.Lon, prev.TouchLat, prev.TouchLon)
        < CentralAngle(B.Lat, B.Lon, prev.TouchLat, prev.TouchLon)) {
        setTouch(p, A);
    } else {
        setTouch(p, B);
        b += std::numbers::pi;
    }
    // Larger than any sum of two central angles (at most 2π), so the first step always sets the
    // touch point.
    double best = 1000.0;
    for (int k = 0; k <= InwardSteps; ++k) {
        // k = 0 is the full radius and k = 100 is the centre. The loop stops at the first step
        // that no longer shortens the two legs.
        const TLatLon q = DestinationPoint(p.Wpt.Lat, p.Wpt.Lon, r * (InwardSteps - k) / InwardSteps, b);
        const double sum = CentralAngle(q.Lat, q.Lon, next.TouchLat, next.TouchLon)
                           + CentralAngle(q.Lat, q.Lon, prev.TouchLat, prev.TouchLon);
        if (sum >= best)
            break;
        best = sum;
        setTouch(p, q);
    }
}

// An end point touches its cylinder facing the touch point of `toward`.
double placeEnd(TTurnpoint &end, const TTurnpoint &toward)
{
    // The bearing is returned in radians so the caller can place a coinciding neighbour on the
    // same bearing.
    const double b = BearingDeg(end.Wpt.Lat, end.Wpt.Lon, toward.TouchLat, toward.TouchLon) * DegToRad;
    setTouch(end, DestinationPoint(end.Wpt.Lat, end.Wpt.Lon, radiusAngle(end), b));
    return b;
}

void shortenRoute(CompetitionState &s)
{
    const int n = s.TaskPointCount;
    auto &pts = s.TaskPoints;
    for (int pass = 0; pass < RoutePasses; ++pass) {
        placeSsStart(s);
        // Identical first or last two points share their touch point; the
        // range stays inside the task for a short task whose ends coincide.
        int first = sameCentre(pts[1], pts[2]) ? 3 : 2;
        int last = sameCentre(pts[n], pts[n - 1]) ? n - 2 : n - 1;
        // For very short tasks the clamps keep first and last within 1 .. n.
        first = std::min(first, n);
        last = std::max(last, 1);
        for (int j = first; j <= last; ++j)
            if (j != s.TaskSsIndex && j > 1 && j < n)
                placeTurnpoint(s, j);
        const double bStart = placeEnd(pts[1], pts[first]);
        if (first == 3)
            setTouch(pts[2], DestinationPoint(pts[2].Wpt.Lat, pts[2].Wpt.Lon, radiusAngle(pts[2]), bStart));
        const double bEnd = placeEnd(pts[n], pts[last]);
        if (last == n - 2)
            setTouch(pts[n - 1],
                     DestinationPoint(pts[n - 1].Wpt.Lat, pts[n - 1].Wpt.Lon, radiusAngle(pts[n - 1]), bEnd));
    }
}

} // namespace

std::vector<double> UpdateTaskRoute(CompetitionState &s)
{
    const int n = s.TaskPointCount;
    auto &pts = s.TaskPoints;
    // Element 0 is unused; points are indexed 1 .. n.
    if (static_cast<int>(pts.size()) < n + 1)
        pts.resize(n + 1);
    for (int i = 1; i <= n; ++i) {
        pts[i].TouchLat = pts[i].Wpt.Lat;
        pts[i].TouchLon = pts[i].Wpt.Lon;
    }
    // Computed under both methods, so that task scoring never sees the value
    // of an earlier task.
    s.TaskSsIndex = lastSsStart(s);
    // At least two points are needed, because shortenRoute reads pts[2] and pts[n - 1].
    if (s.TaskMethod == MethodShortest && n >= 2)
        shortenRoute(s);
    // A line end is measured to its centre under either method.
    if (n > 0 && pts[n].Shape == ShapeLine) {
        pts[n].TouchLat = pts[n].Wpt.Lat;
        pts[n].TouchLon = pts[n].Wpt.Lon;
    }

    s.TaskCentreDistance = 0;
    for (int i = 2; i <= n; ++i)
        s.TaskCentreDistance += CentralAngle(pts[i].Wpt.Lat, pts[i].Wpt.Lon, pts[i - 1].Wpt.Lat, pts[i - 1].Wpt.Lon)
                                * EarthRadiusKm;

    // legs[1] stays 0; leg i runs from point i - 1 to point i.
    std::vector<double> legs(n + 1, 0.0);
    s.TaskDistance = 0;
    s.TaskSsDistance = 0;
    bool inSpeedSection = false;
    for (int i = 1; i <= n; ++i) {
        if (i > 1)
            legs[i] = touchAngle(pts[i], pts[i - 1]) * EarthRadiusKm;
        s.TaskDistance += legs[i];
        // A leg is added before the flag changes. With the kinds take-off, start, turnpoint and
        // end, legs 3 and 4 count towards the speed section.
        if (inSpeedSection)
            s.TaskSsDistance += legs[i];
        if (pts[i].Kind == KindSsStart)
            inSpeedSection = true;
        else if (pts[i].Kind == KindSsEnd)
            inSpeedSection = false;
    }
    return legs;
}

QString TurnpointKindText(int kind)
{
    switch (kind) {
    case KindTakeOff: return T2(QStringLiteral("Abflug"));
    case KindSsStart: return T2(QStringLiteral("Start SS"));
    case KindTurnpoint: return T2(QStringLiteral("Wendep."));
    case KindSsEnd: return T2(QStringLiteral("Ende SS"));
    default: return QStringLiteral("???");
    }
}

QString TaskDistanceText(const CompetitionState &s)
{
    return T2(QStringLiteral("Gesamtstrecke")) + u' ' + rtl::FloatToStrFixed(s.TaskDistance, 2) + QStringLiteral(" km  (")
           + rtl::FloatToStrFixed(s.TaskCentreDistance, 2) + QStringLiteral(" km)");
}

QString SpeedSectionText(const CompetitionState &s)
{
    return T2(QStringLiteral("Geschwindigkeitsbereich")) + u' ' + rtl::FloatToStrFixed(s.TaskSsDistance, 2)
           + QStringLiteral(" km");
}
