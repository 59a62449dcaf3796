/*
 * Tests the IGC header dialog through ShowIgcKonfig, with the dialog driven by a handler
 * registered through testkit::prompt().onDialog. The fixture clears the settings store and the
 * igcKonfig() state, then creates a Flights folder inside a temporary directory. bnIgcSpeichern
 * closes the dialog and returns the header, bnKonfigSpeichern writes the fields to the store while
 * the dialog stays open, and bnAbbrechen returns nothing. The checks cover fields loaded from the
 * store and defaults for an empty one, and red labels with a hidden save button for missing or
 * invalid input. They also cover folder completion by IgcFolderFromPathField, the cut pilot ID,
 * the wrapping class control, approved-recorder mode and the folder picker.
 */
#include "mainprogram/windowbase/formigckonfig.h"
#include "mainprogram/flight/settingskeys/igc.h"
#include "mainprogram/flight/settingsstore.h"

#include "platform/paths.h"
#include "scriptedprompt.h"
#include "testkit.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace SettingsKeys;

namespace {

class IgcKonfigDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store and the shared igcKonfig() state are both wiped, so values from an earlier
        // test can neither fill fields nor mark the header saved.
        ClearSettingsStore();
        igcKonfig() = IgcKonfig();
        folder = dir.path() + QStringLiteral("/Flights/");
        // The folder must exist on disk, because a path naming no folder holds saving back.
        QDir().mkpath(folder);
    }

    // A complete, plausible header in the store.
    void storeHeader()
    {
        SettingsStore &s = settingsObjects().SettingsIni;
        s.WriteString(IGC::Section, IGC::PILOT, QStringLiteral("Anna Beispiel"));
        s.WriteString(IGC::Section, IGC::GLIDERTYPE, QStringLiteral("Wing 3 M"));
        s.WriteString(IGC::Section, IGC::GLIDERID, QStringLiteral("A1234"));
        s.WriteString(IGC::Section, IGC::COMPETITIONID, QStringLiteral("Alpen-Cup"));
        s.WriteString(IGC::Section, IGC::CLASS, QStringLiteral("Paraglider sport"));
        s.WriteString(IGC::Section, IGC::SITE, QStringLiteral("Hohe Salve"));
        s.WriteString(IGC::Section, IGC::COMPID, QStringLiteral("ANBE"));
        s.WriteString(IGC::Section, IGC::PFAD, folder);
    }

    // Runs the dialog with the handler and returns what ShowIgcKonfig gave.
    std::optional<TIgcHeader> run(std::function<void(QDialog &)> handler)
    {
        // The handler's return value is what the scripted prompt reports as the dialog's result,
        // so the result set by the button the handler clicked passes through.
        testkit::prompt().onDialog(QStringLiteral("TFormIGCKonfig"), [handler](QDialog &d) {
            handler(d);
            return d.result();
        });
        return ShowIgcKonfig();
    }

    static QLineEdit *edit(QDialog &d, const char *name) { return d.findChild<QLineEdit *>(QLatin1String("Edit") + QLatin1String(name)); }
    static QLabel *label(QDialog &d, const char *name) { return d.findChild<QLabel *>(QLatin1String("Label") + QLatin1String(name)); }
    static QPushButton *button(QDialog &d, const char *name) { return d.findChild<QPushButton *>(QLatin1String(name)); }
    // A label counts as flagged when its palette's WindowText colour is pure red.
    static bool red(QLabel *l) { return l->palette().color(QPalette::WindowText) == QColor(Qt::red); }
    // Saving the IGC file is offered exactly when its button is not hidden.
    static bool saveOffered(QDialog &d) { return !button(d, "bnIgcSpeichern")->isHidden(); }

    testkit::TempDir dir;
    QString folder;
};

} // namespace

