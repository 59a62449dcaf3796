/*
 * Each test gets the same fixed starting state: SetUp replaces every program-wide value the main
 * window reads with a default-built one, clears the registries and moves into the temporary
 * folder. A test then registers counting show routines or commands, calls start to build the form,
 * and reaches menu actions by object name through entry. Counts gather in shown, ran and
 * terminated for the checks. TearDown destroys the form, then undoes the process-wide changes in
 * the reverse order of SetUp.
 */
#pragma once
// A fresh program for each test: empty settings store, no language file,
// empty registries, no connector library, a private current folder, and an
// exit that is only recorded.

#include "mainprogram/competition/competitionstate.h"
#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/mainformvalues.h"
#include "mainprogram/windowbase/handover.h"
#include "mainprogram/windowbase/registry.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/mainwindow/aboutbox.h"
#include "mainprogram/geodata/airspaces.h"
#include "mainprogram/geodata/calibratedmap.h"
#include "mainprogram/geodata/elevationgrid.h"
#include "mainprogram/geodata/hotspotreader.h"
#include "mainprogram/mainwindow/mainform.h"
#include "mainprogram/mainwindow/mainmenu.h"
#include "mainprogram/map/mapstate.h"
#include "mainprogram/mainwindow/programblock.h"
#include "mainprogram/mainwindow/startupprobes.h"
#include "mainprogram/views/viewwindows.h"
#include "mainprogram/geodata/waypointreader.h"
#include "mainprogram/varios/barohandover.h"
#include "platform/desktop/application.h"
#include "qtprint.h"
#include "scriptedprompt.h"
#include "testkit.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMap>
#include <gtest/gtest.h>
#include <memory>

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettingsStore();
        translation() = Translation{};
        mainFormValues() = MainFormValues{};
        mapState() = MapState{};
        ResetLoadedFlight();
        // These three download values are set to known values. The download test later checks that
        // the first two end cleared and that SigningAllowed is still true.
        loadedFlight().IgcDownloaded = false;
        loadedFlight().DownloadedIgcFile.clear();
        loadedFlight().SigningAllowed = true;
        baroHandOver() = BaroHandOver{};
        geodesy().UseWgs84Ellipsoid = false;
        airspaceData() = AirspaceData{};
        waypointData() = WaypointData{};
        hotspotData() = HotspotData{};
        demData() = DemData{};
        mapCalibration() = MapCalibration{};
        competitionState() = CompetitionState{};
        aboutBoxState() = AboutBoxState{};
        clearRegistries();
        // A library name that matches no file, so the started program loads no connector.
        ConnectorLibraryName() = QStringLiteral("VolantrixNoSuchConnector");
        terminated = 0;
        // A program exit only increments terminated, so the test process keeps running.
        TMainForm::ProgramTerminator() = [this] { ++terminated; };
        // The folder is saved before the switch, so TearDown can return to it. Files written with
        // relative paths land in dir.
        m_savedDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }

    void TearDown() override
    {
        // The form goes first, while the registries and connector name it was started with are
        // still in place.
        form.reset();
        // A test may switch the German Qt texts on, so they are switched off for the next test.
        rtl::UseGermanQtTexts(false);
        clearRegistries();
        ConnectorLibraryName() = QLatin1String(ConnectorLibraryDefaultName);
        QDir::setCurrent(m_savedDir);
    }

    // Every window of the menu gets a show routine that only counts.
    void registerAllWindows()
    {
        // Keyed by the table's show routine name. A test can later register its own routine under
        // the same name.
        for (const WindowCommandDesign &w : WindowCommandTable()) {
            const QString name = QLatin1String(w.ShowRoutine);
            registerShowRoutine(name, [this, name](const QString &) {
                ++shown[name];
                return false;
            });
        }
    }

    // Counts the runs of a command.
    void countCommand(const QString &name) { registerCommand(name, [this, name] { ++ran[name]; }); }

    // The returned form is kept in form, so entry, the tests and TearDown can all reach it.
    TMainForm &start(const QStringList &arguments = {})
    {
        form = StartProgram(arguments);
        EXPECT_TRUE(form);
        return *form;
    }

    // Needs a started form. It looks the action up by its object name.
    QAction *entry(const char *name) const { return form->Entry(QLatin1String(name)); }
    // "Datei öffnen (Track)" once more, the dialog answered with `file`; the
    // entry is enabled first, as a reset would (the reader disables it).
    void openTrack(const QString &file)
    {
        // Cleared first, so the file answer given next is the only one waiting for the dialog.
        prompt().clear();
        prompt().answerFile(file);
        entry("ffen1")->setEnabled(true);
        entry("ffen1")->trigger();
    }
    static SettingsStore store() { return SettingsStore{}; }
    static QString stored(const char *section, const char *key)
    {
        return SettingsStore{}.ReadString(QLatin1String(section), QLatin1String(key), QStringLiteral("<none>"));
    }
    static testkit::ScriptedPrompt &prompt() { return testkit::prompt(); }

    // A member built before SetUp runs, so its folder already exists when SetUp changes into it.
    testkit::TempDir dir;
    std::unique_ptr<TMainForm> form;
    // QMap::value gives 0 for a name that never ran, so checks need no contains test.
    QMap<QString, int> shown;
    QMap<QString, int> ran;
    int terminated = 0;

private:
    QString m_savedDir;
};
