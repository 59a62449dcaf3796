#include "platform/desktop/application.h"
#include "platform/paths.h"
#include "platform/prompt.h"

#include "scriptedprompt.h"
#include "testkit.h"

#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>

using namespace rtl;

TEST(Paths, PiecesAcceptBothSeparators)
{
    EXPECT_EQ(ExtractFilePath(QStringLiteral("C:\\maps\\alps.map")), QStringLiteral("C:\\maps\\"));
    EXPECT_EQ(ExtractFileName(QStringLiteral("/a/b/flight.IGC")), QStringLiteral("flight.IGC"));
    EXPECT_EQ(ExtractFileExt(QStringLiteral("/a.b/flight")), QString());
    EXPECT_EQ(ExtractFileExt(QStringLiteral("x.tar.gz")), QStringLiteral(".gz"));
    EXPECT_EQ(ChangeFileExt(QStringLiteral("/a/grid.dem"), QStringLiteral(".HDR")), QStringLiteral("/a/grid.HDR"));
    EXPECT_EQ(ChangeFileExt(QStringLiteral("/a.b/grid"), QStringLiteral(".hdr")), QStringLiteral("/a.b/grid.hdr"));
    EXPECT_EQ(NormalizePath(QStringLiteral("a\\b\\c")), QStringLiteral("a/b/c"));
    EXPECT_EQ(IncludeTrailingPathDelimiter(QStringLiteral("/x")), QStringLiteral("/x/"));
}

TEST(Paths, FilesFoundWithoutRegardToLetterCase)
{
    testkit::TempDir dir;
    dir.write("Sub/GRID.HDR", "x");
    EXPECT_EQ(FindFileNoCase(dir.path() + QStringLiteral("\\sub\\grid.hdr")), dir.file("Sub/GRID.HDR"));
    EXPECT_EQ(FindInFolderNoCase(dir.file("Sub"), QStringLiteral("grid.Hdr")), dir.file("Sub/GRID.HDR"));
    EXPECT_TRUE(FindInFolderNoCase(dir.file("Sub"), QStringLiteral("grid.dem")).isEmpty());
    EXPECT_EQ(FileSize(dir.file("Sub/GRID.HDR")), 1);
    EXPECT_EQ(FileSize(dir.file("nothing")), -1);
}

TEST(Paths, TempFolderIsPrivate)
{
    const QString t = TempFolder();
    ASSERT_FALSE(t.isEmpty());
    EXPECT_TRUE(QFileInfo(t).isDir());
    qunsetenv("VOLANTRIX_TEMP");
    const QString own = TempFolder();
    struct stat st;
    ASSERT_EQ(stat(QFile::encodeName(own).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(st.st_uid, getuid());
    qputenv("VOLANTRIX_TEMP", QFile::encodeName(t));
}

TEST(Prompt, ScriptedAnswersAndRecords)
{
    auto &p = testkit::prompt();
    p.answer(Cancel);
    EXPECT_EQ(Confirm(QStringLiteral("Sure?"), Yes | No | Cancel), Cancel);
    EXPECT_EQ(Confirm(QStringLiteral("Again?")), Yes);
    ASSERT_EQ(p.messages.size(), 2);
    EXPECT_EQ(p.messages[0].text, QStringLiteral("Sure?"));
    EXPECT_FALSE(prompts().openFile({}).accepted);
    EXPECT_EQ(QtFilterFromOriginal(QStringLiteral("IGC|*.igc;*.IGC|Alle|*.*")), QStringLiteral("IGC (*.igc *.IGC);;Alle (*.*)"));
}

TEST(Application, EscapedExceptionIsShownAndTheProgramGoesOn)
{
    QObject target;
    bool after = false;
    QTimer::singleShot(0, &target, [] { throw std::runtime_error("boom"); });
    QTimer::singleShot(5, &target, [&] { after = true; });
    for (int i = 0; i < 50 && !after; ++i)
        ProcessMessagesExcludingInput(10);
    EXPECT_TRUE(after);
    EXPECT_TRUE(testkit::prompt().texts().contains(QStringLiteral("boom")));
}
