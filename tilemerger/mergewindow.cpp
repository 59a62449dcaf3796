/*
 * Builds the main window of a tool that merges two elevation tile files into one output file, plus
 * its About dialog. The constructor creates the boxes, places one grid row per input file, and
 * connects the buttons and the File menu to the same click slots. Picking an input file fills its
 * size and tile-count boxes from the file's byte size, and picking the first file also fills the
 * origin boxes from its path. The merge button copies every box's text into a MergeBoxes value and
 * hands it to MergeTiles, which reports progress through a callback that repaints the status
 * label.
 */
#include "mergewindow.h"

#include "platform/paths.h"
#include "platform/prompt.h"
#include "tilemerge.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Serves both as the open-dialog filter and as the value chooseInput rejects when it comes back as
// a file name.
const QString kTilePattern = QStringLiteral("*.hgt;*.dem");

// Sets the Qt object name and returns the same pointer, so a widget can be created and named in
// one expression.
template <typename W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Boxes the code fills itself are read-only; boxes the user may correct before merging are created
// editable.
QLineEdit *box(const char *name, bool readOnly)
{
    auto *e = named(new QLineEdit, name);
    e->setReadOnly(readOnly);
    return e;
}

// No file name is preset: Qt's dialogs take the filter from the filter list,
// and a pattern in the name box could come back as a file name.
rtl::FileDialogRequest fileDialog(const QString &filter)
{
    rtl::FileDialogRequest r;
    r.initialDir = rtl::DocumentsFolder();
    // The pattern is written on both sides of a '|', e.g. "*.*" becomes "*.*|*.*" for the output
    // dialog.
    r.filter = filter + u'|' + filter;
    return r;
}

} // namespace

