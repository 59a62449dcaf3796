// The texts of the task wizard, its point dialog and the task messages come
// from the language file's section "Volantrix2", not from the program's main
// section.

#include "mainprogram/competition/raceexport.h"
#include "mainprogram/competition/taskfile.h"
#include "mainprogram/competition/taskpointrules.h"
#include "mainprogram/competition/taskroute.h"
#include "mainprogram/flight/translation.h"
#include "qtprint.h"
#include "recordingrace.h"

#include <gtest/gtest.h>

TEST(WizardTexts, ComeFromTheWizardsSection)
{
    // The German texts serve as keys in both sections; the values carry the prefix "main " or
    // "wizard ", so each result shows which section answered.
    const QStringList german = {"Wählen sie einen Wegpunkt", "Abflug", "Gesamtstrecke", "Geschwindigkeitsbereich",
                                "Fehler beim Lesen der Taskdatei", "Zeile", "Neuen Task erstellen"};
    QStringList main, wizard;
    for (const QString &g : german) {
        main << "main " + g;
        wizard << "wizard " + g;
    }
    // The global translation is changed for the test and put back before the comparisons, so later
    // tests see it unchanged.
    const Translation saved = translation();
    Translation &t = translation();
    t.TranslationOn = true;
    // The current section is the main one, so any text looked up there would come out with "main
    // ".
    t.LanguageSection = QLatin1String(ProgramTextSection);
    t.LanguageSections = {QLatin1String(ProgramTextSection), QLatin1String(ProgramTextSection2)};
    t.LanguageKeys = {german, german};
    // LanguageValues lines up with LanguageSections: the first list belongs to ProgramTextSection,
    // the second to ProgramTextSection2.
    t.LanguageValues = {main, wizard};

    CompetitionState s;
    s.TaskDistance = 12.5;
    RecordingRace race;
    const QString texts[] = {TaskPointProblem({}),
                             TurnpointKindText(KindTakeOff),
                             TaskDistanceText(s),
                             SpeedSectionText(s),
                             ReadTaskFile("Tag 1\r\n").Message,
                             ListRaceTasks(race, "race.mdb").value(0)};
    translation() = saved;
    const char *const expected[] = {"wizard Wählen sie einen Wegpunkt",
                                    "wizard Abflug",
                                    "wizard Gesamtstrecke 12.50 km  (0.00 km)",
                                    "wizard Geschwindigkeitsbereich 0.00 km",
                                    "wizard Fehler beim Lesen der Taskdatei! (wizard Zeile 2)",
                                    "wizard Neuen Task erstellen"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(texts[i], QString::fromUtf8(expected[i])) << i;
}