TEST_F(IgcKonfigDialog, ShowsStoredValuesAndReturnsThemOnSave)
{
    storeHeader();
    const auto header = run([&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Angaben zur IGC-Datei    ") + QApplication::applicationName());
        EXPECT_EQ(edit(d, "Pilot")->text(), QStringLiteral("Anna Beispiel"));
        EXPECT_EQ(edit(d, "GliderType")->text(), QStringLiteral("Wing 3 M"));
        EXPECT_EQ(edit(d, "GliderId")->text(), QStringLiteral("A1234"));
        EXPECT_EQ(edit(d, "Class")->text(), QStringLiteral("Paraglider sport"));
        // The stored class "Paraglider sport" puts the class control at position 2.
        EXPECT_EQ(d.findChild<QSpinBox *>(QStringLiteral("UpDownClass"))->value(), 2);
        EXPECT_EQ(edit(d, "Site")->text(), QStringLiteral("Hohe Salve"));
        EXPECT_EQ(edit(d, "CompetitionId")->text(), QStringLiteral("Alpen-Cup"));
        EXPECT_EQ(edit(d, "CompId")->text(), QStringLiteral("ANBE"));
        EXPECT_EQ(edit(d, "Path")->text(), folder);
        EXPECT_FALSE(red(label(d, "Pilot")));
        EXPECT_FALSE(red(label(d, "PathNote1")));
        ASSERT_TRUE(saveOffered(d));
        edit(d, "Site")->setText(QStringLiteral("Kössen"));
        button(d, "bnIgcSpeichern")->click();
    });
    ASSERT_TRUE(header.has_value());
    EXPECT_TRUE(igcKonfig().IgcKonfigSaved);
    EXPECT_EQ(header->IgcPilot, QStringLiteral("Anna Beispiel"));
    EXPECT_EQ(header->IgcClass, QStringLiteral("Paraglider sport"));
    EXPECT_EQ(header->IgcSite, QStringLiteral("Kössen"));
    EXPECT_EQ(header->IgcCompId, QStringLiteral("ANBE"));
    EXPECT_EQ(header->IgcPath, folder);
    EXPECT_EQ(igcKonfig().IgcSite, QStringLiteral("Kössen"));
    // Saving the file is not saving the configuration.
    EXPECT_EQ(settingsObjects().SettingsIni.ReadString(IGC::Section, IGC::SITE, {}), QStringLiteral("Hohe Salve"));
}

TEST_F(IgcKonfigDialog, SaveConfigurationWritesEveryKeyAndStaysOpen)
{
    run([&](QDialog &d) {
        edit(d, "Pilot")->setText(QStringLiteral("Bert Muster"));
        edit(d, "GliderType")->setText(QStringLiteral("Alpha 7"));
        edit(d, "GliderId")->setText(QStringLiteral("77"));
        // Position 3 writes the class "Flexible Wing (FAI class 1)" to the store.
        d.findChild<QSpinBox *>(QStringLiteral("UpDownClass"))->setValue(3);
        edit(d, "Site")->setText(QStringLiteral("Tegelberg"));
        edit(d, "CompId")->setText(QStringLiteral("BEMU"));
        edit(d, "Path")->setText(folder);
        button(d, "bnKonfigSpeichern")->click();
        // bnKonfigSpeichern writes the store without closing the dialog or marking the header
        // saved, so bnAbbrechen is still needed to end the run.
        EXPECT_EQ(d.result(), QDialog::Rejected);   // still open: nothing closed it
        EXPECT_FALSE(igcKonfig().IgcKonfigSaved);
        button(d, "bnAbbrechen")->click();
    });
    const SettingsStore &s = settingsObjects().SettingsIni;
    EXPECT_EQ(s.ReadString(IGC::Section, IGC::PILOT, {}), QStringLiteral("Bert Muster"));
    EXPECT_EQ(s.ReadString(IGC::Section, IGC::GLIDERTYPE, {}), QStringLiteral("Alpha 7"));
    EXPECT_EQ(s.ReadString(IGC::Section, IGC::GLIDERID, {}), QStringLiteral("77"));
    EXPECT_EQ(s.ReadString(IGC::Section, IGC::CLASS, {}), QStringLiteral("Flexible Wing (FAI class 1)"));
    EXPECT_EQ(s.ReadString(IGC::Section, IGC::SITE, {}), QStringLiteral("Tegelberg"));
    // The competition field was never typed in, so its default goes to the store.
    EXPECT_EQ(s.ReadString(IGC::Section, IGC::COMPETITIONID, {}), QString::fromLatin1(IgcDefaultCompetitionId));
    EXPECT_EQ(s.ReadString(IGC::Section, IGC::COMPID, {}), QStringLiteral("BEMU"));
    EXPECT_EQ(s.ReadString(IGC::Section, IGC::PFAD, {}), folder);
}

