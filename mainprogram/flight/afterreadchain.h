#pragma once
// The steps that follow every track read, in their fixed order:
//
//   1. TrackChecks     ranges, status lines, menu states, gaps, ground speeds
//   2. AirspaceCheck   fixes inside airspaces          (only with fixes)
//   3. MapDrawing      the map drawn again             (only with fixes)
//   4. Validation      the G-record check, or with a competition task open
//                      the task's own verdict          (not for GPX files)
//   5. TaskScoring     the competition task scored     (only with a task open)
//
// The chain owns no window: the main window adds its actions to the steps
// (applying the view of the track checks, the airspace check, the map, the
// validation, the task scoring) and runs the chain after each read; a step
// without actions does nothing yet. The track checks' computation is built
// in and runs before any action added to that step.

#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/trackchecks.h"
#include "mainprogram/flight/trackreader.h"

#include <array>
#include <functional>
#include <vector>

enum class AfterReadStep { TrackChecks, AirspaceCheck, MapDrawing, Validation, TaskScoring };
constexpr int AfterReadStepCount = 5;

struct AfterReadContext {
    AfterReadContext(LoadedFlight &flight, const TrackReadResult &read, bool taskActive)
        : Flight(flight), Read(read), TaskActive(taskActive)
    {
    }
    LoadedFlight &Flight;
    const TrackReadResult &Read;
    bool TaskActive;        // a competition task is open (competitionState().TaskActive)
    AfterReadView View;     // filled by the track checks
};

class AfterReadChain {
public:
    using Action = std::function<void(AfterReadContext &)>;

    // Appends an action to a step; the actions of a step run in the order
    // they were added.
    void Add(AfterReadStep step, Action action);

    // Whether the step runs after this read.
    static bool Applies(AfterReadStep step, const AfterReadContext &context);

    // Runs the steps in order and returns those that ran. Nothing runs when
    // the read left the flight unchanged (RunsAfterReadChain false).
    std::vector<AfterReadStep> Run(AfterReadContext &context) const;

private:
    std::array<std::vector<Action>, AfterReadStepCount> m_actions;
};
