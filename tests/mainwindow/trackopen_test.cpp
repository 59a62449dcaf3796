// Reading a track through the main window: the command-line track of the
// first activation, a downloaded flight and the open dialog.

#include "mainwindowfixture.h"

#include "mainprogram/mainwindow/textlinelist.h"
#include "mainprogram/map/mapsources.h"
#include "mainprogram/map/timage.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QFile>
#include <QProgressBar>
#include <QScrollBar>

namespace {

const QString SampleFlight = QStringLiteral(VTX_SOURCE_ROOT "/samples/sample.igc");
// The pilot text is taken from column 6 of the PLT line on.
const QString SampleTitle = QStringLiteral("PILOT:Sample Pilot   15.7.2023/1");

// The title the window system shows for a caption: Qt's X11 and Windows
// windows join the application's display name, when one was set, to every
// title that does not end with it. Whether one was set shows only in whether
// the display name still follows the application name.
QString shownTitle(const QString &caption)
{
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(name + QStringLiteral(" probe"));
    const bool displayNameSet = QGuiApplication::applicationDisplayName() != QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(name);
    const QString display = QGuiApplication::applicationDisplayName();
    if (!displayNameSet || caption.endsWith(display))
        return caption;
    return caption + QStringLiteral(" \u2014 ") + display;
}

TEST_F(MainWindowTest, CommandLineTrackIsReadAtStart)
{
    ASSERT_TRUE(QFile::exists(SampleFlight));
    TMainForm &f = start({SampleFlight});
    const LoadedFlight &flight = loadedFlight();

    EXPECT_EQ(flight.TrackPointCount, 16163);
    EXPECT_EQ(flight.FlightTitle, SampleTitle);
    EXPECT_EQ(f.Label1->text(), QStringLiteral("16163 Trackpunkte aus Datei gelesen"));
    EXPECT_EQ(f.Label3->text(), QStringLiteral("mittl. Datenrate: 1.0 sec je Punkt"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Volantrix_Comp_" VTX_VERSION_TEXT "        ") + SampleTitle
                                   + QStringLiteral("      Datei: sample.igc"));
    EXPECT_FALSE(f.ListBox1->isHidden());
    EXPECT_EQ(f.ListBox1->text(0), QStringLiteral("AXVTSMPFLIGHT:1"));
    EXPECT_TRUE(entry("BerechnenMenu")->isEnabled());
    EXPECT_TRUE(entry("ZeichnenMenu")->isEnabled());
    EXPECT_FALSE(entry("ffen1")->isEnabled());
    // A track from a file cannot be saved with the program's G record.
    EXPECT_FALSE(flight.SigningAllowed);
    EXPECT_EQ(flight.NoSignReason, QStringLiteral("Trackdaten aus Datei verwendet"));
    EXPECT_EQ(stored("Dateien", "Filename Track"), SampleFlight);
    EXPECT_FALSE(f.LabelProgress->isVisible());

    // The reset forgets it and makes the open entry usable again.
    f.Programmzurcksetzen1Click();
    EXPECT_EQ(flight.TrackPointCount, 0);
    EXPECT_TRUE(entry("ffen1")->isEnabled());
}

// The date line after the pilot line, as many instruments write it: the
// caption still names the flight's date.
TEST_F(MainWindowTest, CaptionCarriesTheDateThatFollowsThePilotLine)
{
    VTX_REQUIRE_TESTDATA(flymaster, "igc/0167.igc");
    VTX_REQUIRE_TESTDATA(skytraxx, "igc/skytraxx21-2023-04-15.igc");
    TMainForm &f = start({flymaster});
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Volantrix_Comp_" VTX_VERSION_TEXT "        PILOT:Juven   1.10.2023"
                                              "      Datei: 0167.igc"));
    openTrack(skytraxx);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Volantrix_Comp_" VTX_VERSION_TEXT "        PILOT:Tilmann Bubeck   15.4.2023"
                                              "      Datei: skytraxx21-2023-04-15.igc"));
}

