// The main window's own commands: reset, exit, the settings file, help and
// the commands that open another window.

#include "mainprogram/mainwindow/mainform.h"

#include "mainprogram/competition/competitionstate.h"
#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/mainformvalues.h"
#include "mainprogram/windowbase/registry.h"
#include "mainprogram/flight/settingskeys/hauptfenster.h"
#include "mainprogram/flight/settingskeys/zeichnen.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/mainwindow/aboutbox.h"
#include "mainprogram/mainwindow/airspacewindow.h"
#include "mainprogram/mainwindow/exportcommands.h"
#include "mainprogram/geodata/calibratedmap.h"
#include "mainprogram/mainwindow/flightcommandwiring.h"
#include "mainprogram/mainwindow/mainmenu.h"
#include "mainprogram/map/mapcommands.h"
#include "mainprogram/map/mapcontroller.h"
#include "mainprogram/map/mapstate.h"
#include "mainprogram/mainwindow/settingsfile.h"
#include "mainprogram/mainwindow/textlinelist.h"
#include "mainprogram/map/timage.h"
#include "mainprogram/views/barogramseries.h"
#include "mainprogram/views/polarseries.h"
#include "mainprogram/views/viewwindows.h"
#include "mainprogram/varios/barohandover.h"
#include "platform/paths.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

namespace {

using Translate::T;

// Shown in Label1 after a reset, the first when a competition task is active and the second
// otherwise; each passes through T before display.
constexpr char ResetTextTask[] = "Track reset, Task aktiv";
constexpr char ResetText[] = "Volantrix neu gestartet";
constexpr char HelpCaption[] = "Keine Hilfe, sorry!";
// The start value written into the flight's maximum pressure altitude on every reset.
constexpr int ResetPressureAltMax = -99999;

// Entries the reset disables, and those it also unticks.
constexpr const char *ResetDisabled[] = {
    "DateiffnenVergleichstracks", "Anzahlhalbieren1", "Exportcsv1", "OLCDirektanmeldung1", "ZeichnenMenu",
    "BerechnenMenu", "Barogrammzeichnen1", "Polardiagramme1", "N3DPlot1", "N3DPlotWelt1", "Statistik1",
    "AnalysiereFRecords1", "PruefeVALI1", "PruefeVALIonline1", "ExportiereDateiGoogleEarth1",
    "MarkiertenLuftraum1", "GoogleMapOpen"};
// These are unticked and then disabled, so none stays ticked while it cannot be clicked.
constexpr const char *ResetUntickedDisabled[] = {"Dreieck1", "FAIDreieck1", "freieStrecke1"};
// These relief colour entries are only unticked and keep whatever enabled state they had.
constexpr const char *ResetUnticked[] = {"KarteKontrast", "KarteStandard", "KarteGrau", "KarteBunt"};

// Restores the main window after a window opened over it, also when the
// window's routine raised.
class BrightAgain {
public:
    // Dims the form only when dim is true, and the destructor brightens only in that same case, so
    // a window opened with dim false leaves the form's look untouched. Because HellMachen runs
    // from the destructor, it also runs when the window's routine throws.
    BrightAgain(TMainForm &form, bool dim)
        : m_form(form)
        , m_dim(dim)
    {
        if (m_dim)
            m_form.DunkelMachen();
    }
    ~BrightAgain()
    {
        if (m_dim)
            m_form.HellMachen();
    }

private:
    // Held by reference, so the form must outlive this guard; each use below keeps the guard
    // inside one block of a TMainForm method.
    TMainForm &m_form;
    bool m_dim;
};

// Read fresh each time, because the reset below asks twice and the task state is never cached
// here.
bool taskActive()
{
    return competitionState().TaskActive;
}

} // namespace

// ---------------------------------------------------------------- reset

