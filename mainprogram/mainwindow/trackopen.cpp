// "Datei öffnen (Track)": the road by which a flight enters the program, from
// the open dialog, the command line of the first activation, or the file a
// read-out window has just written. The reading itself and the checks after
// it are the track reader's (trackreader.h, afterreadchain.h); this is the
// window's part: choosing the file, menus, labels, progress and messages.

#include "mainprogram/mainwindow/mainform.h"

#include "mainprogram/competition/competitionstate.h"
#include "mainprogram/flight/afterreadchain.h"
#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/mainformvalues.h"
#include "mainprogram/windowbase/registry.h"
#include "mainprogram/flight/settingskeys/dateien.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/trackchecks.h"
#include "mainprogram/flight/trackreader.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/geodata/airspaces.h"
#include "mainprogram/geodata/elevationgrid.h"
#include "mainprogram/views/viewwindows.h"
#include "mainprogram/geodata/waypointreader.h"
#include "mainprogram/mainwindow/textlinelist.h"
#include "mainprogram/mainwindow/xccommands.h"
#include "mainprogram/map/mapsources.h"
#include "mainprogram/map/timage.h"
#include "platform/desktop/application.h"
#include "platform/codepage.h"
#include "platform/paths.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QProgressBar>

namespace {

using Translate::T;

// Translated into flight.NoSignReason whenever the file did not come from a read-out window.
constexpr char NoSignReasonText[] = "Trackdaten aus Datei verwendet";
// Caption of the save entry for every flight that did not come from a read-out window, since such
// a flight gets no G record.
constexpr char UnsignedSaveCaption[] = "IGC-File speichern unter   Warnung: Kein G-Record möglich";
constexpr char ReadingText[] = "Lese igc-Datei";
// Chosen over ReadingText when TrackFormatOf finds GPX; in that case the score panel Wertung is
// hidden as well.
constexpr char ReadingGpxText[] = "Lese GPX-Datei";
// Background for labels whose LabelUpdate asks for LabelColor::Red in applyAfterReadView.
const QColor WarningRed(255, 0, 0);

} // namespace