// The program is named once in the title bar: the captions name it, the
// window system adds it to none, neither to the main window's nor to the
// file dialog's.
TEST_F(MainWindowTest, TheProgramIsNamedOnceInTheTitleBar)
{
    const QString app = QStringLiteral("Volantrix_Comp_" VTX_VERSION_TEXT);
    TMainForm &f = start({SampleFlight});
    prompt().clear();
    prompt().cancelFile();
    entry("ffen1")->setEnabled(true);
    entry("ffen1")->trigger();
    ASSERT_EQ(prompt().fileRequests.size(), 1);
    const struct {
        QString caption, shown;
    } cases[] = {
        {f.windowTitle(), app + QStringLiteral("        ") + SampleTitle + QStringLiteral("      Datei: sample.igc")},
        {prompt().fileRequests[0].title, QStringLiteral("Öffnen einer igc-Datei")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shownTitle(c.caption), c.shown);
}

// A file without a pilot line, as flight apps write them, is named in the
// caption with its date, one without a date line by its name alone; the
// caption of the flight read before does not stay.
TEST_F(MainWindowTest, CaptionNamesEveryFileWhateverItsHeaderHolds)
{
    const QString app = QStringLiteral("Volantrix_Comp_" VTX_VERSION_TEXT "        ");
    const struct {
        QString file;
        QString caption;
    } cases[] = {
        {dir.write(QStringLiteral("xct.igc"), "AXCTb9d15853\r\nHFGTYGLIDERTYPE:Wing\r\nHFDTEDATE:070422,01\r\n"
                                              "B1020304705118N00830000EA0000000550\r\n"),
         app + QStringLiteral("7.4.2022/1      Datei: xct.igc")},
        {dir.write(QStringLiteral("plain.igc"), "AXVT001\r\nHFGTYGLIDERTYPE:Wing\r\n"),
         app + QStringLiteral("Datei: plain.igc")},
    };
    TMainForm &f = start({SampleFlight});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        openTrack(c.file);
        EXPECT_EQ(f.windowTitle(), c.caption);
    }
}

// Header lines written in UTF-8 show as their characters in the caption and
// the text list; the other lines stay in the Windows code page.
TEST_F(MainWindowTest, Utf8HeaderLinesShowTheirCharacters)
{
    const QString path = dir.write(QStringLiteral("utf8.igc"), "AXSX004 SKYTRAXX\r\n"
                                                               "HFPLTPILOT:J\xc3\xb6rg\r\n"
                                                               "HFSITSITE:Gasselh\xc3\xb6he\r\n"
                                                               "HFDTE150423\r\n"
                                                               "LXSXNOTE:Gasselh\xf6he\r\n"
                                                               "B1020304705118N00830000EA0050000550\r\n");
    TMainForm &f = start({path});
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Volantrix_Comp_" VTX_VERSION_TEXT "        PILOT:J\u00f6rg   15.4.2023"
                                              "      Datei: utf8.igc"));
    ASSERT_EQ(f.ListBox1->count(), 6);
    EXPECT_EQ(f.ListBox1->text(2), QStringLiteral("HFSITSITE:Gasselh\u00f6he"));
    EXPECT_EQ(f.ListBox1->text(4), QStringLiteral("LXSXNOTE:Gasselh\u00f6he"));
}

