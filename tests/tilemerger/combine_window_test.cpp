// combine driven as a user drives it, on copies of a real SRTM tile; the
// merged grid is read back by GDAL.

#include "tilemerger/mergewindow.h"
#include "tilemerger/tilemerge.h"

#include "mainprogram/geodata/elevationgrid.h"
#include "qtprint.h"
#include "scriptedprompt.h"
#include "testkit.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// Two tiles side by side make 1201 rows of 2402 two-byte samples: 1201 × 2402 × 2 = 5769604 bytes,
// as the header checks below expect.
constexpr qint64 kSideBySideBytes = 5769604;

class CombineWindow : public ::testing::Test {
protected:
    // The three inputs are byte-identical copies of one tile and differ only in name. The names
    // decide each tile's origin, and a sample read from any copy has the same height.
    void SetUp() override
    {
        const QString tile = testkit::testDataFile(QStringLiteral("srtm/N47E009.hgt"));
        if (tile.isEmpty())
            GTEST_SKIP() << "test data srtm/N47E009.hgt not found (../shared/testdata is absent)";
        for (const char *name : {"N47E008.hgt", "N47E009.hgt", "N46E008.hgt"})
            ASSERT_TRUE(QFile::copy(tile, dir.file(QString::fromLatin1(name))));
    }

    // Chooses the inputs and the output through the buttons and merges.
    void merge(const QString &first, const QString &second, const QString &output)
    {
        // The scripted prompt hands out answers in order, so each file answer is queued just
        // before the click that opens its dialog. Command7 then starts the merge.
        testkit::prompt().answerFile(dir.file(first));
        window.Command1->click();
        testkit::prompt().answerFile(dir.file(second));
        window.Command2->click();
        testkit::prompt().answerFile(dir.file(output));
        window.ComOUT->click();
        window.Command7->click();
    }

    QStringList header(const QString &name) const
    {
        // HDR lines end in CRLF, so splitting on it gives one entry per header field, in the order
        // they were written.
        return QString::fromLatin1(testkit::readFile(dir.file(name))).split(QStringLiteral("\r\n"));
    }

    // Only messages captioned Error count; any other prompt the window raises is ignored here.
    QStringList errors() const
    {
        QStringList e;
        for (const rtl::PromptMessage &m : testkit::prompt().messages)
            if (m.caption == QStringLiteral("Error"))
                e << m.text;
        return e;
    }

    testkit::TempDir dir;
    MergeWindow window;
};

// Runs a GDAL tool and returns its trimmed standard output. When the tool is not on the path, it
// sets skip and returns empty. The exit code is not checked, so a failed run shows up as output
// that does not match.
QString gdal(const QString &program, const QStringList &args, QString &skip)
{
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty()) {
        skip = program + QStringLiteral(" not found (scripts/setup installs gdal-bin)");
        return {};
    }
    QProcess p;
    p.start(exe, args);
    // Waits at most 60 s; whatever output has come by then is returned.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

TEST_F(CombineWindow, TwoTilesSideBySide)
{
    merge(QStringLiteral("N47E008.hgt"), QStringLiteral("N47E009.hgt"), QStringLiteral("alps.dem"));
    EXPECT_EQ(window.Size1->text(), QStringLiteral("2884802"));
    EXPECT_EQ(window.Tiles1->text(), QStringLiteral("1"));
    // The origin comes from the first input's name: N47E008 gives left 8 and top 47 + 1 = 48.
    EXPECT_EQ(window.txtLeftLong->text(), QStringLiteral("8"));
    EXPECT_EQ(window.txtTopLat->text(), QStringLiteral("48"));
    EXPECT_TRUE(errors().isEmpty()) << qPrintable(errors().join(u'\n'));
    EXPECT_EQ(window.SizeOUT->text(), QStringLiteral("ready"));
    EXPECT_EQ(QFile(dir.file(QStringLiteral("alps.dem"))).size(), kSideBySideBytes);
    const QStringList h = header(QStringLiteral("alps.HDR"));
    // Header entries 2 and 3 are NROWS and NCOLS; entries 10 and 11 are the upper-left corner.
    EXPECT_EQ(h.mid(2, 2), (QStringList{QStringLiteral("NROWS         1201"), QStringLiteral("NCOLS         2402")}));
    EXPECT_EQ(h.mid(10, 2), (QStringList{QStringLiteral("ULXMAP        8.0"), QStringLiteral("ULYMAP        48.0")}));
    // The file dialogs start in the documents folder.
    ASSERT_FALSE(testkit::prompt().fileRequests.isEmpty());
    EXPECT_FALSE(testkit::prompt().fileRequests[0].initialDir.isEmpty());

    QString skip;
    const QString json = gdal(QStringLiteral("gdalinfo"), {QStringLiteral("-json"), dir.file(QStringLiteral("alps.dem"))}, skip);
    if (!skip.isEmpty())
        GTEST_SKIP() << qPrintable(skip);
    const QJsonObject info = QJsonDocument::fromJson(json.toUtf8()).object();
    const QJsonArray size = info.value(QStringLiteral("size")).toArray();
    EXPECT_EQ(size, (QJsonArray{2402, 1201})) << qPrintable(json.left(400));
    const QJsonObject band = info.value(QStringLiteral("bands")).toArray().at(0).toObject();
    EXPECT_EQ(band.value(QStringLiteral("type")).toString(), QStringLiteral("Int16"));
    // The no-data value agrees with the NODATA field that HeaderText writes.
    EXPECT_EQ(band.value(QStringLiteral("noDataValue")).toDouble(), -32768.0);

    const auto sample = [&](const QString &file, int x, int y) {
        return gdal(QStringLiteral("gdallocationinfo"),
                    {QStringLiteral("-valonly"), dir.file(file), QString::number(x), QString::number(y)}, skip);
    };
    // Column 1765 is column 564 of the second tile, shifted by the first tile's 1201 columns, so
    // both reads must give the same height.
    EXPECT_EQ(sample(QStringLiteral("alps.dem"), 1765, 792), QStringLiteral("1068"));
    EXPECT_EQ(sample(QStringLiteral("N47E009.hgt"), 564, 792), QStringLiteral("1068"));
}