// Takes the file from one of three places: the command line at the first activation, the file a
// read-out window handed over in m_handedOverFile, or the open dialog. The command line wins over
// a handed-over file. Only the dialog path can return without a file, and it leaves behind the
// resets made before the dialog.
void TMainForm::oeffnen1Click()
{
    using namespace SettingsKeys;
    MainFormValues &v = mainFormValues();
    LoadedFlight &flight = loadedFlight();
    SettingsStore &ini = settingsObjects().MainSettingsIni;

    // Before the file is chosen, also when the dialog is then cancelled.
    v.ValiValid = false;
    PrepareTrackOpen(flight);
    // The comparison tracks of the previous flight are emptied, so the map no longer draws them
    // with the new one.
    for (MapComparisonTrack &track : mapSources().ExtraTracks)
        track = MapComparisonTrack{};
    // Only the text colour goes back to black here; background colours are set later by
    // applyAfterReadView, for labels whose update is Changed.
    for (QLabel *l : {Label1, Label2}) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(pal);
    }
    Label3->clear();
    // Falls back to the documents folder. A value without a dot is taken as a folder, so "Tracks"
    // becomes "Tracks\*.igc" and the dialog opens there with an igc pattern.
    QString dialogFileName = ini.ReadString(Dateien::Section, Dateien::Filename_Track, v.DocumentsFolder);
    if (!dialogFileName.contains(u'.'))
        dialogFileName += QStringLiteral("\\*.igc");

    QString fileName;
    const bool downloaded = !v.StartupTrackOpen && !m_handedOverFile.isEmpty();
    if (v.StartupTrackOpen) {
        fileName = v.CommandLineTrack;
    } else if (downloaded) {
        fileName = m_handedOverFile;
        // A handed-over file is also remembered as the last IGC file written, besides the last
        // track at 136.
        ini.WriteString(Dateien::Section, Dateien::Filename_IGC, fileName);
    } else {
        // An active task is reset before the dialog opens; the command-line and handed-over paths
        // keep it.
        if (competitionState().TaskActive)
            Programmzurcksetzen1Click();
        rtl::FileDialogRequest request = FileDialog(QStringLiteral("OpenDialog1"));
        request.fileName = rtl::ExtractFileName(dialogFileName);
        request.initialDir = rtl::NormalizePath(rtl::ExtractFilePath(dialogFileName));
        const rtl::FileDialogResult chosen = rtl::prompts().openFile(request);
        if (!chosen.accepted)
            return;
        fileName = chosen.fileName;
    }
    // A handed-over file keeps SigningAllowed and NoSignReason as they were.
    if (!downloaded) {
        // A flight read from a file cannot carry the program's G record.
        flight.SigningAllowed = false;
        flight.NoSignReason = T(QLatin1String(NoSignReasonText));
        Entry(QStringLiteral("IGCFilespeichernunter1"))->setText(T(QString::fromUtf8(UnsignedSaveCaption)));
    }
    ini.WriteString(Dateien::Section, Dateien::Filename_Track, fileName);
    // TrackFileName reads this entry, so the validation commands later check exactly this file.
    m_dialogs[QStringLiteral("OpenDialog1")].fileName = fileName;

    QFile file(rtl::NormalizePath(fileName));
    // On failure the previous flight's list, routes and menus are still in place, because they are
    // only cleared after the bytes have been read.
    if (!file.open(QIODevice::ReadOnly)) {
        rtl::ErrorMessage(QStringLiteral("E/A-Fehler: ") + rtl::NormalizePath(fileName) + QStringLiteral(": ")
                          + file.errorString());
        return;
    }
    const QByteArray bytes = rtl::ReadAllBytes(file);
    file.close();

    // The routes of the previous flight name fixes of this one no more, and
    // the text list lets go of its lines.
    ForgetXcResult();
    ListBox1->clear();
    forgetCursorInfo();
    // These entries stay disabled until the after-read view enables them again through
    // view.Enabled.
    for (const QString &name : TrackOpenDisabledMenus())
        Entry(name)->setEnabled(false);
    // The cleared window is painted before the read, which can be long. Input is not processed, so
    // no command can start in between.
    repaint();
    rtl::ProcessMessagesExcludingInput();

    if (TrackFormatOf(fileName) == TrackFormat::Gpx) {
        Wertung->hide();
        ShowMainProgress(T(QLatin1String(ReadingGpxText)), 0);
    } else {
        ShowMainProgress(T(QLatin1String(ReadingText)), 0);
    }
    rtl::ProcessMessagesExcludingInput();
    TrackReadOptions options;
    // A ground function is only passed when the "Gelaende" entry is enabled; otherwise
    // options.Ground keeps its default.
    if (Entry(QStringLiteral("Gelaende"))->isEnabled())
        options.Ground = [](double lat, double lon) { return DemTrackGround(demData(), lat, lon); };
    options.Progress = [this](int percent) { ProgressBar1->setValue(percent); };
    const TrackReadResult read = ReadTrack(rtl::NormalizePath(fileName), bytes, flight, options);
    HideMainProgress();

    // The list gets the lines after ReadTrack has filled flight.IgcTextLines, also when the read
    // ended with messages.
    ListBox1->setLines(flight.IgcTextLines);
    for (const TrackReadMessage &m : read.Messages)
        rtl::ShowMessage(m.Text.Translated());
    // The caption names the file just read, whatever its header holds.
    if (read.RunsAfterReadChain())
        setWindowTitle(TrackWindowCaption(ApplicationTitle(), flight.FlightTitle, rtl::ExtractFileName(fileName)).Translated());

    // Each step is handed over as a callback keyed by its AfterReadStep; running them is left to
    // chain.Run with the context built at 195.
    AfterReadChain chain;
    chain.Add(AfterReadStep::TrackChecks, [this](AfterReadContext &c) { applyAfterReadView(c.View); });
    chain.Add(AfterReadStep::AirspaceCheck, [](AfterReadContext &) { runCommand(MainCommands::AirspacePunkte); });
    chain.Add(AfterReadStep::MapDrawing, [](AfterReadContext &) { runCommand(MainCommands::KarteZeichnen); });
    // With an active task the file counts as valid without a check. Otherwise the offline check
    // runs with a null sender, so its result box stays closed and only ValiValid changes.
    chain.Add(AfterReadStep::Validation, [this](AfterReadContext &c) {
        MainFormValues &values = mainFormValues();
        if (c.TaskActive)
            values.ValiValid = true;
        else
            PruefeVALI1Click(nullptr);
        const ValidationView verdict = AfterValidation(c.Flight, values.ValiValid, values.ForceVali);
        Entry(QStringLiteral("OLCFilespeichernunter1"))->setText(verdict.OlcSaveCaption.Translated());
        if (verdict.ShowMessage)
            rtl::ShowMessage(verdict.Message.Translated());
    });
    chain.Add(AfterReadStep::TaskScoring, [](AfterReadContext &) { runCommand(MainCommands::Taskwertung1Click); });
    // TaskActive is read now, after the dialog path may have reset the program at 120.
    AfterReadContext context(flight, read, competitionState().TaskActive);
    chain.Run(context);
}

// Empty until the first open stores an entry at 137, because value() then returns a default entry.
QString TMainForm::TrackFileName() const
{
    return m_dialogs.value(QStringLiteral("OpenDialog1")).fileName;
}

void TMainForm::applyAfterReadView(const AfterReadView &view)
{
    const MainFormValues &v = mainFormValues();
    // Pairs each label with its update so that all four go through the same loop. A label whose
    // update is not Changed keeps its text, colour and visibility.
    const std::pair<QLabel *, const LabelUpdate *> labels[] = {
        {Label1, &view.Label1}, {Label2, &view.Label2}, {Label3, &view.Label3}, {Label4, &view.Label4}};
    for (const auto &[label, update] : labels) {
        if (!update->Changed)
            continue;
        label->setText(update->Text.Translated());
        // Any colour other than FormColor and Red leaves the background as it was.
        if (update->Color == LabelColor::FormColor)
            setBackground(label, v.FormColor);
        else if (update->Color == LabelColor::Red)
            setBackground(label, WarningRed);
        if (update->MakeVisible)
            label->show();
    }
    for (const MenuUpdate &m : view.Enabled)
        Entry(m.Name)->setEnabled(m.Value);
    for (const MenuUpdate &m : view.Visible)
        Entry(m.Name)->setVisible(m.Value);
    // The layer entries are only ever enabled here, and only when airspaces or waypoints have been
    // loaded.
    if (view.EnableLayerMenus) {
        if (airspaceData().AirspaceCount > 0)
            Entry(QStringLiteral("Luftraeume1"))->setEnabled(true);
        if (waypointData().WptCount > 0)
            Entry(QStringLiteral("Wegpunkte1"))->setEnabled(true);
    }
    // The text list appears only when the view asks for it and the "ZeigeIGCFile1" entry is
    // checked.
    if (view.ShowTextListIfChecked && Entry(QStringLiteral("ZeigeIGCFile1"))->isChecked())
        ListBox1->show();
}
