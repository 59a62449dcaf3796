// main() of every test program: an application object on the offscreen
// platform, private settings and temporary folders, and the scripted prompt.

#include "scriptedprompt.h"

#include "platform/desktop/application.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace testkit {

ScriptedPrompt &prompt()
{
    static ScriptedPrompt p;
    return p;
}

namespace {

// Clears the recorded questions before each test so tests do not see each
// other's answers.
class PromptReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { prompt().clear(); }
};

} // namespace

} // namespace testkit

int main(int argc, char **argv)
{
    // Settings and temporary files of the tests never touch the user's own.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    qputenv("VOLANTRIX_TEMP", QFile::encodeName(home.path() + QStringLiteral("/temp")));
    qputenv("HOME", QFile::encodeName(home.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    ::testing::InitGoogleTest(&argc, argv);
    rtl::Application app(argc, argv);
    rtl::setPrompts(&testkit::prompt());
    ::testing::UnitTest::GetInstance()->listeners().Append(new testkit::PromptReset);
    const int rc = RUN_ALL_TESTS();
    rtl::setPrompts(nullptr);
    return rc;
}
