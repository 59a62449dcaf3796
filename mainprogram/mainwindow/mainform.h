#pragma once
// The main window of the program and its life cycle.
//
// Stages:
// - creation (FormCreate, run by the constructor): version texts and title,
//   start picture, cursors, the language file and its version question,
//   the 3D probe. Abort in the question leaves Terminated() true and nothing
//   is shown.
// - show (FormShow, at the first showing and at every reset): translation,
//   colours, start texts, the connector check that hides the competition menu.
// - activation (FormActivate, after the first show and at the end of every
//   reset; never on Qt's own window activation): the settings store becomes
//   the program's values (mainformvalues.h, mapstate.h), the geodata layers
//   reload, and on the first activation only the window placement, the start
//   hints and the command-line track.
// - reset (Programmzurcksetzen1Click), exit (BeendenClick, SaveAndExitClick)
//   and the settings file (Benutzerwechseln1Click).
//
// The menus come from the table of mainmenu.h; every entry runs the command
// of its name. The window's own commands (reset, exit, settings file, help
// and the commands that open windows) are registered by the window itself;
// everything else is registered by the units that own it (registry.h). The
// entry of a window whose show routine is not registered stays disabled,
// whatever else enables it.

#include "platform/prompt.h"

#include <QHash>
#include <QMainWindow>
#include <QStringList>
#include <functional>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QTimeEdit;
class QTimer;
class TImage;
class TextLineList;
struct AfterReadView;

// Design size of the client area and of the map.
constexpr int MainClientWidth = 792;
constexpr int MainClientHeight = 704;
constexpr int MainMinWidth = 792;
constexpr int MainMinHeight = 532;
constexpr int MapDesignSize = 505;

// Sets the application title: the caption of the main window, of message
// boxes and of the windows of the program.
void SetApplicationTitle(const QString &title);

// The map's share of the client width in thousandths, as stored.
int MapAreaThousandths(int mapWidth, int clientWidth);

class TMainForm : public QMainWindow {
public:
    // Builds the window from its design and runs FormCreate.
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // ---- Life cycle
    void FormCreate();
    void FormShow();
    void FormActivate();
    // The user chose Abort in the language question: the program ends
    // before anything is shown.
    bool Terminated() const { return m_terminated; }

    // ---- Reading a track: "Datei öffnen (Track)", the command-line track of
    // the first activation and the flight a read-out window has written
    void oeffnen1Click();
    // The file the open dialog holds: the last one the track reader took,
    // whichever way it came; the G-record checks judge it.
    QString TrackFileName() const;

    // ---- G-record checks of that file ("Prüfe VALI offline" by the
    // validation programs of the program folder, "Prüfe VALI online FAI" by
    // the FAI's service). Both set ValiValid (mainformvalues.h); the result
    // box shows only when there is a sender: the menu entry gives itself,
    // the track reader gives none.
    void PruefeVALI1Click(QObject *sender);
    void PruefeVALIonline1Click(QObject *sender);

    // ---- Reset, exit and the settings file. The reset keeps waypoint
    // changes not yet saved; the exits ask for them first.
    void Programmzurcksetzen1Click();
    void BeendenClick();
    void SaveAndExitClick();
    void Benutzerwechseln1Click();
    // Ends the program; replaceable so that tests can watch it.
    static std::function<void()> &ProgramTerminator();

    // ---- Menu commands that open windows
    void DunkelMachen();
    void HellMachen();
    bool Dimmed() const { return m_dimmed; }
    // Runs the window command of the table for the entry.
    void OpenWindowCommand(const QString &entry);
    void Hilfe1Click();

    // ---- Menus
    QAction *Entry(const QString &name) const { return m_menus.value(name); }
    // Re-enables the entries whose window has become available.
    void RefreshWindowEntries();

    // ---- Layout
    void FormResize();

    // A file dialog of the window's design; its title translated at the
    // last show.
    rtl::FileDialogRequest FileDialog(const QString &name) const;

    // ---- Controls, named as designed
    QWidget *Client = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;
    TImage *Karte = nullptr;
    TImage *Wertung = nullptr;
    TImage *Punktinfo = nullptr;
    TImage *Farbkeil = nullptr;
    TImage *ASInfo = nullptr;
    TImage *ASVerlInfo = nullptr;
    QLabel *LabelProgress = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QWidget *Split = nullptr;
    TextLineList *ListBox1 = nullptr;
    QListWidget *CheckListBoxTrk = nullptr;
    QTextEdit *RichEdit1 = nullptr;
    QTimeEdit *DateTimePicker1 = nullptr;
    QRadioButton *rbClkVor = nullptr;
    QRadioButton *rbClkNach = nullptr;
    QComboBox *ComboBoxPilots = nullptr;
    QPushButton *bnExpPilRace = nullptr;
    QPushButton *bnNextPilot = nullptr;
    QTimer *Timer1 = nullptr;
    QTimer *TimerAirspace = nullptr;
    QMenuBar *MainMenu = nullptr;
    QMenu *PopupMenu1 = nullptr;

    // Label1 ... Label7 by number (1-based).
    QLabel *LabelN(int n) const;

    // The score panel was visible when the window was dimmed.
    bool WertungWasVisible = false;

protected:
    void showEvent(QShowEvent *event) override;
    // Closing the window ends the program: unsaved waypoint changes are
    // asked for first.
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildMenus();
    void registerOwnCommands();
    void setBackground(QWidget *w, const QColor &color);
    void setLabelsBackground(const QColor &color);
    void applyTrackColourTicks(int setting);
    void reloadGeodata();
    void loadElevationModel();
    void applyFirstActivationLayout();
    void moveSplitter(int dx);
    void fitProgressLine();
    void afterFlightWindow();
    void afterBarogramWindow(const char *modelText, bool handedOver);
    void settingsFollowUp();
    void terminate();
    void applyAfterReadView(const AfterReadView &view);
    // What the cursor showed of the previous flight (position line, point
    // panel, airspace box) goes with it.
    void forgetCursorInfo();

    QHash<QString, QAction *> m_menus;
    // One group per window entry: disabled while the window's show routine
    // is missing, which holds the entry disabled whatever else enables it.
    QHash<QString, QActionGroup *> m_windowGates;
    QHash<QString, rtl::FileDialogRequest> m_dialogs;
    QHash<QString, QString> m_dialogTitles;
    QStringList m_ownCommands;
    // The file a read-out window handed over while it was shown.
    QString m_handedOverFile;
    bool m_terminated = false;
    bool m_shownOnce = false;
    bool m_dimmed = false;
};

// The program's main window; nullptr while none exists.
TMainForm *MainForm();

// The main window's menu entry `name`; nullptr without a window or entry.
QAction *MainMenuEntry(const char *name);
// True when that entry exists and is ticked.
bool MainMenuTicked(const char *name);
