/*
 * Turns the optimiser's three route angles into points, decides which kind is claimed, and places
 * the score panel's texts at fixed pixel positions. It also builds the menu caption and the two
 * plain track measurements. ComputeScores runs first, and its ScoreResult feeds ScorePanelLines,
 * which marks each claimed kind with the BestScore style. Texts stay German unless a translator is
 * given, and angles in radians become km through EarthRadiusKm.
 */
#include "mainprogram/flight/scoring.h"

#include "mainprogram/flight/geodesy.h"
#include "platform/rtl.h"

#include <cmath>

namespace {


// Distances are handled in whole hundredths of a km, that is, in 10 m steps.
constexpr double HundredthsPerKm = 100;
constexpr double KmPerHundredth = 0.01;
constexpr double MaxClosingShare = 0.2;
constexpr int PanelDecimals = 2;
constexpr int PanelPrecision = 10;
constexpr int MeasureDecimals = 3;

// An empty translator leaves the German text as it is.
QString Tr(const ScoreTranslator &translate, const char *german)
{
    const QString text = QString::fromUtf8(german);
    return translate ? translate(text) : text;
}

QString Fixed(double value)
{
    return rtl::FloatToStrFixed(value, PanelDecimals, PanelPrecision);
}

struct KindScore {
    double score = 0;
    int64_t hundredths = 0;   // scored distance, 0 when it scores nothing
};

// Example: an angle worth 15.004 km rounds to 1500 hundredths, so 15.00 km times factor 1.5 gives
// 22.5 points. A negative distance scores 0 and counts as 0 km.
KindScore ScoreKind(double distanceAngle, double factor)
{
    KindScore k;
    k.hundredths = rtl::Round(distanceAngle * EarthRadiusKm * HundredthsPerKm);
    k.score = static_cast<double>(k.hundredths) * KmPerHundredth * factor;
    if (k.score < 0) {
        k.score = 0;
        k.hundredths = 0;
    }
    return k;
}

// The scored distance is the perimeter less its closing. The 20 % limit compares the unrounded
// angles: a 50 km triangle with a 10 km closing scores 40 km, and with a 10.1 km closing it scores
// nothing.
KindScore ScoreTriangle(double angle, double closing, double factor)
{
    KindScore k = ScoreKind(angle - closing, factor);
    if (closing > MaxClosingShare * angle)
        k = {};
    return k;
}

// A null angle function falls back to the spherical CentralAngle.
CentralAngleFunction AngleOr(CentralAngleFunction angle)
{
    return angle ? angle : CentralAngle;
}

} // namespace

ScoreResult ComputeScores(const ScoreInput &in)
{
    ScoreResult r;
    const KindScore fai = ScoreTriangle(in.faiAngle, in.faiClosingAngle, in.factorFai);
    const KindScore tri = ScoreTriangle(in.triangleAngle, in.triangleClosingAngle, in.factorTriangle);
    const KindScore free = ScoreKind(in.freeAngle, in.factorFree);
    r.faiScore = fai.score;
    r.triangleScore = tri.score;
    r.freeScore = free.score;
    // The minimum is in hundredths, the unit of KindScore, so 15 km becomes 1500 and a scored
    // 15.00 km reaches it.
    const int64_t minimum = static_cast<int64_t>(in.minDistanceKm) * 100;
    r.faiReachesMinimum = fai.hundredths >= minimum;
    r.triangleReachesMinimum = tri.hundredths >= minimum;
    r.freeReachesMinimum = free.hundredths >= minimum;

    // Every kind with the top score is flagged, so equal scores flag several kinds.
    r.bestIsFree = r.freeScore >= r.triangleScore && r.freeScore >= r.faiScore;
    r.bestIsTriangle = r.triangleScore >= r.freeScore && r.triangleScore >= r.faiScore;
    r.bestIsFai = r.faiScore >= r.triangleScore && r.faiScore >= r.freeScore;
    // The FAI check runs first, so a fallback to the triangle is then checked against the
    // triangle's own minimum. Example with minimum 15: FAI 14 km scores 28, triangle 14 km scores
    // 24.5, free 15 km scores 22.5. FAI is dropped for the triangle, then the triangle is dropped
    // for the free distance, which reaches the minimum and is claimed.
    if (r.bestIsFai && !r.faiReachesMinimum) {
        r.bestIsFai = false;
        if (r.triangleScore >= r.freeScore)
            r.bestIsTriangle = true;
        else
            r.bestIsFree = true;
    }
    if (r.bestIsTriangle && !r.triangleReachesMinimum) {
        r.bestIsTriangle = false;
        // If the free distance misses the minimum too, it is not set here, so anyClaim can end up
        // false.
        if (r.freeReachesMinimum)
            r.bestIsFree = true;
    }
    return r;
}

bool SubmissionEnabled(bool anyClaim, bool valiValid, bool forceVali)
{
    return anyClaim && (valiValid || !forceVali);
}

QString MinimumDistanceMessage(int minDistanceKm, const ScoreTranslator &tr)
{
    return Tr(tr, "Minimumstrecke wird nicht erreicht") + QStringLiteral(" (") + rtl::IntToStr(minDistanceKm)
           + QStringLiteral("km)");
}

