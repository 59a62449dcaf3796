#pragma once
// The main window's menus as data: the main menu bar and the map's pop-up
// menu, every entry with its object name, caption, parent and design state,
// and the commands that open another window.
//
// Every entry becomes a QAction named as in the table (a menu's own entry is
// its QMenu's menuAction, carrying the same name), so any unit finds it with
// MainControl<QAction>("ffen1"). Triggering an entry runs the command of its
// name (registry.h). An entry with a tick keeps its tick when clicked, as the
// handlers set the ticks themselves.

#include <QHash>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// Design state of an entry.
enum MenuEntryFlag : unsigned {
    meDisabled = 1u << 0,
    meHidden = 1u << 1,
    meTicked = 1u << 2,
    meCheckable = 1u << 3,   // can carry a tick (implied by meTicked)
    meSeparator = 1u << 4,
};

inline constexpr char MainMenuName[] = "MainMenu";
inline constexpr char PopupMenuName[] = "PopupMenu1";

struct MenuEntryDesign {
    const char *Name;       // object name; nullptr for a separator
    const char *Caption;    // German, as designed
    const char *Parent;     // MainMenuName, PopupMenuName or the name of a menu entry
    unsigned Flags = 0;
    const char *Command = nullptr;   // nullptr: the entry's own name
    const char *Hint = nullptr;      // "short|long"
};

// Entries in menu order, parents before their entries.
const std::vector<MenuEntryDesign> &MainMenuTable();

// What the main window does after a window opened from the menu has closed.
enum class AfterWindow {
    Nothing,
    Flight,     // open the flight a read-out window has written
    Barogram,   // apply the barogram a variometer window has handed over
    Settings,   // bring the flight's results in line with the new settings
};

struct WindowCommandDesign {
    const char *Entry;          // menu entry, also the command's name
    const char *ShowRoutine;    // registry name of the window's show routine
    bool Dim;                   // the main window is dimmed while it is open
    AfterWindow After;
    const char *ModelText = nullptr;   // Barogram: model in the sensor line; nullptr: BaroDeviceName
};

const std::vector<WindowCommandDesign> &WindowCommandTable();
const WindowCommandDesign *FindWindowCommand(const QString &entry);

struct BuiltMenus {
    QMenuBar *MainMenu = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QHash<QString, QAction *> Entries;   // every named entry, menus included
};

// Builds the menus of the table on `owner`; `run` is called with the command
// name when an entry is triggered.
BuiltMenus BuildMenus(QWidget *owner, const std::function<void(const QString &command)> &run);
