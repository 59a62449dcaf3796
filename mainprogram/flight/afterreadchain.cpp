/*
 * Keeps the actions the main window attaches to each after-read step and runs them in the enum's
 * order, skipping any step whose condition fails; the returned list names every step that applied,
 * whether or not it had actions.
 */
#include "mainprogram/flight/afterreadchain.h"

void AfterReadChain::Add(AfterReadStep step, Action action)
{
    m_actions[static_cast<size_t>(step)].push_back(std::move(action));
}

bool AfterReadChain::Applies(AfterReadStep step, const AfterReadContext &context)
{
    switch (step) {
    case AfterReadStep::TrackChecks: return true;
    case AfterReadStep::AirspaceCheck:
    case AfterReadStep::MapDrawing: return context.Flight.TrackPointCount > 0;
    case AfterReadStep::Validation: return context.Read.Format != TrackFormat::Gpx;
    case AfterReadStep::TaskScoring: return context.TaskActive;
    }
    return false;
}

std::vector<AfterReadStep> AfterReadChain::Run(AfterReadContext &context) const
{
    std::vector<AfterReadStep> ran;
    if (!context.Read.RunsAfterReadChain())
        return ran;
    for (int s = 0; s < AfterReadStepCount; ++s) {
        const auto step = static_cast<AfterReadStep>(s);
        if (!Applies(step, context))
            continue;
        // The built-in checks fill View before this step's actions, so those actions and the
        // actions of every later step see the fresh view.
        if (step == AfterReadStep::TrackChecks)
            context.View = RunTrackChecks(context.Flight, context.Read);
        for (const Action &action : m_actions[s])
            action(context);
        ran.push_back(step);
    }
    return ran;
}