int OptimiserPointLimitFromSetting(int maxOptimierung)
{
    switch (maxOptimierung) {
    case 0:
        return 512;
    case 1:
        return 1024;
    case 2:
        return 2048;
    case 3:
        return 4096;
    case 4:
        return 8192;
    default:
        return 4096;
    }
}

QString OptimiserMenuCaption(int pointLimit, const ScoreTranslator &tr)
{
    return Tr(tr, "optimiere Wendepunkte") + QStringLiteral(" (") + Tr(tr, "max") + QLatin1Char(' ')
           + rtl::IntToStr(pointLimit) + QLatin1Char(' ') + Tr(tr, "Punkte") + QLatin1Char(')');
}

std::vector<ScorePanelLine> ScorePanelLines(const ScoreInput &in, const ScoreResult &s,
                                            const ScorePanelRoutes &routes, bool wgs84Ellipsoid,
                                            const ScoreTranslator &tr)
{
    // Each kind's block has its title at y, its three turnpoints 15 px apart from y + 20, and its
    // points at y + 70; the free block also shows its finish point. The title gives the scored
    // distance (perimeter less closing, unrounded), with the whole perimeter in brackets.
    const double R = EarthRadiusKm;
    std::vector<ScorePanelLine> lines;
    const auto add = [&lines](int x, int y, const QString &text, ScorePanelLine::Style style) {
        lines.push_back({x, y, text, style});
    };
    const auto turnpoints = [&](int y, const XcRoute &r) {
        const int tps[] = {r.tp1, r.tp2, r.tp3};
        for (int i = 0; i < 3; ++i)
            add(10, y + 15 * i, Tr(tr, "WP") + QLatin1Char(' ') + rtl::IntToStr(i + 1) + QStringLiteral(": ")
                                    + rtl::IntToStr(tps[i]),
                ScorePanelLine::Text);
    };
    const auto score = [&](int y, double points, bool best) {
        add(0, y, Tr(tr, "Wertungspunkte") + QStringLiteral(": ") + Fixed(points),
            best ? ScorePanelLine::BestScore : ScorePanelLine::Score);
    };
    const QString km = QStringLiteral(" [km]: ");

    add(0, 0,
        Tr(tr, "FAI - Dreieckstrecke") + km + Fixed((in.faiAngle - in.faiClosingAngle) * R) + QStringLiteral(" (")
            + Fixed(in.faiAngle * R) + QLatin1Char(')'),
        ScorePanelLine::Title);
    turnpoints(20, routes.fai);
    score(70, s.faiScore, s.bestIsFai);
    add(0, 100,
        Tr(tr, "Dreieckstrecke") + km + Fixed((in.triangleAngle - in.triangleClosingAngle) * R)
            + QStringLiteral(" (") + Fixed(in.triangleAngle * R) + QLatin1Char(')'),
        ScorePanelLine::Title);
    turnpoints(120, routes.triangle);
    score(170, s.triangleScore, s.bestIsTriangle);
    add(0, 200, Tr(tr, "freie Strecke") + km + Fixed(in.freeAngle * R), ScorePanelLine::Title);
    turnpoints(220, routes.free);
    add(10, 265, Tr(tr, "ZielP") + QStringLiteral(": ") + rtl::IntToStr(routes.free.finish), ScorePanelLine::Text);
    score(285, s.freeScore, s.bestIsFree);
    add(0, 310, wgs84Ellipsoid ? QStringLiteral("WGS84 ellipsoid") : QStringLiteral("FAI sphere"),
        ScorePanelLine::Text);
    return lines;
}

double StraightDistanceKm(const OptimiserTrack &t, CentralAngleFunction angle)
{
    // The track arrays are indexed from 1 to pointCount. A limit outside that range returns 0
    // instead of reading out of range.
    const CentralAngleFunction a = AngleOr(angle);
    const int first = t.flightFirstPoint;
    const int last = t.flightLastPoint;
    if (first < 1 || last < 1 || first > t.pointCount || last > t.pointCount)
        return 0;
    return a(t.lat[first], t.lon[first], t.lat[last], t.lon[last]) * EarthRadiusKm;
}

double TrackLengthKm(const OptimiserTrack &t, CentralAngleFunction angle)
{
    const CentralAngleFunction a = AngleOr(angle);
    double sum = 0;
    // Sums the legs from fix 1 to pointCount whatever the flight limits are; with fewer than two
    // fixes the sum stays 0.
    for (int i = 1; i < t.pointCount; ++i)
        sum += a(t.lat[i], t.lon[i], t.lat[i + 1], t.lon[i + 1]);
    return sum * EarthRadiusKm;
}

QString StraightDistanceText(double km, const ScoreTranslator &tr)
{
    // Three decimals of a km, that is, whole metres.
    return Tr(tr, "Start bis Ziel direkt") + QStringLiteral(" [km]: ") + rtl::FloatToStrFixed(km, MeasureDecimals);
}

QString TrackLengthText(double km, const ScoreTranslator &tr)
{
    return Tr(tr, "Gesamtlänge des Tracks") + QStringLiteral(" [km]: ") + rtl::FloatToStrFixed(km, MeasureDecimals);
}
