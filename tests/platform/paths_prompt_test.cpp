#include "platform/desktop/application.h"
#include "platform/desktop/desktopprompt.h"
#include "platform/paths.h"
#include "platform/prompt.h"
#include "platform/rtl.h"

#include "scriptedprompt.h"
#include "testkit.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <fnmatch.h>
#include <functional>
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

// Each type shows its masks once, as its description names them or
// appended (with blanks); the last group is what the dialog matches: each
// mask as written, then in either case of its letters.
TEST(Prompt, FileDialogFiltersShowEachTypeOnce)
{
    const struct {
        const char *Original;
        const char *Qt;
    } cases[] = {
        {"IGC|*.igc;*.IGC|Alle|*.*", "IGC (*.igc) (*.igc *.[iI][gG][cC]);;Alle (*.*) (*.*)"},
        {"IGC-File (*.igc)|*.igc", "IGC-File (*.igc) (*.igc *.[iI][gG][cC])"},
        {"IGC-File (*.igc)|*.IGC|GPX-File (*.gpx)|*.GPX",
         "IGC-File (*.igc) (*.igc *.[iI][gG][cC]);;GPX-File (*.gpx) (*.gpx *.[gG][pP][xX])"},
        {"Höhendaten (*.hgt, *.hdr)|*.hgt;*.hdr|",
         "Höhendaten (*.hgt *.hdr) (*.hgt *.[hH][gG][tT] *.hdr *.[hH][dD][rR])"},
        {"Race Database (*.mdb;*.accdb)|*.mdb;*.accdb",
         "Race Database (*.mdb *.accdb) (*.mdb *.[mM][dD][bB] *.accdb *.[aA][cC][cC][dD][bB])"},
        {"PC-Graph für DOS Datei (Bräuniger) (*.cmp)|*.CMP",
         "PC-Graph für DOS Datei (Bräuniger) (*.cmp) (*.cmp *.[cC][mM][pP])"},
        {"Textdatei|*.txt", "Textdatei (*.txt) (*.txt *.[tT][xX][tT])"},
        {"Karte (*.map)|*.map;*.tif", "Karte (*.map) (*.map *.tif) (*.map *.[mM][aA][pP] *.tif *.[tT][iI][fF])"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QtFilterFromOriginal(QString::fromUtf8(c.Original)).toStdString(), c.Qt);
}

// Loggers write FLIGHT.IGC, phone apps flight.igc. The desktop's own chooser
// matches the masks with the case of their letters, so they must hold both
// cases themselves: the masks Qt's dialog takes from each type match either
// name by a glob that heeds case (as GTK's does) and by Qt's own wildcard.
// The user reads each type once, as its description.
TEST(Prompt, FileDialogMasksMatchBothCasesOfAName)
{
    const auto matchedBy = [](const QStringList &masks, const QString &name) {
        bool glob = false, wildcard = false;
        for (const QString &m : masks) {
            glob = glob || fnmatch(m.toUtf8().constData(), name.toUtf8().constData(), 0) == 0;
            wildcard = wildcard || QRegularExpression::fromWildcard(m, Qt::CaseSensitive).match(name).hasMatch();
        }
        EXPECT_EQ(glob, wildcard) << name.toStdString();
        return glob;
    };
    const QStringList names = {QStringLiteral("FLIGHT.IGC"), QStringLiteral("flight.igc"), QStringLiteral("Flight.Igc"),
                               QStringLiteral("track.gpx"), QStringLiteral("flight.igc.bak")};
    const struct {
        const char *shown;
        QStringList matched;
    } expected[] = {
        {"IGC-File (*.igc)", {QStringLiteral("FLIGHT.IGC"), QStringLiteral("flight.igc"), QStringLiteral("Flight.Igc")}},
        {"GPX (*.gpx)", {QStringLiteral("track.gpx")}},
        {"Alle Dateien (*.*)", names},
    };

    // What the dialog shows and matches for each type, and the name in the
    // save dialog after the user typed "flight.gpx" and chose the first type.
    const auto types = [&](QFileDialog &dialog) {
        const auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        const auto *model = dialog.findChild<QFileSystemModel *>();
        ASSERT_NE(combo, nullptr);
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(combo->count(), static_cast<int>(std::size(expected)));
        for (int i = 0; i < combo->count(); ++i) {
            EXPECT_EQ(combo->itemText(i).toStdString(), expected[i].shown);
            dialog.selectNameFilter(dialog.nameFilters()[i]);
            for (const QString &name : names)
                EXPECT_EQ(matchedBy(model->nameFilters(), name), expected[i].matched.contains(name))
                    << expected[i].shown << ": " << name.toStdString();
        }
    };
    QString renamed;
    const auto rename = [&](QFileDialog &dialog) {
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(name, nullptr);
        ASSERT_NE(combo, nullptr);
        name->setText(QStringLiteral("flight.gpx"));
        combo->setCurrentIndex(0);
        emit combo->activated(0);
        renamed = name->text();
    };
    int seen = 0;
    const auto inspect = [&](const std::function<void(QFileDialog &)> &check) {
        QTimer::singleShot(0, [&seen, check] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            ++seen;
            check(*dialog);
            dialog->reject();
        });
    };

    QtPrompt desktop;
    setPrompts(&desktop);
    const bool nativeDialogs = !QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    FileDialogRequest request;
    request.filter = QStringLiteral("IGC-File (*.igc)|*.IGC|GPX|*.gpx|Alle Dateien|*.*");
    inspect(types);
    EXPECT_FALSE(desktop.openFile(request).accepted);
    request.filterIndex = 2;
    inspect(rename);
    EXPECT_FALSE(desktop.saveFile(request).accepted);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, !nativeDialogs);
    setPrompts(&testkit::prompt());
    EXPECT_EQ(seen, 2);
    // The extension as written, not the class of both letters.
    EXPECT_EQ(renamed.toStdString(), "flight.igc");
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
