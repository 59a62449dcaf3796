/*
 * Runs the cross-country commands of the main window on the shared XcResult and loaded flight, and
 * shows their outcome in labels, menus, the score panel and the map. Long computations report
 * progress through WorkingScreen: on its first begin it swaps the colour legend for the progress
 * bar, and on end or destruction it brings the legend back. After the optimiser has stored its
 * routes, PunkteAnzeigen computes the scores, sets the claim and submission entries, paints the
 * panel image and refreshes the map's route copy through HandRoutesToMap. registerXcCommands binds
 * each command to a name, and through onForm a command only runs when a main window exists.
 */
#include "mainprogram/mainwindow/xccommands.h"

#include "mainprogram/competition/competitionstate.h"
#include "mainprogram/flight/bestturnpoints.h"
#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/mainformvalues.h"
#include "mainprogram/flight/optimiser.h"
#include "mainprogram/windowbase/registry.h"
#include "mainprogram/flight/scoring.h"
#include "mainprogram/flight/settingskeys/global.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/trackchecks.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/flight/xcresult.h"
#include "mainprogram/mainwindow/forminputn.h"
#include "mainprogram/mainwindow/mainform.h"
#include "mainprogram/mainwindow/textlinelist.h"
#include "mainprogram/map/mapsources.h"
#include "mainprogram/map/timage.h"
#include "platform/desktop/application.h"
#include "platform/prompt.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimeEdit>