MergeWindow::MergeWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MergeWindow"));
    setWindowTitle(QStringLiteral("Merge HGT files"));

    // Text6, the tile-per-axis boxes and the two origin boxes stay editable because MergeTiles
    // reads them as typed.
    Text1 = box("Text1", true);
    Text2 = box("Text2", true);
    Text6 = box("Text6", false);
    Size1 = box("Size1", true);
    Size2 = box("Size2", true);
    Tiles1 = box("Tiles1", true);
    Tiles2 = box("Tiles2", true);
    Tilelong1 = box("Tilelong1", false);
    Tilelong2 = box("Tilelong2", false);
    Tilellat1 = box("Tilellat1", false);
    Tilellat2 = box("Tilellat2", false);
    txtLeftLong = box("txtLeftLong", false);
    txtTopLat = box("txtTopLat", false);
    SizeOUT = named(new QLabel, "SizeOUT");
    SizeOUT->setAutoFillBackground(true);
    Command6 = named(new QLabel, "Command6");
    QFont arrowFont = Command6->font();
    arrowFont.setPointSize(24);
    Command6->setFont(arrowFont);
    // The exclusive group makes the two boxes behave as radio buttons. Check2 starts checked,
    // which matches the side-by-side captions and the right arrow set here, because layoutChanged
    // is not yet connected.
    Check1 = named(new QCheckBox(QStringLiteral("Same Longitude")), "Check1");
    Check2 = named(new QCheckBox(QStringLiteral("Same Lattitude")), "Check2");
    auto *layoutGroup = new QButtonGroup(this);
    layoutGroup->addButton(Check1);
    layoutGroup->addButton(Check2);
    layoutGroup->setExclusive(true);
    Check2->setChecked(true);
    Command1 = named(new QPushButton(QStringLiteral("Left HGT File")), "Command1");
    Command2 = named(new QPushButton(QStringLiteral("Right HGT File")), "Command2");
    ComOUT = named(new QPushButton(QStringLiteral("Output File")), "ComOUT");
    Command7 = named(new QPushButton(QStringLiteral("Merge the HGT files")), "Command7");
    Command8 = named(new QPushButton(QStringLiteral("Exit")), "Command8");
    Command6->setText(QStringLiteral("\u2192"));

    auto *grid = new QGridLayout;
    int col = 1;
    // The header starts at column 1 because column 0 of each input row holds its file button.
    for (const char *title : {"File", "Size", "Tiles", "Tiles long.", "Tiles lat."})
        grid->addWidget(new QLabel(QString::fromLatin1(title)), 0, col++);
    const QList<QList<QWidget *>> rows = {
        {Command1, Text1, Size1, Tiles1, Tilelong1, Tilellat1},
        {Command2, Text2, Size2, Tiles2, Tilelong2, Tilellat2},
    };
    // Each input row has six widgets: button, path, size, tile count, tiles along longitude and
    // tiles along latitude.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            grid->addWidget(rows[r][c], r + 1, c);
    for (QLineEdit *e : {Size1, Size2})
        e->setMaximumWidth(100);
    for (QLineEdit *e : {Tiles1, Tiles2, Tilelong1, Tilelong2, Tilellat1, Tilellat2, txtLeftLong, txtTopLat})
        e->setMaximumWidth(60);
    grid->addWidget(ComOUT, 3, 0);
    // The output path spans columns 1 to 5, under the path, size and tile columns.
    grid->addWidget(Text6, 3, 1, 1, 5);
    Text1->setMinimumWidth(240);
    grid->addWidget(new QLabel(QStringLiteral("Left longitude")), 4, 0);
    grid->addWidget(txtLeftLong, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Top latitude")), 5, 0);
    grid->addWidget(txtTopLat, 5, 1);
    grid->setColumnStretch(1, 1);

    auto *checks = new QGridLayout;
    checks->addWidget(Check1, 0, 0);
    checks->addWidget(Check2, 1, 0);
    checks->addWidget(Command6, 0, 1, 2, 1);
    auto *buttons = new QGridLayout;
    buttons->addWidget(Command7, 0, 0);
    buttons->addWidget(Command8, 0, 1);
    buttons->addWidget(SizeOUT, 1, 0, 1, 2);

    auto *central = new QWidget;
    auto *column = new QVBoxLayout(central);
    column->addLayout(checks);
    column->addLayout(grid);
    column->addLayout(buttons);
    setCentralWidget(central);

    // The menu entries reuse the button slots, so menu and button behave the same. The menu has no
    // merge entry.
    QMenu *file = menuBar()->addMenu(QStringLiteral("File"));
    menuFirst = file->addAction(QStringLiteral("Select first HGT file"), this, &MergeWindow::Command1Click);
    menuSecond = file->addAction(QStringLiteral("Select second HGT file"), this, &MergeWindow::Command2Click);
    menuOutput = file->addAction(QStringLiteral("Select output file"), this, &MergeWindow::ComOUTClick);
    menuExit = file->addAction(QStringLiteral("Exit"), this, &MergeWindow::Command8Click);
    menuAbout = menuBar()->addAction(QStringLiteral("About"), this, &MergeWindow::AboutClick);

    // Only Check1 is connected. In the exclusive group, checking either box toggles Check1, so
    // this one signal covers both changes.
    connect(Check1, &QCheckBox::toggled, this, &MergeWindow::layoutChanged);
    connect(Command1, &QPushButton::clicked, this, &MergeWindow::Command1Click);
    connect(Command2, &QPushButton::clicked, this, &MergeWindow::Command2Click);
    connect(ComOUT, &QPushButton::clicked, this, &MergeWindow::ComOUTClick);
    connect(Command7, &QPushButton::clicked, this, &MergeWindow::Command7Click);
    connect(Command8, &QPushButton::clicked, this, &MergeWindow::Command8Click);
}

void MergeWindow::layoutChanged()
{
    // A checked Check1 means the inputs are stacked, giving top/bottom captions and a down arrow.
    const bool stacked = Check1->isChecked();
    Command1->setText(stacked ? QStringLiteral("Top HGT file") : QStringLiteral("Left HGT file"));
    Command2->setText(stacked ? QStringLiteral("Bottom HGT file") : QStringLiteral("Right HGT file"));
    Command6->setText(stacked ? QStringLiteral("\u2193") : QStringLiteral("\u2192"));
}

