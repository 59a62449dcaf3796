#pragma once
// The competition task and waypoint commands of the main window: create,
// open, change and close the task (the wizard runs through its show
// routine), the task menu that follows TaskActive, "=> Race" for the scored
// pilot, a new waypoint at the map cursor, the hidden waypoint download, and
// the waypoint edit of a double-click on the map.
//
// The Race database is reached through the connector library where the
// start-up probe finds it (LoadConnectorLibrary), bound on first use.

class TMainForm;

// Registers the commands under their menu entries' names ("Taskerstellen1",
// "Taskffenen1", "Taskndern1", "Taskschlieen1", "NeuenWegpunkterstellen1",
// "Wegpunktdownload1") and "bnExpPilRace", the pilot list window (it needs
// the country list), the map's waypoint editor, and the connector the task
// wizard uses.
void registerTaskCommands();

// "Task ändern" and "Task schließen" enabled with an active task, "Task
// öffnen" and "Neuen Task erstellen" without, "Taskwertung" visible with one.
void TaskMenuState(TMainForm &form);

void Taskerstellen1Click(TMainForm &form);
void Taskffenen1Click(TMainForm &form);
void Taskndern1Click(TMainForm &form);
void Taskschlieen1Click(TMainForm &form);
void NeuenWegpunkterstellen1Click(TMainForm &form);
void Wegpunktdownload1Click(TMainForm &form);
void bnExpPilRaceClick(TMainForm &form);

// The map's double-click on waypoint `index` of the waypoint list: the edit
// dialog on a copy, notation 2 when none was chosen yet, the copy back.
// True when the dialog closed with OK.
bool EditMapWaypoint(int index);