TEST_F(IgcKonfigDialog, EmptyStoreGivesDefaultsAndHoldsBackSaving)
{
    run([&](QDialog &d) {
        // On an empty store, the competition ID and the path are the only fields with defaults.
        // The path default is the documents folder with a trailing separator.
        EXPECT_EQ(edit(d, "CompetitionId")->text(), QStringLiteral("DHV-XC-2011"));
        EXPECT_EQ(edit(d, "Path")->text(), rtl::IncludeTrailingPathDelimiter(rtl::DocumentsFolder()));
        for (const char *name : {"Pilot", "GliderType", "GliderId", "Class", "Site", "CompId"})
            EXPECT_TRUE(red(label(d, name))) << name;
        // Every empty required field is flagged, but the defaulted competition ID is not.
        EXPECT_FALSE(red(label(d, "CompetitionId")));
        EXPECT_TRUE(red(label(d, "PathNote1")));
        EXPECT_FALSE(saveOffered(d));
    });
    EXPECT_FALSE(igcKonfig().IgcKonfigSaved);
}

TEST_F(IgcKonfigDialog, CancelChangesNothing)
{
    storeHeader();
    // The flag is planted to show that cancelling clears it.
    igcKonfig().IgcKonfigSaved = true;   // from an earlier showing
    const auto header = run([&](QDialog &d) {
        edit(d, "Pilot")->setText(QStringLiteral("Someone Else"));
        edit(d, "Site")->setText(QStringLiteral("Elsewhere"));
        button(d, "bnAbbrechen")->click();
    });
    EXPECT_FALSE(header.has_value());
    EXPECT_FALSE(igcKonfig().IgcKonfigSaved);
    const SettingsStore &s = settingsObjects().SettingsIni;
    EXPECT_EQ(s.ReadString(IGC::Section, IGC::PILOT, {}), QStringLiteral("Anna Beispiel"));
    EXPECT_EQ(s.ReadString(IGC::Section, IGC::SITE, {}), QStringLiteral("Hohe Salve"));

    // Closing the window by other means (a result code without the button) is
    // no confirmation either.
    testkit::prompt().onDialog(QStringLiteral("TFormIGCKonfig"), [](QDialog &) { return int(QDialog::Accepted); });
    EXPECT_FALSE(ShowIgcKonfig().has_value());
}

// The field names an existing folder: that folder, not its parent.
TEST_F(IgcKonfigDialog, PathFieldFolderRule)
{
    const QString flights = dir.path() + QStringLiteral("/Flights");
    struct Case {
        QString field, folder;
    } cases[] = {
        {flights, flights + u'/'},                                              // existing, no separator
        {flights + u'/', flights + u'/'},                                       // existing, with it
        {flights + QStringLiteral("/9B3X1231.igc"), flights + u'/'},            // a file name in it
        {flights + QStringLiteral("/missing"), flights + u'/'},                 // not there: its folder part
        {QStringLiteral("nothing"), QStringLiteral("/")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IgcFolderFromPathField(c.field), c.folder) << qPrintable(c.field);

    storeHeader();
    const auto header = run([&](QDialog &d) {
        edit(d, "Path")->setText(flights);
        EXPECT_FALSE(red(label(d, "Path")));
        // Typing the field updates igcKonfig() at once, already completed with the separator.
        EXPECT_EQ(igcKonfig().IgcPath, flights + u'/');
        button(d, "bnIgcSpeichern")->click();
        // After saving, the field itself also shows the completed folder.
        EXPECT_EQ(edit(d, "Path")->text(), flights + u'/');
    });
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->IgcPath, flights + u'/');

    // A stored folder without its separator is completed when saving at once.
    settingsObjects().SettingsIni.WriteString(IGC::Section, IGC::PFAD, flights);
    const auto again = run([&](QDialog &d) { button(d, "bnIgcSpeichern")->click(); });
    ASSERT_TRUE(again.has_value());
    // A stored path that lacks its separator is completed even when saving without touching the
    // field.
    EXPECT_EQ(again->IgcPath, flights + u'/');
}

TEST_F(IgcKonfigDialog, PathThatIsNoFolderHoldsBackSaving)
{
    storeHeader();
    run([&](QDialog &d) {
        ASSERT_TRUE(saveOffered(d));
        edit(d, "Path")->setText(folder + QStringLiteral("missing"));
        EXPECT_TRUE(red(label(d, "Path")));
        // A missing subfolder flags both the path label and PathNote3, and hides saving.
        EXPECT_TRUE(red(label(d, "PathNote3")));
        EXPECT_FALSE(saveOffered(d));
    });
}