void TMainForm::Programmzurcksetzen1Click()
{
    using namespace SettingsKeys;
    MainFormValues &v = mainFormValues();
    LoadedFlight &flight = loadedFlight();
    MapState &map = mapState();

    // Set before FormShow and FormActivate run at the end of this reset, so they already see it as
    // true.
    v.FirstActivationDone = true;
    flight.CRecordPoints.clear();
    // The maximized state is saved now, before the reset changes the window.
    settingsObjects().MainSettingsIni.WriteBool(Hauptfenster::Section, Hauptfenster::Maximized, isMaximized());

    Karte->clearPicture();
    ListBox1->hide();
    // Cleared so that a later HellMachen without a preceding DunkelMachen leaves Wertung hidden.
    WertungWasVisible = false;

    // The loaded flight.
    const int oldCount = std::clamp(flight.TrackPointCount, 0, TrackCapacity);
    // Fixes are numbered from 1, so a clamped count of 3 clears fixes 1, 2 and 3, and a count of 0
    // or below clears none.
    for (int i = 1; i <= oldCount; ++i)
        flight.ClearFix(i);
    flight.BRecordLines.reset();
    // Runs before the assignments below, so the values set after it are the ones the flight keeps.
    ResetLoadedFlight();
    flight.PressureAltMax = ResetPressureAltMax;
    // The flight's first point goes back to index 1, the first fix in this 1-based numbering.
    flight.FlightFirstPoint = 1;
    flight.SigningAllowed = false;
    flight.IgcDownloaded = false;
    flight.NoSignReason.clear();
    v.PressureSensorHeader.clear();

    // Results and the map.
    CompetitionState &competition = competitionState();
    competition.EggishornMode = false;
    // Both indices return to 1, matching the 1-based numbering used for fixes above.
    competition.OstrawindTurnIdx = 1;
    competition.OstrawindHomeIdx = 1;
    // Runs first, so the relief settings and map file names set after it override whatever it
    // leaves.
    ResetMapState();
    map.ReliefFlatland = false;
    map.ReliefColorModel = 0;
    map.ReliefHeightMax = map.ReliefHeightMin = 0;
    mapCalibration().MapFileName.clear();
    mapCalibration().MapFilePath.clear();
    // The flight views: curve colouring, extension channel, unit, circle
    // counts, smoothing and the scales the polar and statistics share.
    ResetBarogrammState();
    barogrammState().BaroUnitText.clear();
    ResetPolarState();
    // Every other unit forgets what it keeps of the flight, its results and
    // its views.
    runHooks(MainHooks::ProgramReset);

    // Menus.
    for (const char *name : ResetDisabled)
        Entry(QLatin1String(name))->setEnabled(false);
    // Each entry's tick is cleared before it is disabled, so it never stays ticked while greyed
    // out.
    for (const char *name : ResetUntickedDisabled) {
        Entry(QLatin1String(name))->setChecked(false);
        Entry(QLatin1String(name))->setEnabled(false);
    }
    for (const char *name : ResetUnticked)
        Entry(QLatin1String(name))->setChecked(false);
    Farbkeil->hide();
    ASVerlInfo->hide();
    // Ticked only when no competition task is active, and unticked otherwise.
    Entry(QStringLiteral("ZeigeIGCFile1"))->setChecked(!taskActive());

    Wertung->fillPicture(v.FormColor);
    bnExpPilRace->hide();
    bnNextPilot->hide();
    ComboBoxPilots->hide();
    RichEdit1->hide();
    RichEdit1->clear();

    // Rebuilds the start state on top of the cleared values; the title and labels set after this
    // overwrite what these two calls leave.
    FormShow();
    FormActivate();

    // The activation's "ForceVali disabled" mark is not kept after a reset.
    setWindowTitle(ApplicationTitle());
    // Emptied below, the labels keep no warning colour either.
    setLabelsBackground(v.FormColor);
    // Drops the map window's marks, when a map controller exists, and the airspace info.
    forgetCursorInfo();
    ListBox1->clear();
    Label1->setText(T(QString::fromUtf8(taskActive() ? ResetTextTask : ResetText)));
    // Both labels are set bold again after their text changes.
    for (QLabel *l : {Label1, Label2}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    // Labels 2 to 7 are emptied; Label1 keeps the reset text set above.
    for (int i = 2; i <= 7; ++i)
        LabelN(i)->clear();

    setBackground(Client, v.FormColor);
    // The transparent point panel filled with its own brush shows nothing.
    Punktinfo->clearPicture();
    Wertung->fillPicture(v.FormColor);
    // Schedules one repaint after all the widget changes above.
    update();
}

// ---------------------------------------------------------------- exit

std::function<void()> &TMainForm::ProgramTerminator()
{
    // A function-local static, created on first use and returned by reference so callers can
    // replace it; by default it closes every window and then quits the event loop.
    static std::function<void()> terminator = [] {
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    };
    return terminator;
}

void TMainForm::terminate()
{
    // Copied before the call, so the callable stays alive even if it reassigns ProgramTerminator
    // while running.
    const auto terminator = ProgramTerminator();
    // An empty terminator is skipped, so terminate then does nothing.
    if (terminator)
        terminator();
}

void TMainForm::forgetCursorInfo()
{
    // The map window may not exist, and then only the airspace info is forgotten.
    if (MapController *map = MapWindowController())
        map->ForgetMarks();
    ForgetAirspaceInfo();
}

void TMainForm::BeendenClick()
{
    // Quits only when the waypoint edits were saved or dropped; otherwise the program keeps
    // running.
    if (SaveOrDropWaypointEdits())
        terminate();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // When the edits are neither saved nor dropped, the event is ignored and the window stays
    // open.
    if (SaveOrDropWaypointEdits())
        QMainWindow::closeEvent(event);
    else
        event->ignore();
}

void TMainForm::SaveAndExitClick()
{
    using namespace SettingsKeys;
    // Stops before anything is written, so no settings change when the user keeps the edits.
    if (!SaveOrDropWaypointEdits())
        return;
    SettingsStore &ini = settingsObjects().MainSettingsIni;
    const MapState &map = mapState();
    // Reads the tick of a menu entry by its object name in the main menu.
    auto ticked = [this](const char *name) { return Entry(QLatin1String(name))->isChecked(); };

    ini.WriteBool(Zeichnen::Section, Zeichnen::Karte, ticked("Map"));
    ini.WriteBool(Zeichnen::Section, Zeichnen::Relief, ticked("Gelaende"));
    ini.WriteBool(Zeichnen::Section, Zeichnen::Beides1, ticked("KarteaufRelief1"));
    ini.WriteBool(Zeichnen::Section, Zeichnen::Beides2, ticked("KarteORRelief1"));
    ini.WriteBool(Zeichnen::Section, Zeichnen::Beides3, ticked("KarteXORRelief1"));
    ini.WriteBool(Zeichnen::Section, Zeichnen::Beides4, ticked("KarteANDRelief1"));
    ini.WriteBool(Zeichnen::Section, Zeichnen::Beides5, ticked("KarteANDReliefmerge1"));
    ini.WriteBool(Zeichnen::Section, Zeichnen::AirSpace, ticked("Luftraeume1"));
    ini.WriteBool(Zeichnen::Section, Zeichnen::AirspaceInfo, ticked("LuftraumInfo1"));
    ini.WriteBool(Zeichnen::Section, Zeichnen::Wegpunkte, ticked("Wegpunkte1"));
    ini.WriteInteger(Zeichnen::Section, Zeichnen::Kartenfarbmodell, map.ReliefColorModel);
    ini.WriteInteger(Zeichnen::Section, Zeichnen::Trackfarbmodell, map.TrackColorSetting);
    ini.WriteBool(Zeichnen::Section, Zeichnen::KarteFlachland, ticked("KarteFlachland"));
    // Position and size are written only for a normal window, so the frame saved before maximizing
    // is kept for the next start.
    if (!isMaximized()) {
        const QRect frame = frameGeometry();
        ini.WriteInteger(Hauptfenster::Section, Hauptfenster::Links, frame.x());
        ini.WriteInteger(Hauptfenster::Section, Hauptfenster::Oben, frame.y());
        ini.WriteInteger(Hauptfenster::Section, Hauptfenster::Breite, frame.width());
        ini.WriteInteger(Hauptfenster::Section, Hauptfenster::Hoehe, frame.height());
    }
    ini.WriteBool(Hauptfenster::Section, Hauptfenster::Maximized, isMaximized());
    // Stores the map's share of the client width as computed by MapAreaThousandths from both
    // widths.
    ini.WriteInteger(Hauptfenster::Section, Hauptfenster::Kartenbereich, MapAreaThousandths(Karte->width(), Client->width()));
    // Runs only after every value above has been written.
    terminate();
}

// ---------------------------------------------------------------- settings file

void TMainForm::Benutzerwechseln1Click()
{
    // The export path joins the program folder and the file name with a backslash; the normalized
    // form is only for messages.
    const QString fileName = mainFormValues().ProgramFolder + QStringLiteral("\\") + QLatin1String(ExportedSettingsFileName);
    const QString shownName = rtl::NormalizePath(fileName);
    // Anything but Yes cancels, and then nothing is exported or imported.
    if (rtl::Confirm(T(QStringLiteral("Wenn Sie fortfahren, wird folgende Datei überschrieben")) + QStringLiteral(": ")
                         + shownName + QStringLiteral("\n\n") + T(QStringLiteral("Bitte bestätigen")),
                     rtl::Yes | rtl::No)
        != rtl::Yes)
        return;

    // The current settings are written out first; on failure the error is shown and no import is
    // offered.
    const SettingsStore store;
    QString error;
    if (!ExportSettingsFile(store, fileName, error)) {
        rtl::ErrorMessage(QStringLiteral("E/A-Fehler: ") + shownName + QStringLiteral(": ") + error);
        return;
    }

    // The file dialog opens in the program folder, where the export was just written.
    rtl::FileDialogRequest request = FileDialog(QStringLiteral("OpenDialog5"));
    request.initialDir = mainFormValues().ProgramFolder;
    const rtl::FileDialogResult chosen = rtl::prompts().openFile(request);
    // Cancelling leaves the exported file in place and imports nothing.
    if (!chosen.accepted)
        return;
    SettingsStore target;
    // The import's result is not checked here.
    ImportSettingsFile(target, chosen.fileName);
}

// ---------------------------------------------------------------- windows

void TMainForm::DunkelMachen()
{
    const MainFormValues &v = mainFormValues();
    // Marks the form as dimmed before the colours change.
    m_dimmed = true;
    setBackground(Client, v.DimColor);
    setLabelsBackground(v.DimColor);
    for (QWidget *w : {static_cast<QWidget *>(RichEdit1), static_cast<QWidget *>(ListBox1)}) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Base, v.DimColor);
        w->setPalette(pal);
    }
    ListBox1->setFrameShape(QFrame::NoFrame);
    // Remembers whether Wertung was showing before hiding it, so HellMachen can restore exactly
    // that.
    WertungWasVisible = !Wertung->isHidden();
    Wertung->hide();
    // repaint draws at once rather than waiting for the event loop, so the dimmed look appears
    // before the next window opens.
    repaint();
}