TEST_F(MainWindowTest, DownloadedFlightIsReadAndKeepsSigning)
{
    registerAllWindows();
    start();
    const QString copy = dir.file(QStringLiteral("2023-07-15-XVT-SMP-01.igc"));
    ASSERT_TRUE(QFile::copy(SampleFlight, copy));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowGPS), [&](const QString &) {
        HandOverDownloadedIgc(copy);
        return false;
    });
    int read = 0;
    addHook(QLatin1String(MainHooks::FormShow), [&] { ++read; });   // a reset would show here
    entry("GarminGPS")->trigger();

    EXPECT_EQ(loadedFlight().TrackPointCount, 16163);
    EXPECT_TRUE(loadedFlight().SigningAllowed);
    EXPECT_TRUE(loadedFlight().DownloadedIgcFile.isEmpty());
    EXPECT_EQ(stored("Dateien", "Filename IGC"), copy);
    EXPECT_EQ(read, 0);
    EXPECT_FALSE(entry("GarminGPS")->isEnabled());   // the reader disables the devices
}

TEST_F(MainWindowTest, OpenDialogPresetCancelAndTaskReset)
{
    SettingsStore{}.WriteString(QStringLiteral("Dateien"), QStringLiteral("Filename Track"),
                                QStringLiteral("C:\\Flights"));
    start();
    prompt().clear();
    prompt().cancelFile();
    entry("ffen1")->trigger();
    ASSERT_EQ(prompt().fileRequests.size(), 1);
    EXPECT_EQ(prompt().fileRequests[0].title, QStringLiteral("Öffnen einer igc-Datei"));
    EXPECT_EQ(prompt().fileRequests[0].fileName, QStringLiteral("*.igc"));
    EXPECT_EQ(prompt().fileRequests[0].initialDir, QStringLiteral("C:/Flights/"));
    EXPECT_EQ(loadedFlight().TrackPointCount, 0);
    EXPECT_TRUE(entry("ffen1")->isEnabled());

    // With a task open the program is reset before a file is chosen.
    competitionState().TaskActive = true;
    int resets = 0;
    addHook(QLatin1String(MainHooks::ProgramReset), [&] { ++resets; });
    prompt().answerFile(SampleFlight);
    entry("ffen1")->trigger();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(loadedFlight().TrackPointCount, 16163);
    EXPECT_FALSE(loadedFlight().SigningAllowed);
}

