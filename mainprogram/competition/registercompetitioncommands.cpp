#include "mainprogram/competition/registercompetitioncommands.h"

#include "mainprogram/competition/formcompwpt.h"
#include "mainprogram/competition/formeditwpt.h"
#include "mainprogram/competition/formwettkampf.h"
#include "mainprogram/competition/formwptlist.h"
#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/windowbase/registry.h"

void registerCompetitionCommands()
{
    // Each unit of this library adds its commands and show routines here.
    // The point dialog takes its mode as the argument: "1" edits, else adds.
    registerShowRoutine(QStringLiteral("ShowCompWpt"), [](const QString &mode) {
        return ShowCompWpt(mode == QLatin1String("1") ? CompWptEdit : CompWptAdd);
    });
    // The wizard takes its mode ("0" new, "1" open, "3" change).
    registerShowRoutine(QStringLiteral("ShowWettkampf"),
                        [](const QString &mode) { return ShowWettkampf(mode.toInt()); });
    // The waypoint edit dialog works on the competition state's EditWpt.
    registerShowRoutine(QLatin1String(ShowRoutines::ShowEditWPT), [](const QString &) { return ShowEditWPT(); });
    registerShowRoutine(QLatin1String(ShowRoutines::ShowWPTliste), PlainShowRoutine(&ShowWPTliste));
}
