// VolKalib driven as a user drives it: load a picture, click points, answer
// the point dialog, save; the files are read back by Volantrix's map reader
// and by GDAL.

#include "mapcalibration/calibrationwindow.h"

#include "mainprogram/geodata/calibratedmap.h"
#include "platform/desktop/application.h"
#include "qtprint.h"
#include "scriptedprompt.h"
#include "testkit.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <cmath>
#include <deque>
#include <gtest/gtest.h>
#include <vector>

#include <tiffio.h>

namespace {

// One second of arc in radians, the unit in which the map reader returns its corner and steps.
constexpr double kArcSecond = 3.14159265358979323846 / 180.0 / 3600.0;

// One mouse click on the map and what the point dialog should receive for it. The dialog handler
// set up in SetUp takes queued clicks in order.
struct Click {
    QPoint pixel;
    // Entered in the dialog: degrees, minutes, seconds and the hemisphere
    // (WGS-84), or northing and easting; none: the offered default is kept.
    std::optional<std::array<int, 6>> dms;   // lat d, m, s, lon d, m, s (north and east)
    std::optional<std::pair<int, int>> gk;   // northing, easting
};

// What the dialog offered, one entry per click.
struct Offered {
    std::array<int, 6> dms{};
    QString latHemisphere, lonHemisphere;
    int northing = 0, easting = 0;
    QString pointNumber;
};

// Each test gets one window, and every point dialog is answered through the scripted prompt.
// Queued clicks are consumed in order, and what each dialog showed is stored in offered before any
// field is changed.
class VolKalibWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.resize(900, 650);
        form.show();
        // The handler runs for each dialog named TFormEingabe. It reads every field first, so
        // offered records the defaults even when the click leaves them alone.
        testkit::prompt().onDialog(QStringLiteral("TFormEingabe"), [this](QDialog &d) {
            auto spin = [&](const char *name) { return d.findChild<QSpinBox *>(QString::fromLatin1(name)); };
            Offered o;
            o.dms = {spin("SpinEditGLat")->value(), spin("SpinEditMLat")->value(), spin("SpinEditSLat")->value(),
                     spin("SpinEditGLon")->value(), spin("SpinEditMLon")->value(), spin("SpinEditSLon")->value()};
            o.latHemisphere = d.findChild<QComboBox *>(QStringLiteral("ComboBoxLat"))->currentText();
            o.lonHemisphere = d.findChild<QComboBox *>(QStringLiteral("ComboBoxLon"))->currentText();
            o.northing = spin("SpinEditH")->value();
            o.easting = spin("SpinEditR")->value();
            o.pointNumber = d.findChild<QLabel *>(QStringLiteral("Label10"))->text();
            offered.push_back(o);
            // With no click queued, the dialog is rejected and no values are entered.
            if (pending.empty())
                return int(QDialog::Rejected);
            const Click c = pending.front();
            pending.pop_front();
            // Only the fields given for the click are set. With neither given, the defaults stay
            // and the dialog is still accepted.
            if (c.dms) {
                const char *names[] = {"SpinEditGLat", "SpinEditMLat", "SpinEditSLat",
                                       "SpinEditGLon", "SpinEditMLon", "SpinEditSLon"};
                for (int i = 0; i < 6; ++i)
                    spin(names[i])->setValue((*c.dms)[i]);
            }
            if (c.gk) {
                spin("SpinEditH")->setValue(c.gk->first);
                spin("SpinEditR")->setValue(c.gk->second);
            }
            return int(QDialog::Accepted);
        });
    }

    // Queues the file name for the next open-file question, then presses the open button.
    void load(const QString &path)
    {
        testkit::prompt().answerFile(path);
        form.ButtonOpen->click();
    }

    // The click is queued before the mouse event, because the point dialog opens during the click
    // and takes its answer from pending.
    void click(const Click &c)
    {
        pending.push_back(c);
        QTest::mouseClick(form.Karte, Qt::LeftButton, {}, c.pixel);
    }

    TForm1 form;
    std::deque<Click> pending;
    std::vector<Offered> offered;
    testkit::TempDir dir;
};

QString writePicture(const testkit::TempDir &dir, const QString &name, int w, int h)
{
    // A plain white picture, in the format QImage chooses from the file suffix.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    const QString path = dir.file(name);
    EXPECT_TRUE(img.save(path));
    return path;
}