TEST_F(IgcKonfigDialog, PilotIdIsCutAtTheFirstNonLetter)
{
    storeHeader();
    run([&](QDialog &d) {
        edit(d, "CompId")->setText(QStringLiteral("AB1C"));
        // The entry is cut at its first digit, and the remaining two letters are flagged and hold
        // saving back. Four letters are accepted.
        EXPECT_EQ(edit(d, "CompId")->text(), QStringLiteral("AB"));
        EXPECT_EQ(igcKonfig().IgcCompId, QStringLiteral("AB"));
        EXPECT_TRUE(red(label(d, "CompId")));
        EXPECT_FALSE(saveOffered(d));
        edit(d, "CompId")->setText(QStringLiteral("ABCD"));
        EXPECT_TRUE(saveOffered(d));
    });
}

TEST_F(IgcKonfigDialog, ClassFollowsTheControl)
{
    storeHeader();
    // This class matches no position of the control.
    settingsObjects().SettingsIni.WriteString(IGC::Section, IGC::CLASS, QStringLiteral("Hängegleiter"));
    run([&](QDialog &d) {
        auto *position = d.findChild<QSpinBox *>(QStringLiteral("UpDownClass"));
        // An unknown stored class stays shown until something changes.
        EXPECT_EQ(position->value(), 1);
        EXPECT_EQ(edit(d, "Class")->text(), QStringLiteral("Hängegleiter"));
        edit(d, "Site")->setText(QStringLiteral("Hohe Salve West"));
        // Any change re-derives the class from the control's position, which replaces the unknown
        // one with position 1's text.
        EXPECT_EQ(edit(d, "Class")->text(), QStringLiteral("Paraglider open"));
        EXPECT_EQ(igcKonfig().IgcClass, QStringLiteral("Paraglider open"));
        // The control wraps both ways.
        position->stepDown();
        // Stepping down from position 1 wraps to the last class, and stepping up returns to the
        // first.
        EXPECT_EQ(edit(d, "Class")->text(), QStringLiteral("Paraglider Tandem"));
        position->stepUp();
        EXPECT_EQ(edit(d, "Class")->text(), QStringLiteral("Paraglider open"));
    });
}

TEST_F(IgcKonfigDialog, ApprovedRecorderAsksOnlyTheCompetitionFields)
{
    storeHeader();
    SettingsStore &s = settingsObjects().SettingsIni;
    for (const char *key : {IGC::PILOT, IGC::GLIDERTYPE, IGC::GLIDERID})
        s.DeleteKey(IGC::Section, key);
    igcKonfig().IgcApprovedRecorder = true;
    const auto header = run([&](QDialog &d) {
        // In this mode the pilot and glider fields are hidden and PanelApprovedRecorder is shown.
        // Saving is offered even though those fields are empty.
        EXPECT_TRUE(edit(d, "Pilot")->isHidden());
        EXPECT_TRUE(label(d, "GliderId")->isHidden());
        EXPECT_FALSE(d.findChild<QWidget *>(QStringLiteral("PanelApprovedRecorder"))->isHidden());
        EXPECT_TRUE(saveOffered(d));
        edit(d, "Pilot")->setText(QStringLiteral("Not Asked"));
        // The text typed into the hidden pilot field is not written by the configuration save, so
        // the removed keys stay absent.
        button(d, "bnKonfigSpeichern")->click();
        button(d, "bnIgcSpeichern")->click();
    });
    EXPECT_TRUE(header.has_value());
    EXPECT_FALSE(s.ValueExists(IGC::Section, IGC::PILOT));
    EXPECT_FALSE(s.ValueExists(IGC::Section, IGC::GLIDERTYPE));
    EXPECT_TRUE(s.ValueExists(IGC::Section, IGC::SITE));
    // The dialog leaves the caller's flag alone.
    EXPECT_TRUE(igcKonfig().IgcApprovedRecorder);
}

TEST_F(IgcKonfigDialog, BrowsePutsTheChosenFolderIntoTheField)
{
    storeHeader();
    const QString other = dir.path() + QStringLiteral("/Other");
    QDir().mkpath(other);
    // The folder picker's answer is scripted for one call. The chosen folder gets a trailing
    // separator in both the field and igcKonfig().
    testkit::prompt().answerFolder(other);
    run([&](QDialog &d) {
        button(d, "bnDurchsuchen")->click();
        EXPECT_EQ(edit(d, "Path")->text(), other + u'/');
        EXPECT_EQ(igcKonfig().IgcPath, other + u'/');
        // Cancelling the picker keeps the field.
        button(d, "bnDurchsuchen")->click();
        EXPECT_EQ(edit(d, "Path")->text(), other + u'/');
    });
}
