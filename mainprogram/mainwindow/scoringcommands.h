#pragma once
// The scoring commands of the main window: task scoring of the loaded track
// ("Taskwertung", also run after reading a track while a task is open), the
// result to the Race database ("=> Race"), the Ostrawind race with its fly
// and walk marks of the map's pop-up menu, the Eggishorn Cup and the UL 2003
// evaluation.
//
// The computations are the competition library's (taskscoring.h,
// leaguerules.h); this is the window's part: progress, the coloured report,
// the pilot choice, the labels, message boxes and the figures on the map.

#include <cstdint>

class TMainForm;

// Registers the commands under their menu entries' names ("Taskwertung1",
// "Ostrawindline1", "OstrawindlineFliegen1", "OstrawindlineLaufen1",
// "Ostrawindlinekeinenderung1", "EggishornCup1", "AuswertungUL2003Beilrode1"),
// connects "=> Race" and clears the results at the program reset.
void registerScoringCommands();

void Taskwertung1Click(TMainForm &form);
void bnExpPilRaceClick(TMainForm &form);
// The race scoring; with showResults the results window follows.
void OstrawindlineAuswerten(TMainForm &form, bool showResults);
// Sets the mark of the fix under the map's pop-up menu (3 fly, 2 walk, 0 none).
void OstrawindMarkClick(TMainForm &form, uint8_t mark);
void EggishornCup1Click(TMainForm &form);
void AuswertungUL2003Beilrode1Click(TMainForm &form);