TEST_F(CombineWindow, MergedGridIsVolantrixsRelief)
{
    merge(QStringLiteral("N47E008.hgt"), QStringLiteral("N47E009.hgt"), QStringLiteral("alps.dem"));
    ASSERT_TRUE(errors().isEmpty()) << qPrintable(errors().join(u'\n'));
    // DemWest and DemNorth are divided by kDeg before the comparison, so DEMinit stores them in
    // radians.
    constexpr double kDeg = 3.14159265358979323846 / 180.0;
    DemData dem;
    dem.DemFilePath = dir.path() + QLatin1Char('/');
    dem.DemFileName = QStringLiteral("alps.hdr");
    ASSERT_TRUE(DEMinit(dem).Loaded);
    EXPECT_EQ(dem.DemRowCount, 1201);
    EXPECT_EQ(dem.DemColCount, 2402);
    EXPECT_NEAR(dem.DemWest / kDeg, 8.0, 1e-9);
    EXPECT_NEAR(dem.DemNorth / kDeg, 48.0, 1e-9);

    DemData tile;
    tile.DemFilePath = dem.DemFilePath;
    tile.DemFileName = QStringLiteral("N47E009.hgt");
    ASSERT_TRUE(DEMinit(tile).Loaded);
    // Sample (564, 792) of the tile is sample (1201 + 564, 792) of the grid:
    // the tiles' shared edge column stands twice in it.
    const double step = dem.DemLonStep;
    // Latitude of grid row 792, which lies 792 latitude steps south of the northern edge.
    const double lat = dem.DemNorth - 792 * dem.DemLatStep;
    int16_t merged = 0, single = 0;
    ASSERT_TRUE(DemSampleAt(dem, lat, dem.DemWest + (1201 + 564) * step, merged));
    ASSERT_TRUE(DemSampleAt(tile, lat, tile.DemWest + 564 * step, single));
    EXPECT_EQ(merged, single);
    EXPECT_EQ(single, 1068);
}

TEST_F(CombineWindow, OneTileOnTopOfTheOther)
{
    // Check1 switches to one tile above the other, and the input buttons are renamed to match.
    window.Check1->click();
    EXPECT_FALSE(window.Check2->isChecked());
    EXPECT_EQ(window.Command1->text(), QStringLiteral("Top HGT file"));
    EXPECT_EQ(window.Command2->text(), QStringLiteral("Bottom HGT file"));
    merge(QStringLiteral("N47E008.hgt"), QStringLiteral("N46E008.hgt"), QStringLiteral("strip.dem"));
    EXPECT_TRUE(errors().isEmpty()) << qPrintable(errors().join(u'\n'));
    // Stacked tiles keep the tile width: 2402 rows of 1201 columns, the same bytes as two tiles,
    // and a band row of 1201 × 2 = 2402 bytes.
    EXPECT_EQ(QFile(dir.file(QStringLiteral("strip.dem"))).size(), 2 * TileBytes);
    const QStringList h = header(QStringLiteral("strip.HDR"));
    EXPECT_EQ(h.mid(2, 2), (QStringList{QStringLiteral("NROWS         2402"), QStringLiteral("NCOLS         1201")}));
    EXPECT_EQ(h[6], QStringLiteral("BANDROWBYTES         2402"));
}