void TMainForm::HellMachen()
{
    const MainFormValues &v = mainFormValues();
    m_dimmed = false;
    setBackground(Client, v.FormColor);
    setLabelsBackground(v.FormColor);
    for (QWidget *w : {static_cast<QWidget *>(RichEdit1), static_cast<QWidget *>(ListBox1)}) {
        QPalette pal = w->palette();
        // The base colour comes back from the application palette, not from the form colour.
        pal.setColor(QPalette::Base, QApplication::palette().color(QPalette::Base));
        w->setPalette(pal);
    }
    // The frame removed while dimmed is restored as a plain one-pixel box.
    ListBox1->setFrameStyle(QFrame::Box | QFrame::Plain);
    ListBox1->setLineWidth(1);
    // Shows Wertung only when it was visible before DunkelMachen hid it.
    Wertung->setVisible(WertungWasVisible);
    repaint();
}

void TMainForm::OpenWindowCommand(const QString &entry)
{
    // An unknown entry or a missing show routine makes the command do nothing.
    const WindowCommandDesign *w = FindWindowCommand(entry);
    if (!w || !hasShowRoutine(QLatin1String(w->ShowRoutine)))
        return;
    const QString routine = QLatin1String(w->ShowRoutine);
    switch (w->After) {
    // The settings window goes through settingsFollowUp, which always dims, whatever the table's
    // dim flag says.
    case AfterWindow::Settings:
        settingsFollowUp();
        return;
    case AfterWindow::Nothing:
        // For this entry LandkarteToFile runs before the window opens.
        if (entry == QLatin1String("N3DPlotWelt1"))
            runCommand(MainCommands::LandkarteToFile);
        {
            // The inner block brightens the form as soon as the window's routine returns.
            BrightAgain bright(*this, w->Dim);
            showWindow(routine);
        }
        return;
    case AfterWindow::Flight:
        // Cleared here as well as by the window, so that only a flight this
        // window wrote is opened.
        loadedFlight().IgcDownloaded = false;
        // Together with the cleared download flag, this ensures only a file this window hands over
        // is opened afterwards.
        m_handedOverFile.clear();
        {
            BrightAgain bright(*this, w->Dim);
            showWindow(routine);
        }
        // Runs after the form is bright again, so opening the flight works on the undimmed form.
        afterFlightWindow();
        return;
    case AfterWindow::Barogram: {
        bool handedOver = false;
        {
            BrightAgain bright(*this, w->Dim);
            // Whether the window handed over a barogram is kept for the step after brightening.
            handedOver = ShowBarogramWindow(routine);
        }
        afterBarogramWindow(w->ModelText, handedOver);
        return;
    }
    }
}