namespace {

// Size of the score panel image; each line is also clipped to a rectangle of this size starting at
// its own position.
constexpr QSize PanelSize(265, 330);
constexpr int PanelFontSize = 8;
constexpr int BestScoreFontSize = 14;
constexpr int MeasureFontSize = 11;
// Used when the settings hold no MaxOptimierung value.
constexpr int DefaultMaxOptimierung = 2;
const QColor Red(255, 0, 0);
const QColor Navy(0, 0, 128);

using Translate::T;

// Without auto-fill a label does not paint its palette's Window colour, so the colour would not
// show.
void setBackground(QWidget *w, const QColor &color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// A pointSize of 0 keeps the label's current size and only changes the weight.
void setFont(QLabel *label, bool bold, int pointSize = 0)
{
    QFont f = label->font();
    f.setBold(bold);
    if (pointSize > 0)
        f.setPointSize(pointSize);
    label->setFont(f);
}

// Entries that do not exist are skipped, here and in setChecked.
void setEnabled(TMainForm &form, const char *entry, bool enabled)
{
    if (QAction *a = form.Entry(QLatin1String(entry)))
        a->setEnabled(enabled);
}

void setChecked(TMainForm &form, const char *entry, bool checked)
{
    if (QAction *a = form.Entry(QLatin1String(entry)))
        a->setChecked(checked);
}

// The screen while a long computation runs: the colour legend gives way to
// the progress line over the map, the lists beside the map are hidden. The
// legend comes back as it was when the work ends, however it ends.
class WorkingScreen {
public:
    // Construction changes nothing on screen; only begin does. So an object whose begin never runs
    // leaves the window untouched, even in its destructor.
    explicit WorkingScreen(TMainForm &form)
        : m_form(form)
    {
    }
    ~WorkingScreen() { end(); }

    // Runs once. It records whether the legend was visible so that end can restore it, hides both
    // lists beside the map and unchecks "ZeigeIGCFile1". The bar starts at 1 of 100 until progress
    // sets a maximum.
    void begin()
    {
        if (m_begun)
            return;
        m_begun = true;
        m_legendVisible = m_form.Farbkeil->isVisible();
        m_form.Farbkeil->hide();
        m_form.Karte->show();
        m_form.CheckListBoxTrk->hide();
        m_form.ListBox1->hide();
        setChecked(m_form, "ZeigeIGCFile1", false);
        m_form.ProgressBar1->setRange(0, 100);
        m_form.ProgressBar1->setValue(1);
        m_form.ProgressBar1->show();
        showStage(1);
    }
    bool begun() const { return m_begun; }

    // "Optimieren... (n)", repainted at once.
    void showStage(int stage)
    {
        // The stage is remembered so that progress only rewrites and repaints the label when the
        // stage changes.
        m_stage = stage;
        m_form.LabelProgress->setText(OptimiserStageText(stage, &T));
        m_form.LabelProgress->show();
        m_form.repaint();
    }

    // The computation's progress: a new stage text, the bar, and the event
    // loop for repaints and timers (never for input, so that no command can
    // start in the middle of this one, and the desktop sees a living window).
    void progress(int stage, int position, int maximum)
    {
        begin();
        if (stage != m_stage)
            showStage(stage);
        // A maximum of 0 or less keeps the bar's current range; only the position is set.
        if (maximum > 0 && m_form.ProgressBar1->maximum() != maximum)
            m_form.ProgressBar1->setMaximum(maximum);
        m_form.ProgressBar1->setValue(position);
        rtl::ProcessMessagesExcludingInput();
    }

    // Does something only after begin, and only once, so the explicit calls and the destructor do
    // not restore twice. The lists hidden by begin are not shown again.
    void end()
    {
        if (!m_begun || m_ended)
            return;
        m_ended = true;
        m_form.ProgressBar1->hide();
        m_form.LabelProgress->hide();
        m_form.Farbkeil->setVisible(m_legendVisible);
        // A legend that comes back visible is drawn anew through the FarbkeilZeichnen command.
        if (m_legendVisible)
            runCommand(QLatin1String(MainCommands::FarbkeilZeichnen));
    }

private:
    TMainForm &m_form;
    bool m_begun = false;
    bool m_ended = false;
    bool m_legendVisible = false;
    int m_stage = 0;
};

// Style decides the look. BestScore is 14 pt bold red, Score is 8 pt bold navy, Text is 8 pt
// regular black, and any other style is 8 pt bold black.
void drawPanel(TMainForm &form, const std::vector<ScorePanelLine> &lines)
{
    QImage image(PanelSize, QImage::Format_RGB32);
    image.fill(mainFormValues().FormColor);
    QPainter p(&image);
    QFont base = form.Client->font();
    // The language's font family replaces the form font's family only when one is set.
    const QString family = translation().LanguageFontName;
    if (!family.isEmpty())
        base.setFamily(family);
    for (const ScorePanelLine &line : lines) {
        QFont f = base;
        f.setPointSize(line.style == ScorePanelLine::BestScore ? BestScoreFontSize : PanelFontSize);
        f.setBold(line.style != ScorePanelLine::Text);
        QColor color = Qt::black;
        if (line.style == ScorePanelLine::BestScore)
            color = Red;
        else if (line.style == ScorePanelLine::Score)
            color = Navy;
        p.setFont(f);
        p.setPen(color);
        p.drawText(QRect(QPoint(line.x, line.y), PanelSize), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   line.text);
    }
    // The painter is ended before the image is handed to Wertung.
    p.end();
    form.Wertung->setPicture(image);
}

} // namespace

void showMeasurement(TMainForm &form, const QString &text)
{
    form.Karte->show();
    form.CheckListBoxTrk->hide();
    form.DateTimePicker1->hide();
    form.rbClkVor->hide();
    form.rbClkNach->hide();
    form.Label1->setText(text);
    setFont(form.Label1, true, MeasureFontSize);
    setBackground(form.Label1, Red);
    for (int i = 2; i <= 7; ++i)
        form.LabelN(i)->clear();
}

namespace {

// The map draws from its own copy of the routes.
void HandRoutesToMap()
{
    const XcResult &xc = xcResult();
    MapSources &m = mapSources();
    m.Free = MapRouteOf(xc.FreeRoute());
    m.Triangle = MapRouteOf(xc.TriangleRoute());
    m.Fai = MapRouteOf(xc.FaiRoute());
    // The check flag and MultiRoute are copied as they stand, so later changes to the result reach
    // the map only through another call.
    m.Fai10kmCheck = xc.Fai10kmCheck;
    m.MultiRoute = xc.MultiRoute;
}

void onForm(void (*command)(TMainForm &))
{
    // With no main window the command does nothing.
    if (TMainForm *form = MainForm())
        command(*form);
}

} // namespace

// ---------------------------------------------------------------- optimiser

void OptimaleWendepunkte1Click(TMainForm &form)
{
    using namespace SettingsKeys;
    const SettingsStore &ini = settingsObjects().MainSettingsIni;
    XcResult &xc = xcResult();
    LoadedFlight &flight = loadedFlight();

    // What the preparation settles stays, also when the flight is refused.
    xc.Fai10kmCheck = ini.ReadBool(Global::Section, Global::FAI10kmCheck, false);
    form.ComboBoxPilots->hide();
    competitionState().EggishornMode = false;

    OptimiserSettings settings;
    settings.pointLimit = OptimiserPointLimit();
    settings.fai10kmCheck = xc.Fai10kmCheck;
    // The AutoStartpunkt setting is turned into the "ja"/"n" flag that the optimiser settings
    // carry.
    settings.autoStart = AutoStartpunktOn(ini.ReadString(Global::Section, Global::AutoStartpunkt, QString()))
                             ? QStringLiteral("ja")
                             : QStringLiteral("n");

    // The screen changes once the checks have passed: the first progress.
    WorkingScreen screen(form);
    const OptimiserResult result =
        OptimiseLoadedFlight(flight, settings, [&](int stage, int position, int maximum) {
            // Only the first progress call begins the screen and marks Label1 red and bold. A
            // flight refused before any progress leaves the screen as it was.
            if (!screen.begun()) {
                screen.begin();
                setBackground(form.Label1, Red);
                setFont(form.Label1, true);
            }
            screen.progress(stage, position, maximum);
        });
    // A refused flight stores no routes. The screen's destructor ends it if progress had already
    // begun.
    if (result.outcome == OptimiserOutcome::LongGap || result.outcome == OptimiserOutcome::SparseRecord) {
        rtl::ShowMessage(OptimiserMessage(result, &T));
        return;
    }

    // Routes are stored for every other outcome, out-of-memory included; the four summary labels
    // are only written for Done.
    xc.SetRoutes(result);
    form.ProgressBar1->hide();
    form.DateTimePicker1->hide();
    form.rbClkVor->hide();
    form.rbClkNach->hide();
    if (result.outcome == OptimiserOutcome::Done) {
        const OptimiserSummary summary = OptimiserSummaryTexts(result, &T);
        form.Label1->setText(summary.label1);
        form.Label2->setText(summary.label2);
        form.Label3->setText(summary.label3);
        form.Label4->setText(summary.label4);
    }
    setEnabled(form, "ZeichnenMenu", true);
    setEnabled(form, "freieStrecke1", true);
    setEnabled(form, "Dreieck1", true);
    // The FAI entry is enabled only when the result holds a second FAI turnpoint index above 0.
    setEnabled(form, "FAIDreieck1", xc.FaiTp2Idx > 0);
    PunkteAnzeigen(form);
    // The screen ends before the out-of-memory box, so the legend is back while the box is shown.
    screen.end();
    if (result.outcome == OptimiserOutcome::OutOfMemory)
        rtl::ErrorMessage(OptimiserMessage(result, &T));
}

// ---------------------------------------------------------------- score panel

void PunkteAnzeigen(TMainForm &form)
{
    // Turns the stored angles and the form's factors into scores through ComputeScores and keeps
    // the scores and best flags in the result. The flags then drive the check marks and the panel.
    XcResult &xc = xcResult();
    const MainFormValues &v = mainFormValues();

    ScoreInput in;
    in.freeAngle = xc.FreeAngle;
    in.triangleAngle = xc.TriangleAngle;
    in.faiAngle = xc.FaiAngle;
    in.triangleClosingAngle = xc.TriangleClosingAngle;
    in.faiClosingAngle = xc.FaiClosingAngle;
    in.factorFree = v.FactorFree;
    in.factorTriangle = v.FactorTriangle;
    in.factorFai = v.FactorFai;
    in.minDistanceKm = loadedFlight().MinDistanceKm;
    const ScoreResult s = ComputeScores(in);
    xc.FreeScore = s.freeScore;
    xc.TriangleScore = s.triangleScore;
    xc.FaiScore = s.faiScore;
    xc.BestIsFree = s.bestIsFree;
    xc.BestIsTriangle = s.bestIsTriangle;
    xc.BestIsFai = s.bestIsFai;

    // Submission needs a claim, and SubmissionEnabled also weighs ValiValid against ForceVali;
    // both submission entries follow the same verdict.
    const bool submit = SubmissionEnabled(s.anyClaim(), v.ValiValid, v.ForceVali);
    setEnabled(form, "OLCFilespeichernunter1", submit);
    setEnabled(form, "OLCDirektanmeldung1", submit);
    // Label7 is only written below the minimum distance; otherwise it keeps whatever it showed.
    if (s.belowMinimum()) {
        form.Label7->setText(MinimumDistanceMessage(in.minDistanceKm, &T));
        setFont(form.Label7, true);
        setBackground(form.Label7, Red);
    }
    setChecked(form, "Dreieck1", s.bestIsTriangle);
    setChecked(form, "FAIDreieck1", s.bestIsFai);
    setChecked(form, "freieStrecke1", s.bestIsFree);

    drawPanel(form, ScorePanelLines(in, s, {xc.FreeRoute(), xc.TriangleRoute(), xc.FaiRoute()},
                                    geodesy().UseWgs84Ellipsoid, &T));
    form.Wertung->show();
    // The panel takes the place of RichEdit1.
    form.RichEdit1->hide();
    HandRoutesToMap();
    runCommand(QLatin1String(MainCommands::KarteInhaltZeichnen));
}

void optText(TMainForm &form)
{
    using namespace SettingsKeys;
    // The MaxOptimierung setting, 2 when absent, becomes the limit that OptimaleWendepunkte1Click
    // reads from OptimiserPointLimit.
    const int limit = OptimiserPointLimitFromSetting(
        settingsObjects().MainSettingsIni.ReadInteger(Global::Section, Global::MaxOptimierung, DefaultMaxOptimierung));
    OptimiserPointLimit() = limit;
    if (QAction *a = form.Entry(QStringLiteral("OptimaleWendepunkte1")))
        a->setText(OptimiserMenuCaption(limit, &T));
}

// ---------------------------------------------------------------- measurements

void StartZiel1Click(TMainForm &form)
{
    // Both measurements work on the optimiser's view of the loaded flight, not on the text lines.
    showMeasurement(form, StraightDistanceText(StraightDistanceKm(OptimiserTrackOf(loadedFlight())), &T));
}

void Gesamtstrecke1Click(TMainForm &form)
{
    showMeasurement(form, TrackLengthText(TrackLengthKm(OptimiserTrackOf(loadedFlight())), &T));
}

// ---------------------------------------------------------------- best N turnpoints

void N10Wendepunkte1Click(TMainForm &form)
{
    WorkingScreen screen(form);
    // The screen begins before the input dialog. Any n below 2 returns at once, and the destructor
    // ends the screen and restores the legend.
    screen.begin();
    const int n = ShowInputN();
    if (n < 2)
        return;

    const LoadedFlight &flight = loadedFlight();
    const BestTurnpointsResult r = BestTurnpoints(
        OptimiserTrackOf(flight), n, {},
        [&](int stage, int position, int maximum) { screen.progress(stage, position, maximum); });
    // Too large a search leaves MultiRoute unchanged; the screen ends before the error box.
    if (r.outcome == BestTurnpointsOutcome::TooLarge) {
        screen.end();
        rtl::ErrorMessage(BestTurnpointsMessage(r, flight.TrackPointCount, &T));
        return;
    }
    // The route is stored and copied to the map before the screen ends. The map contents are then
    // drawn and the "MultipunktWeg1" command runs.
    xcResult().MultiRoute = r.route;
    HandRoutesToMap();
    screen.end();
    runCommand(QLatin1String(MainCommands::KarteInhaltZeichnen));
    runCommand(QStringLiteral("MultipunktWeg1"));
}

// ---------------------------------------------------------------- halving

void Anzahlhalbieren1Click(TMainForm &form)
{
    XcResult &xc = xcResult();
    // HandRoutesToMap gets write access to every fix index the result holds, from the optimiser
    // routes and from MultiRoute. The map's copy is refreshed from the result afterwards.
    std::vector<int *> keep;
    for (int *index : xc.RouteIndices())
        keep.push_back(index);
    // The route of the best N turnpoints names fixes too.
    for (int &point : xc.MultiRoute)
        keep.push_back(&point);
    const HalvingView view = HalveTrackPoints(loadedFlight(), keep);
    // Only Label1 and Label3 can change here, and only when their update is Changed.
    for (const auto &[label, update] : {std::pair{form.Label1, &view.Label1}, std::pair{form.Label3, &view.Label3}})
        if (update->Changed)
            label->setText(update->Text.Translated());
    for (const MenuUpdate &m : view.Enabled)
        if (QAction *a = form.Entry(m.Name))
            a->setEnabled(m.Value);
    HandRoutesToMap();
    runCommand(QLatin1String(MainCommands::KarteZeichnen));
}

// ---------------------------------------------------------------- reset

void ForgetXcResult()
{
    // Clears the map's copy too, so the map draws no route of the forgotten result. It runs before
    // a new flight is read and on the program reset hook.
    ResetXcResult();
    HandRoutesToMap();
}

// ---------------------------------------------------------------- registration

void registerXcCommands()
{
    // Every command goes through onForm, so none runs without a main window.
    registerCommand(QStringLiteral("OptimaleWendepunkte1"), [] { onForm(&OptimaleWendepunkte1Click); });
    registerCommand(QLatin1String(MainCommands::PunkteAnzeigen), [] { onForm(&PunkteAnzeigen); });
    registerCommand(QLatin1String(MainCommands::optText), [] { onForm(&optText); });
    registerCommand(QStringLiteral("StartZiel1"), [] { onForm(&StartZiel1Click); });
    registerCommand(QStringLiteral("Gesamtstrecke1"), [] { onForm(&Gesamtstrecke1Click); });
    registerCommand(QStringLiteral("N10Wendepunkte1"), [] { onForm(&N10Wendepunkte1Click); });
    registerCommand(QStringLiteral("Anzahlhalbieren1"), [] { onForm(&Anzahlhalbieren1Click); });
    addHook(QLatin1String(MainHooks::ProgramReset), &ForgetXcResult);
}
