#pragma once
// The program block: what the program does from its start to the message
// loop.

#include <QStringList>
#include <memory>

class TMainForm;

// Registers the commands, hooks and show routines of every library of the
// program (each library's own registration function).
void RegisterProgramParts();

// The start-up up to a shown and activated main window: title and date
// format, the main window's creation (with the language question), the
// registrations, the lists built once, the first show and the first
// activation, which opens the track named by `arguments` (joined with single
// blanks). Returns nullptr, with nothing shown, when the user chose Abort in
// the language question.
std::unique_ptr<TMainForm> StartProgram(const QStringList &arguments);
