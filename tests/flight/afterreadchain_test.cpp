/*
 * Tests AfterReadChain, which runs the actions attached to each after-read step. Steps run in the
 * chain's own order, whatever order their actions were added in. Which steps run depends on the
 * fix count, the track format, the read outcome and whether a task is set. flightWith builds a
 * flight whose fixes are all valid and used.
 */
#include "mainprogram/flight/afterreadchain.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Fixes sit at indices 1 to n, and their times rise by 1/86400 per fix. For n = 0 no fix is filled
// and FlightLastPoint is 0.
std::unique_ptr<LoadedFlight> flightWith(int n)
{
    auto lf = std::make_unique<LoadedFlight>();
    lf->TrackPointCount = n;
    lf->FlightFirstPoint = 1;
    lf->FlightLastPoint = n;
    for (int i = 1; i <= n; ++i) {
        lf->TrackTime[i] = 40000 + i / 86400.0;
        lf->TrackValid[i] = lf->TrackUsed[i] = true;
    }
    return lf;
}

// Only the format and the outcome are set; everything else keeps its default.
TrackReadResult readOf(TrackFormat format, TrackReadOutcome outcome = TrackReadOutcome::Read)
{
    TrackReadResult r;
    r.Format = format;
    r.Outcome = outcome;
    return r;
}

} // namespace

// The two TrackChecks actions also show that one step's actions keep the order they were added in.
// Run returns the steps that ran, in order.
TEST(AfterReadChain, StepsRunInTheirOrderWhateverOrderTheyWereFilled)
{
    AfterReadChain chain;
    std::vector<QString> log;
    // Builds an action that only logs its name; `log` is captured by reference and outlives the
    // chain's run.
    const auto note = [&log](const char *what) { return [&log, what](AfterReadContext &) { log.push_back(QString::fromLatin1(what)); }; };
    chain.Add(AfterReadStep::TaskScoring, note("task"));
    chain.Add(AfterReadStep::Validation, note("vali"));
    chain.Add(AfterReadStep::MapDrawing, note("map"));
    chain.Add(AfterReadStep::AirspaceCheck, note("airspace"));
    chain.Add(AfterReadStep::TrackChecks, [&log](AfterReadContext &c) {
        // The checks have already computed their view and the speeds.
        log.push_back(c.View.Label1.Text.German());
    });
    chain.Add(AfterReadStep::TrackChecks, note("labels applied"));

    auto lf = flightWith(20);
    const TrackReadResult read = readOf(TrackFormat::Igc);
    AfterReadContext ctx(*lf, read, true);
    const std::vector<AfterReadStep> ran = chain.Run(ctx);
    EXPECT_EQ(log, (std::vector<QString>{"20 Trackpunkte aus Datei gelesen", "labels applied", "airspace", "map", "vali", "task"}));
    EXPECT_EQ(ran, (std::vector<AfterReadStep>{AfterReadStep::TrackChecks, AfterReadStep::AirspaceCheck,
                                               AfterReadStep::MapDrawing, AfterReadStep::Validation,
                                               AfterReadStep::TaskScoring}));
}

TEST(AfterReadChain, StepsThatDoNotApply)
{
    // With no actions added, the steps returned come only from the chain's own rules. Rows: zero
    // fixes skip the airspace check and the map; a GPX track with a task skips validation but
    // scores the task. A CSV read that ended in an error runs like a complete IGC read. NotRead
    // runs nothing.
    const AfterReadChain empty;   // no actions yet: the checks still run
    struct Case {
        int fixes;
        TrackFormat format;
        TrackReadOutcome outcome;
        bool task;
        std::vector<AfterReadStep> ran;
    } const cases[] = {
        {5, TrackFormat::Igc, TrackReadOutcome::Read, false,
         {AfterReadStep::TrackChecks, AfterReadStep::AirspaceCheck, AfterReadStep::MapDrawing, AfterReadStep::Validation}},
        {0, TrackFormat::Igc, TrackReadOutcome::Read, false, {AfterReadStep::TrackChecks, AfterReadStep::Validation}},
        {5, TrackFormat::Gpx, TrackReadOutcome::Read, true,
         {AfterReadStep::TrackChecks, AfterReadStep::AirspaceCheck, AfterReadStep::MapDrawing, AfterReadStep::TaskScoring}},
        {3, TrackFormat::Csv, TrackReadOutcome::EndedByError, false,
         {AfterReadStep::TrackChecks, AfterReadStep::AirspaceCheck, AfterReadStep::MapDrawing, AfterReadStep::Validation}},
        {5, TrackFormat::Igc, TrackReadOutcome::NotRead, true, {}},
    };
    for (const Case &c : cases) {
        auto lf = flightWith(c.fixes);
        // A sentinel: after any read the checks set it to the fix count, and NotRead must leave it
        // at -1.
        lf->BaroViewLast = -1;
        const TrackReadResult read = readOf(c.format, c.outcome);
        AfterReadContext ctx(*lf, read, c.task);
        // The failure message names the row by fix count and format.
        EXPECT_EQ(empty.Run(ctx), c.ran) << c.fixes << " " << int(c.format);
        // Nothing of the old flight is touched when nothing was read.
        EXPECT_EQ(lf->BaroViewLast, c.outcome == TrackReadOutcome::NotRead ? -1 : c.fixes);
    }
}