void writeText(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A grid of 5 x 5 samples from 47°N 8°E, 0.01° apart: sample (r, c) is
// 100 r + c.
void loadSmallGrid()
{
    DemData &d = demData();
    d.DemRowCount = d.DemColCount = 5;
    d.DemNorth = 47.0 * DegToRad;
    d.DemWest = 8.0 * DegToRad;
    d.DemLatStep = d.DemLonStep = 0.01 * DegToRad;
    d.DemGrid.assign(5, std::vector<int16_t>(5, 0));
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            d.DemGrid[size_t(r)][size_t(c)] = int16_t(100 * r + c);
}

// The fixes of both files: grid row and column 1 (the outer samples are
// never read), then (2, 2), (3, 1) and (3, 3).
const double FixLat[] = {46.99, 46.98, 46.97, 46.97};
const double FixLon[] = {8.01, 8.02, 8.01, 8.03};
const int FixGround[] = {0, 202, 0, 303};

TEST_F(MainWindowTest, GpxAndCsvTracksStartAFreshFlight)
{
    TMainForm &f = start();
    QString gpx = QStringLiteral("<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><trk><trkseg>");
    QString csv = QStringLiteral("H,header line\n");
    for (int i = 0; i < 4; ++i) {
        gpx += QStringLiteral("<trkpt lat=\"%1\" lon=\"%2\"><ele>1000</ele><time>2023-07-15T10:00:%3Z</time></trkpt>")
                   .arg(FixLat[i])
                   .arg(FixLon[i])
                   .arg(10 + i);
        csv += QStringLiteral("T,x,%1,%2,7,15,2023,10,0,%3,1000\n").arg(FixLat[i]).arg(FixLon[i]).arg(10 + i);
    }
    gpx += QStringLiteral("</trkseg></trk></gpx>\n");
    const QString gpxFile = dir.file(QStringLiteral("flight.gpx"));
    const QString csvFile = dir.file(QStringLiteral("flight.csv"));
    writeText(gpxFile, gpx.toUtf8());
    writeText(csvFile, csv.toUtf8());
    loadSmallGrid();
    entry("Gelaende")->setEnabled(true);
    mainFormValues().ForceVali = true;

    for (const QString &file : {gpxFile, csvFile}) {
        SCOPED_TRACE(file.toStdString());
        const bool isGpx = file == gpxFile;
        mapSources().ExtraTracks[2].Count = 7;
        f.Wertung->show();
        QString progressText;
        bool wertungShown = true;
        registerCommand(QLatin1String(MainCommands::AirspacePunkte), [&] {
            progressText = f.LabelProgress->text();
            wertungShown = f.Wertung->isVisible();
        });
        prompt().clear();
        prompt().answerFile(file);
        entry("ffen1")->trigger();

        const LoadedFlight &flight = loadedFlight();
        ASSERT_EQ(flight.TrackPointCount, 4);
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(flight.TrackGround[i], FixGround[i - 1]) << i;
        EXPECT_EQ(mapSources().ExtraTracks[2].Count, 0);
        if (isGpx) {
            EXPECT_EQ(progressText, QStringLiteral("Lese GPX-Datei"));
            EXPECT_FALSE(wertungShown);
        }
        // No G record can be judged: the GPX file is not checked, the CSV
        // file's message still names the (missing) validation program.
        const QString texts = prompt().texts().join(u'|');
        EXPECT_EQ(texts.contains(QStringLiteral("  - VALI-.EXE ist nicht installiert\n")), !isGpx) << qPrintable(texts);
        entry("ffen1")->setEnabled(true);
    }
}

// A text file named .igc gives no fix: nothing to halve or to save, also
// after a flight that had enabled both.
TEST_F(MainWindowTest, FileWithoutFixesLeavesNothingToSave)
{
    TMainForm &f = start({SampleFlight});
    entry("IGCFilespeichernunter1")->setEnabled(true);
    ASSERT_TRUE(entry("Anzahlhalbieren1")->isEnabled());
    const QString text = dir.file(QStringLiteral("notes.igc"));
    writeText(text, QByteArray("Dear pilot,\r\nthis is no flight.\r\n"));
    openTrack(text);

    EXPECT_EQ(loadedFlight().TrackPointCount, 0);
    EXPECT_EQ(f.Label1->text(), QStringLiteral("IGC-Datei enthält keine Daten!!!"));
    EXPECT_FALSE(entry("Anzahlhalbieren1")->isEnabled());
    EXPECT_FALSE(entry("IGCFilespeichernunter1")->isEnabled());
}

// The stage text of the progress line is not cut; the bar moves aside.
TEST_F(MainWindowTest, ProgressTextTakesTheWidthItNeeds)
{
    TMainForm &f = start();
    f.show();
    const QString stage = QStringLiteral("Optimieren... (4)  Prüfe Lufträume und Wegpunkte");
    ShowMainProgress(stage, 10);
    QCoreApplication::processEvents();
    EXPECT_GE(f.LabelProgress->width(), f.LabelProgress->fontMetrics().horizontalAdvance(stage));
    EXPECT_GT(f.ProgressBar1->x(), f.LabelProgress->geometry().right());
    HideMainProgress();
}

} // namespace

