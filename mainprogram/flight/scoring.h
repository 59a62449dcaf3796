#pragma once
// Scoring rules of the cross-country result: points of the three kinds, the
// claim, the league's minimum distance, the submission entries, the lines of
// the score panel, the optimiser's point limit and menu caption, and the two
// simple measurements of the "Berechnen" menu. Pure: the window only draws
// and shows what these return.

#include "mainprogram/flight/optimiser.h"

#include <QString>
#include <vector>

struct ScoreInput {
    // The optimiser's result (radians).
    double freeAngle = 0;
    double triangleAngle = 0;
    double faiAngle = 0;
    double triangleClosingAngle = 0;
    double faiClosingAngle = 0;
    // "OLCsettings"/"Faktor FS", "Faktor Dreieck", "Faktor FAI" (points per km).
    double factorFree = 1.5;
    double factorTriangle = 1.75;
    double factorFai = 2.0;
    int minDistanceKm = 15;   // "Global"/"Mindeststrecke"
};

struct ScoreResult {
    double freeScore = 0;
    double triangleScore = 0;
    double faiScore = 0;
    bool freeReachesMinimum = false;
    bool triangleReachesMinimum = false;
    bool faiReachesMinimum = false;
    // The claimed kind(s); on equal scores several.
    bool bestIsFree = false;
    bool bestIsTriangle = false;
    bool bestIsFai = false;

    bool anyClaim() const { return bestIsFree || bestIsTriangle || bestIsFai; }
    // No kind reaches the minimum: Label7 shows MinimumDistanceMessage.
    bool belowMinimum() const { return !freeReachesMinimum && !triangleReachesMinimum && !faiReachesMinimum; }
};

// Distances are rounded to 10 m before the factor applies; a triangle whose
// closing is more than 20 % of its perimeter scores 0. The minimum compares
// the scored distance in whole hundredths of a km, so exactly 15.00 km counts.
ScoreResult ComputeScores(const ScoreInput &input);

// The two submission entries ("OLC File speichern unter", "XC
// Direktanmeldung"): a claim, and a valid file unless validity is not demanded.
bool SubmissionEnabled(bool anyClaim, bool valiValid, bool forceVali);

using ScoreTranslator = std::function<QString(const QString &)>;

// "Minimumstrecke wird nicht erreicht (15km)".
QString MinimumDistanceMessage(int minDistanceKm, const ScoreTranslator &translate = {});

// "Global"/"MaxOptimierung" 0 .. 4 gives 512 .. 8192, anything else 4096.
int OptimiserPointLimitFromSetting(int maxOptimierung);
// "optimiere Wendepunkte (max 2048 Punkte)".
QString OptimiserMenuCaption(int pointLimit, const ScoreTranslator &translate = {});

// One text of the score panel at its place in the image `Wertung`.
struct ScorePanelLine {
    enum Style {
        Title,       // bold, black, size 8
        Text,        // regular, black, size 8
        Score,       // bold, navy, size 8
        BestScore,   // bold, red, size 14
    };
    int x = 0;
    int y = 0;
    QString text;
    Style style = Text;
};

struct ScorePanelRoutes {
    XcRoute free;
    XcRoute triangle;
    XcRoute fai;
};

std::vector<ScorePanelLine> ScorePanelLines(const ScoreInput &input, const ScoreResult &scores,
                                            const ScorePanelRoutes &routes, bool wgs84Ellipsoid,
                                            const ScoreTranslator &translate = {});

// "Track Start - Ziel": the straight distance from the flight's first to its
// last fix, and "Gesamtlänge des Tracks": the sum of all legs of the track,
// every fix counted. Angles by `angle` (nullptr: CentralAngle).
double StraightDistanceKm(const OptimiserTrack &track, CentralAngleFunction angle = nullptr);
double TrackLengthKm(const OptimiserTrack &track, CentralAngleFunction angle = nullptr);
QString StraightDistanceText(double km, const ScoreTranslator &translate = {});
QString TrackLengthText(double km, const ScoreTranslator &translate = {});
