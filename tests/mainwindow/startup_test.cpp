// Start-up of the program and the main window's creation and show step.

#include "mainwindowfixture.h"
#include "viewtestkit.h"

#include "mainprogram/map/cursors.h"
#include "mainprogram/mainwindow/startpicture.h"
#include "mainprogram/map/timage.h"
#include "platform/codepage.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLibraryInfo>
#include <QPushButton>
#include <QImage>

namespace {

TEST(StartupVersion, FileVersionToTitleAndShortText)
{
    struct Case {
        const char *fileVersion;
        const char *version;
        const char *shortVersion;
    };
    const Case cases[] = {
        {"3.4.5.0", "3.4.5", "3.4"},
        {"2.12.1.7", "2.12.1.7", "2.12"},
        {"no version info found", "(no version info found)", "(no version info found)"},
        {"1.0.0.0", "1.0.0", "1.0"},
        {"7", "7", "7"},
    };
    for (const Case &c : cases) {
        const QString v = ProgramVersionText(QLatin1String(c.fileVersion));
        EXPECT_EQ(v, QLatin1String(c.version)) << c.fileVersion;
        EXPECT_EQ(VersionShortText(v), QLatin1String(c.shortVersion)) << c.fileVersion;
    }
    // The program's own file version must format to the version text the build defines.
    EXPECT_EQ(ProgramVersionText(ProgramFileVersion()), QStringLiteral(VTX_VERSION_TEXT));
}

// Without a connector library the competition menu stays hidden and the About box shows the
// placeholder version text.
TEST_F(MainWindowTest, StartShowsTitleStartPictureAndNoCompetitionWithoutConnector)
{
    TMainForm &f = start();

    const QString title = QStringLiteral("Volantrix_Comp_" VTX_VERSION_TEXT);
    EXPECT_EQ(ApplicationTitle(), title);
    EXPECT_EQ(f.windowTitle(), title);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(MainForm(), &f);

    EXPECT_FALSE(entry("WettkampfMenu")->isVisible());
    EXPECT_FALSE(entry("Taskwertung1")->isVisible());
    EXPECT_EQ(aboutBoxState().ConnectorVersion, QStringLiteral("no version info found"));
    EXPECT_FALSE(mainFormValues().ConnectorPresent);

    // The start picture with the version texts, until the first map drawing.
    const QImage &picture = f.Karte->Picture();
    EXPECT_EQ(picture.size(), QSize(StartPictureSize, StartPictureSize));
    // The start picture is compared pixel for pixel with a freshly drawn one. The NE check below
    // shows that other version texts give a different image, so this equality really depends on
    // the texts.
    EXPECT_EQ(picture, DrawStartPicture(QStringLiteral("1.0"), QStringLiteral(VTX_VERSION_TEXT)));
    EXPECT_NE(picture, DrawStartPicture(QStringLiteral("2.0"), QStringLiteral("2.0.0")));

    // Every cursor from crNord to crPan must have a pixmap.
    for (int c = crNord; c <= crPan; ++c)
        EXPECT_FALSE(ScreenCursor(c).pixmap().isNull()) << c;
    EXPECT_DOUBLE_EQ(competitionState().WalkSpeedLimit, 288.0 / EarthRadiusKm);
    EXPECT_EQ(translation().LanguageSection, QStringLiteral("Volantrix"));
    EXPECT_EQ(translation().LanguageSection2, QStringLiteral("Volantrix2"));
}

// Any library that loads sets ConnectorPresent and shows the competition menu. The version stays
// the placeholder because the library has no version function.
TEST_F(MainWindowTest, ConnectorThatLoadsShowsCompetitionMenu)
{
    // Any library that loads will do; it exports no version function.
    ConnectorLibraryName() = QStringLiteral("Qt6Core");
    start();
    EXPECT_TRUE(mainFormValues().ConnectorPresent);
    EXPECT_TRUE(entry("WettkampfMenu")->isVisible());
    EXPECT_FALSE(entry("Taskwertung1")->isVisible());   // hidden by design until a task is scored
    EXPECT_EQ(aboutBoxState().ConnectorVersion, QStringLiteral("no version info found"));
}

// The connector library built into bin/ beside the program, found by its
// bare name as in the program's folder.
TEST_F(MainWindowTest, BuiltConnectorShowsCompetitionMenuAndItsVersion)
{
    ConnectorLibraryName() = QStringLiteral(VTX_BINARY_ROOT "/bin/RaceVtx");
    start();
    EXPECT_TRUE(mainFormValues().ConnectorPresent);
    EXPECT_TRUE(entry("WettkampfMenu")->isVisible());
    QString shown;
    // The grab reads the label once the About box is built, before it is shown.
    OnDialogGrab("AboutBox", nullptr, [&](QDialog &d) { shown = static_cast<TAboutBox &>(d).lbDLLVerInfo->text(); });
    ShowAbout();
    EXPECT_EQ(shown, QStringLiteral("1.0.1.0"));
}

// The language file made for another version: the question and its answers.
TEST_F(MainWindowTest, LanguageFileOfAnotherVersionAsksFirst)
{
    // Version=0.9 differs from the program's version, so loading this file triggers the question.
    const QByteArray file = "[Version]\r\nVersion=0.9\r\n[Volantrix]\r\nInitialisiere Programm=Starting\r\n";
    struct Case {
        rtl::Button answer;
        bool started;
        const char *section;
        const char *label1;
    };
    // Yes uses the file's section, but Label1 stays German because the file does not translate
    // that text. No leaves the section empty. Abort makes StartProgram return nothing.
    const Case cases[] = {
        {rtl::Yes, true, "Volantrix", "Zum Start igc-Datei öffnen"},
        {rtl::No, true, "", "Zum Start igc-Datei öffnen"},
        {rtl::Abort, false, "", ""},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh fixture.
        SetUp();
        dir.write(QStringLiteral("VolxLanguage.ini"), file);
        prompt().clear();
        prompt().answer(c.answer);
        form = StartProgram({});
        ASSERT_FALSE(prompt().messages.isEmpty());
        const rtl::PromptMessage &q = prompt().messages.first();
        EXPECT_EQ(q.text, QStringLiteral("Your language file does not correspond to Volantrix_Comp_" VTX_VERSION_TEXT
                                         ".\nLanguage file version is: 0.9   Use anyway?"));
        // The question must offer exactly Yes, No and Abort.
        EXPECT_EQ(q.buttons, unsigned(rtl::Yes | rtl::No | rtl::Abort));
        EXPECT_EQ(static_cast<bool>(form), c.started);
        if (!c.started) {
            // Nothing was shown and nothing else was asked.
            EXPECT_EQ(prompt().messages.size(), 1);
            for (QWidget *w : QApplication::topLevelWidgets())
                EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
            continue;
        }
        EXPECT_EQ(translation().LanguageSection, QLatin1String(c.section));
        EXPECT_EQ(form->Label1->text(), QString::fromUtf8(c.label1));
        TearDown();
    }
}

TEST_F(MainWindowTest, LanguageFileOfThisVersionTranslatesWithoutAsking)
{
    // Version=1.0 matches, so no question is asked. The literal is split after the code-page byte
    // so that the following "ff" is not read as more hex digits of the escape.
    dir.write(QStringLiteral("VolxLanguage.ini"),
              "[Version]\r\nVersion=1.0\r\n[Volantrix]\r\nZum Start igc-Datei \xF6" "ffnen=Open a track\r\n"
              "Datei=File\r\n");
    TMainForm &f = start();
    for (const rtl::PromptMessage &m : prompt().messages)
        EXPECT_FALSE(m.text.startsWith(QStringLiteral("Your language file")));
    EXPECT_EQ(f.Label1->text(), QStringLiteral("Open a track"));
    EXPECT_EQ(entry("DateiMenu")->text(), QStringLiteral("File"));
}

// Qt's own texts follow the program's language: German without a language
// file, or with one the user declined; a language file in use leaves them
// to Qt.
TEST_F(MainWindowTest, QtDialogsSpeakGermanWhenTheProgramDoes)
{
    // Skipped when Qt's German translation file is not installed.
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm")))
        GTEST_SKIP() << "Qt's German translations are not installed (scripts/setup installs qt6-translations-l10n)";
    const struct {
        const char *what;
        QByteArray languageFile;
        rtl::Button answer;
        const char *cancel;
    } cases[] = {
        {"no language file", {}, rtl::NoButton, "Abbrechen"},
        {"language file in use", "[Version]\r\nVersion=1.0\r\n[Volantrix]\r\nDatei=File\r\n", rtl::NoButton, "Cancel"},
        {"language file declined", "[Version]\r\nVersion=0.9\r\n[Volantrix]\r\nDatei=File\r\n", rtl::No, "Abbrechen"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (!c.languageFile.isEmpty())
            dir.write(QStringLiteral("VolxLanguage.ini"), c.languageFile);
        if (c.answer != rtl::NoButton)
            prompt().answer(c.answer);
        start();
        // A button box created now takes its Cancel text from whichever Qt translation the start
        // installed.
        const QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QLatin1String(c.cancel));
        TearDown();
    }
}

TEST_F(MainWindowTest, CommandLineTrackIsOpenedByTheFirstActivationOnly)
{
    QStringList opened;
    // In place of the track reader, once the program's parts are registered.
    addHook(QLatin1String(MainHooks::ProgramStart), [&] {
        registerCommand(QLatin1String(MainCommands::oeffnen1Click), [&] {
            if (mainFormValues().StartupTrackOpen)
                opened << mainFormValues().CommandLineTrack;
        });
    });
    // The two arguments are joined with a space into one path, "/data/my flight.igc".
    TMainForm &f = start({QStringLiteral("/data/my"), QStringLiteral("flight.igc")});
    EXPECT_EQ(opened, QStringList{QStringLiteral("/data/my flight.igc")});
    // The flag is cleared after the first activation, so the activation after the reset opens
    // nothing and the list keeps one entry.
    EXPECT_FALSE(mainFormValues().StartupTrackOpen);

    f.Programmzurcksetzen1Click();
    EXPECT_EQ(opened.size(), 1);
}

} // namespace
