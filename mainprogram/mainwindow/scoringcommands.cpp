/*
 * Scores the loaded flight for the competition modes in the menu: a task, the Ostrawind line race
 * with its fly and walk marks, the Eggishorn Cup and the UL 2003 evaluation. Each handler takes
 * the flight from loadedFlight and the race data from competitionState, and the competition
 * library does the scoring. The result then goes to the report box, a message, the map overlay or
 * the XLS window. registerScoringCommands binds the handlers to their entry names and clears the
 * task results on program reset.
 */
#include "mainprogram/mainwindow/scoringcommands.h"

#include "mainprogram/competition/competitionstate.h"
#include "mainprogram/competition/formwettkampf.h"   // raceConnectorFactory
#include "mainprogram/competition/formxls.h"
#include "mainprogram/competition/leaguerules.h"
#include "mainprogram/competition/raceexport.h"
#include "mainprogram/competition/taskscoring.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/settingskeys/ostrawindline.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/mainwindow/mainform.h"
#include "mainprogram/mainwindow/textlinelist.h"
#include "mainprogram/mainwindow/xccommands.h"
#include "mainprogram/map/leaguedrawing.h"
#include "mainprogram/map/mapcommands.h"
#include "mainprogram/map/mapcontroller.h"
#include "mainprogram/map/mapstate.h"
#include "mainprogram/map/timage.h"
#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/windowbase/handlerguard.h"
#include "mainprogram/windowbase/registry.h"
#include "platform/prompt.h"
#include "platform/rtl.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// The finish time used when the main settings lack the Ostrawind line's finish time key; it is
// parsed by StrToFloat like a stored value.
const QString DefaultFinishTime = QStringLiteral("0.625");
const QString UlCaption = QStringLiteral("Auswertung UL-Wettbewerb 2003");
// The three mark entries in the order fly, walk, none, which the marks table in
// registerScoringCommands pairs with MarkFly, MarkWalk and MarkNone.
const char *const MarkEntries[] = {"OstrawindlineFliegen1", "OstrawindlineLaufen1", "Ostrawindlinekeinenderung1"};

// Runs the command on the main window only while there is one; otherwise the trigger does nothing.
void onForm(void (*command)(TMainForm &))
{
    if (TMainForm *form = MainForm())
        command(*form);
}

QColor colorOf(ReportColor c)
{
    switch (c) {
    case ReportColor::Red: return QColor(255, 0, 0);
    case ReportColor::Blue: return QColor(0, 0, 255);
    case ReportColor::Black: break;
    }
    return QColor(0, 0, 0);
}

// The first line goes in without a block break, so the report does not start with an empty line;
// each line carries its own weight and colour.
void showReport(QTextEdit *box, const std::vector<ReportLine> &lines)
{
    box->clear();
    QTextCursor cursor(box->document());
    bool first = true;
    for (const ReportLine &line : lines) {
        QTextCharFormat format;
        format.setFontWeight(line.Bold ? QFont::Bold : QFont::Normal);
        format.setForeground(colorOf(line.Color));
        if (!first)
            cursor.insertBlock();
        cursor.insertText(line.Text, format);
        first = false;
    }
}

// The pilot entries of the Race database, the track's pilot chosen.
void fillPilots(TMainForm &form, const QStringList &pilots)
{
    QComboBox *box = form.ComboBoxPilots;
    box->clear();
    QFont f = box->font();
    f.setBold(false);
    box->setFont(f);
    // Font and palette are set back to plain before the entries go in, whatever an earlier run
    // left on the box.
    box->setPalette(QApplication::palette(box));
    box->addItems(pilots);
    const int entry = PilotEntryFor(pilots, loadedFlight().TrackPilotNumber);
    box->setCurrentIndex(entry);
    // The box shows only when PilotEntryFor gives an index of 0 or more; a negative index leaves
    // it hidden with nothing chosen.
    box->setVisible(entry >= 0);
}

void drawOverMap(const std::function<void(MapDrawContext &)> &draw)
{
    // Without a map controller, nothing is drawn.
    if (MapController *map = MapWindowController())
        map->DrawOverMap(draw);
}

} // namespace

// ---------------------------------------------------------------- task scoring