QString writeTiff(const testkit::TempDir &dir, const QString &name, uint32_t w, uint32_t h)
{
    const QString path = dir.file(name);
    // An 8-bit greyscale TIFF in a single strip, written with libtiff so that GDAL can read it
    // later.
    TIFF *tif = TIFFOpen(path.toLocal8Bit().constData(), "w");
    EXPECT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
    std::vector<uint8_t> row(w, 200);
    for (uint32_t y = 0; y < h; ++y)
        TIFFWriteScanline(tif, row.data(), y, 0);
    TIFFClose(tif);
    return path;
}

// A TIFF whose header claims far more pixels than a map picture may take.
QString writeHugeTiffHeader(const testkit::TempDir &dir)
{
    // A little-endian TIFF header; the offset written next puts the first directory at byte 8.
    QByteArray tiff("II*\0", 4);
    const auto le = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            tiff.append(static_cast<char>(v >> (8 * i)));
    };
    const uint32_t side = 60000;
    const struct {
        uint16_t tag, type;
        uint32_t value;
    } entries[] = {{256, 4, side}, {257, 4, side}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
                   {273, 4, 0},    {278, 4, side}, {279, 4, 1}};
    const uint32_t count = sizeof entries / sizeof entries[0];
    // The data starts after 8 header bytes, a 2-byte entry count, 12 bytes per entry and a 4-byte
    // next-directory offset: 8 + 2 + 8 * 12 + 4 = 110.
    const uint32_t dataOffset = 8 + 2 + count * 12 + 4;
    le(8, 4);
    le(count, 2);
    for (const auto &e : entries) {
        le(e.tag, 2);
        le(e.type, 2);
        le(1, 4);
        // Each entry holds one value; the one entry taking dataOffset points past the directory to
        // the single data byte.
        le(e.tag == 273 ? dataOffset : e.value, 4);
    }
    // A zero next-directory offset ends the chain, and the byte appended after it is the only
    // picture data.
    le(0, 4);
    tiff.append('\0');
    return dir.write(QStringLiteral("huge.tif"), tiff);
}

} // namespace

