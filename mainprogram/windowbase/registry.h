#pragma once
// How the units of the main program reach the main window and each other.
//
// The main window's library links the flight, device, vario and competition
// libraries, so those cannot call the window directly. Instead:
//
// - Named commands: every entry of the main menu and of the map's pop-up
//   menu runs the command of its own name ("ffen1", "OptimaleWendepunkte1");
//   routines of the window that other units call (the map redraw, the
//   geodata reloads, the steps after reading a track) are commands named
//   after the routine ("KarteZeichnen", "AirInit"), see commandnames.h.
//   A command has one handler; registering again replaces it. Running a
//   command nobody registered does nothing.
// - Hooks: points where any number of units add a step, run in the order of
//   registration (the program reset clears each unit's state through one).
// - Show routines: one per window, named as the window's unit names it
//   ("ShowGPS", "ShowBrVario"). The menu entry of a window whose routine is
//   not registered stays disabled.
// - The main window itself, for its named controls.
//
// Each library fills the registries from one explicit function of its own
// (registerFlightCommands, registerDeviceWindows, registerVarioWindows,
// registerCompetitionCommands, registerMainWindowParts), which the program
// block and the tests call; nothing registers itself from a static
// initialiser.

#include <QMainWindow>
#include <QString>
#include <functional>
#include <optional>

// ---- The main window

// The program's main window; nullptr while none exists.
QMainWindow *MainWindow();
// The main window announces itself when created and withdraws when destroyed.
void SetMainWindow(QMainWindow *window);

// A control, menu entry or timer of the main window by its object name;
// nullptr when there is no main window or no such child.
template <class T>
T *MainControl(const QString &name)
{
    QMainWindow *w = MainWindow();
    return w ? w->findChild<T *>(name) : nullptr;
}

// The progress line of long work: shows "LabelProgress" with the text and
// "ProgressBar1" at the percentage, and repaints the window so the stage is
// seen before the work goes on. Hide both when done.
void ShowMainProgress(const QString &text, int percent);
void HideMainProgress();

// ---- Commands and hooks

using CommandHandler = std::function<void()>;

void registerCommand(const QString &name, CommandHandler handler);
void unregisterCommand(const QString &name);
bool hasCommand(const QString &name);
// Runs the command through the handler guard (handlerguard.h); false when
// none is registered under the name.
bool runCommand(const QString &name);

void addHook(const QString &point, CommandHandler handler);
void runHooks(const QString &point);

// ---- Show routines of the windows

// Shows the window modally and returns when it has closed. The argument is
// the file name of the routines that take one (empty: read the instrument)
// and empty for the others; the result is the window's OK (true) where it
// has one, else false.
using ShowRoutine = std::function<bool(const QString &argument)>;

void registerShowRoutine(const QString &name, ShowRoutine routine);
// The routine of a window without an argument or a result of its own.
ShowRoutine PlainShowRoutine(void (*show)());
bool hasShowRoutine(const QString &name);
// Runs the routine; no value when none is registered (nothing is shown).
std::optional<bool> showWindow(const QString &name, const QString &argument = {});
// Called after every change of the show routines (the main window enables
// the entries whose window has become available).
void setShowRoutineListener(std::function<void()> listener);

// ---- Tests

// Forgets every command, hook and show routine.
void clearRegistries();