void Taskwertung1Click(TMainForm &form)
{
    CompetitionState &s = competitionState();
    LoadedFlight &flight = loadedFlight();

    // Three optimised turnpoints are searched on at most OptimisedHalvingLimit
    // fixes: the loaded track is halved by the menu's own command, which keeps
    // the flight limits and the optimiser's route fixes.
    while (s.TaskType == TaskThreeOptimised && flight.TrackPointCount > OptimisedHalvingLimit) {
        const int before = flight.TrackPointCount;
        Anzahlhalbieren1Click(form);
        if (flight.TrackPointCount >= before)
            break;
    }

    form.LabelProgress->setText(QStringLiteral("Scoring..."));
    form.LabelProgress->show();
    form.Farbkeil->hide();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor gives the cursor back on every way out of the function.
    struct CursorBack {
        ~CursorBack() { QApplication::restoreOverrideCursor(); }
    } cursorBack;
    form.bnExpPilRace->hide();
    form.bnNextPilot->hide();
    // Painted at once, so the label shows before the scoring, which does not return to the event
    // loop until it is done.
    form.repaint();

    TaskScoringOptions options;
    // The bar is repainted directly for the same reason: no events are processed while ScoreTask
    // runs.
    options.Progress = [&form](int percent) {
        form.ProgressBar1->show();
        form.ProgressBar1->setValue(percent);
        form.ProgressBar1->repaint();
    };
    const TaskScoringRun run = ScoreTask(s, flight, options);
    form.ProgressBar1->hide();
    form.LabelProgress->hide();

    showReport(form.RichEdit1, TaskReport(s, run, FixesOf(flight)));
    form.Wertung->hide();
    form.RichEdit1->show();
    form.ListBox1->hide();
    fillPilots(form, s.RacePilotList);
    // The export button shows only when a pilot is chosen in the box.
    form.bnExpPilRace->setVisible(!form.ComboBoxPilots->currentText().isEmpty());
    form.bnNextPilot->show();
    runCommand(QLatin1String(MainCommands::KarteInhaltZeichnen));
}

// ---------------------------------------------------------------- Ostrawind race

void OstrawindlineAuswerten(TMainForm &form, bool showResults)
{
    using namespace SettingsKeys;
    CompetitionState &c = competitionState();
    const LoadedFlight &flight = loadedFlight();
    // The map's drawing reads the race's start, goal and share of flying
    // from the settings, and clears the figures of an earlier run.
    runCommand(QLatin1String(MainCommands::KarteInhaltZeichnen));

    // The race reads its start, goal, flying share and walking limit from the competition state,
    // which holds them in radians and settings units.
    OstrawindRace race;
    race.Start = {c.OstrawindStartLat, c.OstrawindStartLon};
    race.Goal = {c.OstrawindGoalLat, c.OstrawindGoalLon};
    race.MinFlyPercent = c.OstrawindMinFlyingPercent;
    race.WalkSpeedLimit = c.WalkSpeedLimit;
    race.FinishTime = rtl::StrToFloat(settingsObjects().MainSettingsIni.ReadString(
        QString::fromLatin1(Ostrawindline::Section), QString::fromLatin1(Ostrawindline::FinishTime), DefaultFinishTime));
    race.FileName = form.TrackFileName();

    // The three mark entries are made visible, so the fixes can be marked for a later run.
    for (const char *entry : MarkEntries)
        if (QAction *a = form.Entry(QLatin1String(entry)))
            a->setVisible(true);

    const OstrawindResult result = ScoreOstrawind(FixesOf(flight), flight.TrackLegMark.data(), race);
    XlsHandOver &xls = xlsHandOver();
    // The cells are handed over before the message check, so a failed run still leaves its cells
    // for the XLS window.
    xls.XlsCells = result.Cells;
    // A message ends the run: the turn and home indices, the overlay and the report keep what an
    // earlier run left.
    if (!result.Message.isEmpty()) {
        rtl::ShowMessage(result.Message);
        return;
    }
    c.OstrawindTurnIdx = result.TurnIdx;
    c.OstrawindHomeIdx = result.HomeIdx;
    drawOverMap([&](MapDrawContext &ctx) { DrawOstrawindResult(ctx, result, race.Start, race.Goal); });
    xls.XlsReportText = result.Report;
    if (showResults)
        ShowXLS();
}

