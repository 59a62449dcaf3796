#pragma once
// The lines of the track point list and the flight limits of the map's
// pop-up ("Flug beginnt/endet an diesem Punkt"); the list window itself is
// in mainwindow/pointlistwindow.h.

#include "mainprogram/flight/loadedflight.h"

#include <QString>
#include <functional>

// Points this close in time (days, about 0.52 s) get no speeds: both show 10000.
constexpr double PointListMinTimeStep = 6e-06;
constexpr double PointListNoSpeed = 10000;

// Line i (1 .. TrackPointCount) of the list.
QString TrackPointListLine(const LoadedFlight &flight, int i);

// What the flight-limit commands need of the main window.
struct FlightLimitUi {
    // The online submission needs a new optimisation: "OLC File speichern
    // unter" and "XC Direktanmeldung" off, the score panel hidden.
    std::function<void()> WithdrawSubmission;
    bool TaskActive = false;
    std::function<void()> RedrawMap;     // without a task
    std::function<void()> ScoreTask;     // with a task: Taskwertung1Click
};

// "Flug beginnt an diesem Punkt" / "Flug endet an diesem Punkt": the marked
// point becomes the first or last point of the flight. A marked point
// outside 1 .. TrackPointCount changes nothing (false).
bool TrackpunktistAnfang1Click(LoadedFlight &flight, int markedPoint, const FlightLimitUi &ui);
bool TRackpunktistEnde1Click(LoadedFlight &flight, int markedPoint, const FlightLimitUi &ui);
