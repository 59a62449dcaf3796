#pragma once
// The cross-country commands of the main window: the optimiser
// ("optimale Wendepunkte"), the score panel `Wertung` with the claim and the
// submission entries, the optimiser's point limit and menu caption, the two
// measurements "Track Start - Ziel" and "Gesamtlänge des Tracks", the best N
// turnpoints and the halving of the fixes, which keeps the result points.
//
// The computations are the flight library's (optimiser.h, scoring.h,
// bestturnpoints.h, trackchecks.h); this is the window's part: the stage
// texts and progress, the labels, menus and panel, and where the result is
// kept (xcresult.h). Each runs on the program's main window and does nothing
// without one.

class QString;
class TMainForm;

// Registers the commands under their menu entries' names ("OptimaleWendepunkte1",
// "StartZiel1", "Gesamtstrecke1", "N10Wendepunkte1", "Anzahlhalbieren1") and
// the routines "PunkteAnzeigen" and "optText", and clears the result at the
// program reset.
void registerXcCommands();

void OptimaleWendepunkte1Click(TMainForm &form);
void PunkteAnzeigen(TMainForm &form);
void optText(TMainForm &form);
void StartZiel1Click(TMainForm &form);
void Gesamtstrecke1Click(TMainForm &form);
void N10Wendepunkte1Click(TMainForm &form);
void Anzahlhalbieren1Click(TMainForm &form);

// The measurements of the "Berechnen" menu: the map shown, the barogram
// clock hidden, the text in Label1 (bold, red) and Label2 .. Label7 emptied.
void showMeasurement(TMainForm &form, const QString &text);

// Forgets every route, length, score and claim (also the map's copy of the
// routes): the reset, and a new flight whose fixes the routes do not name.
void ForgetXcResult();
