/*
 * Runs the program's start-up. It sets the title and keeps the command line as the track to open.
 * Then it creates the main window, registers every library's commands and runs the start hooks.
 * Last, it shows and activates the window.
 */
#include "mainprogram/mainwindow/programblock.h"

#include "mainprogram/competition/registercompetitioncommands.h"
#include "mainprogram/devices/registerdevicewindows.h"
#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/flight/mainformvalues.h"
#include "mainprogram/mainwindow/registerflightcommands.h"
#include "mainprogram/windowbase/registry.h"
#include "mainprogram/mainwindow/mainform.h"
#include "mainprogram/mainwindow/registermainwindowparts.h"
#include "mainprogram/varios/registervariowindows.h"

#include <QCoreApplication>

void RegisterProgramParts()
{
    registerFlightCommands();
    registerDeviceWindows();
    registerVarioWindows();
    registerCompetitionCommands();
    registerMainWindowParts();
}

std::unique_ptr<TMainForm> StartProgram(const QStringList &arguments)
{
    // The title grows by the version once the main window knows it. Dates are
    // written "dd.MM.yyyy" by the platform's date helpers throughout.
    SetApplicationTitle(QLatin1String(ApplicationTitleBase));
    // The arguments are joined with single blanks, so a path split into several arguments at its
    // spaces comes back as one text.
    mainFormValues().CommandLineTrack = arguments.join(QLatin1Char(' '));

    auto form = std::make_unique<TMainForm>();
    // When the window ends during its own creation, start-up stops here, before any registration
    // and with nothing shown.
    if (form->Terminated())
        return nullptr;

    // Registration comes after the window exists and before the first show and activation, so the
    // start hooks and the first activation find the commands.
    RegisterProgramParts();
    runHooks(MainHooks::ProgramStart);

    form->show();
    form->FormActivate();
    return form;
}