void OstrawindMarkClick(TMainForm &form, uint8_t mark)
{
    LoadedFlight &flight = loadedFlight();
    // When the marked point lies outside 1..TrackPointCount, no mark is set, but the entries and
    // the redraw still follow.
    const int i = mapState().MarkedPoint;
    if (i >= 1 && i <= flight.TrackPointCount)
        flight.TrackLegMark[i] = mark;
    if (QAction *a = form.Entry(QStringLiteral("OLCFilespeichernunter1")))
        a->setEnabled(false);
    if (QAction *a = form.Entry(QStringLiteral("OLCDirektanmeldung1")))
        a->setEnabled(false);
    form.Wertung->hide();
    // With an active task the task is scored again; otherwise only the map is redrawn.
    if (competitionState().TaskActive)
        runCommand(QLatin1String(MainCommands::Taskwertung1Click));
    else
        runCommand(QLatin1String(MainCommands::KarteZeichnen));
}

// ---------------------------------------------------------------- Eggishorn Cup and UL 2003

void EggishornCup1Click(TMainForm &form)
{
    CompetitionState &c = competitionState();
    c.EggishornMode = true;
    // The three leg kinds are unticked, so the map's drawing shows no result legs beside the cup's
    // route.
    for (const char *name : {"freieStrecke1", "Dreieck1", "FAIDreieck1"})
        if (QAction *a = form.Entry(QLatin1String(name)))
            a->setChecked(false);
    // The state holds radians, so the degree constants are converted here.
    c.EggishornStartLat = EggishornStartLatDeg * DegToRad;
    c.EggishornStartLon = EggishornStartLonDeg * DegToRad;
    c.EggishornGoalLat = EggishornGoalLatDeg * DegToRad;
    c.EggishornGoalLon = EggishornGoalLonDeg * DegToRad;
    runCommand(QLatin1String(MainCommands::KarteInhaltZeichnen));

    const TLatLon start{c.EggishornStartLat, c.EggishornStartLon};
    const TLatLon goal{c.EggishornGoalLat, c.EggishornGoalLon};
    const EggishornResult r = ScoreEggishorn(FixesOf(loadedFlight()), start, goal, c.EggishornRadiusKm);
    // The route is drawn only for a scored flight; the text appears in every case.
    if (r.Scored)
        drawOverMap([&](MapDrawContext &ctx) { DrawEggishornRoute(ctx, start, r.FarthestIdx, goal); });
    rtl::ShowMessage(r.Text);
}

void AuswertungUL2003Beilrode1Click(TMainForm &form)
{
    const ScoringFixes fixes = FixesOf(loadedFlight());
    form.Karte->show();
    form.CheckListBoxTrk->hide();
    // A cancelled box answers with its default.
    QString first = QStringLiteral("1");
    rtl::prompts().inputText(UlCaption, QStringLiteral("Nummer des Startpunkts der Wertung eingeben"), first);
    // StrToInt reads the answer; the last point's default is the final fix index, so 500 fixes
    // propose 499.
    const int a = rtl::StrToInt(first);
    QString last = QString::number(fixes.Count - 1);
    rtl::prompts().inputText(UlCaption, QStringLiteral("Nummer des Endpunktspunkts der Wertung eingeben"), last);
    const int b = rtl::StrToInt(last);
    showMeasurement(form, Ul2003Text(Ul2003LengthKm(fixes, a, b)));
}

// ---------------------------------------------------------------- registration

void registerScoringCommands()
{
    registerCommand(QLatin1String(MainCommands::Taskwertung1Click), [] { onForm(&Taskwertung1Click); });
    registerCommand(QStringLiteral("Ostrawindline1"), [] {
        if (TMainForm *form = MainForm())
            OstrawindlineAuswerten(*form, true);
    });
    // Each mark entry is paired with the mark value that its click writes into TrackLegMark.
    const std::pair<const char *, uint8_t> marks[] = {
        {MarkEntries[0], MarkFly}, {MarkEntries[1], MarkWalk}, {MarkEntries[2], MarkNone}};
    for (const auto &[entry, mark] : marks)
        registerCommand(QLatin1String(entry), [mark = mark] {
            if (TMainForm *form = MainForm())
                OstrawindMarkClick(*form, mark);
        });
    registerCommand(QStringLiteral("EggishornCup1"), [] { onForm(&EggishornCup1Click); });
    registerCommand(QStringLiteral("AuswertungUL2003Beilrode1"), [] { onForm(&AuswertungUL2003Beilrode1Click); });
    // A program reset clears the task results kept in the competition state.
    addHook(QLatin1String(MainHooks::ProgramReset), [] { ClearTaskResults(competitionState()); });
}