TEST_F(VolKalibWindow, ClickedPointsAreSavedAsAMapFileThatVolantrixPlacesWithinAnArcSecond)
{
    const QString picture = writePicture(dir, QStringLiteral("alpstein.png"), 420, 480);
    load(picture);
    ASSERT_EQ(form.picture().size(), QSize(420, 480));
    // Once a picture is loaded, the open button, the datum choice and the instructions are put out
    // of reach.
    EXPECT_FALSE(form.ButtonOpen->isVisible());
    EXPECT_FALSE(form.ComboBox1->isEnabled());
    EXPECT_FALSE(form.Memo1->isVisible());
    EXPECT_EQ(form.Label1->text(), picture);

    click({{37, 41}, std::array{47, 22, 7, 9, 3, 11}, {}});
    // Save appears only once two points give a usable fit, and then only the button for the chosen
    // datum.
    EXPECT_FALSE(form.ButtonSave->isVisible());
    click({{380, 455}, std::array{47, 13, 23, 9, 21, 52}, {}});
    EXPECT_TRUE(form.ButtonSave->isVisible());
    EXPECT_FALSE(form.ButtonSaveGK->isVisible());
    click({{211, 250}, {}, {}});   // the offered coordinates taken as they are
    ASSERT_EQ(form.points().size(), 3u);
    ASSERT_EQ(offered.size(), 3u);
    // The first dialog offers zeros, and each later one offers the previous point's coordinates.
    EXPECT_EQ(offered[0].dms, (std::array{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(offered[1].dms, (std::array{47, 22, 7, 9, 3, 11}));   // the last point's
    EXPECT_EQ(offered[2].pointNumber, QStringLiteral("Kartenpunkt Nr. 3"));
    EXPECT_EQ(offered[2].latHemisphere, QStringLiteral("N"));
    EXPECT_EQ(offered[2].lonHemisphere, QStringLiteral("E"));

    form.ButtonSave->click();
    const QString mapPath = dir.file(QStringLiteral("alpstein.map"));
    // Saving writes the map file beside the picture under the picture's base name and reports it
    // in one message.
    ASSERT_EQ(testkit::prompt().texts(), QStringList{QStringLiteral("Datei ") + mapPath + QStringLiteral(" geschrieben")});

    MapFileCalibration c;
    QString error;
    ASSERT_TRUE(ReadMapFile(testkit::readFile(mapPath), c, error)) << qPrintable(error);
    EXPECT_EQ(c.PictureFile, QStringLiteral("alpstein.png"));
    EXPECT_EQ(c.PixWidth, 420);
    EXPECT_EQ(c.PixHeight, 480);
    // Volantrix's map opens it with its picture.
    MapCalibration map;
    // The directory is given with a trailing separator, and the file name is given apart from it.
    map.MapFilePath = dir.path() + QLatin1Char('/');
    map.MapFileName = QStringLiteral("alpstein.map");
    const MapInitResult opened = LandkarteInit(map);
    EXPECT_EQ(opened.Menu, MapMenuState::Enabled);
    EXPECT_TRUE(opened.Messages.empty());
    EXPECT_EQ(map.MapPicture.size(), QSize(420, 480));
    for (const CalibrationPoint &p : form.points()) {
        // Each clicked point is placed from the file's top corner and per-pixel steps, in radians.
        // It must land within one arc second of what was entered.
        const double lat = c.TopLat - p.Y * c.LatPerPixel;
        const double lon = c.TopLon + p.X * c.LonPerPixel;
        EXPECT_NEAR(lat / kArcSecond, static_cast<double>(p.Lat) * 3600, 1.0) << p.X << "," << p.Y;
        EXPECT_NEAR(lon / kArcSecond, static_cast<double>(p.Lon) * 3600, 1.0) << p.X << "," << p.Y;
    }
}

TEST_F(VolKalibWindow, OverwriteNeedsConfirmationAndCancelKeepsTheOldFile)
{
    const QString picture = writePicture(dir, QStringLiteral("karte.png"), 300, 300);
    const QByteArray old = "[Map]\r\nFilename=alt.png\r\n";
    const QString mapPath = dir.write(QStringLiteral("karte.map"), old);
    load(picture);
    click({{10, 20}, std::array{47, 0, 0, 8, 0, 0}, {}});
    click({{210, 220}, std::array{46, 0, 0, 9, 0, 0}, {}});

    // The answer is queued before the button is pressed. Cancel at the overwrite question must
    // leave the old bytes untouched.
    testkit::prompt().answer(rtl::Cancel);
    form.ButtonSave->click();
    ASSERT_EQ(testkit::prompt().messages.size(), 1);
    EXPECT_EQ(testkit::prompt().messages[0].caption, QStringLiteral("Überschreiben bestätigen"));
    EXPECT_EQ(testkit::prompt().messages[0].text,
              QStringLiteral("Diese *.map Datei existiert bereits, soll sie überschrieben werden?"));
    EXPECT_EQ(testkit::readFile(mapPath), old);

    // Ok lets the new content replace the old file.
    testkit::prompt().answer(rtl::Ok);
    form.ButtonSave->click();
    EXPECT_TRUE(testkit::readFile(mapPath).contains("Filename=karte.png\r\n"));
}

TEST_F(VolKalibWindow, PointsInOneColumnOfferNoSaveAndKeepTheLastDefault)
{
    load(writePicture(dir, QStringLiteral("karte.png"), 300, 300));
    click({{100, 50}, std::array{47, 0, 0, 8, 0, 0}, {}});
    // Both clicks share column 100, so no fit is usable and the window shows its column message
    // once.
    click({{100, 250}, std::array{46, 0, 0, 8, 30, 0}, {}});
    EXPECT_FALSE(form.ButtonSave->isVisible());
    EXPECT_FALSE(form.ButtonSaveGK->isVisible());
    EXPECT_EQ(testkit::prompt().texts(), QStringList{QStringLiteral(
        "Keine Kalibrierung möglich: Die Punkte liegen auf der Karte alle in einer Spalte. Bitte einen weiteren Punkt "
        "weiter links oder rechts anklicken.")});
    click({{200, 150}, {}, {}});
    ASSERT_EQ(offered.size(), 3u);
    // Even without a usable fit, the third dialog offers the last point's coordinates.
    EXPECT_EQ(offered[2].dms, (std::array{46, 0, 0, 8, 30, 0}));
    // The third point in another column makes the fit whole.
    EXPECT_TRUE(form.ButtonSave->isVisible());
    // A usable fit adds no further message.
    EXPECT_EQ(testkit::prompt().texts().size(), 1);
}

// Points that give no calibration, and the window says why, in its own
// language: all with the same coordinates (the second click kept the
// offered ones), or with coordinates that differ but rise and fall along one
// direction of the map, so that only that direction lacks a point.
TEST_F(VolKalibWindow, PointsWithoutCalibrationSayWhyNothingCanBeSaved)
{
    const std::array same{47, 10, 0, 8, 20, 0};
    const std::pair sameGk{5300000, 3500000};
    const struct {
        bool english;
        CalibrationMode mode;
        std::vector<Click> clicks;
        const char *text;
    } cases[] = {
        {false, CalibrationMode::Wgs84, {{{50, 60}, same, {}}, {{250, 220}, same, {}}},
         "Keine Kalibrierung möglich: Die Punkte müssen sich in der geographischen Breite und in der Länge "
         "unterscheiden."},
        {true, CalibrationMode::GaussKrueger, {{{50, 60}, {}, sameGk}, {{250, 220}, {}, sameGk}},
         "No calibration possible: the points must differ in northing and in easting."},
        // Three points that differ in both, the latitudes 47°, 46°, 47° from
        // the top row down.
        {false, CalibrationMode::Wgs84,
         {{{50, 50}, std::array{47, 0, 0, 8, 0, 0}, {}},
          {{150, 150}, std::array{46, 0, 0, 9, 0, 0}, {}},
          {{250, 250}, std::array{47, 0, 0, 10, 0, 0}, {}}},
         "Keine Kalibrierung möglich: Die Punkte liegen so, dass sich die geographische Breite nicht aus den Zeilen "
         "der Karte bestimmen lässt. Bitte einen weiteren Punkt weiter oben oder unten anklicken."},
        {true, CalibrationMode::GaussKrueger,
         {{{50, 50}, {}, std::pair{5300000, 3500000}},
          {{150, 150}, {}, std::pair{5299000, 3501000}},
          {{250, 250}, {}, std::pair{5298000, 3500000}}},
         "No calibration possible: the points lie so that the easting cannot be fitted to the columns of the map. "
         "Please click another point further left or right."},
        // In different columns, but on one row of pixels.
        {false, CalibrationMode::Wgs84,
         {{{50, 100}, std::array{47, 0, 0, 8, 0, 0}, {}}, {{250, 100}, std::array{46, 0, 0, 9, 0, 0}, {}}},
         "Keine Kalibrierung möglich: Die Punkte liegen auf der Karte alle in einer Zeile. Bitte einen weiteren Punkt "
         "weiter oben oder unten anklicken."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Each case gets a new window, so one case's language and datum do not carry over to the
        // next. The shared prompt keeps its history, so only the messages after asked are
        // compared.
        const qsizetype asked = testkit::prompt().messages.size();
        TForm1 fresh;
        fresh.show();
        if (c.english)
            fresh.ButtonSprache->click();
        // Index 1 of ComboBox1 selects Gauss-Krüger and index 0 WGS-84.
        fresh.ComboBox1->setCurrentIndex(c.mode == CalibrationMode::GaussKrueger ? 1 : 0);
        testkit::prompt().answerFile(writePicture(dir, QStringLiteral("karte.png"), 300, 300));
        fresh.ButtonOpen->click();
        for (const Click &click : c.clicks) {
            pending.push_back(click);
            QTest::mouseClick(fresh.Karte, Qt::LeftButton, {}, click.pixel);
        }
        ASSERT_EQ(fresh.points().size(), c.clicks.size());
        EXPECT_FALSE(fresh.fit().Usable());
        EXPECT_FALSE(fresh.ButtonSave->isVisible());
        EXPECT_FALSE(fresh.ButtonSaveGK->isVisible());
        EXPECT_EQ(testkit::prompt().texts().mid(asked), QStringList{QString::fromUtf8(c.text)});
    }
}

TEST_F(VolKalibWindow, GaussKruegerWorldFileIsReadByGdal)
{
    const QString gdalinfo = QStandardPaths::findExecutable(QStringLiteral("gdalinfo"));
    // The datum is chosen before loading, since the combo box is disabled once a picture is open.
    form.ComboBox1->setCurrentIndex(1);
    const QString picture = writeTiff(dir, QStringLiteral("gk.tif"), 40, 30);
    load(picture);
    ASSERT_FALSE(form.picture().isNull());
    click({{10, 5}, {}, std::pair{5299990, 3500020}});
    click({{30, 25}, {}, std::pair{5299950, 3500060}});
    ASSERT_TRUE(form.ButtonSaveGK->isVisible());
    EXPECT_FALSE(form.ButtonSave->isVisible());
    form.ButtonSaveGK->click();
    const QString tfw = dir.file(QStringLiteral("gk.tfw"));
    EXPECT_EQ(testkit::readFile(tfw),
              QByteArray("2.00000000\n0.00000000\n0.00000000\n-2.00000000\n3500000.00000000\n5300000.00000000\n"));

    // The world file has already been checked; only the reading by GDAL is skipped.
    if (gdalinfo.isEmpty())
        GTEST_SKIP() << "gdalinfo not found (scripts/setup installs gdal-bin)";
    QProcess p;
    p.start(gdalinfo, {QStringLiteral("-json"), picture});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QJsonObject info = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    const QJsonArray gt = info.value(QStringLiteral("geoTransform")).toArray();
    ASSERT_EQ(gt.size(), 6) << p.readAllStandardError().constData();
    // A world file names the centre of the top-left pixel; GDAL gives its corner.
    EXPECT_DOUBLE_EQ(gt[0].toDouble(), 3500000.0 - 2.0 / 2);
    EXPECT_DOUBLE_EQ(gt[1].toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(gt[3].toDouble(), 5300000.0 + 2.0 / 2);
    EXPECT_DOUBLE_EQ(gt[5].toDouble(), -2.0);
}

// After the message the window is as before, and another picture loads.
TEST_F(VolKalibWindow, UnreadablePicturesGiveTheLoadMessage)
{
    const QString broken = dir.write(QStringLiteral("broken.png"), "this is no picture");
    const QString huge = writeHugeTiffHeader(dir);
    const QString good = writePicture(dir, QStringLiteral("karte.png"), 300, 200);
    // One file is no image at all; the other is a well-formed header whose size the window
    // refuses.
    for (const QString &path : {broken, huge}) {
        SCOPED_TRACE(path.toStdString());
        TForm1 fresh;
        fresh.show();
        // The prompt is cleared for each case, so messages[0] is this load's message.
        testkit::prompt().clear();
        testkit::prompt().answerFile(path);
        fresh.ButtonOpen->click();
        ASSERT_EQ(testkit::prompt().messages.size(), 1);
        const QString text = testkit::prompt().messages[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Fehler beim Einlesen der Landkarte\nEInvalidGraphic:  "))) << qPrintable(text);
        EXPECT_TRUE(text.endsWith(QStringLiteral("\nDateiname: ") + path)) << qPrintable(text);
        if (path == huge) {
            EXPECT_TRUE(text.contains(QStringLiteral("too large"))) << qPrintable(text);
        }
        EXPECT_TRUE(fresh.picture().isNull());
        EXPECT_TRUE(fresh.ButtonOpen->isVisible());
        EXPECT_TRUE(fresh.ComboBox1->isEnabled());
        EXPECT_TRUE(fresh.Memo1->isVisible());
        EXPECT_TRUE(fresh.ButtonSprache->isVisible());

        // A good picture then loads in the same window after the failure.
        testkit::prompt().answerFile(good);
        fresh.ButtonOpen->click();
        EXPECT_EQ(fresh.picture().size(), QSize(300, 200));
        EXPECT_FALSE(fresh.ButtonOpen->isVisible());
        EXPECT_EQ(fresh.Label1->text(), good);
    }
}

// Every caption of the right-hand column fits its button, in both languages.
TEST_F(VolKalibWindow, ButtonCaptionsFit)
{
    // The language is switched only in the second pass, so both languages are measured on the same
    // window.
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "German");
        if (english)
            form.ButtonSprache->click();
        for (const QPushButton *b : {form.ButtonOpen, form.ButtonSave, form.ButtonSaveGK, form.ButtonExit, form.ButtonSprache}) {
            EXPECT_GE(b->width(), b->sizeHint().width()) << qPrintable(b->text());
            EXPECT_LE(b->geometry().right(), form.width()) << qPrintable(b->text());
        }
        // The picture's scroll area ends left of the button column.
        EXPECT_LE(form.KarteArea->geometry().right(), form.ButtonSave->x());
    }
}

TEST_F(VolKalibWindow, EnglishSwitchChangesTheTextsAndThePointDialog)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Kalibrieren von Landkarten für Volantrix Vers. 3.2"));
    // Qt's own texts are made German first, so the switch must turn them back to English.
    rtl::UseGermanQtTexts(true);   // as the program starts
    form.ButtonSprache->click();
    // Qt's own buttons are English again.
    EXPECT_EQ(QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(form.ButtonOpen->text(), QStringLiteral("Open graphic file"));
    EXPECT_EQ(form.ButtonSave->text(), QStringLiteral("Save *.map file"));
    EXPECT_EQ(form.ButtonSaveGK->text(), QStringLiteral("Save *.tfw-file"));
    EXPECT_EQ(form.Label2->text(), QStringLiteral("Map datum"));
    EXPECT_TRUE(form.Memo1->toPlainText().startsWith(QStringLiteral("Short instruction:")));
    load(writePicture(dir, QStringLiteral("karte.png"), 100, 100));
    EXPECT_FALSE(form.ButtonSprache->isVisible());
    click({{10, 10}, std::array{47, 0, 0, 8, 0, 0}, {}});
    ASSERT_EQ(offered.size(), 1u);
    // A point dialog opened after the switch uses the English heading.
    EXPECT_EQ(offered[0].pointNumber, QStringLiteral("Map point no. 1"));
}
