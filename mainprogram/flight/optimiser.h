#pragma once
// Cross-country optimiser: the turnpoints of the best free distance, flat
// triangle and FAI triangle of a flight.
//
// The optimiser is a pure computation: it reads a view of the track arrays
// and a few setting values and returns the fifteen route indices, the route
// lengths and closing distances as central angles, the stage times and, when
// it refuses a flight, what to tell the user. The menu command only shows the
// stages, stores the result and draws it.
//
// When the flight has no more fixes than `pointLimit`, the search of every
// combination of fixes on an integer distance table (units of 0.1 m) is the
// result. With more fixes, a coarse search on a sample gives first routes,
// and a search over every fix bounded from above finds the best route of
// each kind under the exact rules and proves that no other route is longer
// (see optimumsearch.h). Results do not depend on the number of threads.

#include "platform/datetime.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>

struct LoadedFlight;

// Central angle in radians between two points (latitude, longitude in
// radians). A function given in the settings must measure the sphere's
// angle (to the last bits; the tests give their own): the search over every
// fix bounds it by the sphere's geometry. Without one the optimiser uses
// CentralAngle, on the sphere or, switched on, the ellipsoid.
using CentralAngleFunction = double (*)(double lat1, double lon1, double lat2, double lon2);

// What the optimiser reads of a flight: 1-based arrays of pointCount + 1
// elements, as the loaded flight keeps them.
struct OptimiserTrack {
    int pointCount = 0;
    const double *lat = nullptr;
    const double *lon = nullptr;
    const rtl::TDateTime *time = nullptr;
    const uint8_t *valid = nullptr;
    const uint8_t *used = nullptr;
    int flightFirstPoint = 1;
    int flightLastPoint = 0;
};

struct OptimiserSettings {
    int pointLimit = 2048;             // OptimiserPointLimit: most coarse samples
    bool fai10kmCheck = false;         // "Global"/"FAI10kmCheck"
    QString autoStart = QStringLiteral("n");   // "Global"/"AutoStartpunkt"; "ja" detects take-off
    CentralAngleFunction centralAngle = nullptr;   // nullptr: CentralAngle (sphere or ellipsoid)
    int threads = 0;                   // 0: every core
    // Most bytes the working tables may take; 0: half the physical memory.
    // A run that would need more ends with OptimiserOutcome::OutOfMemory.
    std::size_t memoryLimit = 0;
};

// Whether the stored "Global"/"AutoStartpunkt" switches the automatic start
// on: the settings dialog stores its tick as "1" / "0", older stores hold
// "ja". Nothing else counts ("Ja", "j").
bool AutoStartpunktOn(const QString &stored);

// Stage 1 to 4 are the "Optimieren... (n)" stages; position runs up to maximum
// (100, or 4 in the fine pass). Always called on the calling thread.
using OptimiserProgress = std::function<void(int stage, int position, int maximum)>;

// Track indices of one route; 0 when nothing was found.
struct XcRoute {
    int start = 0;
    int tp1 = 0;
    int tp2 = 0;
    int tp3 = 0;
    int finish = 0;
    bool operator==(const XcRoute &) const = default;
};

enum class OptimiserOutcome {
    Done,
    LongGap,        // refused: a gap above 900 s between used fixes
    SparseRecord,   // refused: more than a tenth of the intervals above 60.1 s
    OutOfMemory,    // the tables could not be allocated; no route
};

struct OptimiserResult {
    OptimiserOutcome outcome = OptimiserOutcome::Done;

    // Settled by the start-point step, also when the run is refused: the
    // caller clears TrackUsed below it.
    int autoStartPoint = 1;
    // The gap check (largest gap in days, the fix before it, gaps above 60.1 s).
    double largestGap = 0;
    int largestGapIndex = 0;
    int longGapCount = 0;
    rtl::TDateTime gapStart = 0;       // times of the fixes around the largest gap
    rtl::TDateTime gapEnd = 0;

    XcRoute freeRoute;
    XcRoute triangle;
    XcRoute fai;
    double freeAngle = 0;              // radians: the four legs
    double triangleAngle = 0;          // radians: perimeter of the turnpoints
    double faiAngle = 0;
    double triangleClosingAngle = 0;   // radians: start to finish
    double faiClosingAngle = 0;

    int usablePointCount = 0;          // n: fixes in the point table
    int sampleStep = 1;                // k
    int sampleCount = 0;               // m
    double tableSeconds = 0;           // the three stage times
    double searchSeconds = 0;
    double fineSeconds = 0;
    std::size_t tableBytes = 0;        // largest working memory of the run
    // How much the search over every fix refined, per kind: triples of runs
    // of fixes it split (0 with one sample per fix).
    int64_t freeSplits = 0;
    int64_t triangleSplits = 0;
    int64_t faiSplits = 0;
};

// Sample step k (the smallest with usablePoints div k <= pointLimit) and
// sample count m of the coarse pass.
struct OptimiserSampling {
    int step = 1;
    int count = 0;
};
OptimiserSampling SampleSpacing(int usablePoints, int pointLimit);

OptimiserResult OptimiseFlight(const OptimiserTrack &track, const OptimiserSettings &settings,
                               const OptimiserProgress &progress = {});

// The loaded flight as the optimiser reads it.
OptimiserTrack OptimiserTrackOf(const LoadedFlight &flight);

// Runs the optimiser on the loaded flight and keeps what the run settles in
// it: AutoStartPoint, TrackUsed cleared before it, LongGapCount and
// LargestGapIndex. The route results are left to the caller.
OptimiserResult OptimiseLoadedFlight(LoadedFlight &flight, const OptimiserSettings &settings,
                                     const OptimiserProgress &progress = {});

// Translation of one German text piece; an empty function leaves it German.
using TextTranslator = std::function<QString(const QString &)>;

// The message box text of a refused or failed run, empty after a good one.
QString OptimiserMessage(const OptimiserResult &result, const TextTranslator &translate = {});

// "Optimieren..." + " (stage)".
QString OptimiserStageText(int stage, const TextTranslator &translate = {});

// The four summary lines after a run (Label1 .. Label4).
struct OptimiserSummary {
    QString label1;
    QString label2;
    QString label3;
    QString label4;
};
OptimiserSummary OptimiserSummaryTexts(const OptimiserResult &result,
                                       const TextTranslator &translate = {});