// A line of megabytes in the file: one message box that names its line and
// shows its beginning, the text list shows that beginning too, and the rest
// of the flight is read.
TEST_F(MainWindowTest, AVeryLongLineIsOneMessageAndOneShortItem)
{
    const QByteArray huge(3 << 20, 'B');
    const QString file = dir.file(QStringLiteral("long.igc"));
    writeText(file, "AXVT001\r\n" + huge + "\r\nHFDTE150711\r\nB1000004700000N00800000EA0050000550\r\n"
                    "B1000014700100N00800000EA0050000550\r\nB1000024700200N00800000EA0050000550\r\n");
    TMainForm &f = start({file});

    EXPECT_EQ(loadedFlight().TrackPointCount, 3);
    const QString shown = QString(200, u'B') + QChar(0x2026);
    const QStringList texts = prompt().texts().filter(QStringLiteral("Fehler beim Einlesen der IGC-Datei"));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0], QStringLiteral("Fehler beim Einlesen der IGC-Datei\nEConvertError:  Zeile mit 3145728 Zeichen ist "
                                       "zu lang für einen IGC-Datensatz (höchstens 1000)\nLetzte gelesene Zeile: ")
                            + shown + QStringLiteral("\nZeilen Nummer in der IGC-Datei: 2"));
    ASSERT_EQ(f.ListBox1->count(), 6);
    EXPECT_EQ(f.ListBox1->text(1), shown);
    EXPECT_EQ(f.ListBox1->text(5), QStringLiteral("B1000024700200N00800000EA0050000550"));
}

// The same through "Datei öffnen" for the other track formats: a CSV point
// line of megabytes ends the read with one message that names it, a GPX
// value of megabytes is shown by its beginning; no box holds the whole line.
TEST_F(MainWindowTest, AVeryLongGpxValueOrCsvLineIsOneShortMessage)
{
    TMainForm &f = start();
    const QByteArray huge(3 << 20, '4');
    const QString csvFile = dir.file(QStringLiteral("long.csv"));
    const QString gpxFile = dir.file(QStringLiteral("long.gpx"));
    writeText(csvFile, "H,header line\nT,a,47,8,7,15,2023,10,0,10,1000\nT,b," + huge + "\nT,c,47,8,7,15,2023,10,0,12,1000\n");
    writeText(gpxFile, "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><trk><trkseg>"
                       "<trkpt lat=\"47\" lon=\"8\"><ele>1000</ele><time>2023-07-15T10:00:10Z</time></trkpt>\n"
                       "<trkpt lat=\"47\" lon=\"8\"><ele>" + huge + "</ele><time>2023-07-15T10:00:11Z</time></trkpt>\n"
                       "</trkseg></trk></gpx>\n");
    const struct {
        const QString &file;
        const char *says;
    } cases[] = {{csvFile, "Zeile 3 mit 3145732 Zeichen ist zu lang"},
                 {gpxFile, "is not a valid floating point value"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        openTrack(c.file);

        const QStringList texts = prompt().texts().filter(QLatin1String(c.says));
        ASSERT_EQ(texts.size(), 1) << qPrintable(prompt().texts().join(u'|').left(2000));
        EXPECT_LT(texts[0].size(), 1000);
        EXPECT_EQ(loadedFlight().TrackPointCount, 1);
        for (int row = 0; row < f.ListBox1->count(); ++row)
            EXPECT_LE(f.ListBox1->text(row).size(), 201) << row;
    }
}

// The text list of a new file starts at its first line with nothing chosen,
// wherever the list of the file before was scrolled to.
TEST_F(MainWindowTest, TheTextListOfANewFileStartsAtItsTop)
{
    TMainForm &f = start({SampleFlight});
    f.resize(1200, 800);
    f.show();
    QCoreApplication::processEvents();
    TextLineList *list = f.ListBox1;
    ASSERT_TRUE(list->isVisible());
    list->setCurrentRow(list->count() - 10);
    list->scrollToBottom();
    QCoreApplication::processEvents();
    ASSERT_GT(list->verticalScrollBar()->value(), 0);

    const QString copy = dir.file(QStringLiteral("copy.igc"));
    ASSERT_TRUE(QFile::copy(SampleFlight, copy));
    prompt().answerFile(copy);
    entry("ffen1")->setEnabled(true);
    entry("ffen1")->trigger();
    QCoreApplication::processEvents();

    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    EXPECT_EQ(list->currentRow(), -1);
    EXPECT_EQ(list->indexAt(QPoint(1, 1)).row(), 0);
}