// Returns false and leaves all five boxes unchanged when the dialog is cancelled, returns an empty
// name, or returns the filter pattern itself.
bool MergeWindow::chooseInput(QLineEdit *path, QLineEdit *size, QLineEdit *tiles, QLineEdit *tilesLong,
                              QLineEdit *tilesLat)
{
    const rtl::FileDialogResult chosen = rtl::prompts().openFile(fileDialog(kTilePattern));
    if (!chosen.accepted || chosen.fileName.isEmpty() || chosen.fileName == kTilePattern)
        return false;
    // The size is read through the normalized path, but the name stored in the box is the one the
    // dialog returned.
    const qint64 bytes = rtl::FileSize(rtl::NormalizePath(chosen.fileName));
    // A negative size is shown and counted as 0. Every input starts as a single row of tiles: the
    // whole count goes along longitude and 1 goes along latitude.
    const int count = TileCount(std::max<qint64>(bytes, 0));
    path->setText(chosen.fileName);
    size->setText(QString::number(std::max<qint64>(bytes, 0)));
    tiles->setText(QString::number(count));
    tilesLong->setText(QString::number(count));
    tilesLat->setText(QStringLiteral("1"));
    return true;
}

void MergeWindow::Command1Click()
{
    if (!chooseInput(Text1, Size1, Tiles1, Tilelong1, Tilellat1))
        return;
    // Only the first file sets the origin boxes. Choosing the second file never changes them.
    const TileOrigin origin = TileOriginFromPath(Text1->text());
    txtLeftLong->setText(QString::number(origin.LeftLong));
    txtTopLat->setText(QString::number(origin.TopLat));
}

void MergeWindow::Command2Click()
{
    chooseInput(Text2, Size2, Tiles2, Tilelong2, Tilellat2);
}

void MergeWindow::ComOUTClick()
{
    // Any accepted, non-empty name is taken. Unlike the inputs, it is not compared against a
    // pattern.
    const rtl::FileDialogResult chosen = rtl::prompts().saveFile(fileDialog(QStringLiteral("*.*")));
    if (chosen.accepted && !chosen.fileName.isEmpty())
        Text6->setText(chosen.fileName);
}

void MergeWindow::setStatus(const QString &text, const QColor &background, const QColor &foreground)
{
    // Only the Window colour is visible because the constructor enabled auto-fill on SizeOUT.
    QPalette p = SizeOUT->palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, foreground);
    SizeOUT->setPalette(p);
    SizeOUT->setText(text);
    // Painted now: the merge runs without returning to the event loop.
    SizeOUT->repaint();
}

void MergeWindow::Command7Click()
{
    // Every value is passed as raw box text. Parsing and any checks happen inside MergeTiles.
    MergeBoxes b;
    b.First = Text1->text();
    b.Second = Text2->text();
    b.Output = Text6->text();
    b.TilesLong1 = Tilelong1->text();
    b.TilesLat1 = Tilellat1->text();
    b.TilesLong2 = Tilelong2->text();
    b.TilesLat2 = Tilellat2->text();
    b.LeftLong = txtLeftLong->text();
    b.TopLat = txtTopLat->text();
    b.SameLongitude = Check1->isChecked();
    const MergeResult r = MergeTiles(b, [this](MergeStep step) {
        // The Merging step gets its own message, and any other step shows the header message.
        if (step == MergeStep::Merging)
            setStatus(QStringLiteral("Merging, Please wait..."), Qt::black, Qt::red);
        else
            setStatus(QStringLiteral("header..."), Qt::black, Qt::red);
    });
    if (!r.Ok) {
        // On failure the label is emptied and set back to the window's own palette colours before
        // the error is shown.
        setStatus(QString(), palette().color(QPalette::Window), palette().color(QPalette::WindowText));
        rtl::ErrorMessage(r.Error, QStringLiteral("Error"));
        return;
    }
    // Success shows dark green on white and beeps, so the end of a long merge can be noticed.
    setStatus(QStringLiteral("ready"), Qt::white, Qt::darkGreen);
    QApplication::beep();
}

void MergeWindow::Command8Click()
{
    close();
}

void MergeWindow::AboutClick()
{
    // The dialog lives on the stack and is destroyed when this slot returns.
    MergeAboutBox about(this);
    rtl::prompts().execDialog(about);
}

MergeAboutBox::MergeAboutBox(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("MergeAboutBox"));
    setWindowTitle(QStringLiteral("About"));
    auto *column = new QVBoxLayout(this);
    // Each line is centered horizontally, and OK closes the dialog through accept.
    for (const char *line : {"HGT file merger", "version 1.1", "november 2004"})
        column->addWidget(new QLabel(QString::fromLatin1(line)), 0, Qt::AlignHCenter);
    auto *ok = named(new QPushButton(QStringLiteral("OK")), "OK");
    column->addWidget(ok, 0, Qt::AlignHCenter);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
