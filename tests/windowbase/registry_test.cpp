// The registries through which the program's units reach each other.

#include "mainprogram/windowbase/registry.h"

#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { clearRegistries(); }
    // Besides the registries, TearDown drops the listener, which captures a test's locals, and the
    // main window pointer, which points at a test's local window.
    void TearDown() override
    {
        clearRegistries();
        setShowRoutineListener({});
        SetMainWindow(nullptr);
    }
};

TEST_F(RegistryTest, CommandsHaveOneHandlerAndHooksMany)
{
    QStringList log;
    // Running a name with no handler returns false.
    EXPECT_FALSE(runCommand(QStringLiteral("KarteZeichnen")));
    registerCommand(QStringLiteral("KarteZeichnen"), [&] { log << QStringLiteral("first"); });
    // A second registration under the same name replaces the first, so only "second" gets logged.
    registerCommand(QStringLiteral("KarteZeichnen"), [&] { log << QStringLiteral("second"); });
    EXPECT_TRUE(runCommand(QStringLiteral("KarteZeichnen")));
    // A handler may remove itself while it runs.
    registerCommand(QStringLiteral("once"), [&] {
        unregisterCommand(QStringLiteral("once"));
        log << QStringLiteral("once");
    });
    EXPECT_TRUE(runCommand(QStringLiteral("once")));
    // After the handler removed itself, the name has no handler and the call returns false.
    EXPECT_FALSE(runCommand(QStringLiteral("once")));

    addHook(QStringLiteral("ProgramReset"), [&] { log << QStringLiteral("a"); });
    addHook(QStringLiteral("ProgramReset"), [&] { log << QStringLiteral("b"); });
    runHooks(QStringLiteral("ProgramReset"));
    // Running hooks of a name with none added does nothing. Hooks of one name run in the order
    // they were added.
    runHooks(QStringLiteral("nobody"));
    EXPECT_EQ(log, (QStringList{"second", "once", "a", "b"}));
}

TEST_F(RegistryTest, ShowRoutinesAnswerAndAnnounceThemselves)
{
    int changes = 0;
    setShowRoutineListener([&] { ++changes; });
    // A show routine that is not registered gives an empty optional rather than false.
    EXPECT_FALSE(showWindow(QStringLiteral("ShowSettings")).has_value());
    QString argument;
    registerShowRoutine(QStringLiteral("ShowFlytecVario"), [&](const QString &a) {
        argument = a;
        return true;
    });
    // Registering a show routine fires the listener once. Clearing the registries fires it again.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(hasShowRoutine(QStringLiteral("ShowFlytecVario")));
    // The argument passes through to the routine, and its result comes back wrapped in the
    // optional.
    EXPECT_EQ(showWindow(QStringLiteral("ShowFlytecVario"), QStringLiteral("a.fcm")), std::optional<bool>(true));
    EXPECT_EQ(argument, QStringLiteral("a.fcm"));
    clearRegistries();
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(hasShowRoutine(QStringLiteral("ShowFlytecVario")));
}

TEST_F(RegistryTest, ProgressLineOfTheMainWindow)
{
    // Without a main window the call has nothing to act on and must simply return.
    ShowMainProgress(QStringLiteral("no window"), 5);   // nothing to show it on
    QMainWindow window;
    auto *label = new QLabel(&window);
    label->setObjectName(QStringLiteral("LabelProgress"));
    auto *bar = new QProgressBar(&window);
    bar->setObjectName(QStringLiteral("ProgressBar1"));
    label->hide();
    bar->hide();
    SetMainWindow(&window);
    // Once the window is set, MainControl finds its children by object name.
    EXPECT_EQ(MainControl<QLabel>(QStringLiteral("LabelProgress")), label);

    ShowMainProgress(QStringLiteral("Lese igc-Datei"), 40);
    EXPECT_FALSE(label->isHidden());
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(label->text(), QStringLiteral("Lese igc-Datei"));
    EXPECT_EQ(bar->value(), 40);
    // ShowMainProgress shows the label and the bar with the text and value given, and
    // HideMainProgress hides both again.
    HideMainProgress();
    EXPECT_TRUE(label->isHidden());
    EXPECT_TRUE(bar->isHidden());
}

} // namespace
