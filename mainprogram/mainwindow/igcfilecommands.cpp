/*
 * Provides the save-as-IGC command and its registration. The click handler saves the loaded flight
 * with the main form's pressure sensor header. On a successful save it writes the status, and for
 * an unsigned file the reason, to the window's labels, then refills the text list from the
 * flight's IGC lines. A scope guard hides the clock correction controls on every exit path.
 */
#include "mainprogram/mainwindow/igcfilecommands.h"

#include "mainprogram/flight/igcheader.h"
#include "mainprogram/flight/igcwriter.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/mainformvalues.h"
#include "mainprogram/mainwindow/textlinelist.h"
#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/windowbase/registry.h"
#include "mainprogram/windowbase/statuslabel.h"

namespace {

constexpr char SaveCommand[] = "IGCFilespeichernunter1";

void showOnLabel(const char *name, const QString &text, const QColor &background = {})
{
    ShowOnMainLabel(QLatin1String(name), text, background);
}

} // namespace

void IGCFilespeichernunter1Click()
{
    struct HideClockControls {
        // The barogram clock's offset controls go away however the command
        // ends, also after a cancel or a failed write.
        ~HideClockControls()
        {
            for (const char *name : {"DateTimePicker1", "rbClkVor", "rbClkNach"})
                if (QWidget *w = MainControl<QWidget>(QLatin1String(name)))
                    w->hide();
        }
    } hideClockControls;

    LoadedFlight &flight = loadedFlight();
    const IgcSaveResult r = SaveLoadedFlightAsIgc(flight, mainFormValues().PressureSensorHeader);
    // Labels and list stay as they were unless the file was actually written.
    if (!r.Saved)
        return;
    showOnLabel("Label1", r.StatusText, r.StatusColor);
    // A signed save keeps labels 2 to 5 as they were. An unsigned one shows the reason's caption
    // and text in labels 2 and 3 and blanks 4 and 5.
    if (!r.Signed) {
        showOnLabel("Label2", r.ReasonCaption, r.StatusColor);
        showOnLabel("Label3", r.ReasonText, r.StatusColor);
        showOnLabel("Label4", QString());
        showOnLabel("Label5", QString());
    }
    if (TextLineList *list = MainControl<TextLineList>(QStringLiteral("ListBox1")))
        list->setLines(flight.IgcTextLines);
}

void registerIgcFileCommands()
{
    registerCommand(QLatin1String(SaveCommand), &IGCFilespeichernunter1Click);
    addHook(QLatin1String(MainHooks::ProgramReset), [] { igcKonfig().IgcApprovedRecorder = false; });
}