void TMainForm::afterFlightWindow()
{
    // Nothing happens when the window handed over no file.
    if (m_handedOverFile.isEmpty())
        return;
    LoadedFlight &flight = loadedFlight();
    flight.IgcDownloaded = false;
    // The handed-over flight is opened through the same command as the file menu's open entry.
    runCommand(MainCommands::oeffnen1Click);
    // Opened once: a later "Datei öffnen" asks for its file again even when
    // this one could not be read.
    m_handedOverFile.clear();
    flight.DownloadedIgcFile.clear();
}

void TMainForm::afterBarogramWindow(const char *modelText, bool handedOver)
{
    // A barogram held from an earlier window stays as it was applied.
    if (!handedOver)
        return;
    // The barogram's time shift goes back to as-recorded before the sensor header is rebuilt.
    runCommand(MainCommands::wieaufgezeichnet1Click);
    const BaroHandOver &baro = baroHandOver();
    // The table's model text wins when present, for example BraeunigerVario's own text; otherwise
    // the device name the window handed over is used.
    mainFormValues().PressureSensorHeader = PressureSensorHeaderLine(
        modelText ? QString::fromUtf8(modelText) : baro.BaroDeviceName, baro.BaroSerialNumber);
}

void TMainForm::settingsFollowUp()
{
    // Remembered before the settings window opens, so a change made in it can be detected.
    const int minDistance = loadedFlight().MinDistanceKm;
    {
        BrightAgain bright(*this, true);
        showWindow(QLatin1String(ShowRoutines::ShowSettings));
    }
    // optText and AirspacePunkte always run after the settings window closes.
    runCommand(MainCommands::optText);
    runCommand(MainCommands::AirspacePunkte);
    // PunkteAnzeigen runs only when the minimum distance changed and the open-track entry is
    // disabled.
    if (loadedFlight().MinDistanceKm != minDistance && !Entry(QStringLiteral("ffen1"))->isEnabled())
        runCommand(MainCommands::PunkteAnzeigen);
}

void TMainForm::Hilfe1Click()
{
    // A plain message with a single Ok button, which is also the default.
    rtl::prompts().ask({QStringLiteral("Derzeit ist keine Hilfe-Funktion implementiert. Bei Problemen bitte erst einmal unter ")
                            + QLatin1String(ProductWebAddress) + QStringLiteral(" unter FAQ nachlesen."),
                        QString::fromUtf8(HelpCaption), rtl::MessageKind::Plain, rtl::Ok, rtl::Ok});
}
