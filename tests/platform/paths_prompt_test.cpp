#include "platform/desktop/application.h"
#include "platform/desktop/desktopprompt.h"
#include "platform/paths.h"
#include "platform/prompt.h"
#include "platform/rtl.h"

#include "scriptedprompt.h"
#include "testkit.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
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
}

// A description that names its masks shows them once; masks the dialog
// cannot take apart (commas, semicolons) are written with blanks.
TEST(Prompt, FileDialogFiltersShowEachTypeOnce)
{
    const struct {
        const char *Original;
        const char *Qt;
    } cases[] = {
        {"IGC|*.igc;*.IGC|Alle|*.*", "IGC (*.igc *.IGC);;Alle (*.*)"},
        {"IGC-File (*.igc)|*.igc", "IGC-File (*.igc)"},
        {"IGC-File (*.igc)|*.IGC|GPX-File (*.gpx)|*.GPX", "IGC-File (*.igc);;GPX-File (*.gpx)"},
        {"Höhendaten (*.hgt, *.hdr)|*.hgt;*.hdr|", "Höhendaten (*.hgt *.hdr)"},
        {"Race Database (*.mdb;*.accdb)|*.mdb;*.accdb", "Race Database (*.mdb *.accdb)"},
        {"PC-Graph für DOS Datei (Bräuniger) (*.cmp)|*.CMP", "PC-Graph für DOS Datei (Bräuniger) (*.cmp)"},
        {"Textdatei|*.txt", "Textdatei (*.txt)"},
        {"Karte (*.map)|*.map;*.tif", "Karte (*.map) (*.map *.tif)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QtFilterFromOriginal(QString::fromUtf8(c.Original)).toStdString(), c.Qt);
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

// The message about a faulty line of megabytes: the box wraps the line's
// excerpt within its width, so that its end, "…", is seen; the text is
// otherwise the one given.
TEST(Prompt, ALongLineWrapsInsideTheMessageBox)
{
    const QString line = QStringLiteral("B1101355206343N00006198W") + QString(1 << 20, u'7');
    const QString excerpt = rtl::LineExcerpt(line);
    const QString text = QStringLiteral("Fehler beim Einlesen der IGC-Datei\nEConvertError:  '") + excerpt
                         + QStringLiteral("' is not a valid integer value\nLetzte gelesene Zeile: ") + excerpt
                         + QStringLiteral("\nZeilen Nummer in der IGC-Datei: 12");
    QtPrompt desktop;
    setPrompts(&desktop);
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        seen = true;
        // Nothing of the text needs more width than the label has, and the
        // label ends inside the box.
        EXPECT_LE(label->minimumSizeHint().width(), label->width());
        EXPECT_LE(label->geometry().right(), box->contentsRect().right());
        QString shown = label->text();
        shown.remove(QChar(0x200B));
        EXPECT_EQ(shown, text);
        box->close();
    });
    desktop.ask({text, {}, MessageKind::Error});
    setPrompts(&testkit::prompt());
    EXPECT_TRUE(seen);
}