TEST_F(CombineWindow, FaultsAreReportedBeforeAnythingIsWritten)
{
    const QString output = dir.file(QStringLiteral("out.dem"));

    // No output named; cancelling the output dialog leaves the box as it was.
    testkit::prompt().answerFile(dir.file(QStringLiteral("N47E008.hgt")));
    window.Command1->click();
    testkit::prompt().answerFile(dir.file(QStringLiteral("N47E009.hgt")));
    window.Command2->click();
    // A cancelled file dialog must leave the output box empty, so the merge that follows lacks an
    // output name.
    testkit::prompt().cancelFile();
    window.ComOUT->click();
    EXPECT_EQ(window.Text6->text(), QString());
    window.Command7->click();
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Enter all filenames for input and output")});

    window.Text6->setText(output);
    // Each case sets one box to a bad value, merges, and restores the box, so every click meets
    // exactly one bad value.
    const struct {
        const char *what;
        QLineEdit *box;
        QString text;
        const char *messagePart;
    } cases[] = {
        {"unequal tile counts", window.Tilellat2, QStringLiteral("2"), "Same Lattitude"},
        {"tile count not a number", window.Tilelong1, QStringLiteral("1.5"), "tiles in longitude of the first"},
        {"origin not a number", window.txtTopLat, QStringLiteral("48.5"), "top latitude"},
        {"sizes do not fit the boxes", window.Tilelong2, QStringLiteral("2"), "N47E009.hgt has 2884802 bytes"},
    };
    // In the last case the second input holds one tile of 2884802 bytes while its box claims two.
    // The message must name that size.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString old = c.box->text();
        c.box->setText(c.text);
        // Cleared so that errors() sees only the messages from this click.
        testkit::prompt().clear();
        window.Command7->click();
        ASSERT_EQ(errors().size(), 1);
        EXPECT_TRUE(errors()[0].contains(QLatin1String(c.messagePart))) << qPrintable(errors()[0]);
        EXPECT_FALSE(QFile::exists(output));
        c.box->setText(old);
    }

    // An input cut short.
    QFile cut(dir.file(QStringLiteral("N47E009.hgt")));
    // TileCount still rounds this size to one tile, so the box checks pass. The test expects the
    // short file to be named, and neither the grid nor its header to exist.
    ASSERT_TRUE(cut.resize(TileBytes - 1000));
    testkit::prompt().clear();
    window.Command7->click();
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].contains(QStringLiteral("N47E009.hgt"))) << qPrintable(errors()[0]);
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("out.HDR"))));
}

TEST_F(CombineWindow, ALongerOldOutputIsReplacedWhole)
{
    // The old file is 5000 bytes longer than the new grid. The size check after the merge shows
    // the file is cut to the new length rather than overwritten in place.
    const QString output = dir.write(QStringLiteral("alps.dem"), QByteArray(kSideBySideBytes + 5000, 'x'));
    merge(QStringLiteral("N47E008.hgt"), QStringLiteral("N47E009.hgt"), QStringLiteral("alps.dem"));
    EXPECT_TRUE(errors().isEmpty()) << qPrintable(errors().join(u'\n'));
    EXPECT_EQ(QFile(output).size(), kSideBySideBytes);

    // An input may be the output: it is read whole before it is replaced.
    const QByteArray tile = testkit::readFile(dir.file(QStringLiteral("N47E009.hgt")));
    merge(QStringLiteral("N47E008.hgt"), QStringLiteral("N47E009.hgt"), QStringLiteral("N47E008.hgt"));
    EXPECT_TRUE(errors().isEmpty()) << qPrintable(errors().join(u'\n'));
    const QByteArray merged = testkit::readFile(dir.file(QStringLiteral("N47E008.hgt")));
    ASSERT_EQ(merged.size(), kSideBySideBytes);
    // The first output row is the first input's row followed by the second input's row, each
    // TileSide × 2 bytes. The second half of that row must therefore equal the second tile's first
    // row.
    EXPECT_EQ(merged.mid(TileSide * 2, TileSide * 2), tile.left(TileSide * 2));
}

TEST_F(CombineWindow, AboutShowsTheVersion)
{
    QStringList texts;
    // The handler is found by the dialog's object name. It records each label's text in the order
    // findChildren returns them, then accepts the dialog.
    testkit::prompt().onDialog(QStringLiteral("MergeAboutBox"), [&](QDialog &d) {
        for (const QLabel *l : d.findChildren<QLabel *>())
            texts << l->text();
        return int(QDialog::Accepted);
    });
    window.menuAbout->trigger();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("HGT file merger"), QStringLiteral("version 1.1"),
                                  QStringLiteral("november 2004")}));
}
